// CreateProcessW runs the program a Windows path names in the folder the current
// directory maps to; the process and thread handles are signalled when it ends, its
// exit code is read once it has, and no child stays behind as a zombie.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/internal.h"
#include "platform/win32_process.h"
#include "tests/support/testkit.h"

namespace {

// Starts programs through CreateProcessW, using small shell scripts written at Windows paths in
// place of real executables. A typical test writes its script, starts it, waits on the returned
// handles and reads the exit code; what the script wrote, the platform's launch log and the host's
// own process calls show the rest. Refused starts are checked by their last error and by the
// absence of handles and log entries. The handles in PROCESS_INFORMATION belong to the test, which
// closes them itself.
const std::u16string kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";

class ProcessCreateTest : public testkit::RootTest {
protected:
    void SetUp() override {
        // The base set-up comes first, since the folders are then made with the base class's
        // helpers.
        RootTest::SetUp();
        MakeDirs(Profile().systemDir);
        MakeDirs(kDriverFolder);
    }
    // A shell-script program at a Windows path.
    void Program(const std::u16string& win, const std::string& body) {
        // The "#!" line makes the host run the file through /bin/sh, whatever its name ends in.
        WriteFile(win, "#!/bin/sh\n" + body + "\n");
        // The host refuses to execute a file without the execute bit, so the mode is set once the
        // file exists.
        chmod(Host(win).c_str(), 0755);
    }
    // Starts a program by its application name alone, hidden, in the caller's folder.
    static bool RunHidden(const std::u16string& app, PROCESS_INFORMATION* pi) {
        // The command line and the folder are both null, so the program gets no further arguments
        // and starts in the caller's current directory. On success the caller owns both handles in
        // pi.
        STARTUPINFOW si = Hidden();
        return CreateProcessW(app.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi);
    }
    static STARTUPINFOW Hidden() {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // wShowWindow counts only when this flag is set.
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
        return si;
    }
};

// Looks for the process's /proc entry up to 400 times, 5 ms apart, so it gives up with false after
// about two seconds. A zombie keeps its entry until it is reaped, so true means that the process
// has ended and was reaped too.
bool Gone(pid_t pid) {
    for (int i = 0; i < 400; ++i) {
        if (access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST_F(ProcessCreateTest, ADriverFolderProgramRunsHiddenInTheSystemFolderAndIsWaitedFor) {
    const std::u16string program = kDriverFolder + u"\\VDLXPOST.EXE";
    // The relative name out.txt makes the script write into whatever folder it was started in.
    Program(program, "pwd > out.txt\nexit 7");
    // CreateProcessW may write into its command line, so it gets a string of its own and no
    // literal.
    std::u16string line = u"\"" + program + u"\"";
    STARTUPINFOW si = Hidden();
    PROCESS_INFORMATION pi{};
    // The program is named in another case than on the disk; the folder too.
    ASSERT_TRUE(CreateProcessW(u"c:\\windows\\system32\\SPOOL\\drivers\\x64\\3\\vdlxpost.exe", line.data(), nullptr,
                               nullptr, FALSE, 0, nullptr, u"C:\\WINDOWS\\SYSTEM32", &si, &pi))
        << GetLastError();
    ASSERT_NE(pi.hProcess, nullptr);
    ASSERT_NE(pi.hThread, nullptr);
    EXPECT_NE(pi.dwProcessId, 0u);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), DWORD(WAIT_OBJECT_0));
    // A wait of zero is enough: once the process handle is signalled, the thread handle must be as
    // well.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), DWORD(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 7u);

    // It ran in the host folder of the system folder.
    char real[4096];
    // The host path is freed of symbolic links before it is compared with what pwd printed; pwd
    // ends its line with a line feed.
    ASSERT_NE(realpath(Host(Profile().systemDir).c_str(), real), nullptr);
    EXPECT_EQ(ReadFile(Profile().systemDir + u"\\out.txt"), std::string(real) + "\n");

    auto log = plattest::ProcessLaunchLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(plat::EqualNoCase(log[0].application, program)) << plat::ToUtf8(log[0].application);
    // Unlike the two paths, which may differ in case, the command line must be logged exactly as
    // it was passed.
    EXPECT_EQ(log[0].commandLine, line);
    EXPECT_TRUE(plat::EqualNoCase(log[0].currentDirectory, Profile().systemDir))
        << plat::ToUtf8(log[0].currentDirectory);
    EXPECT_TRUE(log[0].hidden);
    EXPECT_EQ(log[0].showWindow, WORD(SW_HIDE));

    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    // The first close ended the handle, so closing it again must fail.
    EXPECT_FALSE(CloseHandle(pi.hProcess));
    errno = 0;
    // ECHILD means that the test process has no such child left to wait for: the platform has
    // reaped it already.
    EXPECT_EQ(waitpid(pid_t(pi.dwProcessId), nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessCreateTest, ACommandLineNamesItsProgramArgumentsAndShowState) {
    // A bare name is looked for in the current, system and Windows folders, ".exe" added;
    // an unquoted path with blanks is tried word by word.
    Program(Profile().systemDir + u"\\tool.exe", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\necho \"$VDLXV\" >> args.txt");
    Program(u"C:\\Program Files\\My Tool\\run.exe", "echo ran > ran.txt");
    MakeDirs(u"C:\\Work");
    // The NUL added here ends the one variable, and the string's own terminator behind it closes
    // the block.
    std::u16string env = std::u16string(u"VDLXV=set") + u'\0';  // with the block's closing NUL
    // Backslashes are special only before a quote: a\"b gives a"b, four of them before a quote
    // give two and the quote opens a quoted part, and "" within quotes gives one quote. The script
    // puts each argument in brackets, so a wrong split shows; the closing "set" is VDLXV from the
    // environment block.
    struct Case {
        std::u16string line;
        std::u16string program;
        std::string outFile;
        std::string expected;
    } cases[] = {
        {u"tool one \"two words\" a\\\"b c\\\\\\\\\"d e\" \"x\"\"y\"", Profile().systemDir + u"\\tool.exe",
         "args.txt", "[one]\n[two words]\n[a\"b]\n[c\\\\d e]\n[x\"y]\nset\n"},
        {u"C:\\Program Files\\My Tool\\run.exe now", u"C:\\Program Files\\My Tool\\run.exe", "ran.txt", "ran\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.line));
        // Emptied for each case, as the check below expects exactly one entry.
        plattest::ClearProcessLaunchLog();
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // A copy for the call to write into; the case keeps its own text.
        std::u16string line = c.line;
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                                   env.data(), u"C:\\Work", &si, &pi))
            << GetLastError();
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), DWORD(WAIT_OBJECT_0));
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // The file is looked for in C:\Work, so this also shows that the folder passed to the call
        // was used.
        EXPECT_EQ(ReadFile(u"C:\\Work\\" + plat::FromUtf8(c.outFile)), c.expected);
        auto log = plattest::ProcessLaunchLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(plat::EqualNoCase(log[0].application, c.program)) << plat::ToUtf8(log[0].application);
        EXPECT_FALSE(log[0].hidden);
        // The zero in wShowWindow equals SW_HIDE, but without STARTF_USESHOWWINDOW it is ignored
        // and the default is logged.
        EXPECT_EQ(log[0].showWindow, WORD(SW_SHOWDEFAULT));
    }
}

TEST_F(ProcessCreateTest, WhatCannotRunFailsWithTheErrorWindowsGives) {
    WriteFile(kDriverFolder + u"\\notes.exe", "plain text, no program\n");
    WriteFile(u"C:\\file.txt", "x");
    const std::u16string good = kDriverFolder + u"\\ok.exe";
    Program(good, "exit 0");
    // Kept in named strings, because the table below holds only pointers into them.
    const std::u16string missing = kDriverFolder + u"\\missing.exe", notes = kDriverFolder + u"\\notes.exe";
    // A start folder that is missing and one that is really a file give the same ERROR_DIRECTORY.
    // Naming a folder as the program gives ERROR_ACCESS_DENIED, and a file that is neither a
    // script nor a binary gives ERROR_BAD_EXE_FORMAT.
    struct Case {
        const char16_t* app;
        const char16_t* line;
        const char16_t* cwd;
        DWORD error;
    } cases[] = {
        {missing.c_str(), nullptr, nullptr, ERROR_FILE_NOT_FOUND},
        {u"C:\\NoSuchFolder\\ok.exe", nullptr, nullptr, ERROR_PATH_NOT_FOUND},
        {nullptr, u"missing -x", nullptr, ERROR_FILE_NOT_FOUND},
        {good.c_str(), nullptr, u"C:\\NoSuchFolder", ERROR_DIRECTORY},
        {good.c_str(), nullptr, u"C:\\file.txt", ERROR_DIRECTORY},
        {kDriverFolder.c_str(), nullptr, nullptr, ERROR_ACCESS_DENIED},
        {notes.c_str(), nullptr, nullptr, ERROR_BAD_EXE_FORMAT},
        {nullptr, nullptr, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(plat::ToUtf8(c.app ? c.app : c.line ? c.line : u"(none)"));
        STARTUPINFOW si = Hidden();
        PROCESS_INFORMATION pi{};
        // The local string makes the line writable; whether the call gets it or null still depends
        // on the case, since an empty line is not the same as none.
        std::u16string line = c.line ? c.line : u"";
        SetLastError(0);
        EXPECT_FALSE(CreateProcessW(c.app, c.line ? line.data() : nullptr, nullptr, nullptr, FALSE, 0, nullptr, c.cwd,
                                    &si, &pi));
        EXPECT_EQ(GetLastError(), c.error);
        // pi was zeroed before the call, so a handle here would be one given out by a failed
        // start.
        EXPECT_EQ(pi.hProcess, nullptr);
    }
    STARTUPINFOW si = Hidden();
    SetLastError(0);
    // The program itself could run; the call fails only for want of a place to return the handles.
    EXPECT_FALSE(CreateProcessW(good.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A refused start leaves no entry in the launch log.
    EXPECT_TRUE(plattest::ProcessLaunchLog().empty());
}

TEST_F(ProcessCreateTest, AWaitTimesOutWhileTheProgramRunsAndEndsWithIt) {
    // The script sleeps longer than the two short waits below take together, 0 and 50 ms.
    Program(kDriverFolder + u"\\slow.exe", "sleep 0.3\nexit 3");
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(RunHidden(kDriverFolder + u"\\slow.exe", &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 50), DWORD(WAIT_TIMEOUT));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    // A running process has no exit code yet; the call still succeeds and gives STILL_ACTIVE.
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), DWORD(WAIT_OBJECT_0));
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), DWORD(WAIT_OBJECT_0));
    // The thread handle is no process handle.
    SetLastError(0);
    EXPECT_FALSE(GetExitCodeProcess(pi.hThread, &code));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
}

