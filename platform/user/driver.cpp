// The input driver and inspection for tests: mouse and keys given as a person
// gives them, through the thread's input queue, and the state of controls.
#include <algorithm>

#include "platform/testing.h"
#include "platform/user/control_internal.h"

namespace plat::user {
// Declared by hand here, so the parameter lists must be kept in step with the definitions; a
// mismatch shows up when linking.
bool PickEntry(HWND h, int index);
bool SelectTabByUser(HWND h, int index);
std::vector<plattest::TreeNode> TreeNodes(HWND h);
bool ArrowsEnabled(HWND h);
}  // namespace plat::user

namespace plat::user {

namespace {
// Null except while WithWatch is delivering input. Being per thread, it sees deliveries on the
// thread that gave the input.
thread_local void (*t_watch)(HWND, UINT) = nullptr;
}

// Hook point for message delivery; costs one null test when no input is being watched.
void WatchDelivery(HWND h, UINT msg) {
    if (t_watch) t_watch(h, msg);
}

}  // namespace plat::user

using namespace plat::user;

namespace {

// Who received the button or key messages of the last input.
thread_local std::vector<HWND> t_receivers;

// Records the receiving window for mouse and key messages. Moves count as well as buttons, and a
// window appears once per message it gets.
void Watch(HWND h, UINT msg) {
    if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ||
        msg == WM_CHAR)
        t_receivers.push_back(h);
}

// Converts client coordinates to a screen point; a negative coordinate means the centre on that
// axis. For a 100 x 40 client area at 300, 200, the input -1, 5 gives 350, 205. *ok is false when
// the window doesn't exist.
POINT ScreenPoint(HWND window, int x, int y, bool* ok) {
    *ok = false;
    WindowPtr w = Peek(window);
    if (!w) return POINT{};
    RECT c = ScreenClient(*w);
    POINT p{x < 0 ? (c.right - c.left) / 2 : x, y < 0 ? (c.bottom - c.top) / 2 : y};
    p.x += c.left;
    p.y += c.top;
    *ok = true;
    return p;
}

// Builds the MK_ flags from the current key state, where a negative value means the key is down.
WPARAM MouseKeys() {
    WPARAM k = 0;
    if (GetKeyState(VK_LBUTTON) < 0) k |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) k |= MK_RBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
    return k;
}

// Queues a mouse message at a screen point. It names no window and leaves lParam 0: the position
// travels in the point.
void PostMouse(UINT msg, POINT p, WPARAM extra = 0) {
    SetCursorPosition(p);
    WPARAM keys = MouseKeys();
    // The key state read above may not yet include the button this message is about. A press
    // therefore adds its own bit and a release removes it.
    if (msg == WM_LBUTTONDOWN) keys |= MK_LBUTTON;
    if (msg == WM_RBUTTONDOWN) keys |= MK_RBUTTON;
    if (msg == WM_LBUTTONUP) keys &= ~WPARAM(MK_LBUTTON);
    if (msg == WM_RBUTTONUP) keys &= ~WPARAM(MK_RBUTTON);
    PostInput(MSG{nullptr, msg, keys | extra, 0, GetTickCount(), p, 0});
}

// Dispatches the queued input when no loop runs; inside a loop (the idle
// hook) the loop does it.
void Deliver() {
    // A nonzero depth means a modal loop is running further up the stack and will take the queued
    // messages itself.
    if (ThisQueue().loopDepth == 0) plattest::PumpMessages();
}

// A child counts as its parent, so a click on a composite control succeeds when an inner window
// gets it. The direct comparison also holds for a window that closed itself in response.
bool ReceivedBy(HWND window) {
    for (HWND h : t_receivers)
        if (h == window || IsChild(window, h)) return true;
    return false;
}

template <class F>
bool WithWatch(HWND window, F give) {
    t_receivers.clear();
    // Saved and put back, so that a call made while another watch is active leaves that one in
    // place.
    auto previous = plat::user::t_watch;
    plat::user::t_watch = &Watch;
    give();
    Deliver();
    plat::user::t_watch = previous;
    // Inside a loop the messages are still queued: the window is the target.
    if (ThisQueue().loopDepth > 0) return true;
    return ReceivedBy(window);
}

}  // namespace


