// The rewrites of a printer's saved lists that the set-up asks of the feature dialogs:
// after an install every list read and written again, after a served printer's presets
// were fetched each one saved into its local file. The feature dialogs hand them in
// when the code that links them is initialised (dlg_modules.cpp); put back to none,
// each does nothing.
#pragma once

#include "common/settings/settings.h"

struct InstListRewrites {
    void (*refreshPresetFiles)(SettingsContext* ctx);
    void (*refreshQualityFiles)(SettingsContext* ctx);
    void (*refreshStampEntries)(SettingsContext* ctx);
    void (*resaveFreeSizes)(SettingsContext* ctx);
    void (*savePresetEntryByIndex)(SettingsContext* ctx, int slot);
};

// The feature dialogs' rewrites taken (copied); null puts back the ones that do nothing.
void InstSetListRewrites(const InstListRewrites* rewrites);
// The rewrites in force.
const InstListRewrites& InstGetListRewrites(void);
