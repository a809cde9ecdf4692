// Rewrites of the saved lists and lock removal from packages. Quality and stamp files
// and settings packages are not rewritten from the feature dialogs: each of these does
// nothing (the preset files are rewritten with the presets).
#include "ui/dialogs/dlg_refresh.h"

void DlgRefreshQualityFiles(SettingsContext*) {}

void DlgRefreshStampEntries(SettingsContext*) {}

void DlgStripPackagePresetLocks(SettingsContext*, LPCWSTR) {}

void DlgStripPackageQualityLocks(SettingsContext*, LPCWSTR) {}
