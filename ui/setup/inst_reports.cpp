// What set-up refuses where no dialog tells anyone: a link planted where set-up keeps
// a folder, a name that cannot name a file. Each goes to the machine's event log as
// one line of text, so that an administrator finds why a printer's set-up failed.
#include "ui/setup/inst_event_log.h"
#include "ui/setup/inst_safety.h"

namespace {

constexpr int kReportCch = 1024;

}  // namespace

void InstReportLinkedFolder(LPCWSTR folder) {
    if (!folder) return;
    WCHAR text[kReportCch];
    wsprintfW(text, u"Printer set-up did not use \"%.300s\": it is a link where set-up keeps a folder. "
                    u"Set-up works there again once the link is removed.", folder);
    InstReportEvent(EVENTLOG_ERROR_TYPE, text);
}

void InstReportUnsafeName(LPCWSTR name, LPCWSTR why) {
    WCHAR text[kReportCch];
    wsprintfW(text, u"Printer set-up did not use the name \"%.300s\" for a file or folder: %.200s.", name ? name : u"",
              why ? why : u"it cannot name a file");
    InstReportEvent(EVENTLOG_ERROR_TYPE, text);
}
