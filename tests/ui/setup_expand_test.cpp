// The model's expansion programs: which run, from where, in which folder, hidden and one
// after the other; names that reach out of the driver folder; the time limit; and the
// refresh of the printer's stored items and lists after an install.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/win32_process.h"
#include "tests/ui/ui_fixture.h"
#include "ui/setup/inst_packages.h"

namespace {

using uitest::UiContextTest;

// Each test writes shell scripts and an [Expand File] section into the driver folder, runs the
// expansion, then checks its result, the launch log and the files the scripts left behind.
class ExpandTest : public UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        MakeDirs(Profile().systemDir);
        // Launches() reports the whole log, so launches from set-up or an earlier test must not be
        // in it.
        plattest::ClearProcessLaunchLog();
    }
    void ModelIni(const std::string& text) { WriteFile(DriverFolder() + u"Semvik.ini", text); }
    // A shell-script program at a Windows path.
    void Program(const std::u16string& win, const std::string& body) {
        // The script gets a Windows name such as a.exe, but the host runs it by its first line,
        // which is why it also needs the execute bit set below.
        WriteFile(win, "#!/bin/sh\n" + body + "\n");
        chmod(Host(win).c_str(), 0755);
    }
    static bool Same(const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }
    // The launches so far: the program's file name, its folder ("sys" or "drv"), and
    // what is unusual: shown, taken from elsewhere than the driver folder, arguments.
    std::vector<std::string> Launches() {
        std::u16string driver = DriverFolder();
        // DriverFolder() ends in a backslash. A working folder may be logged with or without it,
        // so both spellings count as "drv".
        std::u16string driverNoSlash = driver.substr(0, driver.size() - 1);
        std::vector<std::string> out;
        for (const auto& r : plattest::ProcessLaunchLog()) {
            // A folder that is neither of the two is kept as its full path, so a wrong working
            // folder shows up in the failed comparison.
            std::u16string folder = Same(r.currentDirectory, Profile().systemDir) ? u"sys"
                                    : Same(r.currentDirectory, driverNoSlash) || Same(r.currentDirectory, driver)
                                        ? u"drv"
                                        : r.currentDirectory;
            // Without a backslash, rfind gives npos and slash + 1 wraps to 0: the name is then the
            // whole string and the folder part is empty, which reports "elsewhere".
            size_t slash = r.application.rfind(u'\\');
            std::u16string name = r.application.substr(slash + 1);
            bool fromDriver = Same(r.application.substr(0, slash + 1), driver);
            // An ordinary launch reads "a.exe@sys"; every deviation adds a word, so comparing with
            // the short form also proves hidden, from the driver folder and without arguments.
            out.push_back(testkit::Utf8(name) + "@" + testkit::Utf8(folder) + (r.hidden ? "" : " shown") +
                          (fromDriver ? "" : " elsewhere") + (r.commandLine.empty() ? "" : " with arguments"));
        }
        return out;
    }
};

TEST_F(ExpandTest, ProgramsRunHiddenFromTheDriverFolderOneAfterTheOther) {
    // The system count is 2 but only SystemDir1 is given: the gap launches nothing and does not
    // lower the result.
    ModelIni("[Expand File]\r\nSystemDirfiles=2\r\nSystemDir1=a.exe\r\nDriverDirfiles=1\r\nDriverDir1=b.exe\r\n");
    // a leaves its mark in its working folder when it ends; b finds it there, so a was
    // waited for.
    Program(DriverFolder() + u"a.exe", "sleep 0.2\necho a > a.mark\nexit 3");
    // b runs in the driver folder, so it looks for a's mark by full path in the system folder.
    // Started during a's 0.2 s sleep, it would find no mark and write no b.mark.
    Program(DriverFolder() + u"b.exe",
            "if [ -f '" + Host(Profile().systemDir + u"\\a.mark") + "' ]; then echo after > b.mark; fi");
    // The result stays 1 although a.exe ends with code 3: an exit code alone does not fail the
    // run.
    EXPECT_EQ(InstRunExpandPrograms(ctx_), 1);
    EXPECT_EQ(Launches(), (std::vector<std::string>{"a.exe@sys", "b.exe@drv"}));
    EXPECT_EQ(ReadFile(DriverFolder() + u"b.mark"), "after\n");
}

