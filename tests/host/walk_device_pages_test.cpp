// The walk through the pages of the demo printer's "Printer properties" (see
// control_walk.h): the device sheet keeps the printer's installed options and
// trays, its user code and its font substitution table.
#include <string>
#include <vector>

#include "tests/host/control_walk.h"

namespace {

using hosttest::WalkStep;

constexpr char kPrinter[] = "DeviceWalk";

// The substitution list's entry of a TrueType face and its device font.
std::string Substitution(const std::string& face, const std::string& font) {
    return face + std::string(31 - face.size(), ' ') + " > " + font;
}

// What the device sheet keeps that no job names.
constexpr char kNotInTheJob[] = "the printer's own setting, which no job names";

const std::vector<WalkStep> kDeviceSteps = {
    {"1011: an installed tray, the memory and tray 1's paper, media, feed and lock",
     "1011",
     true,
     {"--page", "1011"},
     {"--ok"},
     {},
     {},
     {{2164,
       {"--pick", "2164=Large capacity tray"},
       {{2166, "4 rows"}},
       {},
       "an installed tray is offered by the paper sources; a job names the tray it chooses"},
      {2617, {"--pick", "2617=512 MB"}, {{2617, "\"512 MB\""}}, {}, kNotInTheJob},
      {2168,
       {"--pick", "2168=A3"},
       {{2168, "\"A3\""}},
       {},
       "the paper a tray is loaded with: a job names the paper it chooses"},
      {2170,
       {"--pick", "2170=Thick paper"},
       {{2170, "\"Thick paper\""}},
       {},
       "the media a tray is loaded with: a job names the media it chooses"},
      {2175, {"--click", "2175"}, {{2175, "on"}, {2173, "off"}}, {}, kNotInTheJob},
      {2551, {"--check", "2551=on"}, {{2551, "on"}}, {}, kNotInTheJob}}},
    {"1011: Default after a change",
     "1011",
     true,
     {"--page", "1011"},
     {"--ok"},
     {},
     {},
     {{2176,
       {"--pick", "2164=Large capacity tray", "--pick", "2617=512 MB", "--pick", "2168=A3", "--click", "2176"},
       {{2166, "3 rows"}, {2617, "\"256 MB\""}, {2168, "\"A4\""}},
       {},
       "Default takes the options and the trays' paper back to the factory's"}}},
    {"1009: a device font for a TrueType face",
     "1009",
     true,
     {"--page", "1009"},
     {"--ok"},
     {"--page", "1009", "--pick", "2385=" + Substitution("Courier New", "Times Roman")},
     {},
     {{2385,
       {"--pick", "2385=" + Substitution("Courier New", "Courier"), "--pick", "2384=Times Roman"},
       {{2385, "\"" + Substitution("Courier New", "Times Roman") + "\""}},
       {"-@PJL SET SUBFONTTABLE = \"Arial+Helvetica/Courier New+Courier/Times New Roman+Times Roman/Symbol+Symbol\"",
        "+@PJL SET SUBFONTTABLE = \"Arial+Helvetica/Courier New+Times Roman/Times New Roman+Times "
        "Roman/Symbol+Symbol\""}}}},
    {"1009: Default after a change",
     "1009",
     true,
     {"--page", "1009"},
     {"--ok"},
     {"--page", "1009", "--pick", "2385=" + Substitution("Courier New", "Courier")},
     {},
     {{2386,
       {"--pick", "2385=" + Substitution("Courier New", "Courier"), "--pick", "2384=Times Roman", "--click", "2386"},
       {{2385, "\"" + Substitution("Courier New", "Courier") + "\""}},
       {},
       "Default takes the printer's substitution table back"}}},
    {"1008: the printer's user code",
     "1008",
     true,
     {"--page", "1008"},
     {"--ok"},
     {},
     {},
     {{2150,
       {"--type", "2150=1234"},
       {{2150, "\"1234\""}},
       {"-@PJL SET USERCODE=\"\"", "+@PJL SET USERCODE=\"1234\""}}}},
};

// The device pages and why their controls that no step changes are not changed.
const hosttest::Unchanged kDeviceReasons = {
    {"1011 2166", "chooses the tray whose paper, media, feed and lock the fields beside it show"},
    {"1011 2177", "chooses the spool folder in a file dialog, kept by the printer"},
    {"1009 2384", "chooses the device font of the TrueType face chosen beside it (the fonts' step)"},
};

// The printer's folder of intermediate files, as its printer data keeps it.
std::string SpoolFolder() { return hosttest::PrinterText(u"DeviceWalk", u"SpoolDirectory"); }

// How the walk sees what the reasons say: another tray picked shows its own paper,
// media, feed and lock; the folder typed in the file dialog (the folder's own line
// chosen with the pattern) is the printer's spool folder after OK.
const hosttest::Looks kDeviceLooks = {
    {"1011 2166",
     {{"--page", "1011", "--pick", "2168=A3", "--list", "--pick", "2166=Tray 2", "--list", "--cancel"},
      [](const hosttest::Result&, const std::vector<hosttest::ListedDialog>& lists) {
          return hosttest::FieldsChange(lists, {2168, 2170, 2173, 2175, 2551});
      }}},
    {"1011 2177",
     {{"--page", "1011", "--click", "2177", "--file", "C:\\u", "--file", "*.*", "--ok"},
      [](const hosttest::Result& r, const std::vector<hosttest::ListedDialog>&) {
          const std::string folder = SpoolFolder();
          return folder == "C:\\u" ? "" : "the spool folder is \"" + folder + "\"\n" + r.err;
      }}},
};

class DeviceWalkTest : public hosttest::ControlWalkTest {
protected:
    DeviceWalkTest() : ControlWalkTest(kPrinter) {}
};

TEST_P(DeviceWalkTest, EveryChangeIsKeptAndPrintedAsTheModelSays) { Walk(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Pages, DeviceWalkTest, ::testing::ValuesIn(kDeviceSteps), hosttest::StepName);

// Every usable control of every page of the device sheet is some step's change
// or says why not.
TEST_F(DeviceWalkTest, EveryUsableControlOfThePagesIsWalkedOrSaysWhyNot) {
    std::vector<std::vector<std::string>> ways;
    for (const char* page : {"1011", "1009", "1008"}) ways.push_back({"--page", page, "--list"});
    size_t dialogs = 0;
    EXPECT_EQ(Unwalked(ways, true, kDeviceSteps, kDeviceReasons, &dialogs), std::vector<std::string>{});
    EXPECT_EQ(dialogs, ways.size());
}

// Every reason a control is left unchanged is checked, and each check sees what
// its reason says.
TEST_F(DeviceWalkTest, EveryReasonForAnUnchangedControlIsSeen) {
    EXPECT_EQ(hosttest::UncheckedReasons(kDeviceReasons, {}, kDeviceLooks, kDeviceSteps), std::vector<std::string>{});
    EXPECT_EQ(LooksNotSeen(kDeviceLooks, true), std::vector<std::string>{});
}

}  // namespace
