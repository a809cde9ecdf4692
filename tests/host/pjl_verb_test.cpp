// The vdlx pjl verb, run as a user would: a job's "@PJL SET" lines on standard input,
// applied through the conflict API of the demo printer's settings module.
#include <algorithm>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

class PjlVerbTest : public testkit::RootTest {
protected:
    hosttest::Result Vdlx(const std::vector<std::string>& args, const std::string& input = {}) {
        return hosttest::Run(root_, args, {}, input);
    }
    void Demo() {
        auto r = Vdlx({"demo"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

constexpr char kJob[] =
    "@PJL SET APLPAGELAYOUT = PORTRAIT\n@PJL SET APLPAGESIZE = A4\r\n@PJL SET TRAY = TRAY1\n"
    "@PJL SET PAPER = A4\n@PJL SET OUTBIN = UPPER\n@PJL SET STAPLE = OFF\n";

TEST_F(PjlVerbTest, PrintsTheLinesEachChangeAlters) {
    Demo();
    auto r = Vdlx({"pjl", "VDLX Demo Printer"}, std::string(kJob) + "\n@PJL SET STAPLE = LEFTTOPSLANT\n" +
                                                  "@PJL SET MEDIATYPE = THICK\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "# @PJL SET STAPLE = LEFTTOPSLANT\n"
              "@PJL SET OUTBIN = FINISHERSHIFT \n"
              "# @PJL SET MEDIATYPE = THICK\n"
              "# the job now:\n"
              "@PJL SET APLPAGELAYOUT = PORTRAIT \n@PJL SET APLPAGESIZE = A4 \n@PJL SET TRAY = TRAY1 \n"
              "@PJL SET PAPER = A4 \n@PJL SET OUTBIN = FINISHERSHIFT \n@PJL SET STAPLE = LEFTTOPSLANT \n");
    EXPECT_EQ(r.err, "");
}

// Control bytes of the lines (an escape sequence that would clear the screen,
// a bell) reach the terminal as text, in what is echoed and in errors.
TEST_F(PjlVerbTest, ControlBytesOfTheLinesAreShownAsText) {
    Demo();
    auto r = Vdlx({"pjl", "VDLX Demo Printer"}, std::string(kJob) + "\n@PJL SET STAPLE = \x1b[2J\x07OFF\n");
    EXPECT_EQ(r.out.find_first_of("\x1b\x07"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << r.err;
    EXPECT_TRUE(Contains(r.out + r.err, "@PJL SET STAPLE = \\x1B[2J\\x07OFF")) << r.out << r.err;
}

TEST_F(PjlVerbTest, MistakesAndRefusedJobs) {
    Demo();
    const struct {
        std::vector<std::string> args;
        std::string input;
        int status;
    } cases[] = {
        {{"pjl"}, kJob, 2},
        {{"pjl", "a", "b"}, kJob, 2},
        {{"pjl", "--base"}, kJob, 2},
        {{"pjl", "no such printer"}, kJob, 1},
        {{"pjl", "VDLX Demo Printer"}, "", 1},
        {{"pjl", "VDLX Demo Printer"}, "@PJL SET TRAY = TRAY1\n", 1},            // lacks PAPER ...
        {{"pjl", "VDLX Demo Printer"}, std::string(kJob) + "@PJL TRAY = 1\n", 1},  // not a SET line
        {{"pjl", "VDLX Demo Printer"}, std::string(kJob) + "\nOUTBIN = LOWER\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto r = Vdlx(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    auto help = Vdlx({"pjl", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: vdlx pjl")) << help.out;
}

}  // namespace
