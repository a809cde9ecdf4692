// What set-up refuses where no dialog tells anyone: a name that cannot name a file. It
// goes to the machine's event log as one line of text, so that an administrator finds
// why a printer's set-up failed.
#include "common/system/system.h"
#include "platform/win32_eventlog.h"
#include "ui/setup/inst_safety.h"

namespace {

constexpr int kReportCch = 1024;

}  // namespace

void InstReportUnsafeName(LPCWSTR name, LPCWSTR why) {
    WCHAR text[kReportCch];
    wsprintfW(text, u"Printer set-up did not use the name \"%.300s\" for a file or folder: %.200s.", name ? name : u"",
              why ? why : u"it cannot name a file");
    CmnReportEvent(EVENTLOG_ERROR_TYPE, text);
}
