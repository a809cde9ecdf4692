// The job type dialog 1019: field filters, password re-entry, the job merge file check,
// the charset of the typed texts and the focus after a conflict message.
#include "ui/dialogs/dlg_job_type.h"

#include <algorithm>
#include <iterator>

#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_files.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/ui_messages.h"

namespace {

// Fields that take no '"', whether typed or pasted.
constexpr WORD kNameFields[] = {CTLID_qdmOwnerName,
                                CTLID_qdmDocumentName,
                                CTLID_qdmMergeFileName,
                                CTLID_PRINTTYPE_EDIT_NAME_HOLD,
                                CTLID_PRINTTYPE_EDIT_NAME_SAVE,
                                CTLID_PRINTTYPE_EDIT_NAME_PRINT_AND_SAVE};
// Fields that refuse every paste and whose edits call for the re-entry on OK.
constexpr WORD kPasswordFields[] = {CTLID_qdmJOBPassword, CTLID_qdmStoredPassword, CTLID_PRINTTYPE_EDIT_PASSWORD_SAVE,
                                    CTLID_PRINTTYPE_EDIT_PASSWORD_PRINT_AND_SAVE};
// Refusals reported with one of these messages send the focus to the user ID; after any other the
// password field is emptied instead.
constexpr WORD kUserIdMessages[] = {10003, 10004, 12025, 12026, 12031};

constexpr UINT kPasswordMismatch = 10034;
constexpr UINT kMergeFileExists = 10050;
constexpr UINT kMergeNameForbidden = 10051;
// Length of the text buffers, terminator included. FieldText relies on it, so a buffer passed
// there must have at least this size.
constexpr int kFieldCch = 260;
constexpr int kLaunchSingle = UI_LAUNCH_SINGLE;

template <size_t N>
bool In(const WORD (&ids)[N], WORD id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The paste of a name field: dropped when a '"' occurs in its first bytes (the byte
// after a DBCS lead byte is skipped).
bool RefuseNamePaste(HWND window, int bytes) {
    // Has to hold the largest count that NamePasteBytes gives, at present 65, since the read is
    // bounded by that count and not by the size of this array.
    BYTE text[80];
    // A clipboard that cannot be read gives -1. The loop then does not run and the paste is let
    // through.
    int n = DlgReadClipboardText(window, text, bytes);
    for (int i = 0; i < n; ++i) {
        if (IsDBCSLeadByte(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '"') return true;
    }
    return false;
}

// How many clipboard bytes are searched for a '"' before a paste into the field. A larger number
// also needs a larger buffer in RefuseNamePaste.
int NamePasteBytes(WORD field) {
    if (field == CTLID_qdmOwnerName) return 16;
    if (field == CTLID_qdmMergeFileName) return 65;
    return 17;
}

void Focus(HWND dialog, WORD field) {
    if (HWND window = GetDlgItem(dialog, field)) SetFocus(window);
}

void FieldText(HWND dialog, WORD field, LPWSTR text) {
    // Emptied first, so that a field missing from the dialog reads as an empty text.
    text[0] = 0;
    GetDlgItemTextW(dialog, field, text, kFieldCch);
}

// The password fields' edits reach their item kind; a change of a field in use asks
// for the re-entry on OK.
int OnPasswordEdit(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
    UiControlCommand(ctx, dialog, control, wParam, lParam);
    auto* item = static_cast<const ItemDescriptor*>(control->item);
    HWND window = static_cast<HWND>(control->window);
    // The change is raised for an enabled field whose item has one of its two low state bits set.
    // A text put into a disabled field thus does not make OK ask for the password.
    if (item && (item->stateBits & 3) && window && IsWindowEnabled(window)) StgRaiseChange(ctx, DLG_CHANGE_JOB_PASSWORD);
    return 1;
}

// The password of the current method typed a second time; false keeps the dialog open.
bool PasswordConfirmed(SettingsContext* ctx, DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    // The re-entry concerns the field of the job type now chosen, even if the edit that raised the
    // change was made in the field of another one.
    WORD field = DlgJobPasswordField(StgGetItemValue(ctx, QDV_qdmPrnMethod, nullptr));
    WCHAR password[kFieldCch];
    FieldText(window, field, password);
    // An empty password needs no second entry; the pending change is simply cleared below.
    if (password[0]) {
        int answer = DlgConfirmByReentry(ctx, DLGID_DIALOG_PASSWORD_INPUT, QDV_wdmPasswordConfirm, password, window);
        // A mismatch and a cancelled re-entry both empty the field and return the focus to it, but
        // the warning is shown just for the mismatch. The change stays raised, so a password typed
        // anew is asked for again on the next OK.
        if (answer != DLG_REENTRY_MATCHED) {
            if (answer == DLG_REENTRY_MISMATCH) UiShowWarningBox(ctx, window, kPasswordMismatch, 0);
            ControlRecord* control = StgFindControlById(ctx, dialog, field);
            auto* item = control ? static_cast<const ItemDescriptor*>(control->item) : nullptr;
            DlgClearTextField(ctx, window, field, item ? item->id : 0);
            Focus(window, field);
            return false;
        }
    }
    StgClearChange(ctx, DLG_CHANGE_JOB_PASSWORD);
    return true;
}

// The fields whose texts are typed in the system's ANSI code page for the method.
void SetTextCharset(SettingsContext* ctx, HWND dialog, uint64_t method) {
    // Unused places stay 0 and are skipped below; job types without a case leave before the loop.
    WORD fields[2] = {};
    switch (method) {
    case 3:
        fields[0] = CTLID_qdmOwnerName;
        fields[1] = CTLID_qdmDocumentName;
        break;
    case 5:
        fields[0] = CTLID_qdmMergeFileName;
        break;
    case 8:
        fields[0] = CTLID_PRINTTYPE_EDIT_NAME_HOLD;
        break;
    case 9:
        fields[0] = CTLID_PRINTTYPE_EDIT_NAME_SAVE;
        break;
    case 10:
        fields[0] = CTLID_PRINTTYPE_EDIT_NAME_PRINT_AND_SAVE;
        break;
    default:
        return;
    }
    WCHAR text[kFieldCch];
    for (WORD field : fields) {
        if (!field) continue;
        FieldText(dialog, field, text);
        // One filled field is enough. For job type 3 with an empty owner name and the document
        // name "Plan", the second field sets the charset; with both empty the item is left as it
        // is.
        if (text[0]) {
            StgSetItemToAnsiCharset(ctx, QDV_qdmCharSet);
            return;
        }
    }
}

// Answers 1 to keep the dialog open and 0 to let the engine finish OK. The password comes first,
// then the merge file, and the charset is set last, so that an OK refused by these checks leaves
// it alone.
int OnOk(SettingsContext* ctx, DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    if (StgGetChangeWord(ctx) & DLG_CHANGE_JOB_PASSWORD) {
        ControlRecord* ok = StgFindControlById(ctx, dialog, IDOK);
        // The OK control's own change is applied before the user is asked for the password again.
        // If that already ends in a non-zero answer, the re-entry is not opened.
        if (ok && UiApplyControlChange(ctx, dialog, ok, 0, 0)) return 1;
        if (!PasswordConfirmed(ctx, dialog)) return 1;
    }
    uint64_t method = StgGetItemValue(ctx, QDV_qdmPrnMethod, nullptr);
    if (method == 5) {
        WCHAR name[kFieldCch];
        FieldText(window, CTLID_qdmMergeFileName, name);
        // The result is itself the number of the message to show. An empty name gives 0 and
        // passes.
        if (UINT error = DlgCheckJobMergeFile(ctx, name)) {
            UiShowWarningBox(ctx, window, error, 0);
            Focus(window, CTLID_qdmMergeFileName);
            return 1;
        }
    }
    SetTextCharset(ctx, window, method);
    return 0;
}

// Another job type chosen in the dialog's own list: the list's item kind applies it
// (with its conflict check), and the whole dialog is refreshed, so that it shows and
// enables the fields of the job type now chosen and they show their settings. The
// dialog opened for the job type chosen on the page and its rules follow only the
// items that changed; the fields of the other job type would otherwise stay.
int OnJobTypeChosen(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam, LPARAM lParam) {
    const uint64_t before = StgGetItemValue(ctx, QDV_qdmPrnMethod, nullptr);
    INT_PTR result = UiControlCommand(ctx, dialog, control, wParam, lParam);
    // Compared by value, because the command can end with the old job type still set, for instance
    // after its conflict check. The dialog then needs no refresh.
    if (StgGetItemValue(ctx, QDV_qdmPrnMethod, nullptr) != before) UiRefreshPage(ctx, dialog, 1);
    return result ? 1 : 0;
}

int OnControlMessage(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam) {
    WORD id = control->controlId;
    HWND window = static_cast<HWND>(control->window);
    // The dialog's job type list has the id of the basic page's.
    if (message == WM_COMMAND && id == CTLID_BASIC_qdmPrnMethod && LOWORD(wParam) == id &&
        HIWORD(wParam) == CBN_SELCHANGE)
        return OnJobTypeChosen(ctx, dialog, control, wParam, lParam);
    switch (message) {
    case WM_CHAR:
        // Answering 1 swallows the character, so the '"' does not reach the edit control.
        return In(kNameFields, id) && wParam == '"' ? 1 : 0;
    case WM_PASTE:
        if (id == CTLID_qdmUserID) return DlgRefuseUserIdPaste(window);
        if (In(kPasswordFields, id)) return 1;
        if (In(kNameFields, id)) return RefuseNamePaste(window, NamePasteBytes(id)) ? 1 : 0;
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) != id || !In(kPasswordFields, id)) return 0;
        // An edit control sends EN_UPDATE before it redraws and EN_CHANGE afterwards, so one
        // keystroke gets here twice. OnPasswordEdit must therefore bear being repeated for the
        // same text.
        if (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_UPDATE) return 0;
        return OnPasswordEdit(ctx, dialog, control, wParam, lParam);
    default:
        return 0;
    }
}

}  // namespace

int DlgHandleJobTypeDialog(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                           WPARAM wParam, LPARAM lParam) {
    if (!ctx || !ctx->state || !dialog) return 0;
    // Tested before the control, so a refused change goes to the focus handling whether or not a
    // control comes with it. The low word of wParam is the key of the message.
    if (message == UI_WM_REFUSED) return DlgJobTypeConflictFocus(ctx, dialog, WORD(wParam));
    if (control) return OnControlMessage(ctx, dialog, control, message, wParam, lParam);
    // OK and Cancel reach the dialog as a click (from the button) or as a key.
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
    if (LOWORD(wParam) == IDOK) return OnOk(ctx, dialog);
    // Drops the pending re-entry, so that it does not carry over to the next opening of the
    // dialog. The answer 0 lets Cancel take its course.
    if (LOWORD(wParam) == IDCANCEL) StgClearChange(ctx, DLG_CHANGE_JOB_PASSWORD);
    return 0;
}

int DlgJobTypeConflictFocus(SettingsContext* ctx, DialogRecord* dialog, WORD messageKey) {
    HWND window = UiDialogWindow(dialog);
    const MessageSymbol* message = StgFindMessage(ctx, messageKey);
    // The key is translated to a message number first. An unknown key counts as no user-ID message
    // and so leads to the password field.
    if (message && In(kUserIdMessages, WORD(message->message))) {
        Focus(window, CTLID_qdmUserID);
        return 1;
    }
    // The password that was refused is emptied in the item and in the window, so the user starts
    // again from an empty field that has the focus.
    WORD field = DlgJobPasswordField(StgGetItemValue(ctx, QDV_qdmPrnMethod, nullptr));
    ControlRecord* control = StgFindControlById(ctx, dialog, field);
    auto* item = control ? static_cast<const ItemDescriptor*>(control->item) : nullptr;
    DlgClearTextField(ctx, window, field, item ? item->id : 0);
    Focus(window, field);
    return 1;
}

// Answers 1 to drop the paste, judging by up to eight bytes of the clipboard. "AB12" is let
// through, "AB-1" is refused at its third byte, and a clipboard without readable text gives 0.
int DlgRefuseUserIdPaste(HWND window) {
    BYTE text[8];
    int n = DlgReadClipboardText(window, text, 8);
    for (int i = 0; i < n; ++i) {
        BYTE c = text[i];
        bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (IsDBCSLeadByte(c) || !alphanumeric) return 1;
    }
    return 0;
}

// Gives a field for every job type: those without a case, 5 and 8 among them, get the
// print-and-save field, so callers need no test for a missing id.
WORD DlgJobPasswordField(uint64_t method) {
    switch (method) {
    case 1:
        return CTLID_qdmJOBPassword;
    case 3:
        return CTLID_qdmStoredPassword;
    case 9:
        return CTLID_PRINTTYPE_EDIT_PASSWORD_SAVE;
    default:
        return CTLID_PRINTTYPE_EDIT_PASSWORD_PRINT_AND_SAVE;
    }
}

void DlgGetJobMergeFolder(SettingsContext* ctx, LPWSTR out, int cch) {
    if (!out || cch <= 0) return;
    // Set at once, so the caller finds an empty text when the folder turns out too long for the
    // buffer.
    out[0] = 0;
    WCHAR value[kFieldCch] = {};
    WCHAR section[STG_PRINTER_NAME_CCH] = {};
    lstrcpynW(section, CmnGetPrinterName(ctx), STG_PRINTER_NAME_CCH);
    CmnIniGetString(section, u"DrvDefJobMergePath", u"<OS>\\Temp\\Qmp", value, kFieldCch, CmnGetSettingsIniPath(ctx));
    WCHAR windows[kFieldCch] = {};
    InstGetWindowsFolder(windows, kFieldCch);
    LPCWSTR rest = value;
    WCHAR prefix[kFieldCch] = {};
    if (_wcsnicmp(value, u"<OSDRIVE>", 9) == 0) {
        // The length 3 includes the terminator, so two characters are copied: "C:\Windows" gives
        // "C:".
        lstrcpynW(prefix, windows, 3);
        rest = value + 9;
    } else if (_wcsnicmp(value, u"<OS>", 4) == 0) {
        // The whole Windows folder replaces the mark. With "C:\Windows", the default setting
        // becomes "C:\Windows\Temp\Qmp". A setting with neither mark is used as it stands.
        lstrcpynW(prefix, windows, kFieldCch);
        rest = value + 4;
    }
    // The terminator needs a place too, so 260 characters of buffer take a folder of at most 259.
    // A longer one is given up rather than cut, since a cut path would name another folder.
    if (lstrlenW(prefix) + lstrlenW(rest) >= cch) return;
    lstrcpynW(out, prefix, cch);
    lstrcatW(out, rest);
}

// Answers 0 when the name can be used, else the number of the message to show. The characters are
// checked before the path is built, so a name such as "a:b" is refused without looking at the
// disk.
UINT DlgCheckJobMergeFile(SettingsContext* ctx, LPCWSTR name) {
    if (!ctx || !name || !name[0]) return 0;
    for (LPCWSTR c = name; *c; ++c) {
        // The loop also runs over the literal's closing zero, which the test of forbidden leaves
        // out.
        for (WCHAR forbidden : u"\\/\":;,*?<>|")
            if (forbidden && *c == forbidden) return kMergeNameForbidden;
    }
    WCHAR folder[kFieldCch];
    DlgGetJobMergeFolder(ctx, folder, kFieldCch);
    WCHAR ext[kFieldCch] = {};
    WCHAR section[STG_PRINTER_NAME_CCH] = {};
    lstrcpynW(section, CmnGetPrinterName(ctx), STG_PRINTER_NAME_CCH);
    CmnIniGetString(section, u"DrvDefJobMergeFileExt", u"qmp", ext, kFieldCch, CmnGetSettingsIniPath(ctx));
    // Folder, name and extension together can outgrow any one of them.
    constexpr int kPathCch = 3 * kFieldCch + 4;
    WCHAR path[kPathCch];
    // The 3 covers the backslash, the dot and the terminator. Three texts of 259 characters come
    // to 780 and fit into the 784 places; the test matters for a longer name from a caller.
    if (lstrlenW(folder) + lstrlenW(name) + lstrlenW(ext) + 3 >= kPathCch) return 0;
    lstrcpyW(path, folder);
    lstrcatW(path, u"\\");
    lstrcatW(path, name);
    lstrcatW(path, u".");
    lstrcatW(path, ext);
    return DlgFileExists(path) ? kMergeFileExists : 0;
}

// Copies up to cch bytes of the clipboard's ANSI text and returns their number, or -1 when the
// clipboard cannot be opened or has no such text. The bytes get no terminator, so callers must go
// by the count.
int DlgReadClipboardText(HWND window, BYTE* out, int cch) {
    if (!out || cch <= 0 || !OpenClipboard(window)) return -1;
    int n = -1;
    HANDLE data = GetClipboardData(CF_TEXT);
    const auto* text = data ? static_cast<const BYTE*>(GlobalLock(data)) : nullptr;
    if (text) {
        // The size of the memory block bounds the copy as well, in case the text in it has no
        // terminator.
        SIZE_T size = GlobalSize(data);
        n = 0;
        while (n < cch && SIZE_T(n) < size && text[n]) {
            out[n] = text[n];
            ++n;
        }
        GlobalUnlock(data);
    }
    // Reached on every path after a successful open, as the clipboard stays closed to other
    // programs until then. The data handle belongs to the clipboard and is not freed here.
    CloseClipboard();
    return n;
}

int DlgConfirmByReentry(SettingsContext* ctx, WORD dialogId, WORD reentryItem, LPCWSTR text, HWND owner) {
    ItemDescriptor* item = StgFindItem(ctx, reentryItem);
    if (!item || !text) return DLG_REENTRY_CANCELLED;
    // Emptied before the dialog opens, so that it does not start with an earlier entry, and again
    // on both ways out, so that the typed password does not stay in the item.
    StgWriteItemText(ctx, item, u"");
    int result = UiLaunchDialog(ctx, kLaunchSingle, dialogId, owner);
    // A result of 0 or below, as from a dialog that did not open, counts as cancelled, so it
    // cannot pass for a confirmation.
    if (result <= 0 || result == IDCANCEL) {
        StgWriteItemText(ctx, item, u"");
        return DLG_REENTRY_CANCELLED;
    }
    WCHAR again[STG_TEXT_CCH] = {};
    StgReadItemText(ctx, item, again);
    StgWriteItemText(ctx, item, u"");
    // Character for character: a password differs by case too.
    int i = 0;
    while (again[i] && again[i] == text[i]) ++i;
    // The loop stops at the first difference or at the end of the second entry, and this last
    // comparison decides. For "abc" against "abcd" it compares the terminator with 'd' and reports
    // a mismatch.
    return again[i] == text[i] ? DLG_REENTRY_MATCHED : DLG_REENTRY_MISMATCH;
}

void DlgClearTextField(SettingsContext* ctx, HWND dialog, WORD field, WORD itemId) {
    // The item is emptied as well as the window, or the old text could come back from the item. An
    // id of 0 means that the control has no item, and then the window alone is emptied.
    if (itemId)
        if (ItemDescriptor* item = StgFindItem(ctx, itemId)) StgWriteItemText(ctx, item, u"");
    if (HWND window = dialog ? GetDlgItem(dialog, field) : nullptr) SetWindowTextW(window, u"");
}