TEST_F(ExpandTest, MissingAndRefusedProgramsAreSkippedAndTheRestRun) {
    // Real programs stand in the system folder, in C:\Windows and in sub, so a refused entry that
    // was run after all would appear in the launches.
    Program(DriverFolder() + u"ok.exe", "exit 0");
    Program(Profile().systemDir + u"\\near.exe", "echo ran > near.mark");
    Program(u"C:\\Windows\\evil.exe", "echo ran > evil.mark");
    MakeDirs(DriverFolder() + u"sub");
    Program(DriverFolder() + u"sub\\x.exe", "echo ran > x.mark");
    struct {
        const char* entry;
        DWORD error;
    } refused[] = {
        {"missing.exe", ERROR_FILE_NOT_FOUND}, {"..\\evil.exe", ERROR_INVALID_NAME},
        {"..\\..\\..\\evil.exe", ERROR_INVALID_NAME}, {"sub\\x.exe", ERROR_INVALID_NAME},
        {"sub/x.exe", ERROR_INVALID_NAME},      {"C:\\Windows\\evil.exe", ERROR_INVALID_NAME},
        {"C:evil.exe", ERROR_INVALID_NAME},     {"near.exe", ERROR_FILE_NOT_FOUND},
        {"sub", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.entry);
        plattest::ClearProcessLaunchLog();
        // The refused entry comes first and ok.exe second, so each round also shows that a refusal
        // does not stop the list.
        ModelIni(std::string("[Expand File]\r\nSystemDirfiles=1\r\nSystemDir1=") + c.entry +
                 "\r\nDriverDirfiles=1\r\nDriverDir1=ok.exe\r\n");
        // Clears the code left by the previous round; the error read below must come from this
        // run, and must outlast the later success of ok.exe.
        SetLastError(0);
        EXPECT_EQ(InstRunExpandPrograms(ctx_), 0);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(Launches(), std::vector<std::string>{"ok.exe@drv"});
    }
    EXPECT_FALSE(std::filesystem::exists(Host(u"C:\\Windows\\evil.mark")));
    EXPECT_FALSE(std::filesystem::exists(Host(Profile().systemDir + u"\\evil.mark")));

    // Both counts 0, or no section: nothing runs.
    plattest::ClearProcessLaunchLog();
    // The first text names programs in both lists but gives a count of 0 for one and no count for
    // the other: the counts decide, not the entries.
    for (const char* text : {"[Expand File]\r\nSystemDirfiles=0\r\nSystemDir1=ok.exe\r\nDriverDir1=ok.exe\r\n",
                             "[Other]\r\nx=1\r\n"}) {
        ModelIni(text);
        EXPECT_EQ(InstRunExpandPrograms(ctx_), 1);
    }
    EXPECT_TRUE(Launches().empty());
}

