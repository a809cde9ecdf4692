// A library a test preloads into a vdlx run (LD_PRELOAD) to see the text its windows
// draw: with VDLX_TEXT_RECORD naming a file, every line of text drawn in a window is
// written there as the platform's test controls report it, with the dialog the window
// belongs to, and so are the paints that start a window's drawing afresh and the
// presses that close a dialog. Lines, tab-separated, the texts in UTF-8 with tab, line
// feed and backslash escaped:
//   T window dialog top title control class text box clip ink cut missing
//   P window     (a paint of the window begins)
//   C window     (the window is told to close: OK or Cancel, or a sheet's button)
// Boxes are "left,top,right,bottom" in the window's client coordinates.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

FILE* g_out = nullptr;

std::string Utf8(std::u16string_view text) {
    if (text.empty()) return "";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string Escaped(std::u16string_view text) {
    std::string out;
    for (char c : Utf8(text)) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::u16string Text(HWND window) {
    WCHAR text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::u16string ClassOf(HWND window) {
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

bool IsDialog(HWND window) { return ClassOf(window) == u"#32770"; }

std::string Box(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::string Handle(HWND window) { return std::to_string(reinterpret_cast<uintptr_t>(window)); }

void Write(const std::string& line) {
    if (g_out) fputs((line + "\n").c_str(), g_out);
}

void OnText(const plattest::TextRecord& r) {
    if (!r.window) return;
    // The dialog the window is a control of (the window itself when it is one), and
    // the top-level window that holds it.
    HWND dialog = r.window;
    while (dialog && !IsDialog(dialog)) dialog = GetAncestor(dialog, GA_PARENT);
    HWND top = GetAncestor(r.window, GA_ROOT);
    Write("T\t" + Handle(r.window) + "\t" + Handle(dialog) + "\t" + Handle(top) + "\t" +
          (dialog ? Escaped(Text(dialog)) : std::string()) + "\t" + std::to_string(GetDlgCtrlID(r.window)) + "\t" +
          Escaped(ClassOf(r.window)) + "\t" + Escaped(r.text) + "\t" + Box(r.box) + "\t" + Box(r.clip) + "\t" + Box(r.ink) + "\t" +
          (r.cut ? "1" : "0") + "\t" + Escaped(r.missing));
}

void OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_PAINT) Write("P\t" + Handle(window));
    const bool closing = message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL);
    if (closing || message == PSM_PRESSBUTTON) Write("C\t" + Handle(window));
}

__attribute__((constructor)) void Start() {
    const char* path = getenv("VDLX_TEXT_RECORD");
    if (!path || !*path) return;
    g_out = fopen(path, "w");
    if (!g_out) return;
    plattest::SetTextHook(&OnText);
    plattest::SetMessageSpy(&OnMessage);
}

__attribute__((destructor)) void Stop() {
    if (!g_out) return;
    plattest::SetTextHook({});
    plattest::SetMessageSpy({});
    fclose(g_out);
    g_out = nullptr;
}

}  // namespace
