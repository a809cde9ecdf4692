// A dialog's controls as a person reads them: labels, kinds, states and values taken
// from the windows with the messages Windows programs read them with.
#include "host/dialog_controls.h"

#include <algorithm>
#include <map>
#include <set>

#include "host/host.h"
#include "platform/win32_listview.h"

namespace host {

namespace {

std::string LowerUtf8(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return lower;
}

std::u16string WindowText(HWND window) {
    std::u16string text(size_t(GetWindowTextLengthW(window)) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

LONG Style(HWND window) { return GetWindowLongW(window, GWL_STYLE); }

bool IsCombo(HWND control) { return IsClass(control, u"ComboBox"); }
bool IsList(HWND control) { return IsClass(control, u"ListBox"); }

// A label of the dialog template: a static text without an id of its own.
bool IsLabel(HWND window) {
    const int id = GetDlgCtrlID(window);
    return IsClass(window, u"Static") && (id == -1 || id == 0xFFFF);
}

// The lock note the driver puts beside a locked control: a picture without an id,
// right after the control among the dialog's windows.
bool HasLockNote(HWND control) {
    HWND next = GetWindow(control, GW_HWNDNEXT);
    return next && IsWindowVisible(next) && IsClass(next, u"Static") && GetDlgCtrlID(next) == 0 &&
           (Style(next) & SS_TYPEMASK) == SS_BITMAP;
}

// A caption as a person reads it: no "&" of a shortcut, no trailing ":" or "...".
std::string Readable(const std::u16string& caption) {
    std::u16string text;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        else if (caption[i] == u'&') continue;
        text += caption[i];
    }
    while (!text.empty() && (text.back() == u' ' || text.back() == u':' || text.back() == u'.')) text.pop_back();
    while (!text.empty() && text.front() == u' ') text.erase(0, 1);
    return Utf8(text);
}

bool OwnCaption(HWND control) {
    if (!IsClass(control, u"Button")) return false;
    return (Style(control) & BS_TYPEMASK) != BS_GROUPBOX;
}

const char* Kind(HWND control) {
    const LONG style = Style(control);
    if (IsClass(control, u"Button")) {
        switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: return "check box";
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return "radio button";
        case BS_GROUPBOX: return "group box";
        default: return "button";
        }
    }
    if (IsCombo(control)) return "drop-down list";
    if (IsList(control)) return "list";
    if (IsClass(control, u"Edit")) return style & ES_READONLY ? "text" : "text field";
    if (IsClass(control, u"Static")) return GetWindowTextLengthW(control) ? "text" : "picture";
    if (IsClass(control, u"ScrollBar")) return style & SBS_VERT ? "spin" : "slider";
    if (IsClass(control, TRACKBAR_CLASSW)) return "trackbar";
    if (IsClass(control, WC_TABCONTROLW)) return "tabs";
    if (IsClass(control, WC_LISTVIEWW)) return "list view";
    if (IsClass(control, WC_TREEVIEWW)) return "tree";
    return "control";
}

std::string State(HWND control) {
    std::string state = IsWindowVisible(control) ? "shown" : "hidden";
    if (!IsWindowEnabled(control)) state += ", greyed";
    if (HasLockNote(control)) state += ", locked";
    return state;
}

std::string Quoted(const std::u16string& text) { return "\"" + Printable(Utf8(text)) + "\""; }

// The value a person reads in the control; "" for a control that shows none.
std::string Value(HWND control) {
    if (IsClass(control, u"Button")) {
        const LONG type = Style(control) & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW || type == BS_GROUPBOX) return "";
        return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? "on" : "off";
    }
    if (IsCombo(control) || IsList(control)) {
        const bool combo = IsCombo(control);
        const LRESULT at = SendMessageW(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
        const std::vector<std::u16string> entries = ListEntries(control);
        if (at < 0) return "none chosen";
        if (size_t(at) < entries.size()) return Quoted(entries[size_t(at)]);
        return "entry " + std::to_string(at + 1);
    }
    if (IsClass(control, u"Edit")) {
        if (Style(control) & ES_PASSWORD) return GetWindowTextLengthW(control) ? "(hidden)" : "\"\"";
        return Quoted(WindowText(control));
    }
    if (IsClass(control, u"ScrollBar")) return std::to_string(GetScrollPos(control, SB_CTL));
    if (IsClass(control, TRACKBAR_CLASSW)) return std::to_string(SendMessageW(control, TBM_GETPOS, 0, 0));
    if (IsClass(control, WC_TABCONTROLW)) {
        const LRESULT at = SendMessageW(control, TCM_GETCURSEL, 0, 0);
        WCHAR text[128] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        if (at < 0 || !SendMessageW(control, TCM_GETITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&item))) return "";
        return Quoted(text);
    }
    if (IsClass(control, WC_LISTVIEWW))
        return std::to_string(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0)) + " rows";
    // A text shows its words (a picture shows none).
    if (IsClass(control, u"Static") && GetWindowTextLengthW(control)) return Quoted(WindowText(control));
    return "";
}

