// Stamps, overlays and margins: feature module 1's dialog hook and event handler (the
// stamp list of page 1003, the text, picture and overlay dialogs 1022, 1023 and 1037,
// the header and footer dialog 1024 and the font list of the copy-guard dialog 4017),
// the font lists, and the stamp entries kept in the settings INI.
#pragma once

#include "common/settings/settings.h"

// The most entries the stamp list holds; entries 0-4 are the fixed ones.
#define DLG_STAMP_LIMIT 32
#define DLG_STAMP_FIXED 5

// ---- Feature module 1 ----

// Offered every message of every dialog: 1 when consumed.
int DlgStampModuleHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam, void* storage);
// Event 3 (enable state of the stamp list's buttons) and event 7 (the stamp and
// copy-guard previews); 1 when answered.
int DlgStampModuleEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);

// The controls of page 1003 and of the entry dialogs, and the start of the entry dialogs.
int DlgStampListHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam);
// The controls of the header and footer dialog 1024 and of the copy-guard dialog 4017.
int DlgMarginHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam);
int DlgCopyGuardFontHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam);

// ---- Font lists ----

// Fills the list with the TrueType families of the screen (never a vertical '@' face)
// and selects the font item's face; a face that is missing selects the language's
// default font, or the first entry, and writes it into the item.
void DlgFillFontCombo(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WORD fontItem);
// The selected entry's face into the font item.
void DlgFontComboChanged(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WORD fontItem);
// The list listId of the dialog back to the default face (the administrator's locked
// face of dialogs 1024 and 4017 while the defaults are locked).
void DlgResetFontCombo(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WORD fontItem,
                       WORD listId);

// ---- Stamp entries ----

// Deletes entry n: the later entries move down one place, "StampCount" is one less and
// the cached preset images are dropped; the settings stay as they were.
void DlgDeleteStampEntry(SettingsContext* ctx, int n);
// DlgRefreshStampEntries (every entry read and written again) is declared with the
// other rewrites in ui/dialogs/dlg_refresh.h.
// Entry n into the settings.
void DlgLoadStampByIndex(SettingsContext* ctx, int n);
// "StampCount" of the INI's section (0 when absent).
int DlgReadStampCount(LPCWSTR iniPath, LPCWSTR section, SettingsContext* ctx);
// The stamp items of a section of another INI into the settings; the last file status.
LONG DlgLoadStampSectionFromFile(LPCWSTR iniPath, int ignored, LPCWSTR section, SettingsContext* ctx);
LONG DlgLoadStampFromFile(LPCWSTR iniPath, int ignored, int n, SettingsContext* ctx);

// Both corners of a screen rectangle into the window's client coordinates.
void DlgScreenRectToClient(HWND window, RECT* rect);
