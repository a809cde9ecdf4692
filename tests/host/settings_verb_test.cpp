// The vdlx settings verb, run as a user would: the supported statuses of a printer
// and their current values, read through the settings module's driver API.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

class SettingsVerbTest : public testkit::RootTest {
protected:
    // On a British machine: the printer's set-up takes millimetres from the user's locale
    // (a US one shows lengths in hundredths of an inch).
    hosttest::Result Vdlx(const std::vector<std::string>& args) {
        return hosttest::Run(root_, args, {{"VDLX_LCID", "0x0809"}});
    }
    // The demo printer, and the level its model INI asks for ("" none).
    void Demo(const std::u16string& level) {
        auto r = Vdlx({"demo"});
        ASSERT_EQ(r.status, 0) << r.err;
        if (level.empty()) return;
        std::u16string ini = std::u16string(testkit::kDriverVersionDir) + u"\\Semvik.ini";
        ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIVer", level.c_str(), ini.c_str()));
    }
    // The demo printer set up without the demo's pages and pictures, at a level.
    void Printer(const char16_t* level, const char* lcid = "0x0809") {
        ASSERT_EQ(hosttest::Run(root_, {"driver", "install"}).status, 0);
        auto r = hosttest::Run(root_, {"printer", "add", "VDLX Demo Printer"}, {{"VDLX_LCID", lcid}});
        ASSERT_EQ(r.status, 0) << r.err;
        std::u16string ini = std::u16string(testkit::kDriverVersionDir) + u"\\Semvik.ini";
        ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIVer", level, ini.c_str()));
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
        long highest;  // the highest id the level knows
    } cases[] = {{u"", "driver-API level 3,", 35}, {u"16", "driver-API level 16,", 269}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.level));
        Demo(c.level);
        auto r = Vdlx({"settings", "VDLX Demo Printer"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, c.header)) << r.out;
        std::vector<long> ids = Ids(r.out);
        ASSERT_FALSE(ids.empty());
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        EXPECT_LE(ids.back(), c.highest);
        for (long id : {2L, 7L, 9L}) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        EXPECT_TRUE(Contains(r.out, std::to_string(ids.size()) + " supported statuses")) << r.out;
    }
}

// A status is listed by its id and its name, its value with the name the driver gives
// it; one that names no handler is listed from the level that knows it, and one
// switched off never.
TEST_F(SettingsVerbTest, StatusesAreListedByIdAndName) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  7 +StatusPaperSize +dmPaperSize \(8\) +9 A4 \(2100 x 2970, orientation 0\)\n)")))
        << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  9 +StatusCopies +dmCopies \(12\) +1\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex(R"(\n  2 +StatusDefaultSource +dmDefaultSource \(13\) +7 Auto select\n)")))
        << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  6 +StatusOrientation +dmOrientation \(7\) +[12]\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  36 +StatusReserved36 +- +\(no value to read\)\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  258 +StatusUseUserMacro +qdmUseUserMacro \(176\) +0 \(DEVMODE\)\n)")))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "\n  37 ")) << "a status that is switched off is listed";
}

// The values a status takes, where the driver's capabilities list them.
TEST_F(SettingsVerbTest, ListsTheValuesAStatusTakes) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex(R"(\n  7 +StatusPaperSize [^\n]*\n +allowed: 8 A3, 9 A4, 11 A5, [^\n]*\n  8 )")))
        << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  9 +StatusCopies [^\n]*\n +allowed: 1 to 999\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  2 +StatusDefaultSource [^\n]*\n +allowed: 7 Auto select, )")))
        << r.out;
}

TEST_F(SettingsVerbTest, SetChangesStatusesOnTheHandle) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "9=3", "--set", "StatusPaperSize=11"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "status 9 (StatusCopies) set to 3\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "status 7 (StatusPaperSize) set to 11 A5 (1480 x 2100, orientation 0)")) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  9 +StatusCopies +dmCopies \(12\) +3\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  7 +StatusPaperSize +dmPaperSize \(8\) +11 A5 \(1480 x 2100, orientation 0\)\n)")))
        << r.out;
    // A name in any letter case.
    auto lower = Vdlx({"settings", "VDLX Demo Printer", "--set", "statuscopies=5"});
    EXPECT_EQ(lower.status, 0) << lower.err;
    EXPECT_TRUE(Contains(lower.out, "status 9 (StatusCopies) set to 5\n")) << lower.out;
    // Thick paper is disabled outside the bypass tray: the refusal says so in the driver
    // API's words, with the values the status takes.
    auto refused = Vdlx({"settings", "VDLX Demo Printer", "--set", "3=257"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "status 3 (StatusMediaType) refuses 257 (driver-API error 7: value refused: the "
                                      "setting is greyed or hidden, the printer's rules refuse it, or the value was not "
                                      "kept); it takes 1 Plain paper, "))
        << refused.err;
    EXPECT_EQ(refused.out, "");
}

