// User authentication, the network key and the advanced dialog: field filters, the
// re-entry of passwords and keys, the focus after a conflict message and the hand-over
// of the user name and password to the job-control module.
#include "ui/dialogs/dlg_authentication.h"

#include "common/persist/jc_bridge.h"
#include "common/persist/persist.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_job_type.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_hover_tips.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/setup/jc_session.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr UINT kPasswordMismatch = 12013;
constexpr UINT kKeyMismatch = 12014;
// This and the next number are not shown from here. They are compared with the message of a
// refusal to find out which field it concerns.
constexpr UINT kUserNameMessage = 12015;
constexpr UINT kPasswordMessage = 12016;

constexpr int kTextClass = 1;   // printable ASCII but '"' and ':'
constexpr int kPrintable = 2;   // printable ASCII
constexpr int kPasteBytes = 128;

// A copy of a password or key is wiped before its stack space is given back.
void Wipe(WCHAR* text, size_t cch) {
    // Writing through a volatile pointer keeps the loop in place; a plain fill of a buffer that is
    // not read again may be dropped by the optimiser.
    volatile WCHAR* at = text;
    for (size_t i = 0; i < cch; ++i) at[i] = 0;
}

// A missing item counts as empty, because the buffer starts zeroed and is then left as it is.
bool HasText(SettingsContext* ctx, WORD itemId) {
    ItemDescriptor* item = StgFindItem(ctx, itemId);
    WCHAR text[STG_TEXT_CCH] = {};
    if (item) StgReadItemText(ctx, item, text);
    return text[0] != 0;
}

void Focus(HWND dialog, WORD field) {
    if (HWND window = dialog ? GetDlgItem(dialog, field) : nullptr) SetFocus(window);
}

// The key field's characters: printable ASCII and backspace.
// OK or Cancel clicked (from the button) or pressed as a key.
bool IsButton(UINT message, WPARAM wParam, WORD id) {
    // BN_CLICKED is 0, the same high word the dialog manager sends for Enter and Esc, so one test
    // covers both ways.
    return message == WM_COMMAND && LOWORD(wParam) == id && HIWORD(wParam) == BN_CLICKED;
}

// Backspace arrives as character 8, below the printable range, and without its own exception the
// user could not delete anything.
bool KeyCharAllowed(WPARAM ch) { return ch == VK_BACK || (ch >= 32 && ch <= 126); }

// The user name's paste: dropped whole when one of its first 128 bytes is a DBCS
// lead byte or not of the text class.
int RefuseUserNamePaste(HWND window) {
    BYTE text[kPasteBytes];
    // When nothing is read the loop does not run and the paste is left to the edit control.
    int n = DlgReadClipboardText(window, text, kPasteBytes);
    for (int i = 0; i < n; ++i)
        if (IsDBCSLeadByte(text[i]) || !StgIsAllowedTextChar(text[i], kTextClass)) return 1;
    return 0;
}

// The result tells the caller whether the message is used up: 1 keeps a character or paste from
// the edit control, 0 lets it through.
int OnAuthenticationControl(SettingsContext* ctx, ControlRecord* control, UINT message, WPARAM wParam) {
    WORD id = control->controlId;
    if (message == WM_CHAR) {
        if (id == CTLID_wdmAuthenticationUserName) return StgIsAllowedTextChar(WORD(wParam), kTextClass) ? 0 : 1;
        if (id == CTLID_wdmAuthenticationPassword) return StgIsAllowedTextChar(WORD(wParam), kPrintable) ? 0 : 1;
        return 0;
    }
    if (message == WM_PASTE) {
        if (id == CTLID_wdmAuthenticationUserName) return RefuseUserNamePaste(static_cast<HWND>(control->window));
        // A paste into the password field is refused whatever it contains, so the password has to
        // be typed.
        if (id == CTLID_wdmAuthenticationPassword) return 1;
    }
    (void)ctx;
    return 0;
}

