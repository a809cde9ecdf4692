// A person's actions in a dialog of the driver: each is done as Windows does it for a
// person, with the control's own messages and the notification its parent receives.
#include "host/sheet_actions.h"

#include "host/dialog_controls.h"
#include "host/host.h"
#include "platform/win32_listview.h"

namespace host {

namespace {

std::string Named(const SheetAction& action) {
    return action.name.empty() ? "control " + std::to_string(action.control) : "control " + action.name;
}

// The entry whose text is the text: the one with that text exactly, else the one
// entry whose text is the text in another case. -1 with the reason in *why.
LRESULT EntryOf(const SheetAction& action, const std::vector<std::u16string>& entries, std::string* why) {
    const std::u16string wanted = Wide(action.text);
    LRESULT found = -1;
    int matches = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == wanted) return LRESULT(i);
        if (SameText(entries[i], wanted) && matches++ == 0) found = LRESULT(i);
    }
    if (matches == 1) return found;
    *why = Named(action) + (matches ? " has several entries \"" + action.text + "\" in other cases (give one exactly)"
                                    : " has no entry \"" + action.text + "\"");
    std::string list;
    for (size_t i = 0; i < entries.size(); ++i) list += (i ? ", \"" : "\"") + Printable(Utf8(entries[i])) + "\"";
    *why += " (its entries: " + (list.empty() ? std::string("none") : list) + ")";
    return -1;
}

// Chooses the entry whose text is the text, and tells the parent as a selection by
// the person does.
std::string Pick(const SheetAction& action, HWND control, HWND dialog) {
    if (IsClass(control, WC_LISTVIEWW)) {
        // A list view's row, by the text of its first column, is picked by a click
        // on it: the list selects it and tells its parent.
        std::string why;
        const LRESULT i = EntryOf(action, ListEntries(control), &why);
        if (i < 0) return why;
        RECT row{};
        if (!SendMessageW(control, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&row)))
            return Named(action) + " shows no row " + std::to_string(i);
        const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(control, WM_LBUTTONUP, 0, at);
        return "";
    }
    const bool combo = IsClass(control, u"ComboBox");
    if (!combo && !IsClass(control, u"ListBox")) return Named(action) + " is not a list";
    if (!KeepsEntryTexts(control)) return Named(action) + " keeps no texts of its entries";
    std::string why;
    const LRESULT i = EntryOf(action, ListEntries(control), &why);
    if (i < 0) return why;
    RECT entry{};
    if (!combo && SendMessageW(control, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&entry)) != LB_ERR &&
        SendMessageW(control, LB_SETTOPINDEX, WPARAM(i), 0) != LB_ERR &&
        SendMessageW(control, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&entry)) != LB_ERR) {
        // A list box entry is picked by a click on it: the list selects it and tells
        // its parent, and a list that acts on the click (a list of check marks) acts.
        LPARAM at = MAKELPARAM((entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(control, WM_LBUTTONUP, 0, at);
        return "";
    }
    SendMessageW(control, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(i), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(action.control, combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
    return "";
}

// The field takes the focus with its text selected, one character at a time, then
// loses the focus again.
std::string Type(const SheetAction& action, HWND control, HWND dialog) {
    if (!IsClass(control, u"Edit")) return Named(action) + " is not a text field";
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
    for (char16_t c : Wide(action.text)) SendMessageW(control, WM_CHAR, WPARAM(c), 1);
    HWND next = GetNextDlgTabItem(dialog, control, FALSE);
    SetFocus(next && next != control ? next : dialog);
    return "";
}

std::string Check(const SheetAction& action, HWND control) {
    if (!IsClass(control, u"Button")) return Named(action) + " is not a check box or radio button";
    const bool on = action.text == "on";
    const UINT wanted = on ? BST_CHECKED : BST_UNCHECKED;
    if (SendMessageW(control, BM_GETCHECK, 0, 0) != LRESULT(wanted)) SendMessageW(control, BM_CLICK, 0, 0);
    if (SendMessageW(control, BM_GETCHECK, 0, 0) != LRESULT(wanted))
        return Named(action) + " cannot be turned " + action.text + " by a click";
    return "";
}

}  // namespace

HWND SheetPage(HWND window) { return reinterpret_cast<HWND>(SendMessageW(window, PSM_GETCURRENTPAGEHWND, 0, 0)); }

HWND InnermostDialog(HWND sheet) {
    if (IsWindowEnabled(sheet)) return SheetPage(sheet);
    for (HWND w = FindWindowExW(nullptr, nullptr, u"#32770", nullptr); w; w = FindWindowExW(nullptr, w, u"#32770", nullptr)) {
        if (w == sheet || !IsWindowVisible(w) || !IsWindowEnabled(w)) continue;
        if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId()) continue;
        // A sheet that a page opened takes input on its current page.
        HWND page = SheetPage(w);
        return page ? page : w;
    }
    return nullptr;
}

HWND SheetOfPage(HWND dialog) {
    HWND parent = dialog ? GetParent(dialog) : nullptr;
    return parent && SheetPage(parent) == dialog ? parent : nullptr;
}

std::string DoSheetAction(const SheetAction& named, HWND dialog, const std::vector<ControlName>& names) {
    if (!dialog) return "no dialog takes input";
    SheetAction action = named;
    if (!action.name.empty()) {
        // A symbol name first, then the label a person reads beside the control.
        std::string why, byLabel;
        action.control = ControlIdByName(names, action.name, dialog, &why);
        const bool noSymbol = !action.control && why.find("several") == std::string::npos;
        if (noSymbol) action.control = ControlIdByLabel(dialog, action.name, &byLabel);
        if (!action.control) {
            if (!noSymbol) return why;
            if (byLabel.find("several") != std::string::npos) return byLabel;
            const std::string nearest = NearestControlNames(dialog, names, action.name);
            return why + " (" + (nearest.empty() ? "--list names the dialog's controls" : nearest) + ")";
        }
    }
    HWND control = GetDlgItem(dialog, action.control);
    // On a page of a sheet, the buttons a program added to the sheet are at hand as
    // well; its own OK, Cancel, Apply and Help are pressed with --ok and --cancel.
    const bool ownButton = action.control == IDOK || action.control == IDCANCEL || action.control == IDHELP ||
                           action.control == IDC_PS_APPLYNOW;
    if (HWND frame = control || ownButton ? nullptr : SheetOfPage(dialog)) {
        control = GetDlgItem(frame, action.control);
        if (control) dialog = frame;
    }
    if (!control) return "the dialog has no " + Named(action);
    if (!IsWindowVisible(control)) return Named(action) + " is hidden";
    if (!IsWindowEnabled(control)) return Named(action) + " is disabled";
    switch (action.kind) {
    case SheetAction::Click:
        SendMessageW(control, BM_CLICK, 0, 0);
        return "";
    case SheetAction::Pick:
        return Pick(action, control, dialog);
    case SheetAction::Type:
        return Type(action, control, dialog);
    case SheetAction::Check:
        return Check(action, control);
    default:
        return "not an action on a control";
    }
}

}  // namespace host
