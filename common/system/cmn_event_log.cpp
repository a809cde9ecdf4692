// The driver's reports to the machine's Application log: what it refused or saw fail
// where no dialog tells anyone (a program that failed, a link where a folder belongs).
#include <mutex>

#include "common/system/system_internal.h"
#include "platform/win32_eventlog.h"
#include "platform/win32_sync.h"

namespace {

constexpr int kReportCch = 1024;

// ---- Entries reported ----
//
// One command reaches a link through each of the driver's modules, and each module
// has its own copy of this library: what was reported is kept where all of them see
// it, as a named event of the process ("Local\VdlxReported.<process id>.<entry>").
// Every module finds it by that name, and it goes when the process ends. A module
// keeps open the events it made; the first of its kind makes the entry reported.
constexpr int kEventsKept = 64;
std::mutex g_reportedMutex;
HANDLE g_reported[kEventsKept];
int g_reportedCount = 0;

}  // namespace

bool CmnIsFirstReportOf(const BY_HANDLE_FILE_INFORMATION& entry) {
    const DWORD error = GetLastError();
    WCHAR name[96];
    wsprintfW(name, u"Local\\VdlxReported.%u.%08X.%08X%08X.%08X%08X", unsigned(GetCurrentProcessId()),
              unsigned(entry.dwVolumeSerialNumber), unsigned(entry.nFileIndexHigh), unsigned(entry.nFileIndexLow),
              unsigned(entry.ftCreationTime.dwHighDateTime), unsigned(entry.ftCreationTime.dwLowDateTime));
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name);
    const bool first = !event || GetLastError() != ERROR_ALREADY_EXISTS;
    if (event) {
        std::lock_guard<std::mutex> lock(g_reportedMutex);
        // An event beyond what the module keeps stays open until the process ends.
        if (!first)
            CloseHandle(event);
        else if (g_reportedCount < kEventsKept)
            g_reported[g_reportedCount++] = event;
    }
    SetLastError(error);
    return first;
}

void CmnForgetReportedEntries(void) {
    std::lock_guard<std::mutex> lock(g_reportedMutex);
    while (g_reportedCount > 0) CloseHandle(g_reported[--g_reportedCount]);
}

namespace {

BOOL ReportWithId(WORD type, DWORD id, LPCWSTR text) {
    DWORD error = GetLastError();
    BOOL written = FALSE;
    if (text) {
        HANDLE source = RegisterEventSourceW(nullptr, CMN_EVENT_SOURCE);
        if (source) {
            LPCWSTR strings[1] = {text};
            written = ReportEventW(source, type, 0, id, nullptr, 1, 0, strings, nullptr);
            DeregisterEventSource(source);
        }
    }
    SetLastError(error);
    return written;
}

}  // namespace

BOOL CmnReportEvent(WORD type, LPCWSTR text) { return ReportWithId(type, CMN_EVENT_ID, text); }

void CmnReportLinkedFolder(LPCWSTR folder) {
    if (!folder) return;
    WCHAR text[kReportCch];
    wsprintfW(text, u"Printer set-up did not use \"%.300s\": it is a link where set-up keeps a folder. "
                    u"Set-up works there again once the link is removed.", folder);
    ReportWithId(EVENTLOG_ERROR_TYPE, CMN_EVENT_ID_REFUSED, text);
}

void CmnReportUnusableFile(LPCWSTR file) {
    if (!file) return;
    WCHAR text[kReportCch];
    wsprintfW(text, u"Printer set-up did not use \"%.300s\": it is a link, a file of more than one name or no file "
                    u"at all where set-up keeps a file. Set-up works there again once it is removed.", file);
    ReportWithId(EVENTLOG_ERROR_TYPE, CMN_EVENT_ID_REFUSED, text);
}