// The dialog of the control-name table that the open dialog is: the one with the most
// controls, all of them in the dialog. 0 when none is.
WORD DialogOf(HWND dialog, const std::vector<ControlName>& names) {
    std::map<WORD, std::pair<int, bool>> seen;  // per dialog: its controls, all present
    for (const ControlName& record : names) {
        auto& [count, all] = seen.try_emplace(record.dialog, 0, true).first->second;
        ++count;
        if (!GetDlgItem(dialog, record.control)) all = false;
    }
    WORD best = 0;
    int most = 0;
    for (const auto& [id, found] : seen)
        if (found.second && found.first > most) best = id, most = found.first;
    return best;
}

// The control's name in the dialog; in a dialog the table does not know, the first
// dialog's name for the id. A known dialog's control without a record has no name:
// OK and Cancel carry the same ids in every dialog, so another dialog's name for them
// would name a command they do not run.
std::string SymbolOf(const std::vector<ControlName>& names, WORD dialogId, WORD control) {
    for (const ControlName& record : names) {
        if (record.control != control) continue;
        if (record.dialog == dialogId || !dialogId) return record.name;
    }
    return "";
}

// The controls of the dialog in their order, labels and lock notes left out.
std::vector<HWND> Controls(HWND dialog) {
    std::vector<HWND> controls;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        if (id > 0 && id < 0xFFFF) controls.push_back(child);
    }
    return controls;
}

// How many single-character edits make one text the other.
size_t Distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

bool SameText(const std::u16string& a, const std::u16string& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

bool IsClass(HWND window, const char16_t* name) {
    WCHAR text[64] = {};
    GetClassNameW(window, text, 64);
    return lstrcmpiW(text, name) == 0;
}

bool KeepsEntryTexts(HWND control) {
    const bool combo = IsCombo(control);
    const LONG style = Style(control);
    const LONG ownerDrawn = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    return !(style & ownerDrawn) || (style & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS));
}

std::vector<std::u16string> ListEntries(HWND control) {
    if (IsClass(control, WC_LISTVIEWW)) {
        // A list view's rows by the text of their first column.
        std::vector<std::u16string> rows;
        const LRESULT count = SendMessageW(control, LVM_GETITEMCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            WCHAR text[256] = {};
            LVITEMW item{};
            item.pszText = text;
            item.cchTextMax = 256;
            SendMessageW(control, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
            rows.push_back(text);
        }
        return rows;
    }
    const bool combo = IsCombo(control);
    if ((!combo && !IsList(control)) || !KeepsEntryTexts(control)) return {};
    std::vector<std::u16string> entries;
    const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0);
        if (length < 0) return {};
        std::u16string text(size_t(length) + 1, u'\0');
        const LRESULT got = SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
        if (got < 0 || got > length) return {};
        text.resize(size_t(got));
        entries.push_back(text);
    }
    return entries;
}

