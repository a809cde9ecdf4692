// CreateProcessW: the program a Windows path names on the simulated disk runs as a
// host process in the folder its current directory maps to. There is no window on
// this machine: how the program was asked to show is kept in the launch log.
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/file_internal.h"
#include "platform/kernel/sync_internal.h"
#include "platform/testing.h"

extern char** environ;

namespace {

std::mutex g_logLock;
std::vector<plattest::ProcessLaunchRecord> g_log;

[[maybe_unused]] const bool kLogHook = (plat::OnRootChange([] { plattest::ClearProcessLaunchLog(); }), true);

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t'; }

// The program's own word of a command line and where the rest begins: up to the
// closing quote when it starts with one, else up to the first blank.
std::u16string_view ProgramWord(std::u16string_view line, size_t* rest) {
    if (!line.empty() && line[0] == u'"') {
        size_t close = line.find(u'"', 1);
        if (close == std::u16string_view::npos) close = line.size();
        *rest = close < line.size() ? close + 1 : close;
        return line.substr(1, close - 1);
    }
    size_t end = 0;
    while (end < line.size() && !IsSpace(line[end])) ++end;
    *rest = end;
    return line.substr(0, end);
}

// The arguments behind the program word, split as the C runtime splits them:
// 2n backslashes before a quote give n and the quote opens or closes a quoted run;
// 2n+1 give n and a literal quote; two quotes inside a run give one.
std::vector<std::string> SplitArguments(std::u16string_view line) {
    std::vector<std::string> args;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        if (i >= line.size()) break;
        std::u16string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || !IsSpace(line[i]))) {
            size_t slashes = 0;
            while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
            if (i < line.size() && line[i] == u'"') {
                arg.append(slashes / 2, u'\\');
                if (slashes % 2) {
                    arg += u'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    arg += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, u'\\');
                if (slashes == 0) arg += line[i++];
            }
        }
        args.push_back(plat::ToUtf8(arg));
    }
    return args;
}

// Resolves a program name to an existing file; false with the error Windows gives.
bool FindFile(std::u16string_view name, plat::FileTarget* t, DWORD* err) {
    std::u16string copy(name);
    if (!plat::ResolveTarget(copy.c_str(), t)) {
        *err = GetLastError();
        return false;
    }
    if (!t->exists) {
        *err = t->missingError;
        return false;
    }
    if (t->isDir()) {
        *err = ERROR_ACCESS_DENIED;
        return false;
    }
    return true;
}

// The program of a command line's word: ".exe" added to a name without extension, and
// a name without a folder looked for in the current, system and Windows folders.
bool FindProgram(std::u16string_view word, plat::FileTarget* t, DWORD* err) {
    std::u16string name(word);
    size_t leaf = name.find_last_of(u"\\/:");
    leaf = leaf == std::u16string::npos ? 0 : leaf + 1;
    if (name.find(u'.', leaf) == std::u16string::npos) name += u".exe";
    if (leaf > 0) return FindFile(name, t, err);
    auto profile = plat::SharedProfile();
    DWORD first = 0;
    for (const std::u16string& folder : {plat::CurrentDirectory(), profile->systemDir, profile->windowsDir}) {
        std::u16string path = folder;
        if (!path.empty() && path.back() != u'\\') path += u'\\';
        if (FindFile(path + name, t, err)) return true;
        if (!first) first = *err;
    }
    *err = first;
    return false;
}

// Without an application name, a word that is not quoted may hold blanks: each run of
// words is tried in turn ("C:\Program Files\x" is first "C:\Program", then the whole),
// and the first that names a file is the program.
bool FindProgramOfLine(std::u16string_view line, plat::FileTarget* t, size_t* rest, DWORD* err) {
    std::u16string_view word = ProgramWord(line, rest);
    if (!line.empty() && line[0] == u'"') return FindProgram(word, t, err);
    DWORD first = 0;
    size_t end = word.size();
    for (;;) {
        if (FindProgram(line.substr(0, end), t, err)) {
            *rest = end;
            return true;
        }
        if (!first) first = *err;
        size_t next = end;
        while (next < line.size() && IsSpace(line[next])) ++next;
        if (next >= line.size()) break;
        while (next < line.size() && !IsSpace(line[next])) ++next;
        end = next;
    }
    *err = first;
    return false;
}

