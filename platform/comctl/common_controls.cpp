// Common controls: the trackbar ("msctls_trackbar32"), the tab control
// ("SysTabControl32") and the tree view ("SysTreeView32").
#include <algorithm>
#include <memory>

#include "platform/testing.h"
#include "platform/user/control_internal.h"

namespace plat::user {

namespace {

// ---- Trackbar ----

struct TrackData : ControlBase {
    // The starting range, position and step sizes. Each handler that changes the range or the
    // position passes the position through clamp again, so painting can rely on it lying in the
    // range.
    int min = 0, max = 100, pos = 0, page = 20, line = 1;
};

// Tells the parent as a scroll bar would, with the trackbar's own handle in lParam so that the
// parent can tell several apart. The position travels in the high word and is cut to 16 bits; for
// larger ranges TBM_GETPOS gives the whole value.
void TrackTell(HWND h, const Window& w, WORD code, int pos) {
    if (!w.parent) return;
    SendMessageW(w.parent, (w.style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)),
                 reinterpret_cast<LPARAM>(h));
}

LRESULT CALLBACK TrackProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    TrackData* d = DataOf<TrackData>(h);
    WindowPtr w = Peek(h);
    // Without a record or a window there is nothing to work on: the message is answered with 0 and
    // does not reach DefWindowProcW.
    if (!d || !w) return 0;
    LRESULT fr;
    if (HandleFontMessages(d, h, msg, wParam, lParam, &fr)) return fr;
    // The upper limit is applied last, so a reversed range still gives a definite answer: min 10
    // and max 5 yield 5 for every p. std::clamp would be undefined there.
    auto clamp = [&](int p) { return std::min(std::max(p, d->min), d->max); };
    switch (msg) {
    case TBM_GETPOS:
        return d->pos;
    case TBM_GETRANGEMIN:
        return d->min;
    case TBM_GETRANGEMAX:
        return d->max;
    case TBM_SETPOS:
        // A position set by the program is limited but not reported to the parent; only the key
        // and mouse handlers call TrackTell. A non-zero wParam asks for a repaint.
        d->pos = clamp(int(INT(lParam)));
        if (wParam) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_SETRANGE:
        // Each end is a signed 16-bit half of lParam, so a word of 0xFFF6 must be read as -10 and
        // not as 65526. TBM_SETRANGEMIN and TBM_SETRANGEMAX carry a full int instead.
        d->min = SHORT(LOWORD(lParam));
        d->max = SHORT(HIWORD(lParam));
        d->pos = clamp(d->pos);
        if (wParam) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
        d->min = int(INT(lParam));
        // Raising the minimum can strand the position below it: at position 0, a new minimum of 10
        // moves the position to 10.
        d->pos = clamp(d->pos);
        return 0;
    case TBM_SETRANGEMAX:
        d->max = int(INT(lParam));
        d->pos = clamp(d->pos);
        return 0;
    case TBM_SETPAGESIZE: {
        int old = d->page;
        d->page = int(INT(lParam));
        return old;
    }
    case TBM_GETPAGESIZE:
        return d->page;
    case TBM_SETLINESIZE: {
        int old = d->line;
        d->line = int(INT(lParam));
        return old;
    }
    case TBM_GETLINESIZE:
        return d->line;
    case WM_GETDLGCODE:
        // Without this answer a dialog would take the arrow keys to move the focus between its
        // controls, and WM_KEYDOWN below would not see them.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        // The wished position, which may run past the range until it is clamped below: from 95 a
        // page of 20 gives 115, stored as 100 when the maximum is 100.
        int p = d->pos;
        WORD code;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
            p -= d->line;
            code = TB_LINEUP;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            p += d->line;
            code = TB_LINEDOWN;
            break;
        case VK_PRIOR:
            p -= d->page;
            code = TB_PAGEUP;
            break;
        case VK_NEXT:
            p += d->page;
            code = TB_PAGEDOWN;
            break;
        case VK_HOME:
            p = d->min;
            code = TB_TOP;
            break;
        case VK_END:
            p = d->max;
            code = TB_BOTTOM;
            break;
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
        // The new position is stored before the parent is told, so a parent that asks for
        // TBM_GETPOS while handling the message reads the new value. The messages go out even when
        // the position was already at its limit.
        d->pos = clamp(p);
        InvalidateRect(h, nullptr, TRUE);
        TrackTell(h, *w, code, d->pos);
        TrackTell(h, *w, TB_ENDTRACK, d->pos);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        RECT r;
        GetClientRect(h, &r);
        int x = GET_X_LPARAM(lParam);
        // The ten pixels are the five-pixel insets of the channel that WM_PAINT draws. The lower
        // bound of 1 keeps the division below from dividing by zero in a very narrow window.
        int span = std::max(1, int(r.right - r.left) - 10);
        // The reverse of the thumb placement in WM_PAINT: in a window 210 wide the span is 200,
        // and a click at x = 105 in the range 0..100 gives 100 * 100 / 200 = 50. The product is
        // taken in 64 bits because a wide range times a pixel offset can exceed an int. Clicks in
        // the insets fall outside the range and are clamped.
        d->pos = clamp(d->min + int(int64_t(x - 5) * (d->max - d->min) / span));
        InvalidateRect(h, nullptr, TRUE);
        TrackTell(h, *w, TB_THUMBPOSITION, d->pos);
        TrackTell(h, *w, TB_ENDTRACK, d->pos);
        return 0;
    }
    case WM_ERASEBKGND:
        // WM_PAINT fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, ControlColor(h, dc, WM_CTLCOLORSTATIC));
        RECT channel{r.left + 5, (r.top + r.bottom) / 2 - 2, r.right - 5, (r.top + r.bottom) / 2 + 2};
        Draw3dFrame(dc, channel, true);
        int span = std::max(1, int(channel.right - channel.left));
        // With a channel from 5 to 205 and the range 0..100, position 50 lands at 5 + 50 * 200 /
        // 100 = 105. An empty or reversed range puts the thumb at the left end instead of dividing
        // by zero or a negative length.
        int x = channel.left + (d->max > d->min ? int(int64_t(d->pos - d->min) * span / (d->max - d->min)) : 0);
        // Eleven pixels wide with x in the middle: a RECT's right edge is exclusive, so the thumb
        // covers x - 5 to x + 5.
        RECT thumb{x - 5, r.top + 2, x + 6, r.bottom - 2};
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        Draw3dFrame(dc, thumb, false);
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// ---- Tab control ----

struct Tab {
    // Only the text affects layout and painting. The other fields are kept for the program, which
    // reads them back through TCM_GETITEMW.
    std::u16string text;
    LPARAM param = 0;
    int image = -1;
    DWORD state = 0;
};

struct TabData : ControlBase {
    std::vector<Tab> tabs;
    // Index of the selected tab, or -1 for none. Inserting and deleting tabs shifts it so that it
    // goes on naming the same tab.
    int cursel = -1;
    // Set by UserSelectTab alone; while it is -1, TCM_GETCURFOCUS answers with the selection
    // instead.
    int focus = -1;
};

// Both the tab rows and TCM_ADJUSTRECT measure with this height, which is what keeps the display
// area directly under the rows.
int TabHeight(HWND h, const TabData& d) { return FontHeight(h, d.font) + 8; }

// Where the tabs lie: each as wide as its text and a margin, in one row from the
// left; a multi-line control whose tabs do not fit its width puts them in rows,
// each row stretched to the width, and the row of the selected tab is the one
// next to the display area (the rows after it move above, as Windows turns them).
struct TabLayout {
    // One rectangle per tab in tab order, in client coordinates, so a tab's index is also the
    // index here even when the rows are turned.
    std::vector<RECT> rects;
    int rows = 1;
};

// Works in three passes: measure each tab, assign tabs to rows, then place them once the number of
// rows and the tabs in each are known. Nothing is cached, so a change of text, font, size or
// selection needs no more than a repaint.
TabLayout LayOutTabs(HWND h, const TabData& d) {
    TabLayout out;
    std::vector<int> widths;
    // A memory DC serves for measuring, since layout is also needed outside WM_PAINT. The previous
    // font must be selected back before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectControlFont(h, dc, d.font);
    for (const Tab& t : d.tabs) {
        SIZE sz{};
        GetTextExtentPoint32W(dc, t.text.c_str(), int(t.text.size()), &sz);
        widths.push_back(int(sz.cx) + 12);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    RECT client{};
    GetClientRect(h, &client);
    // Two pixels are left free at each side; the rows start at x = 2 below.
    const int room = int(client.right) - 4;
    WindowPtr w = Peek(h);
    const bool multiLine = w && (w->style & TCS_MULTILINE) && room > 0;
    // The row of each tab, filled from the left.
    std::vector<int> rowOf(widths.size(), 0);
    // The width taken in each row so far. It starts with one empty row, so back() is valid at once
    // and a control without tabs still counts one row.
    std::vector<int> used(1, 0);
    for (size_t i = 0; i < widths.size(); ++i) {
        // A tab opens a new row only if the current one already holds something, so a tab wider
        // than the control gets a row to itself and leaves no empty row before it. With room 100,
        // widths 50, 60 and 40 make the rows {50} and {60, 40}.
        if (multiLine && used.back() > 0 && used.back() + widths[i] > room) used.push_back(0);
        rowOf[i] = int(used.size()) - 1;
        used.back() += widths[i];
    }
    out.rows = int(used.size());
    const int height = TabHeight(h, d);
    // With no selection the first row is treated as the selected one.
    const int selectedRow = d.cursel >= 0 && size_t(d.cursel) < rowOf.size() ? rowOf[size_t(d.cursel)] : 0;
    // The left edge of the next tab in each row.
    std::vector<int> x(used.size(), 2);
    std::vector<int> countIn(used.size(), 0), placedIn(used.size(), 0);
    for (int r : rowOf) ++countIn[size_t(r)];
    for (size_t i = 0; i < widths.size(); ++i) {
        const size_t r = size_t(rowOf[i]);
        int width = widths[i];
        if (out.rows > 1) {
            // The row's spare room, shared out so that the row ends at the right edge.
            const int spare = std::max(0, room - used[r]);
            // Takes the difference of two running shares, so rounding loses no pixel: a spare of
            // 10 over three tabs gives 3, 3 and 4. countIn[r] cannot be zero here, because it
            // counts this very tab.
            width += spare * (placedIn[r] + 1) / countIn[r] - spare * placedIn[r] / countIn[r];
        }
        ++placedIn[r];
        // Turns the rows so that the selected one comes last, next to the display area. With three
        // rows and row 0 selected, rows 0, 1 and 2 get positions 2, 0 and 1. Adding rows - 1 keeps
        // the left side of % from going negative.
        const int position = (rowOf[i] - selectedRow + out.rows - 1) % out.rows;
        const int top = 2 + position * height;
        out.rects.push_back(RECT{x[r], top, x[r] + width, top + height});
        x[r] += width;
    }
    return out;
}

std::vector<RECT> TabRects(HWND h, const TabData& d) { return LayOutTabs(h, d).rects; }

// A person's choice of a tab: TCN_SELCHANGING (a non-zero answer keeps the
// old tab), then the change and TCN_SELCHANGE.
bool UserSelectTab(HWND h, TabData* d, int index) {
    // Choosing the tab that is already selected counts as no change, so the parent hears nothing.
    if (index < 0 || index >= int(d->tabs.size()) || index == d->cursel) return false;
    if (NotifyParentHeader(h, TCN_SELCHANGING)) return false;
    // The selection changes between the two notices: TCM_GETCURSEL gives the old tab during
    // TCN_SELCHANGING and the new one during TCN_SELCHANGE.
    d->cursel = index;
    d->focus = index;
    InvalidateRect(h, nullptr, TRUE);
    NotifyParentHeader(h, TCN_SELCHANGE);
    return true;
}

// Writes only the fields the mask asks for; the rest of the caller's structure stays as it was.
void CopyTabOut(const Tab& t, TCITEMW* item) {
    if (item->mask & TCIF_TEXT && item->pszText && item->cchTextMax > 0) {
        // cchTextMax counts the terminator too: a buffer of 4 receives "Hel" and a zero from
        // "Hello".
        size_t n = std::min(t.text.size(), size_t(item->cchTextMax - 1));
        std::copy(t.text.begin(), t.text.begin() + LONG_PTR(n), item->pszText);
        item->pszText[n] = 0;
    }
    if (item->mask & TCIF_PARAM) item->lParam = t.param;
    if (item->mask & TCIF_IMAGE) item->iImage = t.image;
    if (item->mask & TCIF_STATE) item->dwState = t.state & item->dwStateMask;
}

void CopyTabIn(const TCITEMW* item, Tab* t) {
    // A null text under TCIF_TEXT empties the tab's text; without the flag the old text stays.
    if (item->mask & TCIF_TEXT) t->text = item->pszText ? item->pszText : u"";
    if (item->mask & TCIF_PARAM) t->param = item->lParam;
    if (item->mask & TCIF_IMAGE) t->image = item->iImage;
    // Only the bits under the mask change: state 5 with mask 3 and new value 2 becomes (5 & ~3) |
    // 2 = 6.
    if (item->mask & TCIF_STATE) t->state = (t->state & ~item->dwStateMask) | (item->dwState & item->dwStateMask);
}

LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    TabData* d = DataOf<TabData>(h);
    WindowPtr w = Peek(h);
    if (!d || !w) return 0;
    LRESULT fr;
    if (HandleFontMessages(d, h, msg, wParam, lParam, &fr)) return fr;
    int count = int(d->tabs.size());
    switch (msg) {
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_INSERTITEMW: {
        auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        int index = int(INT(wParam));
        if (!item || index < 0) return -1;
        // An index past the end appends: 9 in a control of three tabs becomes 3, and that is the
        // index returned.
        index = std::min(index, count);
        Tab t;
        CopyTabIn(item, &t);
        // A tab put at or before the selected one pushes it to the right, so cursel has to follow:
        // with tab 1 selected, inserting at 0 makes it 2.
        d->tabs.insert(d->tabs.begin() + index, t);
        // The first tab inserted becomes the selection.
        if (d->cursel < 0) d->cursel = 0;
        else if (d->cursel >= index && count > 0) ++d->cursel;
        InvalidateRect(h, nullptr, TRUE);
        return index;
    }
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
        int index = int(INT(wParam));
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (!item || index < 0 || index >= count) return FALSE;
        if (msg == TCM_GETITEMW)
            CopyTabOut(d->tabs[size_t(index)], item);
        else
            CopyTabIn(item, &d->tabs[size_t(index)]);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEITEM: {
        int index = int(INT(wParam));
        if (index < 0 || index >= count) return FALSE;
        d->tabs.erase(d->tabs.begin() + index);
        // Deleting the selected tab leaves none selected; no neighbour is chosen and no notice is
        // sent. Deleting an earlier tab moves the index down with its tab, for example from 3 to
        // 2.
        if (d->cursel == index) d->cursel = -1;
        else if (d->cursel > index) --d->cursel;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        d->tabs.clear();
        d->cursel = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_GETCURSEL:
        return d->cursel;
    case TCM_SETCURSEL: {
        int index = int(INT(wParam));
        if (index < 0 || index >= count) return -1;
        // The answer is the previous selection, which is -1 when there was none. The parent is not
        // asked or told, as this is the program's choice and not a person's.
        int old = d->cursel;
        d->cursel = index;
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_GETCURFOCUS:
        return d->focus >= 0 ? d->focus : d->cursel;
    case TCM_SETCURFOCUS:
        // Unlike TCM_SETCURSEL this goes the way of a person's choice, so the parent gets both
        // notices and may refuse.
        UserSelectTab(h, d, int(INT(wParam)));
        return 0;
    case TCM_GETITEMRECT: {
        int index = int(INT(wParam));
        if (index < 0 || index >= count || !lParam) return FALSE;
        *reinterpret_cast<RECT*>(lParam) = TabRects(h, *d)[size_t(index)];
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        // The display area lies below the tab rows, inside a two-pixel frame.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return 0;
        // The 2 is the gap above the first row in LayOutTabs. Two rows of height 21 end at 44, and
        // the display area starts two pixels lower, at 46.
        int top = LayOutTabs(h, *d).rows * TabHeight(h, *d) + 2;
        // A non-zero wParam turns a display area into the window rectangle around it, and zero
        // does the opposite. The two branches must use the same amounts to stay each other's
        // inverse.
        if (wParam) {
            r->left -= 4;
            r->top -= top + 2;
            r->right += 4;
            r->bottom += 4;
        } else {
            r->left += 4;
            r->top += top + 2;
            r->right -= 4;
            r->bottom -= 4;
        }
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        auto rects = TabRects(h, *d);
        for (size_t i = 0; i < rects.size(); ++i)
            if (PtInRect(&rects[i], p)) {
                // A click moves the keyboard focus here only if the control is a tab stop; the tab
                // is chosen either way.
                if (w->style & WS_TABSTOP) SetFocus(h);
                UserSelectTab(h, d, int(i));
                break;
            }
        return 0;
    }
    case WM_KEYDOWN:
        // At either end the key goes on to DefWindowProcW. With nothing selected, cursel is -1, so
        // the right arrow picks tab 0.
        if (wParam == VK_LEFT && d->cursel > 0) UserSelectTab(h, d, d->cursel - 1);
        else if (wParam == VK_RIGHT && d->cursel + 1 < count) UserSelectTab(h, d, d->cursel + 1);
        else return DefWindowProcW(h, msg, wParam, lParam);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        RECT pane = r;
        // Asked by message and not by a direct call, so a subclass that answers TCM_ADJUSTRECT
        // also moves the painted pane. Growing the result by two pixels puts the frame just
        // outside the display area.
        SendMessageW(h, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&pane));
        InflateRect(&pane, 2, 2);
        Draw3dFrame(dc, pane, false);
        HGDIOBJ old = SelectControlFont(h, dc, d->font);
        SetBkMode(dc, TRANSPARENT);
        auto rects = TabRects(h, *d);
        for (size_t i = 0; i < rects.size(); ++i) {
            RECT t = rects[i];
            // The selected tab is drawn two pixels larger on every side to stand out; clicks are
            // still tested against the plain rectangle.
            if (int(i) == d->cursel) InflateRect(&t, 2, 2);
            FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
            Draw3dFrame(dc, t, false);
            DrawTextW(dc, d->tabs[i].text.c_str(), int(d->tabs[i].text.size()), &t,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// ---- Tree view (the data, with plain painting) ----

struct TreeItem {
    std::u16string text;
    LPARAM param = 0;
    UINT state = 0;
    // For a top-level item this is the hidden root, so an item in the tree always has a parent
    // whose children can be searched for it.
    TreeItem* parent = nullptr;
    // The parent owns its children, so erasing an item frees everything below it. Each item is
    // allocated on its own because its address is its HTREEITEM and must not change when the
    // vector grows.
    std::vector<std::unique_ptr<TreeItem>> children;
};

struct TreeData : ControlBase {
    // A hidden root that holds the top-level items. Its address is not given out as a handle;
    // callers name it with TVI_ROOT or null.
    TreeItem root;
    // Does not own the item; it must be cleared before the item it points to is freed.
    TreeItem* selected = nullptr;
    size_t count = 0;
};

// Looks for a handle by comparing addresses through the whole subtree, depth first. The handle is
// not dereferenced before it is found, so one that matches no item gives null. The item passed as
// under is not itself a match, which is why TVM_DELETEITEM compares it separately.
TreeItem* Valid(TreeData* d, HTREEITEM h, TreeItem* under = nullptr) {
    if (!under) under = &d->root;
    for (auto& c : under->children) {
        if (reinterpret_cast<HTREEITEM>(c.get()) == h) return c.get();
        if (TreeItem* got = Valid(d, h, c.get())) return got;
    }
    return nullptr;
}

// Counts all descendants and leaves out t itself, so the hidden root does not show up in
// TVM_GETCOUNT.
size_t CountOf(const TreeItem& t) {
    size_t n = t.children.size();
    for (auto& c : t.children) n += CountOf(*c);
    return n;
}

// Lists each item before its children, the order in which the rows are painted. The depth passed
// in belongs to the direct children of t, so a call with 0 gives top-level items depth 0.
void Flatten(const TreeItem& t, int depth, std::vector<plattest::TreeNode>* out) {
    for (auto& c : t.children) {
        out->push_back(plattest::TreeNode{c->text, c->param, depth});
        Flatten(*c, depth + 1, out);
    }
}

LRESULT CALLBACK TreeProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    TreeData* d = DataOf<TreeData>(h);
    WindowPtr w = Peek(h);
    if (!d || !w) return 0;
    LRESULT fr;
    if (HandleFontMessages(d, h, msg, wParam, lParam, &fr)) return fr;
    switch (msg) {
    case TVM_INSERTITEMW: {
        auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        if (!ins) return 0;
        TreeItem* parent = &d->root;
        // Null and TVI_ROOT both mean the top level. Any other parent must be an item of this
        // tree, or nothing is inserted and the answer is 0.
        if (ins->hParent && ins->hParent != TVI_ROOT) {
            parent = Valid(d, ins->hParent);
            if (!parent) return 0;
        }
        auto item = std::make_unique<TreeItem>();
        if (ins->item.mask & TVIF_TEXT) item->text = ins->item.pszText ? ins->item.pszText : u"";
        if (ins->item.mask & TVIF_PARAM) item->param = ins->item.lParam;
        if (ins->item.mask & TVIF_STATE) item->state = ins->item.state & ins->item.stateMask;
        item->parent = parent;
        // Kept before the item is moved into the list, which leaves the unique_ptr empty; this
        // address is the handle returned.
        TreeItem* raw = item.get();
        auto& kids = parent->children;
        if (ins->hInsertAfter == TVI_FIRST) {
            kids.insert(kids.begin(), std::move(item));
        } else if (ins->hInsertAfter == TVI_SORT) {
            // Passes every sibling that sorts before or equal, ignoring case, so among equal texts
            // the new item comes last. This finds the right place only if the siblings are already
            // in order.
            auto it = kids.begin();
            while (it != kids.end() && lstrcmpiW((*it)->text.c_str(), raw->text.c_str()) <= 0) ++it;
            kids.insert(it, std::move(item));
        } else {
            // Anything but TVI_FIRST and TVI_SORT is looked up as a sibling's handle. TVI_LAST
            // matches no item and so falls to the end, as does a handle that is not among these
            // siblings.
            auto it = std::find_if(kids.begin(), kids.end(), [&](auto& k) {
                return reinterpret_cast<HTREEITEM>(k.get()) == ins->hInsertAfter;
            });
            kids.insert(it == kids.end() ? kids.end() : it + 1, std::move(item));
        }
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(raw);
    }
    case TVM_DELETEITEM: {
        auto target = reinterpret_cast<HTREEITEM>(lParam);
        if (target == TVI_ROOT || !target) {
            d->root.children.clear();
            d->selected = nullptr;
        } else {
            TreeItem* t = Valid(d, target);
            if (!t) return FALSE;
            // The selection may be the deleted item or lie anywhere below it. This has to be
            // settled before the erase, which frees the whole subtree and would leave selected
            // dangling.
            if (d->selected && (d->selected == t || Valid(d, reinterpret_cast<HTREEITEM>(d->selected), t)))
                d->selected = nullptr;
            auto& kids = t->parent->children;
            kids.erase(std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == t; }));
        }
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETCOUNT:
        return LRESULT(CountOf(d->root));
    case TVM_GETNEXTITEM: {
        auto from = reinterpret_cast<HTREEITEM>(lParam);
        // TVI_ROOT is not an item, so t is null for it as well; TVGN_CHILD therefore tests the
        // handle itself.
        TreeItem* t = from ? Valid(d, from) : nullptr;
        auto handle = [](TreeItem* x) { return reinterpret_cast<LRESULT>(x); };
        switch (wParam) {
        case TVGN_ROOT:
            return d->root.children.empty() ? 0 : handle(d->root.children.front().get());
        case TVGN_CARET:
            return handle(d->selected);
        case TVGN_CHILD:
            if (!from || from == TVI_ROOT) return d->root.children.empty() ? 0 : handle(d->root.children.front().get());
            return t && !t->children.empty() ? handle(t->children.front().get()) : 0;
        case TVGN_PARENT:
            // The parent of a top-level item is the hidden root, which is answered as 0.
            return t && t->parent != &d->root ? handle(t->parent) : 0;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            if (!t) return 0;
            // Siblings are found through the parent's list. A valid t is always in it, so the
            // search cannot end at kids.end().
            auto& kids = t->parent->children;
            auto it = std::find_if(kids.begin(), kids.end(), [&](auto& k) { return k.get() == t; });
            if (wParam == TVGN_NEXT) return it + 1 == kids.end() ? 0 : handle((it + 1)->get());
            return it == kids.begin() ? 0 : handle((it - 1)->get());
        }
        }
        return 0;
    }
    case TVM_SELECTITEM: {
        auto target = reinterpret_cast<HTREEITEM>(lParam);
        // A null handle clears the selection, while a handle not in the tree is refused and leaves
        // it unchanged.
        TreeItem* t = target ? Valid(d, target) : nullptr;
        if (target && !t) return FALSE;
        d->selected = t;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TVM_EXPAND:
        return TRUE;
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(lParam);
        if (!item) return FALSE;
        TreeItem* t = Valid(d, item->hItem);
        if (!t) return FALSE;
        if (msg == TVM_GETITEMW) {
            if ((item->mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
                size_t n = std::min(t->text.size(), size_t(item->cchTextMax - 1));
                std::copy(t->text.begin(), t->text.begin() + LONG_PTR(n), item->pszText);
                item->pszText[n] = 0;
            }
            if (item->mask & TVIF_PARAM) item->lParam = t->param;
            if (item->mask & TVIF_STATE) item->state = t->state & item->stateMask;
            if (item->mask & TVIF_CHILDREN) item->cChildren = int(t->children.size());
        } else {
            if (item->mask & TVIF_TEXT) t->text = item->pszText ? item->pszText : u"";
            if (item->mask & TVIF_PARAM) t->param = item->lParam;
            if (item->mask & TVIF_STATE) t->state = (t->state & ~item->stateMask) | (item->state & item->stateMask);
            InvalidateRect(h, nullptr, TRUE);
        }
        return TRUE;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        SetFocus(h);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        HGDIOBJ old = SelectControlFont(h, dc, d->font);
        SetBkMode(dc, TRANSPARENT);
        std::vector<plattest::TreeNode> nodes;
        // Every level is listed, whatever TVM_EXPAND was asked, and the rows start at the top
        // without a scroll offset.
        Flatten(d->root, 0, &nodes);
        int lh = FontHeight(h, d->font) + 2, y = 1;
        for (auto& n : nodes) {
            if (y > r.bottom) break;
            // Sixteen pixels of indent per level: an item at depth 2 starts at x = 34.
            RECT line{2 + n.depth * 16, y, r.right, y + lh};
            DrawTextW(dc, n.text.c_str(), int(n.text.size()), &line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            y += lh;
        }
        SelectObject(dc, old);
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

// The initializer runs during static initialization, so the classes are registered before main.
// The value itself only gives the lambda something to initialize.
const bool g_registered = [] {
    RegisterSystemClass(u"msctls_trackbar32", &TrackProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
    RegisterSystemClass(u"SysTabControl32", &TabProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
    RegisterSystemClass(u"SysTreeView32", &TreeProc, CS_DBLCLKS, 0, nullptr);
    return true;
}();

}  // namespace

// Refuses what a person could not do either, on a disabled or hidden window. It is also false when
// the tab is already selected or the parent keeps the old one.
bool SelectTabByUser(HWND h, int index) {
    WindowPtr w = Peek(h);
    if (!w || !ReallyEnabled(*w) || !ReallyVisible(*w)) return false;
    TabData* d = DataOf<TabData>(h);
    return d && UserSelectTab(h, d, index);
}

std::vector<plattest::TreeNode> TreeNodes(HWND h) {
    std::vector<plattest::TreeNode> out;
    WindowPtr w = Peek(h);
    // The class is checked before the record is read as TreeData; a window of another class gives
    // an empty list.
    if (!w || !plat::EqualNoCase(w->cls->name, u"SysTreeView32")) return out;
    Flatten(DataOf<TreeData>(h)->root, 0, &out);
    return out;
}

}  // namespace plat::user
