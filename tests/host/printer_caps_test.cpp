// vdlx printer show lists a printer's device capabilities as an application gets them
// from the spooler: the installed interface module answers DeviceCapabilitiesW. A fresh
// demo printer's installed units, its capabilities and its jobs agree.
#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

class PrinterCapsTest : public testkit::RootTest {
protected:
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }
};

TEST_F(PrinterCapsTest, ShowListsTheCapabilitiesThatTheDriverAnswers) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    // Duplex unit and large-capacity tray installed; trays 1 and 2 hold A4 (paper 9),
    // tray 3 Letter (paper 1).
    auto add = Vdlx({"printer", "add", "Office", "--data", "Duplex=dword:1", "--data", "LCT1=dword:1", "--data",
                     "Tray1Field=dword:1", "--data", "Tray1Paper=hex:0900", "--data", "Tray2Field=dword:1", "--data",
                     "Tray2Paper=hex:0900", "--data", "Tray3Field=dword:1", "--data", "Tray3Paper=hex:0100"});
    ASSERT_EQ(add.status, 0) << add.err;
    auto show = Vdlx({"printer", "show", "Office"});
    ASSERT_EQ(show.status, 0) << show.err;
    const size_t at = show.out.find("device capabilities:\n");
    ASSERT_NE(at, std::string::npos) << show.out;
    const std::string caps = show.out.substr(at);
    for (const char* line : {"  papers      20\n", "    A4                            210.0 x  297.0 mm  (paper 9)\n",
                             "    Letter                        215.9 x  279.4 mm  (paper 1)\n", "  bins        5\n",
                             "  resolutions 300 x 300, 600 x 600, 1200 x 1200 dpi\n", "  duplex      yes\n",
                             "  copies      up to 999\n", "  n-up        1, 2, 4, 9, 16\n",
                             "  media ready A4, Letter\n"})
        EXPECT_TRUE(Contains(caps, line)) << line << "\n" << caps;
}

TEST_F(PrinterCapsTest, AnswersThePrinterDoesNotGiveAreSaidSo) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    // Set-up stores every installed-option value; one longer than its 4 bytes cannot be
    // read as such. The trays are emptied of the paper they leave the factory with.
    ASSERT_EQ(Vdlx({"printer", "add", "Plain", "--data", "Duplex=hex:0000000000", "--data", "Tray1Paper=hex:0000",
                    "--data", "Tray2Paper=hex:0000"})
                  .status,
              0);
    auto show = Vdlx({"printer", "show", "Plain"});
    ASSERT_EQ(show.status, 0) << show.err;
    for (const char* line : {"  duplex      (not answered)\n", "  media ready (none)\n"})
        EXPECT_TRUE(Contains(show.out, line)) << line << "\n" << show.out;
}

// The entries --list shows for a control: the quoted texts of the line after the one
// that starts with the control's id.
std::vector<std::string> ListedEntries(const std::string& list, const std::string& id) {
    const size_t line = list.find("\n" + id + " ");
    if (line == std::string::npos) return {};
    const size_t next = list.find('\n', line + 1);
    if (list.compare(next + 1, 13, "    entries: ") != 0) return {};
    return hosttest::QuotedEntries(list.substr(next + 14, list.find('\n', next + 1) - next - 14));
}

// The names of the bins vdlx printer show lists among the capabilities.
std::vector<std::string> ShownBins(const std::string& caps) {
    std::vector<std::string> bins;
    std::istringstream in(caps.substr(caps.find("  bins ")));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && line.rfind("    ", 0) == 0) {
        const size_t end = line.find("  (bin ");
        bins.push_back(line.substr(4, line.find_last_not_of(' ', end) - 3));
    }
    return bins;
}

