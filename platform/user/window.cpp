// Window objects: classes, creation and destruction, the window tree, window
// data, geometry, visibility, enabling and text.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gdi/gdi_internal.h"
#include "platform/testing.h"
#include "platform/user/user_internal.h"

namespace plat::user {

namespace {

// Guards the window table, the top-level list, the class list and the two counters below, but not
// the fields of a window. It isn't recursive, and Peek takes it, so code holding it must not call
// Peek, Get, Link or anything that sends a message. Window procedures run without it.
std::mutex g_mutex;
// Allocated once and never freed, so windows can still be looked up while other static objects are
// being destroyed at exit. The map owns one reference to each window; a WindowPtr held elsewhere
// keeps the object alive after its entry is erased.
std::map<uintptr_t, WindowPtr>& Table() {
    static auto* t = new std::map<uintptr_t, WindowPtr>;
    return *t;
}
// Handles in z-order, with index 0 at the top. Windows that have a parent are listed in that
// parent's children instead, in the same order.
std::vector<HWND>& TopLevel() {
    static auto* v = new std::vector<HWND>;
    return *v;
}
std::vector<std::shared_ptr<const WndClass>>& Classes() {
    static auto* v = new std::vector<std::shared_ptr<const WndClass>>;
    return *v;
}
// Window handles: apart from kernel handles and GDI objects, never reused.
uintptr_t g_next = 0x20000010;
// Shared by system and registered classes. Values fit in 16 bits, which is what lets an atom be
// passed in place of a class name pointer and be recognised by IS_INTRESOURCE.
ATOM g_nextAtom = 0xC000;

// An integer atom in place of a string never matches here; the test also keeps View from reading
// it as a pointer.
bool SameName(const std::u16string& a, LPCWSTR b) {
    if (IS_INTRESOURCE(b)) return false;
    return plat::EqualNoCase(a, plat::View(b));
}

// Gives 0 for a real string, which callers take as "compare by name".
ATOM AtomOf(LPCWSTR name) { return IS_INTRESOURCE(name) ? WORD(reinterpret_cast<ULONG_PTR>(name)) : 0; }

void EraseFrom(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

// Recomputes the client rectangle from the styles (what WM_NCCALCSIZE answers
// for the default window procedure).
void CalcClient(Window& w) {
    // The client rectangle is stored relative to the window's own top left corner, not to the
    // parent or screen. The clamps keep it from turning inside out when the window is smaller than
    // its frame: with a frame of 4 on each side but 24 on top, a 100 by 10 window gets left 4, top
    // 10, right 96, bottom 10, so a client area 92 wide and 0 high.
    RECT frame = FrameOf(w.style, w.exStyle);
    LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
    w.client.left = std::min(frame.left, width);
    w.client.top = std::min(frame.top, height);
    w.client.right = std::max(w.client.left, width - frame.right);
    w.client.bottom = std::max(w.client.top, height - frame.bottom);
}

// Bounds-checks a byte offset into the extra bytes. With 16 extra bytes and an 8-byte value, index
// 8 is accepted (8 + 8 = 16) and index 12 is refused (20). The sign is tested first because a
// negative index would become huge as size_t. The address may be unaligned, so callers copy
// through memcpy rather than dereference it.
LONG_PTR* ExtraSlot(Window& w, int index, size_t size) {
    if (index < 0 || size_t(index) + size > w.extra.size()) return nullptr;
    return reinterpret_cast<LONG_PTR*>(w.extra.data() + index);
}

}  // namespace

// A window marked dead counts as missing even if someone still holds it. The last error is left
// alone, so this is also the way to ask whether a window survived a message: after a Call, the
// handler may have destroyed it, and a held WindowPtr only proves that the memory is still there.
WindowPtr Peek(HWND h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(reinterpret_cast<uintptr_t>(h));
    if (it == Table().end() || it->second->dead) return nullptr;
    return it->second;
}

// Peek for API entry points: the same lookup, but a bad handle sets the last error.
WindowPtr Get(HWND h) {
    WindowPtr w = Peek(h);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Returns a snapshot, so callers can destroy windows or send messages while walking it without the
// lock. Entries may therefore die during the walk.
std::vector<WindowPtr> AllWindows() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<WindowPtr> out;
    for (auto& [h, w] : Table())
        if (!w->dead) out.push_back(w);
    return out;
}

std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return TopLevel();
}

// Gives border thicknesses per side, not a rectangle on screen. A sizing frame takes precedence
// over a dialog frame, and that over a plain border; the extended edges add to whichever was
// chosen. The caption only widens the top, and scroll bars only the right and bottom.
RECT FrameOf(DWORD style, DWORD exStyle) {
    int edge = 0;
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so it has to be compared as a
    // whole; a plain bit test would take a window with just a border for a captioned one.
    if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME) ||
        (style & WS_THICKFRAME))
        edge = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        edge = GetSystemMetrics(SM_CXBORDER);
    if (exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
    if (exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
    RECT r{edge, edge, edge, edge};
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics(SM_CYCAPTION);
    if (style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return r;
}

// Walks up the parents, adding each one's client origin, because a child's rectangle is kept in
// its parent's client coordinates. A child at (10, 20) with a client offset of (2, 2), in a parent
// whose client area starts at (100, 130) on screen, gives (112, 152).
POINT ClientOrigin(const Window& w) {
    POINT p{w.rect.left + w.client.left, w.rect.top + w.client.top};
    if (w.parent)
        if (WindowPtr par = Peek(w.parent)) {
            POINT o = ClientOrigin(*par);
            p.x += o.x;
            p.y += o.y;
        }
    return p;
}

// Only the parent's client origin is added, not the window's own client offset, since this is the
// outer rectangle. For a top-level window the stored rectangle is already in screen coordinates.
RECT ScreenRect(const Window& w) {
    RECT r = w.rect;
    if (w.parent)
        if (WindowPtr par = Peek(w.parent)) {
            POINT o = ClientOrigin(*par);
            OffsetRect(&r, o.x, o.y);
        }
    return r;
}

RECT ScreenClient(const Window& w) {
    POINT o = ClientOrigin(w);
    return RECT{o.x, o.y, o.x + (w.client.right - w.client.left), o.y + (w.client.bottom - w.client.top)};
}

// The window and each ancestor must have WS_VISIBLE. A parent that can no longer be found counts
// as hidden. Owners play no part.
bool ReallyVisible(const Window& w) {
    if (!(w.style & WS_VISIBLE)) return false;
    if (!w.parent) return true;
    WindowPtr p = Peek(w.parent);
    return p && ReallyVisible(*p);
}

bool ReallyEnabled(const Window& w) {
    if (w.style & WS_DISABLED) return false;
    if (!w.parent) return true;
    WindowPtr p = Peek(w.parent);
    return p && ReallyEnabled(*p);
}

// Atom 0 means the name is a string and is compared without regard to case. The shared pointer
// returned stays valid after the class is unregistered. No last error is set; that is left to the
// caller.
std::shared_ptr<const WndClass> FindClass(LPCWSTR name, HINSTANCE instance) {
    std::lock_guard<std::mutex> lock(g_mutex);
    ATOM atom = AtomOf(name);
    auto matches = [&](const WndClass& c) { return atom ? c.atom == atom : SameName(c.name, name); };
    // A class of the module first, then a global one, then the system's.
    for (auto& c : Classes())
        if (!c->system && c->instance == instance && matches(*c)) return c;
    for (auto& c : Classes())
        if (!c->system && matches(*c) && c->instance != instance && (c->style & CS_GLOBALCLASS)) return c;
    for (auto& c : Classes())
        if (c->system && matches(*c)) return c;
    return nullptr;
}

void RegisterSystemClass(const char16_t* name, WNDPROC proc, UINT style, int wndExtra, HBRUSH background,
                         HCURSOR cursor) {
    // The object is completed, including the cursor lookup, before the lock is taken; only the
    // atom and the list need it.
    auto c = std::make_shared<WndClass>();
    c->name = name;
    c->proc = proc;
    c->style = style;
    c->wndExtra = wndExtra;
    c->background = background;
    c->cursor = cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW);
    c->system = true;
    std::lock_guard<std::mutex> lock(g_mutex);
    c->atom = g_nextAtom++;
    Classes().push_back(std::move(c));
}

// Delivers a message synchronously on the calling thread. The local WindowPtr keeps the object
// alive even if the handler destroys the window, and the procedure is read before the call, so a
// handler that replaces it affects only later messages. A window that is gone yields 0, the same
// as a handler answering 0.
LRESULT Call(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Get(h);
    if (!w) return 0;
    Spy(h, msg, wParam, lParam);
    WNDPROC proc = w->proc;
    return proc ? proc(h, msg, wParam, lParam) : DefWindowProcW(h, msg, wParam, lParam);
}

void ForgetAll() {
    // The table is emptied under the lock, while surfaces are released and the windows dropped
    // after it is let go. No WM_DESTROY or WM_NCDESTROY is sent on this path. System classes stay
    // registered.
    std::map<uintptr_t, WindowPtr> doomed;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        doomed.swap(Table());
        TopLevel().clear();
        auto& cls = Classes();
        cls.erase(std::remove_if(cls.begin(), cls.end(), [](auto& c) { return !c->system; }), cls.end());
    }
    for (auto& [h, w] : doomed) {
        // Other code may still hold a WindowPtr to one of these, and the flag tells it that the
        // window is gone.
        w->dead = true;
        if (w->surface) plat::gdi::RemoveObject(w->surface);
    }
    Queue& q = ThisQueue();
    q = Queue{};
}

}  // namespace plat::user

