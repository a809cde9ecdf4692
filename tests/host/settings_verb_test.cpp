// The vdlx settings verb, run as a user would: the supported statuses of a printer
// and their current values, read through the settings module's driver API.
#include <algorithm>
#include <regex>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

class SettingsVerbTest : public testkit::RootTest {
protected:
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }
    // The demo printer, and the level its model INI asks for ("" none).
    void Demo(const std::u16string& level) {
        auto r = Vdlx({"demo"});
        ASSERT_EQ(r.status, 0) << r.err;
        if (level.empty()) return;
        std::u16string ini = std::u16string(testkit::kDriverVersionDir) + u"\\Semvik.ini";
        ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIVer", level.c_str(), ini.c_str()));
    }
    // The status ids of the listing, in order.
    static std::vector<long> Ids(const std::string& out) {
        std::vector<long> ids;
        std::regex line(R"(^  (\d+) )");
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            std::string l = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::smatch m;
            if (std::regex_search(l, m, line)) ids.push_back(std::stol(m[1]));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return ids;
    }
};

TEST_F(SettingsVerbTest, ListsTheStatusesOfTheRequestedLevel) {
    const struct {
        const char16_t* level;
        const char* header;
        size_t count;
        long last;
    } cases[] = {{u"", "driver-API level 3,", 35, 35}, {u"16", "driver-API level 16,", 89, 269}};
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.level));
        Demo(c.level);
        auto r = Vdlx({"settings", "VDLX Demo Printer"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, c.header)) << r.out;
        std::vector<long> ids = Ids(r.out);
        EXPECT_EQ(ids.size(), c.count) << r.out;
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.back(), c.last);
        EXPECT_TRUE(Contains(r.out, std::to_string(c.count) + " supported statuses")) << r.out;
    }
}

TEST_F(SettingsVerbTest, ShowsCurrentDevmodeValues) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Copies, orientation and paper size are read through the driver API; the
    // authentication mode lives outside the DEVMODE: the user's authentication reads it,
    // the printer's mode does not while the model offers no authentication.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  9 +dmCopies \(12\) +1\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  6 +dmOrientation \(7\) +[12]\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  7 +dmPaperSize \(8\) +9 \(2100 x 2970\)\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  54 +qdmPrnFuncAuthenticationMode \(10354\) +\(kept outside)")))
        << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  59 +qdmPrnFuncAuthenticationMode \(10354\) +0\n)")))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "\n  37 ")) << "a status that is switched off is listed";
}

TEST_F(SettingsVerbTest, SetChangesStatusesOnTheHandle) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "9=3", "--set", "7=11"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "status 9 set to 3")) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  9 +dmCopies \(12\) +3\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  7 +dmPaperSize \(8\) +11 \(1480 x 2100\)\n)"))) << r.out;
    // Thick paper is disabled outside the bypass tray.
    auto refused = Vdlx({"settings", "VDLX Demo Printer", "--set", "3=257"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "status 3 refuses 257 (driver-API error 7)")) << refused.err;
    EXPECT_EQ(refused.out, "");
    for (const char* bad : {"9", "=3", "9=", "x=3", "9=3x"}) {
        auto usage = Vdlx({"settings", "VDLX Demo Printer", "--set", bad});
        EXPECT_EQ(usage.status, 2) << bad;
    }
}

// The statuses of the job, finishing and output functions are set like any other and
// answer in their own ways; their records have the size of their first version.
TEST_F(SettingsVerbTest, SetReachesTheJobAndFinishingStatuses) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "17=0", "--set", "26=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "status 17 set to 0")) << r.out;
    EXPECT_TRUE(Contains(r.out, "status 26 set to 0")) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  62 +qdmExtOutputIndexRotation \(197\) +0\n)"))) << r.out;
    const struct {
        const char* set;
        const char* error;
    } refused[] = {{"62=1", "status 62 refuses 1 (driver-API error 15)"},
                   {"16=3", "status 16 refuses 3 (driver-API error 7)"},
                   {"10=1", "status 10 refuses 1 (driver-API error 7)"},
                   {"63=1", "status 63 refuses 1 (driver-API error 100)"}};
    for (const auto& c : refused) {
        auto no = Vdlx({"settings", "VDLX Demo Printer", "--set", c.set});
        EXPECT_EQ(no.status, 1) << c.set;
        EXPECT_TRUE(Contains(no.err, c.error)) << no.err;
    }
}

// The page-text, sub-item, cover and chapter statuses are reached the same way; a
// status whose read needs a larger record than its value gets one.
TEST_F(SettingsVerbTest, SetReachesTheCoverAndSubItemStatuses) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "66=2", "--set", "47=0", "--set", "55=0", "--set",
                   "67=0", "--set", "50=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* id : {"66", "47", "55", "67", "50"}) {
        EXPECT_TRUE(Contains(r.out, std::string("status ") + id + " set to")) << r.out;
    }
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  66 +- +2\n)"))) << r.out;
    const struct {
        const char* set;
        const char* error;
    } refused[] = {{"50=248", "status 50 refuses 248 (driver-API error 12)"},
                   {"64=3", "status 64 refuses 3 (driver-API error 15)"},
                   {"56=1", "status 56 refuses 1 (driver-API error 7)"}};
    for (const auto& c : refused) {
        auto no = Vdlx({"settings", "VDLX Demo Printer", "--set", c.set});
        EXPECT_EQ(no.status, 1) << c.set;
        EXPECT_TRUE(Contains(no.err, c.error)) << no.err;
    }
}

TEST_F(SettingsVerbTest, MistakesAndUnknownPrinters) {
    Demo(u"");
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {{{"settings"}, 2}, {{"settings", "a", "b"}, 2}, {{"settings", "--level"}, 2},
                 {{"settings", "no such printer"}, 1}};
    for (const auto& c : cases) {
        auto r = Vdlx(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
    auto help = Vdlx({"settings", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: vdlx settings")) << help.out;
}

}  // namespace