namespace plattest {

// Returns false if the window doesn't exist or if the messages went elsewhere. Inside a running
// loop nothing has been delivered yet, so true then just means queued.
PLATTEST bool Click(HWND window, int x, int y) {
    bool ok;
    POINT p = ScreenPoint(window, x, y, &ok);
    if (!ok) return false;
    return WithWatch(window, [&] {
        // The pointer moves first, as with a real mouse, so the window sees it arrive before the
        // press.
        PostMouse(WM_MOUSEMOVE, p);
        PostMouse(WM_LBUTTONDOWN, p);
        PostMouse(WM_LBUTTONUP, p);
    });
}

PLATTEST bool DoubleClick(HWND window, int x, int y) {
    bool ok;
    POINT p = ScreenPoint(window, x, y, &ok);
    if (!ok) return false;
    // Two ordinary press and release pairs at one point. No double-click message is posted;
    // pairing the presses is left to the input side.
    return WithWatch(window, [&] {
        PostMouse(WM_LBUTTONDOWN, p);
        PostMouse(WM_LBUTTONUP, p);
        PostMouse(WM_LBUTTONDOWN, p);
        PostMouse(WM_LBUTTONUP, p);
    });
}

PLATTEST bool RightClick(HWND window, int x, int y) {
    bool ok;
    POINT p = ScreenPoint(window, x, y, &ok);
    if (!ok) return false;
    return WithWatch(window, [&] {
        PostMouse(WM_RBUTTONDOWN, p);
        PostMouse(WM_RBUTTONUP, p);
    });
}

PLATTEST bool RightDoubleClick(HWND window, UINT modifiers, int x, int y) {
    bool ok;
    POINT p = ScreenPoint(window, x, y, &ok);
    if (!ok) return false;
    // Must come before PostMouse, which copies the modifier state into each message's flags.
    if (modifiers & MK_CONTROL) SetKeyDown(VK_CONTROL, true);
    if (modifiers & MK_SHIFT) SetKeyDown(VK_SHIFT, true);
    bool got = WithWatch(window, [&] {
        PostMouse(WM_RBUTTONDOWN, p);
        PostMouse(WM_RBUTTONUP, p);
        PostMouse(WM_RBUTTONDOWN, p);
        PostMouse(WM_RBUTTONUP, p);
    });
    // Both are released whether or not they were asked for, so a modifier the caller held down
    // before is up afterwards.
    SetKeyDown(VK_CONTROL, false);
    SetKeyDown(VK_SHIFT, false);
    return got;
}

// Leaves the button without a release. A drag is this call, then MouseMove, then MouseUp with the
// same value of right.
PLATTEST bool MouseDown(HWND window, int x, int y, bool right) {
    bool ok;
    POINT p = ScreenPoint(window, x, y, &ok);
    if (!ok) return false;
    return WithWatch(window, [&] { PostMouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, p); });
}

PLATTEST bool MouseUp(HWND window, int x, int y, bool right) {
    bool ok;
    POINT p = ScreenPoint(window, x, y, &ok);
    if (!ok) return false;
    return WithWatch(window, [&] { PostMouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, p); });
}

PLATTEST bool MouseMove(HWND window, int x, int y) {
    bool ok;
    POINT p = ScreenPoint(window, x, y, &ok);
    if (!ok) return false;
    return WithWatch(window, [&] { PostMouse(WM_MOUSEMOVE, p); });
}

// Takes screen coordinates and has no target window, so there is nothing to report.
PLATTEST void MouseMoveScreen(int x, int y) {
    PostMouse(WM_MOUSEMOVE, POINT{x, y});
    Deliver();
}

PLATTEST bool KeyDown(HWND window, UINT vk) {
    // Keys go to the focused window, so the focus is moved first. A null window means whichever
    // one has it now.
    if (window && GetFocus() != window) SetFocus(window);
    return WithWatch(window ? window : GetFocus(), [&] {
        // The lParam of 1 is a repeat count of one with the previous-state and transition bits
        // clear.
        PostInput(MSG{nullptr, WM_KEYDOWN, vk, 1, GetTickCount(), POINT{}, 0});
    });
}

