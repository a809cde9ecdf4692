// Texts drawn past their room: a window and its children painted again, and every
// line of text they drew checked against the room it has, as the stand-in
// measures and draws it.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace testkit {

// Paints the window and its children again and answers each visible line of text
// wider than its room (running past its left or right edge), described for a
// failure message. The room is the tab the line lies on for a tab control (inside
// the control), the column for a list view's header (its rows are left out), the
// selection field for a combo box, else the drawing window's client area. Empty
// when every text fits.
std::vector<std::string> TextsPastTheirRoom(HWND window);
// How many lines of text the last call saw in visible windows.
size_t TextsSeen();

}  // namespace testkit
