// Menus: handles, items, their states and texts. Nothing is drawn; popup
// tracking (menu_track.cpp) reads the items that the program built.
#include <map>
#include <mutex>

#include "platform/user/menu_internal.h"
#include "platform/user/user_internal.h"

namespace plat::user {

namespace {

// The lock guards the map and the counter, not the menus themselves: callers look up a Menu under
// it, release it, and then work on the items through a plain pointer. The table owns each Menu
// through its unique_ptr.
struct MenuTable {
    std::mutex lock;
    std::map<HMENU, std::unique_ptr<Menu>> menus;
    // Handles count up by 4 from here: 0x10001, 0x10005, 0x10009. Starting above zero keeps the
    // first handles distinct from the null that means failure.
    ULONG_PTR next = 0x10001;
};
// Built on first use, so the initializer of g_reset and other early callers find it ready. It is
// not deleted, so calls made during process exit still have a table.
MenuTable& Table() {
    static auto* t = new MenuTable;
    return *t;
}

// The value is unused; initializing it registers the callback at load time. The callback drops the
// menus but leaves the counter alone, so a handle kept from before the change does not match a
// menu created after it.
const bool g_reset = [] {
    plat::OnRootChange([] {
        MenuTable& t = Table();
        std::lock_guard<std::mutex> hold(t.lock);
        t.menus.clear();
    });
    return true;
}();

// Destroys a menu and, depth first, the submenus of its items.
void Destroy(HMENU handle, int depth) {
    std::unique_ptr<Menu> menu;
    {
        MenuTable& t = Table();
        std::lock_guard<std::mutex> hold(t.lock);
        auto it = t.menus.find(handle);
        // This also ends a cycle: if A holds B and B holds A, A has already left the table when
        // the item in B leads back to it.
        if (it == t.menus.end()) return;
        // Ownership moves to the local so that the items stay readable after the entry is erased.
        // The recursion needs the lock released first, since std::mutex cannot be locked twice by
        // one thread.
        menu = std::move(it->second);
        t.menus.erase(it);
    }
    // A menu that reaches itself through its submenus ends here.
    if (depth > 64) return;
    for (const MenuItem& item : menu->items)
        if (item.submenu) Destroy(item.submenu, depth + 1);
}

// Depth-first search for a command id. Only the frame that finds the item writes owner, so it
// names the menu directly holding the item, and it stays untouched when nothing is found.
MenuItem* FindByCommand(HMENU handle, UINT id, HMENU* owner, int depth) {
    Menu* menu = nullptr;
    {
        MenuTable& t = Table();
        std::lock_guard<std::mutex> hold(t.lock);
        auto it = t.menus.find(handle);
        if (it != t.menus.end()) menu = it->second.get();
    }
    if (!menu || depth > 64) return nullptr;
    for (MenuItem& item : menu->items) {
        // The submenu is searched before the item's own id is compared, so if a popup item and an
        // entry inside it share an id, the inner entry wins.
        if (item.submenu) {
            if (MenuItem* inner = FindByCommand(item.submenu, id, owner, depth + 1)) return inner;
        }
        if (item.id == id) {
            if (owner) *owner = handle;
            return &item;
        }
    }
    return nullptr;
}

// A new item from the MF_* flags and arguments of AppendMenuW and InsertMenuW;
// false (with the last error) when the arguments do not make one.
bool ItemFromFlags(UINT flags, UINT_PTR idNewItem, LPCWSTR newItem, MenuItem* out) {
    // Only kind and layout bits are kept. MF_POPUP is handled below and shows up as a set submenu,
    // while MF_BYPOSITION concerns the call and is dropped.
    out->type = flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK |
                         MF_RIGHTJUSTIFY | MFT_RADIOCHECK | MFT_RIGHTORDER);
    out->state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(idNewItem);
        // FindMenu sets the last error here, so callers can simply return FALSE.
        if (!FindMenu(sub)) return false;
        out->submenu = sub;
        out->id = UINT(idNewItem);
    } else {
        out->id = UINT(idNewItem);
    }
    // The order of these tests decides between combined flags: separator first, then owner-draw,
    // then bitmap, then text. A separator ignores newItem.
    if (flags & MF_SEPARATOR) return true;
    if (flags & MF_OWNERDRAW) {
        out->data = reinterpret_cast<ULONG_PTR>(newItem);
    } else if (flags & MF_BITMAP) {
        out->bitmap = reinterpret_cast<HBITMAP>(const_cast<LPWSTR>(newItem));
    } else if (newItem) {
        out->text = newItem;
    } else {
        // A string item without a text is a separator, as Windows makes it.
        out->type |= MF_SEPARATOR;
    }
    return true;
}

