// Menus of the window system: the table of menu handles and the items of each
// menu, shared by the menu functions, the template loader and popup tracking.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace plat::user {

struct MenuItem {
    UINT type = MFT_STRING;  // MFT_* bits (MF_SEPARATOR, MF_OWNERDRAW, MF_BITMAP ...)
    UINT state = 0;          // MFS_* bits (MF_GRAYED, MF_DISABLED, MF_CHECKED ...)
    UINT id = 0;             // the command; a submenu item keeps its submenu's handle here
    HMENU submenu = nullptr;
    std::u16string text;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// The menu of a handle, or null with ERROR_INVALID_MENU_HANDLE set.
Menu* FindMenu(HMENU handle);
// A new menu's handle (null when out of memory, with the last error set).
HMENU NewMenu(bool popup);
// The item named by command (searched through the submenus, depth first) or by
// position; null when there is none. The menu that holds it goes to *owner.
MenuItem* FindMenuItem(HMENU menu, UINT item, bool byPosition, HMENU* owner = nullptr);
// An item's flags as GetMenuState answers them.
UINT MenuItemFlags(const MenuItem& item);

}  // namespace plat::user
