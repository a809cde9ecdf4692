// The window system's modules that drivers load by name: "compstui.dll" (the
// common property-sheet UI), "comctl32.dll" (its version and the property
// sheet entries) and "UxTheme.DLL" (visual styles, switchable by tests).
#include <cstring>
#include <mutex>

#include "platform/kernel/module_internal.h"
#include "platform/testing.h"
#include "platform/user/user_internal.h"

namespace {

int g_comctlVersion = 600;
bool g_themeActive = true;
int g_themes = 0;  // themes opened and not closed

const bool g_reset = [] {
    plat::OnRootChange([] {
        g_comctlVersion = 600;
        g_themeActive = true;
        g_themes = 0;
    });
    return true;
}();

HRESULT ComctlDllGetVersion(DLLVERSIONINFO* info) {
    if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
    info->dwMajorVersion = DWORD(g_comctlVersion / 100);
    info->dwMinorVersion = DWORD(g_comctlVersion % 100);
    info->dwBuildNumber = 0;
    info->dwPlatformID = 2;  // DLLVER_PLATFORM_NT
    return S_OK;
}

HRESULT ThemeSetWindowTheme(HWND window, LPCWSTR, LPCWSTR) {
    return IsWindow(window) ? S_OK : E_INVALIDARG;
}

// A theme handle is only a token: no theme data exists here.
HTHEME ThemeOpenThemeData(HWND, LPCWSTR classList) {
    if (!g_themeActive || !classList) return nullptr;
    ++g_themes;
    return reinterpret_cast<HTHEME>(uintptr_t{0x7E3E0000});
}

HRESULT ThemeCloseThemeData(HTHEME theme) {
    if (!theme) return E_INVALIDARG;
    if (g_themes > 0) --g_themes;
    return S_OK;
}

BOOL ThemeIsThemeActive() { return g_themeActive ? TRUE : FALSE; }

// Parts are filled with a colour of their own, so that tests tell a themed pane
// from a flat background: RGB(252, 252, 252).
HRESULT ThemeDrawThemeBackground(HTHEME theme, HDC dc, int, int, const RECT* rect, const RECT* clip) {
    if (!theme || !dc || !rect) return E_INVALIDARG;
    RECT r = *rect;
    if (clip && !IntersectRect(&r, &r, clip)) return S_OK;
    HBRUSH b = CreateSolidBrush(RGB(252, 252, 252));
    FillRect(dc, &r, b);
    DeleteObject(b);
    return S_OK;
}

template <class F>
void* Address(F* fn) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace

PLATAPI LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI callback, LPARAM lParam, LPDWORD result);

namespace plat {

std::vector<BuiltinModule> WindowSystemModules() {
    return {
        {u"compstui.dll", {{"CommonPropertySheetUIW", 0, Address(&CommonPropertySheetUIW)}}},
        {u"comctl32.dll",
         {{"DllGetVersion", 0, Address(&ComctlDllGetVersion)},
          {"CreatePropertySheetPageW", 0, Address(&CreatePropertySheetPageW)},
          {"DestroyPropertySheetPage", 0, Address(&DestroyPropertySheetPage)},
          {"PropertySheetW", 0, Address(&PropertySheetW)}}},
        {u"uxtheme.dll",
         {{"SetWindowTheme", 0, Address(&ThemeSetWindowTheme)},
          {"OpenThemeData", 0, Address(&ThemeOpenThemeData)},
          {"CloseThemeData", 0, Address(&ThemeCloseThemeData)},
          {"IsThemeActive", 0, Address(&ThemeIsThemeActive)},
          {"DrawThemeBackground", 0, Address(&ThemeDrawThemeBackground)}}},
    };
}

}  // namespace plat

namespace plattest {

PLATTEST void SetCommonControlsVersion(int version) { g_comctlVersion = version; }

PLATTEST void SetThemes(bool present, bool active) {
    SetSystemModuleMissing(u"UxTheme.DLL", !present);
    g_themeActive = active;
}

}  // namespace plattest
