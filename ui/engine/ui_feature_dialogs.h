// What the dialog engine asks of the feature dialogs: the preset list, the common file
// dialogs of the table, the user paper sizes and the drawing application's
// adaptation. The engine knows them only through this table, which the feature dialogs
// hand in when the code that links them is initialised (dlg_modules.cpp); a table put
// back to none answers as when there is nothing to do (0, nothing changed).
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

struct UiFeatureDialogs {
    // A page or sheet adapted to the drawing application that opened it.
    void (*adaptToDrawingApp)(SettingsContext* ctx, HWND window);

    // ---- The preset list ----
    // The first slot of that name (the preferred one when it matches too); -1 none.
    int (*findPresetByName)(SettingsContext* ctx, LPCWSTR name, int preferred);
    int (*isPresetWritable)(SettingsContext* ctx, int slot);
    // The new preset saved into a free user file; its slot, -1 when none was written.
    int (*saveNewPreset)(SettingsContext* ctx, LPCWSTR name, LPCWSTR comment);
    void (*assignPresetUserFile)(SettingsContext* ctx, int slot);
    void (*savePresetByIndex)(SettingsContext* ctx, int slot);
    void (*loadPresetByIndex)(SettingsContext* ctx, int slot);
    int (*loadPreset)(SettingsContext* ctx, LPCWSTR key);
    // A slot whose name another slot has too, told to the dialog; -1 without one.
    int (*notifyDuplicatePresetName)(SettingsContext* ctx, HWND dialog, int slot);
    int (*getPresetEntryKey)(HWND list, int entry, LPWSTR key);
    // The name (kind 1) or comment (kind 2) of a list entry into out (1,025 characters).
    int (*readPresetListText)(SettingsContext* ctx, HWND list, int entry, int kind, LPWSTR out);

    // ---- The common file dialogs of the table ----
    int (*isFileDialogEntry)(const DialogRecord* dialog);
    // The record's file dialog run and the action its hook chose carried out; -1 when
    // its block cannot be had.
    INT_PTR (*runFileDialog)(SettingsContext* ctx, HMODULE module, DialogRecord* record, HWND owner);
    int (*fileExists)(LPCWSTR path);
    int (*matchesFilePattern)(const DialogRecord* dialog, const WCHAR* lastFour);

    // ---- The user paper sizes ----
    void (*refreshFreeSizeSlots)(SettingsContext* ctx);
    // A user-size length or width control's range in 1200-dpi units; 0 for another.
    int (*getFreeSizeRange)(SettingsContext* ctx, const ControlRecord* control, int32_t* maximum, int32_t* minimum);
};

// The feature dialogs' table taken (copied); null puts back the table that does nothing.
void UiSetFeatureDialogs(const UiFeatureDialogs* dialogs);
// The table in force.
const UiFeatureDialogs& UiGetFeatureDialogs(void);
