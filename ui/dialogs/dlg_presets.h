// Presets: the preset index of the settings INI, the preset files and their companions,
// and feature module 0's dialog hook and event handler (page 1001, the preset selectors
// and name fields of the pages, the maintenance dialog 1007 and the save dialog 1032).
#pragma once

#include "common/settings/settings.h"

// Messages of the preset dialogs: a duplicate name to show (wParam the slot) and the
// focus request after a refused save.
#define DLG_WM_DUPLICATE_PRESET (WM_APP + 4)
#define DLG_WM_FOCUS_NAME (WM_APP + 7)

// ---- Loading ----

// Loads the preset that the index key names into the settings (from its cached image
// when there is one). A file that cannot be read is told with message 10023 and the
// default preset is loaded in its place; a missing file also loses its index entry.
// 1 when settings were loaded, else 0.
int DlgLoadPreset(SettingsContext* ctx, LPCWSTR key);
// Loads preset slot 0-15; any other slot empties the preset name and comment.
void DlgLoadPresetByIndex(SettingsContext* ctx, int slot);
// Merges the slot's companion ("name." + "qsd" in the settings folder, section of the
// UI language) into the settings; nothing when it is absent or the slot's image is cached.
void DlgLoadPresetCompanion(SettingsContext* ctx, int slot);

// ---- Saving ----

// Writes the preset-class settings into the key's file (a file of this printer's
// settings folders only) and the preset name and comment into the index.
void DlgSavePresetFile(SettingsContext* ctx, LPCWSTR key);
// The same without the name and comment.
void DlgSavePresetEntryFile(SettingsContext* ctx, LPCWSTR key);
void DlgSavePresetByIndex(SettingsContext* ctx, int slot);
void DlgSavePresetEntryByIndex(SettingsContext* ctx, int slot);
// 1 unless the file's "Readonly" (printer's section) is 1.
int DlgIsSettingsFileWritable(SettingsContext* ctx, LPCWSTR path);
// 0 for slot 0 (the default preset), a slot outside 0-15 or a read-only file; else 1.
int DlgIsPresetWritable(SettingsContext* ctx, int slot);
// The first free "userNNNN.qst" of the settings folder into buffer (1,025 characters):
// a file that is missing or has no "QstMachine" in the printer's section. 0 (buffer
// emptied) when all 10,000 names are taken or the path would not fit.
int DlgFindFreeUserFileName(SettingsContext* ctx, LPWSTR buffer);
// Gives slot 1-15 a user file of its own when it has none or its file is an installed
// one (ending in "r"); slot 0 keeps its file.
void DlgAssignPresetUserFile(SettingsContext* ctx, int slot);
// Saves the preset-class settings as a new preset behind the last one: a free user
// file is written and then listed with the name and comment. Item 37 names the new
// slot. The slot, -1 when 16 presets exist or no user file could be written.
int DlgSaveNewPreset(SettingsContext* ctx, LPCWSTR name, LPCWSTR comment);
// Every preset file read and written again (after a settings package was imported),
// each keeping its "Readonly" mark; the context's settings unchanged.
void DlgRefreshPresetFiles(SettingsContext* ctx);

// ---- Names ----

// The first slot whose name is the name (the preferred slot when it matches too);
// -1 when none.
int DlgFindPresetByName(SettingsContext* ctx, LPCWSTR name, int preferred);
// Slot -1: the later slot of the first pair that shares a name. Slot a: whether the
// text of the dialog's name field 2145 is another slot's name (a when a > 0, else that
// slot). -1 when there is no duplicate.
int DlgFindDuplicatePresetName(SettingsContext* ctx, HWND dialog, int slot);
// The same, posting DLG_WM_DUPLICATE_PRESET with the slot found to the dialog.
int DlgNotifyDuplicatePresetName(SettingsContext* ctx, HWND dialog, int slot);
// When the dialog's name field 2145 is empty: message 10031, the focus to the field,
// the entry selected again, and 1; else 0.
int DlgCheckPresetNameEmpty(SettingsContext* ctx, DialogRecord* page, HWND list, int entry);

// ---- Index editing (the entries of a preset list stand for their slots' index keys) ----

// The index key of a preset list's entry into key (48 characters): the slot its value
// code (119-134) names, else the entry's own text. 0 (key empty) when there is none.
int DlgGetPresetEntryKey(HWND list, int entry, LPWSTR key);
// Exchanges two values (1,025 characters) of a section of the settings INI.
void DlgSwapIniValues(SettingsContext* ctx, LPCWSTR section, LPCWSTR key1, LPCWSTR key2);
// Exchanges the file, name and comment of two entries.
void DlgSwapPresetEntries(SettingsContext* ctx, HWND list, int first, int second);
void DlgSetPresetEntryText(SettingsContext* ctx, HWND list, int entry, LPCWSTR name, LPCWSTR comment);
// Empties the last entry's file, name and comment and counts one entry less.
void DlgRemovePresetEntry(SettingsContext* ctx, HWND list, int entry);
// The name (kind 1) or comment (kind 2) of a preset list's entry into out (1,025
// characters); 0 when there is none (out is then empty).
int DlgReadPresetListText(SettingsContext* ctx, HWND list, int entry, int kind, LPWSTR out);
// Adds the chosen files to the index, one after another: chosen holds one path, or a
// folder and blank-separated names from fileOffset on (the multiple-selection form).
// Each file's name and comment come from the file; an empty name is the file name
// without its extension. Every added preset is loaded and list 2139 shows it.
void DlgAddPresetFiles(SettingsContext* ctx, DialogRecord* page, ControlRecord* list, LPCWSTR chosen, int fileOffset);

// ---- Feature module 0 ----

// The start of dialog 1032: the proposed name when it is a preset's name already.
void DlgInitSavePresetDialog(SettingsContext* ctx, DialogRecord* dialog);
int DlgPresetDialogHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam, void* storage);
int DlgMaintenanceHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam, void* storage);
// Event 3: the enable state of the maintenance dialog's buttons; event 2 frees the
// module's backup list.
int DlgPresetEventHandler(SettingsContext* ctx, int32_t event, void* param, void* storage);
// The storage the module keeps per context (its backup list of item values).
#define DLG_PRESET_STORAGE 8
