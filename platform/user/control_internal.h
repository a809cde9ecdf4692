// Helpers shared by the standard and common controls. Only platform/ includes this.
#pragma once

#include <string>
#include <vector>

#include "platform/user/user_internal.h"

namespace plat::user {

// The control's own data, made on first use.
template <class T>
T* DataOf(HWND h) {
    WindowPtr w = Peek(h);
    if (!w) return nullptr;
    if (!w->data) w->data = std::make_unique<T>();
    return static_cast<T*>(w->data.get());
}

// State every control keeps: its font.
struct ControlBase : ControlData {
    HFONT font = nullptr;
};

// WM_COMMAND with the control's id and a notification code, to its parent.
void NotifyParent(HWND control, WORD code);
// WM_NOTIFY with an NMHDR (or a larger record that begins with one) to the parent.
LRESULT NotifyParentHeader(HWND control, UINT code, NMHDR* header = nullptr);
// The brush the parent answers for WM_CTLCOLOR* (the default procedure's when none).
HBRUSH ControlColor(HWND control, HDC dc, UINT msg);
// Selects the control's font into a DC (the dialog default when it has none).
HGDIOBJ SelectControlFont(HWND control, HDC dc, HFONT font);
// Text height of the control's font.
int FontHeight(HWND control, HFONT font);
// The messages every control answers alike: WM_SETFONT, WM_GETFONT.
bool HandleFontMessages(ControlBase* base, HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Draws a 3D frame; sunken swaps the light and dark edges.
void Draw3dFrame(HDC dc, RECT r, bool sunken);
// Draws a small solid triangle pointing up, down, left or right in the middle
// of a rectangle, in the button text colour (grey when disabled).
enum class Arrow { Up, Down, Left, Right };
void DrawArrow(HDC dc, RECT r, Arrow direction, bool enabled);
// ---- Scroll bars: the SCROLLBAR control's and a window's own ----
// The highest position a bar takes (its maximum less a page less one), and whether its
// range holds more than a page, so that it can move.
int ScrollMaxPos(const ScrollState& s);
bool ScrollNeeded(const ScrollState& s);
// A SCROLLINFO's fields by its mask, the position kept within the range; and back.
void ApplyScrollInfo(ScrollState* s, const SCROLLINFO& si);
void ReadScrollInfo(const ScrollState& s, SCROLLINFO* si);
// Draws a bar into the rectangle: the arrow buttons, the track in the brush and, while
// the bar can move, the thumb; a bar that cannot move or is disabled greys its arrows.
void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollState& s, bool enabled, HBRUSH track);
// A press at a point (client coordinates of h) on a bar lying in the rectangle: tells
// the part's code at once and while held, the thumb's track while dragged, then
// SB_ENDSCROLL; nothing on a disabled arrow or a bar that cannot move.
void TrackScrollBar(HWND h, const RECT& bar, bool vertical, ScrollState* s, POINT at,
                    const std::function<void(WORD code, int pos)>& tell);
// A window's own bar: shown or hidden (the frame gives the client area the room);
// the info set, a bar the range does not need hidden (or disabled with
// SIF_DISABLENOSCROLL) and one that is needed shown: answers the position.
void ShowWindowScrollBar(HWND h, int bar, bool show);
int SetWindowScrollInfo(HWND h, int bar, const SCROLLINFO& si, bool redraw);
bool WindowScrollMade(const Window& w, int bar);
// The default procedure's part: the window's bars drawn in its frame, and a press on
// one (HTVSCROLL or HTHSCROLL at a screen point) tracked, telling the window itself.
void PaintWindowScrollBars(HWND h);
void PressWindowScrollBar(HWND h, int hit, POINT screen);
// Runs a tracking loop while the left button is held on a control: every
// message of the thread is dispatched, except that the callback sees WM_TIMER
// of the control, WM_MOUSEMOVE and the WM_LBUTTONUP that ends the loop.
void TrackMouse(HWND control, const std::function<void(const MSG&)>& onMessage);
// The clipboard text for pasting.
std::u16string ClipboardText(bool* has);
void SetClipboardText(const std::u16string& text);

void SetKeyDown(UINT vk, bool down);
void SetCursorPosition(POINT p);

}  // namespace plat::user