// The demo printer as vdlx demo leaves it: its printer data, its capabilities, its
// sheets and a two-sided job all say which units and trays are there: the duplex unit,
// the finisher, the hard disk (with which the finisher staples and the printer collates),
// tray 1, tray 2 and the bypass tray, while the large-capacity tray is an option not
// installed; the print rate is the model INI's.
TEST_F(PrinterCapsTest, AFreshDemoPrinterAgreesWithItsJobs) {
    ASSERT_EQ(Vdlx({"demo"}).status, 0);
    constexpr char kDemo[] = "VDLX Demo Printer";
    auto show = Vdlx({"printer", "show", kDemo});
    ASSERT_EQ(show.status, 0) << show.err;
    const size_t at = show.out.find("device capabilities:\n");
    ASSERT_NE(at, std::string::npos) << show.out;
    const std::string data = show.out.substr(0, at), caps = show.out.substr(at);
    struct Case {
        const std::string* where;
        const char* line;
    };
    const Case cases[] = {
        {&data, "    Duplex                   qdmSourceOptionTypeDuplex (10014)  1\n"},
        {&data, "    Fin1000                  qdmOutputOptionTypeFin1000 (10049) 1\n"},
        {&data, "    LCT1                     qdmSourceOptionTypeLCT1 (10018)    0\n"},
        {&data, "    Tray1Field               qdmTrayField0 (10111)              1\n"},
        {&data, "    Tray2Field               qdmTrayField1 (10112)              1\n"},
        {&data, "    LCT1Field                qdmTrayField25 (10136)             0\n"},
        {&data, "    ManualField              qdmTrayField27 (10138)             1\n"},
        {&data, "    HDD                      qdmOutputOptionTypeHDD (10070)     1\n"},
        {&caps, "  duplex      yes\n"},
        {&caps, "  collate     yes\n"},
        {&caps, "  staple      yes\n"},
        {&caps, "  print rate  30 pages a minute\n"},
    };
    for (const Case& c : cases) EXPECT_TRUE(Contains(*c.where, c.line)) << c.line << "\n" << *c.where;

    // The bins an application is told of are the paper sources of the document sheet,
    // and, but for automatic selection, the trays of the device sheet's tray list.
    const std::vector<std::string> bins = ShownBins(caps);
    EXPECT_EQ(bins, (std::vector<std::string>{"Auto select", "Tray 1", "Tray 2", "Bypass tray"})) << caps;
    auto basic = Vdlx({"properties", kDemo, "--page", "1002", "--list"});
    ASSERT_EQ(basic.status, 0) << basic.err;
    EXPECT_EQ(ListedEntries(basic.out, "2007"), bins) << basic.out;
    auto options = Vdlx({"properties", kDemo, "--device", "--page", "1011", "--list"});
    ASSERT_EQ(options.status, 0) << options.err;
    EXPECT_EQ(ListedEntries(options.out, "2166"), std::vector<std::string>(bins.begin() + 1, bins.end()))
        << options.out;
    // The device settings page shows the finisher the printer data has, greyed: the
    // document sheet keeps no printer option.
    auto init = Vdlx({"properties", kDemo, "--page", "1010", "--list"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_TRUE(Contains(
        init.out, "\"Finisher installed\" QDV_qdmOutputOptionTypeFin1000: check box, shown, greyed, value on\n"))
        << init.out;

    // A job prints two-sided when the application asks for it, and when the sheet
    // says so; otherwise one-sided.
    const std::string out = root_ + "/duplex.vdlx";
    const std::vector<std::string> print = {"print", kDemo, root_ + "/demo/sample.txt", "-o", out};
    std::vector<std::string> asked = print;
    asked.insert(asked.end(), {"--duplex", "long"});
    auto job = Vdlx(asked);
    ASSERT_EQ(job.status, 0) << job.err;
    EXPECT_TRUE(Contains(hosttest::PrintedJobHeader(out), "@PJL SET DUPLEX=ON\r\n")) << hosttest::PrintedJobHeader(out);
    job = Vdlx(print);
    ASSERT_EQ(job.status, 0) << job.err;
    EXPECT_FALSE(Contains(hosttest::PrintedJobHeader(out), "DUPLEX=ON")) << hosttest::PrintedJobHeader(out);
    auto chosen = Vdlx({"properties", kDemo, "--page", "1002", "--check", "Print on both sides=on", "--ok"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    job = Vdlx(print);
    ASSERT_EQ(job.status, 0) << job.err;
    EXPECT_TRUE(Contains(hosttest::PrintedJobHeader(out), "@PJL SET DUPLEX=ON\r\n")) << hosttest::PrintedJobHeader(out);
}

// A person who ticks the large-capacity tray among the installed options finds it
// everywhere after OK: in the printer data, among the bins an application is told of,
// in the paper sources of the document sheet and in the tray list.
TEST_F(PrinterCapsTest, TheLargeCapacityTrayTickedInTheSheetIsThereEverywhere) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    ASSERT_EQ(Vdlx({"printer", "add", "Office"}).status, 0);
    auto tick = Vdlx({"properties", "Office", "--device", "--page", "1011", "--pick",
                      "Installed options=Large capacity tray", "--ok"});
    ASSERT_EQ(tick.status, 0) << tick.err;
    auto show = Vdlx({"printer", "show", "Office"});
    ASSERT_EQ(show.status, 0) << show.err;
    for (const char* line : {"    LCT1                     qdmSourceOptionTypeLCT1 (10018)    1\n",
                             "    LCT1Field                qdmTrayField25 (10136)             1\n"})
        EXPECT_TRUE(Contains(show.out, line)) << line << "\n" << show.out;
    const std::vector<std::string> bins = ShownBins(show.out.substr(show.out.find("device capabilities:\n")));
    EXPECT_EQ(bins, (std::vector<std::string>{"Auto select", "Tray 1", "Tray 2", "Large capacity tray", "Bypass tray"}));
    auto basic = Vdlx({"properties", "Office", "--page", "1002", "--list"});
    ASSERT_EQ(basic.status, 0) << basic.err;
    EXPECT_EQ(ListedEntries(basic.out, "2007"), bins) << basic.out;
    auto options = Vdlx({"properties", "Office", "--device", "--page", "1011", "--list"});
    ASSERT_EQ(options.status, 0) << options.err;
    EXPECT_EQ(ListedEntries(options.out, "2166"), std::vector<std::string>(bins.begin() + 1, bins.end()))
        << options.out;
}

// Every tray list of the covers, chapters and paper sizes offers the large-capacity tray
// only while it is installed, as the paper source does: a fresh demo printer lacks it,
// so no cover, separator sheet, chapter or custom size is fed from it.
TEST_F(PrinterCapsTest, TheTrayListsOfCoversChaptersAndSizesOfferTheLargeCapacityTrayOnlyWhileInstalled) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    ASSERT_EQ(Vdlx({"printer", "add", "Office"}).status, 0);
    // Each dialog listed in turn, with the tray lists it holds.
    const struct {
        const char* dialog;
        std::vector<const char*> lists;
    } kDialogs[] = {{"1042", {"2440", "2443"}}, {"1044", {"2771"}},         {"1043", {"2752"}}, {"4014", {"2846"}},
                    {"1030", {"2440"}},         {"1031", {"2443"}},         {"1041", {"2697"}}, {"1017", {"2217"}}};
    const std::vector<std::string> walk = {
        "properties", "Office", "--page", "1003", "--click", "Covers and chapters", "--list", "--click",
        "Chapter list", "--list", "--cancel", "--click", "Back cover", "--list", "--cancel", "--click",
        "Reverse cover", "--list", "--cancel", "--click", "Cover details", "--list", "--cancel", "--click",
        "Separator details", "--list", "--cancel", "--cancel", "--page", "1002", "--click", "Custom size", "--list",
        "--click", "User sizes", "--list", "--cancel", "--cancel"};
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "not installed");
        if (installed) {
            ASSERT_EQ(Vdlx({"properties", "Office", "--device", "--page", "1011", "--pick",
                            "Installed options=Large capacity tray", "--ok"})
                          .status,
                      0);
        }
        const auto r = Vdlx(walk);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> dialogs;  // each list's text, from its "dialog" line on
        for (size_t at = r.out.find("dialog "); at != std::string::npos;) {
            const size_t next = r.out.find("\ndialog ", at);
            dialogs.push_back(r.out.substr(at, next == std::string::npos ? next : next + 1 - at));
            at = next == std::string::npos ? next : next + 1;
        }
        ASSERT_EQ(dialogs.size(), std::size(kDialogs)) << r.out;
        for (size_t i = 0; i < dialogs.size(); ++i) {
            ASSERT_EQ(dialogs[i].rfind(std::string("dialog ") + kDialogs[i].dialog + " ", 0), 0u) << dialogs[i];
            for (const char* list : kDialogs[i].lists) {
                const std::vector<std::string> trays = ListedEntries(dialogs[i], list);
                EXPECT_TRUE(Contains(dialogs[i], std::string("\n") + list + " ")) << list << "\n" << dialogs[i];
                EXPECT_EQ(std::count(trays.begin(), trays.end(), "Large capacity tray"), installed ? 1 : 0)
                    << kDialogs[i].dialog << " " << list << "\n" << dialogs[i];
                EXPECT_EQ(std::count(trays.begin(), trays.end(), "Tray 2"), 1) << kDialogs[i].dialog << " " << list;
            }
        }
    }
}

}  // namespace
