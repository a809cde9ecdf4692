// The dialog launcher: every dialog of the table that is not a page of the document
// or device sheet opens through it, inside an undo point of the settings.
#pragma once

#include "common/settings/settings.h"

// Modes of UiLaunchDialog: one dialog, or (bits in 0xF0) the secondary sheet of the
// dialogs whose flags share those bits.
#define UI_LAUNCH_SINGLE 4
#define UI_LAUNCH_SHEET_MASK 0xF0

// Actions a settings-file dialog reports for its chosen path.
#define UI_FILE_SAVE 5001
#define UI_FILE_LOAD 5002
#define UI_FILE_DELETE 5003

// Opens the dialog (a modal dialog, a secondary sheet or a file dialog) and keeps its
// changes when it ends accepted (the sheet-changed flag set): the caller's page is then
// marked changed (except for dialogs 1020 and 1025) and refreshed; otherwise the
// settings are restored as they were before the dialog. The dialog's result (2 =
// cancelled), 0 when the dialog is not in the table, -1 without the UI resource module.
int UiLaunchDialog(SettingsContext* ctx, int mode, WORD dialogId, HWND owner);

// Carries out what a settings-file dialog chose for the path: save (the settings file
// and its package), load, or delete (the file and its package). For a save: 1 when the
// settings file was written; a package folder is deleted after a failed export only
// when it lies under the package root. For a load or delete: 1 when done, else 0.
int UiRunFileDialogAction(SettingsContext* ctx, WORD dialogId, int action, LPCWSTR path);
// 1 when the path lies inside the package root (the common settings folder's "vdlx"
// folder) without climbing out of it; 0 for an empty path and any other.
int UiIsPackagePath(SettingsContext* ctx, LPCWSTR path);
