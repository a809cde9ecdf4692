// System metrics and colours of the simulated display (Windows 10 defaults at
// 96 dots per inch), the screen size and the taskbar window.
#include "platform/testing.h"
#include "platform/user/user_internal.h"

namespace plat::user {

namespace {

// Answers metric and colour queries from fixed values; the screen size and the taskbar handle are
// the only state that changes. Tests write that state through SetScreenSize and SetTaskbar, and
// GetSystemMetrics reads the size afresh on each call. A root-change callback, registered during
// static initialisation, puts the defaults back so that one test's display does not leak into the
// next.
int g_screenWidth = 1920;
int g_screenHeight = 1080;
// Null while there is no taskbar. The handle can outlive its window, so SetTaskbar checks it with
// IsWindow before use.
HWND g_taskbar = nullptr;

LRESULT CALLBACK TaskbarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(h, msg, wParam, lParam);
}

// The constant exists only so that its initialiser runs at load time and registers the callback.
const bool g_registered = [] {
    plat::OnRootChange([] {
        g_screenWidth = 1920;
        g_screenHeight = 1080;
        g_taskbar = nullptr;
    });
    return true;
}();

}  // namespace

COLORREF SysColor(int index) {
    // The position in the table is the COLOR_* index, so the unnamed entry 25 must stay to keep
    // COLOR_HOTLIGHT at 26. A COLORREF is 0x00BBGGRR: 0xD77800 is red 0, green 0x78, blue 0xD7.
    static const COLORREF colors[] = {
        0xC8C8C8,  // COLOR_SCROLLBAR
        0x000000,  // COLOR_BACKGROUND
        0xD1B499,  // COLOR_ACTIVECAPTION
        0xDBCDBF,  // COLOR_INACTIVECAPTION
        0xF0F0F0,  // COLOR_MENU
        0xFFFFFF,  // COLOR_WINDOW
        0x646464,  // COLOR_WINDOWFRAME
        0x000000,  // COLOR_MENUTEXT
        0x000000,  // COLOR_WINDOWTEXT
        0x000000,  // COLOR_CAPTIONTEXT
        0xB4B4B4,  // COLOR_ACTIVEBORDER
        0xFCF7F4,  // COLOR_INACTIVEBORDER
        0xABABAB,  // COLOR_APPWORKSPACE
        0xD77800,  // COLOR_HIGHLIGHT
        0xFFFFFF,  // COLOR_HIGHLIGHTTEXT
        0xF0F0F0,  // COLOR_BTNFACE
        0xA0A0A0,  // COLOR_BTNSHADOW
        0x6D6D6D,  // COLOR_GRAYTEXT
        0x000000,  // COLOR_BTNTEXT
        0x000000,  // COLOR_INACTIVECAPTIONTEXT
        0xFFFFFF,  // COLOR_BTNHIGHLIGHT
        0x696969,  // COLOR_3DDKSHADOW
        0xE3E3E3,  // COLOR_3DLIGHT
        0x000000,  // COLOR_INFOTEXT
        0xE1FFFF,  // COLOR_INFOBK
        0xB5B5B5,  // 25
        0xCC6600,  // COLOR_HOTLIGHT
        0xEAD1B9,  // COLOR_GRADIENTACTIVECAPTION
        0xF2E4D7,  // COLOR_GRADIENTINACTIVECAPTION
        0xFF9933,  // COLOR_MENUHILIGHT
        0xF0F0F0,  // COLOR_MENUBAR
    };
    // Valid indexes are 0 to 30; others give 0, which a caller cannot tell from a black entry.
    if (index < 0 || index >= int(sizeof colors / sizeof colors[0])) return 0;
    return colors[index];
}

}  // namespace plat::user

PLATAPI int WINAPI GetSystemMetrics(int index) try {
    using plat::user::g_screenHeight;
    using plat::user::g_screenWidth;
    switch (index) {
    case SM_CXSCREEN:
        return g_screenWidth;
    case SM_CYSCREEN:
        return g_screenHeight;
    // Bar thickness and arrow length are both 17, so scroll bar arrows come out square unless the
    // bar is very short.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 20;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXPADDEDBORDER:
        return 4;
    default:
        return 0;
    }
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetSysColor(int index) try { return plat::user::SysColor(index); } PLAT_GUARD(0)

namespace plattest {

// Only the stored numbers change; no window is moved or told.
PLATTEST void SetScreenSize(int width, int height) {
    plat::user::g_screenWidth = width;
    plat::user::g_screenHeight = height;
}

// Replaces the current taskbar; an empty rectangle just removes it.
PLATTEST void SetTaskbar(RECT rect) {
    using plat::user::g_taskbar;
    if (g_taskbar && IsWindow(g_taskbar)) DestroyWindow(g_taskbar);
    g_taskbar = nullptr;
    if (IsRectEmpty(&rect)) return;
    // The class is registered once, when a taskbar is first wanted.
    static bool registered = false;
    if (!registered) {
        plat::user::RegisterSystemClass(u"Shell_TrayWnd", &plat::user::TaskbarProc, 0, 0, nullptr);
        registered = true;
    }
    // The rectangle's edges become a position and a size: {0, 1040, 1920, 1080} makes a 1920 by 40
    // window at (0, 1040).
    g_taskbar = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, u"Shell_TrayWnd", u"", WS_POPUP | WS_VISIBLE,
                                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                nullptr, nullptr);
}

}  // namespace plattest
