// The walk through the pages of the demo printer's "Printing preferences": each
// control of each page is changed as a person changes it, kept after OK and
// printed as the model's job header says (see control_walk.h); the controls no
// step changes say why.
#include <string>
#include <vector>

#include "tests/host/control_walk.h"

namespace {

using hosttest::Set;
using hosttest::WalkStep;

constexpr char kPrinter[] = "Walk";


const std::vector<WalkStep> kDocumentSteps = {
    {"1001: copies, paper source, media, output tray, orientation and paper",
     "1001",
     false,
     {"--page", "1001"},
     {"--ok"},
     {},
     {},
     {Set(2005, "--type", "3", "\"3\"", {"-@PJL SET COPIES = 1", "+@PJL SET COPIES = 3"}),
      Set(2007, "--pick", "Tray 2", "\"Tray 2\"", {"+@PJL SET MEDIASOURCE=TRAY2"}),
      Set(2009, "--pick", "Recycled paper", "\"Recycled paper\"",
          {"-@PJL SET MEDIATYPE=PLAIN", "+@PJL SET MEDIATYPE=RECYCLED"}),
      Set(2011, "--pick", "Lower tray", "\"Lower tray\"", {"-@PJL SET OUTBIN=UPPER", "+@PJL SET OUTBIN=LOWER"}),
      Set(2013, "--pick", "Landscape", "\"Landscape\"",
          {"-@PJL SET ORIENTATION=PORTRAIT", "+@PJL SET ORIENTATION=LANDSCAPE"}),
      Set(2017, "--pick", "A3", "\"A3\"",
          {"-@PJL SET PAPER=A4", "+@PJL SET PAPER=A3", "-page 4760 x 6816 at 600 dpi", "+page 9720 x 6816 at 600 dpi"})}},
    // The favourites list and the Default button load the favourite "Standard",
    // which holds what a fresh printer prints.
    {"1001: the favourite chosen again after a change",
     "1001",
     false,
     {"--page", "1001"},
     {"--ok"},
     {},
     {},
     {{2005, {"--type", "2005=4"}, {{2005, "\"1\""}}, {}, "the favourite chosen afterwards sets the copies back"},
      {2001,
       {"--pick", "2001=Standard"},
       {{2001, "\"Standard\""}},
       {},
       "the favourite Standard holds the printer's defaults"}}},
    {"1001: Default after a change",
     "1001",
     false,
     {"--page", "1001"},
     {"--ok"},
     {},
     {},
     {{2005, {"--type", "2005=4", "--pick", "2009=Thin paper"}, {}, {}, "Default sets them back"},
      {2034,
       {"--click", "2034"},
       {{2005, "\"1\""}, {2009, "\"Plain paper\""}, {2001, "\"Standard\""}},
       {},
       "Default loads the favourite Standard, the printer's defaults"}}},
    {"1002: paper source, paper, output tray, media, copies and orientation",
     "1002",
     false,
     {"--page", "1002"},
     {"--ok"},
     {},
     {},
     {Set(2007, "--pick", "Tray 1", "\"Tray 1\"", {"+@PJL SET MEDIASOURCE=TRAY1"}),
      Set(2017, "--pick", "A5", "\"A5\"",
          {"-@PJL SET PAPER=A4", "+@PJL SET PAPER=A5", "-page 4760 x 6816 at 600 dpi", "+page 4760 x 3296 at 600 dpi"}),
      Set(2066, "--pick", "Lower tray", "\"Lower tray\"", {"-@PJL SET OUTBIN=UPPER", "+@PJL SET OUTBIN=LOWER"}),
      Set(2064, "--pick", "Thin paper", "\"Thin paper\"", {"-@PJL SET MEDIATYPE=PLAIN", "+@PJL SET MEDIATYPE=THIN"}),
      Set(2005, "--type", "2", "\"2\"", {"-@PJL SET COPIES = 1", "+@PJL SET COPIES = 2"}),
      {2027,
       {"--click", "2027"},
       {{2027, "on"}, {2026, "off"}},
       {"-@PJL SET ORIENTATION=PORTRAIT", "+@PJL SET ORIENTATION=LANDSCAPE"}}}},
    {"1002: both sides and pages per sheet",
     "1002",
     false,
     {"--page", "1002"},
     {"--ok"},
     {},
     {},
     {{2045,
       {"--check", "2045=on"},
       {{2045, "on"}, {2044, "\"Left edge\""}},
       {"-@PJL SET DUPLEX=OFF", "+@PJL SET DUPLEX=ON", "+@PJL SET BINDING=LONGEDGE", "+@PJL SET BINDING=LONGEDGE"}},
      {2047,
       {"--check", "2047=on"},
       {{2047, "on"}, {2048, "\"2 in 1, left to right\""}},
       {"+@PJL SET NUP=2", "+@PJL SET NUPORDER=LEFTTORIGHT"}}}},
    // The binding is the one printed once both sides are printed; its Off
    // unticks the box.
    {"1002: the binding of both sides, and Off",
     "1002",
     false,
     {"--page", "1002"},
     {"--ok"},
     {},
     {},
     {{2044,
       {"--check", "2045=on", "--pick", "2044=Right edge", "--pick", "2044=Off"},
       {{2044, "\"Off\""}, {2045, "off"}},
       {},
       "the binding Off prints on one side"}}},
    {"1002: the binding of one-sided printing",
     "1002",
     false,
     {"--page", "1002"},
     {"--ok"},
     {},
     {},
     {Set(2044, "--pick", "Right edge", "\"Right edge\"", {}, "a binding is printed while both sides are")}},
    {"1003: pages per sheet, binding margin and zoom",
     "1003",
     false,
     {"--page", "1003"},
     {"--ok"},
     {},
     {},
     {{2084, {"--check", "2084=on"}, {{2084, "on"}}, {}, "its layout is printed (the layout's change)"},
      {2085,
       {"--pick", "2085=4 in 1, down then right"},
       {{2085, "\"4 in 1, down then right\""}, {2083, "\"4 in 1\""}},
       {"+@PJL SET NUP=4", "+@PJL SET NUPORDER=DOWNTHENRIGHT"}},
      {3044, {"--check", "3044=on"}, {{3044, "on"}}, {"+@PJL SET MARGINODD=0", "+@PJL SET MARGINEVEN=0"}},
      Set(2087, "--pick", "Top edge", "\"Top edge\"", {"+@PJL SET BINDINGEDGE=TOP"}),
      Set(3045, "--type", "1.00", "\"1.00 in\"", {"+@PJL SET BINDINGMARGINX=600"}),
      Set(3047, "--type", "0.50", "\"0.50 in\"", {"+@PJL SET BINDINGMARGINY=-300"}),
      {2094, {"--check", "2094=on"}, {{2094, "on"}}, {}, "its scales are printed (the scales' change)"},
      Set(3040, "--type", "50", "\"50 %\"", {"+@PJL SET SCALEH=50"}),
      Set(3042, "--type", "75", "\"75 %\"", {"+@PJL SET SCALEV=75"})}},
    {"1003: the kind of pages per sheet",
     "1003",
     false,
     {"--page", "1003"},
     {"--ok"},
     {},
     {},
     {{2083,
       {"--check", "2084=on", "--pick", "2083=9 in 1"},
       {{2083, "\"9 in 1\""}, {2085, "\"9 in 1, right then down\""}},
       {"+@PJL SET NUP=9", "+@PJL SET NUPORDER=RIGHTTHENDOWN"}}}},
    // A booklet is folded from sheets printed on both sides: choosing one
    // switches duplex printing on.
    {"1003: a booklet",
     "1003",
     false,
     {"--page", "1003"},
     {"--ok"},
     {"--page", "1002"},
     {},
     {{2083,
       {"--check", "2084=on", "--pick", "2083=Booklet"},
       {{2045, "on"}, {2048, "\"Booklet\""}},
       {"+@PJL SET NUP=BOOKLET", "-@PJL SET DUPLEX=OFF", "+@PJL SET DUPLEX=ON", "+@PJL SET BINDING=LONGEDGE",
        "+@PJL SET BINDING=LONGEDGE"}}}},
    {"1003: a stamp printed",
     "1003",
     false,
     {"--page", "1003"},
     {"--ok"},
     {},
     {},
     {{2088, {"--check", "2088=on"}, {{2088, "on"}}, {}, "the stamp is drawn on the page, not named in its text"},
      Set(2089, "--pick", "Draft", "\"Draft\"", {}, "the stamp is drawn on the page, not named in its text")}},
    {"1003: Default after a change",
     "1003",
     false,
     {"--page", "1003"},
     {"--ok"},
     {},
     {},
     {{2093,
       {"--check", "2094=on", "--type", "3040=50", "--check", "2084=on", "--check", "3044=on", "--click", "2093"},
       {{2094, "off"}, {3040, "\"100 %\""}, {2084, "off"}, {3044, "off"}},
       {},
       "Default sets the page's settings back to the printer's defaults"}}},
    {"1004: staple, fold and both sides",
     "1004",
     false,
     {"--page", "1004"},
     {"--ok"},
     {},
     {},
     {{2098,
       {"--check", "2098=on"},
       {{2098, "on"}, {2100, "\"Staple top left\""}, {2066, "\"Finisher shift tray\""}, {2332, "on"}},
       {"+@PJL SET STAPLE=LEFTTOPSLANT", "-@PJL SET OUTBIN=UPPER", "+@PJL SET OUTBIN=FINISHERSHIFT", "-@PJL SET COLLATE=OFF",
        "+@PJL SET COLLATE=ON"}},
      Set(2895, "--pick", "Half fold", "\"Half fold\"", {"+@PJL SET FOLD=HALF"}),
      {2058, {"--check", "2058=on"}, {{2058, "on"}}, {"-@PJL SET DUPLEX=OFF", "+@PJL SET DUPLEX=ON"}},
      Set(2059, "--pick", "Top edge", "\"Top edge\"", {"+@PJL SET BINDING=SHORTEDGE", "+@PJL SET BINDING=SHORTEDGE"})}},
    {"1004: a punch position and sorting",
     "1004",
     false,
     {"--page", "1004"},
     {"--ok"},
     {},
     {},
     {{2102, {"--pick", "2102=Punch top"}, {{2102, "\"Punch top\""}, {2101, "on"}}, {"+@PJL SET PUNCH=TOP"}},
      {2332, {"--click", "2332"}, {{2332, "on"}}, {"-@PJL SET COLLATE=OFF", "+@PJL SET COLLATE=ON"}}}},
    {"1004: punch, stacking and the proof tray",
     "1004",
     false,
     {"--page", "1004"},
     {"--ok"},
     {},
     {},
     {{2101, {"--check", "2101=on"}, {{2101, "on"}, {2102, "\"Punch left\""}}, {"+@PJL SET PUNCH=LEFT"}},
      {2333, {"--click", "2333"}, {{2333, "on"}}, {"-@PJL SET COLLATE=OFF", "+@PJL SET COLLATE=STACK"}},
      Set(2066, "--pick", "Finisher proof tray", "\"Finisher proof tray\"",
          {"-@PJL SET OUTBIN=UPPER", "+@PJL SET OUTBIN=FINISHERPROOF"})}},
    {"1004: a staple position",
     "1004",
     false,
     {"--page", "1004"},
     {"--ok"},
     {},
     {},
     {{2100,
       {"--pick", "2100=Two staples left"},
       {{2100, "\"Two staples left\""}, {2098, "on"}},
       {"+@PJL SET STAPLE=LEFT2", "-@PJL SET OUTBIN=UPPER", "+@PJL SET OUTBIN=FINISHERSHIFT", "-@PJL SET COLLATE=OFF",
        "+@PJL SET COLLATE=ON"}}}},
    {"1004: shift sorting",
     "1004",
     false,
     {"--page", "1004"},
     {"--ok"},
     {},
     {},
     {{2334, {"--click", "2334"}, {{2334, "on"}}, {"-@PJL SET COLLATE=OFF", "+@PJL SET COLLATE=SHIFT"}}}},
    {"1004: Default after a change",
     "1004",
     false,
     {"--page", "1004"},
     {"--ok"},
     {},
     {},
     {{2107,
       {"--check", "2098=on", "--pick", "2895=Half fold", "--check", "2058=on", "--click", "2107"},
       {{2098, "off"},
        {2100, "\"No staple\""},
        {2895, "\"No folding\""},
        {2058, "off"},
        {2331, "on"},
        {2066, "\"Upper tray\""}},
       {},
       "Default sets the page's settings back to the printer's defaults"}}},
    {"1005: printer language and output direction",
     "1005",
     false,
     {"--page", "1005"},
     {"--ok"},
     {},
     {},
     {Set(2111, "--pick", "VDLX", "\"VDLX\"", {"-@PJL SET PERSONALITY=AUTO", "+@PJL SET PERSONALITY=VDLX"}),
      Set(2117, "--pick", "Face down", "\"Face down\"", {"+@PJL SET OUTPUTFACE=DOWN"})}},
    {"1005: Default after a change",
     "1005",
     false,
     {"--page", "1005"},
     {"--ok"},
     {},
     {},
     {{2113,
       {"--pick", "2111=VDLX", "--pick", "2117=Face down", "--click", "2113"},
       {{2111, "\"Automatic\""}, {2117, "\"Face up\""}},
       {},
       "Default sets the page's settings back to the printer's defaults"}}},
    {"1006: photo, colour mode, image printing and toner saving",
     "1006",
     false,
     {"--page", "1006"},
     {"--ok"},
     {},
     {},
     {{2127, {"--click", "2127"}, {{2127, "on"}}, {"+@PJL SET RENDERMODE=PHOTO"}},
      Set(2131, "--pick", "Black and white", "\"Black and white\"",
          {"-@PJL SET COLORMODE=AUTO", "+@PJL SET COLORMODE=MONO"}),
      Set(2122, "--pick", "On", "\"On\"", {"+@PJL SET IMAGEPRINT=ON"}),
      {2132, {"--check", "2132=on"}, {{2132, "on"}}, {"-@PJL SET ECONOMODE=OFF", "+@PJL SET ECONOMODE=ON"}}}},
    {"1006: text and the resolution",
     "1006",
     false,
     {"--page", "1006"},
     {"--ok"},
     {},
     {},
     {{2128, {"--click", "2128"}, {{2128, "on"}}, {"+@PJL SET RENDERMODE=TEXT"}},
      Set(2130, "--pick", "1200 dpi", "\"1200 dpi\"",
          {"-@PJL SET RESOLUTION=600", "+@PJL SET RESOLUTION=1200", "-page 4760 x 6816 at 600 dpi",
           "+page 9520 x 13632 at 1200 dpi"})}},
    {"1006: Default after a change",
     "1006",
     false,
     {"--page", "1006"},
     {"--ok"},
     {},
     {},
     {{2137,
       {"--click", "2127", "--pick", "2130=300 dpi", "--check", "2132=on", "--click", "2137"},
       {{2126, "on"}, {2130, "\"600 dpi\""}, {2132, "off"}},
       {},
       "Default sets the page's settings back to the printer's defaults"}}},
    // Toner saving stands on the print-quality page, whose Default alone sets it back:
    // the Others page's Default leaves it as it is.
    {"1006: toner saving kept by the Others page's Default",
     "1006",
     false,
     {"--page", "1006"},
     {"--ok"},
     {},
     {},
     {{2132,
       {"--check", "2132=on", "--page", "1005", "--click", "2113"},
       {{2132, "on"}},
       {"-@PJL SET ECONOMODE=OFF", "+@PJL SET ECONOMODE=ON"}}}},
    // A new print area is told in a message box, which the walk answers with
    // OK.
    {"1010: print area, user id, A4 fit and printer language",
     "1010",
     false,
     {"--page", "1010"},
     {"--ok"},
     {},
     {},
     {Set(2152, "--pick", "Extended", "\"Extended\"", {"+@PJL SET PRINTAREA=EXTENDED"}),
      Set(2241, "--type", "u7", "\"u7\"", {}, "the user id goes with a secure, proof or stored print"),
      {2877,
       {"--check", "2877=on"},
       {{2877, "on"}},
       {},
       "A4 fit changes the output paper of a paper in the printer's automatic paper list, which is empty"},
      Set(2153, "--pick", "VDLX", "\"VDLX\"", {"-@PJL SET PERSONALITY=AUTO", "+@PJL SET PERSONALITY=VDLX"})}},
};

// The document pages and why their controls that no step changes are not
// changed.
const hosttest::Unchanged kDocumentReasons = {
    {"1001 2002", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1001 2003", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1001 2032", "opens the job type dialog (the dialogs' walk)"},
    {"1001 2070", "the zoom's only kind, free zoom"},
    {"1001 2408", "names the favourite Save Settings saves, kept with it"},
    {"1002 2036", "chooses a favourite, as the favourites page does"},
    {"1002 2388", "names the favourite Save saves, kept with it"},
    {"1002 2037", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1002 2038", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1002 2041", "opens the job type dialog (the dialogs' walk)"},
    {"1002 2070", "the zoom's only kind, free zoom"},
    {"1002 2416", "opens the custom size (the dialogs' walk)"},
    {"1003 2078", "chooses a favourite, as the favourites page does"},
    {"1003 2389", "names the favourite Save saves, kept with it"},
    {"1003 2079", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1003 2080", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1003 2090", "edits the stamp chosen (the dialogs' walk)"},
    {"1003 2091", "opens a new text stamp (the dialogs' walk)"},
    {"1003 2092", "opens a new picture stamp (the dialogs' walk)"},
    {"1003 2407", "opens a new overlay (the dialogs' walk)"},
    {"1003 3301", "opens the covers and chapters (the dialogs' walk)"},
    {"1004 2095", "chooses a favourite, as the favourites page does"},
    {"1004 2390", "names the favourite Save saves, kept with it"},
    {"1004 2096", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1004 2097", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1005 2109", "chooses a favourite, as the favourites page does"},
    {"1005 2391", "names the favourite Save saves, kept with it"},
    {"1005 2114", "opens the favourites' maintenance (the dialogs' walk)"},
    {"1005 2115", "opens the sheet that saves a favourite (the dialogs' walk)"},
    {"1005 2112", "shows the driver's version (the dialogs' walk)"},
    {"1006 3300", "opens the colour settings (the dialogs' walk)"},
    {"1006 3309", "shows the quality summary (the dialogs' walk)"},
    {"1010 2160", "asks the printer's device for its options, and tells when it cannot be reached"},
};

// How the walk sees what the reasons say. Each page's favourites: the name typed
// beside Save is the name the favourite saved is listed under (a favourite with
// paper A3 beside the printer's "Standard"), and choosing either favourite in the
// page's list leaves the page as choosing it on the favourites page does. The zoom
// offers free zoom only, and the options button, with no device to ask on this
// printer, tells so.
struct FavouritesOfAPage {
    std::string page;
    int list, name;
    std::vector<std::string> save;  // the presses that save the favourite named
};
const FavouritesOfAPage kFavourites[] = {
    {"1001", 2001, 2408, {"--click", "2003", "--click", "11111", "--ok"}},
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
        looks[f.page + " " + std::to_string(f.name)] = {
            actions, [f](const hosttest::Result&, const std::vector<hosttest::ListedDialog>& lists) -> std::string {
                const std::vector<hosttest::ListedDialog> of = hosttest::ListsOf(lists, f.page);
                const hosttest::ListedControl* list = of.empty() ? nullptr : of[0].Find(f.list);
                if (!list) return "no list of favourites";
                for (const std::string& e : list->entryTexts)
                    if (e == Named(f)) return "";
                return "the favourites listed are not named as typed";
            }};
        if (f.page == "1001") continue;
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
    const std::vector<std::string> pages = {"--page", "1010", "--click", "2160", "--page", "1001", "--list", "--page",
                                            "1002", "--list", "--cancel"};
    for (const char* page : {"1001", "1002"})
        looks[std::string(page) + " 2070"] = {pages, [page](const hosttest::Result&, const auto& lists) {
                                                  return hosttest::EntriesAre(lists, page, 2070, {"Free zoom"});
                                              }};
    looks["1010 2160"] = {pages, [](const hosttest::Result& r, const auto&) -> std::string {
                              return hosttest::Contains(r.err, "The printer cannot be reached.") ? ""
                                                                                                 : "nothing told: " + r.err;
                          }};
    return looks;
}

class DocumentWalkTest : public hosttest::ControlWalkTest {
protected:
    DocumentWalkTest() : ControlWalkTest(kPrinter) {}
};

TEST_P(DocumentWalkTest, EveryChangeIsKeptAndPrintedAsTheModelSays) { Walk(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Pages, DocumentWalkTest, ::testing::ValuesIn(kDocumentSteps), hosttest::StepName);

// Every usable control of every page of the document sheet is some step's
// change or says why not.
TEST_F(DocumentWalkTest, EveryUsableControlOfThePagesIsWalkedOrSaysWhyNot) {
    std::vector<std::vector<std::string>> ways;
    for (const char* page : {"1001", "1002", "1003", "1004", "1005", "1006", "1010"})
        ways.push_back({"--page", page, "--list"});
    size_t dialogs = 0;
    EXPECT_EQ(Unwalked(ways, false, kDocumentSteps, kDocumentReasons, &dialogs), std::vector<std::string>{});
    EXPECT_EQ(dialogs, ways.size());
}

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
    EXPECT_EQ(hosttest::UncheckedReasons(kDocumentReasons, kDocumentOpeners, DocumentLooks(), kDocumentSteps),
              std::vector<std::string>{});
    EXPECT_EQ(LooksNotSeen(DocumentLooks(), false), std::vector<std::string>{});
}

}  // namespace
