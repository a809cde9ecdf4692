// The EDIT control: single-line and multi-line text with a selection, a text
// limit, password characters, the clipboard and the EN_* notifications.
#include <algorithm>
#include <cwctype>
#include <optional>

#include "platform/user/control_internal.h"

namespace plat::user {

namespace {

// Runs an editable text box: its state, its painting and its window procedure. EditProc finds the
// window's EditData, lets the font messages go first, then offers the message to the six On groups
// in turn until one returns a value; what none takes goes to DefWindowProcW. Typing, deleting,
// cutting and pasting pass through Replace, which edits the text and keeps the old one for undo,
// and then Changed, which repaints, brings the bar in step and notifies the parent. The two ends
// of the selection may stand in either order, so ranges are read through SelLow and SelHigh.
struct EditData : ControlBase {
    std::u16string text;
    size_t selStart = 0, selEnd = 0;  // selEnd is the caret
    size_t limit = 0x7FFE;            // 32767 characters until EM_LIMITTEXT
    WCHAR password = 0;
    bool modified = false;
    bool focused = false;
    // Holds the whole text from before the last edit, not a list of changes, so there is a single
    // step to go back.
    std::u16string undo;
    bool canUndo = false;
    // A multi-line edit made with WS_VSCROLL: its bar, the first line it shows (of the
    // lines as it breaks them at words), and a guard while the bar is brought in step.
    bool vscroll = false;
    int firstLine = 0;
    bool scrolling = false;
};

// Read from the style at each call, so no copy of it has to be kept in step in EditData.
bool Multi(const Window& w) { return (w.style & ES_MULTILINE) != 0; }

size_t SelLow(const EditData& d) { return std::min(d.selStart, d.selEnd); }
size_t SelHigh(const EditData& d) { return std::max(d.selStart, d.selEnd); }

void UpdateScroll(HWND h, const Window& w, EditData* d);

// Follows a successful Replace or an undo. Replace itself tells nobody about the new text, so a
// new caller has to pair the two or the bar, the screen and the parent fall behind.
void Changed(HWND h, EditData* d) {
    d->modified = true;
    // The bar is set before the parent hears of the edit, so a parent that asks from its handler
    // finds the scroll position already fitted to the new text.
    if (WindowPtr w = Peek(h)) UpdateScroll(h, *w, d);
    InvalidateRect(h, nullptr, TRUE);
    NotifyParent(h, EN_UPDATE);
    // The parent may destroy the control while it handles EN_UPDATE, hence the second look at the
    // window before EN_CHANGE.
    if (IsWindow(h)) NotifyParent(h, EN_CHANGE);
}

// Replaces the selection with text, within the limit; false when nothing fits.
bool Replace(HWND h, EditData* d, std::u16string text, bool user) {
    // Works on its own copy of the text, which it may cut at a line break, change in case and
    // shorten to the limit before it goes in. An empty text deletes the selection, which is how
    // Backspace, Delete, WM_CUT and WM_CLEAR remove characters.
    WindowPtr w = Peek(h);
    if (!w) return false;
    if (!Multi(*w)) {
        // A single line keeps what comes before the first line break.
        size_t br = text.find_first_of(u"\r\n");
        // For example, "ab\r\ncd" put into a single line inserts "ab" and drops the rest.
        if (br != std::u16string::npos) text.resize(br);
    }
    if (w->style & ES_UPPERCASE)
        for (auto& c : text) c = char16_t(std::towupper(c));
    if (w->style & ES_LOWERCASE)
        for (auto& c : text) c = char16_t(std::towlower(c));
    size_t lo = SelLow(*d), hi = SelHigh(*d);
    // Counts the characters that stay, since the selected ones make room for the new text. With a
    // limit of 10, 8 characters and 3 of them selected, rest is 5; inserting 7 would give 12, so
    // room is 5 and the last 2 are cut.
    size_t rest = d->text.size() - (hi - lo);
    if (user && rest + text.size() > d->limit) {
        // The text can already be longer than the limit, as EM_LIMITTEXT and WM_SETTEXT do not cut
        // it. The test keeps the unsigned subtraction from wrapping round to a huge room.
        size_t room = d->limit > rest ? d->limit - rest : 0;
        // A pure deletion from a text over the limit has nothing to cut, so it passes here without
        // EN_MAXTEXT.
        if (room < text.size()) {
            text.resize(room);
            NotifyParent(h, EN_MAXTEXT);
            // With a selection the call goes on even when no new character fits, because the
            // selected text is still to be removed.
            if (text.empty() && hi == lo) return false;
        }
    }
    // Must be saved before the replace below, or undo would bring back the edited text.
    d->undo = d->text;
    d->canUndo = true;
    d->text.replace(lo, hi - lo, text);
    // The caret ends up behind the inserted text with nothing selected. This also keeps both ends
    // inside the text after it has become shorter.
    d->selStart = d->selEnd = lo + text.size();
    return true;
}

std::u16string Shown(const Window& w, const EditData& d) {
    // One password character stands for each real one, so an index into the shown string is the
    // same index into text. Paint and SetCaretFromPoint depend on this when they measure the shown
    // string and use positions from text.
    if (d.password && !Multi(w)) return std::u16string(d.text.size(), d.password);
    return d.text;
}

// Line starts of a multi-line text (lines end at CR LF).
std::vector<size_t> LineStarts(const std::u16string& s) {
    // There is at least one line, even in an empty text. "ab\r\ncd" gives 0 and 4; "ab\r\n" also
    // gives 0 and 4, the second being an empty line at the end of the text. A CR or an LF alone
    // does not end a line.
    std::vector<size_t> starts{0};
    // Written as i + 1 < size because size - 1 would wrap round on an empty text.
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == u'\r' && s[i + 1] == u'\n') starts.push_back(i + 2);
    return starts;
}

size_t LineOf(const std::u16string& s, size_t pos) {
    auto starts = LineStarts(s);
    size_t line = 0;
    for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] <= pos) line = i;
    return line;
}

