// The controls of the demo printer's "Printing preferences" pages that open a dialog,
// and those whose reasons a run of vdlx sees (see control_walk.h): each opens its
// dialog, and each reason holds. Every change of every page is the sweep's
// (tests/host/sheet_sweep_test.cpp).
#include <string>
#include <vector>

#include "tests/host/control_walk.h"

namespace {

constexpr char kPrinter[] = "Walk";

// The controls of the document pages that open a dialog or whose change another test
// sees (each page's every change is the sweep's, tests/host/sheet_sweep_test.cpp), and
// what each does.
const hosttest::Unchanged kDocumentReasons = {
    {"1001 2002", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1001 2003", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1001 2032", "opens the job type dialog (the dialogs' walk)"},
    {"1002 2036", "chooses a favourite, as the favourites page does"},
    {"1002 2037", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1002 2038", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1002 2041", "opens the job type dialog (the dialogs' walk)"},
    {"1002 2416", "opens the custom size (the dialogs' walk)"},
    {"1003 2078", "chooses a favourite, as the favourites page does"},
    {"1003 2079", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1003 2080", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1003 2090", "edits the stamp chosen (the dialogs' walk)"},
    {"1003 2091", "opens a new text stamp (the dialogs' walk)"},
    {"1003 2092", "opens a new picture stamp (the dialogs' walk)"},
    {"1003 2407", "opens a new overlay (the dialogs' walk)"},
    {"1003 3301", "opens the covers and chapters (the dialogs' walk)"},
    {"1004 2095", "chooses a favourite, as the favourites page does"},
    {"1004 2096", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1004 2097", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1005 2109", "chooses a favourite, as the favourites page does"},
    {"1005 2114", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1005 2115", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1005 2112", "shows the driver's version (the dialogs' walk)"},
    {"1006 3300", "opens the colour settings (the dialogs' walk)"},
    {"1006 3309", "shows the quality summary (the dialogs' walk)"},
};

// How the walk sees what the reasons say. Each page's favourites (a favourite saved
// with paper A3 beside the printer's "Standard"): choosing either favourite in the
// page's list leaves the page as choosing it on the favourites page does.
struct FavouritesOfAPage {
    std::string page;
    int list, name;
    std::vector<std::string> save;  // the presses that save the favourite named
};
const FavouritesOfAPage kFavourites[] = {
    {"1002", 2036, 2388, {"--click", "2038", "--ok"}},
    {"1003", 2078, 2389, {"--click", "2080", "--ok"}},
    {"1004", 2095, 2390, {"--click", "2097", "--ok"}},
    {"1005", 2109, 2391, {"--click", "2115", "--ok"}},
};

// The favourite each page saves, named after the page: a favourite saved stays
// when the sheet is cancelled.
std::string Named(const FavouritesOfAPage& f) { return "Walked " + f.page; }

std::vector<std::string> FavouriteActions(const FavouritesOfAPage& f) {
    const std::string list = std::to_string(f.list);
    std::vector<std::string> a = {"--page", "1002", "--pick", "2017=A3", "--page", f.page, "--type",
                                  std::to_string(f.name) + "=" + Named(f)};
    a.insert(a.end(), f.save.begin(), f.save.end());
    a.insert(a.end(), {"--page", f.page, "--list"});
    for (const std::string& chosen : {std::string("Standard"), Named(f)}) {
        const std::string other = chosen == "Standard" ? Named(f) : "Standard";
        a.insert(a.end(), {"--pick", list + "=" + chosen, "--list", "--page", "1001", "--pick",
                           std::string("2001=") + other, "--pick", std::string("2001=") + chosen, "--page", f.page,
                           "--list"});
    }
    a.push_back("--cancel");
    return a;
}

hosttest::Looks DocumentLooks() {
    hosttest::Looks looks;
    for (const FavouritesOfAPage& f : kFavourites) {
        const std::vector<std::string> actions = FavouriteActions(f);
        looks[f.page + " " + std::to_string(f.list)] = {
            actions, [f](const hosttest::Result&, const std::vector<hosttest::ListedDialog>& lists) -> std::string {
                const std::vector<hosttest::ListedDialog> of = hosttest::ListsOf(lists, f.page);
                if (of.size() != 5) return std::to_string(of.size()) + " lists of the page";
                for (size_t i : {1u, 3u}) {
                    const std::string chosen = "\"" + (i == 1 ? std::string("Standard") : Named(f)) + "\"";
                    if (of[i].Find(f.list)->value != chosen) return "the list shows " + of[i].Find(f.list)->value;
                    // The settings the page shows; its own list and name field are
                    // the choice made.
                    const auto settings = [&f](const hosttest::ListedDialog& d) {
                        std::vector<std::string> values;
                        for (const std::string& v : hosttest::Values(d))
                            if (v.rfind(std::to_string(f.list) + "=", 0) && v.rfind(std::to_string(f.name) + "=", 0))
                                values.push_back(v);
                        return values;
                    };
                    if (settings(of[i]) != settings(of[i + 1]))
                        return "the page differs from the favourites page's choice of " + chosen;
                }
                return "";
            }};
    }
    return looks;
}

class DocumentWalkTest : public hosttest::ControlWalkTest {
protected:
    DocumentWalkTest() : ControlWalkTest(kPrinter) {}
};

// The controls the reasons say open a dialog, and the dialog each opens: the
// favourites' maintenance (1007), the save of a favourite (the secondary sheet at
// its Edit page, or 1032), the job type (1019), the custom size (1041), the stamps
// (1022, 1023), the overlay (1037), the covers (1042), the version (1025), the colour
// settings (1021) and the quality summary (1020).
const hosttest::Openers kDocumentOpeners = {
    {"1001 2002", {{"--click", "2002"}, "1007"}},
    {"1001 2003", {{"--click", "2003"}, "1003"}},
    {"1001 2032", {{"--pick", "2032=Secure print"}, "1019"}},
    {"1002 2037", {{"--click", "2037"}, "1007"}},
    {"1002 2038", {{"--click", "2038"}, "1032"}},
    {"1002 2041", {{"--pick", "2041=Secure print"}, "1019"}},
    {"1002 2416", {{"--click", "2416"}, "1041"}},
    {"1003 2079", {{"--click", "2079"}, "1007"}},
    {"1003 2080", {{"--click", "2080"}, "1032"}},
    {"1003 2090", {{"--click", "2090"}, "1022"}},
    {"1003 2091", {{"--click", "2091"}, "1022"}},
    {"1003 2092", {{"--click", "2092"}, "1023"}},
    {"1003 2407", {{"--click", "2407"}, "1037"}},
    {"1003 3301", {{"--click", "3301"}, "1042"}},
    {"1004 2096", {{"--click", "2096"}, "1007"}},
    {"1004 2097", {{"--click", "2097"}, "1032"}},
    {"1005 2114", {{"--click", "2114"}, "1007"}},
    {"1005 2115", {{"--click", "2115"}, "1032"}},
    {"1005 2112", {{"--click", "2112"}, "1025"}},
    {"1006 3300", {{"--click", "3300"}, "1021"}},
    {"1006 3309", {{"--click", "3309"}, "1020"}},
};

// Every control a reason says opens a dialog is pressed, and that dialog is seen
// open.
TEST_F(DocumentWalkTest, EveryControlSaidToOpenADialogOpensIt) {
    EXPECT_EQ(hosttest::ReasonsWithoutOpener(kDocumentReasons, kDocumentOpeners), std::vector<std::string>{});
    EXPECT_EQ(OpenersNotOpening(kDocumentOpeners, false), std::vector<std::string>{});
}

// Every reason a control is left unchanged is checked, and each look sees what its
// reason says.
TEST_F(DocumentWalkTest, EveryReasonForAnUnchangedControlIsSeen) {
    EXPECT_EQ(hosttest::UncheckedReasons(kDocumentReasons, kDocumentOpeners, DocumentLooks(), {}),
              std::vector<std::string>{});
    EXPECT_EQ(LooksNotSeen(DocumentLooks(), false), std::vector<std::string>{});
}

}  // namespace