// A check box's command reaches its item kind only when the box and its setting differ.
int OnAdvancedButton(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam,
                     LPARAM lParam) {
    auto* item = static_cast<const ItemDescriptor*>(control->item);
    HWND window = static_cast<HWND>(control->window);
    if (!item || !window) return 0;
    bool ticked = SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
    uint64_t setting = StgGetItemValue(ctx, item->id, nullptr);
    // A ticked box with setting 0 or a cleared one with setting 1 goes through the item kind. When
    // they already agree, or the setting is neither 0 nor 1 with the box cleared, nothing is
    // changed and 0 is returned.
    if ((ticked && setting == 0) || (!ticked && setting == 1)) {
        UiControlCommand(ctx, dialog, control, wParam, lParam);
        return 1;
    }
    return 0;
}

int OnAdvancedControl(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                      WPARAM wParam, LPARAM lParam) {
    WORD id = control->controlId;
    if (id == CTLID_wdmAuthenticationNetworkKey) {
        switch (message) {
        case WM_SETFOCUS:
            // Entering the field is enough to raise the flag, even if nothing is typed. From then
            // on OK or apply goes through DlgConfirmNetworkKey until the flag is cleared.
            StgRaiseChange(ctx, DLG_CHANGE_NETWORK_KEY);
            return 0;
        case WM_CHAR:
            return KeyCharAllowed(wParam) ? 0 : 1;
        case WM_PASTE:
            return 1;
        case WM_COMMAND:
            // Both edit notifications are passed to the item kind here and reported as used up;
            // the field's other notifications go on with 0.
            if (LOWORD(wParam) != id || (HIWORD(wParam) != EN_CHANGE && HIWORD(wParam) != EN_UPDATE)) return 0;
            UiControlCommand(ctx, dialog, control, wParam, lParam);
            return 1;
        default:
            return 0;
        }
    }
    if (message == WM_COMMAND && LOWORD(wParam) == id) return OnAdvancedButton(ctx, dialog, control, wParam, lParam);
    return 0;
}

// The conflict test of the advanced page's own setting node, as a control of its own
// standing for the page; true when refused.
bool PageNodeRefused(SettingsContext* ctx, DialogRecord* dialog) {
    // The probe is zeroed except for its node, which stays null for a dialog without a symbol key.
    // It lives only for this call, so nothing may keep a pointer to it.
    ControlRecord probe{};
    probe.node = dialog->symbolKey ? const_cast<BYTE*>(StgGetItemNode(ctx, dialog->symbolKey)) : nullptr;
    return UiApplyControlChange(ctx, dialog, &probe, 0, 0) == 1;
}

// PSN_APPLY of a sheet that hosts the advanced dialog.
int OnApply(SettingsContext* ctx, DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    // A sheet sends PSN_APPLY to its pages whether or not they are in front, so the page to
    // refresh has to be asked for and may differ from this one.
    auto current = reinterpret_cast<HWND>(SendMessageW(GetParent(window), PSM_GETCURRENTPAGEHWND, 0, 0));
    DialogRecord* currentPage = UiFindPageByWindow(ctx, current);
    if (PageNodeRefused(ctx, dialog)) {
        UiRefreshPage(ctx, currentPage, 1);
        // The sheet reads its answer from DWLP_MSGRESULT, and only if the dialog procedure reports
        // the message as handled, hence the return of 1. This code stops the apply and keeps the
        // sheet on the page in front.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        return 1;
    }
    // The accepting result is set before the key is asked for, since the matched case leaves with
    // 0 and sets nothing more. A failed re-entry overwrites it below.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR);
    if (DlgConfirmNetworkKey(ctx, dialog)) return 0;
    UiRefreshPage(ctx, currentPage ? currentPage : dialog, 1);
    SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    return 1;
}