// Below the level that reads a paper size's newest record the listing reads an older
// one: what was set is what is listed.
TEST_F(SettingsVerbTest, ASetValueIsTheListedValueAtEveryLevel) {
    Demo(u"");
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "7=11"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "driver-API level 3,")) << r.out;
    EXPECT_TRUE(Contains(r.out, "status 7 (StatusPaperSize) set to 11 A5 (1480 x 2100)")) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  7 +StatusPaperSize +dmPaperSize \(8\) +11 A5 \(1480 x 2100\)\n)")))
        << r.out;
}

// Ids and values are taken whole: a number that would wrap, an id beyond the id sets
// and a status the table does not have are mistakes of the command line.
TEST_F(SettingsVerbTest, SetTakesIdsAndValuesWhole) {
    Demo(u"16");
    const struct {
        const char* set;
        const char* said;
    } cases[] = {
        {"9", "--set takes"},         {"=3", "--set takes"},        {"9=", "--set takes"},
        {"9=3x", "not a 32-bit number"}, {"9=4294967298", "not a 32-bit number"}, {"9=-2147483649", "not a 32-bit number"},
        {"4294967305=2", "1 to 512"}, {"0=1", "1 to 512"},          {"513=1", "1 to 512"},
        {"80=1", "status 80 does not exist"}, {"x=3", "no status is named x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        auto usage = Vdlx({"settings", "VDLX Demo Printer", "--set", c.set});
        EXPECT_EQ(usage.status, 2);
        EXPECT_TRUE(Contains(usage.err, c.said)) << usage.err;
        EXPECT_EQ(usage.out, "");
    }
    // The whole 32 bits are values: 4294967295 is one, refused by the driver.
    auto big = Vdlx({"settings", "VDLX Demo Printer", "--set", "9=4294967295"});
    EXPECT_EQ(big.status, 1);
    EXPECT_TRUE(Contains(big.err, "refuses 4294967295")) << big.err;
}

// A status the printer does not support at the handle's level is refused before
// anything is set.
TEST_F(SettingsVerbTest, StatusesThePrinterDoesNotSupportAreRefused) {
    Demo(u"");
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "StatusReserved36=1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "status 36 (StatusReserved36) is not supported by \"VDLX Demo Printer\"")) << r.err;
    EXPECT_EQ(r.out, "");
}

// The statuses of the job, finishing and output functions are set like any other and
// answer in their own ways; their records have the size of their first version.
TEST_F(SettingsVerbTest, SetReachesTheJobAndFinishingStatuses) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "17=1", "--set", "26=Ann01"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "status 17 (StatusWatermark) set to 1 (switched off)")) << r.out;
    EXPECT_TRUE(Contains(r.out, "status 26 (StatusUserId) set to \"Ann01\"")) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  62 +StatusIndexRotation +qdmExtOutputIndexRotation \(197\) +0\n)"))) << r.out;
    const struct {
        const char* set;
        const char* error;
    } refused[] = {{"62=1", "status 62 (StatusIndexRotation) refuses 1 (driver-API error 15: value outside the allowed "
                            "range)"},
                   {"16=3", "status 16 (StatusWatermarkDefinition) refuses 3 (driver-API error 7: "},
                   {"10=1", "status 10 (StatusPrintMethod) refuses 1 (driver-API error 7: "},
                   {"63=1", "status 63 (StatusTrayInfo) refuses 1 (driver-API error 100: "},
                   // A watermark function switched off keeps the watermark it had.
                   {"17=0", "status 17 (StatusWatermark) took 0 but reads 1 (switched off): a function switched off "
                            "keeps its values"},
                   {"26=Ann 01", "status 26 (StatusUserId) refuses Ann 01 (driver-API error 7: "}};
    for (const auto& c : refused) {
        auto no = Vdlx({"settings", "VDLX Demo Printer", "--set", c.set});
        EXPECT_EQ(no.status, 1) << c.set;
        EXPECT_TRUE(Contains(no.err, c.error)) << no.err;
    }
}