std::string ControlLabel(HWND control) {
    if (OwnCaption(control)) return Readable(WindowText(control));
    HWND before = GetWindow(control, GW_HWNDPREV);
    return before && IsLabel(before) ? Readable(WindowText(before)) : "";
}

WORD ControlIdByLabel(HWND dialog, const std::string& label, std::string* why) {
    const std::u16string wanted = Wide(Readable(Wide(label)));
    // A person reads the labels of the controls shown: a hidden control is found by its
    // label only where no shown one has it (and is then refused as hidden).
    std::set<WORD> shown, hidden;
    for (HWND control : Controls(dialog)) {
        if (wanted.empty() || !SameText(Wide(ControlLabel(control)), wanted)) continue;
        const bool visible = (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
        (visible ? shown : hidden).insert(WORD(GetDlgCtrlID(control)));
    }
    const std::set<WORD>& found = shown.empty() ? hidden : shown;
    if (found.size() > 1) {
        *why = "several controls of the dialog have the label \"" + label + "\" (give the control's id)";
        return 0;
    }
    if (found.empty()) {
        *why = "the dialog has no control " + label;
        return 0;
    }
    return *found.begin();
}

std::string NearestControlNames(HWND dialog, const std::vector<ControlName>& names, const std::string& name) {
    const std::string wanted = LowerUtf8(name);
    const WORD dialogId = DialogOf(dialog, names);
    std::vector<std::pair<size_t, std::string>> near;
    auto consider = [&](const std::string& candidate) {
        if (candidate.empty()) return;
        const std::string lower = LowerUtf8(candidate);
        size_t distance = Distance(wanted, lower);
        // A name that holds the other is near, whatever its length.
        if (lower.find(wanted) != std::string::npos || wanted.find(lower) != std::string::npos)
            distance = std::min<size_t>(distance, 1);
        if (distance > std::max<size_t>(2, wanted.size() / 3)) return;
        for (const auto& seen : near)
            if (seen.second == candidate) return;
        near.emplace_back(distance, candidate);
    };
    for (HWND control : Controls(dialog)) {
        consider(ControlLabel(control));
        consider(SymbolOf(names, dialogId, WORD(GetDlgCtrlID(control))));
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (size_t i = 0; i < near.size() && i < 4; ++i) text += (i ? ", " : "nearest: ") + near[i].second;
    return text;
}

std::string ListControls(HWND dialog, const std::vector<ControlName>& names) {
    const WORD dialogId = DialogOf(dialog, names);
    // The dialog first, by its id among the driver's names (when they tell it) and its title.
    std::string text = "dialog " + (dialogId ? std::to_string(dialogId) : std::string("(id unknown)"));
    const std::string title = Utf8(WindowText(dialog));
    text += (title.empty() ? std::string(" (no title)") : " \"" + Printable(title) + "\"") + "\n";
    for (HWND control : Controls(dialog)) {
        const WORD id = WORD(GetDlgCtrlID(control));
        const std::string label = ControlLabel(control);
        const std::string symbol = SymbolOf(names, dialogId, id);
        text += std::to_string(id) + " ";
        text += label.empty() ? "(no label)" : "\"" + Printable(label) + "\"";
        if (!symbol.empty()) text += " " + symbol;
        text += ": " + std::string(Kind(control)) + ", " + State(control);
        const std::string value = Value(control);
        if (!value.empty()) text += ", value " + value;
        text += "\n";
        const std::vector<std::u16string> entries = ListEntries(control);
        if (entries.empty()) continue;
        text += "    entries:";
        for (size_t i = 0; i < entries.size(); ++i) text += (i ? ", " : " ") + Quoted(entries[i]);
        text += "\n";
    }
    return text;
}

}  // namespace host
