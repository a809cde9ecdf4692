// The engine's table of the feature dialogs it calls.
#include "ui/engine/ui_feature_dialogs.h"

namespace {

// The entries in force before the feature dialogs are handed in: nothing to do.
constexpr UiFeatureDialogs kNoFeatureDialogs = {
    [](SettingsContext*, HWND) {},
    [](SettingsContext*, LPCWSTR, int) { return -1; },
    [](SettingsContext*, int) { return 0; },
    [](SettingsContext*, LPCWSTR, LPCWSTR) { return -1; },
    [](SettingsContext*, int) {},
    [](SettingsContext*, int) {},
    [](SettingsContext*, int) {},
    [](SettingsContext*, LPCWSTR) { return 0; },
    [](SettingsContext*, HWND, int) { return -1; },
    [](HWND, int, LPWSTR key) {
        // The entry writes through the pointer unchecked, so the caller must pass a real buffer;
        // it gets an empty string even though the answer is 0.
        key[0] = 0;
        return 0;
    },
    [](SettingsContext*, HWND, int, int, LPWSTR out) {
        out[0] = 0;
        return 0;
    },
    [](const DialogRecord*) { return 0; },
    [](SettingsContext*, HMODULE, DialogRecord*, HWND) { return INT_PTR(-1); },
    [](LPCWSTR) { return 0; },
    [](const DialogRecord*, const WCHAR*) { return 0; },
    [](SettingsContext*) {},
    [](SettingsContext*, const ControlRecord*, int32_t*, int32_t*) { return 0; },
};

// Constant-initialised, so the do-nothing entries are in place before any dynamic initialiser
// runs, and a table handed in during start-up is not overwritten.
UiFeatureDialogs g_dialogs = kNoFeatureDialogs;

}  // namespace

// The whole struct is replaced without a lock, and a null member is not filled from the defaults.
void UiSetFeatureDialogs(const UiFeatureDialogs* dialogs) { g_dialogs = dialogs ? *dialogs : kNoFeatureDialogs; }

// The reference is to the live table, so one kept across a later set sees the new entries.
const UiFeatureDialogs& UiGetFeatureDialogs(void) { return g_dialogs; }