TEST_F(ProcessCreateTest, TerminateProcessEndsAProgramWithTheCodeGivenOnce) {
    // The loop never ends by itself, so the end seen below can only come from TerminateProcess.
    Program(kDriverFolder + u"\\forever.exe", "while :; do sleep 1; done");
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(RunHidden(kDriverFolder + u"\\forever.exe", &pi));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), DWORD(WAIT_TIMEOUT));
    // A thread handle is no process handle.
    SetLastError(0);
    EXPECT_FALSE(TerminateProcess(pi.hThread, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // A handle without the right to end it.
    HANDLE watcher = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pi.dwProcessId);
    ASSERT_NE(watcher, nullptr);
    SetLastError(0);
    // The watcher was opened without PROCESS_TERMINATE, so the running program must survive this
    // call.
    EXPECT_FALSE(TerminateProcess(watcher, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    // A host exit status holds only eight bits, which would turn 1460 into 180; the full code must
    // therefore come from what the platform remembers.
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 1460)) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(watcher, 5000), DWORD(WAIT_OBJECT_0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 1460u);
    // Ended already: refused.
    SetLastError(0);
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 2));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // The refused call passed 2, which must not replace the first code.
    ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 1460u);
    CloseHandle(watcher);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(Gone(pid_t(pi.dwProcessId)));
}

