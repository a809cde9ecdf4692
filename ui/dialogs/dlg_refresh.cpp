// Rewrites of the saved lists and lock removal from packages. Stamp files and settings
// packages are not rewritten from the feature dialogs: each of these does nothing (the
// preset files are rewritten with the presets, the quality files with the quality lists).
#include "ui/dialogs/dlg_refresh.h"

void DlgRefreshStampEntries(SettingsContext*) {}

void DlgResaveFreeSizes(SettingsContext*) {}

void DlgStripPackagePresetLocks(SettingsContext*, LPCWSTR) {}

void DlgStripPackageQualityLocks(SettingsContext*, LPCWSTR) {}
