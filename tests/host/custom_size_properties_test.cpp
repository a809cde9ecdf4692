// The custom paper size as a user enters it: the paper lists name the size entered as
// soon as the custom-size dialog closes with OK, a size outside the printer's limits is
// set to the nearest limit with a message that says so, and a size chosen by its name
// prints the same paper whether the sheet or an application chose it.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/control_lists.h"
#include "tests/host/control_walk.h"
#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Custom";

class CustomSizePropertiesTest : public hosttest::PrinterTest {
protected:
    CustomSizePropertiesTest() : PrinterTest({kPrinter}) {}

    // The lines a one-page text prints with, and the line that tells what the job used.
    std::vector<std::string> Printed(const std::vector<std::string>& options, std::string* used = nullptr) {
        const std::string text = root_ + "/page.txt", out = root_ + "/page.vdlx";
        std::ofstream(text) << "A page of text.\n";
        std::vector<std::string> args = {"print", kPrinter, text, "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
        if (used) *used = r.out;
        return r.status == 0 ? hosttest::JobLines(out) : std::vector<std::string>{};
    }
    // The paper list of page 1002 as the sheet shows it now.
    hosttest::ListedControl PaperList(const std::vector<hosttest::ListedDialog>& lists, size_t at) {
        const hosttest::ListedControl* list = at < lists.size() ? lists[at].Find(2017) : nullptr;
        EXPECT_NE(list, nullptr);
        return list ? *list : hosttest::ListedControl{};
    }
};

// A fresh printer's custom size is a size, named with it, and prints that size both
// when the sheet chose it and when an application named it.
TEST_F(CustomSizePropertiesTest, ASizeNotEnteredYetPrintsOneWayWhereverItIsChosen) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string name = "Custom size(8.27 x 11.70 in)";
    const hosttest::ListedControl list = PaperList(hosttest::ParseLists(r.out), 0);
    EXPECT_NE(std::find(list.entryTexts.begin(), list.entryTexts.end(), name), list.entryTexts.end()) << r.out;

    std::string byName, bySheet;
    const std::vector<std::string> named = Printed({"--paper", name}, &byName);
    r = Vdlx({"properties", kPrinter, "--page", "1002", "--pick", "Paper size=" + name, "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> picked = Printed({}, &bySheet);
    EXPECT_EQ(named, picked);
    EXPECT_NE(std::find(picked.begin(), picked.end(), "@PJL SET PAPER=CUSTOM"), picked.end());
    EXPECT_TRUE(Contains(byName, name)) << byName;
    EXPECT_TRUE(Contains(bySheet, name)) << bySheet;
}

// The size entered is named by the paper lists as soon as the dialog closes; a size
// beyond the printer's limits is set to the nearest limit, and a message says so.
TEST_F(CustomSizePropertiesTest, TheListsNameTheSizeEnteredAndALimitIsTold) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--click", "Custom size", "--type", "Width=4", "--type",
                   "Length=6", "--ok", "--list", "--click", "Custom size", "--type", "Width=1", "--type",
                   "Length=60", "--list", "--ok", "--list", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<hosttest::ListedDialog> lists = hosttest::ParseLists(r.out);
    ASSERT_EQ(lists.size(), 3u) << r.out;
    EXPECT_EQ(PaperList(lists, 0).value, "\"Custom size(4.00 x 6.00 in)\"");
    // The width is held at the printer's narrowest; each limit is told once, with the
    // range the printer takes.
    const hosttest::ListedControl* width = lists[1].Find(2689);
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->value, "\"3.55\"");
    EXPECT_TRUE(Contains(r.err, "The width entered lies outside the sizes the printer takes (3.55 - 12.01 in)"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "The length entered lies outside the sizes the printer takes (5.83 - 49.60 in)"))
        << r.err;
    EXPECT_EQ(PaperList(lists, 2).value, "\"Custom size(3.55 x 49.60 in)\"");
    // A size within the limits says nothing: two messages, one for each size beyond.
    size_t told = 0;
    for (size_t at = r.err.find("lies outside"); at != std::string::npos; at = r.err.find("lies outside", at + 1))
        ++told;
    EXPECT_EQ(told, 2u) << r.err;
}

}  // namespace
