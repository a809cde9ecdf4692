// The settings-file dialogs: the common file dialogs of the dialog table (their kinds,
// patterns, filters, titles, first and remembered folders), the hook that checks what
// the user chose, and the file tests the feature dialogs share.
#pragma once

#include "common/settings/settings.h"

// Characters of each buffer of a file dialog's block.
#define DLG_FILE_CCH 1025

// One block per open file dialog: the common dialog's record followed by its file
// name, initial folder, title and filter buffers (8,352 bytes).
struct FileDialogBlock {
    OPENFILENAMEW ofn;
    WCHAR file[DLG_FILE_CCH];
    WCHAR folder[DLG_FILE_CCH];
    WCHAR title[DLG_FILE_CCH];
    WCHAR filter[DLG_FILE_CCH];
};
static_assert(sizeof(FileDialogBlock) == 8352);

// 1 when the record is one of the common file dialogs (flags 0x100-0x2000, 0x8000).
int DlgIsFileDialogEntry(const DialogRecord* dialog);
// The negation: the dialog procedure ends with EndDialog only these.
int DlgIsNotFileDialogEntry(const DialogRecord* dialog);
// The record's file-dialog kind bit (0x4000 before 0x400), 0 for any other record.
WORD DlgGetFileKind(const DialogRecord* dialog);
// The record's file pattern: "*.qcm" for the colour-profile reference ("*.*" while the
// file-type list of the record's window has another entry than the first selected),
// "*.bmp" for the picture reference, "*.qpo" for the overlay dialog and its file
// dialogs, else "*.qst".
LPCWSTR DlgGetFilePattern(const DialogRecord* dialog);
// Whether the last four characters of a path match the record's pattern: "*.*" takes
// everything, otherwise "." and the three letters, each as written or in capitals.
int DlgMatchesFilePattern(const DialogRecord* dialog, const WCHAR* lastFour);
// 1 when the file opens for reading.
int DlgFileExists(LPCWSTR path);

// The kind's key of the remembered folder in the printer's settings INI, or null.
LPCWSTR DlgGetLastPathKey(const DialogRecord* dialog);
// Remembers the folder of the chosen path under the kind's key (a drive root keeps its
// backslash); nothing for a kind without a key.
void DlgRememberFileFolder(SettingsContext* ctx, const DialogRecord* dialog, LPCWSTR path);
// The remembered folder into a buffer of 260 characters; nonzero when one was read.
int DlgGetRememberedFolder(SettingsContext* ctx, const DialogRecord* dialog, LPWSTR folder);

// Sets the block's flags, file name, filter, title and initial folder for the record's
// kind (the block's record is filled by the launcher).
void DlgPrepareFileDialog(SettingsContext* ctx, const DialogRecord* dialog, FileDialogBlock* block);
// Runs the open or save dialog of the kind and stores the choice: the settings bound to
// the kind, the remembered folder, the last chosen file and its name offset. The common
// dialog's result (nonzero: a file was chosen).
int DlgRunFileDialog(SettingsContext* ctx, const DialogRecord* dialog, FileDialogBlock* block, LPWSTR file);
// The launcher's file dialog of a table record: the block filled and prepared, the
// dialog run with the module's hook and the action the hook chose carried out on the
// chosen path. The dialog's result (a save's: the action's); -1 when the block cannot
// be had.
INT_PTR DlgRunFileDialogEntry(SettingsContext* ctx, HMODULE module, DialogRecord* record, HWND owner);
// The last file chosen in a file dialog of this module and the offset of its name.
LPCWSTR DlgGetLastChosenFile(void);
int DlgGetLastFileOffset(void);

// 1 when the path denotes one of the files of the preset or quality index, however
// it is spelled: each listed file that exists is marked "[VDLX] USED=1", the path's
// mark is read, and every mark is set back to 0. Creates no file.
int DlgIsListedSettingsFile(SettingsContext* ctx, LPCWSTR path);

// The hook of the file dialogs (all but the colour-profile reference).
UINT_PTR CALLBACK DlgFileDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