// The paper rotation the demo printer stores (off) is one it takes back, at the level the
// driver starts with and at the highest; the printer turns no paper, so on is refused.
TEST_F(SettingsVerbTest, ThePaperRotationReadIsTakenBack) {
    Demo(u"");
    for (const char16_t* level : {u"", u"16"}) {
        SCOPED_TRACE(*level ? "level 16" : "level 3");
        const std::u16string ini = std::u16string(testkit::kDriverVersionDir) + u"\\Semvik.ini";
        if (*level) {
            ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIVer", level, ini.c_str()));
        }
        auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "28=0"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "status 28 (StatusPaperRotation) set to 0")) << r.out;
        auto on = Vdlx({"settings", "VDLX Demo Printer", "--set", "28=1"});
        EXPECT_EQ(on.status, 1);
        EXPECT_TRUE(Contains(on.err, "status 28 (StatusPaperRotation) refuses 1")) << on.err;
    }
}

// A status that switches a function is set from the record a get reads: the value given
// changes and the switch stays as it was, unless NAME=off switches the function off; the
// line printed and the listing show what a get answers, the switch with it.
TEST_F(SettingsVerbTest, ASwitchedStatusKeepsItsSwitch) {
    Demo(u"16");
    // N-up on as the user's own setting, which the handle starts from.
    ASSERT_EQ(Vdlx({"properties", "VDLX Demo Printer", "--page", "1002", "--check", "QDV_qdmFuncSelectNup=on", "--ok"})
                  .status,
              0);
    const struct {
        std::vector<std::string> sets;
        const char* said;    // the line of the last set (a pattern)
        const char* listed;  // the value in the row of status 14 after them (a pattern)
    } cases[] = {
        {{"StatusNup=off"}, R"(status 14 \(StatusNup\) set to 1 \(line 0\) \(switched off\)\n)",
         R"(1 \(line 0\) \(switched off\))"},
        {{"StatusNup=off", "14=1"}, R"(status 14 \(StatusNup\) set to 1 \(line 0\) \(switched off\)\n)",
         R"(1 \(line 0\) \(switched off\))"},
        {{"StatusWatermark=off"}, R"(status 17 \(StatusWatermark\) set to \d+ \(switched off\)\n)",
         R"(1 \(line 0\) \(switched on\))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = {"settings", "VDLX Demo Printer"};
        for (const std::string& set : c.sets) {
            args.push_back("--set");
            args.push_back(set);
        }
        auto r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(std::regex_search(r.out, std::regex(c.said))) << r.out;
        EXPECT_TRUE(std::regex_search(
            r.out, std::regex(std::string(R"(\n  14 +StatusNup +qdmFuncSelectNup \(56\) +)") + c.listed + "\n")))
            << r.out;
    }
    // Only a switched status takes off.
    auto usage = Vdlx({"settings", "VDLX Demo Printer", "--set", "StatusCopies=off"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(Contains(usage.err, "status StatusCopies has no switch to set off")) << usage.err;
}

// The capabilities read through the capability block: every one by id and name, and
// the lists agree with the values the status listing takes from single queries.
TEST_F(SettingsVerbTest, CapsListsEveryCapabilityOfTheBlock) {
    Demo(u"16");
    auto listing = Vdlx({"settings", "VDLX Demo Printer"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--caps"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "driver-API level 16, capability block of 1144 bytes\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\n150 capabilities\n")) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  0 +- +\d+ supported statuses\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex(R"(\n  3 +CapsSourceNames +4: "Auto select", "Tray 1", "Tray 2", "Bypass tray"\n)")))
        << r.out;
    // The finisher's trays, and the quality settings by their names on the sheet.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  7 +CapsOutputTrayNames +5: "Other", "Upper tray", )"
                                                    R"("Lower tray", "Finisher proof tray", "Finisher shift tray"\n)")))
        << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  267 +CapsPrintMacroNames +3: "Standard", "Photo", "Text"\n)")))
        << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  12 +CapsPaperSizes +20: 2970 x 4200, 2100 x 2970, )"))) << r.out;
    // The output paper's names, one for each of its values.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  16 +CapsOutPaperNames +14: "Other", "A3", "A4", )"))) << r.out;
    // Status, its value capability: the listing's allowed values are the block's list.
    const struct {
        long status;
        DWORD cap;
    } lists[] = {{2, 2}, {4, 6}, {34, 54}, {7, 10}};
    for (const auto& c : lists) {
        SCOPED_TRACE(c.status);
        std::smatch allowed, block;
        const std::string status = std::to_string(c.status), cap = std::to_string(c.cap);
        ASSERT_TRUE(std::regex_search(listing.out, allowed,
                                      std::regex("\\n  " + status + " +Status[^\\n]*\\n +allowed: ([^\\n]*)\\n")))
            << listing.out;
        ASSERT_TRUE(std::regex_search(r.out, block, std::regex("\\n  " + cap + " +Caps\\w+ +\\d+: ([^\\n]*)\\n")))
            << r.out;
        // The listing names its values; the values themselves lead each entry.
        std::string values;
        std::stringstream entries(allowed[1].str());
        for (std::string entry; std::getline(entries, entry, ',');) {
            const size_t start = entry.find_first_not_of(' ');
            values += (values.empty() ? "" : ", ") + entry.substr(start, entry.find(' ', start) - start);
        }
        EXPECT_EQ(values, block[1].str());
    }
    // A handle of level 3 asks nothing beyond capability 57.
    std::u16string ini = std::u16string(testkit::kDriverVersionDir) + u"\\Semvik.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIVer", u"3", ini.c_str()));
    auto low = Vdlx({"settings", "VDLX Demo Printer", "--caps"});
    ASSERT_EQ(low.status, 0) << low.err;
    EXPECT_TRUE(Contains(low.out, "driver-API level 3, capability block")) << low.out;
    EXPECT_TRUE(std::regex_search(low.out, std::regex(R"(\n  61 +CapsColorModeValues +\(none\)\n)"))) << low.out;
    EXPECT_TRUE(std::regex_search(low.out, std::regex(R"(\n  126 +CapsFolding +0\n)"))) << low.out;
}