PLATTEST bool KeyUp(HWND window, UINT vk) {
    if (window && GetFocus() != window) SetFocus(window);
    return WithWatch(window ? window : GetFocus(), [&] {
        // Besides the repeat count of 1, the two top bits are set: the key was down before and is
        // now being released.
        PostInput(MSG{nullptr, WM_KEYUP, vk, LPARAM(0xC0000001), GetTickCount(), POINT{}, 0});
    });
}

PLATTEST bool Key(HWND window, UINT vk, UINT modifiers) {
    if (window && GetFocus() != window) SetFocus(window);
    // Held around WithWatch, so that outside a loop the modifiers are still down while the key is
    // being handled.
    if (modifiers & MK_CONTROL) SetKeyDown(VK_CONTROL, true);
    if (modifiers & MK_SHIFT) SetKeyDown(VK_SHIFT, true);
    bool got = WithWatch(window ? window : GetFocus(), [&] {
        PostInput(MSG{nullptr, WM_KEYDOWN, vk, 1, GetTickCount(), POINT{}, 0});
        PostInput(MSG{nullptr, WM_KEYUP, vk, LPARAM(0xC0000001), GetTickCount(), POINT{}, 0});
    });
    SetKeyDown(VK_CONTROL, false);
    SetKeyDown(VK_SHIFT, false);
    return got;
}

// Each character is typed as a key press whose translation is the character.
PLATTEST bool Type(HWND window, const std::u16string& text) {
    if (window && GetFocus() != window) SetFocus(window);
    return WithWatch(window ? window : GetFocus(), [&] {
        for (char16_t c : text) {
            // The character rides in the high word of lParam above a repeat count of 1: 'A' (0x41)
            // gives 0x410001. A character outside the 16-bit range takes two presses, one for each
            // surrogate.
            PostInput(MSG{nullptr, WM_KEYDOWN, 0xE7, LPARAM(c) << 16 | 1, GetTickCount(), POINT{}, 0});
            PostInput(MSG{nullptr, WM_KEYUP, 0xE7, LPARAM(0xC0000001), GetTickCount(), POINT{}, 0});
        }
    });
}

PLATTEST bool Paste(HWND window, const std::u16string& text) {
    // The clipboard is filled before the window is checked, so the text stays there even when this
    // returns false.
    SetClipboardText(text);
    if (!IsWindow(window)) return false;
    SetFocus(window);
    SendMessageW(window, WM_PASTE, 0, 0);
    // Says that the paste was sent, not that the control accepted the text.
    return true;
}

PLATTEST void SetFocusTo(HWND window) { SetFocus(window); }
PLATTEST void KillFocus() { SetFocus(nullptr); }

PLATTEST bool PickCombo(HWND combo, int index) { return PickEntry(combo, index); }
PLATTEST bool PickList(HWND list, int index) { return PickEntry(list, index); }

