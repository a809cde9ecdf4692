// Presets of the dialog engine's preset buttons. Preset files are not read or written
// from the pages: nothing is loaded or saved, no slot is found and no file is free.
#include "ui/dialogs/dlg_presets.h"

int DlgLoadPreset(SettingsContext*, LPCWSTR) { return 0; }

int DlgReadPresetListText(SettingsContext*, HWND, int, int, LPWSTR out) {
    if (out) out[0] = 0;
    return 0;
}

void DlgLoadPresetByIndex(SettingsContext*, int) {}

void DlgSavePresetByIndex(SettingsContext*, int) {}

int DlgIsPresetWritable(SettingsContext*, int) { return 0; }

int DlgFindPresetByName(SettingsContext*, LPCWSTR, int) { return -1; }

int DlgNotifyDuplicatePresetName(SettingsContext*, HWND, int) { return -1; }

int DlgFindFreeUserFileName(SettingsContext*, LPWSTR buffer) {
    if (buffer) buffer[0] = 0;
    return 0;
}

void DlgAssignPresetUserFile(SettingsContext*, int) {}