// The page-text, sub-item, cover and chapter statuses are reached the same way; a
// status whose read needs a larger record than its value gets one.
TEST_F(SettingsVerbTest, SetReachesTheCoverAndSubItemStatuses) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "66=2", "--set", "47=0", "--set", "55=0", "--set",
                   "67=0", "--set", "50=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* set : {"status 66 (StatusCoverMedia) set to 2", "status 47 (StatusHeaderFooter) set to 0",
                            "status 55 (StatusCopyProtect) set to 0", "status 67 (StatusChapters) set to 0",
                            "status 50 (StatusSubItems) set to"}) {
        EXPECT_TRUE(Contains(r.out, set)) << r.out;
    }
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  66 +StatusCoverMedia +- +2\n)"))) << r.out;
    const struct {
        const char* set;
        const char* error;
    } refused[] = {{"50=248", "status 50 (StatusSubItems) refuses 248 (driver-API error 12: the sub-item is refused "
                              "from level 12 on)"},
                   {"64=3", "status 64 (StatusBackCover) refuses 3 (driver-API error 15: "},
                   {"56=2", "status 56 (StatusPresetNumber) refuses 2 (driver-API error 7: "}};
    for (const auto& c : refused) {
        auto no = Vdlx({"settings", "VDLX Demo Printer", "--set", c.set});
        EXPECT_EQ(no.status, 1) << c.set;
        EXPECT_TRUE(Contains(no.err, c.error)) << no.err;
    }
}

// The rows of a listing: the value column of each status, by id.
std::map<long, std::string> Rows(const std::string& out) {
    std::map<long, std::string> rows;
    const std::regex row(R"(^  (\d+) +Status\w+ +(?:- |\S+ \(\d+\)) +(.*)$)");
    std::stringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) rows[std::stol(m[1])] = m[2];
    }
    return rows;
}

