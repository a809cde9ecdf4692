// A link another user put in the driver's settings folders never serves a command, and
// never hides from it: for every verb the program lists (and the sheet's OK, a favourite,
// a stamp and a settings file saved), and every file and folder a set-up printer keeps
// there, each in turn made a link to another user's file, a second name of it, or a link
// to another user's folder: the command leaves the other user's file or folder as it
// was, and either does its work without a refusal told to the event log, or fails naming
// the link. Exit 0 never comes with a refusal in the event log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/planted_links.h"
#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

namespace fs = std::filesystem;
using namespace hosttest::links;

// One command of a user or a program: the arguments of a vdlx run and its standard
// input. A command whose verb is none the program lists, or a verb listed without a
// command, fails the test.
struct Command {
    explicit Command(std::vector<std::string> a, std::string in = "")
        : verb(a.at(0)), args(std::move(a)), input(std::move(in)) {}
    // Run with the first link of each kind only: the demo (several seconds a run, made of
    // what the other commands do) and the verbs that use no printer.
    Command& OnceAKind() {
        onceAKind = true;
        return *this;
    }
    // A sheet's command: a refusal is told in one message box naming the link.
    Command& Sheet() {
        sheet = true;
        return *this;
    }
    // The file the command writes: as without the link, or none when it failed.
    Command& Writes(const std::string& file) {
        output = file;
        return *this;
    }
    std::string verb;
    std::vector<std::string> args;
    std::string input;
    bool onceAKind = false, sheet = false;
    std::string output;
};

// The verbs `vdlx --help` lists.
std::vector<std::string> ListedVerbs(const std::string& root) {
    const hosttest::Result help = hosttest::Run(root, {"--help"});
    std::vector<std::string> verbs;
    std::istringstream lines(help.out);
    bool inList = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "verbs:") {
            inList = true;
        } else if (inList && line.rfind("  ", 0) == 0) {
            verbs.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else if (inList) {
            break;
        }
    }
    return verbs;
}

class RefusalSweepTest : public testkit::RootTest {
protected:
    std::string Root(const std::string& name) const { return root_ + "/" + name; }
};