using namespace plat::user;

namespace {

// Links a window into its parent's children or the top-level list (children at
// the bottom of the z-order, so that creation order is tab order; top-level
// windows at the top).
void Link(Window& w) {
    if (w.parent) {
        if (WindowPtr p = Peek(w.parent)) p->children.push_back(w.handle);
    } else {
        std::lock_guard<std::mutex> lock(g_mutex);
        TopLevel().insert(TopLevel().begin(), w.handle);
    }
}

// Looks in the list that w.parent names now, so it must run before that field changes; otherwise
// the handle would stay behind in the old list.
void Unlink(Window& w) {
    if (w.parent) {
        if (WindowPtr p = Peek(w.parent)) EraseFrom(p->children, w.handle);
    } else {
        std::lock_guard<std::mutex> lock(g_mutex);
        EraseFrom(TopLevel(), w.handle);
    }
}

// Children lists aren't guarded by g_mutex, so the lock is taken only for the top-level list and
// stays with the caller while it edits. It has to arrive unlocked, since Peek takes the same
// mutex. The result is null if the parent is gone.
std::vector<HWND>* SiblingsOf(Window& w, std::unique_lock<std::mutex>* lock) {
    if (w.parent) {
        WindowPtr p = Peek(w.parent);
        return p ? &p->children : nullptr;
    }
    lock->lock();
    return &TopLevel();
}

// Moves a window in its siblings' z-order: after `after`, or to the top or bottom.
void Reorder(Window& w, HWND after) {
    std::unique_lock<std::mutex> lock(g_mutex, std::defer_lock);
    std::vector<HWND>* sib = SiblingsOf(w, &lock);
    if (!sib) return;
    // Taken out first so that the handle is never listed twice, and so that the position of
    // `after` is found in the list as it will be. From A, B, C, putting A after C goes through B,
    // C to B, C, A.
    EraseFrom(*sib, w.handle);
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        sib->insert(sib->begin(), w.handle);
        return;
    }
    if (after == HWND_BOTTOM) {
        sib->push_back(w.handle);
        return;
    }
    auto it = std::find(sib->begin(), sib->end(), after);
    // An `after` that isn't a sibling, or is the window itself (just removed), puts the window at
    // the top.
    if (it == sib->end())
        sib->insert(sib->begin(), w.handle);
    else
        sib->insert(it + 1, w.handle);
}

