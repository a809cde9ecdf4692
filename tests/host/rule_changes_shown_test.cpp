// A rule of the demo printer's model that changes a setting when the user
// changes another control: the open page shows the new value at once, and it is
// what OK keeps (the page opened again shows the same).
#include <string>
#include <vector>

#include "tests/host/control_lists.h"
#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

using hosttest::ListedDialog;

constexpr char kPrinter[] = "Rules";

struct RuleCase {
    const char* name;
    const char* changed;               // the page changed
    std::vector<std::string> actions;  // the changes
    const char* page;                  // the page looked at
    int control;                       // the control whose setting the rule changes
    const char* shown;                 // its value after the change
};

const RuleCase kRuleCases[] = {
    {"a staple box ticked takes the first position",
     "1004",
     {"--check", "Staple=on"},
     "1004",
     2100,
     "\"Staple top left\""},
    {"a punch box ticked takes the first position", "1004", {"--check", "Punch=on"}, "1004", 2102, "\"Punch left\""},
    {"a staple position chosen ticks the staple box",
     "1004",
     {"--pick", "Staple position=Two staples top"},
     "1004",
     2098,
     "on"},
    {"a punch position chosen takes stapling off",
     "1004",
     {"--check", "Staple=on", "--pick", "Punch position=Punch left"},
     "1004",
     2100,
     "\"No staple\""},
    {"the binding Off unticks printing on both sides",
     "1004",
     {"--check", "Print on both sides=on", "--pick", "Duplex type=Off"},
     "1004",
     2058,
     "off"},
    {"an N-up kind chosen takes its first layout",
     "1003",
     {"--check", "Combine pages=on", "--pick", "N-up kind=4 in 1"},
     "1003",
     2085,
     "\"4 in 1, right then down\""},
    {"a layout chosen takes its N-up kind",
     "1003",
     {"--check", "Combine pages=on", "--pick", "Layout=9 in 1, down then right"},
     "1003",
     2083,
     "\"9 in 1\""},
    {"a booklet switches printing on both sides on",
     "1003",
     {"--check", "Combine pages=on", "--pick", "N-up kind=Booklet"},
     "1004",
     2058,
     "on"},
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class RuleChangesShownTest : public hosttest::PrinterTest, public ::testing::WithParamInterface<RuleCase> {
protected:
    RuleChangesShownTest() : PrinterTest({kPrinter}) {}
};

// The page's list after the change equals its list after OK and opening it
// again, and shows the value the rule set.
TEST_P(RuleChangesShownTest, ThePageShowsWhatOkKeeps) {
    // What the page shows and keeps is the same in both trees; memory is checked
    // by the sheet's other tests.
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "checked in the tree without the sanitizers";
    const RuleCase& c = GetParam();
    // The page changed is listed as it stands after the changes, without turning
    // to it again (which would draw it afresh).
    std::vector<std::string> change = {"properties", kPrinter, "--page", c.changed};
    change.insert(change.end(), c.actions.begin(), c.actions.end());
    if (std::string(c.page) != c.changed) change.insert(change.end(), {"--page", c.page});
    change.insert(change.end(), {"--list", "--ok"});
    const hosttest::Result made = Vdlx(change);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const std::vector<std::string> shown = hosttest::ListBlocks(made.out);
    ASSERT_EQ(shown.size(), 1u) << made.out;
    const std::vector<ListedDialog> lists = hosttest::ParseLists(made.out);
    const hosttest::ListedControl* changed = lists[0].Find(c.control);
    ASSERT_NE(changed, nullptr) << made.out;
    EXPECT_EQ(changed->value, c.shown) << made.out;

    const hosttest::Result seen = Vdlx({"properties", kPrinter, "--page", c.page, "--list", "--cancel"});
    ASSERT_EQ(seen.status, 0) << seen.err;
    const std::vector<std::string> reopened = hosttest::ListBlocks(seen.out);
    ASSERT_EQ(reopened.size(), 1u) << seen.out;
    EXPECT_EQ(shown[0], reopened[0]);
}

INSTANTIATE_TEST_SUITE_P(DemoRules, RuleChangesShownTest, ::testing::ValuesIn(kRuleCases),
                         [](const ::testing::TestParamInfo<RuleCase>& info) {
                             return "Rule" + std::to_string(info.index);
                         });

}  // namespace