// Sends the parent the notifications a user's scrolling would cause. Refused when the bar has no
// parent, is disabled or is hidden, as a person couldn't use it then.
PLATTEST bool Scroll(HWND bar, int code, int pos) {
    WindowPtr w = Peek(bar);
    if (!w || !w->parent || !ReallyEnabled(*w) || !ReallyVisible(*w)) return false;
    bool vertical = (w->style & SBS_VERT) != 0;
    if (plat::EqualNoCase(w->cls->name, u"msctls_trackbar32")) {
        vertical = (w->style & TBS_VERT) != 0;
        // The trackbar moves before its parent is told, because the handler commonly reads the
        // position back from the control. For a plain scroll bar the position goes in the message
        // alone.
        if (code == TB_THUMBPOSITION || code == TB_THUMBTRACK) SendMessageW(bar, TBM_SETPOS, TRUE, pos);
    }
    UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(w->parent, msg, MAKEWPARAM(WORD(code), WORD(pos)), reinterpret_cast<LPARAM>(bar));
    // The end notice follows as after a real gesture, unless the parent's handler destroyed the
    // bar.
    if (IsWindow(bar)) SendMessageW(w->parent, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
    return true;
}

PLATTEST bool SelectTab(HWND tab, int index) { return SelectTabByUser(tab, index); }

// Searches the whole tree depth first: a child's descendants are tried before its next sibling.
// The full id is compared, unlike GetDlgItem, which looks at direct children and low words.
PLATTEST HWND FindControl(HWND root, int id) {
    WindowPtr w = Peek(root);
    if (!w) return nullptr;
    for (HWND c : w->children) {
        if (GetDlgCtrlID(c) == id) return c;
        if (HWND deep = FindControl(c, id)) return deep;
    }
    return nullptr;
}

PLATTEST std::u16string WindowText(HWND window) {
    int n = GetWindowTextLengthW(window);
    // One extra place for the terminator, cut off again below by resizing to the count actually
    // copied.
    std::u16string s(size_t(n) + 1, u'\0');
    int got = GetWindowTextW(window, s.data(), n + 1);
    s.resize(size_t(got));
    return s;
}

PLATTEST std::u16string ClassName(HWND window) {
    WindowPtr w = Peek(window);
    return w ? w->cls->name : u"";
}

PLATTEST int CheckState(HWND button) { return int(SendMessageW(button, BM_GETCHECK, 0, 0)); }

namespace {
// Compares the exact class name, ignoring case; a window that no longer exists matches nothing.
bool IsClass(HWND h, const char16_t* name) {
    WindowPtr w = Peek(h);
    return w && plat::EqualNoCase(w->cls->name, name);
}
}  // namespace

// -1 covers both a control of another class and one with nothing selected.
PLATTEST int Selection(HWND control) {
    if (IsClass(control, u"ComboBox")) return int(SendMessageW(control, CB_GETCURSEL, 0, 0));
    if (IsClass(control, u"ListBox")) return int(SendMessageW(control, LB_GETCURSEL, 0, 0));
    if (IsClass(control, u"SysTabControl32")) return int(SendMessageW(control, TCM_GETCURSEL, 0, 0));
    return -1;
}

PLATTEST std::vector<std::u16string> Items(HWND control) {
    std::vector<std::u16string> out;
    bool combo = IsClass(control, u"ComboBox");
    if (combo || IsClass(control, u"ListBox")) {
        int n = int(SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            int len = int(SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0));
            // The lower bound keeps an error length of -1 from giving an empty buffer, since
            // size_t(-1) + 1 is 0.
            std::u16string s(size_t(std::max(len, 8)) + 1, u'\0');
            SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s.data()));
            // Trims the padding by cutting at the first terminator.
            s.resize(std::char_traits<char16_t>::length(s.c_str()));
            out.push_back(s);
        }
    } else if (IsClass(control, u"SysTabControl32")) {
        int n = int(SendMessageW(control, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            WCHAR buf[260];
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = buf;
            // Tab texts are limited by this buffer: 259 characters and the terminator.
            item.cchTextMax = 260;
            SendMessageW(control, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
            out.push_back(buf);
        }
    }
    return out;
}

// Entries run parallel to those of Items for the same list or combo box. Other classes, tabs
// included, give an empty vector.
PLATTEST std::vector<LONG_PTR> ItemData(HWND control) {
    std::vector<LONG_PTR> out;
    bool combo = IsClass(control, u"ComboBox");
    if (!combo && !IsClass(control, u"ListBox")) return out;
    int n = int(SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) out.push_back(SendMessageW(control, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(i), 0));
    return out;
}

PLATTEST bool Enabled(HWND window) {
    WindowPtr w = Peek(window);
    return w && ReallyEnabled(*w);
}

PLATTEST bool Visible(HWND window) { return IsWindowVisible(window) != 0; }

PLATTEST RECT ScreenRect(HWND window) {
    // Zeroed first, so an invalid window gives an empty rectangle.
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

PLATTEST std::vector<TreeNode> TreeItems(HWND tree) { return TreeNodes(tree); }

PLATTEST int ScrollPos(HWND bar) {
    // Trackbars have their own position message; other windows are treated as scroll bars.
    if (IsClass(bar, u"msctls_trackbar32")) return int(SendMessageW(bar, TBM_GETPOS, 0, 0));
    return int(SendMessageW(bar, SBM_GETPOS, 0, 0));
}

PLATTEST bool ScrollArrowsEnabled(HWND bar) { return ArrowsEnabled(bar); }

}  // namespace plattest
