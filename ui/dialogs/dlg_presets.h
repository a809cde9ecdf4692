// Presets as the dialog engine's preset buttons and the maintenance dialog use them.
#pragma once

#include "common/settings/settings.h"

// Loads the preset that the key names into the settings; 0 when nothing was loaded.
int DlgLoadPreset(SettingsContext* ctx, LPCWSTR key);
// The name (kind 1) or comment (kind 2) of a preset list's entry into out (1,025
// characters); 0 when there is none (out is then empty).
int DlgReadPresetListText(SettingsContext* ctx, HWND list, int entry, int kind, LPWSTR out);
// Loads preset slot 0-15; any other slot empties the preset name and comment.
void DlgLoadPresetByIndex(SettingsContext* ctx, int slot);
// Saves the current settings with the preset name and comment into the slot.
void DlgSavePresetByIndex(SettingsContext* ctx, int slot);
// 0 for a slot outside 0-15, else whether the slot's file may be written.
int DlgIsPresetWritable(SettingsContext* ctx, int slot);
// The first slot whose name is the name (the preferred slot when it matches too);
// -1 when none.
int DlgFindPresetByName(SettingsContext* ctx, LPCWSTR name, int preferred);
// A slot whose name another slot also has (slot -1: any); -1 when none.
int DlgNotifyDuplicatePresetName(SettingsContext* ctx, HWND dialog, int slot);
// The first free user preset file name into buffer (1,025 characters); 0 when none.
int DlgFindFreeUserFileName(SettingsContext* ctx, LPWSTR buffer);
// Gives the slot a user file of its own when it needs one.
void DlgAssignPresetUserFile(SettingsContext* ctx, int slot);
