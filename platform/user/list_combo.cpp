// The LISTBOX and COMBOBOX controls: one list of entries (text, item data,
// selection) serves both; the combo box shows its list as a dropped part.
// A program's selection (LB_SETCURSEL, CB_SETCURSEL) notifies nobody; a
// person's pick does.
#include <algorithm>

#include "platform/user/control_internal.h"

namespace plat::user {

namespace {

// Keeps a list of entries and lets two window procedures show it. Both start with ListPrologue,
// which answers the font messages and, through CommonMessage and a table of message numbers, the
// messages the two controls share; the rest is handled in ListBoxProc or ComboProc. WM_CREATE
// measures the item height that hit testing, drawing and scrolling divide by. In the list box,
// changes to the rows are followed by UpdateScroll, which fits top and the bar to the entries. A
// person's choice goes through UserSelect or ComboPick, which notify the parent.
struct Entry {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

struct ListData : ControlBase {
    std::vector<Entry> entries;
    // An index into entries, or -1 for no selection. Inserting and deleting move it so that it
    // stays with the same entry.
    int cursel = -1;
    // The index of the first entry shown. ClampTop keeps it on the first entry of a column in a
    // multi-column list.
    int top = 0;
    // Zero until WM_CREATE has measured it; ItemAt finds nothing before then.
    int itemHeight = 0;
    int columnWidth = 0;
    bool focused = false;
    // List box: the bars it was made with (WS_VSCROLL, WS_HSCROLL for a multi-column
    // list), whether it keeps a bar it does not need (LBS_DISABLENOSCROLL), and a guard
    // while the bars are brought in step.
    bool vscroll = false, hscroll = false, keepBars = false, scrolling = false;
    // Combo box.
    bool dropped = false;
    // The height the combo box was created with, kept because the window itself is made smaller.
    int droppedHeight = 0;
    // Zero means that no height of its own was given, and the item height is used instead.
    int fieldHeight = 0;
};

bool OwnerDraw(DWORD style, bool combo) {
    // The combo flag picks the set of constants because the style bits of the two controls overlap
    // and the same bit can mean different things.
    return combo ? (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0
                 : (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
bool HasStrings(DWORD style, bool combo) {
    // A list the control draws itself needs text to draw, so it has strings in any case. An
    // owner-drawn one has them only if its style asks; otherwise an entry carries just its item
    // data.
    return !OwnerDraw(style, combo) || (style & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS));
}
bool Sorted(DWORD style, bool combo) { return (style & (combo ? CBS_SORT : LBS_SORT)) != 0; }

// Answers for errors of both controls (LB_ERR equals CB_ERR).
constexpr LRESULT kErr = -1;
constexpr LRESULT kErrSpace = -2;

int Count(const ListData& d) { return int(d.entries.size()); }

// Sends WM_DELETEITEM for an entry with item data, as Windows does.
void DeleteNotice(HWND h, const Window& w, bool combo, int index, const Entry& e) {
    // Nothing is sent without a parent, nor for an entry of an ordinary list whose item data is
    // zero, as there is nothing for the parent to release.
    if (!w.parent || (!e.data && !OwnerDraw(w.style, combo))) return;
    DELETEITEMSTRUCT di{UINT(combo ? ODT_COMBOBOX : ODT_LISTBOX), UINT(w.id), UINT(index), h, e.data};
    SendMessageW(w.parent, WM_DELETEITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&di));
}

int Rows(HWND h, const ListData& d) {
    RECT r;
    GetClientRect(h, &r);
    // Counts whole rows: a height of 100 with items of 16 gives 6. The result is at least 1, since
    // callers divide by it.
    return std::max(1, int(r.bottom - r.top) / std::max(1, d.itemHeight));
}

// The entry at a client point, or -1.
int ItemAt(HWND h, const Window& w, const ListData& d, POINT p) {
    if (d.itemHeight <= 0) return -1;
    int row = int(p.y) / d.itemHeight;
    int index = d.top + row;
    if (w.style & LBS_MULTICOLUMN) {
        int col = d.columnWidth > 0 ? int(p.x) / d.columnWidth : 0;
        // Entries run down a column and then on to the next. With 6 rows, columns 96 wide, items
        // 16 high and top at 6, the point (100, 20) is column 1, row 1, so index 6 + 1 * 6 + 1 =
        // 13.
        index = d.top + col * Rows(h, d) + row;
    }
    return index >= 0 && index < Count(d) ? index : -1;
}

RECT ItemRect(HWND h, const Window& w, const ListData& d, int index) {
    RECT client;
    GetClientRect(h, &client);
    // The reverse of ItemAt, counted from the first entry shown. Index 13 with top at 6 and 6 rows
    // gives rel 7, so column 1, row 1, and with columns of 96 and items of 16 the rectangle 96,
    // 16, 192, 32.
    int rel = index - d.top;
    if (w.style & LBS_MULTICOLUMN) {
        int rows = Rows(h, d);
        int col = rel / rows, row = rel % rows;
        return RECT{col * d.columnWidth, row * d.itemHeight, (col + 1) * d.columnWidth, (row + 1) * d.itemHeight};
    }
    return RECT{0, rel * d.itemHeight, client.right, (rel + 1) * d.itemHeight};
}

void DrawEntry(HWND h, HDC dc, const Window& w, ListData& d, bool combo, int index, RECT r, UINT action, UINT extraState) {
    // In a list of multiple selection the entry's own flag counts, elsewhere being the current
    // entry does. An index outside the list, such as the -1 of an empty combo box, is not selected
    // and touches no entry.
    bool selected = index >= 0 && index < Count(d) &&
                    ((w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) && !combo ? d.entries[size_t(index)].selected
                                                                               : index == d.cursel);
    // A closed combo box's selection field shows its entry selected only while the
    // combo box has the focus.
    if (extraState & ODS_COMBOBOXEDIT) selected = selected && d.focused;
    UINT state = (selected ? ODS_SELECTED : 0) | (d.focused && index == d.cursel ? ODS_FOCUS : 0) |
                 (IsWindowEnabled(h) ? 0 : ODS_DISABLED) | extraState;
    // The parent draws the whole entry, highlight included, so the function ends after the
    // message. An index of -1 is passed on as UINT(-1) with item data 0, which lets the parent
    // draw an empty field.
    if (OwnerDraw(w.style, combo)) {
        DRAWITEMSTRUCT di{UINT(combo ? ODT_COMBOBOX : ODT_LISTBOX),
                          UINT(w.id),
                          UINT(index),
                          action,
                          state,
                          h,
                          dc,
                          r,
                          index >= 0 && index < Count(d) ? d.entries[size_t(index)].data : 0};
        if (w.parent) SendMessageW(w.parent, WM_DRAWITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&di));
        return;
    }
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // There is no text to draw for an empty field.
    if (index < 0 || index >= Count(d)) return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(!IsWindowEnabled(h) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT t = r;
    t.left += 2;
    const std::u16string& s = d.entries[size_t(index)].text;
    DrawTextW(dc, s.c_str(), int(s.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void MeasureOnCreate(HWND h, const Window& w, ListData& d, bool combo) {
    int fh = FontHeight(h, d.font);
    // The font's height is enough for an ordinary list. For an owner-drawn one it is also the
    // proposal that stands if the parent leaves the structure as it is.
    d.itemHeight = fh;
    if (!OwnerDraw(w.style, combo) || !w.parent) return;
    // An owner-drawn fixed list asks its parent for the item size while it is created.
    RECT r;
    GetClientRect(h, &r);
    if (combo) {
        // A combo box asks twice: item -1 stands for the selection field, and item 0 below for the
        // entries of the list.
        MEASUREITEMSTRUCT field{ODT_COMBOBOX, UINT(w.id), UINT(-1), UINT(r.right), UINT(fh), 0};
        SendMessageW(w.parent, WM_MEASUREITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&field));
        d.fieldHeight = int(field.itemHeight);
    }
    MEASUREITEMSTRUCT mi{UINT(combo ? ODT_COMBOBOX : ODT_LISTBOX), UINT(w.id), 0, UINT(r.right), UINT(fh), 0};
    SendMessageW(w.parent, WM_MEASUREITEM, WPARAM(w.id), reinterpret_cast<LPARAM>(&mi));
    // Raised to 1 at least, because rows are counted by dividing by it.
    d.itemHeight = std::max(1, int(mi.itemHeight));
}

LRESULT Insert(HWND h, const Window& w, ListData& d, bool combo, int index, LPARAM lParam, bool sortable) {
    // Refuses before anything has changed, so the list is as it was.
    if (plat::AllocationShouldFail()) return kErrSpace;
    Entry e;
    if (HasStrings(w.style, combo)) {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        e.text = text ? text : u"";
    } else {
        e.data = ULONG_PTR(lParam);
    }
    // An index equal to the count is allowed and appends, like -1.
    if (index < -1 || index > Count(d)) return kErr;
    if (index == -1) index = Count(d);
    // Sorting sets aside the index asked for. It applies to the add message alone; the insert
    // message passes false and keeps the caller's place.
    if (sortable && Sorted(w.style, combo) && HasStrings(w.style, combo)) {
        // Inserted messages can leave the list out of order, so the place is searched from the
        // front and not by halving. Equal entries are passed over: "Apple" added to "apple",
        // "pear" goes to index 1, behind its equal.
        index = 0;
        while (index < Count(d) && lstrcmpiW(d.entries[size_t(index)].text.c_str(), e.text.c_str()) <= 0) ++index;
    }
    d.entries.insert(d.entries.begin() + index, std::move(e));
    // The entry that was current has moved down by one: with cursel 2 an insert at 2 makes it 3.
    // No selection, -1, is below any index and stays.
    if (d.cursel >= index) ++d.cursel;
    InvalidateRect(h, nullptr, TRUE);
    return index;
}

LRESULT GetText(const Window& w, const ListData& d, bool combo, int index, LPWSTR out) {
    if (index < 0 || index >= Count(d)) return kErr;
    const Entry& e = d.entries[size_t(index)];
    if (!HasStrings(w.style, combo)) {
        // Without strings the "text" of an entry is its item data.
        if (out) *reinterpret_cast<ULONG_PTR*>(out) = e.data;
        // The size in bytes is the answer here, where an entry with strings answers its length in
        // characters.
        return sizeof(ULONG_PTR);
    }
    if (out) {
        // The message carries no buffer size. The caller must have room for the length plus the
        // terminator, which it can learn from the text length message.
        std::copy(e.text.begin(), e.text.end(), out);
        out[e.text.size()] = 0;
    }
    return LRESULT(e.text.size());
}

LRESULT Find(const ListData& d, int after, LPCWSTR text, bool exact) {
    if (!text) return kErr;
    // Both sides are put in upper case, so the search ignores case.
    std::u16string want = plat::UpperCase(text);
    int n = Count(d);
    // Looks at each entry once, starting behind after and going round the end. With 4 entries and
    // after = 2 the order is 3, 0, 1, 2, so the starting entry comes last; after = -1 starts at 0.
    // An empty list skips the loop, so n is never a divisor of zero.
    for (int i = 1; i <= n; ++i) {
        int k = (after + i) % n;
        // The remainder is negative for a negative sum. For after = -3 and i = 1 with 4 entries it
        // is -2, which becomes 2.
        if (k < 0) k += n;
        std::u16string have = plat::UpperCase(d.entries[size_t(k)].text);
        // Without exact, the beginning of the entry has to match; an entry shorter than the wanted
        // text does not, and an empty wanted text matches the first entry looked at.
        if (exact ? have == want : have.compare(0, want.size(), want) == 0) return k;
    }
    return kErr;
}

// The messages both controls answer the same way, with their own numbers.
struct Codes {
    // Filled by position in the two tables below. The fields share one type, so a pair in the
    // wrong order would still compile and answer the wrong message; a new field needs its number
    // at the same place in both.
    UINT add, insert, remove, reset, setSel, getSel, getText, getTextLen, count, getData, setData, find, findExact,
        selectString, setHeight, getHeight;
};
const Codes kList{LB_ADDSTRING,    LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT,      LB_SETCURSEL,
                  LB_GETCURSEL,    LB_GETTEXT,      LB_GETTEXTLEN,   LB_GETCOUNT,          LB_GETITEMDATA,
                  LB_SETITEMDATA,  LB_FINDSTRING,   LB_FINDSTRINGEXACT, LB_SELECTSTRING,   LB_SETITEMHEIGHT,
                  LB_GETITEMHEIGHT};
const Codes kCombo{CB_ADDSTRING,   CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,      CB_SETCURSEL,
                   CB_GETCURSEL,   CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_GETCOUNT,          CB_GETITEMDATA,
                   CB_SETITEMDATA, CB_FINDSTRING,   CB_FINDSTRINGEXACT, CB_SELECTSTRING,   CB_SETITEMHEIGHT,
                   CB_GETITEMHEIGHT};

bool CommonMessage(HWND h, Window& w, ListData& d, bool combo, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* out) {
    const Codes& c = combo ? kCombo : kList;
    // Cut to 32 bits and signed, so that -1 arrives as -1 however the caller widened it.
    int index = int(INT(wParam));
    if (msg == c.add) {
        *out = Insert(h, w, d, combo, -1, lParam, true);
    } else if (msg == c.insert) {
        *out = Insert(h, w, d, combo, index, lParam, false);
    } else if (msg == c.remove) {
        if (index < 0 || index >= Count(d)) {
            *out = kErr;
        } else {
            // Copied before the erase because the notice still needs its item data.
            Entry e = d.entries[size_t(index)];
            d.entries.erase(d.entries.begin() + index);
            if (d.cursel == index) d.cursel = -1;
            else if (d.cursel > index) --d.cursel;
            // Sent after the entry is gone and cursel is right again, so a parent that asks the
            // list from its handler gets the new state.
            DeleteNotice(h, w, combo, index, e);
            InvalidateRect(h, nullptr, TRUE);
            *out = Count(d);
        }
    } else if (msg == c.reset) {
        std::vector<Entry> old;
        // The list is emptied before the notices go out. A parent that calls back finds no
        // entries, and the loop runs over a vector such calls cannot change.
        old.swap(d.entries);
        d.cursel = -1;
        d.top = 0;
        for (size_t i = 0; i < old.size(); ++i) DeleteNotice(h, w, combo, int(i), old[i]);
        InvalidateRect(h, nullptr, TRUE);
        *out = combo ? CB_ERR + 1 : 0;  // CB_OKAY / LB_OKAY
    } else if (msg == c.setSel) {
        if (index < -1 || index >= Count(d)) {
            *out = kErr;
        } else {
            // An index of -1 clears the selection and still answers the error value, as Windows
            // does; the change has been made all the same.
            d.cursel = index;
            InvalidateRect(h, nullptr, TRUE);
            *out = index == -1 ? kErr : index;
        }
    } else if (msg == c.getSel) {
        *out = d.cursel;
    } else if (msg == c.getText) {
        *out = GetText(w, d, combo, index, reinterpret_cast<LPWSTR>(lParam));
    } else if (msg == c.getTextLen) {
        *out = index < 0 || index >= Count(d) ? kErr
               : HasStrings(w.style, combo)    ? LRESULT(d.entries[size_t(index)].text.size())
                                               : LRESULT(sizeof(ULONG_PTR));
    } else if (msg == c.count) {
        *out = Count(d);
    } else if (msg == c.getData) {
        *out = index < 0 || index >= Count(d) ? kErr : LRESULT(d.entries[size_t(index)].data);
    } else if (msg == c.setData) {
        if (index < 0 || index >= Count(d)) {
            *out = kErr;
        } else {
            d.entries[size_t(index)].data = ULONG_PTR(lParam);
            *out = TRUE;
        }
    } else if (msg == c.find || msg == c.findExact) {
        *out = Count(d) ? Find(d, index, reinterpret_cast<LPCWSTR>(lParam), msg == c.findExact) : kErr;
    } else if (msg == c.selectString) {
        *out = Count(d) ? Find(d, index, reinterpret_cast<LPCWSTR>(lParam), false) : kErr;
        // A failed search keeps the selection as it was.
        if (*out != kErr) {
            d.cursel = int(*out);
            InvalidateRect(h, nullptr, TRUE);
        }
    } else if (msg == c.setHeight) {
        // Heights from 1 to 255 are taken, so the item height cannot become zero.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) {
            *out = kErr;
        } else {
            // For a combo box index -1 names the selection field. Any other index sets the one
            // height that all entries share.
            if (!combo || index != -1) d.itemHeight = LOWORD(lParam);
            else d.fieldHeight = LOWORD(lParam);
            *out = 0;
        }
    } else if (msg == c.getHeight) {
        *out = combo && index == -1 ? (d.fieldHeight ? d.fieldHeight : d.itemHeight) : d.itemHeight;
    } else {
        return false;
    }
    return true;
}

// The entry an arrow, Home or End key moves the selection to; false for other keys.
bool StepIndex(const ListData& d, WPARAM vk, int* index) {
    int i = d.cursel;
    // With nothing selected, cursel -1, both Up and Down go to entry 0. At either end the index
    // stays, so the caller has to compare it with cursel to see whether it moved. In an empty list
    // Down and End give -1.
    if (vk == VK_UP || vk == VK_LEFT) i = std::max(0, i - 1);
    else if (vk == VK_DOWN || vk == VK_RIGHT) i = std::min(Count(d) - 1, i + 1);
    else if (vk == VK_HOME) i = 0;
    else if (vk == VK_END) i = Count(d) - 1;
    else return false;
    *index = i;
    return true;
}

// What both procedures do first: their data, the font messages and the
// messages of the shared list; true when the message is answered.
bool ListPrologue(HWND h, bool combo, UINT msg, WPARAM wParam, LPARAM lParam, ListData** d, WindowPtr* w, LRESULT* r) {
    *d = DataOf<ListData>(h);
    *w = Peek(h);
    *r = 0;
    // True with a null in *d or *w: the message counts as answered with 0, and a caller that goes
    // on working after a true result must test both first.
    if (!*d || !*w) return true;
    if (HandleFontMessages(*d, h, msg, wParam, lParam, r)) {
        // Rows of ordinary text follow the font. An owner-drawn list keeps the height its parent
        // gave.
        if (msg == WM_SETFONT && !OwnerDraw((*w)->style, combo)) (*d)->itemHeight = FontHeight(h, (*d)->font);
        return true;
    }
    return CommonMessage(h, **w, **d, combo, msg, wParam, lParam, r);
}

// ---- List box ----

// The columns of a multi-column list that its client area shows whole (at least one).
int VisibleColumns(HWND h, const ListData& d) {
    RECT r;
    GetClientRect(h, &r);
    // For example, a width of 200 with columns of 96 shows 2 whole columns.
    return std::max(1, int(r.right - r.left) / std::max(1, d.columnWidth));
}

// The first entry shown, kept where a full page can follow it: a list of rows shows no
// room after its last entry, a multi-column list starts a column.
void ClampTop(HWND h, const Window& w, ListData& d) {
    const int rows = Rows(h, d);
    if (w.style & LBS_MULTICOLUMN) {
        // Rounded up, as a partly filled column is a column too: 20 entries in 6 rows make (20 +
        // 5) / 6 = 4.
        const int columns = (Count(d) + rows - 1) / rows;
        // Works in columns and goes back to entries below. With those 4 columns, 2 of them visible
        // and top at 18, column 3 is brought back to 2, so top becomes 12.
        const int first = std::min(d.top / rows, std::max(0, columns - VisibleColumns(h, d)));
        d.top = std::max(0, first) * rows;
    } else {
        // With 20 entries and 6 rows top is at most 14. A list shorter than its page gives a
        // negative limit, and the outer max makes that 0.
        d.top = std::max(0, std::min(d.top, Count(d) - rows));
    }
}

// Keeps the list's own bar in step with its entries: a list of rows counts entries and
// shows a page of rows, a multi-column list counts columns. A bar the entries do not
// need goes away, unless the list keeps it disabled. Showing or hiding a bar changes the
// room the entries have, so the count is made again until it holds.
void UpdateScroll(HWND h, const Window& w, ListData& d) {
    const bool multi = (w.style & LBS_MULTICOLUMN) != 0;
    // A bar the list was not made with is left alone, and top is then not clamped here either. The
    // guard ends a call that comes back through WM_SIZE while the bar is being set.
    if (d.scrolling || !(multi ? d.hscroll : d.vscroll)) return;
    d.scrolling = true;
    // Usually ends as soon as the client area stays the same. The limit of 3 stops a list where
    // the bar's coming and going would each call for the other.
    for (int pass = 0; pass < 3; ++pass) {
        RECT before;
        GetClientRect(h, &before);
        ClampTop(h, w, d);
        const int rows = Rows(h, d);
        SCROLLINFO si{sizeof si, UINT(SIF_RANGE | SIF_PAGE | SIF_POS | (d.keepBars ? SIF_DISABLENOSCROLL : 0)), 0,
                      0, 0, 0, 0};
        if (multi) {
            // Positions are columns here, from 0 to the last one; for 20 entries in 6 rows the
            // range ends at 3. An empty list would give -1 and is held at 0.
            si.nMax = std::max(0, (Count(d) + rows - 1) / rows - 1);
            si.nPage = UINT(VisibleColumns(h, d));
            si.nPos = d.top / rows;
        } else {
            // The range ends at the last entry. With 20 entries and a page of 6 the thumb stops at
            // 19 - 6 + 1 = 14, which is also the highest top that ClampTop allows.
            si.nMax = std::max(0, Count(d) - 1);
            si.nPage = UINT(rows);
            si.nPos = d.top;
        }
        SetWindowScrollInfo(h, multi ? SB_HORZ : SB_VERT, si, true);
        RECT after;
        GetClientRect(h, &after);
        // No bar appeared or went, so the rows and columns just counted are still right.
        if (EqualRect(&before, &after)) break;
    }
    d.scrolling = false;
}

// Scrolls the list so that the entry shows whole.
void ShowEntry(HWND h, const Window& w, ListData& d, int index) {
    // An index of -1, as when the selection is cleared, scrolls nothing.
    if (index < 0 || index >= Count(d)) return;
    const int rows = Rows(h, d);
    const int old = d.top;
    if (w.style & LBS_MULTICOLUMN) {
        // Moves by as few columns as will do. With 6 rows and 2 columns shown from the first,
        // index 20 is in column 3, so top becomes (3 - 2 + 1) * 6 = 12 and the entry stands in the
        // last whole column.
        const int column = index / rows, first = d.top / rows, shown = VisibleColumns(h, d);
        if (column < first) d.top = column * rows;
        else if (column >= first + shown) d.top = (column - shown + 1) * rows;
    } else if (index < d.top) {
        d.top = index;
    } else if (index >= d.top + rows) {
        // Puts the entry on the last whole row: index 10 with 6 rows makes top 5. The bar is not
        // touched here, so callers run UpdateScroll afterwards.
        d.top = index - rows + 1;
    }
    if (d.top != old) InvalidateRect(h, nullptr, TRUE);
}

// The list moved by its bar: by rows, or by columns in a multi-column list.
void ScrollBy(HWND h, const Window& w, ListData& d, WORD code, int thumb) {
    const bool multi = (w.style & LBS_MULTICOLUMN) != 0;
    const int rows = Rows(h, d);
    // The thumb and the line steps count in units, a whole column of entries in a multi-column
    // list. Thumb position 2 with 6 rows is therefore entry 12.
    const int unit = multi ? rows : 1;
    // A page in a list of rows is one row short, so one row stays in sight: 6 rows move by 5. A
    // single row still moves by 1.
    const int page = multi ? VisibleColumns(h, d) * rows : std::max(1, rows - 1);
    int top = d.top;
    switch (code) {
    case SB_LINEUP: top -= unit; break;
    case SB_LINEDOWN: top += unit; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = thumb * unit; break;
    case SB_TOP: top = 0; break;
    // Beyond the last entry on purpose; the clamping below brings it back to the last full page.
    case SB_BOTTOM: top = Count(d); break;
    default: return;
    }
    const int old = d.top;
    d.top = std::max(0, top);
    UpdateScroll(h, w, d);
    // UpdateScroll returns early for a list without its own bar, so top is clamped here as well.
    // Only then is it compared with the old one, which saves a repaint at either end.
    ClampTop(h, w, d);
    if (d.top != old) InvalidateRect(h, nullptr, TRUE);
}

// Messages after which the rows or the selection a list shows may have moved.
bool MovesRows(UINT msg) {
    // ListBoxProc runs UpdateScroll after these. A new shared message that adds, removes or
    // resizes rows belongs here too, or the bar falls behind.
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_SETCURSEL:
    case LB_SELECTSTRING:
    case LB_SETITEMHEIGHT:
    case WM_SETFONT:
        return true;
    default:
        return false;
    }
}

// A person's choice of an entry: selects it and, with LBS_NOTIFY, tells the parent.
void UserSelect(HWND h, Window& w, ListData& d, int index) {
    if (index < 0 || index >= Count(d)) return;
    bool multi = (w.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    // In a list of multiple selection a click switches the entry's flag, so something changes even
    // when the same entry is chosen again.
    bool changed = d.cursel != index || multi;
    if (multi) d.entries[size_t(index)].selected = !d.entries[size_t(index)].selected;
    d.cursel = index;
    InvalidateRect(h, nullptr, FALSE);
    // Sent last, when the flag and cursel hold their new values, so a parent that asks for the
    // selection in its handler reads the new one.
    if (changed && (w.style & LBS_NOTIFY)) NotifyParent(h, LBN_SELCHANGE);
}

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListData* d;
    WindowPtr w;
    LRESULT r;
    if (ListPrologue(h, false, msg, wParam, lParam, &d, &w, &r)) {
        // A selection a program makes scrolls into view, as a person's does.
        if (d && w && MovesRows(msg)) {
            // A failed call leaves the view where it is. The entry is brought into view before the
            // bar takes its position from top.
            if ((msg == LB_SETCURSEL || msg == LB_SELECTSTRING) && r != kErr) ShowEntry(h, *w, *d, d->cursel);
            UpdateScroll(h, *w, *d);
        }
        return r;
    }
    switch (msg) {
    case WM_CREATE:
        // The item height comes first and the bar flags next, as UpdateScroll needs both: it
        // divides by the one and returns at once without the other.
        MeasureOnCreate(h, *w, *d, false);
        // Columns are 96 wide until LB_SETCOLUMNWIDTH sets another width.
        d->columnWidth = 16 * 6;
        d->vscroll = (w->style & WS_VSCROLL) != 0;
        d->hscroll = (w->style & WS_HSCROLL) != 0;
        d->keepBars = (w->style & LBS_DISABLENOSCROLL) != 0;
        // The bar across the list's direction has nothing to move: a multi-column list
        // scrolls by columns only, a list of rows keeps no width beyond its own.
        ShowWindowScrollBar(h, (w->style & LBS_MULTICOLUMN) ? SB_VERT : SB_HORZ, false);
        UpdateScroll(h, *w, *d);
        return 0;
    case WM_SIZE:
        UpdateScroll(h, *w, *d);
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The bar of the list's direction moves it; the other has nothing to move.
        if ((msg == WM_HSCROLL) == ((w->style & LBS_MULTICOLUMN) != 0))
            ScrollBy(h, *w, *d, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NCDESTROY:
        // The parent gets its last chance to release item data while the entries are still in
        // place.
        for (size_t i = 0; i < d->entries.size(); ++i) DeleteNotice(h, *w, false, int(i), d->entries[i]);
        d->entries.clear();
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_GETTOPINDEX:
        return d->top;
    case LB_SETTOPINDEX:
        // The max with 1 lets an empty list accept 0, the top it already has.
        if (int(wParam) < 0 || int(wParam) >= std::max(1, Count(*d))) return kErr;
        d->top = int(wParam);
        // May move the wanted index back so that a full page can follow it.
        UpdateScroll(h, *w, *d);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_SETCOLUMNWIDTH:
        d->columnWidth = int(wParam);
        UpdateScroll(h, *w, *d);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMRECT: {
        int index = int(INT(wParam));
        // Index 0 is answered in an empty list too, with the place a first entry would take.
        if (index < 0 || (index >= Count(*d) && index != 0)) return kErr;
        if (lParam) *reinterpret_cast<RECT*>(lParam) = ItemRect(h, *w, *d, index);
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        int index = ItemAt(h, *w, *d, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The high word tells whether the point missed the entries. In a list of 5 a point below
        // them answers 4 with a high word of 1.
        return index < 0 ? MAKELRESULT(std::max(0, Count(*d) - 1), 1) : MAKELRESULT(index, 0);
    }
    case LB_SETSEL: {
        // This message has its index in lParam and the new state in wParam. An index of -1 sets or
        // clears all entries.
        int index = int(INT(lParam));
        if (!(w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) return kErr;
        if (index == -1)
            for (auto& e : d->entries) e.selected = wParam != 0;
        else if (index >= 0 && index < Count(*d))
            d->entries[size_t(index)].selected = wParam != 0;
        else
            return kErr;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETSEL: {
        int index = int(INT(wParam));
        if (index < 0 || index >= Count(*d)) return kErr;
        return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? d->entries[size_t(index)].selected : index == d->cursel;
    }
    case LB_GETSELCOUNT: {
        if (!(w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) return kErr;
        return std::count_if(d->entries.begin(), d->entries.end(), [](const Entry& e) { return e.selected; });
    }
    case WM_SETFOCUS:
        d->focused = true;
        InvalidateRect(h, nullptr, FALSE);
        if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        d->focused = false;
        InvalidateRect(h, nullptr, FALSE);
        if (w->style & LBS_NOTIFY) NotifyParent(h, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(h);
        int index = ItemAt(h, *w, *d, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The first click of the pair came as WM_LBUTTONDOWN and made the selection. Selecting
        // again would switch the entry off in a list of multiple selection.
        if (msg == WM_LBUTTONDBLCLK) {
            if (index >= 0 && (w->style & LBS_NOTIFY)) NotifyParent(h, LBN_DBLCLK);
            return 0;
        }
        UserSelect(h, *w, *d, index);
        return 0;
    }
    case WM_KEYDOWN: {
        int index = 0;
        if (!StepIndex(*d, wParam, &index)) return DefWindowProcW(h, msg, wParam, lParam);
        // The entry is brought into view before the parent hears of the selection.
        ShowEntry(h, *w, *d, index);
        UpdateScroll(h, *w, *d);
        // At the end of the list the index does not move. Calling UserSelect then would still
        // switch the entry and notify the parent in a list of multiple selection.
        if (index != d->cursel) UserSelect(h, *w, *d, index);
        return 0;
    }
    case WM_ERASEBKGND:
        // WM_PAINT fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT client;
        GetClientRect(h, &client);
        HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORLISTBOX);
        FillRect(dc, &client, brush);
        HGDIOBJ old = SelectControlFont(h, dc, d->font);
        // Starts at the first entry shown, as those before it lie outside the client area.
        for (int i = d->top; i < Count(*d); ++i) {
            RECT ir = ItemRect(h, *w, *d, i);
            if (ir.top >= client.bottom || ir.left >= client.right) {
                // In a list of rows the first entry below the bottom ends the loop. In a
                // multi-column list the next column starts at the top again, so just this entry is
                // passed over until a column lies beyond the right edge.
                if (!(w->style & LBS_MULTICOLUMN) || ir.left >= client.right) break;
                continue;
            }
            DrawEntry(h, dc, *w, *d, false, i, ir, ODA_DRAWENTIRE, 0);
        }
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// ---- Combo box ----

void ComboPick(HWND h, Window& w, ListData& d, int index) {
    (void)w;
    if (index < 0 || index >= Count(d)) return;
    // Noted before cursel is overwritten; picking the current entry again closes the list but
    // sends no CBN_SELCHANGE.
    bool changed = d.cursel != index;
    d.cursel = index;
    InvalidateRect(h, nullptr, FALSE);
    if (d.dropped) {
        NotifyParent(h, CBN_SELENDOK);
        // Cleared before CBN_CLOSEUP, so a parent that asks for the dropped state gets the closed
        // one.
        d.dropped = false;
        // A parent may destroy the combo box in its answer to a notification, so the window is
        // checked again before the next one.
        if (IsWindow(h)) NotifyParent(h, CBN_CLOSEUP);
    }
    if (changed && IsWindow(h)) NotifyParent(h, CBN_SELCHANGE);
}

LRESULT CALLBACK ComboProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListData* d;
    WindowPtr w;
    LRESULT r;
    if (ListPrologue(h, true, msg, wParam, lParam, &d, &w, &r)) return r;
    switch (msg) {
    case WM_CREATE: {
        MeasureOnCreate(h, *w, *d, true);
        // The template height is the height with the list dropped; the window
        // itself is as high as its selection field.
        RECT rc;
        GetWindowRect(h, &rc);
        // Must be read before the rectangle is cut to the field, or the height of the dropped list
        // would be lost.
        d->droppedHeight = rc.bottom - rc.top;
        // Field height plus 6 for the space around it, so a font height of 16 makes a window 22
        // high.
        int field = (d->fieldHeight ? d->fieldHeight : d->itemHeight) + 6;
        // The two low style bits tell the kind of combo box. CBS_SIMPLE shows its list all the
        // time and keeps the full height.
        if ((w->style & 3) != CBS_SIMPLE) w->rect.bottom = w->rect.top + field;
        RECT cl = w->rect;
        w->client = RECT{0, 0, cl.right - cl.left, cl.bottom - cl.top};
        return 0;
    }
    case WM_NCDESTROY:
        for (size_t i = 0; i < d->entries.size(); ++i) DeleteNotice(h, *w, true, int(i), d->entries[i]);
        d->entries.clear();
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETTEXT:
        // A CBS_DROPDOWNLIST has no text of its own to set; it shows the chosen entry.
        if ((w->style & 3) == CBS_DROPDOWNLIST) return CB_ERR;
        DefWindowProcW(h, msg, wParam, lParam);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        // A combo box with text of its own answers with that, through DefWindowProcW. A drop-down
        // list, or one whose text is empty, answers with the chosen entry.
        if ((w->style & 3) == CBS_DROPDOWNLIST || w->text.empty()) {
            if (d->cursel < 0) {
                // Nothing is chosen, so the caller's buffer becomes an empty string and the length
                // is 0.
                if (msg == WM_GETTEXT && lParam && wParam) *reinterpret_cast<LPWSTR>(lParam) = 0;
                return 0;
            }
            const std::u16string& s = d->entries[size_t(d->cursel)].text;
            if (msg == WM_GETTEXTLENGTH) return LRESULT(s.size());
            auto* out = reinterpret_cast<LPWSTR>(lParam);
            if (!out || !wParam) return 0;
            // One place is kept for the terminator, so a buffer of 5 takes 4 characters; the test
            // above rules out a size of 0.
            size_t n = std::min(s.size(), size_t(wParam) - 1);
            std::copy(s.begin(), s.begin() + LONG_PTR(n), out);
            out[n] = 0;
            return LRESULT(n);
        }
        return DefWindowProcW(h, msg, wParam, lParam);
    case CB_SHOWDROPDOWN:
        // Asking for the state it is already in notifies nobody.
        if (bool(wParam) != d->dropped) {
            d->dropped = wParam != 0;
            NotifyParent(h, d->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return d->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out) return CB_ERR;
        GetWindowRect(h, out);
        // The window's own rectangle with the height it was created with, which takes in the
        // dropped list.
        out->bottom = out->top + d->droppedHeight;
        return TRUE;
    }
    case CB_GETTOPINDEX:
        return d->top;
    case CB_LIMITTEXT:
        return TRUE;
    case CB_GETEDITSEL:
        return 0;
    case CB_SETEDITSEL:
        return (w->style & 3) == CBS_DROPDOWNLIST ? CB_ERR : TRUE;
    case WM_SETFOCUS:
        d->focused = true;
        InvalidateRect(h, nullptr, FALSE);
        NotifyParent(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        d->focused = false;
        // An open list closes with the loss of focus, and its CBN_CLOSEUP goes out before
        // CBN_KILLFOCUS.
        if (d->dropped) {
            d->dropped = false;
            NotifyParent(h, CBN_CLOSEUP);
        }
        InvalidateRect(h, nullptr, FALSE);
        if (IsWindow(h)) NotifyParent(h, CBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(h);
        d->dropped = !d->dropped;
        NotifyParent(h, d->dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        return 0;
    case WM_KEYDOWN: {
        int index = 0;
        if (!StepIndex(*d, wParam, &index)) return DefWindowProcW(h, msg, wParam, lParam);
        // The arrow keys change the selection and report it, but an open list stays open.
        if (index != d->cursel && index >= 0) {
            d->cursel = index;
            InvalidateRect(h, nullptr, FALSE);
            NotifyParent(h, CBN_SELCHANGE);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT client;
        GetClientRect(h, &client);
        HBRUSH brush = ControlColor(h, dc, WM_CTLCOLOREDIT);
        FillRect(dc, &client, brush);
        Draw3dFrame(dc, client, true);
        int arrow = GetSystemMetrics(SM_CXVSCROLL);
        // The button sits one pixel inside the frame at the right, and the field takes what is
        // left of it. With a client width of 100 and an arrow width of 16 the button runs from 83
        // to 99 and the field from 2 to 82.
        RECT button{client.right - arrow - 1, client.top + 1, client.right - 1, client.bottom - 1};
        FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
        Draw3dFrame(dc, button, false);
        DrawArrow(dc, button, Arrow::Down, IsWindowEnabled(h));
        RECT field{client.left + 2, client.top + 2, button.left - 1, client.bottom - 2};
        HGDIOBJ old = SelectControlFont(h, dc, d->font);
        if (OwnerDraw(w->style, true)) {
            // ODS_COMBOBOXEDIT tells the parent that it draws the field and not a row of the list,
            // and makes DrawEntry show the selection only with the focus.
            DrawEntry(h, dc, *w, *d, true, d->cursel, field, ODA_DRAWENTIRE, ODS_COMBOBOXEDIT);
        } else {
            // With nothing chosen the window's own text is shown.
            std::u16string s = d->cursel >= 0 ? d->entries[size_t(d->cursel)].text : w->text;
            if (d->focused) FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(!IsWindowEnabled(h) ? COLOR_GRAYTEXT
                                         : d->focused        ? COLOR_HIGHLIGHTTEXT
                                                             : COLOR_WINDOWTEXT));
            DrawTextW(dc, s.c_str(), int(s.size()), &field, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// Evaluated for its effect during static initialisation: it registers both classes, each with its
// own procedure.
const bool g_registered = [] {
    RegisterSystemClass(u"ListBox", &ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
    RegisterSystemClass(u"ComboBox", &ComboProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
    return true;
}();

}  // namespace

// A person's pick in a list or combo box (the input driver's).
bool PickEntry(HWND h, int index) {
    WindowPtr w = Peek(h);
    // Refuses what a person could not do either: picking in a disabled or hidden control.
    if (!w || !w->data || !ReallyEnabled(*w) || !ReallyVisible(*w)) return false;
    ListData* d = static_cast<ListData*>(w->data.get());
    if (index < 0 || index >= Count(*d)) return false;
    bool combo = plat::EqualNoCase(w->cls->name, u"ComboBox");
    // The focus moves first, as with a click, so the parent hears of the focus before the
    // selection.
    SetFocus(h);
    if (combo) {
        if (!d->dropped) {
            // ComboPick sends its closing notifications only for an open list. Opening it here
            // gives the parent the full order: CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP and, for a
            // different entry, CBN_SELCHANGE.
            d->dropped = true;
            NotifyParent(h, CBN_DROPDOWN);
        }
        ComboPick(h, *w, *d, index);
    } else {
        UserSelect(h, *w, *d, index);
    }
    return true;
}

}  // namespace plat::user
