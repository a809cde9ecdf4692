// Rewrites of the saved lists and lock removal from packages. Preset, quality and stamp
// files and settings packages are not rewritten from the feature dialogs: each of these
// does nothing.
#include "ui/dialogs/dlg_refresh.h"

void DlgRefreshPresetFiles(SettingsContext*) {}

void DlgRefreshQualityFiles(SettingsContext*) {}

void DlgRefreshStampEntries(SettingsContext*) {}

void DlgResaveFreeSizes(SettingsContext*) {}

void DlgStripPackagePresetLocks(SettingsContext*, LPCWSTR) {}

void DlgStripPackageQualityLocks(SettingsContext*, LPCWSTR) {}
