// Quality lists: named sets of the quality-class settings, each in a settings file of
// its own that the index of the settings INI ("QualityList%d", its "Name") names, with a
// companion ".qsq" in the settings folder that holds the list's localised name.
#pragma once

#include "common/settings/settings.h"

// Writes the quality-class settings into the file of the index key (a file of this
// printer's settings folders only) and item 927 as the list's name.
void DlgSaveQualityEntry(SettingsContext* ctx, LPCWSTR key);
// The same for list n ("QualityList" n).
void DlgSaveQualityByIndex(SettingsContext* ctx, int n);
// Item 927 := the "qualityname" of the UI language's section of the companion of the
// key's list; empty when the key, the companion or the section is missing.
void DlgReadQualityCompanionName(SettingsContext* ctx, LPCWSTR key);
// The same for list n.
void DlgLoadQualityCompanionName(SettingsContext* ctx, int n);
// DlgRefreshQualityFiles, with the other rewrites in dlg_refresh.h, reads every list
// (companion, then its own file) and writes it again with its name.