// Moves and sizes a window, with the messages Windows sends for it.
void Place(Window& w, int x, int y, int cx, int cy, UINT flags) {
    HWND h = w.handle;
    WINDOWPOS pos{h, nullptr, x, y, cx, cy, flags};
    // The handler may edit pos, so position and size are read from pos from here on, not from the
    // arguments. It may also destroy the window, hence the Peek that follows. During WM_NCCREATE
    // and WM_CREATE `created` is still false and the message is skipped.
    if (!(flags & SWP_NOSENDCHANGING) && w.created) {
        Call(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (!Peek(h)) return;
    }
    RECT old = w.rect, oldClient = w.client;
    // Shifts the whole rectangle, which keeps the size. That must come before the size step, which
    // measures from the new left and top.
    if (!(pos.flags & SWP_NOMOVE)) OffsetRect(&w.rect, pos.x - w.rect.left, pos.y - w.rect.top);
    if (!(pos.flags & SWP_NOSIZE)) {
        w.rect.right = w.rect.left + std::max(0, pos.cx);
        w.rect.bottom = w.rect.top + std::max(0, pos.cy);
    }
    // Runs even if neither position nor size changed, so that SWP_FRAMECHANGED picks up a frame
    // altered by new styles.
    CalcClient(w);
    bool moved = old.left != w.rect.left || old.top != w.rect.top;
    bool sized = (old.right - old.left) != (w.rect.right - w.rect.left) ||
                 (old.bottom - old.top) != (w.rect.bottom - w.rect.top);
    if ((moved || sized) && ReallyVisible(w) && !(flags & SWP_NOREDRAW)) {
        // What was under the old place and what is at the new place both repaint.
        if (w.parent) {
            if (WindowPtr p = Peek(w.parent)) Invalidate(*p, &old, true, false);
        }
        Invalidate(w, nullptr, true, true);
    }
    if (!w.created) return;
    // Tells the receiver what really changed, not what was asked for: a window at (10, 10) told to
    // move to (10, 10) with a new size gets SWP_NOMOVE added.
    pos.flags |= (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    Call(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    (void)oldClient;
}

// Does nothing if the style bit already has the wanted state, so no messages are repeated.
// WM_SHOWWINDOW goes out before the bit changes and WM_WINDOWPOSCHANGED after it.
void ShowState(Window& w, bool show) {
    bool was = (w.style & WS_VISIBLE) != 0;
    if (was == show) return;
    HWND h = w.handle;
    if (w.created) {
        Call(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!Peek(h)) return;
    }
    if (show) {
        w.style |= WS_VISIBLE;
        Invalidate(w, nullptr, true, true);
    } else {
        // The window's rectangle is already in the parent's client coordinates, so it can be
        // passed on as the area the parent must repaint.
        if (w.parent)
            if (WindowPtr p = Peek(w.parent)) Invalidate(*p, &w.rect, true, false);
        w.style &= ~WS_VISIBLE;
        // Drops a pending repaint, as there is nothing left to paint.
        w.hasUpdate = false;
        // A hidden window keeps neither focus nor capture.
        Queue& q = ThisQueue();
        if (q.capture && (q.capture == h || IsChild(h, q.capture))) ReleaseCapture();
        // Focus goes to the parent, or to no window for a top-level one. IsChild doesn't count a
        // window as its own child, so equality is tested separately.
        if (q.focus && (q.focus == h || IsChild(h, q.focus))) SetFocus(w.parent ? w.parent : nullptr);
    }
    if (w.created) {
        // The flags for no move and no size mark the zero coordinates as meaningless to the
        // receiver.
        WINDOWPOS pos{h, nullptr, 0, 0, 0, 0,
                      UINT(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW))};
        Call(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }
}

// Destroys a window and everything below it: owned windows first, then
// WM_DESTROY top-down and WM_NCDESTROY bottom-up.
void Destroy(WindowPtr w) {
    HWND h = w->handle;
    // A handler for WM_DESTROY may call DestroyWindow on the same window, and the flag ends that
    // nested call at once. The window stays in the table, and so reachable by messages, until the
    // very end.
    if (w->destroying) return;
    w->destroying = true;
    // Owned top-level windows go first.
    for (auto& other : AllWindows())
        if (other->owner == h && !other->parent) DestroyWindow(other->handle);
    if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        Call(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(w->id)), reinterpret_cast<LPARAM>(h));
    if (w->style & WS_VISIBLE) {
        if (w->parent)
            if (WindowPtr p = Peek(w->parent)) Invalidate(*p, &w->rect, true, false);
        // Cleared directly rather than through ShowState, so no WM_SHOWWINDOW is sent.
        w->style &= ~WS_VISIBLE;
    }
    Queue& q = ThisQueue();
    if (q.capture == h || (q.capture && IsChild(h, q.capture))) ReleaseCapture();
    OnWindowDestroyed(h);
    Call(h, WM_DESTROY, 0, 0);
    // Copied because each child unlinks itself from w->children while it is destroyed. The Peek in
    // the loop skips children that a handler has already destroyed.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (WindowPtr cw = Peek(c)) Destroy(cw);
    Call(h, WM_NCDESTROY, 0, 0);
    // Done after the last message to the window, so that timers set and messages posted by its own
    // handlers are removed too.
    RemoveTimersOf(h);
    RemoveMessagesOf(h);
    Unlink(*w);
    w->dead = true;
    if (w->surface) {
        plat::gdi::RemoveObject(w->surface);
        w->surface = nullptr;
    }
    // Taken only now because Peek, Call and Unlink above lock the same mutex.
    std::lock_guard<std::mutex> lock(g_mutex);
    Table().erase(reinterpret_cast<uintptr_t>(h));
}

// Property names compare without regard to case; an atom is its own name.
std::u16string PropKey(LPCWSTR name) {
    // The atom 5 becomes "#5", while the string "Abc" becomes "ABC". The string "#5" therefore
    // names the same property as the atom 5.
    if (IS_INTRESOURCE(name)) return u"#" + plat::FromUtf8(std::to_string(LOWORD(name)));
    return plat::UpperCase(plat::View(name));
}

// Reads one value by index. Since 0 can be a genuine value, `ok` reports whether the index was
// valid.
LONG_PTR Slot(Window& w, int index, bool* ok) {
    *ok = true;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w.proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w.instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w.parent ? w.parent : w.owner);
    case GWL_STYLE:
        // The cast to LONG keeps the sign: a style with WS_POPUP (0x80000000) comes out negative
        // in the wider result, as it does for 32-bit callers.
        return LONG(w.style);
    case GWL_EXSTYLE:
        return LONG(w.exStyle);
    case GWLP_USERDATA:
        return w.userData;
    case GWLP_ID:
        return w.id;
    default:
        // Indexes of 0 and up are byte offsets into the extra bytes; the named constants are
        // negative, so the two can't clash.
        if (LONG_PTR* p = ExtraSlot(w, index, sizeof(LONG_PTR))) {
            LONG_PTR v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        *ok = false;
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

}  // namespace

// ---- Classes ----

PLATAPI ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc) try {
    // Negative sizes must be stopped here, because CreateWindowExW converts wndExtra to size_t and
    // would turn -1 into an enormous allocation.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || wc->cbClsExtra < 0 ||
        wc->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto c = std::make_shared<WndClass>();
    if (!IS_INTRESOURCE(wc->lpszClassName)) c->name = wc->lpszClassName;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    // Held from the duplicate check to the insertion, so two threads can't both register the same
    // name.
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only classes of the same module conflict. A module may reuse the name of a system class, and
    // FindClass then prefers the module's own.
    for (auto& other : Classes())
        if (!other->system && other->instance == c->instance && SameName(other->name, wc->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    c->atom = g_nextAtom++;
    // Copied first because the next statement moves the pointer away.
    ATOM atom = c->atom;
    Classes().push_back(std::move(c));
    return atom;
} PLAT_GUARD(0)

PLATAPI ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) try {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Initialised by position, so the order must follow WNDCLASSEXW; the last member, the small
    // icon, has no counterpart in the older structure.
    WNDCLASSEXW ex{sizeof ex,       wc->style,        wc->lpfnWndProc,   wc->cbClsExtra,
                   wc->cbWndExtra,  wc->hInstance,    wc->hIcon,         wc->hCursor,
                   wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExW(&ex);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE instance) try {
    auto c = FindClass(name, instance);
    // FindClass may fall back to another module's global class or a system class. Neither may be
    // removed by this caller.
    if (!c || c->system || c->instance != instance) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Windows are matched by class object, not by name. AllWindows takes the mutex itself, so this
    // scan has to finish before the lock below.
    for (auto& w : AllWindows())
        if (w->cls == c) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& v = Classes();
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetClassInfoExW(HINSTANCE instance, LPCWSTR name, LPWNDCLASSEXW out) try {
    auto c = FindClass(name, instance);
    if (!c || !out) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->clsExtra;
    out->cbWndExtra = c->wndExtra;
    out->hInstance = c->instance;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    out->lpszMenuName = nullptr;
    // Hands back the caller's own pointer, so nothing in the result points into the class object
    // and its lifetime doesn't matter.
    out->lpszClassName = name;
    out->hIconSm = nullptr;
    return c->atom;
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI GetClassNameW(HWND window, LPWSTR name, int max) try {
    WindowPtr w = Get(window);
    if (!w || !name || max <= 0) {
        if (w) SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Leaves room for the terminator. With max 5, "Button" is cut to "Butt" and the result is 4.
    size_t n = std::min(w->cls->name.size(), size_t(max - 1));
    std::memcpy(name, w->cls->name.data(), n * sizeof(WCHAR));
    name[n] = 0;
    return int(n);
} PLAT_GUARD(0)

// ---- Creation and destruction ----

PLATAPI HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR name, DWORD style, int x, int y,
                                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                    LPVOID param) try {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto cls = FindClass(className, instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    WindowPtr parentWindow;
    if (parent == HWND_MESSAGE) parent = nullptr;
    if (parent) {
        parentWindow = Get(parent);
        if (!parentWindow) return nullptr;
    }
    if ((style & WS_CHILD) && !parentWindow) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->proc = cls->proc;
    // The visible bit is held back until the end. If it were set now, ShowState would find nothing
    // to change and send no messages.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    w->extra.assign(size_t(cls->wndExtra), 0);
    w->thread = GetCurrentThreadId();
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child window the menu argument carries the control ID.
        w->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
        // The owner of a top-level window is the top-level ancestor of the window given.
        HWND owner = parent;
        // Given a button inside a dialog, the owner becomes the dialog, so an owner is never
        // itself a child window.
        while (owner) {
            WindowPtr o = Peek(owner);
            if (!o || !o->parent) break;
            owner = o->parent;
        }
        w->owner = owner;
        if (!(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
    }
    // A default x sets y to 0 as well, and a default width also zeroes the height, whatever was
    // passed for them.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    CalcClient(*w);
    {
        // The entry must exist before the first message, since Call finds the window through its
        // handle. Handles start above the desktop's value of 0x20000000 and grow by 2: 0x20000010,
        // 0x20000012 and so on.
        std::lock_guard<std::mutex> lock(g_mutex);
        w->handle = reinterpret_cast<HWND>(g_next);
        g_next += 2;
        Table()[reinterpret_cast<uintptr_t>(w->handle)] = w;
    }
    HWND h = w->handle;
    // Outside the block above because Link takes the mutex itself.
    Link(*w);

    // The structure lists height before width and y before x, the reverse of this function's
    // arguments.
    CREATESTRUCTW cs{param, instance, menu, parent, w->rect.bottom - w->rect.top, w->rect.right - w->rect.left,
                     w->rect.top, w->rect.left, LONG(w->style), name, className, exStyle};
    // Zero from WM_NCCREATE, or -1 from WM_CREATE further down, refuses the creation. The
    // half-made window is then destroyed in the usual way, so it still receives WM_DESTROY and
    // WM_NCDESTROY.
    if (!Call(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(h);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!Peek(h)) return nullptr;
    RECT nc = w->rect;
    OffsetRect(&nc, -nc.left, -nc.top);
    Call(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&nc));
    if (Call(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!Peek(h)) return nullptr;
    // From here on Place and ShowState send their messages. The initial geometry is reported by
    // the WM_SIZE and WM_MOVE that follow.
    w->created = true;
    Call(h, WM_SIZE, SIZE_RESTORED,
         MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    Call(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        Call(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(w->id)), reinterpret_cast<LPARAM>(h));
    if (!Peek(h)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return h;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI DestroyWindow(HWND window) try {
    WindowPtr w = Get(window);
    if (!w) return FALSE;
    Destroy(w);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI IsWindow(HWND window) try { return Peek(window) ? TRUE : FALSE; } PLAT_GUARD(FALSE)

PLATAPI DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD process) try {
    WindowPtr w = Get(window);
    if (!w) return 0;
    if (process) *process = GetCurrentProcessId();
    return w->thread;
} PLAT_GUARD(0)

// ---- Window data ----

PLATAPI LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) try {
    WindowPtr w = Get(window);
    if (!w) return 0;
    bool ok = false;
    return Slot(*w, index, &ok);
} PLAT_GUARD(0)

PLATAPI LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) try {
    WindowPtr w = Get(window);
    if (!w) return 0;
    bool ok = false;
    // Besides fetching the old value this validates the index, so ExtraSlot in the default case
    // below can't return null.
    LONG_PTR old = Slot(*w, index, &ok);
    if (!ok) return 0;
    // A previous value of 0 is told apart from failure by a cleared last error.
    SetLastError(0);
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_HWNDPARENT:
        // For a child window this index changes nothing; its parent is changed through SetParent.
        if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
        break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // The WM_STYLECHANGING handler may alter newStyle, so the value stored is the one from the
        // structure, not the argument. The client rectangle isn't recomputed here; that takes a
        // SetWindowPos with SWP_FRAMECHANGED.
        struct {
            DWORD oldStyle, newStyle;
        } ss{DWORD(old), DWORD(value)};
        Call(window, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
        if (!Peek(window)) return old;
        if (index == GWL_STYLE)
            w->style = ss.newStyle;
        else
            w->exStyle = ss.newStyle;
        Call(window, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
        break;
    }
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case GWLP_ID:
        w->id = value;
        break;
    default: {
        LONG_PTR* p = ExtraSlot(*w, index, sizeof(LONG_PTR));
        std::memcpy(p, &value, sizeof value);
    }
    }
    return old;
} PLAT_GUARD(0)

PLATAPI LONG WINAPI GetWindowLongW(HWND window, int index) try { return LONG(GetWindowLongPtrW(window, index)); } PLAT_GUARD(0)

PLATAPI LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) try {
    return LONG(SetWindowLongPtrW(window, index, value));
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data) try {
    WindowPtr w = Get(window);
    if (!w || !name) return FALSE;
    std::u16string key = PropKey(name);
    w->props[key] = data;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI HANDLE WINAPI GetPropW(HWND window, LPCWSTR name) try {
    WindowPtr w = Get(window);
    if (!w || !name) return nullptr;
    std::u16string key = PropKey(name);
    auto it = w->props.find(key);
    return it == w->props.end() ? nullptr : it->second;
} PLAT_GUARD(nullptr)

PLATAPI HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name) try {
    // Read before erasing, because the handle goes back to the caller; the property list doesn't
    // close or free what it held.
    HANDLE h = GetPropW(window, name);
    if (WindowPtr w = Peek(window)) {
        w->props.erase(PropKey(name));
    }
    return h;
} PLAT_GUARD(nullptr)

// ---- The tree ----

PLATAPI HWND WINAPI GetParent(HWND window) try {
    WindowPtr w = Get(window);
    if (!w) return nullptr;
    // A child reports its parent and a popup its owner. An overlapped window reports null even if
    // it has an owner, which GetWindow with GW_OWNER does return.
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI SetParent(HWND window, HWND parent) try {
    WindowPtr w = Get(window);
    if (!w) return nullptr;
    if (parent && !Get(parent)) return nullptr;
    HWND old = w->parent;
    bool visible = (w->style & WS_VISIBLE) != 0;
    // Hidden while still linked to the old parent, so that it's the old parent that repaints the
    // uncovered area. Unlink then needs the old w->parent and Link the new one, which fixes the
    // order of the steps below.
    if (visible) ShowWindow(window, SW_HIDE);
    Unlink(*w);
    w->parent = parent;
    if (parent)
        w->style = (w->style | WS_CHILD) & ~WS_POPUP;
    Link(*w);
    if (visible) ShowWindow(window, SW_SHOW);
    // A window that was top-level reports the desktop, which keeps success apart from the null of
    // a failure.
    return old ? old : GetDesktopWindow();
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI GetAncestor(HWND window, UINT flags) try {
    WindowPtr w = Get(window);
    if (!w) return nullptr;
    switch (flags) {
    case GA_PARENT:
        return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
    case GA_ROOTOWNER: {
        // For a button in a dialog owned by a main window, GA_ROOT stops at the dialog, while
        // GA_ROOTOWNER goes on through the owner to the main window.
        HWND h = window;
        while (WindowPtr c = Peek(h)) {
            if (c->parent)
                h = c->parent;
            else if (flags == GA_ROOTOWNER && c->owner)
                h = c->owner;
            else
                break;
        }
        return h;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI GetWindow(HWND window, UINT relation) try {
    WindowPtr w = Get(window);
    if (!w) return nullptr;
    // The front of the list is the topmost child.
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER) return w->parent ? nullptr : w->owner;
    if (relation == GW_ENABLEDPOPUP) return nullptr;
    if (relation > GW_ENABLEDPOPUP) {
        SetLastError(ERROR_INVALID_GW_COMMAND);
        return nullptr;
    }
    // Works on a copy, so no lock is held during the search. Next means further down in z-order,
    // previous further up, and the ends give null.
    std::vector<HWND> sib;
    if (w->parent) {
        WindowPtr p = Peek(w->parent);
        if (p) sib = p->children;
    } else {
        sib = TopLevelWindows();
    }
    auto it = std::find(sib.begin(), sib.end(), window);
    if (sib.empty() || it == sib.end()) return nullptr;
    switch (relation) {
    case GW_HWNDFIRST:
        return sib.front();
    case GW_HWNDLAST:
        return sib.back();
    case GW_HWNDNEXT:
        return it + 1 == sib.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == sib.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI GetTopWindow(HWND window) try {
    if (!window) {
        auto top = TopLevelWindows();
        return top.empty() ? nullptr : top.front();
    }
    return GetWindow(window, GW_CHILD);
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI IsChild(HWND parent, HWND window) try {
    WindowPtr w = Peek(window);
    while (w && (w->style & WS_CHILD) && w->parent) {
        if (w->parent == parent) return TRUE;
        w = Peek(w->parent);
    }
    return FALSE;
} PLAT_GUARD(FALSE)

// The desktop is the root of the screen; it has no window object here.
PLATAPI HWND WINAPI GetDesktopWindow(void) try { return reinterpret_cast<HWND>(uintptr_t{0x20000000}); } PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) try {
    if (!proc) return FALSE;
    std::vector<HWND> list;
    // Collects depth first, each child before its own children: with A holding A1, and B after A,
    // the list is A, A1, B. For a null parent only the top-level windows are listed, without their
    // children.
    std::function<void(HWND)> collect = [&](HWND h) {
        WindowPtr w = Peek(h);
        if (!w) return;
        for (HWND c : w->children) {
            list.push_back(c);
            collect(c);
        }
    };
    if (parent)
        collect(parent);
    else
        for (HWND t : TopLevelWindows()) list.push_back(t);
    // The callback may destroy windows, which is why the list was completed first and each handle
    // is checked again before its call.
    for (HWND c : list)
        if (Peek(c) && !proc(c, param)) break;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI HWND WINAPI FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR name) try {
    std::vector<HWND> list;
    if (parent) {
        WindowPtr p = Get(parent);
        if (!p) return nullptr;
        list = p->children;
    } else {
        list = TopLevelWindows();
    }
    // The search begins just past `after`; if that handle isn't in the list, nothing matches.
    bool started = after == nullptr;
    for (HWND h : list) {
        if (!started) {
            started = h == after;
            continue;
        }
        WindowPtr w = Peek(h);
        if (!w) continue;
        if (className) {
            ATOM atom = IS_INTRESOURCE(className) ? WORD(reinterpret_cast<ULONG_PTR>(className)) : 0;
            if (atom ? w->cls->atom != atom : !plat::EqualNoCase(w->cls->name, plat::View(className))) continue;
        }
        // The title must match exactly, including case, unlike the class name. It is compared with
        // the stored text, so no message is sent. An empty title is a condition, a null one is
        // not.
        if (name && w->text != plat::View(name)) continue;
        return h;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR name) try {
    return FindWindowExW(nullptr, nullptr, className, name);
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI ChildWindowFromPoint(HWND parent, POINT pt) try {
    WindowPtr p = Get(parent);
    if (!p) return nullptr;
    // The point and the children's rectangles are both in the parent's client coordinates, so no
    // conversion is needed. Outside the client area the result is null.
    RECT cr{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!PtInRect(&cr, pt)) return nullptr;
    // The list runs from the top down, so the first hit is the topmost. Hidden and disabled
    // children count as well.
    for (HWND c : p->children)
        if (WindowPtr w = Peek(c))
            if (PtInRect(&w->rect, pt)) return c;
    return parent;
} PLAT_GUARD(nullptr)

// ---- Geometry ----

PLATAPI BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) try {
    WindowPtr w = Get(window);
    if (!w || !rect) return FALSE;
    *rect = ScreenRect(*w);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetClientRect(HWND window, LPRECT rect) try {
    WindowPtr w = Get(window);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) try {
    WindowPtr w = Get(window);
    if (!w) return FALSE;
    if (!(flags & SWP_NOZORDER)) {
        // HWND_TOP is null, so a null `after` needs no lookup. A real handle is checked before
        // anything changes.
        if (after && after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST && after != HWND_NOTOPMOST &&
            !Get(after))
            return FALSE;
        Reorder(*w, after);
        if (ReallyVisible(*w) && !(flags & SWP_NOREDRAW)) Invalidate(*w, nullptr, true, true);
    }
    // A changed frame (styles set since) is measured again even where nothing moves.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) || (flags & SWP_FRAMECHANGED))
        Place(*w, x, y, cx, cy, flags);
    // Shown or hidden last, after the window has its new place and order.
    if (flags & SWP_SHOWWINDOW) ShowState(*w, true);
    if (flags & SWP_HIDEWINDOW) ShowState(*w, false);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) try {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI BringWindowToTop(HWND window) try {
    return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) try {
    POINT a{0, 0}, b{0, 0};
    if (from && from != GetDesktopWindow()) {
        WindowPtr w = Get(from);
        if (!w) return 0;
        a = ClientOrigin(*w);
    }
    if (to && to != GetDesktopWindow()) {
        WindowPtr w = Get(to);
        if (!w) return 0;
        b = ClientOrigin(*w);
    }
    // Converting goes through screen coordinates in one shift. With client origins (100, 50) and
    // (30, 20) the shift is (70, 30), so (5, 5) becomes (75, 35).
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A shift of zero returns 0, the same as a failure, so the cleared last error tells them
    // apart.
    SetLastError(0);
    return int(PackPoint(dx, dy));
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI ScreenToClient(HWND window, LPPOINT pt) try {
    WindowPtr w = Get(window);
    if (!w || !pt) return FALSE;
    POINT o = ClientOrigin(*w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI ClientToScreen(HWND window, LPPOINT pt) try {
    WindowPtr w = Get(window);
    if (!w || !pt) return FALSE;
    POINT o = ClientOrigin(*w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) try {
    if (!rect) return FALSE;
    // Scroll bars are left out of the calculation even if the styles ask for them. With a frame of
    // 4 and a top of 24, a client rectangle of (0, 0, 200, 100) grows to (-4, -24, 204, 104), and
    // CalcClient gets 200 by 100 back from that size.
    RECT f = FrameOf(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle);
    rect->left -= f.left;
    rect->top -= f.top + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
} PLAT_GUARD(FALSE)

// ---- Visibility, enabling and text ----

PLATAPI BOOL WINAPI ShowWindow(HWND window, int command) try {
    WindowPtr w = Get(window);
    if (!w) return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    ShowState(*w, show);
    // Every command except SW_HIDE shows the window, but only a top-level one may be activated.
    // The style is tested again because handlers run by ShowState may have hidden or destroyed it.
    if (show && !w->parent && command != SW_SHOWNOACTIVATE && command != SW_SHOWNA &&
        command != SW_SHOWMINNOACTIVE && !(w->exStyle & WS_EX_NOACTIVATE) && (w->style & WS_VISIBLE))
        SetActiveWindow(window);
    return was;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI IsWindowVisible(HWND window) try {
    WindowPtr w = Peek(window);
    return w && ReallyVisible(*w) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI EnableWindow(HWND window, BOOL enable) try {
    WindowPtr w = Get(window);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Already in the wanted state: no message is sent. The result is the previous disabled state,
    // not success.
    if (bool(enable) == !wasDisabled) return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        // Sent while the window is still enabled, so that it can end a drag or similar mode before
        // focus and capture are taken away.
        Call(window, WM_CANCELMODE, 0, 0);
        w->style |= WS_DISABLED;
        Queue& q = ThisQueue();
        if (q.focus && (q.focus == window || IsChild(window, q.focus))) SetFocus(nullptr);
        if (q.capture && (q.capture == window || IsChild(window, q.capture))) ReleaseCapture();
    }
    // The messages above may have destroyed the window.
    if (Peek(window)) Call(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI IsWindowEnabled(HWND window) try {
    WindowPtr w = Peek(window);
    // Looks only at the window's own style; ReallyEnabled is the test that includes the ancestors.
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) try {
    if (!Get(window)) return FALSE;
    // Goes through the window procedure, so a control or subclass can handle its text itself. Null
    // is passed on as an empty string.
    return Call(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI GetWindowTextW(HWND window, LPWSTR text, int max) try {
    if (!text || max <= 0) return 0;
    // Ends the buffer first, so the caller gets an empty string even if the handle is bad or the
    // handler writes nothing.
    text[0] = 0;
    if (!Get(window)) return 0;
    return int(Call(window, WM_GETTEXT, WPARAM(max), reinterpret_cast<LPARAM>(text)));
} PLAT_GUARD(0)

PLATAPI int WINAPI GetWindowTextLengthW(HWND window) try {
    if (!Get(window)) return 0;
    return int(Call(window, WM_GETTEXTLENGTH, 0, 0));
} PLAT_GUARD(0)

PLATAPI int WINAPI GetDlgCtrlID(HWND window) try {
    WindowPtr w = Get(window);
    if (!w || !(w->style & WS_CHILD)) return 0;
    return int(w->id);
} PLAT_GUARD(0)

namespace plattest {

// Returns a copy in z-order, topmost first, or an empty list for a window that doesn't exist.
PLATTEST std::vector<HWND> Children(HWND parent) {
    WindowPtr w = Peek(parent);
    return w ? w->children : std::vector<HWND>{};
}

}  // namespace plattest