TEST_F(ProcessCreateTest, TerminateProcessEndsWhatTheProgramStartedAndNeverTheCaller) {
    // The program starts a long sleep, says its id, and waits.
    const std::u16string pidFile = kDriverFolder + u"\\sleep.pid";
    // $! is the id of the sleep just put in the background. The shell needs the host's path for
    // its file, hence Host.
    Program(kDriverFolder + u"\\parent.exe",
            "sleep 75 &\necho $! > '" + Host(pidFile) + "'\nwhile :; do sleep 1; done");
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(RunHidden(kDriverFolder + u"\\parent.exe", &pi));
    std::string text;
    // Waits up to about two seconds for the line feed, which echo writes last, so that a
    // half-written id is not taken for the whole.
    for (int i = 0; i < 400 && (text.empty() || text.back() != '\n'); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        text = ReadFile(pidFile);
    }
    ASSERT_FALSE(text.empty());
    pid_t sleeper = pid_t(std::stol(text));
    ASSERT_GT(sleeper, 0);
    // The program leads a group of its own, which the caller is not in.
    EXPECT_EQ(getpgid(pid_t(pi.dwProcessId)), pid_t(pi.dwProcessId));
    EXPECT_NE(getpgid(pid_t(pi.dwProcessId)), getpgrp());

    // The sleep must end with its parent, although only the parent's handle is named. At 75
    // seconds it would by far outlast the test's waits if left alone.
    ASSERT_TRUE(TerminateProcess(pi.hProcess, 1460)) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(testkit::ProcessEnds(sleeper));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST_F(ProcessCreateTest, ClosingTheHandlesOfARunningProgramLeavesNoZombie) {
    Program(kDriverFolder + u"\\brief.exe", "sleep 0.1");
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(RunHidden(kDriverFolder + u"\\brief.exe", &pi));
    // Both handles go while the script may still be sleeping, so the reaping cannot depend on a
    // later wait or close by the test. The id in pi is a plain number and stays usable.
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    EXPECT_TRUE(CloseHandle(pi.hThread));
    // Its entry goes once it has ended: it was reaped, not left as a zombie.
    EXPECT_TRUE(Gone(pid_t(pi.dwProcessId)));
}

}  // namespace
