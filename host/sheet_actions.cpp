// A person's actions in a dialog of the driver: each is done as Windows does it for a
// person, with the control's own messages and the notification its parent receives.
#include "host/sheet_actions.h"

#include "host/host.h"

namespace host {

namespace {

std::string Named(const SheetAction& action) {
    return action.name.empty() ? "control " + std::to_string(action.control) : "control " + action.name;
}

std::u16string ClassOf(HWND window) {
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

bool SameClass(const std::u16string& a, const char16_t* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? char16_t(a[i] + 32) : a[i];
        char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? char16_t(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

// The text of entry i of a list or combo box; false when it cannot be read whole.
bool EntryText(HWND list, bool combo, LRESULT i, std::u16string* text) {
    LRESULT length = SendMessageW(list, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0);
    if (length < 0) return false;
    std::u16string buffer(size_t(length) + 1, u'\0');
    LRESULT got = SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer.data()));
    if (got < 0 || got > length) return false;
    buffer.resize(size_t(got));
    *text = buffer;
    return true;
}

// Chooses the entry whose text is the text, and tells the parent as a selection by
// the person does.
std::string Pick(const SheetAction& action, HWND control, HWND dialog) {
    const std::u16string kind = ClassOf(control);
    const bool combo = SameClass(kind, u"ComboBox");
    if (!combo && !SameClass(kind, u"ListBox")) return Named(action) + " is not a list";
    // An owner-drawn list that keeps no texts holds only its entries' values: there is
    // no text to read.
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const LONG ownerDrawn = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    if ((style & ownerDrawn) && !(style & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS)))
        return Named(action) + " keeps no texts of its entries";
    const std::u16string wanted = Wide(action.text);
    LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::u16string text;
        if (!EntryText(control, combo, i, &text) || text != wanted) continue;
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
    return Named(action) + " has no entry \"" + action.text + "\"";
}

// The field takes the focus with its text selected, one character at a time, then
// loses the focus again.
std::string Type(const SheetAction& action, HWND control, HWND dialog) {
    if (!SameClass(ClassOf(control), u"Edit")) return Named(action) + " is not a text field";
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
    for (char16_t c : Wide(action.text)) SendMessageW(control, WM_CHAR, WPARAM(c), 1);
    HWND next = GetNextDlgTabItem(dialog, control, FALSE);
    SetFocus(next && next != control ? next : dialog);
    return "";
}

std::string Check(const SheetAction& action, HWND control) {
    if (!SameClass(ClassOf(control), u"Button")) return Named(action) + " is not a check box or radio button";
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
        std::string why;
        action.control = ControlIdByName(names, action.name, dialog, &why);
        if (!action.control) return why;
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
