// User authentication: the authentication dialog 4022 (user name and password), the
// advanced dialog 4019 with the network key, and the re-entry dialogs 4020 and 4021.
// Feature module 9's dispatcher hands these dialogs to DlgHandleAuthenticationDialogs.
#pragma once

#include "common/settings/settings.h"

// Change-word bit: the network key field was entered and the key needs re-entry before
// the advanced dialog's settings are applied.
#define DLG_CHANGE_NETWORK_KEY 0x400000u

// Messages of dialogs 4019-4022 while the user-authentication items are built in:
// 1 drops a character or paste, ends a command or keeps a dialog (or the sheet's page)
// open; 0 lets the engine continue. WM_APP + 7 is DlgAuthenticationConflictFocus.
int DlgHandleAuthenticationDialogs(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                                   WPARAM wParam, LPARAM lParam);
// After a conflict message with that key in dialog 4022: message 12015 focuses the
// user name 3003, 12016 the password 3006. Always 1.
int DlgAuthenticationConflictFocus(SettingsContext* ctx, DialogRecord* dialog, WORD messageKey);
// OK of dialog 4022: the password typed twice, then the user name and password handed
// to the job-control module (a name or password left out is cleared). 1 keeps the
// dialog open.
int DlgAuthenticationOk(SettingsContext* ctx, DialogRecord* dialog);
// The network key typed twice before the advanced dialog's settings are kept (OK of the
// dialog, or the apply of a sheet that hosts it). 1 when confirmed or nothing needs
// confirming; 0 after a cancelled or mismatching re-entry, which empties the key.
int DlgConfirmNetworkKey(SettingsContext* ctx, DialogRecord* dialog);
