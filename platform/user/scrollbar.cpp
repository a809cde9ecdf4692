// The SCROLLBAR control. A press on an arrow or the track runs the control's
// own tracking loop until the button is released, telling the parent
// SB_LINE* or SB_PAGE* at once and again while held, then SB_ENDSCROLL; the
// thumb tells SB_THUMBTRACK while dragged and SB_THUMBPOSITION when released.
// The parent moves the thumb itself (SBM_SETPOS).
#include <algorithm>

#include "platform/user/control_internal.h"

namespace plat::user {

namespace {

struct ScrollData : ControlData {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT arrows = ESB_ENABLE_BOTH;  // ESB_DISABLE_* bits
};

bool Vertical(const Window& w) { return (w.style & SBS_VERT) != 0; }

int MaxPos(const ScrollData& d) { return std::max(d.min, d.max - std::max(int(d.page) - 1, 0)); }

int Clamp(const ScrollData& d, int p) { return std::min(std::max(p, d.min), MaxPos(d)); }

// Geometry along the bar: arrow size, track length, thumb start and size.
struct Layout {
    int length, arrow, thumbStart, thumbSize;
};

Layout LayoutOf(HWND h, const Window& w, const ScrollData& d) {
    RECT r;
    GetClientRect(h, &r);
    Layout l{};
    l.length = Vertical(w) ? r.bottom : r.right;
    l.arrow = std::min(GetSystemMetrics(Vertical(w) ? SM_CYVSCROLL : SM_CXHSCROLL), l.length / 2);
    int track = l.length - 2 * l.arrow;
    int range = d.max - d.min + 1;
    l.thumbSize = d.page ? std::max(8, int(int64_t(track) * int(d.page) / std::max(range, 1))) : l.arrow;
    l.thumbSize = std::min(l.thumbSize, std::max(track, 0));
    int span = MaxPos(d) - d.min;
    l.thumbStart = l.arrow + (span > 0 ? int(int64_t(track - l.thumbSize) * (d.pos - d.min) / span) : 0);
    return l;
}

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
    HBRUSH brush = ControlColor(h, dc, WM_CTLCOLORSCROLLBAR);
    FillRect(dc, &r, brush);
    Layout l = LayoutOf(h, *w, *d);
    auto part = [&](int a, int b) {
        return Vertical(*w) ? RECT{r.left, a, r.right, b} : RECT{a, r.top, b, r.bottom};
    };
    RECT first = part(0, l.arrow), last = part(l.length - l.arrow, l.length);
    const bool vertical = Vertical(*w);
    for (RECT* a : {&first, &last}) {
        FillRect(dc, a, GetSysColorBrush(COLOR_BTNFACE));
        Draw3dFrame(dc, *a, false);
        const Arrow way = a == &first ? (vertical ? Arrow::Up : Arrow::Left) : (vertical ? Arrow::Down : Arrow::Right);
        DrawArrow(dc, *a, way, IsWindowEnabled(h) && d->max > d->min);
    }
    if (IsWindowEnabled(h) && d->max > d->min) {
        RECT thumb = part(l.thumbStart, l.thumbStart + l.thumbSize);
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        Draw3dFrame(dc, thumb, false);
    }
}

LRESULT CALLBACK ScrollProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ScrollData* d = DataOf<ScrollData>(h);
    WindowPtr w = Peek(h);
    if (!d || !w) return 0;
    switch (msg) {
    case SBM_SETPOS: {
        int old = d->pos;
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
        return d->pos != old ? old : 0;
    }
    case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<INT*>(wParam) = d->min;
        if (lParam) *reinterpret_cast<INT*>(lParam) = d->max;
        return 0;
    case SBM_SETSCROLLINFO: {
        auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!si) return d->pos;
        if (si->fMask & SIF_RANGE) {
            d->min = si->nMin;
            d->max = si->nMax;
        }
        if (si->fMask & SIF_PAGE) d->page = std::min<UINT>(si->nPage, UINT(std::max(d->max - d->min + 1, 0)));
        if (si->fMask & SIF_POS) d->pos = si->nPos;
        d->pos = Clamp(*d, d->pos);
        if (wParam) InvalidateRect(h, nullptr, TRUE);
        return d->pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!si) return FALSE;
        if (si->fMask & SIF_RANGE) {
            si->nMin = d->min;
            si->nMax = d->max;
        }
        if (si->fMask & SIF_PAGE) si->nPage = d->page;
        if (si->fMask & SIF_POS) si->nPos = d->pos;
        if (si->fMask & SIF_TRACKPOS) si->nTrackPos = d->trackPos;
        return TRUE;
    }
    case SBM_ENABLE_ARROWS: {
        UINT flags = UINT(wParam) & ESB_DISABLE_BOTH;
        if (flags == d->arrows) return FALSE;
        d->arrows = flags;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        Layout l = LayoutOf(h, *w, *d);
        int at = Vertical(*w) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
        WORD code;
        bool thumb = false;
        if (at < l.arrow) {
            if (d->arrows & ESB_DISABLE_LEFT) return 0;
            code = SB_LINEUP;
        } else if (at >= l.length - l.arrow) {
            if (d->arrows & ESB_DISABLE_RIGHT) return 0;
            code = SB_LINEDOWN;
        } else if (at < l.thumbStart) {
            code = SB_PAGEUP;
        } else if (at >= l.thumbStart + l.thumbSize) {
            code = SB_PAGEDOWN;
        } else {
            code = SB_THUMBTRACK;
            thumb = true;
        }
        if (w->style & WS_TABSTOP) SetFocus(h);
        if (!thumb) Tell(h, *w, code, 0);
        int grab = at - l.thumbStart;
        d->trackPos = d->pos;
        // Repeats come 400 ms after the press, then every 50 ms while held.
        SetTimer(h, 0xFFFA, 400, nullptr);
        TrackMouse(h, [&](const MSG& m) {
            if (m.message == WM_TIMER && m.wParam == 0xFFFA && !thumb) {
                SetTimer(h, 0xFFFA, 50, nullptr);
                Tell(h, *w, code, 0);
            } else if (m.message == WM_MOUSEMOVE && thumb) {
                Layout now = LayoutOf(h, *w, *d);
                int p = Vertical(*w) ? GET_Y_LPARAM(m.lParam) : GET_X_LPARAM(m.lParam);
                int track = now.length - 2 * now.arrow - now.thumbSize;
                int span = MaxPos(*d) - d->min;
                int pos = track > 0 ? d->min + int(int64_t(p - grab - now.arrow) * span / track) : d->min;
                d->trackPos = Clamp(*d, pos);
                Tell(h, *w, SB_THUMBTRACK, d->trackPos);
            } else if (m.message == WM_LBUTTONUP && thumb) {
                Tell(h, *w, SB_THUMBPOSITION, d->trackPos);
            }
        });
        KillTimer(h, 0xFFFA);
        if (IsWindow(h)) Tell(h, *w, SB_ENDSCROLL, 0);
        return 0;
    }
    case WM_KEYDOWN: {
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

bool ArrowsEnabled(HWND h) {
    WindowPtr w = Peek(h);
    if (!w || !w->data) return false;
    return static_cast<ScrollData*>(w->data.get())->arrows == ESB_ENABLE_BOTH;
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI BOOL WINAPI EnableScrollBar(HWND window, UINT bar, UINT arrows) try {
    if (!Get(window)) return FALSE;
    if (bar != SB_CTL) return TRUE;  // window scroll bars have no arrows of their own here
    return SendMessageW(window, SBM_ENABLE_ARROWS, arrows, 0) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) try {
    if (bar != SB_CTL || !Get(window)) return 0;
    return int(SendMessageW(window, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) try {
    if (bar != SB_CTL || !Get(window)) return FALSE;
    return SendMessageW(window, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) try {
    if (bar != SB_CTL || !Get(window)) return 0;
    return int(SendMessageW(window, SBM_SETPOS, WPARAM(pos), redraw));
} PLAT_GUARD(0)

PLATAPI int WINAPI GetScrollPos(HWND window, int bar) try {
    if (bar != SB_CTL || !Get(window)) return 0;
    return int(SendMessageW(window, SBM_GETPOS, 0, 0));
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw) try {
    if (bar != SB_CTL || !Get(window)) return FALSE;
    SendMessageW(window, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(min), LPARAM(max));
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT min, LPINT max) try {
    if (bar != SB_CTL || !Get(window)) return FALSE;
    SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(min), reinterpret_cast<LPARAM>(max));
    return TRUE;
} PLAT_GUARD(FALSE)
