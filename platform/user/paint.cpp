// Painting: update regions (kept as their bounding rectangle), WM_PAINT,
// BeginPaint and EndPaint, window device contexts, and rectangle helpers.
#include <algorithm>

#include "platform/user/user_internal.h"

namespace plat::user {

namespace {

// Tracks what each window must repaint as one client-coordinate rectangle plus flags for a pending
// erase and a pending frame. Invalidate grows that state, Validate shrinks or clears it, and
// FindPaintWindow finds a window that still has some. BeginPaint takes the state over: it paints
// the frame, saves the rectangle, validates the window and returns a device context clipped to the
// rectangle, which EndPaint releases. The rectangle helpers at the end carry the arithmetic for
// all of this, and treat a rectangle without area as empty.
RECT ClientBox(const Window& w) { return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top}; }

// Searches depth first, a parent before its children, so a parent's painting comes before theirs.
// A hidden window, or one of another thread, rules out its whole subtree.
HWND FindIn(HWND h) {
    WindowPtr w = Peek(h);
    if (!w || !(w->style & WS_VISIBLE) || w->thread != GetCurrentThreadId()) return nullptr;
    if (w->hasUpdate) return h;
    for (HWND c : w->children)
        if (HWND got = FindIn(c)) return got;
    return nullptr;
}

}  // namespace

