// Install-time runs: the model's expansion programs, and the refresh of the printer's
// stored items and user lists after an install.
#include "platform/win32_eventlog.h"
#include "platform/win32_process.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_list_rewrites.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/inst_printer_data.h"

namespace {

constexpr DWORD kNameCch = 260;
constexpr char16_t kExpandSection[] = u"Expand File";
constexpr char16_t kNotStarted[] = u"not started, error %u";
// Programs of one kind that a model INI may list; further entries are not run.
constexpr UINT kProgramLimit = 256;

// The program's path in the driver folder; false when the name is refused or names
// no file there.
bool ProgramPath(LPCWSTR driverDir, LPCWSTR name, LPWSTR path) {
    if (!InstIsBareFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (lstrlenW(driverDir) + lstrlenW(name) >= int(kNameCch)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    lstrcpyW(path, driverDir);
    lstrcatW(path, name);
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// Tells the event log how an expansion program failed: "Expansion program <name>: <what>".
// Set-up runs without anyone watching; the log is where an administrator looks.
// The format takes one number ("exit code %u").
void ReportProgram(LPCWSTR name, LPCWSTR format, DWORD number) {
    WCHAR what[64], text[kNameCch + 96];
    wsprintfW(what, format, number);
    wsprintfW(text, u"Expansion program %s: %s", name, what);
    CmnReportEvent(EVENTLOG_ERROR_TYPE, text);
}

// Runs one program hidden, with an empty command line, in the folder, and waits for its
// end within the time limit; a program that outlives it is ended, with whatever it
// started. True when it ran to its end (its exit code is not looked at). A program
// that could not start, ended with a code other than 0 or was ended is reported.
bool RunProgram(LPCWSTR name, LPCWSTR path, LPCWSTR folder, DWORD timeLimit) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    WCHAR commandLine[1] = {0};
    if (!CreateProcessW(path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process)) {
        ReportProgram(name, kNotStarted, GetLastError());
        return false;
    }
    DWORD waited = WaitForSingleObject(process.hProcess, timeLimit);
    bool ended = waited == WAIT_OBJECT_0;
    DWORD exitCode = 0;
    if (!ended) {
        TerminateProcess(process.hProcess, ERROR_TIMEOUT);
        WaitForSingleObject(process.hProcess, timeLimit);
        if (timeLimit % 1000 == 0)
            ReportProgram(name, u"ended after %u s", timeLimit / 1000);
        else
            ReportProgram(name, u"ended after %u ms", timeLimit);
    } else if (GetExitCodeProcess(process.hProcess, &exitCode) && exitCode != 0) {
        ReportProgram(name, u"exit code %u", exitCode);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!ended) SetLastError(waited == WAIT_TIMEOUT ? DWORD(ERROR_TIMEOUT) : DWORD(ERROR_GEN_FAILURE));
    return ended;
}

// The programs "<kind>1" .. "<kind><count>" of the section; false when one of them
// failed (the last error tells of the last failure). A name that is refused or names
// no program is reported as a program that could not start.
bool RunPrograms(LPCWSTR ini, LPCWSTR keyFormat, UINT count, LPCWSTR driverDir, LPCWSTR folder, DWORD timeLimit) {
    bool all = true;
    DWORD error = ERROR_SUCCESS;
    for (UINT n = 1; n <= count && n <= kProgramLimit; ++n) {
        WCHAR key[32], name[kNameCch], path[kNameCch];
        wsprintfW(key, keyFormat, n);
        if (!CmnIniGetString(kExpandSection, key, u"", name, kNameCch, ini)) continue;
        if (ProgramPath(driverDir, name, path)) {
            if (RunProgram(name, path, folder, timeLimit)) continue;
        } else {
            ReportProgram(name, kNotStarted, GetLastError());
        }
        all = false;
        error = GetLastError();
    }
    if (!all) SetLastError(error);
    return all;
}

}  // namespace

BOOL InstIsBareFileName(LPCWSTR name) {
    if (!name || !name[0]) return FALSE;
    for (LPCWSTR p = name; *p; ++p) {
        if (*p == u'\\' || *p == u'/' || *p == u':') return FALSE;
        if (p[0] == u'.' && p[1] == u'.') return FALSE;
    }
    return TRUE;
}

int InstRunExpandPrograms(SettingsContext* ctx) { return InstRunExpandProgramsWithin(ctx, INST_EXPAND_TIME_LIMIT); }

int InstRunExpandProgramsWithin(SettingsContext* ctx, DWORD timeLimit) {
    if (!ctx || !ctx->state) return 0;
    LPCWSTR ini = CmnGetModelIniPath(ctx);
    if (!ini || !ini[0]) return 1;
    UINT system = CmnIniGetInt(kExpandSection, u"SystemDirfiles", 0, ini);
    UINT driver = CmnIniGetInt(kExpandSection, u"DriverDirfiles", 0, ini);
    if (system == 0 && driver == 0) return 1;
    WCHAR driverDir[kNameCch] = {}, systemDir[kNameCch] = {};
    LPCWSTR dir = CmnGetDriverDir(ctx);
    if (!dir || !dir[0] || lstrlenW(dir) >= int(kNameCch)) return 0;
    lstrcpyW(driverDir, dir);
    bool all = true;
    if (system) {
        if (!CmnGetSystemDir(systemDir, kNameCch, ctx)) return 0;
        all = RunPrograms(ini, u"SystemDir%u", system, driverDir, systemDir, timeLimit);
    }
    if (driver) {
        DWORD error = GetLastError();
        bool ran = RunPrograms(ini, u"DriverDir%u", driver, driverDir, driverDir, timeLimit);
        if (ran && !all) SetLastError(error);
        all = all && ran;
    }
    return all ? 1 : 0;
}

int InstRefreshUserLists(HANDLE printer, SettingsContext* ctx) {
    if (!ctx) return 1;
    if (!StgIsServedPrinter(ctx)) InstSaveItemsAndChangedFontLists(printer, ctx);
    InstWriteInstallKeys(ctx, 2, nullptr);
    const InstListRewrites& lists = InstGetListRewrites();
    lists.refreshPresetFiles(ctx);
    lists.refreshQualityFiles(ctx);
    lists.refreshStampEntries(ctx);
    lists.resaveFreeSizes(ctx);
    return 1;
}
