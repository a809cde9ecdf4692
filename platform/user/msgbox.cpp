// Message boxes (answered by the test script, every call logged), beeps,
// WinHelp (logged) and the clipboard's text.
#include <cstring>
#include <deque>

#include "platform/kernel/nls_internal.h"
#include "platform/kernel/sync_internal.h"
#include "platform/testing.h"
#include "platform/vdlxplat.h"
#include "platform/user/user_internal.h"

namespace plat::user {

void ResetInputState();

namespace {

struct Logs {
    std::deque<int> answers;
    std::vector<plattest::MessageBoxRecord> boxes;
    std::vector<plattest::WinHelpRecord> help;
    std::vector<UINT> beeps;
    // The clipboard's text in the form it was given: UTF-16 (CF_UNICODETEXT) or the
    // ANSI code page's bytes (CF_TEXT); the other form is made from it when asked for.
    std::u16string clipboard;
    std::string clipboardAnsi;
    bool clipboardHasText = false;
    bool clipboardGivenAnsi = false;
    bool clipboardOpen = false;
    HGLOBAL clipboardData[2] = {};  // the blocks handed out: CF_UNICODETEXT, CF_TEXT
};
Logs& TheLogs() {
    static auto* l = new Logs;
    return *l;
}

// The buttons of a box of a type, left to right (0 ends the list).
const int* Buttons(UINT type) {
    static const int ok[] = {IDOK, 0}, okCancel[] = {IDOK, IDCANCEL, 0},
                     abortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE, 0}, yesNoCancel[] = {IDYES, IDNO, IDCANCEL, 0},
                     yesNo[] = {IDYES, IDNO, 0}, retryCancel[] = {IDRETRY, IDCANCEL, 0},
                     cancelTryContinue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE, 0};
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return okCancel;
    case MB_ABORTRETRYIGNORE:
        return abortRetryIgnore;
    case MB_YESNOCANCEL:
        return yesNoCancel;
    case MB_YESNO:
        return yesNo;
    case MB_RETRYCANCEL:
        return retryCancel;
    case MB_CANCELTRYCONTINUE:
        return cancelTryContinue;
    default:
        return ok;
    }
}

// The button that a box of a type answers when nothing is scripted: the one that
// MB_DEFBUTTON1-4 names, the first when the box has no such button.
int DefaultButton(UINT type) {
    const int* buttons = Buttons(type);
    UINT index = (type & MB_DEFMASK) >> 8;
    for (UINT i = 0; buttons[i]; ++i)
        if (i == index) return buttons[i];
    return buttons[0];
}

bool HasButton(UINT type, int answer) {
    for (const int* b = Buttons(type); *b; ++b)
        if (*b == answer) return true;
    return false;
}

// The host's answerer of message boxes (PlatSetMessageBoxHook).
PLATMESSAGEBOXHOOK g_hook = nullptr;
void* g_hookData = nullptr;

const bool g_reset = [] {
    plat::OnRootChange([] {
        ForgetAll();
        ResetInputState();
        Logs& l = TheLogs();
        for (HGLOBAL block : l.clipboardData)
            if (block) GlobalFree(block);
        l = Logs{};
        plattest::SetIdleHook(nullptr);
        plattest::SetMessageSpy(nullptr);
        g_hook = nullptr;
        g_hookData = nullptr;
    });
    return true;
}();

}  // namespace

}  // namespace plat::user

using namespace plat::user;

// A message box is modal: its owner is disabled while it shows, and the test's
// answer (or the first button) ends it at once.
PLATAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) try {
    if (owner && !Get(owner)) return 0;
    Logs& l = TheLogs();
    int answer = DefaultButton(type);
    if (!l.answers.empty()) {
        answer = l.answers.front();
        l.answers.pop_front();
    } else if (g_hook) {
        // Only a button the box has can end it.
        int chosen = g_hook(owner, text ? text : u"", caption ? caption : u"Error", type, g_hookData);
        if (HasButton(type, chosen)) answer = chosen;
    }
    l.boxes.push_back(plattest::MessageBoxRecord{owner, text ? text : u"", caption ? caption : u"Error", type, answer});
    return answer;
} PLAT_GUARD(0)

PLATAPI int WINAPI PlatMessageBoxButtons(UINT type, int* buttons, int count, int* defaultButton) {
    const int* all = Buttons(type);
    int n = 0;
    for (; all[n]; ++n)
        if (buttons && n < count) buttons[n] = all[n];
    if (defaultButton) *defaultButton = DefaultButton(type);
    return n;
}

PLATAPI void WINAPI PlatSetMessageBoxHook(PLATMESSAGEBOXHOOK hook, void* data) {
    g_hook = hook;
    g_hookData = hook ? data : nullptr;
}