// The rectangle is in client coordinates and null means the whole client area; frame also asks for
// the non-client area.
void Invalidate(Window& w, const RECT* rect, bool erase, bool frame) {
    if (!(w.style & WS_VISIBLE) || w.dead) return;
    RECT box = ClientBox(w);
    RECT r = box;
    // When nothing of the rectangle lies inside the client area, r is left empty. A frame request
    // still goes on, and the empty r then reaches no child.
    if (rect && !IntersectRect(&r, rect, &box)) {
        if (!frame) return;
    }
    if (!IsRectEmpty(&r)) {
        // The union can cover more than was asked: {0,0,10,10} and {50,50,60,60} become
        // {0,0,60,60}.
        if (w.hasUpdate)
            UnionRect(&w.update, &w.update, &r);
        else
            w.update = r;
        w.hasUpdate = true;
        // A pending erase sticks: a later call without erase does not cancel it.
        if (erase) w.erase = true;
    }
    if (frame) {
        // The frame is painted from BeginPaint, so a frame request must also raise an update, with
        // the whole client area as its rectangle if none is pending.
        w.ncPaint = true;
        w.hasUpdate = true;
        if (IsRectEmpty(&w.update)) w.update = box;
    }
    // Without WS_CLIPCHILDREN the parent's painting covers its children, so they
    // repaint after it.
    if (w.style & WS_CLIPCHILDREN) return;
    for (HWND c : w.children) {
        WindowPtr cw = Peek(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        RECT inter;
        if (!IntersectRect(&inter, &r, &cw->rect)) continue;
        // From the parent's client coordinates to the child's. For a child at (100,50) whose
        // client area starts 2 pixels in, {110,60,150,90} becomes {8,8,48,38}.
        OffsetRect(&inter, -(cw->rect.left + cw->client.left), -(cw->rect.top + cw->client.top));
        Invalidate(*cw, &inter, erase, false);
    }
}

// A null rectangle clears the erase and frame requests along with the update.
void Validate(Window& w, const RECT* rect) {
    if (!w.hasUpdate) return;
    if (!rect) {
        w.hasUpdate = false;
        w.erase = false;
        w.ncPaint = false;
        w.update = RECT{};
        return;
    }
    RECT u = w.update;
    // The bounding box shrinks when the validated rectangle covers a whole side.
    if (rect->left <= u.left && rect->right >= u.right) {
        if (rect->top <= u.top && rect->bottom >= u.bottom) {
            Validate(w, nullptr);
            return;
        }
        // With {0,0,100,100} pending, validating {0,0,100,40} leaves {0,40,100,100}. A strip
        // through the middle, such as {0,40,100,60}, changes nothing, since one rectangle cannot
        // describe the two remaining parts.
        if (rect->top <= u.top && rect->bottom > u.top) u.top = rect->bottom;
        if (rect->bottom >= u.bottom && rect->top < u.bottom) u.bottom = rect->top;
    } else if (rect->top <= u.top && rect->bottom >= u.bottom) {
        if (rect->left <= u.left && rect->right > u.left) u.left = rect->right;
        if (rect->right >= u.right && rect->left < u.right) u.right = rect->left;
    }
    w.update = u;
    if (IsRectEmpty(&u)) Validate(w, nullptr);
}

HWND FindPaintWindow(HWND filter) {
    // A filter of -1 asks for thread messages only, so it never yields a window to paint.
    if (filter && filter != reinterpret_cast<HWND>(LONG_PTR(-1))) return FindIn(filter);
    if (filter) return nullptr;
    for (HWND top : TopLevelWindows())
        if (HWND h = FindIn(top)) return h;
    return nullptr;
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) try {
    if (!window) {
        for (HWND top : TopLevelWindows())
            if (WindowPtr w = Peek(top)) Invalidate(*w, nullptr, erase, true);
        return TRUE;
    }
    WindowPtr w = Get(window);
    if (!w) return FALSE;
    Invalidate(*w, rect, erase, false);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI ValidateRect(HWND window, const RECT* rect) try {
    WindowPtr w = Get(window);
    if (!w) return FALSE;
    Validate(*w, rect);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase) try {
    WindowPtr w = Get(window);
    if (!w) return FALSE;
    // hasUpdate can be set with an empty rectangle, when the frame of a window without client area
    // was invalidated.
    bool any = w->hasUpdate && !IsRectEmpty(&w->update);
    if (rect) *rect = any ? w->update : RECT{};
    if (any && erase && w->erase) {
        HDC dc = GetDC(window);
        // An answer of 0 means the background was not erased, so the request stays pending for
        // BeginPaint.
        w->erase = Call(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
        ReleaseDC(window, dc);
    }
    return any ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI RedrawWindow(HWND window, const RECT* rect, HRGN, UINT flags) try {
    WindowPtr w = window ? Get(window) : nullptr;
    if (window && !w) return FALSE;
    if (!w) return InvalidateRect(nullptr, nullptr, (flags & RDW_ERASE) != 0);
    if (flags & RDW_INVALIDATE) {
        Invalidate(*w, rect, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0);
        if (flags & RDW_ALLCHILDREN) {
            // Invalidate stops at WS_CLIPCHILDREN and passes on only the overlap, so this walk
            // invalidates each visible descendant in full. Reaching a window twice does no harm,
            // as updates are merged.
            std::function<void(HWND)> all = [&](HWND h) {
                WindowPtr c = Peek(h);
                if (!c) return;
                for (HWND k : c->children)
                    if (WindowPtr kw = Peek(k)) {
                        Invalidate(*kw, nullptr, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0);
                        all(k);
                    }
            };
            all(window);
        }
    }
    if (flags & RDW_VALIDATE) Validate(*w, rect);
    // Comes last, so that the painting sees the invalidation and validation done above.
    if (flags & RDW_UPDATENOW) UpdateWindow(window);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI UpdateWindow(HWND window) try {
    WindowPtr w = Get(window);
    if (!w) return FALSE;
    // Sends WM_PAINT to the window and then its children while they need it;
    // a window that never validates is sent it once.
    std::function<void(HWND)> update = [&](HWND h) {
        WindowPtr c = Peek(h);
        if (!c || !(c->style & WS_VISIBLE)) return;
        if (c->hasUpdate) Call(h, WM_PAINT, 0, 0);
        // The paint procedure may have destroyed the window, so it is looked up again.
        c = Peek(h);
        if (!c) return;
        // Iterates over a copy, because painting a child may change the list of children.
        std::vector<HWND> kids = c->children;
        for (HWND k : kids) update(k);
    };
    update(window);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT ps) try {
    WindowPtr w = Get(window);
    if (!w || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    if (w->ncPaint) {
        // Cleared before the message goes out, so a nested BeginPaint does not send it again. The
        // wParam of 1 stands for the whole frame.
        w->ncPaint = false;
        Call(window, WM_NCPAINT, 1, 0);
        if (!(w = Peek(window))) return nullptr;
    }
    bool any = w->hasUpdate && !IsRectEmpty(&w->update);
    // The rectangle and the erase flag are saved before Validate wipes them. Validating before the
    // erase and the drawing means that anything invalidated during them stays pending for another
    // WM_PAINT.
    ps->rcPaint = any ? w->update : RECT{};
    bool erase = w->erase;
    Validate(*w, nullptr);
    HDC dc = WindowDc(window, true, any ? &ps->rcPaint : nullptr);
    ps->hdc = dc;
    ps->fErase = TRUE;
    if (erase && any) {
        // fErase tells the procedure to erase when WM_ERASEBKGND was not handled.
        ps->fErase = Call(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    } else {
        ps->fErase = FALSE;
    }
    return dc;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* ps) try {
    if (!ps) return FALSE;
    (void)window;
    // The update was already validated in BeginPaint, so only the device context is left to give
    // back.
    if (ps->hdc) ReleaseWindowDc(ps->hdc);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI HDC WINAPI GetDC(HWND window) try {
    if (window && !Get(window)) return nullptr;
    // The flag selects client coordinates; GetWindowDC passes false to draw on the frame as well.
    return WindowDc(window, true, nullptr);
} PLAT_GUARD(nullptr)

PLATAPI HDC WINAPI GetWindowDC(HWND window) try {
    if (window && !Get(window)) return nullptr;
    return WindowDc(window, false, nullptr);
} PLAT_GUARD(nullptr)

PLATAPI int WINAPI ReleaseDC(HWND, HDC dc) try {
    if (!dc) return 0;
    ReleaseWindowDc(dc);
    return 1;
} PLAT_GUARD(0)

// ---- Rectangles ----

PLATAPI BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) try {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SetRectEmpty(LPRECT rect) try { return SetRect(rect, 0, 0, 0, 0); } PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) try {
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI IsRectEmpty(const RECT* r) try { return !r || r->right <= r->left || r->bottom <= r->top; } PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI PtInRect(const RECT* r, POINT pt) try {
    // The right and bottom edges are outside: {0,0,10,10} holds (9,9) but not (10,10).
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) try {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) try {
    if (!r) return FALSE;
    // Negative amounts shrink, and may turn the rectangle inside out: {0,0,10,10} by -6 gives
    // {6,6,4,4}, which counts as empty.
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) try {
    if (!dst || !a || !b) return FALSE;
    // Computed in a local, so dst may be one of the inputs. Rectangles that only share an edge do
    // not intersect.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) try {
    if (!dst || !a || !b) return FALSE;
    // An empty input adds nothing; otherwise a zero rectangle would stretch the union to the
    // origin.
    if (IsRectEmpty(a)) {
        *dst = IsRectEmpty(b) ? RECT{} : *b;
        return !IsRectEmpty(dst);
    }
    if (IsRectEmpty(b)) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI EqualRect(const RECT* a, const RECT* b) try {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
} PLAT_GUARD(FALSE)
