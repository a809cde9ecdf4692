// The file kinds of the dialog table and the checks of a chosen file.
#pragma once

#include "common/settings/settings.h"

// 1 when the record is one of the common file dialogs (flags 0x100-0x2000, 0x8000).
int DlgIsFileDialogEntry(const DialogRecord* dialog);
// The record's file pattern: "*.bmp" for the picture reference, "*.qpo" for the overlay
// dialog and the preset files, else "*.qst".
LPCWSTR DlgGetFilePattern(const DialogRecord* dialog);
// Whether the last four characters of a path match the record's pattern: "*.*" takes
// everything, otherwise "." and the three letters, each as written or in capitals.
int DlgMatchesFilePattern(const DialogRecord* dialog, const WCHAR* lastFour);
// 1 when the file opens for reading.
int DlgFileExists(LPCWSTR path);
