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
