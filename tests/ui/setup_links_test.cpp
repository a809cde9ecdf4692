// Printer set-up against an ordinary local user of the machine: each of set-up's
// folders swapped for a link to a folder of the user's at each of set-up's file
// operations in turn, and set-up's settings INI made something other than a plain
// file. Nothing set-up writes reaches the user's folder, nothing it reads comes from a
// file not its own, and what it refused is told once in the event log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/outside/remote_machine.h"
#include "tests/ui/setup_files_fixture.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/rcf_server.h"

namespace {

namespace fs = std::filesystem;
using remotetest::RemoteMachine;

int CurrentStamps(HANDLE, DWORD* code) {
    *code = 0;
    return 1;
}

// A terminal server whose printer takes its set-up from the machine the user works
// from: set-up keeps files in the common folder, in the printer's folder in it and in
// the user's own settings folder.
class SetupLinksTest : public uitest::SetupFilesTest {
protected:
    void SetUp() override {
        SetupFilesTest::SetUp();
        ASSERT_TRUE(machine_.Install());
        ASSERT_TRUE(RemoteMachine::SwitchOn());
        machine_.Printer(u"P1", 18, u"RP");
        machine_.File(u"C:\\_vdlx\\Orbek.ini", "[RP]\r\nBidiFlag=1\r\n");
        machine_.File(u"C:\\_vdlx\\" + IniName(),
                      "[RP]\r\nCount=1\r\nPresetList0=C:\\r\\p0.qsd\r\nPresetList0Name=Remote preset\r\n");
        machine_.File(u"C:\\r\\p0.qsd", "[RP]\r\n");
        RcfSetStampCheck(CurrentStamps);
        Profile().major = 5;
        Profile().minor = 1;
        Profile().suiteMask = 0x0110;
        CmnResetSystemCachesForTest();
        ASSERT_NE(ReopenWith(DemoModel()), nullptr);
        settingsIni_ = CmnGetSettingsIniPath(ctx_);
        settingsFolder_ = settingsIni_.substr(0, settingsIni_.rfind(u'\\'));
        ASSERT_NE(settingsFolder_, u"C:\\_vdlx");
        MakeDirs(settingsFolder_);
        MakeDirs(kTarget);
    }
    void TearDown() override {
        plattest::SetFileOperationHook(nullptr);
        RcfSetStampCheck(nullptr);
        SetupFilesTest::TearDown();
    }
    std::u16string IniName() const { return settingsIni_.substr(settingsIni_.rfind(u'\\') + 1); }
    // The event log's reports of links refused.
    std::vector<std::string> LinkReports() {
        std::vector<std::string> out;
        for (const std::string& line : testkit::EventLogLines(root_))
            if (line.find("it is a link") != std::string::npos) out.push_back(line);
        return out;
    }
    // The path names the folder or lies in it (names compared as the file system does).
    static bool Below(const std::u16string& path, const std::u16string& folder) {
        return path.size() >= folder.size() && lstrcmpiW(path.substr(0, folder.size()).c_str(), folder.c_str()) == 0 &&
               (path.size() == folder.size() || path[folder.size()] == u'\\');
    }

