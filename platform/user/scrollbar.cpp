// Scroll bars: the SCROLLBAR control and a window's own scroll bars (WS_HSCROLL,
// WS_VSCROLL), drawn alike: an arrow button at each end, the track between them and,
// while the bar can move, the thumb. A press on an arrow or the track runs a tracking
// loop until the button is released, telling SB_LINE* or SB_PAGE* at once and again
// while held, then SB_ENDSCROLL; the thumb tells SB_THUMBTRACK while dragged and
// SB_THUMBPOSITION when released. A control tells its parent, a window's own bar the
// window itself; either moves the thumb itself (SBM_SETPOS, SetScrollInfo).
#include <algorithm>

#include "platform/user/control_internal.h"

namespace plat::user {

namespace {

// Serves two kinds of bar with one set of geometry, drawing and tracking code that works on a
// ScrollState. A control keeps that state in its ScrollData and a window's own bars keep theirs in
// the window, indexed by SB_HORZ or SB_VERT. LayoutOf turns the state into pixels, which
// DrawScrollBar paints and PartAt maps back to a scroll code. TrackScrollBar reports through a
// callback and changes only trackPos; pos moves when the receiver sets it. The public functions at
// the end send messages to a control or work on the window's state directly.
struct ScrollData : ControlData, ScrollState {};

bool Vertical(const Window& w) { return (w.style & SBS_VERT) != 0; }

// ScrollMaxPos is never below min, so the result lies in range even when the range is empty or
// inverted.
int Clamp(const ScrollState& d, int p) { return std::min(std::max(p, d.min), ScrollMaxPos(d)); }

// Geometry along a bar: its length, arrow size, thumb start and size.
struct Layout {
    // Pixels from the bar's own top or left end, so the same numbers serve both directions.
    int length, arrow, thumbStart, thumbSize;
};

Layout LayoutOf(const RECT& r, bool vertical, const ScrollState& d) {
    Layout l{};
    l.length = vertical ? r.bottom - r.top : r.right - r.left;
    // On a short bar the arrows share the length: 20 pixels give two arrows of 10 and no track.
    l.arrow = std::min(GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL), l.length / 2);
    int track = l.length - 2 * l.arrow;
    // Both ends count, so 0 to 99 is 100 units.
    int range = d.max - d.min + 1;
    // The thumb takes the page's share of the track. A 234 pixel bar with 17 pixel arrows has a
    // track of 200; with range 0 to 99 and page 20 the thumb is 200 * 20 / 100 = 40. It is kept to
    // at least 8 pixels, and without a page it is as long as an arrow. The 64-bit product avoids
    // overflow on large ranges.
    l.thumbSize = d.page ? std::max(8, int(int64_t(track) * int(d.page) / std::max(range, 1))) : l.arrow;
    l.thumbSize = std::min(l.thumbSize, std::max(track, 0));
    int span = ScrollMaxPos(d) - d.min;
    // The thumb's free travel is spread over the reachable positions. In the same bar these are 0
    // to 80 over 160 pixels, so position 40 starts the thumb at 17 + 80 = 97, and position 80 at
    // 177, where it ends against the far arrow.
    l.thumbStart = l.arrow + (span > 0 ? int(int64_t(track - l.thumbSize) * (d.pos - d.min) / span) : 0);
    return l;
}

// The part of a bar at a distance along it: the SB_* code a press there tells, or
// SB_THUMBTRACK on the thumb; false on an arrow that is disabled.
bool PartAt(const Layout& l, const ScrollState& d, int at, WORD* code) {
    if (at < l.arrow) {
        *code = SB_LINEUP;
        return !(d.arrows & ESB_DISABLE_LEFT);
    }
    if (at >= l.length - l.arrow) {
        *code = SB_LINEDOWN;
        return !(d.arrows & ESB_DISABLE_RIGHT);
    }
    // A bar that cannot move has a dead track. Otherwise, with the thumb at 97 to 136, a press at
    // 50 pages up, one at 100 takes the thumb and one at 137 pages down.
    if (!ScrollNeeded(d) || d.arrows == ESB_DISABLE_BOTH) return false;
    *code = at < l.thumbStart ? SB_PAGEUP : at >= l.thumbStart + l.thumbSize ? SB_PAGEDOWN : SB_THUMBTRACK;
    return true;
}

// The message carries only the low 16 bits of the position: 70000 arrives as 4464. A receiver with
// a larger range can read the full trackPos through SBM_GETSCROLLINFO. The lParam names the
// control, where a window's own bar sends 0.
void Tell(HWND h, const Window& w, WORD code, int pos) {
    if (!w.parent) return;
    SendMessageW(w.parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, WORD(pos)),
                 reinterpret_cast<LPARAM>(h));
}

