// Keyboard focus, activation, mouse capture, the cursor and the key state.
#include <cstring>
#include <mutex>

#include "platform/user/user_internal.h"

namespace plat::user {

namespace {

// Keeps who has the focus, the activation and the capture in the thread's Queue, and the keys and
// cursor in the globals here. SetFocus activates the window's top-level window first, through
// Activate, and then moves the focus. A message sent on the way can run code that destroys windows
// or moves the focus again, so the functions store the new state first and look again after a
// Call. NoteInput and SetKeyDown write the key table that GetKeyState and GetAsyncKeyState read.
BYTE g_keys[256];  // bit 0x80 down, bit 0x01 toggled
POINT g_cursorPos{0, 0};
HCURSOR g_cursor = nullptr;

void Activate(HWND h) {
    Queue& q = ThisQueue();
    HWND old = q.active;
    if (old == h) return;
    if (old && Peek(old)) {
        Call(old, WM_NCACTIVATE, FALSE, 0);
        // The window may be gone after WM_NCACTIVATE, so it is looked up again before the second
        // message.
        if (Peek(old)) Call(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(h));
    }
    // Set between the two halves: the old window still finds itself active while it is told, the
    // new one finds itself active already.
    q.active = h;
    if (h && Peek(h)) {
        Call(h, WM_NCACTIVATE, TRUE, 0);
        // If the answer to WM_NCACTIVATE activated another window, this one is not told that it is
        // active.
        if (Peek(h) && q.active == h) Call(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    }
}

}  // namespace

void NoteInput(const MSG& m) {
    switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case 0x00A1:
    case 0x00A3:
        g_keys[VK_LBUTTON] |= 0x80;
        break;
    case WM_LBUTTONUP:
    case 0x00A2:
        g_keys[VK_LBUTTON] &= 0x7F;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case 0x00A4:
    case 0x00A6:
        g_keys[VK_RBUTTON] |= 0x80;
        break;
    case WM_RBUTTONUP:
    case 0x00A5:
        g_keys[VK_RBUTTON] &= 0x7F;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (m.wParam < 256) {
            // The toggle bit flips only when the key was up, so repeats of a held key leave it
            // alone. From 0 a press gives 0x81, repeats keep 0x81, release gives 0x01 and the next
            // press 0x80. The test must come before the down bit is set.
            if (!(g_keys[m.wParam] & 0x80)) g_keys[m.wParam] ^= 0x01;
            g_keys[m.wParam] |= 0x80;
        }
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (m.wParam < 256) g_keys[m.wParam] &= 0x7F;
        break;
    }
}

void SetKeyDown(UINT vk, bool down) {
    if (vk >= 256) return;
    // Sets or clears the down bit alone; unlike a key message through NoteInput it never flips the
    // toggle bit.
    if (down)
        g_keys[vk] |= 0x80;
    else
        g_keys[vk] &= 0x7F;
}

void SetCursorPosition(POINT p) { g_cursorPos = p; }

void OnWindowDestroyed(HWND h) {
    Queue& q = ThisQueue();
    // The focus is also dropped when a child of the window has it. No WM_KILLFOCUS is sent from
    // here.
    if (q.focus == h || (q.focus && IsChild(h, q.focus))) q.focus = nullptr;
    if (q.active == h) {
        WindowPtr w = Peek(h);
        HWND owner = w ? w->owner : nullptr;
        // Cleared before the owner is activated, so that Activate sends no deactivation messages
        // to the window being destroyed.
        q.active = nullptr;
        if (owner && Peek(owner) && IsWindowEnabled(owner)) Activate(owner);
    }
}

void ResetInputState() {
    std::memset(g_keys, 0, sizeof g_keys);
    g_cursorPos = POINT{0, 0};
    g_cursor = nullptr;
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI HWND WINAPI SetFocus(HWND window) try {
    Queue& q = ThisQueue();
    HWND old = q.focus;
    if (!window) {
        // Without a window the focus is taken away, and the activation stays as it is.
        q.focus = nullptr;
        if (old && Peek(old)) Call(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    WindowPtr w = Get(window);
    if (!w) return nullptr;
    if (window == old) return old;
    if (!ReallyEnabled(*w)) return nullptr;
    HWND root = GetAncestor(window, GA_ROOT);
    if (root != q.active) {
        Activate(root);
        if (!Peek(window)) return nullptr;
        // Activation sends messages whose handlers may set the focus themselves, so the window
        // that has it now is read again. If it is already the wanted one, nothing more is sent.
        old = q.focus;
        if (old == window) return old;
    }
    // Stored before WM_KILLFOCUS, so a handler that calls GetFocus sees the new window.
    q.focus = window;
    if (old && Peek(old)) Call(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The old window's answer may have moved the focus on already.
    if (q.focus == window && Peek(window)) Call(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI GetFocus(void) try { return ThisQueue().focus; } PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI GetActiveWindow(void) try { return ThisQueue().active; } PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI SetActiveWindow(HWND window) try {
    Queue& q = ThisQueue();
    HWND old = q.active;
    if (window) {
        WindowPtr w = Get(window);
        if (!w) return nullptr;
        // A child window stands for its top-level window, which is the one activated.
        window = GetAncestor(window, GA_ROOT);
    }
    Activate(window);
    return old;
} PLAT_GUARD(nullptr)

PLATAPI HWND WINAPI GetForegroundWindow(void) try { return ThisQueue().active; } PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI SetForegroundWindow(HWND window) try { return SetActiveWindow(window) || GetActiveWindow() == window; } PLAT_GUARD(FALSE)

PLATAPI HWND WINAPI SetCapture(HWND window) try {
    Queue& q = ThisQueue();
    HWND old = q.capture;
    if (window && !Get(window)) return nullptr;
    q.capture = window;
    // The loser is told after the change, and a window that captures again is not told at all.
    if (old && old != window && Peek(old)) Call(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return old;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI ReleaseCapture(void) try {
    Queue& q = ThisQueue();
    HWND old = q.capture;
    q.capture = nullptr;
    if (old && Peek(old)) Call(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI HWND WINAPI GetCapture(void) try { return ThisQueue().capture; } PLAT_GUARD(nullptr)

PLATAPI HCURSOR WINAPI SetCursor(HCURSOR cursor) try {
    HCURSOR old = g_cursor;
    g_cursor = cursor;
    return old;
} PLAT_GUARD(nullptr)

PLATAPI HCURSOR WINAPI GetCursor(void) try { return g_cursor; } PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI GetCursorPos(LPPOINT pt) try {
    if (!pt) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    *pt = g_cursorPos;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SetCursorPos(int x, int y) try {
    g_cursorPos = POINT{x, y};
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI SHORT WINAPI GetKeyState(int key) try {
    if (key < 0 || key > 255) return 0;
    BYTE s = g_keys[key];
    // The down bit fills the upper bits, so a held key gives a negative number: 0x81 becomes
    // 0xFF81, which is -127. Callers can test the sign for down and bit 0 for toggled.
    return SHORT(((s & 0x80) ? 0xFF80 : 0) | (s & 0x01));
} PLAT_GUARD(0)

PLATAPI SHORT WINAPI GetAsyncKeyState(int key) try {
    if (key < 0 || key > 255) return 0;
    // Reads the same table but reports the down state alone.
    return (g_keys[key] & 0x80) ? SHORT(0x8000) : 0;
} PLAT_GUARD(0)


