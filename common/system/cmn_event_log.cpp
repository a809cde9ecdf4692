// The driver's reports to the machine's Application log: what it refused or saw fail
// where no dialog tells anyone (a program that failed, a link where a folder belongs).
#include "common/system/system_internal.h"
#include "platform/win32_eventlog.h"

namespace {

constexpr int kReportCch = 1024;

}  // namespace

BOOL CmnReportEvent(WORD type, LPCWSTR text) {
    DWORD error = GetLastError();
    BOOL written = FALSE;
    if (text) {
        HANDLE source = RegisterEventSourceW(nullptr, CMN_EVENT_SOURCE);
        if (source) {
            LPCWSTR strings[1] = {text};
            written = ReportEventW(source, type, 0, CMN_EVENT_ID, nullptr, 1, 0, strings, nullptr);
            DeregisterEventSource(source);
        }
    }
    SetLastError(error);
    return written;
}

void CmnReportLinkedFolder(LPCWSTR folder) {
    if (!folder) return;
    WCHAR text[kReportCch];
    wsprintfW(text, u"Printer set-up did not use \"%.300s\": it is a link where set-up keeps a folder. "
                    u"Set-up works there again once the link is removed.", folder);
    CmnReportEvent(EVENTLOG_ERROR_TYPE, text);
}

void CmnReportUnusableFile(LPCWSTR file) {
    if (!file) return;
    WCHAR text[kReportCch];
    wsprintfW(text, u"Printer set-up did not use \"%.300s\": it is a link, a file of more than one name or no file "
                    u"at all where set-up keeps a file. Set-up works there again once it is removed.", file);
    CmnReportEvent(EVENTLOG_ERROR_TYPE, text);
}
