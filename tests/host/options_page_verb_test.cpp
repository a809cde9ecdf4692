// The installable options page of "Printer properties" driven as an administrator
// does, beside the device query that fills the same options.
#include <fstream>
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
    // The demo printer starts with its duplex unit: the disk comes first.
    query("2=3\n", "qdmOutputOptionTypeHDD (10070)");
    const auto disk = page("disk", {});
    query("2=1\n", "qdmSourceOptionTypeDuplex (10014)");
    const auto duplex = page("duplex", {});
    EXPECT_NE(duplex, disk);
    EXPECT_EQ(page("duplex-again", {}), duplex);
    EXPECT_NE(page("picked", {"--pick", "2164=Hard disk"}), duplex);
}

}  // namespace
