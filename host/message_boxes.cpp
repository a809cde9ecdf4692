// Message boxes shown on standard error and answered for the person at the screen.
#include "host/message_boxes.h"

#include <cstdio>

#include "host/host.h"
#include "platform/vdlxplat.h"

namespace host {

namespace {

constexpr int kMaxButtons = 4;

// Shared by all answerers of the process: the count only grows, and the text is replaced by each
// box.
BoxSeen g_last;

const char* ButtonName(int id) {
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    case IDTRYAGAIN:
        return "Try Again";
    case IDCONTINUE:
        return "Continue";
    default:
        return "?";
    }
}

// The result 0 for kDefault equals no Windows button id, so Answer then keeps the box's default
// button.
int ButtonOf(BoxAnswer answer) {
    switch (answer) {
    case BoxAnswer::kOk:
        return IDOK;
    case BoxAnswer::kCancel:
        return IDCANCEL;
    case BoxAnswer::kYes:
        return IDYES;
    case BoxAnswer::kNo:
        return IDNO;
    default:
        return 0;
    }
}

// Each line of the text indented, its control characters made visible.
void PrintText(const std::u16string& text) {
    size_t start = 0;
    // The test admits start == size, so an empty text still prints one line. For "a\nb" start goes
    // 0, 2, 4 and the loop ends past the size of 3.
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        fprintf(stderr, "  %s\n", Printable(Utf8(line)).c_str());
        start = end + 1;
    }
}

// The text on one line, its control characters made visible.
std::string OneLine(const std::u16string& text) {
    std::u16string line;
    for (char16_t c : text) {
        // Dropping the carriage return makes "a\r\nb" come out as "a b" with a single blank.
        if (c == u'\r') continue;
        line += c == u'\n' ? u' ' : c;
    }
    return Printable(Utf8(line));
}

}  // namespace

BoxSeen LastMessageBox() { return g_last; }

// The words are matched exactly, case included, and *answer stays untouched when none fits.
bool ParseBoxAnswer(const std::string& word, BoxAnswer* answer) {
    static const struct {
        const char* word;
        BoxAnswer answer;
    } kWords[] = {{"ok", BoxAnswer::kOk}, {"cancel", BoxAnswer::kCancel}, {"yes", BoxAnswer::kYes}, {"no", BoxAnswer::kNo}};
    for (const auto& w : kWords)
        if (word == w.word) {
            *answer = w.answer;
            return true;
        }
    return false;
}

// The hook receives this object's address, so the object must stay in place while boxes can
// appear; the destructor removes the hook before the address goes stale.
MessageBoxAnswerer::MessageBoxAnswerer(BoxAnswer answer) : answer_(answer) { PlatSetMessageBoxHook(&Answer, this); }

MessageBoxAnswerer::~MessageBoxAnswerer() { PlatSetMessageBoxHook(nullptr, nullptr); }

int WINAPI MessageBoxAnswerer::Answer(HWND, LPCWSTR text, LPCWSTR caption, UINT type, void* self) {
    int buttons[kMaxButtons] = {};
    int preset = 0;
    int count = PlatMessageBoxButtons(type, buttons, kMaxButtons, &preset);
    // The count also bounds the loops below, which would read past the array if more buttons were
    // reported than it holds.
    if (count > kMaxButtons) count = kMaxButtons;
    int wanted = ButtonOf(static_cast<MessageBoxAnswerer*>(self)->answer_);
    // The default stands unless the wanted button is among those shown: "yes" on a box with OK and
    // Cancel gives the default.
    int chosen = preset;
    for (int i = 0; i < count; ++i)
        if (buttons[i] == wanted) chosen = wanted;
    fprintf(stderr, "message box \"%s\":\n", Printable(Utf8(caption ? caption : u"")).c_str());
    PrintText(text ? text : u"");
    fprintf(stderr, "  buttons:");
    for (int i = 0; i < count; ++i) fprintf(stderr, "%s %s", i ? "," : "", ButtonName(buttons[i]));
    fprintf(stderr, " (default %s); answered %s\n", ButtonName(preset), ButtonName(chosen));
    ++g_last.count;
    g_last.text = OneLine(text ? text : u"");
    return chosen;
}

}  // namespace host
