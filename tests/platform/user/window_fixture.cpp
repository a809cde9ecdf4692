#include "tests/platform/user/window_fixture.h"

namespace wintest {

namespace {

LRESULT CALLBACK RecordingProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowTest::Log().push_back(Delivered{h, msg, wParam, lParam});
    return DefWindowProcW(h, msg, wParam, lParam);
}

}  // namespace

std::vector<Delivered>& WindowTest::Log() {
    static std::vector<Delivered> log;
    return log;
}

void WindowTest::SetUp() {
    RootTest::SetUp();
    plattest::SetTickCount(1000);
    Log().clear();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = u"Recording";
    wc.style = CS_DBLCLKS;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    ASSERT_NE(RegisterClassExW(&wc), 0);
}

void WindowTest::TearDown() { RootTest::TearDown(); }

HMODULE WindowTest::DialogModule() {
    static HMODULE module = testkit::BuiltModule("testdlg.dll", "TestDialogModule");
    return module;
}

HWND WindowTest::MakeWindow(HWND parent, DWORD style, RECT r, int id) {
    if (parent) style |= WS_CHILD;
    return CreateWindowExW(0, u"Recording", u"title", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

std::vector<UINT> WindowTest::Messages(HWND only) const {
    std::vector<UINT> out;
    for (auto& d : Log())
        if (!only || d.window == only) out.push_back(d.msg);
    return out;
}

}  // namespace wintest