TEST_F(ExpandTest, AProgramThatOutlivesTheTimeLimitIsEndedAndTheNextRuns) {
    ModelIni("[Expand File]\r\nDriverDirfiles=2\r\nDriverDir1=hang.exe\r\nDriverDir2=next.exe\r\n");
    // $$ is the script's own process id, saved so that the test can look for the process
    // afterwards.
    Program(DriverFolder() + u"hang.exe", "echo $$ > hang.pid\nwhile :; do sleep 1; done");
    Program(DriverFolder() + u"next.exe", "echo ran > next.mark");
    SetLastError(0);
    // The limit is in milliseconds. The timeout still decides the result and last error although
    // next.exe succeeds after it.
    EXPECT_EQ(InstRunExpandProgramsWithin(ctx_, 300), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    EXPECT_EQ(Launches(), (std::vector<std::string>{"hang.exe@drv", "next.exe@drv"}));
    EXPECT_EQ(ReadFile(DriverFolder() + u"next.mark"), "ran\n");
    // The hanging program is gone.
    std::string pid = ReadFile(DriverFolder() + u"hang.pid");
    ASSERT_FALSE(pid.empty());
    // Drops the newline written by echo, which would otherwise become part of the /proc path.
    pid.pop_back();
    bool gone = false;
    // An ended process keeps its /proc entry until it is reaped, so this polls for up to 400 x 5
    // ms, about 2 s, instead of looking once.
    for (int i = 0; i < 400 && !gone; ++i) {
        gone = !std::filesystem::exists("/proc/" + pid);
        if (!gone) Sleep(5);
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(INST_EXPAND_TIME_LIMIT, 60000u);
}

TEST_F(ExpandTest, EachProgramThatFailsOrIsEndedLeavesAnEventLineAndWhatItStartedEndsWithIt) {
    ModelIni("[Expand File]\r\nDriverDirfiles=4\r\nDriverDir1=fail.exe\r\nDriverDir2=ok.exe\r\n"
             "DriverDir3=missing.exe\r\nDriverDir4=hang.exe\r\n");
    Program(DriverFolder() + u"fail.exe", "exit 3");
    Program(DriverFolder() + u"ok.exe", "exit 0");
    // hang starts a long sleep, says its id and waits for ever.
    const std::u16string pidFile = DriverFolder() + u"sleep.pid";
    // $! is the id of the background sleep, not of the script. At 75 s it far outlasts the 1 s
    // limit, so it should vanish early only if it is ended along with hang.exe.
    Program(DriverFolder() + u"hang.exe", "sleep 75 &\necho $! > '" + Host(pidFile) + "'\nwhile :; do sleep 1; done");
    SetLastError(0);
    EXPECT_EQ(InstRunExpandProgramsWithin(ctx_, 1000), 0);
    // missing.exe fails first with error 2, then hang.exe times out: the later failure is the one
    // left as last error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    // ok.exe leaves no line, while fail.exe does, even though an exit code does not count against
    // the result. The limit of 1000 ms is logged as 1 s.
    EXPECT_EQ(testkit::EventLogLines(root_), (std::vector<std::string>{
                                                 "VDLX\tError\t1\tExpansion program fail.exe: exit code 3",
                                                 "VDLX\tError\t1\tExpansion program missing.exe: not started, error 2",
                                                 "VDLX\tError\t1\tExpansion program hang.exe: ended after 1 s",
                                             }));
    std::string pid = ReadFile(pidFile);
    ASSERT_FALSE(pid.empty());
    // stol stops at the newline, so the id needs no trimming here.
    EXPECT_TRUE(testkit::ProcessEnds(pid_t(std::stol(pid))));
}

TEST_F(ExpandTest, UserListsAreRefreshedAndAServedPrinterKeepsItsPrinterData) {
    const std::u16string ini = CmnGetSettingsIniPath(ctx_);
    MakeDirs(ini.substr(0, ini.rfind(u'\\')));
    // An installed option changed (the demo's duplex unit is installed from the start and
    // is taken out): a printer of this machine writes it to its data.
    constexpr WORD kDuplexUnit = 10014;
    StgSetItemValue(ctx_, kDuplexUnit, 0);
    // Counted after the option is changed, so that only writes made by the refresh itself can
    // raise the number.
    long before = plattest::PrinterDataWrites();
    EXPECT_EQ(InstRefreshUserLists(ctx_->printer, ctx_), 1);
    EXPECT_GT(plattest::PrinterDataWrites(), before);
    WCHAR value[16] = {};
    GetPrivateProfileStringW(CmnGetPrinterName(ctx_), u"PresetRefresh", u"", value, 16, ini.c_str());
    EXPECT_EQ(std::u16string(value), u"1");

    // A served printer: only the install keys.
    HANDLE served = AddPrinter(u"S1", u"\\\\server");
    ASSERT_NE(served, nullptr);
    SettingsContext* remote = StgCreateSettingsContext(served, served, nullptr, 0, STG_MODE_UI, 0, nullptr);
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(StgIsServedPrinter(remote));
    const std::u16string remoteIni = CmnGetSettingsIniPath(remote);
    MakeDirs(remoteIni.substr(0, remoteIni.rfind(u'\\')));
    // An option is set here too, so the unchanged write count below is not just due to an
    // untouched context.
    StgSetItemValue(remote, kDuplexUnit, 1);
    before = plattest::PrinterDataWrites();
    EXPECT_EQ(InstRefreshUserLists(served, remote), 1);
    EXPECT_EQ(plattest::PrinterDataWrites(), before);
    // value still holds "1" from the first printer, but a missing key would overwrite it with the
    // empty default, so the old text cannot pass the check.
    GetPrivateProfileStringW(CmnGetPrinterName(remote), u"PresetRefresh", u"", value, 16, remoteIni.c_str());
    EXPECT_EQ(std::u16string(value), u"1");
    StgReleaseSettingsContext(remote, STG_RELEASE_DESTROY);
}

}  // namespace