// Every status the demo offers at level 16 is read through the layout of its record and
// shown as a job of the fresh printer prints it; each is set back with the value shown,
// and the listing reads the same afterwards. The statuses that take back nothing they
// read are refused with the driver API's reason in words.
TEST_F(SettingsVerbTest, EveryStatusOfLevel16IsShownAsTheJobPrintsItAndSetBack) {
    Demo(u"16");
    auto listing = Vdlx({"settings", "VDLX Demo Printer"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const std::map<long, std::string> rows = Rows(listing.out);
    ASSERT_GT(rows.size(), 80u) << listing.out;

    const std::string text = root_ + "/job.txt", job = root_ + "/job.vdlx";
    std::ofstream(text) << "A job\n";
    auto printed = Vdlx({"print", "VDLX Demo Printer", text, "-o", job});
    ASSERT_EQ(printed.status, 0) << printed.err;
    const std::string header = hosttest::PrintedJobHeader(job);
    const struct {
        long status;
        const char* shown;  // a pattern of the value shown
        const char* line;   // the job's line
    } printedAsShown[] = {
        {3, R"(1 Plain paper)", "@PJL SET MEDIATYPE=PLAIN"},
        {4, R"(2 Upper tray)", "@PJL SET OUTBIN=UPPER"},
        {7, R"(9 A4 \(2100 x 2970, orientation 0\))", "@PJL SET PAPER=A4"},
        {9, R"(1)", "@PJL SET COPIES = 1"},
        {10, R"(0)", "@PJL SET JOBTYPE=NORMAL"},
        {15, R"(\d+ \(.*\) \(switched off\))", "@PJL SET DUPLEX=OFF"},
        {34, R"(3 600 dpi)", "@PJL SET RESOLUTION=600"},
        {264, R"(0 \(switched off\))", "@PJL SET ECONOMODE=OFF"},
        {267, R"(1 Saturation \(text 1, line 1, image 1\))", "@PJL SET RENDERINTENT=SATURATION"},
        {269, R"(1 Standard \(.*\))", "@PJL SET COLORMATCHING=STANDARD"},
    };
    for (const auto& c : printedAsShown) {
        SCOPED_TRACE(c.status);
        ASSERT_TRUE(rows.count(c.status));
        EXPECT_TRUE(std::regex_match(rows.at(c.status), std::regex(c.shown))) << rows.at(c.status);
        EXPECT_TRUE(Contains(header, std::string(c.line) + "\r\n")) << header;
    }

    // The statuses that take back nothing they read, with the reason the driver API gives
    // (the rules of their handlers and of the status engine).
    const std::map<long, const char*> refused = {
        {5, "error 2: not supported"},     // no control shows the job's colour field
        {48, "error 2: not supported"},    // EMF spooling is the system's
        {79, "error 2: not supported"},    // no control shows the folding functions
        {29, "error 7: value refused"},    // the job binder is not installed
        {54, "error 100: "},               // read only
        {75, "error 100: "},               // read only
        {59, "error 7: value refused"},    // a read never returns the user's name
        {61, "error 7: value refused"},    // no load-sharing option
        {62, "error 15: value outside the allowed range"},  // tab paper only
        {257, "error 7: value refused"},   // greyed while all objects are adjusted together
        {266, "error 7: value refused"},   // set only while the system matches the colours
        {267, "error 7: value refused"},
        {56, "error 7: value refused"},    // read as the current favourite (0); set by its number, 1 on
        {8, "error 7: value refused"},     // the output paper list is hidden: a job prints on its paper
        {45, "error 7: value refused"},    // A4 fit is hidden: the demo has no automatic paper list
    };
    std::vector<std::string> args = {"settings", "VDLX Demo Printer"};
    for (const auto& [id, value] : rows) {
        if (value[0] == '(' || Contains(value, "(DEVMODE)") || refused.count(id)) continue;
        // The value leads the row: a number, or a text in quotes.
        const std::string shown =
            value[0] == '"' ? value.substr(1, value.find('"', 1) - 1) : value.substr(0, value.find(' '));
        args.insert(args.end(), {"--set", std::to_string(id) + "=" + shown});
    }
    // A fresh printer's settings are the favourite "Standard", read as the current one; a
    // setting changed through the driver API leaves no favourite chosen.
    EXPECT_EQ(rows.at(56), R"(preset "Standard")");
    auto back = Vdlx(args);
    ASSERT_EQ(back.status, 0) << back.err;
    std::map<long, std::string> changed = rows;
    changed[56] = R"(preset "")";
    // The quality macros set while the model offers balance presets start the user's
    // quality setting at the first one (32).
    changed[262] = "0 Standard (balance macro 18, user print macro 32) (switched off)";
    const std::map<long, std::string> again = Rows(back.out);
    for (const auto& [id, value] : changed) {
        ASSERT_TRUE(again.count(id)) << id;
        EXPECT_EQ(again.at(id), value) << "status " << id << " read again after it was set back";
    }
    for (const auto& [id, reason] : refused) {
        SCOPED_TRACE(id);
        const std::string value = id == 56 ? "0" : rows.at(id).substr(0, rows.at(id).find(' '));
        auto no = Vdlx({"settings", "VDLX Demo Printer", "--set", std::to_string(id) + "=" + value});
        EXPECT_EQ(no.status, 1);
        EXPECT_TRUE(Contains(no.err, "(driver-API " + std::string(reason))) << no.err;
    }
}

// Each status is set through its own record: a colour adjustment is the signed 16-bit
// number of its record, the colour balance three of them, the preset a number far into
// its record, the job type a record of the newest version; what a get reads back is
// printed, and a value outside a range is refused with the range.
TEST_F(SettingsVerbTest, EachStatusIsSetThroughItsOwnRecord) {
    Demo(u"16");
    auto r = Vdlx({"settings", "VDLX Demo Printer", "--set", "StatusBrightness=50", "--set", "StatusContrast=-10",
                   "--set", "StatusColorBalance=5,-5,10", "--set", "StatusColorMatchingMode=2", "--set",
                   "StatusPrintMethod=0", "--set", "StatusPresetNumber=1", "--set", "StatusUserId=Ann01"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"status 40 (StatusBrightness) set to 50 (text 0, line 0, image 0)\n",
                             "status 41 (StatusContrast) set to -10 (text 0, line 0, image 0)\n",
                             "status 43 (StatusColorBalance) set to 5 (green -5, blue 10)\n",
                             "status 269 (StatusColorMatchingMode) set to 2 Photographic (text 0, line 0, image 0)\n",
                             "status 10 (StatusPrintMethod) set to 0\n",
                             "status 56 (StatusPresetNumber) set to preset \"Standard\"",
                             "status 26 (StatusUserId) set to \"Ann01\""}) {
        EXPECT_TRUE(Contains(r.out, line)) << r.out;
    }
    const struct {
        const char* set;
        const char* said;
    } refusals[] = {
        {"StatusBrightness=51", "status 40 (StatusBrightness) refuses 51 (driver-API error 7: value refused: the "
                                "setting is greyed or hidden, the printer's rules refuse it, or the value was not "
                                "kept); it takes -50 to 50"},
        {"StatusPresetNumber=2", "status 56 (StatusPresetNumber) refuses 2 (driver-API error 7: value refused: the "
                                 "setting is greyed or hidden, the printer's rules refuse it, or the value was not "
                                 "kept); it takes 1 Standard"},
        {"StatusColorBalance=5,-5,10,1", "the value of StatusColorBalance: it takes at most 3 values"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.set);
        auto no = Vdlx({"settings", "VDLX Demo Printer", "--set", c.set});
        EXPECT_NE(no.status, 0);
        EXPECT_TRUE(Contains(no.err, c.said)) << no.err;
        EXPECT_EQ(no.out, "");
    }
}

// Every example the help gives is run as it stands on the demo printer, in both display
// units, and does what its words say: the status it names reads back the value given.
TEST_F(SettingsVerbTest, EveryExampleOfTheHelpDoesWhatItSays) {
    auto help = Vdlx({"settings", "--help"});
    ASSERT_EQ(help.status, 0);
    std::vector<std::pair<std::string, std::string>> examples;  // the --set and what it does
    const std::regex example(R"(^  --set (\S+) +(.+)$)");
    std::stringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, example)) examples.emplace_back(m[1], m[2]);
    }
    ASSERT_GE(examples.size(), 4u) << help.out;
    // What a status reads after its example, by the words of the example: the value shown
    // first, a size in mm within the display unit's rounding, a switch.
    const auto reads = [](const std::string& said, const std::string& row, bool metric) {
        std::smatch m;
        if (std::regex_search(said, m, std::regex(R"(custom size of (\d+) x (\d+) mm)"))) {
            std::smatch size;
            if (!std::regex_search(row, size, std::regex(R"(^256 [^(]*\((?:.*\) )?\(?(\d+) x (\d+))"))) return false;
            const double unit = metric ? 0.1 : 0.254;
            return std::abs(std::stod(size[1]) * unit - std::stod(m[1])) <= unit &&
                   std::abs(std::stod(size[2]) * unit - std::stod(m[2])) <= unit;
        }
        if (Contains(said, "switched off")) return Contains(row, "(switched off)");
        return true;
    };
    for (const char* lcid : {"0x0809", "0x0409"}) {
        const bool metric = std::string(lcid) == "0x0809";
        // A printer set up anew takes its display unit from the user's locale.
        if (!metric) {
            ASSERT_EQ(hosttest::Run(root_, {"printer", "remove", "VDLX Demo Printer"}).status, 0);
        }
        Printer(u"40", lcid);
        for (const auto& [set, said] : examples) {
            SCOPED_TRACE(std::string(lcid) + " " + set);
            auto r = hosttest::Run(root_, {"settings", "VDLX Demo Printer", "--set", set}, {{"VDLX_LCID", lcid}});
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string name = set.substr(0, set.find('='));
            std::smatch row;
            ASSERT_TRUE(std::regex_search(r.out, row, std::regex("\n  \\d+ +" + name + " +\\S+ \\(\\d+\\) +([^\n]*)\n")))
                << r.out;
            const std::string value = set.substr(set.find('=') + 1);
            if (value.find_first_not_of("0123456789") == std::string::npos) {
                EXPECT_EQ(row[1].str().rfind(value, 0), 0u) << row[1];
            }
            EXPECT_TRUE(reads(said, row[1], metric)) << said << ": " << row[1];
        }
    }
}