// Inserts an item before the one named (appends when by position past the end).
BOOL InsertItem(HMENU handle, UINT position, bool byPosition, MenuItem item) {
    Menu* menu = FindMenu(handle);
    if (!menu) return FALSE;
    // As a command id, UINT(-1) means append to this menu, without a search.
    if (!byPosition && position != UINT(-1)) {
        HMENU owner = nullptr;
        // The search enters submenus, so the insertion goes into the owner, which may not be the
        // menu the caller passed.
        MenuItem* before = FindMenuItem(handle, position, false, &owner);
        if (!before) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        Menu* target = FindMenu(owner);
        // The pointer is turned into an index for the insertion: if before is the third item, the
        // index is 2 and the old item moves to 3. Afterwards before must not be used, as the
        // vector may have moved its storage.
        target->items.insert(target->items.begin() + (before - target->items.data()), std::move(item));
        return TRUE;
    }
    // With 3 items, position 1 stays 1, while 7 or UINT(-1) becomes 3, the end.
    size_t at = position < menu->items.size() ? position : menu->items.size();
    menu->items.insert(menu->items.begin() + at, std::move(item));
    return TRUE;
}

}  // namespace

// The pointer stays valid until the menu is destroyed or the table cleared. This takes the table
// lock, so it must not be called with that lock held. Exported functions call it first to get the
// last error set for a bad handle.
Menu* FindMenu(HMENU handle) {
    MenuTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.menus.find(handle);
    if (it == t.menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

HMENU NewMenu(bool popup) {
    auto menu = std::make_unique<Menu>();
    menu->popup = popup;
    MenuTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    HMENU handle = reinterpret_cast<HMENU>(t.next);
    t.next += 4;
    t.menus.emplace(handle, std::move(menu));
    return handle;
}

// By position only this menu's own items count; by command the submenus are searched too. The
// pointer is good only until items are inserted into the owning menu or that menu goes away.
MenuItem* FindMenuItem(HMENU handle, UINT item, bool byPosition, HMENU* owner) {
    if (!byPosition) return FindByCommand(handle, item, owner, 0);
    Menu* menu = FindMenu(handle);
    if (!menu || item >= menu->items.size()) return nullptr;
    if (owner) *owner = handle;
    return &menu->items[item];
}

UINT MenuItemFlags(const MenuItem& item) {
    UINT flags = item.type | item.state;
    if (!item.submenu) return flags;
    Menu* sub = FindMenu(item.submenu);
    UINT count = sub ? UINT(sub->items.size()) : 0;
    // For a popup the low byte holds flags and the bits above it the item count: a checked popup
    // with 3 items gives 0x18 | 0x300 = 0x318. The mask keeps higher flags out of the count.
    return ((flags | MF_POPUP) & 0xFF) | (count << 8);
}

}  // namespace plat::user

using namespace plat::user;

PLATAPI HMENU WINAPI CreateMenu(void) try { return NewMenu(false); } PLAT_GUARD(nullptr)

PLATAPI HMENU WINAPI CreatePopupMenu(void) try { return NewMenu(true); } PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI DestroyMenu(HMENU menu) try {
    // Destroy returns silently for an unknown handle, so the failure and its last error come from
    // this check.
    if (!FindMenu(menu)) return FALSE;
    Destroy(menu, 0);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI IsMenu(HMENU menu) try {
    // Looks in the table directly rather than through FindMenu, so a negative answer leaves the
    // last error alone.
    MenuTable& t = Table();
    std::lock_guard<std::mutex> hold(t.lock);
    return t.menus.count(menu) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) try {
    MenuItem item;
    // The item is complete before the menu is touched, so a failure here leaves the menu
    // unchanged.
    if (!FindMenu(menu) || !ItemFromFlags(flags, idNewItem, newItem, &item)) return FALSE;
    return InsertItem(menu, UINT(-1), true, std::move(item));
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR newItem) try {
    MenuItem item;
    if (!FindMenu(menu) || !ItemFromFlags(flags, idNewItem, newItem, &item)) return FALSE;
    return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, std::move(item));
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI InsertMenuItemW(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOW info) try {
    if (!FindMenu(menu)) return FALSE;
    // hbmpItem is the last field, and callers using the shorter structure without it are accepted.
    // It is therefore read below only when cbSize covers the full structure.
    if (!info || info->cbSize < offsetof(MENUITEMINFOW, hbmpItem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MenuItem item;
    if (info->fMask & MIIM_TYPE) {
        // The old form: the type carries the kind and dwTypeData its contents.
        item.type = info->fType;
        if (info->fType & MFT_BITMAP)
            item.bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
        else if (!(info->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info->dwTypeData)
            item.text = info->dwTypeData;
    }
    if (info->fMask & MIIM_FTYPE) item.type = (item.type & (MFT_BITMAP)) | info->fType;
    if ((info->fMask & MIIM_STRING) && info->dwTypeData) item.text = info->dwTypeData;
    if ((info->fMask & MIIM_BITMAP) && info->cbSize >= sizeof(MENUITEMINFOW)) item.bitmap = info->hbmpItem;
    if (info->fMask & MIIM_STATE) item.state = info->fState;
    if (info->fMask & MIIM_ID) item.id = info->wID;
    if (info->fMask & MIIM_DATA) item.data = info->dwItemData;
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu) {
        if (!FindMenu(info->hSubMenu)) return FALSE;
        item.submenu = info->hSubMenu;
    }
    return InsertItem(menu, position, byPosition != FALSE, std::move(item));
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable) try {
    if (!FindMenu(menu)) return -1;
    MenuItem* item = FindMenuItem(menu, idEnableItem, (enable & MF_BYPOSITION) != 0);
    // Zero is a valid previous state, meaning enabled, so failure needs -1.
    if (!item) return -1;
    UINT previous = item->state & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared before the new ones are set, so MF_ENABLED, which is 0, turns a grayed
    // item back on and the call returns MF_GRAYED.
    item->state = (item->state & ~UINT(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return BOOL(previous);
} PLAT_GUARD(-1)

PLATAPI DWORD WINAPI CheckMenuItem(HMENU menu, UINT idCheckItem, UINT check) try {
    if (!FindMenu(menu)) return DWORD(-1);
    MenuItem* item = FindMenuItem(menu, idCheckItem, (check & MF_BYPOSITION) != 0);
    if (!item) return DWORD(-1);
    DWORD previous = item->state & MF_CHECKED;
    item->state = (item->state & ~UINT(MF_CHECKED)) | (check & MF_CHECKED);
    return previous;
} PLAT_GUARD(DWORD(-1))

PLATAPI UINT WINAPI GetMenuState(HMENU menu, UINT id, UINT flags) try {
    if (!FindMenu(menu)) return UINT(-1);
    MenuItem* item = FindMenuItem(menu, id, (flags & MF_BYPOSITION) != 0);
    return item ? MenuItemFlags(*item) : UINT(-1);
} PLAT_GUARD(UINT(-1))

PLATAPI HMENU WINAPI GetSubMenu(HMENU menu, int position) try {
    if (!FindMenu(menu) || position < 0) return nullptr;
    MenuItem* item = FindMenuItem(menu, UINT(position), true);
    return item ? item->submenu : nullptr;
} PLAT_GUARD(nullptr)

PLATAPI int WINAPI GetMenuItemCount(HMENU menu) try {
    Menu* m = FindMenu(menu);
    // An empty menu gives 0, a bad handle -1.
    return m ? int(m->items.size()) : -1;
} PLAT_GUARD(-1)

PLATAPI UINT WINAPI GetMenuItemID(HMENU menu, int position) try {
    if (!FindMenu(menu) || position < 0) return UINT(-1);
    MenuItem* item = FindMenuItem(menu, UINT(position), true);
    // Popup items do carry an id internally, but callers get -1 for them, the same as for a bad
    // position.
    return item && !item->submenu ? item->id : UINT(-1);
} PLAT_GUARD(UINT(-1))

PLATAPI int WINAPI GetMenuStringW(HMENU menu, UINT id, LPWSTR text, int max, UINT flags) try {
    if (!FindMenu(menu)) return 0;
    MenuItem* item = FindMenuItem(menu, id, (flags & MF_BYPOSITION) != 0);
    if (!item) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return 0;
    }
    // A null buffer asks for the length, without the terminator; max is ignored.
    if (!text) return int(item->text.size());
    if (max <= 0) return 0;
    // One place is kept for the terminator, which copy does not write: with max 5 and 8
    // characters, 4 are copied, text[4] becomes 0 and 4 is returned.
    size_t n = std::min(item->text.size(), size_t(max - 1));
    item->text.copy(text, n);
    text[n] = 0;
    return int(n);
} PLAT_GUARD(0)
