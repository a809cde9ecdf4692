// vdlx printer show lists a printer's device capabilities as an application gets them
// from the spooler: the installed interface module answers DeviceCapabilitiesW. A fresh
// demo printer's installed units, its capabilities and its jobs agree.
#include <fstream>
#include <iterator>

#include "streamreader/vdlx_stream.h"
#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

class PrinterCapsTest : public testkit::RootTest {
protected:
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }
};

TEST_F(PrinterCapsTest, ShowListsTheCapabilitiesThatTheDriverAnswers) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    // Duplex unit installed; trays 1 and 2 hold A4 (paper 9), tray 3 Letter (paper 1).
    auto add = Vdlx({"printer", "add", "Office", "--data", "Duplex=dword:1", "--data", "Tray1Field=dword:1",
                     "--data", "Tray1Paper=hex:0900", "--data", "Tray2Field=dword:1", "--data", "Tray2Paper=hex:0900",
                     "--data", "Tray3Field=dword:1", "--data", "Tray3Paper=hex:0100"});
    ASSERT_EQ(add.status, 0) << add.err;
    auto show = Vdlx({"printer", "show", "Office"});
    ASSERT_EQ(show.status, 0) << show.err;
    const size_t at = show.out.find("device capabilities:\n");
    ASSERT_NE(at, std::string::npos) << show.out;
    const std::string caps = show.out.substr(at);
    for (const char* line : {"  papers      9\n", "    A4                            210.0 x  297.0 mm  (paper 9)\n",
                             "    Letter                        215.9 x  279.4 mm  (paper 1)\n", "  bins        5\n",
                             "  resolutions 300 x 300, 600 x 600, 1200 x 1200 dpi\n", "  duplex      yes\n",
                             "  copies      up to 999\n", "  n-up        1, 2, 4, 9, 16\n",
                             "  media ready A4, Letter\n"})
        EXPECT_TRUE(Contains(caps, line)) << line << "\n" << caps;
}

TEST_F(PrinterCapsTest, AnswersThePrinterDoesNotGiveAreSaidSo) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    // Set-up stores every installed-option value; one longer than its 4 bytes cannot be
    // read as such.
    ASSERT_EQ(Vdlx({"printer", "add", "Plain", "--data", "Duplex=hex:0000000000"}).status, 0);
    auto show = Vdlx({"printer", "show", "Plain"});
    ASSERT_EQ(show.status, 0) << show.err;
    for (const char* line : {"  duplex      (not answered)\n", "  media ready (none)\n"})
        EXPECT_TRUE(Contains(show.out, line)) << line << "\n" << show.out;
}

// The demo printer as vdlx demo leaves it: its printer data, its capabilities and a
// two-sided job all say that the duplex unit and the finisher are there, and the print
// rate is the model INI's.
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
        {&caps, "  duplex      yes\n"},
        {&caps, "  print rate  30 pages a minute\n"},
    };
    for (const Case& c : cases) EXPECT_TRUE(Contains(*c.where, c.line)) << c.line << "\n" << *c.where;

    const std::string out = root_ + "/duplex.vdlx";
    auto print = Vdlx({"print", kDemo, root_ + "/demo/sample.txt", "-o", out, "--duplex", "long"});
    ASSERT_EQ(print.status, 0) << print.err;
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vdlxstream::Stream stream;
    vdlxstream::Error error;
    ASSERT_TRUE(vdlxstream::Decode(bytes, &stream, &error)) << error.message;
    ASSERT_FALSE(stream.jobText.empty());
    EXPECT_TRUE(Contains(stream.jobText[0], "@PJL SET DUPLEX=ON\r\n")) << stream.jobText[0];
}

}  // namespace
