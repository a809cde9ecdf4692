// Helpers shared by the controls: notifications, colours, fonts, frames and
// the mouse-tracking loop.
#include <algorithm>

#include "platform/user/control_internal.h"

namespace plat::user {

void NotifyParent(HWND control, WORD code) {
    WindowPtr w = Peek(control);
    if (!w || !w->parent) return;
    // The id fills the low word and the code the high one: id 1001 with code 0x0100 gives
    // 0x010003E9. The send is synchronous, so the parent may have destroyed the control by the
    // time this returns.
    SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(LOWORD(w->id), code), reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParentHeader(HWND control, UINT code, NMHDR* header) {
    WindowPtr w = Peek(control);
    if (!w || !w->parent) return 0;
    NMHDR local{};
    // A caller's larger record gets only its NMHDR part filled, the rest reaching the parent as
    // given. The local one can live on the stack because SendMessageW returns after the parent has
    // answered.
    NMHDR* h = header ? header : &local;
    h->hwndFrom = control;
    h->idFrom = UINT_PTR(w->id);
    h->code = code;
    return SendMessageW(w->parent, WM_NOTIFY, WPARAM(w->id), reinterpret_cast<LPARAM>(h));
}

HBRUSH ControlColor(HWND control, HDC dc, UINT msg) {
    WindowPtr w = Peek(control);
    HWND parent = w ? w->parent : nullptr;
    LRESULT r = parent ? SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)) : 0;
    // A zero answer, or no parent, falls to the default procedure, which also sets the DC's text
    // and background colours. For a window that is gone it answers 0, so the brush can be null.
    if (!r) r = DefWindowProcW(control, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    return reinterpret_cast<HBRUSH>(r);
}

HGDIOBJ SelectControlFont(HWND, HDC dc, HFONT font) {
    // Answers the object selected before, which the caller puts back when done, as FontHeight
    // does.
    return SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
}

int FontHeight(HWND control, HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectControlFont(control, dc, font);
    // Zeroed first, so a failed query gives a height of 0 rather than a stray value.
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return int(tm.tmHeight);
}

bool HandleFontMessages(ControlBase* base, HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (msg == WM_SETFONT) {
        // Only the handle is kept, and the old one is not deleted: the font stays the sender's. A
        // null handle makes SelectControlFont use its default.
        base->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(h, nullptr, TRUE);
        *result = 0;
        return true;
    }
    if (msg == WM_GETFONT) {
        *result = reinterpret_cast<LRESULT>(base->font);
        return true;
    }
    // False leaves *result untouched, and the caller goes on to handle the message itself.
    return false;
}

void Draw3dFrame(HDC dc, RECT r, bool sunken) {
    int light = sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
    int dark = sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW;
    // The top and left lines stop one pixel short, so the bottom and right lines own the shared
    // corners. In a 10 by 10 frame at the origin the top line covers x 0 to 8 and the bottom one x
    // 0 to 9.
    RECT top{r.left, r.top, r.right - 1, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom - 1};
    RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &top, GetSysColorBrush(light));
    FillRect(dc, &left, GetSysColorBrush(light));
    FillRect(dc, &bottom, GetSysColorBrush(dark));
    FillRect(dc, &right, GetSysColorBrush(dark));
    if (!sunken) {
        // A raised frame gets a second, softer shadow line one pixel inside the bottom and right
        // edges.
        RECT inner{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, innerR{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1};
        FillRect(dc, &inner, GetSysColorBrush(COLOR_BTNSHADOW));
        FillRect(dc, &innerR, GetSysColorBrush(COLOR_BTNSHADOW));
    }
}

void DrawArrow(HDC dc, RECT r, Arrow direction, bool enabled) {
    const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // A quarter of the shorter side, at least 1 so that a tiny rectangle still gets a mark. In a
    // 16 by 16 rectangle at the origin half is 4, and the down arrow has its corners at (4,6),
    // (12,6) and (8,11).
    const LONG half = std::max<LONG>(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
    POINT p[3];
    switch (direction) {
    case Arrow::Up: p[0] = {cx - half, cy + half / 2}, p[1] = {cx + half, cy + half / 2}, p[2] = {cx, cy - half / 2 - 1}; break;
    case Arrow::Down: p[0] = {cx - half, cy - half / 2}, p[1] = {cx + half, cy - half / 2}, p[2] = {cx, cy + half / 2 + 1}; break;
    case Arrow::Left: p[0] = {cx + half / 2, cy - half}, p[1] = {cx + half / 2, cy + half}, p[2] = {cx - half / 2 - 1, cy}; break;
    case Arrow::Right: p[0] = {cx - half / 2, cy - half}, p[1] = {cx - half / 2, cy + half}, p[2] = {cx + half / 2 + 1, cy}; break;
    }
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HBRUSH brush = CreateSolidBrush(ink);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    Polygon(dc, p, 3);
    // The old objects go back first, since a pen or brush must not be deleted while a DC has it
    // selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void TrackMouse(HWND control, const std::function<void(const MSG&)>& onMessage) {
    SetCapture(control);
    Queue& q = ThisQueue();
    ++q.loopDepth;
    for (;;) {
        // Asked again on each turn, because the callback or a dispatched message may have
        // destroyed the control or moved the capture, and then no button release would arrive
        // here.
        if (!IsWindow(control) || GetCapture() != control) break;
        MSG m;
        if (!NextMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            WaitForWork(IdleInfo{IdleKind::ModalLoop, control});
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit message was taken off the queue here, so it is posted again with its exit
            // code for the outer message loop to end on.
            PostQuitMessage(int(m.wParam));
            break;
        }
        bool mine = m.hwnd == control;
        // These go to the callback instead of being dispatched, so the control's window procedure
        // does not see them during the loop.
        if (mine && (m.message == WM_LBUTTONUP || m.message == WM_MOUSEMOVE || m.message == WM_TIMER)) {
            onMessage(m);
            if (m.message == WM_LBUTTONUP) break;
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    --q.loopDepth;
    // Released only if still held by this control; a capture taken by another window meanwhile is
    // left alone.
    if (GetCapture() == control) ReleaseCapture();
}

}  // namespace plat::user
