// The vdlx program as a whole: its exit statuses, its version, the system root it
// works on, and several runs at once on one root.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

using hosttest::Contains;

// Checks what holds for the program whichever verb is run: how mistakes are reported, and how the
// system root is chosen, created and refused. Vdlx runs on the fixture's own root_, while tests
// about the root itself call hosttest::Run with another path, an empty one or one that cannot be
// made. The last test uses Start and Finish separately, so that several processes overlap on one
// new root. Paths such as a missing root are placed below root_, which keeps the tests apart from
// each other.
class ProgramTest : public testkit::RootTest {
protected:
    hosttest::Result Vdlx(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        return hosttest::Run(root_, args, env);
    }
    // True for a text that begins with "vdlx: " and holds exactly one newline; a message without
    // its newline fails as well.
    static bool IsOneLine(const std::string& err) {
        return err.rfind("vdlx: ", 0) == 0 && std::count(err.begin(), err.end(), '\n') == 1;
    }
};

TEST_F(ProgramTest, MistakesInTheCommandLineExitWithTwo) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> mistakes = {
        {{"frob"}, "unknown verb 'frob'"},
        {{"--frob"}, "unknown option '--frob'"},
        {{"--version", "now"}, "unexpected argument 'now' (vdlx --help)"},
        {{"help", "me"}, "unexpected argument 'me' (vdlx --help)"},
        {{"root", "frob"}, "unknown root command 'frob'"},
        {{"root", "show", "extra"}, "unexpected argument 'extra' (vdlx root --help)"},
        {{"root", "init", "--force"}, "unknown option '--force' (vdlx root --help)"},
        {{"demo", "extra"}, "unexpected argument 'extra' (vdlx demo --help)"},
        {{"demo", "--fast"}, "unknown option '--fast' (vdlx demo --help)"},
        {{"driver", "install", "--colour"}, "unknown option '--colour' (vdlx driver --help)"},
        {{"driver", "install", "extra"}, "unexpected argument 'extra' (vdlx driver --help)"},
        {{"driver", "remove"}, "unknown driver command 'remove'"},
        {{"printer", "list", "extra"}, "unexpected argument 'extra' (vdlx printer --help)"},
        {{"printer", "show", "A", "B"}, "unexpected argument 'B' (vdlx printer --help)"},
        {{"printer", "add", "X", "--colour"}, "unknown option '--colour' (vdlx printer --help)"},
        {{"status", "-", "extra"}, "unexpected argument 'extra' (vdlx status --help)"},
        {{"print", "P", "doc.txt", "--png-dpi", "75"}, "--png-dpi needs --pages-png DIR"},
    };
    // The messages are matched as part of the line. Where a row ends in a hint such as "(vdlx root
    // --help)", the hint has to name the verb that was used.
    for (auto& [args, message] : mistakes) {
        SCOPED_TRACE(args.back());
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(IsOneLine(r.err)) << r.err;
        EXPECT_TRUE(Contains(r.err, message)) << r.err;
        // Errors must keep out of the standard output, which a caller may be piping elsewhere.
        EXPECT_EQ(r.out, "");
    }
    // Without a verb: the usage, on the error output.
    auto bare = Vdlx({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(Contains(bare.err, "usage: vdlx <verb>")) << bare.err;
    // A mistake is found before anything is done: no root was made for them.
    EXPECT_FALSE(std::filesystem::exists(root_ + "/machine.ini"));
}

TEST_F(ProgramTest, VersionIsOneLine) {
    auto r = Vdlx({"--version"});
    EXPECT_EQ(r.status, 0);
    // Compared in full, so any extra line or detail would fail.
    EXPECT_EQ(r.out, "vdlx 7.60\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ProgramTest, ShowingAMissingRootSaysSoAndCreatesNothing) {
    // Only the path is built here; the folder is not made until the init run below.
    const std::string missing = root_ + "/not-yet";
    // What only looks at the machine makes no root.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"root", "show"}, {"settings", "VDLX Demo Printer"}}) {
        SCOPED_TRACE(args[0]);
        auto show = hosttest::Run(missing, args);
        EXPECT_EQ(show.status, 1);
        EXPECT_EQ(show.err, "vdlx: there is no system root at " + missing + " (vdlx root init sets it up)\n");
        // Checked inside the loop, so the second command also starts without a root and the one to
        // blame for creating it is known.
        EXPECT_FALSE(std::filesystem::exists(missing));
    }

    auto init = hosttest::Run(missing, {"root", "init"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_TRUE(std::filesystem::exists(missing + "/machine.ini"));
    // "root" without a command shows the root, and succeeds now that init has made it.
    auto again = hosttest::Run(missing, {"root"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Contains(again.out, "system root: " + missing + "\n")) << again.out;
    EXPECT_TRUE(Contains(again.out, "windows_dir=C:\\Windows\n")) << again.out;
}

TEST_F(ProgramTest, AnEmptyRootVariableIsAnError) {
    // This folder does not exist. With HOME pointing at it and XDG_DATA_HOME empty, a run that
    // fell back to a default root below the home folder would create it, and the check after the
    // loop would see that.
    const std::string home = root_ + "/home";
    for (auto* verb : {"root", "demo", "status"}) {
        SCOPED_TRACE(verb);
        std::vector<std::string> args = {verb};
        // The option gives status a valid command line, so the run gets as far as the root and
        // fails with 1 instead of stopping at a mistake with 2.
        if (std::string(verb) == "status") args.push_back("--show-query");
        auto r = hosttest::Run("", args, {{"HOME", home}, {"XDG_DATA_HOME", ""}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vdlx: VDLX_ROOT is set but empty (unset it for the default root)\n");
    }
    EXPECT_FALSE(std::filesystem::exists(home));  // the default root was not taken instead
}

TEST_F(ProgramTest, RootFailuresNameThePathAndTheReason) {
    // A plain file stands where a folder is needed: below it no root can be made, and in the last
    // row it is the root path itself.
    const std::string file = root_ + "/plain-file";
    std::ofstream(file) << "not a folder";
    struct Case {
        std::string root;
        std::vector<std::string> args;
    } cases[] = {
        {file + "/root", {"demo"}},
        {file + "/root", {"root", "init"}},
        {file + "/root", {"driver", "install"}},
        {file + "/root", {"printer", "list"}},
        {file + "/root", {"status", "--show-query"}},
        {file, {"root", "init"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto r = hosttest::Run(c.root, c.args);
        EXPECT_EQ(r.status, 1);
        // The same words are expected whichever verb met the problem, with the root path as it was
        // given.
        EXPECT_EQ(r.err, "vdlx: cannot set up the system root at " + c.root + ": Not a directory\n");
    }
    // A root whose drive C is a file: the folder that cannot be made is named.
    const std::string broken = root_ + "/broken";
    // Here the root folder itself is fine and the failure comes one level further down, so the
    // text after the root path differs from the cases above and is matched in parts.
    std::filesystem::create_directories(broken);
    std::ofstream(broken + "/drive_c") << "not a folder";
    auto r = hosttest::Run(broken, {"root", "init"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
    EXPECT_TRUE(Contains(r.err, "cannot set up the system root at " + broken + ": ")) << r.err;
    EXPECT_TRUE(Contains(r.err, "Not a directory")) << r.err;
}

// Two demos and two status rounds started together on a new root: all succeed, the
// printer is added once, and the others find what the first installed.
TEST_F(ProgramTest, FourRunsAtOnceOnANewRootAllSucceed) {
    // Kept outside the new roots, because a root must not exist before the four runs start.
    const std::string reply = root_ + "/reply.txt";
    std::ofstream(reply) << "MFG:Acme;CMD:VDLX;MDL:Model X;STS:10001;\n";
    // Each round starts four whole programs; under the sanitizers a program runs
    // several times slower, so fewer rounds keep the test inside its time.
    constexpr int kRounds = testkit::kUnderSanitizers ? 2 : 10;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Each round needs a root of its own: the contest is over creating it, and a second round
        // on the same one would find it finished.
        const std::string fresh = root_ + "/new-" + std::to_string(round);
        std::vector<hosttest::Started> runs;
        // Runs 0 and 2 are demos, 1 and 3 read the status reply; the loop that collects the
        // results relies on the same order.
        for (int i = 0; i < 4; ++i) {
            std::vector<std::string> args = i % 2 ? std::vector<std::string>{"status", reply}
                                                  : std::vector<std::string>{"demo"};
            // All four are started before the first is waited for, which is what lets them
            // overlap.
            runs.push_back(hosttest::Start(fresh, args));
        }
        int added = 0;
        for (int i = 0; i < 4; ++i) {
            auto r = hosttest::Finish(runs[size_t(i)]);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            if (i % 2) {
                EXPECT_TRUE(Contains(r.out, "Operational: Ready\n")) << r.out;
            } else {
                // Contains counts as 1 or 0, so the sum over the two demos tells how many of them
                // added the printer. Two would mean that both believed they were first, none that
                // the printer came about unreported.
                added += Contains(r.out, "printer \"VDLX Demo Printer\" added\n");
                EXPECT_TRUE(Contains(r.out, "* VDLX Demo Printer  (driver \"VDLX Demo Printer\", local)")) << r.out;
            }
        }
        EXPECT_EQ(added, 1);
        // Looked at only after the four runs have ended: by then no file or folder whose name
        // starts with ".vdlx" may be left anywhere in the root.
        for (auto& e : std::filesystem::recursive_directory_iterator(fresh))
            EXPECT_EQ(e.path().filename().string().rfind(".vdlx", 0), std::string::npos) << e.path();
    }
}

}  // namespace
