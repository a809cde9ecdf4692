// The feature dialogs' rewrites of a printer's saved lists after its shipped settings
// were imported, and their removal of administrator locks from an exported package.
#pragma once

#include "common/settings/settings.h"

// Every preset file, quality entry, stamp entry and user paper size read and written
// again, the context's settings unchanged.
void DlgRefreshPresetFiles(SettingsContext* ctx);
void DlgRefreshQualityFiles(SettingsContext* ctx);
void DlgRefreshStampEntries(SettingsContext* ctx);
void DlgResaveFreeSizes(SettingsContext* ctx);
// The "Lock" keys of the locked items removed from a package's preset files or (with
// its serial advanced) quality files; packagePath names the package's main file.
void DlgStripPackagePresetLocks(SettingsContext* ctx, LPCWSTR packagePath);
void DlgStripPackageQualityLocks(SettingsContext* ctx, LPCWSTR packagePath);