// A refused set tells the values the status takes now apart from those it refuses, and
// names for a refused one the setting that refuses it and the change that lets it be
// taken; off is checked like any value.
TEST_F(SettingsVerbTest, ARefusalTellsWhatIsTakenNowAndWhatRefusesTheRest) {
    Printer(u"16");
    auto thick = Vdlx({"settings", "VDLX Demo Printer", "--set", "StatusMediaType=257"});
    EXPECT_EQ(thick.status, 1);
    std::smatch taken;
    ASSERT_TRUE(std::regex_search(thick.err, taken, std::regex("; it takes ([^;]*); it refuses "))) << thick.err;
    EXPECT_TRUE(Contains(taken[1], "1 Plain paper")) << thick.err;
    EXPECT_FALSE(Contains(taken[1], "Thick paper")) << thick.err;
    EXPECT_TRUE(Contains(thick.err, "257 Thick paper (refused while status 2 (StatusDefaultSource) is 7 Auto select; "
                                    "taken once it is 4 Bypass tray)"))
        << thick.err;
    // Transparency is refused while the job is two-sided.
    ASSERT_EQ(Vdlx({"properties", "VDLX Demo Printer", "--page", "1002", "--check", "Print on both sides=on", "--ok"})
                  .status,
              0);
    auto transparency = Vdlx({"settings", "VDLX Demo Printer", "--set", "StatusMediaType=2"});
    EXPECT_EQ(transparency.status, 1);
    EXPECT_TRUE(std::regex_search(transparency.err, std::regex(R"(; it refuses [^;]*2 Transparency \(refused while )"
                                                               R"(status 15 \(StatusDuplex\) is [^;]*\(switched on\); )"
                                                               R"(taken once it is switched off\))")))
        << transparency.err;
    // Every switched function the listing shows is switched off by NAME=off, which reads so.
    auto listing = Vdlx({"settings", "VDLX Demo Printer"});
    ASSERT_EQ(listing.status, 0);
    std::vector<std::string> args = {"settings", "VDLX Demo Printer"};
    std::vector<std::string> names;
    const std::regex switched(R"(\n  \d+ +(Status\w+) [^\n]*\(switched o(?:n|ff)\)\n)");
    for (std::sregex_iterator i(listing.out.begin(), listing.out.end(), switched), end; i != end; ++i) {
        names.push_back((*i)[1]);
        args.insert(args.end(), {"--set", (*i)[1].str() + "=off"});
    }
    ASSERT_GT(names.size(), 8u) << listing.out;
    auto off = Vdlx(args);
    ASSERT_EQ(off.status, 0) << off.err;
    for (const std::string& name : names)
        EXPECT_TRUE(std::regex_search(off.out, std::regex("\n  \\d+ +" + name + " [^\n]*\\(switched off\\)\n")))
            << name << "\n" << off.out;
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
    EXPECT_TRUE(Contains(help.out, "A handle's changes last as long as the handle")) << help.out;
}

}  // namespace