PLATAPI BOOL WINAPI MessageBeep(UINT type) try {
    TheLogs().beeps.push_back(type);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI WinHelpW(HWND window, LPCWSTR file, UINT command, ULONG_PTR data) try {
    plattest::WinHelpRecord r{window, file ? file : u"", command, data, {}};
    if ((command == HELP_WM_HELP || command == HELP_CONTEXTMENU) && data) {
        // The pair array ends with a pair of zeros; read at most a sane length.
        auto* p = reinterpret_cast<const DWORD*>(data);
        for (int i = 0; i < 2048; i += 2) {
            r.pairs.push_back(p[i]);
            r.pairs.push_back(p[i + 1]);
            if (p[i] == 0 && p[i + 1] == 0) break;
        }
    }
    TheLogs().help.push_back(std::move(r));
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI OpenClipboard(HWND) try {
    Logs& l = TheLogs();
    DWORD injected = 0;
    if (l.clipboardOpen || plat::CallShouldFail("OpenClipboard", &injected)) {
        // Another window has it open.
        SetLastError(injected ? injected : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    l.clipboardOpen = true;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI CloseClipboard(void) try {
    Logs& l = TheLogs();
    if (!l.clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    l.clipboardOpen = false;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI EmptyClipboard(void) try {
    Logs& l = TheLogs();
    if (!l.clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    l.clipboard.clear();
    l.clipboardAnsi.clear();
    l.clipboardHasText = false;
    return TRUE;
} PLAT_GUARD(FALSE)

namespace {

bool IsTextFormat(UINT format) { return format == CF_UNICODETEXT || format == CF_TEXT; }

}  // namespace

// The clipboard owns the block handed to it (text up to its terminator or the
// block's end); GetClipboardData answers a block the clipboard keeps until it
// changes, in either text format whichever was given.
PLATAPI HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) try {
    Logs& l = TheLogs();
    if (!l.clipboardOpen || !IsTextFormat(format) || !data) {
        SetLastError(l.clipboardOpen ? ERROR_INVALID_PARAMETER : ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    const void* bytes = GlobalLock(data);
    const size_t size = GlobalSize(data);
    if (format == CF_TEXT) {
        auto* text = static_cast<const char*>(bytes);
        l.clipboardAnsi.assign(text, strnlen(text, size));
        l.clipboard = plat::AnsiToWide(CP_ACP, l.clipboardAnsi);
    } else {
        auto* text = static_cast<const WCHAR*>(bytes);
        size_t n = 0;
        while (n < size / sizeof(WCHAR) && text[n]) ++n;
        l.clipboard.assign(text, n);
        l.clipboardAnsi.clear();
    }
    l.clipboardGivenAnsi = format == CF_TEXT;
    l.clipboardHasText = true;
    GlobalFree(data);
    return data;
} PLAT_GUARD(nullptr)

PLATAPI HANDLE WINAPI GetClipboardData(UINT format) try {
    Logs& l = TheLogs();
    if (!l.clipboardOpen) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (!IsTextFormat(format) || !l.clipboardHasText) return nullptr;
    std::string ansi;
    if (format == CF_TEXT) ansi = l.clipboardGivenAnsi ? l.clipboardAnsi : plat::WideToAnsi(CP_ACP, l.clipboard);
    const void* text = format == CF_TEXT ? static_cast<const void*>(ansi.c_str()) : l.clipboard.c_str();
    const size_t size = format == CF_TEXT ? ansi.size() + 1 : (l.clipboard.size() + 1) * sizeof(WCHAR);
    HGLOBAL& block = l.clipboardData[format == CF_TEXT ? 1 : 0];
    if (block) GlobalFree(block);
    block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) return nullptr;
    std::memcpy(GlobalLock(block), text, size);
    GlobalUnlock(block);
    return block;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI IsClipboardFormatAvailable(UINT format) try {
    return IsTextFormat(format) && TheLogs().clipboardHasText ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

namespace plat::user {

// The clipboard text, for the edit control's paste and the input driver.
std::u16string ClipboardText(bool* has) {
    *has = TheLogs().clipboardHasText;
    return TheLogs().clipboard;
}

void SetClipboardText(const std::u16string& text) {
    TheLogs().clipboard = text;
    TheLogs().clipboardGivenAnsi = false;
    TheLogs().clipboardHasText = true;
}

}  // namespace plat::user

namespace plattest {

PLATTEST void QueueMessageBoxAnswer(int answer) { TheLogs().answers.push_back(answer); }
PLATTEST std::vector<MessageBoxRecord> MessageBoxLog() { return TheLogs().boxes; }
PLATTEST std::vector<WinHelpRecord> WinHelpLog() { return TheLogs().help; }
PLATTEST std::vector<UINT> BeepLog() { return TheLogs().beeps; }

PLATTEST void ClearUserLogs() {
    Logs& l = TheLogs();
    l.answers.clear();
    l.boxes.clear();
    l.help.clear();
    l.beeps.clear();
}

}  // namespace plattest
