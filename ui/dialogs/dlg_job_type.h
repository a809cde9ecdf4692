// The job type dialog 1019: the character and paste filters of its fields, the
// password re-entry through dialog 4005, the job merge file check, the charset that
// follows text entry and the focus after a conflict message. Feature module 9's
// dispatcher hands dialog 1019 to DlgHandleJobTypeDialog.
#pragma once

#include "common/settings/settings.h"

// Change-word bit: a password field of dialog 1019 was edited and needs re-entry.
#define DLG_CHANGE_JOB_PASSWORD 0x8000000u

// Dialog 1019's messages: 1 handled (a character or paste dropped, a command done,
// the dialog kept open on OK), 0 the engine continues. WM_APP + 7 (with or without a
// control) is the conflict focus of DlgJobTypeConflictFocus.
int DlgHandleJobTypeDialog(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam);
// After a conflict message with that key: messages 10003, 10004, 12025, 12026 and
// 12031 focus the user id 2241; any other clears the password field of the current
// print method and focuses it. Always 1.
int DlgJobTypeConflictFocus(SettingsContext* ctx, DialogRecord* dialog, WORD messageKey);
// The paste check of a user id field: 1 (drop the paste) when one of the clipboard
// text's first 8 bytes is a DBCS lead byte or not an ASCII letter or digit; 0 when the
// clipboard cannot be opened or holds no text.
int DlgRefuseUserIdPaste(HWND window);
// The password field (control id) of a print method: 1 -> 2245, 3 -> 2533, 9 -> 3060,
// any other -> 3108.
WORD DlgJobPasswordField(uint64_t method);
// The job merge file check of OK (print method 5): the name of field 2243 against the
// folder "DrvDefJobMergePath" (with "<OS>" and "<OSDRIVE>" expanded) and the extension
// "DrvDefJobMergeFileExt" of the settings INI. 0 when it may be used (an empty name
// too), 10051 for a forbidden character, 10050 when the file exists.
UINT DlgCheckJobMergeFile(SettingsContext* ctx, LPCWSTR name);
// The merge folder with its prefix expanded into out (cch characters).
void DlgGetJobMergeFolder(SettingsContext* ctx, LPWSTR out, int cch);

// ---- Shared with the authentication dialogs ----

// The first bytes (at most cch) of the clipboard's CF_TEXT, up to its end or its
// terminating zero, into out; the count, or -1 when the clipboard cannot be opened or
// holds no text.
int DlgReadClipboardText(HWND window, BYTE* out, int cch);
// Results of DlgConfirmByReentry.
#define DLG_REENTRY_MATCHED 1
#define DLG_REENTRY_CANCELLED 0
#define DLG_REENTRY_MISMATCH (-1)
// Empties the re-entry item, opens the re-entry dialog with the launcher and compares
// what was typed there with the text. A dialog that cannot be opened counts as
// cancelled: a failure never skips the confirmation. The re-entry item is emptied again
// afterwards.
int DlgConfirmByReentry(SettingsContext* ctx, WORD dialogId, WORD reentryItem, LPCWSTR text, HWND owner);
// Empties an item and the field that shows it.
void DlgClearTextField(SettingsContext* ctx, HWND dialog, WORD field, WORD itemId);
