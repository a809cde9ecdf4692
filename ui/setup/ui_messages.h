// Message boxes of the interface module, composed from string resources of the UI
// resource module, the system's text of an error code, and the small modeless
// "please wait" dialog.
#pragma once

#include "common/settings/settings.h"

// Insert kinds of a MessageRequest.
#define UI_INSERT_STRING 1   // one UTF-16 string
#define UI_INSERT_NUMBERS 2  // insertCount 16-bit numbers

// A composed message box: an optional leading text, the message string (a format when
// there is an insert), an optional trailing text and a caption.
struct MessageRequest {
    WORD messageId;   // loaded decorated, up to 1,024 characters
    WORD captionId;   // 0: the printer name
    WORD style;       // style and extra style are both ORed into the box's type
    WORD extraStyle;
    LPCWSTR leading;  // null: none
    WORD insertKind;
    WORD insertCount;    // numbers of kind 2
    const void* insert;  // the string (kind 1), the WORD array (kind 2) or null
    LPCWSTR trailing;    // null: none
};

// The one way the module shows a message box. A text without words (its string did
// not load, say) shows no box: the answer is then the one closing the box unanswered
// gives (OK for an OK box, Cancel where the box has it), or its declining button where
// it cannot be closed so (No, Abort), so a question that cannot be asked is declined.
int UiMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// The MessageBoxW result; 0 for an invalid request (none; an insert without a kind;
// kind 2 with no numbers) or when memory is short. The text stays within its buffer:
// what does not fit is cut. A text that a user or a file supplied (what decoration adds
// to the string, the insert, the leading and trailing texts) never acts as a format.
int UiComposeMessage(SettingsContext* ctx, const MessageRequest* request, HWND owner);

// The decorated string as a format for at most eight numbers (missing ones pass 0)
// into out (cch characters): what decoration added to the loaded string never acts as
// a format, and a format that asks for anything but numbers is not used as one (out
// then gets the decorated text as it stands). What does not fit is cut.
void UiFormatDecoratedNumbers(LPCWSTR loaded, LPCWSTR decorated, const int* numbers, int count, LPWSTR out,
                              int cch);

// Boxes with the printer name as caption; a null owner is the active window.
// MB_ICONWARNING | extraStyle.
int UiShowWarningBox(SettingsContext* ctx, HWND owner, UINT messageId, UINT extraStyle);
// MB_ICONWARNING | MB_OK.
int UiShowWarningInsert0(SettingsContext* ctx, HWND owner, UINT messageId);
// MB_ICONWARNING | MB_OKCANCEL (callers test for IDCANCEL).
int UiShowWarningInsert1(SettingsContext* ctx, HWND owner, UINT messageId);
// MB_ICONWARNING, the text as the string insert of the message: the module's body of
// UiShowWarningWithText, which the common library calls too.
void UiWarningWithTextService(SettingsContext* ctx, HWND owner, UINT messageId, LPCWSTR text);
// style | extraStyle (MB_ICONINFORMATION with 0 for an information message).
int UiShowMessageWithNumber(SettingsContext* ctx, HWND owner, UINT messageId, UINT style, UINT extraStyle);

// A command of the open sheet or of one of its dialogs that met a refusal of a folder
// or file of the printer's settings (a link, a second name of a file, no file at all)
// ends by telling it: one warning box that names the entry refused last and why, after
// the leading sentence when leadingId is not 0 (what was not done). Refusals the sheet
// told already, and a refused entry it named already, are not told again but with a
// leading sentence. True when the box was shown.
bool UiTellRefusals(SettingsContext* ctx, HWND owner, UINT leadingId);

// The system's text of the error code in a warning box, captioned with the printer
// name; nothing for a code without text. Always 1.
int UiShowSystemError(SettingsContext* ctx, DWORD errorCode, HWND owner);

// The waiting dialog (template 4006, owned by the active window, which stays enabled)
// with the message in its text 5005 and the printer name as title; null when it cannot
// be made. The caller ends it with UiCloseWaitDialog (DestroyWindow's result).
HWND UiShowWaitDialog(SettingsContext* ctx, HWND page, UINT messageId);
BOOL UiCloseWaitDialog(void* ignored, HWND dialog);
