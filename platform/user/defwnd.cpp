// The default window procedure and CallWindowProcW.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/user/control_internal.h"

namespace plat::user {

// Draws the frame of a window (border, client edge, caption band) into its
// window DC; what only a person looks at.
void PaintFrame(HWND h) {
    WindowPtr w = Peek(h);
    if (!w) return;
    // The scroll bar styles are masked out so that the frame holds just border and caption;
    // PaintWindowScrollBars draws the bars afterwards.
    RECT frame = FrameOf(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exStyle);
    if (frame.left == 0 && frame.top == 0) return;
    HDC dc = GetWindowDC(h);
    // The window DC has its origin at the window's corner, so only the size is taken from the
    // window's rectangle.
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    auto band = [&](RECT b, int color) { FillRect(dc, &b, GetSysColorBrush(color)); };
    // The left side has no caption, so its width is the plain border thickness; frame.top is that
    // plus any caption.
    int edge = frame.left;
    if (edge > 0) {
        band(RECT{r.left, r.top, r.right, r.top + edge}, COLOR_WINDOWFRAME);
        band(RECT{r.left, r.bottom - edge, r.right, r.bottom}, COLOR_WINDOWFRAME);
        band(RECT{r.left, r.top, r.left + edge, r.bottom}, COLOR_WINDOWFRAME);
        band(RECT{r.right - edge, r.top, r.right, r.bottom}, COLOR_WINDOWFRAME);
        if (edge > 1) {
            // Thick frames: a light inner band inside a dark outer line.
            int color = (w->exStyle & WS_EX_CLIENTEDGE) ? COLOR_BTNSHADOW : COLOR_BTNFACE;
            // With an edge of 2, the outer line takes pixel 0 and this band pixel 1. The bottom
            // and right sides are lit instead of shaded, which gives the sunken look with
            // WS_EX_CLIENTEDGE.
            band(RECT{r.left + 1, r.top + 1, r.right - 1, r.top + edge}, color);
            band(RECT{r.left + 1, r.bottom - edge, r.right - 1, r.bottom - 1}, COLOR_BTNHIGHLIGHT);
            band(RECT{r.left + 1, r.top + 1, r.left + edge, r.bottom - 1}, color);
            band(RECT{r.right - edge, r.top + 1, r.right - 1, r.bottom - 1}, COLOR_BTNHIGHLIGHT);
        }
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        // The caption fills what the top frame has beyond the border: with an edge of 3 and a top
        // of 22 it runs from y 3 to 22.
        RECT cap{r.left + edge, r.top + edge, r.right - edge, r.top + frame.top};
        band(cap, GetActiveWindow() == h ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        // Moved only after the band is filled, so the text gets a margin and the colour still
        // reaches the border.
        cap.left += 4;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        DrawTextW(dc, w->text.c_str(), int(w->text.size()), &cap, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    ReleaseDC(h, dc);
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) try {
    if (!proc) return 0;
    return proc(window, msg, wParam, lParam);
} PLAT_GUARD(0)

PLATAPI LRESULT WINAPI DefWindowProcW(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) try {
    WindowPtr w = Peek(window);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The name may be a small integer resource id instead of a pointer, and reading that as a
        // string would fault.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE:
        return 0;
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text ? text : u"";
        // Only a captioned window shows its text in the frame, so only there does new text call
        // for a repaint.
        if ((w->style & WS_CAPTION) == WS_CAPTION) Invalidate(*w, nullptr, false, true);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        // The size counts the terminator, and zero must leave before the subtraction below, which
        // would wrap round. For "Hello" with a size of 4, n is 3: "Hel" and a terminator are
        // written and 3 is answered.
        if (!out || wParam == 0) return 0;
        size_t n = std::min(w->text.size(), size_t(wParam) - 1);
        std::memcpy(out, w->text.data(), n * sizeof(WCHAR));
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        // The terminator is not counted, so a buffer for WM_GETTEXT needs one more character.
        return LRESULT(w->text.size());
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // The pair marks the update region as painted; without it WM_PAINT would keep coming for
        // the same area.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_NCPAINT:
        PaintFrame(window);
        PaintWindowScrollBars(window);
        return 0;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            PressWindowScrollBar(window, int(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->background;
        // Zero tells the sender that the background was not erased, as a class without a brush
        // paints its own.
        if (!brush) return 0;
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_NCHITTEST: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT r = ScreenRect(*w);
        // The tests run from the outside in: outside the window, client area, caption, scroll
        // bars, and what remains is border.
        if (!PtInRect(&r, pt)) return HTNOWHERE;
        RECT c = ScreenClient(*w);
        if (PtInRect(&c, pt)) return HTCLIENT;
        // The border strip above the caption is left out: with the window's top at 100, a border
        // of 3 and the client area from 122, rows 103 to 121 are caption and 100 to 102 are
        // border.
        if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < c.top && pt.y >= r.top + FrameOf(w->style, 0).left)
            return HTCAPTION;
        // The vertical bar is asked first, so with both bars the corner right of and below the
        // client area counts as vertical.
        if ((w->style & WS_VSCROLL) && pt.x >= c.right) return HTVSCROLL;
        if ((w->style & WS_HSCROLL) && pt.y >= c.bottom) return HTHSCROLL;
        return HTBORDER;
    }
    case WM_SETCURSOR:
        // The parent decides first; then the class cursor in the client area.
        if ((w->style & WS_CHILD) && w->parent && Call(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(lParam) == HTCLIENT && w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
        }
        // FALSE leaves the cursor as it is and, when a child asked, lets the child go on to its
        // own class cursor.
        return FALSE;
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent) {
            LRESULT r = Call(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            // A nonzero answer from the parent decides, and zero falls through to plain
            // activation.
            if (r) return r;
        }
        return 1;  // MA_ACTIVATE
    case WM_ACTIVATE:
        // Only the low word holds the activation state; the high word tells whether the window is
        // minimised, so the whole value must not be compared.
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(window);
        return 0;
    case WM_NCACTIVATE:
        // PaintFrame picks the caption colour by whether the window is active, so a change of
        // activation needs the frame drawn again.
        if ((w->style & WS_CAPTION) == WS_CAPTION) Invalidate(*w, nullptr, false, true);
        return TRUE;
    case WM_RBUTTONUP: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The button message carries client coordinates and WM_CONTEXTMENU screen coordinates,
        // hence the conversion before the point is packed.
        ClientToScreen(window, &pt);
        Call(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
             PackPoint(pt.x, pt.y));
        return 0;
    }
    case WM_CONTEXTMENU:
    case WM_HELP:
        // Offered to the parent of a child window (the owner of a popup for help).
        if ((w->style & WS_CHILD) && w->parent) return Call(w->parent, msg, wParam, lParam);
        // Help climbs from child to parent and then from popup to owner, one window per call,
        // until a procedure handles it or a window has neither.
        if (msg == WM_HELP && w->owner) return Call(w->owner, msg, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_F1) {
            // The record lives on this stack frame, so a handler that wants it later must copy it.
            HELPINFO hi{sizeof hi, HELPINFO_WINDOW, int(w->id), window, 0, ThisQueue().lastPos};
            Call(window, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are reserved for the system's own use, so 0xF063 still counts as
        // 0xF060. WM_CLOSE goes through the window's own procedure, which can refuse it; the
        // default above destroys the window.
        if ((wParam & 0xFFF0) == 0xF060) Call(window, WM_CLOSE, 0, 0);  // SC_CLOSE
        return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        // WM_SIZE and WM_MOVE are sent from here, so a procedure that keeps WM_WINDOWPOSCHANGED to
        // itself does not get them from this path. The flags are negative: a clear SWP_NOSIZE
        // means the size may have changed.
        if (pos && !(pos->flags & SWP_NOSIZE))
            Call(window, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
        // The window is looked up again because its WM_SIZE handler may have destroyed it. The
        // client rectangle is relative to the window's, so a window at 100 with a client left of 3
        // reports 103.
        if (pos && !(pos->flags & SWP_NOMOVE) && Peek(window))
            Call(window, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
        return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        // Text colour, background colour and brush are set together so that the cells behind the
        // text match the filled area. ControlColor comes here when the parent answers zero.
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        // Edits and list boxes get the window colour instead of the button face used for the group
        // above.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_CTLCOLORSCROLLBAR:
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_SCROLLBAR));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    case WM_GETDLGCODE:
    case WM_GETFONT:
    case WM_SETFONT:
    case WM_NOTIFY:
    case WM_PARENTNOTIFY:
    default:
        // Zero is the plain "not handled" answer; for WM_GETDLGCODE it means the control asks for
        // no special keys, and for WM_GETFONT that no font was set.
        return 0;
    }
} PLAT_GUARD(0)
