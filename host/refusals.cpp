// The driver's refusals during a command: every folder or file of its settings that
// the driver refused (a link, a second name of a file, no file at all) is reported to
// the Application log under the driver's source and its id for refusals. The program
// sees the reports of its own process as they are made, and no command that met one
// ends as done.
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/vdlxplat.h"
#include "platform/win32_eventlog.h"

namespace host {

namespace {

// The driver's event source, and the id of its reports of a refused folder or file.
constexpr char16_t kDriverSource[] = u"VDLX";
constexpr DWORD kRefusalEvent = 2;

struct Refusals {
    std::vector<std::string> texts;  // each report's text, once
    std::string said;                // every failure line printed so far
};

Refusals& State() {
    static Refusals state;
    return state;
}

void WINAPI OnEvent(LPCWSTR source, WORD type, DWORD id, WORD count, LPCWSTR* strings, void*) {
    if (id != kRefusalEvent || type != EVENTLOG_ERROR_TYPE || count < 1 || !strings || !strings[0] ||
        lstrcmpiW(source, kDriverSource) != 0)
        return;
    const std::string text = Printable(Utf8(strings[0]));
    for (const std::string& known : State().texts)
        if (known == text) return;
    State().texts.push_back(text);
}

}  // namespace

void WatchRefusals() { PlatSetEventReportHook(&OnEvent, nullptr); }

std::string RefusalWords() {
    std::string words;
    for (const std::string& text : State().texts) words += (words.empty() ? "" : " ") + text;
    return words.empty() ? "" : "the driver refused a folder or file of its settings: " + words;
}

void NoteFailureLine(const std::string& line) { State().said += line + "\n"; }

int EndCommand(int status) {
    const Refusals& r = State();
    if (r.texts.empty() || status == kUsage) return status;
    // A failure already told names what was refused, or this line does.
    bool named = true;
    for (const std::string& text : r.texts) named = named && r.said.find(text) != std::string::npos;
    if (status == 0 || !named) Fail(RefusalWords());
    return kFailed;
}

}  // namespace host
