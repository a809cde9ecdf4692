// Colour-matching favourites in the dialogs of feature module 2: the favourite
// selector of dialog 4010, the favourite dialogs 4011 and 4012 with their profile
// reference, the favourite commands, and the check of a colour profile chosen in the
// colour-profile open dialog.
#pragma once

#include "common/settings/settings.h"

// 1 when the file is a colour profile of the driver's kind: its ICC header holds the
// colour-management module "QCMS", the device class "prtr", the connection space
// "RGB ", the signature "acsp" and the maker "QUAR". 0 for any other file, a file
// shorter than those bytes, and a file that cannot be opened.
int DlgIsColorProfile(LPCWSTR path);
// The hook of the colour-profile open dialog (file dialog 4003 while its flags hold
// 0x4000): a chosen file that is not such a profile is refused with message 10077 and
// the dialog stays open; a name with a wildcard filters the list.
UINT_PTR CALLBACK DlgColorProfileOpenHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Writes the value of the favourite selector of dialog 4010: 200 + n for favourite n
// of the list, otherwise the item data of the selector's first entry.
void DlgSelectCmmSlot(SettingsContext* ctx, int n);
// The favourite commands 111-124 of feature module 2; 0 for any other command.
int DlgCmmCommand(SettingsContext* ctx, WORD command);
// The favourite selector and the favourite dialogs' messages of feature module 2's
// dialog hook; 1 when consumed.
int DlgCmmDialogHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                     WPARAM wParam, LPARAM lParam);
