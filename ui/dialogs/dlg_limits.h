// Feature module 8 of the interface module: the administrator's limitation dialog
// (4031) and its status dialog (4032), the commands that restore stamps and settings
// while the document default is locked, and the lock copies of stamps and of the
// presets and quality lists of a settings package.
#pragma once

#include "common/settings/settings.h"
#include "ui/dialogs/dlg_free_sizes.h"

// Feature module 8's command handler: 312, 318-322, 323, 326 and 10000-11976; non-zero
// when handled.
int DlgLockCommandHandler(SettingsContext* ctx, WORD command, void* storage);
// Feature module 8's dialog hook (with build feature 2): dialog 4031 and the summary
// text of dialog 4032.
int DlgLockDialogHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                      LPARAM lParam, void* storage);
// Feature module 8's event handler: events 59-64 answer 1.
int DlgLockEventHandler(SettingsContext* ctx, int32_t event, void* param, void* storage);

// Dialog 4031's messages.
int DlgLimitationHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                      WPARAM wParam, LPARAM lParam);
// The read-only texts of dialog 4031: the locked tray, media, N-up kind, print method
// and colour.
void DlgInitLimitationTexts(SettingsContext* ctx, DialogRecord* dialog);
// The N-up text 3150: every available N-up kind (one a line) while all kinds are
// locked, else the locked kind.
void DlgShowNupLimitation(SettingsContext* ctx, DialogRecord* dialog);
// Items 925 and 926 take the name and comment of the preset that item 37 selects;
// another slot empties both.
void DlgLoadPresetNameFields(SettingsContext* ctx);

// Command 323: the printer's stored settings taken in again, the bidirectional state
// bytes kept.
void DlgReloadPrinterSettings(SettingsContext* ctx);
// Command 326: item 689 keeps the print method unless it is 2, 5 or 7.
void DlgRememberPrintMethod(SettingsContext* ctx);
// Stamp n from (restore) or into (write) its lock section "Stamp<n><language>Lock" of
// the settings INI; writing walks every stamp.
void DlgRestoreStampFromLock(SettingsContext* ctx, int n);
void DlgWriteStampLockSections(SettingsContext* ctx);
void DlgDeleteStampLockSections(SettingsContext* ctx);
// The "Lock" keys of the active locks removed from a settings package's preset files
// (".qsd") and, with the serial advanced by one, quality files (".qsq"). The path is
// one of the package's files: a letter, a six-character serial, a slot character and
// a three-letter extension.
void DlgStripPackagePresetLocks(SettingsContext* ctx, LPCWSTR packageFile);
void DlgStripPackageQualityLocks(SettingsContext* ctx, LPCWSTR packageFile);