int OnAdvancedDialog(SettingsContext* ctx, DialogRecord* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = UiDialogWindow(dialog);
    if (message == WM_NOTIFY && lParam) {
        UiTrackHoverTip(ctx, nullptr, window, 0, 0);
        UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        // A cancelled sheet drops the flag so that it does not lead to a question later about a
        // key that was given up.
        if (code == PSN_RESET) StgClearChange(ctx, DLG_CHANGE_NETWORK_KEY);
        if (code == PSN_APPLY && (StgGetChangeWord(ctx) & DLG_CHANGE_NETWORK_KEY)) return OnApply(ctx, dialog);
        return 0;
    }
    // The modal dialog asks for the key again on OK as the sheet does on apply.
    if (IsButton(message, wParam, IDOK) && (StgGetChangeWord(ctx) & DLG_CHANGE_NETWORK_KEY)) {
        // The conflict test of the OK button comes before the key question, so the user is not
        // asked to type the key for settings that are refused anyway. A dialog without an OK
        // control skips the test.
        ControlRecord* ok = StgFindControlById(ctx, dialog, IDOK);
        if (ok && UiApplyControlChange(ctx, dialog, ok, 0, 0)) return 1;
        // The refresh shows the page after the key field was emptied, and 1 uses up the click so
        // that the dialog stays open. After a match 0 lets OK take its normal course.
        if (!DlgConfirmNetworkKey(ctx, dialog)) {
            UiRefreshPage(ctx, dialog, 1);
            return 1;
        }
        return 0;
    }
    if (IsButton(message, wParam, IDCANCEL)) StgClearChange(ctx, DLG_CHANGE_NETWORK_KEY);
    return 0;
}

}  // namespace

// Without a context, a state, a dialog or the authentication feature each message is left alone. A
// null control means that the message is for the dialog itself, and several cases below separate
// the two by that.
int DlgHandleAuthenticationDialogs(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                                   WPARAM wParam, LPARAM lParam) {
    if (!ctx || !ctx->state || !dialog || !StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0)) return 0;
    switch (dialog->id) {
    case DLGID_DIALOG_AUTHENTICATION:
        if (message == UI_WM_REFUSED) return DlgAuthenticationConflictFocus(ctx, dialog, WORD(wParam));
        if (control) return OnAuthenticationControl(ctx, control, message, wParam);
        if (IsButton(message, wParam, IDOK)) return DlgAuthenticationOk(ctx, dialog);
        return 0;
    case DLGID_DIALOG_ATPASSWORD_INPUT:
        // The re-entry field accepts the same characters as the password field, so whatever could
        // be typed there can be typed again here. The network key's re-entry below keeps to the
        // key field's rule in the same way.
        if (control && control->controlId == CTLID_wdmChkAuthenticationPassword && message == WM_CHAR)
            return StgIsAllowedTextChar(WORD(wParam), kPrintable) ? 0 : 1;
        return 0;
    case DLGID_DIALOG_NETWORK_KEY_INPUT:
        if (control && control->controlId == CTLID_wdmChkAuthenticationNetworkKey && message == WM_CHAR)
            return KeyCharAllowed(wParam) ? 0 : 1;
        return 0;
    case DLGID_ADVANCED:
        if (control) return OnAdvancedControl(ctx, dialog, control, message, wParam, lParam);
        return OnAdvancedDialog(ctx, dialog, message, wParam, lParam);
    default:
        return 0;
    }
}

int DlgAuthenticationConflictFocus(SettingsContext* ctx, DialogRecord* dialog, WORD messageKey) {
    // The key is translated to a message number first. An unknown key gives 0, which matches
    // neither field, so the focus stays where it is, but the refusal still counts as handled.
    const MessageSymbol* message = StgFindMessage(ctx, messageKey);
    WORD text = message ? message->message : 0;
    if (text == kUserNameMessage) Focus(UiDialogWindow(dialog), CTLID_wdmAuthenticationUserName);
    if (text == kPasswordMessage) Focus(UiDialogWindow(dialog), CTLID_wdmAuthenticationPassword);
    return 1;
}

