// The installable options page of "Printer properties" driven as an administrator
// does, beside the device query that fills the same options.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

class OptionsPageVerbTest : public hosttest::PrinterTest {
protected:
    OptionsPageVerbTest() : PrinterTest({"Q", "--bidi"}) {}
    std::string Device(const std::string& answers) {
        std::string path = root_ + "/device.ini";
        std::ofstream(path) << "[Device]\nModel=VDLX Demo Printer\n[Answers]\n" << answers;
        return path;
    }
};

// The page shows installed what the device query installed: the pictures of the page
// after two devices with other options differ, and the same device draws the same page
// again. A person's picks in the option list change what the page shows.
TEST_F(OptionsPageVerbTest, ThePageShowsWhatTheDeviceQueryInstalled) {
    auto page = [&](const std::string& name, std::vector<std::string> picks) {
        const std::string png = root_ + "/" + name + ".png";
        std::vector<std::string> args = {"properties", "Q", "--device", "--page", "1011"};
        args.insert(args.end(), picks.begin(), picks.end());
        args.insert(args.end(), {"--png", png, "--cancel"});
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
        hosttest::Picture picture;
        EXPECT_TRUE(hosttest::ReadPng(png, &picture)) << png;
        return picture.rgb;
    };
    auto query = [&](const std::string& answers, const char* installed) {
        auto r = Vdlx({"printer", "query", "Q", "--device", Device(answers)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, installed)) << r.out;
    };
    // The demo printer starts with its duplex unit and its hard disk: the duplex unit
    // alone comes first.
    query("2=1\n", "qdmOutputOptionTypeHDD (10070)");
    const auto duplex = page("duplex", {});
    query("2=3\n", "qdmSourceOptionTypeDuplex (10014)");
    const auto disk = page("disk", {});
    EXPECT_NE(disk, duplex);
    EXPECT_EQ(page("disk-again", {}), disk);
    EXPECT_NE(page("picked", {"--pick", "2164=Hard disk"}), disk);
}

// The device settings page labels the trays the printer has, and only those: tray 1,
// tray 2 and the bypass tray, and the large-capacity tray once the device query installed
// it (all nine labels of the page used to show on a printer with three trays).
TEST_F(OptionsPageVerbTest, TheDeviceSettingsPageLabelsOnlyTheTraysThePrinterHas) {
    // The page's nine tray labels by control id.
    const std::vector<std::string> labels = {"2410", "2412", "2413", "2411", "2538",
                                             "2539", "2540", "2566", "2770"};
    auto shown = [&]() {
        auto r = Vdlx({"properties", "Q", "--page", "1010", "--list"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> ids;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            const std::string id = line.substr(0, line.find(' '));
            if (std::find(labels.begin(), labels.end(), id) != labels.end() && Contains(line, ": text, shown"))
                ids.push_back(id);
        }
        return ids;
    };
    // Tray 1, tray 2, the bypass tray; then the large-capacity tray under its first label.
    EXPECT_EQ(shown(), (std::vector<std::string>{"2410", "2412", "2540"}));
    auto r = Vdlx({"printer", "query", "Q", "--device", Device("2=1,104\n")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(shown(), (std::vector<std::string>{"2410", "2412", "2539", "2540"}));
}

}  // namespace
