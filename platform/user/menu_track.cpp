// Popup menus shown to the user. Nothing is drawn: the user's choice is the
// next command of the test script, and each shown menu is kept (its items as
// they stood when shown, the point, the owner) for tests to read.
#include <deque>
#include <mutex>

#include "platform/testing.h"
#include "platform/user/menu_internal.h"
#include "platform/user/user_internal.h"

namespace plat::user {

namespace {

struct Tracking {
    std::mutex lock;
    std::deque<UINT> choices;
    std::vector<plattest::PopupMenuRecord> shown;
};
Tracking& TheTracking() {
    static auto* t = new Tracking;
    return *t;
}

const bool g_reset = [] {
    plat::OnRootChange([] {
        Tracking& t = TheTracking();
        std::lock_guard<std::mutex> hold(t.lock);
        t.choices.clear();
        t.shown.clear();
    });
    return true;
}();

// The items of a menu and of its submenus (depth first), as the user sees them.
void Describe(HMENU handle, int depth, std::vector<plattest::PopupMenuItemRecord>* out) {
    Menu* menu = FindMenu(handle);
    if (!menu || depth > 32) return;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        out->push_back({depth, item.submenu ? 0 : item.id, item.text, MenuItemFlags(item)});
        if (item.submenu) Describe(item.submenu, depth + 1, out);
    }
}

// The command the script chose for this menu, or 0 when the user dismissed it:
// an empty script, a command that no item of the menu carries, and an item that
// is greyed, disabled, a separator or opens a submenu choose nothing.
UINT Choose(HMENU menu) {
    UINT wanted = 0;
    {
        Tracking& t = TheTracking();
        std::lock_guard<std::mutex> hold(t.lock);
        if (t.choices.empty()) return 0;
        wanted = t.choices.front();
        t.choices.pop_front();
    }
    if (wanted == 0) return 0;
    MenuItem* item = FindMenuItem(menu, wanted, false);
    if (!item || item->submenu || (item->type & MF_SEPARATOR) || (item->state & (MF_GRAYED | MF_DISABLED)))
        return 0;
    return wanted;
}

BOOL Track(HMENU menu, UINT flags, int x, int y, HWND owner) {
    if (!FindMenu(menu)) return FALSE;
    if (!owner || !Get(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The owner hears of the menu first and may still change its items.
    SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    if (!(flags & TPM_NONOTIFY)) SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    plattest::PopupMenuRecord record{menu, owner, flags, POINT{x, y}, {}, 0};
    Describe(menu, 0, &record.items);
    UINT chosen = IsMenu(menu) ? Choose(menu) : 0;
    record.chosen = chosen;
    {
        Tracking& t = TheTracking();
        std::lock_guard<std::mutex> hold(t.lock);
        t.shown.push_back(std::move(record));
    }
    if (IsWindow(owner)) {
        if (!(flags & TPM_NONOTIFY)) SendMessageW(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    if (flags & TPM_RETURNCMD) return BOOL(chosen);
    if (!chosen) return FALSE;
    if (!(flags & TPM_NONOTIFY) && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

}  // namespace

}  // namespace plat::user

using namespace plat::user;

PLATAPI BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) try {
    return Track(menu, flags, x, y, owner);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) try {
    if (params && params->cbSize != sizeof(TPMPARAMS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Track(menu, flags, x, y, owner);
} PLAT_GUARD(FALSE)

namespace plattest {

PLATTEST void QueuePopupMenuCommand(UINT id) {
    Tracking& t = TheTracking();
    std::lock_guard<std::mutex> hold(t.lock);
    t.choices.push_back(id);
}

PLATTEST std::vector<PopupMenuRecord> PopupMenuLog() {
    Tracking& t = TheTracking();
    std::lock_guard<std::mutex> hold(t.lock);
    return t.shown;
}

PLATTEST void ClearPopupMenus() {
    Tracking& t = TheTracking();
    std::lock_guard<std::mutex> hold(t.lock);
    t.choices.clear();
    t.shown.clear();
}

}  // namespace plattest