// The steps build on each other: first the conflict test, then the re-entry of the password, and
// only then the hand-over. A return of 1 keeps the dialog open with nothing handed over; 0 lets OK
// go on.
int DlgAuthenticationOk(SettingsContext* ctx, DialogRecord* dialog) {
    if (!ctx || !ctx->state || !dialog) return 0;
    HWND window = UiDialogWindow(dialog);
    ControlRecord* ok = StgFindControlById(ctx, dialog, IDOK);
    if (ok && UiApplyControlChange(ctx, dialog, ok, 0, 0)) return 1;
    bool authentication = StgGetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, nullptr) != 0;
    if (authentication && HasText(ctx, QDV_wdmAuthenticationPassword)) {
        WCHAR password[STG_TEXT_CCH] = {};
        StgReadItemText(ctx, StgFindItem(ctx, QDV_wdmAuthenticationPassword), password);
        int answer = DlgConfirmByReentry(ctx, DLGID_DIALOG_ATPASSWORD_INPUT, QDV_wdmChkAuthenticationPassword, password,
                                         window);
        // The copy is wiped before the answer is looked at, so no way out of this block skips it.
        Wipe(password, STG_TEXT_CCH);
        if (answer != DLG_REENTRY_MATCHED) {
            // Only a mismatch brings up the warning. Any other answer that is not a match empties
            // the field without a message.
            if (answer == DLG_REENTRY_MISMATCH) UiShowWarningBox(ctx, window, kPasswordMismatch, 0);
            DlgClearTextField(ctx, window, CTLID_wdmAuthenticationPassword, QDV_wdmAuthenticationPassword);
            Focus(window, CTLID_wdmAuthenticationPassword);
            return 1;
        }
    }
    // Bit 1 stands for the user name and bit 2 for the password. With a mask of 2, for example,
    // the user name is cleared and the password is sent. All sending has to lie between the begin
    // and end of the session.
    DWORD fields = UiGetAuthenticationFieldMask(ctx, 3);
    JcBeginSession(ctx);
    if (fields & 1) {
        JcSendExtendedCommandsIfEnabled(ctx, JC_MASK_AUTH_USER_NAME);
        StgSetAuthCharsets(ctx, 1);
    } else {
        JcSendEvent(ctx, JC_TYPE_AUTH_USER_NAME);
        DlgClearTextField(ctx, window, CTLID_wdmAuthenticationUserName, QDV_wdmAuthenticationUserName);
    }
    if (fields & 2) {
        JcSendExtendedCommandsIfEnabled(ctx, JC_MASK_AUTH_PASSWORD);
        StgSetAuthCharsets(ctx, 2);
    } else {
        // The order is the reverse of the user name's branch: the field is emptied first and the
        // commands go out after it.
        DlgClearTextField(ctx, window, CTLID_wdmAuthenticationPassword, QDV_wdmAuthenticationPassword);
        JcSendExtendedCommandsIfEnabled(ctx, JC_MASK_AUTH_PASSWORD);
    }
    JcEndSession(ctx);
    return 0;
}

// The result has the opposite sense to the message handlers: 1 means that the caller may go on, 0
// that the key was not confirmed. Callers therefore turn a 0 into a used-up message.
int DlgConfirmNetworkKey(SettingsContext* ctx, DialogRecord* dialog) {
    if (!ctx || !ctx->state || !dialog) return 0;
    // The key is asked for again only with authentication on, secure mode on and a key entered. If
    // one of them is missing, the flag is dropped and the caller goes on.
    bool asked = StgGetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, nullptr) != 0 &&
                 StgGetItemValue(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, nullptr) != 0 &&
                 HasText(ctx, QDV_wdmAuthenticationNetworkKey);
    if (!asked) {
        StgClearChange(ctx, DLG_CHANGE_NETWORK_KEY);
        return 1;
    }
    HWND window = UiDialogWindow(dialog);
    WCHAR key[STG_TEXT_CCH] = {};
    StgReadItemText(ctx, StgFindItem(ctx, QDV_wdmAuthenticationNetworkKey), key);
    int answer =
        DlgConfirmByReentry(ctx, DLGID_DIALOG_NETWORK_KEY_INPUT, QDV_wdmChkAuthenticationNetworkKey, key, window);
    Wipe(key, STG_TEXT_CCH);
    if (answer == DLG_REENTRY_MATCHED) {
        // The flag is cleared after a match but stays raised after a failed re-entry, so the next
        // OK or apply comes back to this function.
        StgClearChange(ctx, DLG_CHANGE_NETWORK_KEY);
        return 1;
    }
    if (answer == DLG_REENTRY_MISMATCH) UiShowWarningBox(ctx, window, kKeyMismatch, 0);
    DlgClearTextField(ctx, window, CTLID_wdmAuthenticationNetworkKey, QDV_wdmAuthenticationNetworkKey);
    // The key field takes the focus where it is shown: on the current page.
    HWND sheet = GetParent(window);
    auto current = reinterpret_cast<HWND>(sheet ? SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) : 0);
    // No current page, as when there is no parent, counts as the field being shown. With another
    // page in front the focus is not moved into a hidden window.
    if (!current || current == window) Focus(window, CTLID_wdmAuthenticationNetworkKey);
    return 0;
}
