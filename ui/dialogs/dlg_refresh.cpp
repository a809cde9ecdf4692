// Rewrites of the saved lists and lock removal from packages. Quality files and
// settings packages are not rewritten from the feature dialogs: each of these does
// nothing (the preset files are rewritten with the presets, the stamp entries with
// the stamps).
#include "ui/dialogs/dlg_refresh.h"

void DlgRefreshQualityFiles(SettingsContext*) {}
