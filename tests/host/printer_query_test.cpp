// `vdlx printer query`: a device played by the bidirectional provider's stand-in, asked
// by the driver as the printer's properties open.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

class PrinterQueryTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
        ASSERT_EQ(Vdlx({"printer", "add", "Q", "--bidi"}).status, 0);
    }
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args, {}); }
    std::string Device(const std::string& text) {
        std::string path = root_ + "/device.ini";
        std::ofstream(path) << text;
        return path;
    }
};

TEST_F(PrinterQueryTest, ShowsWhatTheDeviceChanged) {
    auto r = Vdlx({"printer", "query", "Q", "--device",
                   Device("[Device]\nModel=VDLX Demo Printer\n[Answers]\n1=3 70\n20=23 58\n21=1 3\n23=0 0\n"
                          "11=536870912\n8=text:V1.20\n")});
    ASSERT_EQ(r.status, 0) << r.err;
    // Tray 2, there from the start, is not among the device's trays.
    EXPECT_TRUE(Contains(r.out, "qdmTrayField1 (10112)              1 -> 0")) << r.out;
    // The printer starts with the model's 256 MB.
    EXPECT_TRUE(Contains(r.out, "qdmPrinterMemory (10012)           262144 -> 524288")) << r.out;
    // The device stays chosen for the printer; what is saved no longer changes.
    r = Vdlx({"printer", "query", "Q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Contains(r.out, "qdmTrayField1 (10112)")) << r.out;
}

// The demo printer's device that ships with the driver, which the verb's help names,
// answers: its large-capacity tray, the paper of its trays and its memory reach the
// printer data (tray 1, tray 2, the bypass tray and the hard disk were there already), and the device
// sheet's options page shows them: the tray list with the large-capacity tray, the
// paper and media loaded in the tray it shows first, and the memory.
TEST_F(PrinterQueryTest, TheShippedDemoDeviceAnswers) {
    auto help = Vdlx({"printer", "--help"});
    EXPECT_TRUE(Contains(help.out, "--device models/DemoDevice.ini")) << help.out;
    auto r = Vdlx({"printer", "query", "Q", "--device", testkit::SourceDir() + "/models/DemoDevice.ini"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* change : {"qdmSourceOptionTypeLCT1 (10018)    0 -> 1", "qdmTrayField25 (10136)             0 -> 1",
                               "qdmTray2Paper (10176)              9 -> 8",
                               "qdmPrinterMemory (10012)           262144 -> 524288"})
        EXPECT_TRUE(Contains(r.out, change)) << change << "\n" << r.out;
    // Tray 1 holds the A4 it left the factory with.
    for (const char* same : {"qdmTrayField0 (10111)", "qdmTrayField1 (10112)", "qdmTrayField27 (10138)",
                             "qdmTray1Paper (10175)", "qdmOutputOptionTypeHDD (10070)"})
        EXPECT_FALSE(Contains(r.out, same)) << same << "\n" << r.out;

    auto sheet = Vdlx({"properties", "Q", "--device", "--page", "1011", "--list"});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    for (const char* line :
         {"2166 \"Trays\" QDV_wdmOptionTray: list view, shown, value 4 rows\n"
          "    entries: \"Tray 1\", \"Tray 2\", \"Large capacity tray\", \"Bypass tray\"\n",
          "2168 \"Paper size\" QDV_wdmOptionTrayPaper: drop-down list, shown, value \"A4\"\n",
          "2170 \"Media type\" QDV_wdmOptionTrayMedia: drop-down list, shown, value \"Plain paper\"\n",
          "2617 \"Printer memory\" QDV_qdmPrinterMemory: drop-down list, shown, value \"512 MB\"\n"})
        EXPECT_TRUE(Contains(sheet.out, line)) << line << "\n" << sheet.out;
}

// The installed options a printer's data holds fitted (1), by item id.
std::set<int> FittedOptions(const std::string& show) {
    std::set<int> fitted;
    const std::regex row(R"(^    \S+ +qdm\w*Option\w*Type\w* \((\d+)\) +1$)");
    std::istringstream in(show);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) fitted.insert(std::stoi(m[1]));
    }
    return fitted;
}

// The shipped demo device reports every installed option the demo printer is fitted with,
// so a query keeps each of them and the printer still staples and collates; the finisher's
// second option, reported too, is stored as its variant without punch, the driver's rule on
// a display language other than Japanese.
TEST_F(PrinterQueryTest, TheShippedDemoDeviceKeepsEveryOptionTheDemoIsFittedWith) {
    auto before = Vdlx({"printer", "show", "Q"});
    ASSERT_EQ(before.status, 0) << before.err;
    const std::set<int> fitted = FittedOptions(before.out);
    ASSERT_GT(fitted.size(), 4u) << before.out;
    auto r = Vdlx({"printer", "query", "Q", "--device", testkit::SourceDir() + "/models/DemoDevice.ini"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto after = Vdlx({"printer", "show", "Q"});
    ASSERT_EQ(after.status, 0) << after.err;
    std::set<int> kept = FittedOptions(after.out), lost;
    for (int item : fitted)
        if (!kept.count(item)) lost.insert(item);
    EXPECT_EQ(lost, std::set<int>{10058}) << r.out;
    EXPECT_TRUE(kept.count(10077)) << "the second finisher option without punch\n" << r.out;
    // The printer still staples and collates, as applications are told.
    for (const char* line : {"  staple      yes\n", "  collate     yes\n"})
        EXPECT_TRUE(Contains(after.out, line)) << line << after.out;
}

// The device description is copied in as a whole file: a copy that a killed query
// left half-way is swept by the next one, and no other file stays beside it.
TEST_F(PrinterQueryTest, TheDeviceCopyOfAKilledQueryGoesWithTheNextQuery) {
    const std::u16string folder = u"C:\\ProgramData\\QUARN\\BidiDevices";
    MakeDirs(folder);
    pid_t dead = testkit::Spawn([] { return 0; });
    ASSERT_EQ(testkit::ExitStatus(dead), 0);
    const std::string left = ".vdlx-new-" + std::to_string(dead) + "-0";
    WriteFile(folder + u"\\" + testkit::Utf16(left), "[Device]\nModel=half");
    const std::string text = "[Device]\nModel=VDLX Demo Printer\n[Answers]\n1=3 70\n";
    auto r = Vdlx({"printer", "query", "Q", "--device", Device(text)});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Host(folder))) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Q.ini"});
    EXPECT_EQ(ReadFile(folder + u"\\Q.ini"), text);
}

// A failure is one line of vdlx after what the driver told (its message boxes).
TEST_F(PrinterQueryTest, FailuresAreOneLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    std::string refusing = Device("[Device]\nFailOpen=14\n");
    ASSERT_EQ(Vdlx({"printer", "add", "Plain"}).status, 0);
    const Case cases[] = {
        {{"printer", "query", "Q", "--device", refusing}, 1, "the device of printer \"Q\" did not answer"},
        {{"printer", "query", "Plain"}, 1, "bidirectional communication turned off"},
        {{"printer", "query", "Nobody"}, 1, "no printer named 'Nobody'"},
        {{"printer", "query", "Q", "--device", root_ + "/missing.ini"}, 1, "cannot read device description"},
        {{"printer", "query"}, 2, "needs a printer name"},
        {{"printer", "query", "Q", "--device"}, 2, "needs a value"},
    };
    for (const Case& c : cases) {
        auto r = Vdlx(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        size_t lines = 0;
        for (size_t at = 0; (at = r.err.find("vdlx:", at)) != std::string::npos; ++at) ++lines;
        EXPECT_EQ(lines, 1u) << r.err;
        EXPECT_EQ(r.err.back(), '\n') << r.err;
        EXPECT_EQ(r.err.find('\n', r.err.find("vdlx:")), r.err.size() - 1) << r.err;
    }
}

}  // namespace
