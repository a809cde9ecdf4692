// Stand-in for a UI-control plug-in installed beside the driver.
//
// The plug-in provides the features its installer chose: the INI file beside the
// module with the module's name and the extension ".ini" holds, in section
// [UIControl], "CopyGuard" and "WaterMark" (1: provided; default 0). Every copy of
// the module answers from its own file, so one build serves as several plug-ins.
#include <new>
#include <string>

#include "interfaces/uictrl_api.h"

#define UICTRLAPI extern "C" __attribute__((visibility("default")))

namespace {

struct Instance {
    std::u16string settings;  // the plug-in's INI file
};

// The plug-in's INI file: this module's path with ".ini" in place of its extension.
std::u16string SettingsFile() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&SettingsFile), &self))
        return {};
    WCHAR path[520] = {};
    DWORD n = GetModuleFileNameW(self, path, 520);
    if (n == 0 || n >= 520) return {};
    std::u16string file(path, n);
    size_t dot = file.rfind(u'.');
    if (dot == std::u16string::npos || file.find(u'\\', dot) != std::u16string::npos) dot = file.size();
    return file.substr(0, dot) + u".ini";
}

BOOL WINAPI Open(HANDLE printer, HANDLE* instance) {
    if (!printer || !instance) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* made = new (std::nothrow) Instance{SettingsFile()};
    if (!made) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *instance = made;
    return TRUE;
}

void WINAPI Close(HANDLE instance) { delete static_cast<Instance*>(instance); }

BOOL WINAPI Query(HANDLE instance, DWORD feature, DWORD* answer) {
    auto* self = static_cast<Instance*>(instance);
    if (!self || !answer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char16_t* key = feature == UICTRL_FEATURE_COPY_GUARD ? u"CopyGuard"
                          : feature == UICTRL_FEATURE_WATERMARK ? u"WaterMark"
                                                                : nullptr;
    *answer = key ? GetPrivateProfileIntW(u"UIControl", key, 0, self->settings.c_str()) : 0;
    return TRUE;
}

UiControlInterface g_table = {{nullptr, nullptr}, Open, Close, Query};

}  // namespace

UICTRLAPI BOOL WINAPI UICTRLGetInterface(DWORD version, UiControlInterface** table) {
    if (!table) return FALSE;
    *table = nullptr;
    if (version != UICTRL_VERSION) return FALSE;
    *table = &g_table;
    return TRUE;
}

UICTRLAPI void WINAPI UICTRLDisposeInterface(UiControlInterface*) {}
