// The window system's shared machinery: window objects, classes, the thread's
// message queue, painting state and the hooks that tests drive. Only platform/
// includes this.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace plat::user {

// Two signed 16-bit coordinates packed as Windows packs them into an LPARAM.
inline LPARAM PackPoint(LONG x, LONG y) {
    return LPARAM(DWORD(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)));
}

// A registered window class.
struct WndClass {
    std::u16string name;  // as registered
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
    bool system = false;  // a class of the system: found from any instance
};

// State a control class keeps for its window (the class's own data).
struct ControlData {
    virtual ~ControlData() = default;
};

// The state of a scroll bar, a SCROLLBAR control's or a window's own: the range, the
// page, the position (and where a dragged thumb is), the arrows disabled.
struct ScrollState {
    int min = 0, max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT arrows = ESB_ENABLE_BOTH;  // ESB_DISABLE_* bits
};

// What the dialog manager keeps for a dialog window besides its extra bytes.
struct DialogData {
    HFONT font = nullptr;
    bool ownsFont = false;
    int baseX = 6, baseY = 13;  // dialog base units in pixels
    HWND focusSaved = nullptr;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    UINT defId = IDOK;
    HINSTANCE instance = nullptr;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<const WndClass> cls;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;  // the parent of a child; null for a top-level window
    HWND owner = nullptr;   // the owner of a top-level window
    std::vector<HWND> children;  // z-order, top first
    LONG_PTR id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};    // window rectangle: parent client coordinates, or screen for top-level windows
    RECT client{};  // client rectangle relative to the window rectangle's top-left
    std::u16string text;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::map<std::u16string, HANDLE> props;
    DWORD thread = 0;
    // Painting.
    bool hasUpdate = false;
    RECT update{};  // client coordinates
    bool erase = false;
    bool ncPaint = false;
    // Life.
    bool created = false;
    bool destroying = false;
    bool dead = false;
    std::unique_ptr<ControlData> data;
    std::unique_ptr<DialogData> dialog;
    // The window's own scroll bars, SB_HORZ and SB_VERT; made by the style or by a
    // program that set one, shown while the style carries WS_HSCROLL or WS_VSCROLL.
    ScrollState scroll[2];
    bool scrollMade[2] = {false, false};
    // The pixels of a top-level window (the whole window rectangle).
    HGDIOBJ surface = nullptr;
};

using WindowPtr = std::shared_ptr<Window>;

// ---- Windows ----
// The window of a handle, or null with ERROR_INVALID_WINDOW_HANDLE set.
WindowPtr Get(HWND h);
// The window of a handle or null, last error untouched.
WindowPtr Peek(HWND h);
// Every live window of the process, in creation order.
std::vector<WindowPtr> AllWindows();
// Top-level windows, top of the z-order first.
std::vector<HWND> TopLevelWindows();
// The window's rectangle and client rectangle in screen coordinates.
RECT ScreenRect(const Window& w);
RECT ScreenClient(const Window& w);
// Offset that turns client coordinates of the window into screen coordinates.
POINT ClientOrigin(const Window& w);
// Whether the window and all its ancestors are visible.
bool ReallyVisible(const Window& w);
// Whether the window and all its ancestors are enabled.
bool ReallyEnabled(const Window& w);
// Non-client extent of a style: left, top, right and bottom frame widths.
RECT FrameOf(DWORD style, DWORD exStyle);
// The system class of a name ("BUTTON", "#32770" ...) or of an atom; null when none.
std::shared_ptr<const WndClass> FindClass(LPCWSTR name, HINSTANCE instance);
// Registers a class of the system (used by the controls at start-up).
void RegisterSystemClass(const char16_t* name, WNDPROC proc, UINT style, int wndExtra, HBRUSH background,
                         HCURSOR cursor = nullptr);
// Calls the window's procedure (the top of its subclass chain).
LRESULT Call(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);
// Drops every window, class registration of modules, queue and log without
// calling any procedure (a test switching roots starts clean).
void ForgetAll();

// ---- Messages ----
struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
};

struct Queue {
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    int loopDepth = 0;  // message loops running on this thread (modal loops, nested polls)
    DWORD lastTime = 0;
    POINT lastPos{};
    UINT_PTR nextTimerId = 1;
};
Queue& ThisQueue();

// What a message loop calls when it finds nothing to do.
enum class IdleKind { ModalLoop, Peek, Get };
struct IdleInfo {
    IdleKind kind;
    HWND dialog;  // the modal dialog whose loop is idle (ModalLoop only)
};
// Calls the test's idle hook; false when there is none.
bool RunIdle(const IdleInfo& info);
// Waits for something to do in a loop that would block (GetMessageW, modal
// loops): the idle hook, else the real clock up to the next timer; aborts the
// process with a message when nothing can ever arrive.
void WaitForWork(const IdleInfo& info);
// Retrieves the next message matching the filter (posted, input, paint, timer),
// without waiting; false when there is none.
bool NextMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
// Posts a mouse or keyboard message as input of the thread.
void PostInput(const MSG& msg);
void RemoveTimersOf(HWND h);
void RemoveMessagesOf(HWND h);
// Message spy for tests: sees every message delivered to a window procedure.
void Spy(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Focus and activation ----
// Keeps the key and button state as input messages are retrieved.
void NoteInput(const MSG& msg);
void OnWindowDestroyed(HWND h);

// ---- Painting ----
// Adds a rectangle (client coordinates, null = all) to the update region of the
// window, and to its children when it does not clip them.
void Invalidate(Window& w, const RECT* rect, bool erase, bool frame);
// Clears the update region when rect covers it (null: all).
void Validate(Window& w, const RECT* rect);
// The next window of this thread with an update region under root (parents
// before children), or null.
HWND FindPaintWindow(HWND filter);
// Device contexts of windows (the GDI side provides them).
HDC WindowDc(HWND h, bool client, const RECT* clip);
void ReleaseWindowDc(HDC dc);

// ---- Colours, brushes, metrics ----
COLORREF SysColor(int index);

// ---- Dialog manager ----
bool IsDialog(const Window& w);
// The dialog data of a window (created on first use for dialog windows).
DialogData* DialogOf(HWND h);
// Runs a modal loop until the dialog ends; answers its result.
INT_PTR RunModalLoop(HWND dialog, HWND owner);
// The caption and size (dialog units) of a template; false when malformed.
bool TemplateInfo(const BYTE* data, size_t size, std::u16string* caption, SIZE* dlu);
// The RT_DIALOG resource of a module (last error set when missing).
const BYTE* DialogTemplateOf(HINSTANCE instance, LPCWSTR name, size_t* size);
// A modeless dialog from a template whose style is changed first (property pages).
HWND CreateChildDialog(HINSTANCE instance, const BYTE* data, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                       DWORD setStyle, DWORD clearStyle);
// Pixels of a rectangle in dialog units of the dialog.
void DialogUnitsToPixels(const DialogData& d, RECT* r);

// ---- Logs ----
struct MessageBoxCall {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};
struct WinHelpCall {
    HWND window;
    std::u16string file;
    UINT command;
    ULONG_PTR data;
    std::vector<DWORD> pairs;  // the help-id pairs of HELP_WM_HELP and HELP_CONTEXTMENU
};

}  // namespace plat::user
