// Helpers shared by the settings-file dialogs' sources.
#pragma once

#include "ui/dialogs/dlg_files.h"

// The folder of a file: the path cut at its last backslash (kept when it is the third
// character, a drive root); a name without a backslash stays whole. False (folder
// emptied) when the path does not fit cch characters.
bool DlgFolderOf(LPCWSTR path, LPWSTR folder, int cch);
// The first folder of the folder-choice dialog 4015 and item 1106 from the stored
// "SpoolDirectory" values (an empty value is written where none can be read); no file
// name, filter, title or default extension.
void DlgPrepareFolderChoice(SettingsContext* ctx, FileDialogBlock* block);
// The Windows folder followed by "\temp", or the Windows folder when that is missing,
// into a buffer of MAX_PATH characters.
void DlgGetTempFolder(LPWSTR folder);
// Stores the folder as "SpoolDirectory" for all printers (HKLM) or for this printer
// (printer data); the Windows temporary folder is stored as an empty value. A
// non-empty folder must exist and be reached through no link or other reparse point,
// and the write needs the machine's (HKLM) or the printer's administrator rights.
// 0 when written, else the system error code of the refusal (nothing written).
DWORD DlgWriteSpoolFolder(SettingsContext* ctx, LPCWSTR folder, int allPrinters);
// Appends text to a path of DLG_FILE_CCH characters; false (path unchanged) when it
// would not fit.
bool DlgAppendPath(LPWSTR path, LPCWSTR text);
// Line `line` of a file dialog's folder list appended to the path.
bool DlgAppendFolderLine(HWND list, int line, LPWSTR path);
// The current folder of an old-style file dialog from its folder list (1121): line 0
// (the drive root), then the lines up to the selected one each followed by "\".
bool DlgFolderFromList(HWND dialog, LPWSTR path);