TEST_F(RefusalSweepTest, EveryCommandLeavesALinkAloneAndFailsNamingItOrDoesNotMeetIt) {
    // What the sweep checks does not depend on memory, and it starts several hundred
    // runs: the refusals' own memory is checked by the folder-hold and set-up tests.
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "checked in the tree without the sanitizers";

    // A set-up printer whose user saved a favourite and prints with a stamp, and another
    // printer to remove (no command needs another's work).
    const std::string prepared = Root("prepared");
    auto run = [](const std::string& root, const Command& c) { return hosttest::Run(root, c.args, {}, c.input); };
    for (const Command& c : std::vector<Command>{
             Command({"driver", "install"}),
             Command({"printer", "add", "P1"}),
             Command({"printer", "add", "P3"}),
             Command({"properties", "P1", "--page", "1002", "--click", "Save", "--type", "2452=Mine", "--ok", "--ok"}),
             Command({"properties", "P1", "--page", "1003", "--check", "Stamp / Overlay=on", "--ok"}),
         }) {
        const hosttest::Result r = run(prepared, c);
        ASSERT_EQ(r.status, 0) << c.args[0] << " " << c.args[1] << ": " << r.err;
    }
    const std::string page = root_ + "/page.txt", reply = root_ + "/reply.txt";
    std::ofstream(page) << "A page.\n";
    std::ofstream(reply) << "MFG:Acme;MDL:Model X;STS:41203,2;\n";
    // The commands, in the order they run on one root: those that change the printers
    // last, each on a printer that no earlier command changes.
    const std::vector<Command> commands = {
        Command({"root", "show"}).OnceAKind(),
        Command({"status", reply}).OnceAKind(),
        Command({"sheet", testkit::BuildDir() + "/lib/testdlg.dll", "202,201", "--png", root_ + "/sheet.png"})
            .OnceAKind(),
        Command({"printer", "list"}),
        Command({"printer", "show", "P1"}),
        Command({"printer", "query", "P1"}),
        Command({"settings", "P1", "--set", "StatusPaperSize=11"}),
        Command({"pjl", "P1"}, "@PJL SET TRAY = TRAY1\n@PJL SET PAPER = A4\n@PJL SET APLPAGESIZE = A4\n"
                               "@PJL SET APLPAGELAYOUT = PORTRAIT\n\n@PJL SET PAPER = A3\n"),
        Command({"print", "P1", page, "-o", root_ + "/page.vdlx"}).Writes(root_ + "/page.vdlx"),
        Command({"properties", "P1", "--ok"}).Sheet(),
        Command({"properties", "P1", "--device", "--ok"}).Sheet(),
        Command({"properties", "P1", "--page", "1002", "--click", "Save", "--type", "2452=Again", "--ok", "--cancel"})
            .Sheet(),
        Command({"properties", "P1", "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
                 "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--ok", "--cancel"})
            .Sheet(),
        Command({"properties", "P1", "--page", "1001", "--click", "QDV_IDC_PRESET_01", "--click",
                 "QDV_IDC_MAINTENANCE_08", "--file", "C:\\Users\\user\\Documents\\Again.qst", "--click", "8",
                 "--cancel"})
            .Sheet(),
        Command({"printer", "add", "P2"}),
        Command({"driver", "install"}),
        Command({"printer", "rename", "P1", "P1x"}),
        Command({"printer", "remove", "P3"}),
        Command({"demo", "--png-dpi", "10"}).OnceAKind(),
    };
    const std::vector<std::string> verbs = ListedVerbs(prepared);
    ASSERT_FALSE(verbs.empty());
    for (const std::string& verb : verbs)
        EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [&](const Command& c) { return c.verb == verb; }))
            << "the sweep runs no command of the verb " << verb;
    for (const Command& c : commands)
        EXPECT_NE(std::find(verbs.begin(), verbs.end(), c.verb), verbs.end()) << "vdlx lists no verb " << c.verb;

    // Every file and folder of the settings folder, as the set-up printer left it.
    const std::vector<fs::path> entries = SettingsEntries(prepared);
    ASSERT_GE(entries.size(), 4u);

    // Each command's status on the root without a link.
    const std::string work = Root("work");
    CopyRoot(prepared, work);
    std::vector<int> plain;
    std::vector<std::string> written;
    for (const Command& c : commands) {
        if (!c.output.empty()) fs::remove(c.output);
        const hosttest::Result r = run(work, c);
        plain.push_back(r.status);
        written.push_back(c.output.empty() ? "" : testkit::ReadHostFile(c.output));
        EXPECT_EQ(Refusals(work), 0u) << c.args[0] << ": " << r.err;
        EXPECT_TRUE(c.output.empty() || !written.back().empty()) << c.args[0] << " wrote nothing: " << r.err;
    }

    size_t cases = 0;
    std::vector<Kind> kindsMet;
    for (size_t e = 0; e < entries.size(); ++e) {
        const std::vector<Kind> kinds = KindsFor(entries[e], false);
        for (const Kind kind : kinds) {
            CopyRoot(prepared, work);
            const Planted planted = Plant(work, fs::path(work) / entries[e].lexically_relative(prepared), kind);
            const fs::path& entry = planted.entry;
            const std::string& link = planted.link;
            const std::string& target = planted.target;
            SCOPED_TRACE(link + " made " + KindName(kind));
            const auto before = Snapshot(target);
            ++cases;
            size_t met = 0;
            const bool firstOfKind = std::find(kindsMet.begin(), kindsMet.end(), kind) == kindsMet.end();
            if (firstOfKind) kindsMet.push_back(kind);
            for (size_t i = 0; i < commands.size(); ++i) {
                const Command& c = commands[i];
                if (c.onceAKind && !firstOfKind) continue;
                const size_t told = Refusals(work);
                if (!c.output.empty()) fs::remove(c.output);
                const hosttest::Result r = run(work, c);
                const std::string what = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
                const std::string out = c.output.empty() ? "" : testkit::ReadHostFile(c.output);
                EXPECT_EQ(Snapshot(target), before) << what << " changed the other user's file or folder";
                EXPECT_EQ(r.out.find(kSecretMark), std::string::npos) << what << " showed the other user's file";
                if (Refusals(work) == told) {
                    EXPECT_EQ(r.status, plain[i]) << what << " failed without a refusal told: " << r.err;
                    EXPECT_TRUE(out == written[i]) << what << " wrote another file than without the link";
                    EXPECT_EQ(BoxesNaming(r.err, link), 0) << what;
                    continue;
                }
                ++met;
                EXPECT_NE(r.status, 0) << what << " met a refusal and said it was done: " << r.out;
                EXPECT_NE(Lower(r.err).find(Lower(link)), std::string::npos)
                    << what << " met a refusal and did not name it: " << r.err;
                EXPECT_EQ(out, "") << what << " met a refusal and wrote its file all the same";
                EXPECT_EQ(BoxesNaming(r.err, link), c.sheet ? 1 : 0)
                    << what << " told the refusal in another number of boxes: " << r.err;
            }
            // Every entry set-up keeps is used by some command: the sweep reaches it.
            EXPECT_GT(met, 0u) << "no command met the link";
            // Nothing of the other user's file landed in the settings folders (but the link).
            if (e > 0) {
                for (const auto& [name, bytes] : Snapshot((fs::path(work) / "drive_c/_vdlx").string())) {
                    EXPECT_TRUE(fs::path(work) / "drive_c/_vdlx" / name == entry ||
                                bytes.find(kSecretMark) == std::string::npos)
                        << name;
                }
            }
            if (kind == Kind::LinkToFile || kind == Kind::LinkToFolder) {
                EXPECT_TRUE(fs::is_symlink(entry)) << "the link was not left for an administrator";
            }
        }
    }
    EXPECT_GE(cases, 2 * entries.size());
}

}  // namespace
