// Set-up's reports to the Application log.
#include "ui/setup/inst_event_log.h"

// Writes one text through a source handle opened and closed per call; null text or no handle gives
// FALSE, and the error code saved first is restored last.
BOOL InstReportEvent(WORD type, LPCWSTR text) {
    DWORD error = GetLastError();
    BOOL written = FALSE;
    if (text) {
        HANDLE source = RegisterEventSourceW(nullptr, INST_EVENT_SOURCE);
        if (source) {
            LPCWSTR strings[1] = {text};
            written = ReportEventW(source, type, 0, INST_EVENT_ID, nullptr, 1, 0, strings, nullptr);
            DeregisterEventSource(source);
        }
    }
    SetLastError(error);
    return written;
}
