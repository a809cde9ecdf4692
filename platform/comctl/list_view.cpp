// The list view ("SysListView32") in report view: columns with titles and widths,
// items with a text per column, an item parameter and the selected and focused states,
// LVN_ITEMCHANGING and LVN_ITEMCHANGED for every state change, selection by the mouse
// and the arrow keys, and owner-drawn rows (LVS_OWNERDRAWFIXED: WM_DRAWITEM to the
// parent for each row, ODT_LISTVIEW) under a header of raised buttons; texts wider
// than their column end in an ellipsis.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/control_internal.h"
#include "platform/win32_listview.h"

namespace plat::user {

namespace {

struct ListColumn {
    std::u16string title;
    // In pixels and not negative: both inserting a column and LVM_SETCOLUMNWIDTH raise a lower
    // value to 0.
    int width = 0;
};

struct ListItem {
    std::vector<std::u16string> texts;  // one per column that has been given a text
    LPARAM param = 0;
    // Holds no bits outside kStateBits, since each way in masks them off.
    UINT state = 0;
};

struct ListData : ControlBase {
    std::vector<ListColumn> columns;
    std::vector<ListItem> items;
};

// The states this list keeps. Masks that come from messages are cut down to these before anything
// is stored.
constexpr UINT kStateBits = LVIS_SELECTED | LVIS_FOCUSED;
// The room left of and right of a cell's text.
constexpr int kTextMargin = 3;

// RowRect and ItemAt both use these two heights; they must agree, or clicks would hit a different
// row from the one painted.
int RowHeight(HWND h, const ListData& d) { return FontHeight(h, d.font) + 4; }
int HeaderHeight(HWND h, const ListData& d) { return FontHeight(h, d.font) + 6; }

// The cast to INT makes a WPARAM of -1 negative again, so it is rejected and not taken for a huge
// index.
bool Valid(const ListData& d, WPARAM index) { return INT(index) >= 0 && size_t(INT(index)) < d.items.size(); }

// Sets an item's state bits under the mask, telling the parent before (it may refuse)
// and after; a single-selection list lets go of the other selected item first.
bool SetState(HWND h, ListData* d, int index, UINT state, UINT mask) {
    ListItem& item = d->items[size_t(index)];
    UINT next = (item.state & ~mask) | (state & mask);
    // No change means no notices and no repaint, and it counts as success.
    if (next == item.state) return true;
    WindowPtr w = Peek(h);
    // The inner calls only clear a bit, so they enter neither this block nor the next and the
    // recursion goes one level deep. Each item that loses the selection sends its own pair of
    // notices.
    if ((next & LVIS_SELECTED) && !(item.state & LVIS_SELECTED) && w && (w->style & LVS_SINGLESEL)) {
        for (size_t i = 0; i < d->items.size(); ++i)
            if (int(i) != index && (d->items[i].state & LVIS_SELECTED)) SetState(h, d, int(i), 0, LVIS_SELECTED);
    }
    // The focus belongs to one item at a time in every list, whatever its style, unlike the
    // selection.
    if ((next & LVIS_FOCUSED) && !(item.state & LVIS_FOCUSED)) {
        for (size_t i = 0; i < d->items.size(); ++i)
            if (int(i) != index && (d->items[i].state & LVIS_FOCUSED)) SetState(h, d, int(i), 0, LVIS_FOCUSED);
    }
    NMLISTVIEW change{};
    change.iItem = index;
    change.uNewState = next;
    change.uOldState = d->items[size_t(index)].state;
    change.uChanged = LVIF_STATE;
    change.lParam = d->items[size_t(index)].param;
    // A non-zero answer refuses the change, and this item keeps its old state.
    if (NotifyParentHeader(h, LVN_ITEMCHANGING, &change.hdr)) return false;
    // The parent may have changed the list while it was told.
    if (!Valid(*d, WPARAM(index))) return false;
    // Stored between the two notices: LVM_GETITEMSTATE gives the old state during LVN_ITEMCHANGING
    // and the new one during LVN_ITEMCHANGED.
    d->items[size_t(index)].state = next;
    change.iItem = index;
    NotifyParentHeader(h, LVN_ITEMCHANGED, &change.hdr);
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

void CopyText(const std::u16string& text, LPWSTR out, int cch) {
    if (!out || cch <= 0) return;
    // One place is kept for the terminator, so a buffer of 4 takes three characters and the zero.
    size_t n = std::min(text.size(), size_t(cch - 1));
    std::copy(text.begin(), text.begin() + LONG_PTR(n), out);
    out[n] = 0;
}

// An item may have fewer texts than the list has columns; a missing or negative column reads as
// empty.
std::u16string TextOf(const ListItem& item, int column) {
    return column >= 0 && size_t(column) < item.texts.size() ? item.texts[size_t(column)] : std::u16string();
}

// With a font height of 13 the header takes 19 pixels and a row 17, so row 2 runs from 19 + 2 * 17
// = 53 to 70. The width is the larger of the client area and all columns, so a highlight reaches
// the right edge.
RECT RowRect(HWND h, const ListData& d, int index) {
    RECT client{};
    GetClientRect(h, &client);
    int top = HeaderHeight(h, d) + index * RowHeight(h, d);
    int width = 0;
    for (const ListColumn& c : d.columns) width += c.width;
    return RECT{0, top, std::max(int(client.right), width), top + RowHeight(h, d)};
}

int ItemAt(HWND h, const ListData& d, int y) {
    int row = y - HeaderHeight(h, d);
    // Must come before the division: -5 / 17 rounds to 0 and would turn a click on the header into
    // one on row 0. Below it, y = 40 gives (40 - 19) / 17 = row 1.
    if (row < 0) return -1;
    row /= RowHeight(h, d);
    return size_t(row) < d.items.size() ? row : -1;
}

void SelectByUser(HWND h, ListData* d, int index) {
    // A click on the header or below the last row arrives as -1 and leaves the selection as it
    // was.
    if (index < 0 || size_t(index) >= d->items.size()) return;
    // Both bits go in one call, so the parent gets one pair of notices for this item and not two.
    SetState(h, d, index, kStateBits, kStateBits);
}

void Paint(HWND h, ListData* d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT client;
    GetClientRect(h, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectControlFont(h, dc, d->font);
    WindowPtr w = Peek(h);
    // The header: each column's title on a raised button of the column's width,
    // cut with an ellipsis when it is wider, as Windows' header draws it.
    RECT header{0, 0, client.right, HeaderHeight(h, *d)};
    FillRect(dc, &header, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    int x = 0;
    for (const ListColumn& c : d->columns) {
        RECT button{x, 0, x + c.width, header.bottom};
        if (c.width > 0) Draw3dFrame(dc, button, false);
        RECT cell{x + kTextMargin, 0, x + c.width - kTextMargin, header.bottom};
        DrawTextW(dc, c.title.c_str(), int(c.title.size()), &cell,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        x += c.width;
    }
    // The header strip beyond the last column gets a frame of its own, so the bar looks unbroken
    // up to the right edge.
    if (x < client.right) {
        RECT rest{x, 0, client.right, header.bottom};
        Draw3dFrame(dc, rest, false);
    }
    // Without a parent nobody could answer WM_DRAWITEM, so the list then draws the rows itself.
    bool ownerDrawn = w && (w->style & LVS_OWNERDRAWFIXED) && w->parent;
    for (size_t i = 0; i < d->items.size(); ++i) {
        RECT row = RowRect(h, *d, int(i));
        // Rows only go downwards, so the first one below the client area ends the painting.
        if (row.top > client.bottom) break;
        const ListItem& item = d->items[i];
        if (ownerDrawn) {
            DRAWITEMSTRUCT draw{};
            draw.CtlType = ODT_LISTVIEW;
            draw.CtlID = UINT(GetDlgCtrlID(h));
            draw.itemID = UINT(i);
            draw.itemAction = ODA_DRAWENTIRE;
            // The focus is shown only while the list itself has the keyboard, though the item
            // keeps its focused state.
            draw.itemState = ((item.state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                             ((item.state & LVIS_FOCUSED) && GetFocus() == h ? ODS_FOCUS : 0) |
                             (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
            draw.hwndItem = h;
            draw.hDC = dc;
            draw.rcItem = row;
            draw.itemData = ULONG_PTR(item.param);
            // SendMessageW returns only after the parent has drawn, so the structure may live on
            // the stack.
            SendMessageW(w->parent, WM_DRAWITEM, WPARAM(draw.CtlID), reinterpret_cast<LPARAM>(&draw));
            continue;
        }
        bool selected = (item.state & LVIS_SELECTED) != 0;
        if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        x = 0;
        for (size_t c = 0; c < d->columns.size(); ++c) {
            RECT cell{x + kTextMargin, row.top, x + d->columns[c].width - kTextMargin, row.bottom};
            std::u16string text = TextOf(item, int(c));
            DrawTextW(dc, text.c_str(), int(text.size()), &cell,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            x += d->columns[c].width;
        }
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

LRESULT InsertItem(HWND h, ListData* d, const LVITEMW* in) {
    // Only a whole item can be inserted. The texts of further columns are set afterwards with
    // LVM_SETITEMW.
    if (!in || in->iSubItem != 0) return -1;
    ListItem item;
    if (in->mask & LVIF_TEXT) item.texts.push_back(in->pszText ? in->pszText : u"");
    if (in->mask & LVIF_PARAM) item.param = in->lParam;
    // The first state is stored directly, without the notices that SetState sends.
    if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask & kStateBits;
    // A negative index appends, and one past the end is cut back to the end; the place really used
    // is returned.
    size_t at = in->iItem < 0 ? d->items.size() : std::min(size_t(in->iItem), d->items.size());
    d->items.insert(d->items.begin() + LONG_PTR(at), item);
    InvalidateRect(h, nullptr, TRUE);
    return LRESULT(at);
}

LRESULT GetOrSetItem(HWND h, ListData* d, UINT msg, LVITEMW* in) {
    if (!in || !Valid(*d, WPARAM(in->iItem)) || in->iSubItem < 0) return FALSE;
    ListItem& item = d->items[size_t(in->iItem)];
    if (msg == LVM_GETITEMW) {
        if (in->mask & LVIF_TEXT) CopyText(TextOf(item, in->iSubItem), in->pszText, in->cchTextMax);
        if (in->mask & LVIF_PARAM) in->lParam = item.param;
        if (in->mask & LVIF_STATE) in->state = item.state & in->stateMask;
        return TRUE;
    }
    if (in->mask & LVIF_TEXT) {
        // Grows the list of texts up to the column set: column 3 on an item with one text makes
        // four entries, with 1 and 2 empty.
        if (item.texts.size() <= size_t(in->iSubItem)) item.texts.resize(size_t(in->iSubItem) + 1);
        item.texts[size_t(in->iSubItem)] = in->pszText ? in->pszText : u"";
    }
    if (in->mask & LVIF_PARAM) item.param = in->lParam;
    // Comes last because SetState calls the parent, which may insert or delete items; the item
    // reference above must not be used after that.
    if (in->mask & LVIF_STATE) SetState(h, d, in->iItem, in->state, in->stateMask & kStateBits);
    InvalidateRect(h, nullptr, TRUE);
    return TRUE;
}

LRESULT CALLBACK ListViewProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListData* d = DataOf<ListData>(h);
    if (!d) return 0;
    LRESULT fr;
    if (HandleFontMessages(d, h, msg, wParam, lParam, &fr)) return fr;
    switch (msg) {
    case LVM_INSERTCOLUMNW: {
        auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!in) return -1;
        ListColumn column;
        if ((in->mask & LVCF_TEXT) && in->pszText) column.title = in->pszText;
        if (in->mask & LVCF_WIDTH) column.width = std::max(0, in->cx);
        // A negative index puts the column first and one past the end puts it last.
        size_t at = std::min(size_t(INT(wParam) < 0 ? 0 : INT(wParam)), d->columns.size());
        d->columns.insert(d->columns.begin() + LONG_PTR(at), column);
        InvalidateRect(h, nullptr, TRUE);
        return LRESULT(at);
    }
    case LVM_GETCOLUMNW: {
        auto* out = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!out || INT(wParam) < 0 || size_t(INT(wParam)) >= d->columns.size()) return FALSE;
        const ListColumn& c = d->columns[size_t(INT(wParam))];
        if (out->mask & LVCF_WIDTH) out->cx = c.width;
        if (out->mask & LVCF_TEXT) CopyText(c.title, out->pszText, out->cchTextMax);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        return INT(wParam) >= 0 && size_t(INT(wParam)) < d->columns.size() ? d->columns[size_t(INT(wParam))].width : 0;
    case LVM_SETCOLUMNWIDTH:
        if (INT(wParam) < 0 || size_t(INT(wParam)) >= d->columns.size()) return FALSE;
        // The width is the signed low word of lParam, so 0xFFFF reads as -1 and becomes 0.
        d->columns[size_t(INT(wParam))].width = std::max(0, int(SHORT(LOWORD(lParam))));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETITEMCOUNT:
        return LRESULT(d->items.size());
    case LVM_INSERTITEMW:
        return InsertItem(h, d, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM:
        if (!Valid(*d, wParam)) return FALSE;
        d->items.erase(d->items.begin() + LONG_PTR(INT(wParam)));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_DELETEALLITEMS:
        d->items.clear();
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETITEMW:
    case LVM_SETITEMW:
        return GetOrSetItem(h, d, msg, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: {
        auto* in = reinterpret_cast<LVITEMW*>(lParam);
        if (!in || !Valid(*d, wParam) || !in->pszText || in->cchTextMax <= 0) return 0;
        CopyText(TextOf(d->items[size_t(INT(wParam))], in->iSubItem), in->pszText, in->cchTextMax);
        // Counts what was copied and not the full text: "Hello" in a buffer of 4 gives 3.
        return lstrlenW(in->pszText);
    }
    case LVM_SETITEMSTATE: {
        auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (!in) return FALSE;
        // An index of -1 applies the change to each item in turn, every one with its own notices.
        if (INT(wParam) == -1) {
            for (size_t i = 0; i < d->items.size(); ++i) SetState(h, d, int(i), in->state, in->stateMask & kStateBits);
            return TRUE;
        }
        if (!Valid(*d, wParam)) return FALSE;
        SetState(h, d, INT(wParam), in->state, in->stateMask & kStateBits);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return Valid(*d, wParam) ? LRESULT(d->items[size_t(INT(wParam))].state & UINT(lParam)) : 0;
    case LVM_GETNEXTITEM: {
        // With no state asked for, want is 0 and every item matches, so the message simply steps
        // to the next item.
        UINT want = UINT(LOWORD(lParam)) & kStateBits;
        // The search starts after the given item; -1 therefore starts at item 0.
        for (size_t i = size_t(INT(wParam) + 1); i < d->items.size(); ++i)
            if ((d->items[i].state & want) == want) return LRESULT(i);
        return -1;
    }
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !Valid(*d, wParam)) return FALSE;
        *rect = RowRect(h, *d, INT(wParam));
        return TRUE;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
        SetFocus(h);
        // Only the height of the click counts, so a click in any column, or to the right of them
        // all, picks the row.
        SelectByUser(h, d, ItemAt(h, *d, GET_Y_LPARAM(lParam)));
        return 0;
    case WM_KEYDOWN: {
        // Stays -1 while no item has the focus, and then either arrow picks item 0. On the last
        // item the down arrow gives an index past the end, which SelectByUser ignores.
        int current = -1;
        for (size_t i = 0; i < d->items.size(); ++i)
            if (d->items[i].state & LVIS_FOCUSED) current = int(i);
        if (wParam == VK_UP) SelectByUser(h, d, std::max(0, current - 1));
        if (wParam == VK_DOWN) SelectByUser(h, d, current + 1);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(h, d);
        return 0;
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// Runs during static initialization, so the class is registered before main.
const bool g_registered = [] {
    RegisterSystemClass(u"SysListView32", &ListViewProc, CS_DBLCLKS, 0, nullptr);
    return true;
}();

}  // namespace

}  // namespace plat::user