size_t LineLength(const std::u16string& s, size_t start) {
    // The length leaves out the CR LF. In "ab\r\ncd" the line at 0 ends at the break found at 2,
    // and the line at 4 runs to the end of the text; both are 2 long. The start must not lie
    // beyond the text.
    size_t end = s.find(u"\r\n", start);
    return (end == std::u16string::npos ? s.size() : end) - start;
}

// The lines of the text as a multi-line edit shows them (broken at words to its
// width), and how many whole lines its client area holds.
int ShownLines(HWND h, const Window& w, const EditData& d, int* visible) {
    RECT t;
    GetClientRect(h, &t);
    // The same margin of one pixel that Paint leaves, so that the text is measured at the width it
    // is drawn at.
    InflateRect(&t, -1, -1);
    // Kept at 1 or more because both line counts divide by it.
    const int th = std::max(1, FontHeight(h, d.font));
    *visible = std::max(1, int(t.bottom - t.top) / th);
    const std::u16string shown = Shown(w, d);
    if (shown.empty()) return 1;
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectControlFont(h, dc, d.font);
    RECT calc = t;
    // DT_CALCRECT draws nothing and only sets the height of calc. The other flags have to match
    // those Paint uses for a multi-line text, or the bar would count lines that are broken
    // elsewhere on the screen.
    DrawTextW(dc, shown.c_str(), int(shown.size()), &calc, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    // Rounds up, so a part of a line counts as a line: a height of 33 with lines of 16 gives (33 +
    // 15) / 16 = 3. The visible count above rounds down, as it wants whole lines.
    return std::max(1, int(calc.bottom - calc.top + th - 1) / th);
}

// Keeps the bar of a multi-line edit in step with its lines: always shown, as Windows
// shows an edit's bar, and disabled while the text fits.
void UpdateScroll(HWND h, const Window& w, EditData* d) {
    // Setting the bar can change the client area, and a WM_SIZE sent meanwhile leads back here;
    // the guard ends that inner call at once.
    if (!d->vscroll || d->scrolling) return;
    d->scrolling = true;
    int visible = 1;
    const int lines = ShownLines(h, w, *d, &visible);
    // With 20 lines and 6 visible, the first line can be 14 at most. When the text fits, lines -
    // visible is zero or negative and the outer max gives 0.
    d->firstLine = std::max(0, std::min(d->firstLine, lines - visible));
    // The range runs from 0 to the last line. A scroll bar stops its thumb at range end - page +
    // 1, which for 20 lines and a page of 6 is 19 - 6 + 1 = 14, the same limit as for firstLine.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, lines - 1, UINT(visible),
                  d->firstLine, 0};
    SetWindowScrollInfo(h, SB_VERT, si, true);
    d->scrolling = false;
}

