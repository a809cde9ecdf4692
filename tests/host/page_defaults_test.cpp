// The Default button of every page of the demo printer's device sheet: after two of
// the page's controls are changed, Default shows the page as a fresh printer
// shows it, OK keeps that, and the job is a fresh printer's job.
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/control_lists.h"
#include "tests/host/control_walk.h"
#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

constexpr char kPrinter[] = "Defaults";

struct DefaultCase {
    const char* page;
    bool device;                       // a page of "Printer properties"
    std::vector<std::string> changes;  // two changes of the page's controls
    const char* button;                // the page's Default button
};

// The device sheet's pages; the document sheet's Default buttons are checked by the
// sweep of its pages (tests/host/sheet_sweep_test.cpp).
const DefaultCase kDefaultCases[] = {
    {"1011", true, {"--pick", "Printer memory=512 MB", "--pick", "Paper size=A3"}, "2176"},
};

// A page's list as a person sees it, without its favourite selector and the favourite's name.
std::string WithoutFavourite(const std::string& list) {
    std::istringstream lines(list);
    std::string line, kept;
    bool favourite = false, hidden = false;
    while (std::getline(lines, line)) {
        const bool entries = line.rfind("    ", 0) == 0;
        if (!entries) {
            favourite =
                hosttest::Contains(line, " QDV_qdmPresetNo:") || hosttest::Contains(line, " QDV_wdmPresetName:");
            hidden = hosttest::Contains(line, ", hidden");
        }
        // A hidden list's entries are not seen (their names are filled when the list is shown).
        if (!favourite && !(entries && hidden)) kept += line + "\n";
    }
    return kept;
}

void PrintTo(const DefaultCase& c, std::ostream* out) { *out << (c.device ? "device page " : "page ") << c.page; }

class PageDefaultsTest : public hosttest::PrinterTest, public ::testing::WithParamInterface<DefaultCase> {
protected:
    PageDefaultsTest() : PrinterTest({kPrinter}) {}

    std::vector<std::string> Sheet(const DefaultCase& c) {
        std::vector<std::string> args = {"properties", kPrinter};
        if (c.device) args.push_back("--device");
        args.insert(args.end(), {"--page", c.page});
        return args;
    }
    // The page as --list shows it when the sheet opens.
    std::string Listed(const DefaultCase& c) {
        std::vector<std::string> args = Sheet(c);
        args.insert(args.end(), {"--list", "--cancel"});
        const hosttest::Result seen = Vdlx(args);
        EXPECT_EQ(seen.status, 0) << seen.err;
        const std::vector<std::string> lists = hosttest::ListBlocks(seen.out);
        EXPECT_EQ(lists.size(), 1u) << seen.out;
        return lists.empty() ? std::string() : lists[0];
    }
    // The job lines of a text page printed now.
    std::vector<std::string> Printed() {
        const std::string out = root_ + "/defaults.vdlx", text = root_ + "/defaults.txt";
        std::ofstream(text) << "A page of text.\n";
        const hosttest::Result r = Vdlx({"print", kPrinter, text, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? hosttest::JobLines(out) : std::vector<std::string>{};
    }
};

TEST_P(PageDefaultsTest, DefaultShowsKeepsAndPrintsAFreshPrintersSettings) {
    // What the page shows and prints is the same in both trees; memory is checked
    // by the sheet's other tests.
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "checked in the tree without the sanitizers";
    const DefaultCase& c = GetParam();
    const std::vector<std::string> fresh = Printed();
    ASSERT_FALSE(fresh.empty());

    const std::string freshPage = Listed(c);
    ASSERT_FALSE(freshPage.empty());

    // A list given before any action lists after them all: each list here follows
    // the action whose turn it shows.
    std::vector<std::string> args = Sheet(c);
    args.insert(args.end(), c.changes.begin(), c.changes.end());
    args.insert(args.end(), {"--list", "--click", c.button, "--list", "--ok"});
    const hosttest::Result made = Vdlx(args);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const std::vector<std::string> lists = hosttest::ListBlocks(made.out);
    ASSERT_EQ(lists.size(), 2u) << made.out;
    EXPECT_NE(lists[0], freshPage) << "the changes changed nothing the page shows";
    EXPECT_EQ(WithoutFavourite(lists[1]), WithoutFavourite(freshPage)) << "the page after Default";
    // A change takes the favourite's selection away, and Default, which sets back
    // the page's own settings only, does not choose it again.
    for (const hosttest::ListedDialog& page : hosttest::ParseLists(lists[1])) {
        const hosttest::ListedControl* favourite = nullptr;
        for (const hosttest::ListedControl& control : page.controls)
            if (control.symbol == "QDV_qdmPresetNo" && control.kind == "drop-down list") favourite = &control;
        if (favourite) {
            EXPECT_EQ(favourite->value, "none chosen");
        }
    }

    EXPECT_EQ(Printed(), fresh) << "the job after Default and OK";
    EXPECT_EQ(WithoutFavourite(Listed(c)), WithoutFavourite(freshPage)) << "the page opened again";
}

INSTANTIATE_TEST_SUITE_P(Pages, PageDefaultsTest, ::testing::ValuesIn(kDefaultCases),
                         [](const ::testing::TestParamInfo<DefaultCase>& info) {
                             return std::string(info.param.device ? "Device" : "Document") + info.param.page;
                         });

}  // namespace