    // Every file operation of a set-up on the folder, in turn: just before it, the folder
    // is renamed aside and a link to the user's folder put in its place, as the user's
    // own program would. The set-up either met the link (and told it once) or worked on
    // in the folder it held; the user's folder gets nothing either way. fetch: each
    // set-up fetches the remote configuration into the printer's folder again.
    void SwapAtEachOperation(const std::u16string& folder, bool fetch) {
        auto setUp = [&] {
            if (fetch) DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"NeptoConnection"));
            return InstInitializePrinter(printer_, nullptr, 1);
        };
        int operations = 0;
        plattest::SetFileOperationHook([&](const std::u16string& path) { operations += Below(path, folder); });
        ASSERT_TRUE(setUp());
        plattest::SetFileOperationHook(nullptr);
        ASSERT_GT(operations, 0);
        const std::string aside = Host(folder) + ".aside";
        const std::string name = testkit::Utf8(folder.substr(folder.rfind(u'\\') + 1));
        for (int n = 1; n <= operations; ++n) {
            SCOPED_TRACE(n);
            fs::remove(root_ + "/eventlog/Application.log");
            int seen = 0;
            bool swapped = false;
            plattest::SetFileOperationHook([&](const std::u16string& path) {
                if (!Below(path, folder) || ++seen != n) return;
                fs::rename(Host(folder), aside);
                fs::create_directory_symlink(Host(kTarget), Host(folder));
                swapped = true;
            });
            setUp();
            plattest::SetFileOperationHook(nullptr);
            // A set-up that refused a link early takes fewer steps: its last ones are done.
            if (!swapped) break;
            ASSERT_TRUE(fs::is_empty(Host(kTarget)));
            const auto reports = LinkReports();
            EXPECT_LE(reports.size(), 1u);
            for (const std::string& r : reports) EXPECT_NE(r.find(name + "\": it is a link"), std::string::npos) << r;
            fs::remove(Host(folder));
            fs::rename(aside, Host(folder));
        }
    }

    static constexpr char16_t kTarget[] = u"C:\\Users\\mallory\\catch";
    RemoteMachine machine_;
};

TEST_F(SetupLinksTest, TheCommonAndTheUsersFolderSwappedForALinkReceiveNothing) {
    ASSERT_TRUE(InstInitializePrinter(printer_, nullptr, 1));
    SwapAtEachOperation(u"C:\\_vdlx", false);
    SwapAtEachOperation(settingsFolder_, false);
}

TEST_F(SetupLinksTest, ThePrintersFolderSwappedForALinkReceivesNothing) {
    ASSERT_TRUE(InstInitializePrinter(printer_, nullptr, 1));
    ASSERT_TRUE(Exists(u"C:\\_vdlx\\P1\\" + IniName()));
    SwapAtEachOperation(u"C:\\_vdlx\\P1", true);
}

// A settings INI that is no plain file is neither read nor written: a link to the
// user's private INI (whose keys would land in the new settings INI, which everyone
// reads), a second name of it, a FIFO (whose open would wait for ever) and a socket.
// Each set-up runs in a child that the alarm ends should it wait.
TEST_F(SetupLinksTest, ASettingsIniThatIsNoPlainFileIsLeftAndTold) {
    WriteFile(u"C:\\Users\\mallory\\private.ini", "[P1]\r\nSecret=1\r\n[us]\r\nSecret=2\r\n");
    const std::string settings = Host(settingsIni_);
    const std::string secret = ReadFile(u"C:\\Users\\mallory\\private.ini");
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"a link to another file", [&] { fs::create_symlink(Host(u"C:\\Users\\mallory\\private.ini"), settings); }},
        {"a second name", [&] { fs::create_hard_link(Host(u"C:\\Users\\mallory\\private.ini"), settings); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(settings.c_str(), 0666), 0); }},
        {"a socket", [&] { ASSERT_TRUE(testkit::MakeHostSocket(settings)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(settings);
        fs::remove(root_ + "/eventlog/Application.log");
        c.plant();
        const auto type = fs::symlink_status(settings).type();
        const pid_t child = testkit::Spawn([&] {
            alarm(20);
            return InstInitializePrinter(printer_, nullptr, 1) ? 1 : 0;
        });
        EXPECT_EQ(testkit::ExitStatus(child), 0);
        EXPECT_EQ(fs::symlink_status(settings).type(), type);
        EXPECT_EQ(ReadFile(u"C:\\Users\\mallory\\private.ini"), secret);
        // Nothing of the private file reached another file set-up wrote.
        for (const auto& e : fs::recursive_directory_iterator(Host(u"C:\\_vdlx"))) {
            if (e.is_regular_file()) {
                EXPECT_EQ(testkit::ReadHostFile(e.path().string()).find("Secret"), std::string::npos) << e.path();
            }
        }
        const auto events = testkit::EventLogLines(root_);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0].find("where set-up keeps a file"), std::string::npos) << events[0];
    }
}

}  // namespace
