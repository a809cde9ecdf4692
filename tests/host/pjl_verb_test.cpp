// The vdlx pjl verb, run as a user would: a job's "@PJL SET" lines on standard input,
// applied through the conflict API of the demo printer's settings module.
#include <algorithm>
#include <cstring>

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
    // Lines as the driver writes them, without the blank before the line end.
    EXPECT_EQ(r.out,
              "# @PJL SET STAPLE = LEFTTOPSLANT\n"
              "@PJL SET OUTBIN = FINISHERSHIFT\n"
              "# @PJL SET MEDIATYPE = THICK\n"
              "# the job does not set MEDIATYPE: nothing changed\n"
              "# the job now:\n"
              "@PJL SET APLPAGELAYOUT = PORTRAIT\n@PJL SET APLPAGESIZE = A4\n@PJL SET TRAY = TRAY1\n"
              "@PJL SET PAPER = A4\n@PJL SET OUTBIN = FINISHERSHIFT\n@PJL SET STAPLE = LEFTTOPSLANT\n");
    EXPECT_EQ(r.err, "");
}

// Control bytes of the lines (an escape sequence that would clear the screen,
// a bell) reach the terminal as text, in what is echoed and in errors.
TEST_F(PjlVerbTest, ControlBytesOfTheLinesAreShownAsText) {
    Demo();
    const std::string line = "@PJL SET STAPLE = \x1b[2J\x07OFF\n";
    // As a line applied to the job, in a name, and in a line of the job that the
    // driver refuses (its error quotes the line).
    for (const std::string& input : {std::string(kJob) + "\n" + line,
                                     std::string(kJob) + "\n@PJL SET \x1b[2J\x07STAPLE = OFF\n",
                                     std::string(kJob) + "@PJL SET STAPLE=\x1b[2J\x07OFF\n"}) {
        auto r = Vdlx({"pjl", "VDLX Demo Printer"}, input);
        EXPECT_EQ(r.out.find_first_of("\x1b\x07"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << r.err;
        EXPECT_TRUE(Contains(r.out + r.err, "\\x1B[2J\\x07")) << r.out << r.err;
    }
}

TEST_F(PjlVerbTest, MistakesAndRefusedJobs) {
    Demo();
    const struct {
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* said;
    } cases[] = {
        {{"pjl"}, kJob, 2, "needs a printer name"},
        {{"pjl", "a", "b"}, kJob, 2, "one printer name"},
        {{"pjl", "--base"}, kJob, 2, "--base"},
        {{"pjl", "no such printer"}, kJob, 1, "no such printer"},
        {{"pjl", "VDLX Demo Printer"}, "", 1, "no job lines"},
        {{"pjl", "VDLX Demo Printer"}, "@PJL SET TRAY = TRAY1\n", 1,
         "the job does not set PAPER, APLPAGESIZE, APLPAGELAYOUT"},
        {{"pjl", "VDLX Demo Printer"}, std::string(kJob) + "@PJL TRAY = 1\n", 1,
         "job line 7 \"@PJL TRAY = 1\": \"SET\" does not follow \"@PJL\""},
        {{"pjl", "VDLX Demo Printer"}, std::string(kJob) + "@PJL SET COPIES=3\n", 1,
         "job line 7 \"@PJL SET COPIES=3\": a blank must stand between the name and \"=\""},
        {{"pjl", "VDLX Demo Printer"}, std::string(kJob) + "PJL SET COPIES = 3\n", 1, "does not begin with \"@PJL\""},
        {{"pjl", "VDLX Demo Printer"}, std::string(kJob) + "@PJL SET COPIES = 3 4\n", 1, "the value holds a blank"},
        {{"pjl", "VDLX Demo Printer"}, std::string(kJob) + "@PJL SET COPIES = -3\n", 1,
         "job line 7: the driver does not take COPIES = -3 (numbers from 1 to 999)"},
        {{"pjl", "VDLX Demo Printer"}, std::string(kJob) + "\nOUTBIN = LOWER\n", 1,
         "\"OUTBIN = LOWER\": it does not begin with \"@PJL\""},
        {{"pjl", "VDLX Demo Printer"}, std::string(kJob) + "@PJL SET COPIES = 1\n\n@PJL SET COPIES = 99999999999\n", 1,
         "the driver does not take COPIES = 99999999999 (numbers from 1 to 999)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto r = Vdlx(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(Contains(r.err, c.said)) << r.err;
    }
    auto help = Vdlx({"pjl", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: vdlx pjl")) << help.out;
}

// A job that names every command it must set, one of them with a value the driver
// does not know, is refused for that value, not for a missing command.
TEST_F(PjlVerbTest, AValueTheDriverDoesNotKnowIsNamed) {
    Demo();
    std::string job = kJob;
    job.replace(job.find("APLPAGELAYOUT = PORTRAIT"), std::strlen("APLPAGELAYOUT = PORTRAIT"), "APLPAGELAYOUT = 1");
    auto r = Vdlx({"pjl", "VDLX Demo Printer"}, job);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vdlx: the driver does not take APLPAGELAYOUT = 1 (one of PORTRAIT, LANDSCAPE)\n");
}

}  // namespace