// The environment of the child from a Windows block ("name=value\0...\0\0"), UTF-16
// or in the ANSI code page; null gives the caller's own.
bool EnvironmentOf(LPVOID block, bool unicode, std::vector<std::string>* out) {
    if (unicode) {
        for (auto p = static_cast<const char16_t*>(block); *p; p += std::char_traits<char16_t>::length(p) + 1)
            out->push_back(plat::ToUtf8(p));
        return true;
    }
    for (auto p = static_cast<const char*>(block); *p; p += strlen(p) + 1) {
        int n = MultiByteToWideChar(CP_ACP, 0, p, -1, nullptr, 0);
        if (n <= 0) return false;
        std::u16string wide(size_t(n), u'\0');
        if (MultiByteToWideChar(CP_ACP, 0, p, -1, reinterpret_cast<LPWSTR>(wide.data()), n) != n) return false;
        wide.resize(size_t(n - 1));
        out->push_back(plat::ToUtf8(wide));
    }
    return true;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& s : texts) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

namespace plattest {

std::vector<ProcessLaunchRecord> ProcessLaunchLog() {
    std::lock_guard<std::mutex> hold(g_logLock);
    return g_log;
}

void ClearProcessLaunchLog() {
    std::lock_guard<std::mutex> hold(g_logLock);
    g_log.clear();
}

}  // namespace plattest

PLATAPI BOOL WINAPI CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES,
                                   LPSECURITY_ATTRIBUTES, BOOL, DWORD creationFlags, LPVOID environment,
                                   LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                                   LPPROCESS_INFORMATION processInformation) try {
    if ((!applicationName && !commandLine) || !startupInfo || !processInformation)
        return Fail(ERROR_INVALID_PARAMETER);

    // The working folder: the caller's own, or an existing folder.
    std::u16string cwd = plat::CurrentDirectory();
    if (currentDirectory) {
        plat::FileTarget folder;
        if (!plat::ResolveTarget(currentDirectory, &folder) || !folder.isDir()) return Fail(ERROR_DIRECTORY);
        cwd = folder.win;
    }
    std::string cwdHost;
    DWORD err = 0;
    if (!plat::MapPathByName(cwd, &cwdHost, &err)) return Fail(ERROR_DIRECTORY);

    // The program: the application name as it stands, else the command line's first word.
    plat::FileTarget program;
    std::u16string_view line = commandLine ? std::u16string_view(commandLine) : plat::View(applicationName);
    size_t rest = 0;
    if (applicationName) {
        if (!FindFile(applicationName, &program, &err)) return Fail(err);
        ProgramWord(line, &rest);
    } else if (!FindProgramOfLine(line, &program, &rest, &err)) {
        return Fail(err);
    }

    std::vector<std::string> args = SplitArguments(line.substr(rest));
    args.insert(args.begin(), program.host);
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> env;
    std::vector<char*> envp;
    if (environment) {
        if (!EnvironmentOf(environment, creationFlags & CREATE_UNICODE_ENVIRONMENT, &env))
            return Fail(ERROR_INVALID_PARAMETER);
        envp = Pointers(env);
    }

    // Files carry no execute right on Windows: a program file gets the owner's here.
    if (!(program.st.st_mode & S_IXUSR)) chmod(program.host.c_str(), program.st.st_mode | S_IXUSR);

    plattest::ProcessLaunchRecord record;
    record.application = program.win;
    record.commandLine = std::u16string(line);
    record.currentDirectory = cwd;
    // Without STARTF_USESHOWWINDOW the program shows as it would by default (SW_SHOWDEFAULT).
    record.showWindow = (startupInfo->dwFlags & STARTF_USESHOWWINDOW) ? startupInfo->wShowWindow : WORD(10);
    record.hidden = record.showWindow == 0;  // SW_HIDE
    // The program leads a process group of its own, which holds whatever it starts and
    // never the caller: TerminateProcess ends the group, as the end of a job object ends
    // every process in the job.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    pid_t pid = 0;
    int rc = posix_spawn_file_actions_addchdir_np(&actions, cwdHost.c_str());
    if (rc == 0) rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    if (rc == 0) rc = posix_spawnattr_setpgroup(&attributes, 0);
    if (rc == 0)
        rc = posix_spawn(&pid, program.host.c_str(), &actions, &attributes, argv.data(),
                         environment ? envp.data() : environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == ENOEXEC || rc == EACCES) return Fail(ERROR_BAD_EXE_FORMAT);
    if (rc == ENOENT) return Fail(plat::IsHostDir(cwdHost) ? ERROR_FILE_NOT_FOUND : ERROR_DIRECTORY);
    if (rc != 0) return Fail(plat::ErrorFromErrno(rc));

    HANDLE process = nullptr, thread = nullptr;
    plat::AddChildProcess(pid, &process, &thread);
    processInformation->hProcess = process;
    processInformation->hThread = thread;
    processInformation->dwProcessId = DWORD(pid);
    processInformation->dwThreadId = DWORD(pid);  // the primary thread's id is the process's

    try {
        std::lock_guard<std::mutex> hold(g_logLock);
        g_log.push_back(std::move(record));
    } catch (...) {
        // The program runs: a record the log has no room for is not a failure of the call.
    }
    return TRUE;
} PLAT_GUARD(FALSE)