void Paint(HWND h, HDC dc) {
    WindowPtr w = Peek(h);
    ScrollData* d = DataOf<ScrollData>(h);
    RECT r;
    GetClientRect(h, &r);
    DrawScrollBar(dc, r, Vertical(*w), *d, IsWindowEnabled(h) != FALSE, ControlColor(h, dc, WM_CTLCOLORSCROLLBAR));
}

LRESULT CALLBACK ScrollProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ScrollData* d = DataOf<ScrollData>(h);
    WindowPtr w = Peek(h);
    // Everything below may use d and w without checking them again.
    if (!d || !w) return 0;
    switch (msg) {
    case SBM_SETPOS: {
        int old = d->pos;
        // The narrowing to INT brings back a negative position that SetScrollPos widened to
        // WPARAM.
        d->pos = Clamp(*d, int(INT(wParam)));
        if (lParam && d->pos != old) InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case SBM_GETPOS:
        return d->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = d->pos;
        d->min = int(INT(wParam));
        d->max = int(INT(lParam));
        d->pos = Clamp(*d, d->pos);
        InvalidateRect(h, nullptr, TRUE);
        // Reports the old position only if the new range forced it to change.
        return d->pos != old ? old : 0;
    }
    case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<INT*>(wParam) = d->min;
        if (lParam) *reinterpret_cast<INT*>(lParam) = d->max;
        return 0;
    case SBM_SETSCROLLINFO: {
        auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!si) return d->pos;
        ApplyScrollInfo(d, *si);
        if (wParam) InvalidateRect(h, nullptr, TRUE);
        return d->pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si) return FALSE;
        ReadScrollInfo(*d, si);
        return TRUE;
    }
    case SBM_ENABLE_ARROWS: {
        UINT flags = UINT(wParam) & ESB_DISABLE_BOTH;
        // EnableScrollBar passes this result on as its own, so FALSE means that nothing changed.
        if (flags == d->arrows) return FALSE;
        d->arrows = flags;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrow keys to move between its controls.
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click; it
    // must scroll like the first.
    case WM_LBUTTONDBLCLK: {
        RECT r;
        GetClientRect(h, &r);
        if (w->style & WS_TABSTOP) SetFocus(h);
        // The control's bar fills its client area, so the mouse position needs no conversion.
        TrackScrollBar(h, r, Vertical(*w), d, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                       [&](WORD code, int pos) { Tell(h, *w, code, pos); });
        return 0;
    }
    case WM_KEYDOWN: {
        // Keys only tell the parent. Both arrow pairs work whatever the bar's direction, and each
        // key press is a complete scroll with its own SB_ENDSCROLL.
        WORD code;
        switch (wParam) {
        case VK_UP:
        case VK_LEFT:
            code = SB_LINEUP;
            break;
        case VK_DOWN:
        case VK_RIGHT:
            code = SB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
        Tell(h, *w, code, 0);
        Tell(h, *w, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the erase as done, since DrawScrollBar fills the whole bar; erasing first would
        // only add flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Paint(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

const bool g_registered = [] {
    RegisterSystemClass(u"ScrollBar", &ScrollProc, CS_DBLCLKS | CS_PARENTDC, 0, nullptr);
    return true;
}();

}  // namespace

// The last position is the one that shows the final full page: range 0 to 99 with page 20 stops at
// 80. A page of 0 or 1 lets it reach max, and a page longer than the range leaves only min.
int ScrollMaxPos(const ScrollState& s) { return std::max(s.min, s.max - std::max(int(s.page) - 1, 0)); }

bool ScrollNeeded(const ScrollState& s) { return ScrollMaxPos(s) > s.min; }

// The order matters: the page is limited by the new range, and the position by both.
void ApplyScrollInfo(ScrollState* s, const SCROLLINFO& si) {
    if (si.fMask & SIF_RANGE) {
        s->min = si.nMin;
        s->max = si.nMax;
    }
    // A page of 50 on the range 0 to 9 is stored as 10. A range change alone leaves the stored
    // page as it is.
    if (si.fMask & SIF_PAGE) s->page = std::min<UINT>(si.nPage, UINT(std::max(s->max - s->min + 1, 0)));
    if (si.fMask & SIF_POS) s->pos = si.nPos;
    // Done even without SIF_POS, because a new range or page can leave the old position out of
    // reach.
    s->pos = Clamp(*s, s->pos);
}

// Fields that the mask does not name keep the caller's values.
void ReadScrollInfo(const ScrollState& s, SCROLLINFO* si) {
    if (si->fMask & SIF_RANGE) {
        si->nMin = s.min;
        si->nMax = s.max;
    }
    if (si->fMask & SIF_PAGE) si->nPage = s.page;
    if (si->fMask & SIF_POS) si->nPos = s.pos;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.trackPos;
}

// Paints from back to front: the track over the whole bar, then the arrows and the thumb. The
// brush stays the caller's.
void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollState& s, bool enabled, HBRUSH track) {
    FillRect(dc, &r, track);
    const Layout l = LayoutOf(r, vertical, s);
    // Turns a stretch along the bar into a rectangle across its full thickness.
    auto part = [&](int a, int b) {
        return vertical ? RECT{r.left, r.top + a, r.right, r.top + b} : RECT{r.left + a, r.top, r.left + b, r.bottom};
    };
    // A bar with nowhere to go shows both arrows greyed and no thumb, as a disabled one.
    const bool moves = enabled && ScrollNeeded(s);
    RECT first = part(0, l.arrow), last = part(l.length - l.arrow, l.length);
    for (RECT* a : {&first, &last}) {
        FillRect(dc, a, GetSysColorBrush(COLOR_BTNFACE));
        Draw3dFrame(dc, *a, false);
        const bool isFirst = a == &first;
        const Arrow way = isFirst ? (vertical ? Arrow::Up : Arrow::Left) : (vertical ? Arrow::Down : Arrow::Right);
        // Each arrow can be greyed on its own by its flag, while a bar that cannot move greys
        // both.
        DrawArrow(dc, *a, way, moves && !(s.arrows & (isFirst ? ESB_DISABLE_LEFT : ESB_DISABLE_RIGHT)));
    }
    if (moves && s.arrows != ESB_DISABLE_BOTH) {
        RECT thumb = part(l.thumbStart, l.thumbStart + l.thumbSize);
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        Draw3dFrame(dc, thumb, false);
    }
}

void TrackScrollBar(HWND h, const RECT& bar, bool vertical, ScrollState* s, POINT at,
                    const std::function<void(WORD code, int pos)>& tell) {
    auto along = [&](POINT p) { return vertical ? int(p.y - bar.top) : int(p.x - bar.left); };
    Layout l = LayoutOf(bar, vertical, *s);
    WORD code = SB_ENDSCROLL;
    // A press on a dead part ends here with nothing told, not even SB_ENDSCROLL.
    if (!PartAt(l, *s, along(at), &code)) return;
    const bool thumb = code == SB_THUMBTRACK;
    if (!thumb) tell(code, 0);
    // Where inside the thumb it was taken, so that it does not jump to the pointer: a press at 107
    // on a thumb starting at 97 gives 10.
    const int grab = along(at) - l.thumbStart;
    s->trackPos = s->pos;
    // Repeats come 400 ms after the press, then every 50 ms while held.
    SetTimer(h, 0xFFFA, 400, nullptr);
    TrackMouse(h, [&](const MSG& m) {
        if (m.message == WM_TIMER && m.wParam == 0xFFFA && !thumb) {
            // The same timer id is used again, so this replaces the first long wait with the short
            // one. The code repeated is the one found at the press, wherever the mouse is now.
            SetTimer(h, 0xFFFA, 50, nullptr);
            tell(code, 0);
        } else if (m.message == WM_MOUSEMOVE && thumb) {
            // Worked out anew on each move, since the receiver may have changed the range or page
            // in answer to the last one.
            Layout now = LayoutOf(bar, vertical, *s);
            int track = now.length - 2 * now.arrow - now.thumbSize;
            int span = ScrollMaxPos(*s) - s->min;
            int p = along(POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
            // The reverse of LayoutOf's thumb start. With 160 pixels of travel, 80 positions, a
            // grab of 10 and 17 pixel arrows, the mouse at 127 gives (127 - 10 - 17) * 80 / 160 =
            // 50. A thumb without room to travel stays at min.
            int pos = track > 0 ? s->min + int(int64_t(p - grab - now.arrow) * span / track) : s->min;
            // The mouse may be dragged past either end of the bar.
            s->trackPos = Clamp(*s, pos);
            tell(SB_THUMBTRACK, s->trackPos);
        } else if (m.message == WM_LBUTTONUP && thumb) {
            tell(SB_THUMBPOSITION, s->trackPos);
        }
    });
    KillTimer(h, 0xFFFA);
    // A receiver may have destroyed the window during the loop.
    if (IsWindow(h)) tell(SB_ENDSCROLL, 0);
}

// ---- A window's own scroll bars ----

namespace {

DWORD StyleOf(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

// The bar's rectangle in the window's own coordinates (its window DC), beside the
// client area; empty when the bar is not shown.
RECT BarRect(const Window& w, int bar) {
    if (!(w.style & StyleOf(bar))) return RECT{};
    const RECT& c = w.client;
    // The client rectangle is relative to the window here. A client area of {2,25,385,280} puts
    // the vertical bar at {385,25,402,280}.
    if (bar == SB_VERT) return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
    return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

}  // namespace

// Stays true once a call has set up the bar, even while it is hidden, so its values can still be
// read.
bool WindowScrollMade(const Window& w, int bar) { return w.scrollMade[bar] || (w.style & StyleOf(bar)); }

void ShowWindowScrollBar(HWND h, int bar, bool show) {
    WindowPtr w = Peek(h);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return;
    w->scrollMade[bar] = true;
    // Without a change of style there is no frame change, so repeated range updates do not resize
    // the window.
    if (((w->style & StyleOf(bar)) != 0) == show) return;
    if (show)
        w->style |= StyleOf(bar);
    else
        w->style &= ~StyleOf(bar);
    // The frame takes or gives back the bar's room: the client area changes.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // SetWindowPos sends messages that may destroy the window, so it is looked up again.
    if (WindowPtr again = Peek(h)) Invalidate(*again, nullptr, true, true);
}

// The bar must be SB_HORZ or SB_VERT, as it is used as an index unchecked. Returns the position
// after clamping, which may differ from the one asked for.
int SetWindowScrollInfo(HWND h, int bar, const SCROLLINFO& si, bool redraw) {
    WindowPtr w = Peek(h);
    if (!w) return 0;
    w->scrollMade[bar] = true;
    ScrollState& s = w->scroll[bar];
    ApplyScrollInfo(&s, si);
    // A change of position alone neither shows nor hides the bar.
    if (si.fMask & (SIF_RANGE | SIF_PAGE)) {
        // A bar its range no longer needs goes away, or, asked so, stays disabled; a bar
        // that is needed again shows and takes its arrows back.
        if (ScrollNeeded(s)) {
            s.arrows = ESB_ENABLE_BOTH;
            ShowWindowScrollBar(h, bar, true);
        } else if (si.fMask & SIF_DISABLENOSCROLL) {
            s.arrows = ESB_DISABLE_BOTH;
            ShowWindowScrollBar(h, bar, true);
        } else {
            ShowWindowScrollBar(h, bar, false);
        }
    }
    // The style is read after the calls above, which may have changed it. The bar lies in the
    // frame, so the frame is what must repaint.
    if (redraw && (w->style & StyleOf(bar))) Invalidate(*w, nullptr, false, true);
    return s.pos;
}

void PaintWindowScrollBars(HWND h) {
    WindowPtr w = Peek(h);
    if (!w || !(w->style & (WS_VSCROLL | WS_HSCROLL))) return;
    HDC dc = GetWindowDC(h);
    if (!dc) return;
    const bool enabled = IsWindowEnabled(h) != FALSE;
    for (int bar : {SB_HORZ, SB_VERT}) {
        RECT r = BarRect(*w, bar);
        // A bar that is not shown has an empty rectangle and is skipped.
        if (r.right > r.left && r.bottom > r.top)
            DrawScrollBar(dc, r, bar == SB_VERT, w->scroll[bar], enabled, GetSysColorBrush(COLOR_SCROLLBAR));
    }
    // The square where both bars meet.
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
        RECT v = BarRect(*w, SB_VERT), hz = BarRect(*w, SB_HORZ);
        // Takes its width from the vertical bar and its height from the horizontal one:
        // {385,25,402,280} and {2,280,385,297} give {385,280,402,297}.
        RECT corner{v.left, hz.top, v.right, hz.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    ReleaseDC(h, dc);
}

void PressWindowScrollBar(HWND h, int hit, POINT screen) {
    WindowPtr w = Peek(h);
    // Any hit code but HTVSCROLL is taken as the horizontal bar.
    const int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    if (!w || !IsWindowEnabled(h) || !(w->style & StyleOf(bar))) return;
    // The bar in client coordinates, where the tracking loop sees the mouse.
    RECT r = BarRect(*w, bar);
    // The bar lies outside the client area, so its left or top edge lands exactly at the client
    // width or height.
    OffsetRect(&r, -w->client.left, -w->client.top);
    POINT at = screen;
    ScreenToClient(h, &at);
    const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    TrackScrollBar(h, r, bar == SB_VERT, &w->scroll[bar], at,
                   [&](WORD code, int pos) { SendMessageW(h, message, MAKEWPARAM(code, WORD(pos)), 0); });
}

// The window must be a ScrollBar control, because its data is cast without a check.
bool ArrowsEnabled(HWND h) {
    WindowPtr w = Peek(h);
    if (!w || !w->data) return false;
    return static_cast<ScrollData*>(w->data.get())->arrows == ESB_ENABLE_BOTH;
}

}  // namespace plat::user

using namespace plat::user;

namespace {

// A window's own bar (SB_HORZ or SB_VERT) that a program may read: made by the style or
// by an earlier call; otherwise ERROR_NO_SCROLLBARS.
WindowPtr WindowBar(HWND window, int bar) {
    WindowPtr w = Get(window);
    if (!w) return nullptr;
    // The bar number is checked first, as WindowScrollMade uses it as an index.
    if ((bar != SB_HORZ && bar != SB_VERT) || !WindowScrollMade(*w, bar)) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return nullptr;
    }
    return w;
}

}  // namespace

PLATAPI BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows) try {
    WindowPtr w = Get(window);
    if (!w) return FALSE;
    if (bar == SB_CTL) return SendMessageW(window, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
    BOOL changed = FALSE;
    for (int b : {SB_HORZ, SB_VERT}) {
        // SB_BOTH takes both bars in turn; the result is TRUE if at least one of them changed.
        if (bar != UINT(b) && bar != SB_BOTH) continue;
        w->scrollMade[b] = true;
        const UINT flags = arrows & ESB_DISABLE_BOTH;
        if (w->scroll[b].arrows == flags) continue;
        w->scroll[b].arrows = flags;
        changed = TRUE;
    }
    if (changed) Invalidate(*w, nullptr, false, true);
    return changed;
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) try {
    if (!Get(window) || !info) return 0;
    if (bar == SB_CTL) return int(SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    if (bar != SB_HORZ && bar != SB_VERT) return 0;
    return SetWindowScrollInfo(window, bar, *info, redraw != FALSE);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) try {
    if (!info) return FALSE;
    if (bar == SB_CTL) {
        if (!Get(window)) return FALSE;
        return SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
    }
    WindowPtr w = WindowBar(window, bar);
    if (!w) return FALSE;
    ReadScrollInfo(w->scroll[bar], info);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) try {
    if (bar == SB_CTL) return Get(window) ? int(SendMessageW(window, SBM_SETPOS, WPARAM(pos), redraw)) : 0;
    WindowPtr w = WindowBar(window, bar);
    if (!w) return 0;
    // Saved first, because SetWindowScrollInfo returns the new position.
    const int old = w->scroll[bar].pos;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetWindowScrollInfo(window, bar, si, redraw != FALSE);
    return old;
} PLAT_GUARD(0)

PLATAPI int WINAPI GetScrollPos(HWND window, int bar) try {
    if (bar == SB_CTL) return Get(window) ? int(SendMessageW(window, SBM_GETPOS, 0, 0)) : 0;
    WindowPtr w = WindowBar(window, bar);
    // A failure also gives 0, so only the last error tells it from a bar at position 0.
    return w ? w->scroll[bar].pos : 0;
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw) try {
    if (!Get(window)) return FALSE;
    if (bar == SB_CTL) {
        SendMessageW(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(min), LPARAM(max));
        return TRUE;
    }
    if (bar != SB_HORZ && bar != SB_VERT) return FALSE;
    // Only the range is named, so the page is kept; the position is clamped, and the bar shows or
    // hides as the new range requires.
    SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
    SetWindowScrollInfo(window, bar, si, redraw != FALSE);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT min, LPINT max) try {
    if (bar == SB_CTL) {
        if (!Get(window)) return FALSE;
        // Either pointer may be null; the control's SBM_GETRANGE branch skips it.
        SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(min), reinterpret_cast<LPARAM>(max));
        return TRUE;
    }
    WindowPtr w = WindowBar(window, bar);
    if (!w) return FALSE;
    if (min) *min = w->scroll[bar].min;
    if (max) *max = w->scroll[bar].max;
    return TRUE;
} PLAT_GUARD(FALSE)