// The text moved by the bar, a line or a page at a time or to the thumb.
void ScrollLines(HWND h, const Window& w, EditData* d, WORD code, int thumb) {
    int visible = 1;
    const int lines = ShownLines(h, w, *d, &visible);
    // The wanted line is worked out freely here, even below 0 or past the end, and is brought into
    // range once after the switch. SB_BOTTOM can therefore ask for the line count itself.
    int first = d->firstLine;
    switch (code) {
    case SB_LINEUP: --first; break;
    case SB_LINEDOWN: ++first; break;
    case SB_PAGEUP: first -= visible; break;
    case SB_PAGEDOWN: first += visible; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: first = thumb; break;
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = lines; break;
    // Other codes, such as SB_ENDSCROLL, move nothing.
    default: return;
    }
    const int old = d->firstLine;
    d->firstLine = std::max(0, std::min(first, lines - visible));
    // At either end of the text a further step changes nothing, so the bar and the window are left
    // alone.
    if (d->firstLine == old) return;
    UpdateScroll(h, w, d);
    InvalidateRect(h, nullptr, TRUE);
}

void Paint(HWND h, HDC dc) {
    WindowPtr w = Peek(h);
    EditData* d = DataOf<EditData>(h);
    RECT r;
    GetClientRect(h, &r);
    // A disabled or read-only edit asks for its colours with WM_CTLCOLORSTATIC, as Windows does,
    // so a parent sees it as static text.
    bool grey = !IsWindowEnabled(h) || (w->style & ES_READONLY);
    HBRUSH brush = ControlColor(h, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    // The whole client area is filled here, which is why WM_ERASEBKGND has nothing to do.
    // Background, highlight and text must be drawn in this order, each over the one before.
    FillRect(dc, &r, brush);
    HGDIOBJ old = SelectControlFont(h, dc, d->font);
    // Without this the text would paint its own background over the highlight.
    SetBkMode(dc, TRANSPARENT);
    // Comes after ControlColor, so grey text wins over a colour the parent set while it answered.
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    std::u16string shown = Shown(*w, *d);
    RECT t = r;
    InflateRect(&t, -1, -1);
    int th = FontHeight(h, d->font);
    // The lines above the first shown lie above the client area, where nothing is drawn.
    if (Multi(*w)) t.top -= d->firstLine * th;
    if (d->focused && SelLow(*d) != SelHigh(*d) && !Multi(*w)) {
        // The selection, highlighted.
        SIZE a{}, b{};
        // The highlight runs between the widths of the text before each end of the selection.
        GetTextExtentPoint32W(dc, shown.c_str(), int(SelLow(*d)), &a);
        GetTextExtentPoint32W(dc, shown.c_str(), int(SelHigh(*d)), &b);
        RECT sel{t.left + a.cx, t.top, t.left + b.cx, t.top + th};
        FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    UINT format = Multi(*w) ? DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS : DT_SINGLELINE | DT_NOPREFIX;
    if (w->style & ES_CENTER) format |= DT_CENTER;
    if (w->style & ES_RIGHT) format |= DT_RIGHT;
    DrawTextW(dc, shown.c_str(), int(shown.size()), &t, format);
    SelectObject(dc, old);
}

void SetCaretFromPoint(HWND h, EditData* d, LPARAM lParam) {
    WindowPtr w = Peek(h);
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectControlFont(h, dc, d->font);
    std::u16string shown = Shown(*w, *d);
    // Takes off the left margin that Paint adds, so x counts from the start of the text.
    int x = GET_X_LPARAM(lParam) - 1;
    size_t pos = shown.size();
    // Measures longer and longer beginnings of the text until one reaches x. With characters 8
    // wide, x = 10 passes 8 and stops at 16, so the caret goes behind the second character. A
    // point right of the text keeps the end position set above.
    for (size_t i = 0; i <= shown.size(); ++i) {
        SIZE sz{};
        GetTextExtentPoint32W(dc, shown.c_str(), int(i), &sz);
        if (sz.cx >= x) {
            pos = i;
            break;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    if (Multi(*w)) pos = d->text.size();
    d->selStart = d->selEnd = pos;
}

// The window's text: set when it is made, set and read. Nothing for a message of another group.
std::optional<LRESULT> OnText(HWND h, EditData* d, Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // A name in the integer range is a resource number and not a pointer to text, so it must
        // not be read.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) d->text = cs->lpszName;
        if (w->style & ES_PASSWORD) d->password = u'*';
        if (Multi(*w)) d->limit = 0xFFFFFFFF;
        // A zero answer to WM_NCCREATE would stop the window from being made.
        return TRUE;
    }
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        d->undo = d->text;
        // A null pointer empties the text.
        d->text = text ? text : u"";
        if (!Multi(*w)) {
            size_t br = d->text.find_first_of(u"\r\n");
            if (br != std::u16string::npos) d->text.resize(br);
        }
        // The old positions may lie beyond the new text, so both ends go back to its start.
        d->selStart = d->selEnd = 0;
        d->modified = false;
        // Has to come before UpdateScroll, which would otherwise keep the old line as far as the
        // new text allows.
        d->firstLine = 0;
        UpdateScroll(h, *w, d);
        InvalidateRect(h, nullptr, TRUE);
        // A multi-line edit tells nothing of text set by the program.
        if (!Multi(*w)) {
            NotifyParent(h, EN_UPDATE);
            if (IsWindow(h)) NotifyParent(h, EN_CHANGE);
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        // A buffer size of 0 has no room for the terminator, and size_t(wParam) - 1 below would
        // wrap round.
        if (!out || wParam == 0) return 0;
        // wParam counts the terminator: a buffer of 5 receives at most 4 characters and a zero.
        // The answer leaves the zero out.
        size_t n = std::min(d->text.size(), size_t(wParam) - 1);
        std::copy(d->text.begin(), d->text.begin() + LONG_PTR(n), out);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(d->text.size());
    default:
        return std::nullopt;
    }
}

// Focus, the mouse and the keyboard. Nothing for a message of another group.
std::optional<LRESULT> OnInput(HWND h, EditData* d, Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    bool readOnly = (w->style & ES_READONLY) != 0;
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (Multi(*w)) {
            code |= DLGC_WANTALLKEYS;
            auto* m = reinterpret_cast<const MSG*>(lParam);
            // A dialog asks with the key message it is about to handle. Enter without
            // ES_WANTRETURN, Escape and Tab are given back to the dialog; lParam may be null when
            // no key is in question.
            if (m && m->message == WM_KEYDOWN &&
                ((m->wParam == VK_RETURN && !(w->style & ES_WANTRETURN)) || m->wParam == VK_ESCAPE || m->wParam == VK_TAB))
                code &= ~DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETFOCUS:
        d->focused = true;
        // The highlight is drawn only with the focus, so gaining or losing it needs a repaint.
        InvalidateRect(h, nullptr, FALSE);
        NotifyParent(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        d->focused = false;
        InvalidateRect(h, nullptr, FALSE);
        NotifyParent(h, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(h);
        SetCaretFromPoint(h, d, lParam);
        if (msg == WM_LBUTTONDBLCLK) {
            // A double click selects the whole text and replaces the caret position just found.
            d->selStart = 0;
            d->selEnd = d->text.size();
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        return 0;
    case WM_CHAR: {
        WCHAR c = WCHAR(wParam);
        // Ctrl with C, V, X and Z arrives as the control characters 3, 22, 24 and 26. They are
        // handled before the read-only test so that copying still works there; the messages they
        // send test for read-only themselves where they change text.
        if (c == 3) return SendMessageW(h, WM_COPY, 0, 0);
        if (c == 22) return SendMessageW(h, WM_PASTE, 0, 0);
        if (c == 24) return SendMessageW(h, WM_CUT, 0, 0);
        if (c == 26) return SendMessageW(h, WM_UNDO, 0, 0);
        if (readOnly) {
            MessageBeep(0xFFFFFFFF);
            return 0;
        }
        if (c == VK_BACK) {
            if (SelLow(*d) == SelHigh(*d)) {
                if (d->selEnd == 0) return 0;
                d->selStart = d->selEnd - 1;
                // Takes the LF and its CR together. In "ab\r\ncd" with the caret at 4, selStart
                // becomes 3, the pair is found at 2, and 2 to 4 is removed, so no lone CR stays
                // behind.
                if (d->selStart > 0 && d->text.compare(d->selStart - 1, 2, u"\r\n") == 0) --d->selStart;
            }
            if (Replace(h, d, u"", true)) Changed(h, d);
            return 0;
        }
        std::u16string insert;
        if (c == u'\r' || c == u'\n') {
            if (!Multi(*w)) return 0;
            // Either character is stored as CR LF, the one line end that LineStarts recognises.
            insert = u"\r\n";
        } else if (c < 0x20 && c != u'\t') {
            return 0;
        } else {
            // Filters typed characters; text from WM_PASTE and EM_REPLACESEL does not come this
            // way.
            if ((w->style & ES_NUMBER) && (c < u'0' || c > u'9')) {
                MessageBeep(0xFFFFFFFF);
                return 0;
            }
            insert = std::u16string(1, c);
        }
        if (Replace(h, d, insert, true))
            Changed(h, d);
        else
            MessageBeep(0xFFFFFFFF);
        return 0;
    }
    case WM_KEYDOWN:
        // The keys move selEnd, the caret. Without Shift selStart follows and the selection
        // closes; with Shift it stays and the selection grows or shrinks. GetKeyState is negative
        // while the key is down, so >= 0 means Shift is up.
        switch (wParam) {
        case VK_LEFT:
            if (d->selEnd > 0) --d->selEnd;
            if (GetKeyState(VK_SHIFT) >= 0) d->selStart = d->selEnd;
            break;
        case VK_RIGHT:
            if (d->selEnd < d->text.size()) ++d->selEnd;
            if (GetKeyState(VK_SHIFT) >= 0) d->selStart = d->selEnd;
            break;
        case VK_HOME:
            d->selEnd = 0;
            if (GetKeyState(VK_SHIFT) >= 0) d->selStart = d->selEnd;
            break;
        case VK_END:
            d->selEnd = d->text.size();
            if (GetKeyState(VK_SHIFT) >= 0) d->selStart = d->selEnd;
            break;
        case VK_DELETE:
            if (readOnly) break;
            if (SelLow(*d) == SelHigh(*d)) {
                if (d->selEnd >= d->text.size()) break;
                // Selects what follows the caret, a CR LF as one unit: in "ab\r\ncd" with the
                // caret at 2 the range is 2 to 4. Replace then deletes it like any selection.
                d->selStart = d->selEnd + (d->text.compare(d->selEnd, 2, u"\r\n") == 0 ? 2 : 1);
            }
            if (Replace(h, d, u"", true)) Changed(h, d);
            break;
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    default:
        return std::nullopt;
    }
}

// The clipboard and undo. Nothing for a message of another group.
std::optional<LRESULT> OnClipboard(HWND h, EditData* d, Window* w, UINT msg, WPARAM, LPARAM) {
    bool readOnly = (w->style & ES_READONLY) != 0;
    switch (msg) {
    case WM_COPY:
    case WM_CUT: {
        // Without a selection the clipboard keeps what it has, and hidden text is not copied.
        if (SelLow(*d) == SelHigh(*d) || d->password) return 0;
        SetClipboardText(d->text.substr(SelLow(*d), SelHigh(*d) - SelLow(*d)));
        // In a read-only edit WM_CUT still copies but leaves the text as it is.
        if (msg == WM_CUT && !readOnly && Replace(h, d, u"", true)) Changed(h, d);
        return 0;
    }
    case WM_CLEAR:
        if (!readOnly && SelLow(*d) != SelHigh(*d) && Replace(h, d, u"", true)) Changed(h, d);
        return 0;
    case WM_PASTE: {
        bool has = false;
        std::u16string text = ClipboardText(&has);
        if (!has || readOnly) return 0;
        if (Replace(h, d, text, true)) Changed(h, d);
        return 0;
    }
    case WM_UNDO:
    case EM_UNDO:
        if (!d->canUndo || readOnly) return FALSE;
        // The swap keeps the text being undone, so a second undo brings it back.
        std::swap(d->text, d->undo);
        // The selection belonged to the other text and may not fit this one, so the caret goes to
        // the end.
        d->selStart = d->selEnd = d->text.size();
        Changed(h, d);
        return TRUE;
    case EM_CANUNDO:
        return d->canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        d->canUndo = false;
        d->undo.clear();
        return 0;
    default:
        return std::nullopt;
    }
}

// The selection and the control's settings: limit, password character, read-only, modified. Nothing for a message of another group.
std::optional<LRESULT> OnSelection(HWND h, EditData* d, Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case EM_GETSEL: {
        DWORD lo = DWORD(SelLow(*d)), hi = DWORD(SelHigh(*d));
        // The pointers receive the full positions. The return value packs both into 16 bits each,
        // so a position of 70000 comes back there as 65535.
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = lo;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = hi;
        return MAKELRESULT(std::min<DWORD>(lo, 0xFFFF), std::min<DWORD>(hi, 0xFFFF));
    }
    case EM_SETSEL: {
        // The casts through INT keep -1 negative whether the caller passed it in 32 or 64 bits.
        LONG_PTR start = LONG_PTR(INT(wParam)), end = LONG_PTR(INT(lParam));
        size_t len = d->text.size();
        // A start of -1 drops the selection and leaves the caret where it is.
        if (start == -1) {
            d->selStart = d->selEnd;
        } else {
            // A negative end means the end of the text, so 0 and -1 select everything. Both ends
            // are held within the text, as later code uses them as indexes without a further
            // check.
            if (end < 0) end = LONG_PTR(len);
            d->selStart = std::min<size_t>(size_t(std::max<LONG_PTR>(start, 0)), len);
            d->selEnd = std::min<size_t>(size_t(end), len);
        }
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    }
    case EM_REPLACESEL:
        if (lParam && Replace(h, d, reinterpret_cast<LPCWSTR>(lParam), true)) Changed(h, d);
        // Replace has just allowed undo, so this has to come after it: with wParam zero the change
        // cannot be undone.
        if (!wParam) d->canUndo = false;
        return 0;
    case EM_LIMITTEXT: {
        size_t limit = size_t(wParam);
        // Zero asks for the largest limit, not for an empty text.
        if (limit == 0) limit = Multi(*w) ? 0xFFFFFFFF : 0x7FFFFFFE;
        d->limit = limit;
        return 0;
    }
    case EM_GETLIMITTEXT:
        return LRESULT(d->limit);
    case EM_SETPASSWORDCHAR:
        if (Multi(*w)) return 0;
        d->password = WCHAR(wParam);
        // The style bit follows the character, so code that reads the window's style agrees with
        // what is shown.
        if (d->password)
            w->style |= ES_PASSWORD;
        else
            w->style &= ~ES_PASSWORD;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return d->password;
    case EM_SETREADONLY:
        // The style bit is the only record of read-only; painting, keys and the clipboard read it
        // anew for each message.
        if (wParam)
            w->style |= ES_READONLY;
        else
            w->style &= ~ES_READONLY;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_GETMODIFY:
        return d->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        d->modified = wParam != 0;
        return 0;
    default:
        return std::nullopt;
    }
}

// The lines of a multi-line edit and its formatting rectangle. Nothing for a message of another group.
std::optional<LRESULT> OnLines(HWND h, EditData* d, Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // The messages of this group count lines ended by CR LF, while firstLine and the bar count
    // lines as broken at words. The two numbers must not be mixed.
    case EM_GETLINECOUNT:
        return Multi(*w) ? LRESULT(LineStarts(d->text).size()) : 1;
    case EM_LINEINDEX: {
        auto starts = LineStarts(d->text);
        // A line of -1 stands for the line with the caret. A line past the last one answers -1.
        size_t line = INT(wParam) == -1 ? LineOf(d->text, d->selEnd) : size_t(wParam);
        return line < starts.size() ? LRESULT(starts[line]) : -1;
    }
    case EM_LINEFROMCHAR: {
        size_t pos = INT(wParam) == -1 ? d->selEnd : std::min(size_t(wParam), d->text.size());
        return LRESULT(LineOf(d->text, pos));
    }
    case EM_LINELENGTH: {
        size_t pos = INT(wParam) == -1 ? d->selEnd : std::min(size_t(wParam), d->text.size());
        auto starts = LineStarts(d->text);
        return LRESULT(LineLength(d->text, starts[LineOf(d->text, pos)]));
    }
    case EM_GETLINE: {
        auto starts = LineStarts(d->text);
        auto* out = reinterpret_cast<WCHAR*>(lParam);
        if (!out || wParam >= starts.size()) return 0;
        // The caller puts the buffer's size in characters into its first WORD. It must be read
        // before the copy writes over it, and no terminator is added.
        size_t max = *reinterpret_cast<WORD*>(out);
        size_t n = std::min(LineLength(d->text, starts[wParam]), max);
        std::copy(d->text.begin() + LONG_PTR(starts[wParam]), d->text.begin() + LONG_PTR(starts[wParam] + n), out);
        return LRESULT(n);
    }
    case EM_GETRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r) {
            GetClientRect(h, r);
            InflateRect(r, -1, -1);
        }
        return 0;
    }
    case EM_SCROLLCARET:
        return TRUE;
    default:
        return std::nullopt;
    }
}

// Painting and the bar of a multi-line edit. Nothing for a message of another group.
std::optional<LRESULT> OnPaint(HWND h, EditData* d, Window* w, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_CREATE:
        // Until this is set UpdateScroll returns at once, so nothing touches the bar before the
        // window is created.
        d->vscroll = Multi(*w) && (w->style & WS_VSCROLL);
        UpdateScroll(h, *w, d);
        return 0;
    case WM_SIZE:
        // A new width breaks the lines elsewhere and a new height changes the page, so both are
        // counted again.
        UpdateScroll(h, *w, d);
        return 0;
    case WM_VSCROLL:
        if (d->vscroll) ScrollLines(h, *w, d, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Paint(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return std::nullopt;
    }
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditData* d = DataOf<EditData>(h);
    WindowPtr w = Peek(h);
    if (!d || !w) return 0;
    LRESULT fontResult;
    if (HandleFontMessages(d, h, msg, wParam, lParam, &fontResult)) {
        // Another font changes the line height and the breaks, and with them the range of the bar.
        if (msg == WM_SETFONT) UpdateScroll(h, *w, d);
        return fontResult;
    }
    using Group = std::optional<LRESULT> (*)(HWND, EditData*, Window*, UINT, WPARAM, LPARAM);
    for (Group group : {OnText, OnInput, OnClipboard, OnSelection, OnLines, OnPaint})
        if (std::optional<LRESULT> result = group(h, d, w.get(), msg, wParam, lParam)) return *result;
    return DefWindowProcW(h, msg, wParam, lParam);
}

// The initialiser runs for its effect, registering the class during static initialisation.
// CS_DBLCLKS is what makes Windows classes receive WM_LBUTTONDBLCLK, which OnInput uses.
const bool g_registered = [] {
    RegisterSystemClass(u"Edit", &EditProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr, LoadCursorW(nullptr, IDC_IBEAM));
    return true;
}();

}  // namespace

}  // namespace plat::user
