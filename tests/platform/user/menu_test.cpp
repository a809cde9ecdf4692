// Menus: items and their states, templates from a module's resources, and popup
// menus answered by the test script.
#include <cstring>

#include "tests/platform/user/window_fixture.h"

namespace {

using Menus = wintest::WindowTest;

// A popup of three commands, the second greyed, with a submenu holding a fourth.
HMENU ThreeCommands() {
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 40, u"Inner");
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 10, u"First");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 20, u"Second");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
    AppendMenuW(menu, MF_STRING, 30, u"Third");
    return menu;
}

// EnableMenuItem and CheckMenuItem answer the state the item had; by command they
// reach items of submenus, by position only the menu's own; a missing item is -1.
TEST_F(Menus, EnableAndCheckAnswerThePreviousStateOrMinusOne) {
    HMENU menu = ThreeCommands();
    EXPECT_EQ(EnableMenuItem(menu, 20, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 20, MF_BYCOMMAND | MF_DISABLED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 1, MF_BYPOSITION | MF_GRAYED), MF_DISABLED);
    EXPECT_EQ(GetMenuState(menu, 20, MF_BYCOMMAND), UINT(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 40, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);  // inside "More"
    EXPECT_EQ(GetMenuState(GetSubMenu(menu, 3), 0, MF_BYPOSITION), UINT(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_BYCOMMAND | MF_GRAYED), -1);
    EXPECT_EQ(EnableMenuItem(menu, 5, MF_BYPOSITION | MF_GRAYED), -1);
    EXPECT_EQ(EnableMenuItem(menu, 40, MF_BYPOSITION | MF_GRAYED), -1);  // not a position of the menu

    EXPECT_EQ(CheckMenuItem(menu, 30, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 4, MF_BYPOSITION | MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 77, MF_BYCOMMAND | MF_CHECKED), DWORD(-1));
    EXPECT_EQ(GetMenuState(menu, 77, MF_BYCOMMAND), UINT(-1));
    DestroyMenu(menu);
}

// What a menu tells of its items: counts, ids (-1 for a submenu or past the end),
// submenus, a submenu's state with its item count in the high byte, texts.
TEST_F(Menus, ItemsAnswerTheirIdsSubmenusStatesAndTexts) {
    HMENU menu = ThreeCommands();
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    const struct {
        int position;
        UINT id;
        bool submenu;
        UINT state;
    } cases[] = {
        {0, 10, false, MF_STRING},  {1, 20, false, MF_GRAYED}, {2, 0, false, MF_SEPARATOR},
        {3, UINT(-1), true, MF_POPUP | (1u << 8)}, {4, 30, false, MF_STRING},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMenuItemID(menu, c.position), c.id) << c.position;
        EXPECT_EQ(GetSubMenu(menu, c.position) != nullptr, c.submenu) << c.position;
        EXPECT_EQ(GetMenuState(menu, c.position, MF_BYPOSITION), c.state) << c.position;
    }
    EXPECT_EQ(GetMenuItemID(menu, 5), UINT(-1));
    EXPECT_EQ(GetSubMenu(menu, 5), nullptr);
    WCHAR text[8];
    EXPECT_EQ(GetMenuStringW(menu, 40, nullptr, 0, MF_BYCOMMAND), 5);
    EXPECT_EQ(GetMenuStringW(menu, 0, text, 4, MF_BYPOSITION), 3);
    EXPECT_EQ(std::u16string(text), u"Fir");
    DestroyMenu(menu);
}

// InsertMenuW and InsertMenuItemW put the item before the one named; a position
// past the end appends, an unknown command is refused.
TEST_F(Menus, InsertPutsTheItemBeforeTheOneNamed) {
    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 1, u"one"));
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 3, u"three"));
    EXPECT_TRUE(InsertMenuW(menu, 3, MF_BYCOMMAND | MF_STRING, 2, u"two"));
    EXPECT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 0x10, u"zero"));
    EXPECT_TRUE(InsertMenuW(menu, 99, MF_BYPOSITION | MF_STRING, 4, u"four"));
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
    info.wID = 5;
    info.fState = MFS_CHECKED;
    info.dwTypeData = const_cast<LPWSTR>(u"five");
    EXPECT_TRUE(InsertMenuItemW(menu, 4, FALSE, &info));
    const UINT order[] = {0x10, 1, 2, 3, 5, 4};
    ASSERT_EQ(GetMenuItemCount(menu), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GetMenuItemID(menu, i), order[i]) << i;
    EXPECT_EQ(GetMenuState(menu, 5, MF_BYCOMMAND), UINT(MF_CHECKED));
    SetLastError(0);
    EXPECT_FALSE(InsertMenuW(menu, 77, MF_BYCOMMAND | MF_STRING, 6, u"six"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MENU_ITEM_NOT_FOUND));
    EXPECT_EQ(GetMenuItemCount(menu), 6);
    DestroyMenu(menu);
}

// A handle that is no menu (never one, or destroyed with its parent) is refused
// with ERROR_INVALID_MENU_HANDLE by every call.
TEST_F(Menus, ABadHandleIsRefusedWithInvalidMenuHandle) {
    HMENU menu = ThreeCommands();
    HMENU sub = GetSubMenu(menu, 3);
    ASSERT_TRUE(IsMenu(sub));
    ASSERT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(sub));  // destroyed with the menu that opens it
    HWND owner = MakeWindow();
    const struct {
        const char* call;
        std::function<bool(HMENU)> fails;
    } calls[] = {
        {"DestroyMenu", [](HMENU m) { return !DestroyMenu(m); }},
        {"AppendMenuW", [](HMENU m) { return !AppendMenuW(m, MF_STRING, 1, u"x"); }},
        {"InsertMenuW", [](HMENU m) { return !InsertMenuW(m, 0, MF_BYPOSITION, 1, u"x"); }},
        {"EnableMenuItem", [](HMENU m) { return EnableMenuItem(m, 10, MF_BYCOMMAND) == -1; }},
        {"CheckMenuItem", [](HMENU m) { return CheckMenuItem(m, 10, MF_BYCOMMAND) == DWORD(-1); }},
        {"GetMenuState", [](HMENU m) { return GetMenuState(m, 10, MF_BYCOMMAND) == UINT(-1); }},
        {"GetMenuItemCount", [](HMENU m) { return GetMenuItemCount(m) == -1; }},
        {"GetMenuItemID", [](HMENU m) { return GetMenuItemID(m, 0) == UINT(-1); }},
        {"GetSubMenu", [](HMENU m) { return GetSubMenu(m, 3) == nullptr; }},
        {"TrackPopupMenu", [owner](HMENU m) { return !TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, owner, nullptr); }},
    };
    for (HMENU bad : {menu, sub, reinterpret_cast<HMENU>(0x1234)}) {
        for (const auto& c : calls) {
            SetLastError(0);
            EXPECT_TRUE(c.fails(bad)) << c.call;
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE)) << c.call;
        }
    }
}

// A menu from the module's RT_MENU resource: nesting, separators and the flags
// the template gives; a missing name makes no menu.
TEST_F(Menus, LoadMenuBuildsTheTemplatesNesting) {
    HMENU menu = LoadMenuW(DialogModule(), MAKEINTRESOURCEW(300));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(menu, 1), 320u);
    HMENU context = GetSubMenu(menu, 0);
    ASSERT_NE(context, nullptr);
    const struct {
        int position;
        UINT id;
        UINT state;
        const char16_t* text;
    } items[] = {
        {0, 301, MF_STRING, u"&Open"},
        {1, 302, MF_GRAYED, u"&Change"},
        {2, 0, MF_SEPARATOR, u""},
        {3, UINT(-1), MF_POPUP | (2u << 8), u"More"},
    };
    ASSERT_EQ(GetMenuItemCount(context), 4);
    for (const auto& it : items) {
        WCHAR text[32] = {};
        GetMenuStringW(context, it.position, text, 32, MF_BYPOSITION);
        EXPECT_EQ(GetMenuItemID(context, it.position), it.id) << it.position;
        EXPECT_EQ(GetMenuState(context, it.position, MF_BYPOSITION), it.state) << it.position;
        EXPECT_EQ(std::u16string(text), it.text) << it.position;
    }
    EXPECT_EQ(GetMenuState(menu, 311, MF_BYCOMMAND), UINT(MF_CHECKED));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(context, 3), 1), 312u);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(context));

    SetLastError(0);
    EXPECT_EQ(LoadMenuW(DialogModule(), MAKEINTRESOURCEW(301)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// Templates in memory: the standard and the extended form make the same menu;
// a template cut short, of an unknown version or with a submenu that never ends
// makes none.
TEST_F(Menus, TemplatesInMemoryAreReadCheckedInBothForms) {
    auto words = [](std::initializer_list<uint32_t> w, bool dwords = false) {
        std::string out;
        for (uint32_t v : w) out.append(reinterpret_cast<const char*>(&v), dwords ? 4 : 2);
        return out;
    };
    auto text = [](const std::u16string& t) {
        return std::string(reinterpret_cast<const char*>(t.c_str()), (t.size() + 1) * 2);
    };
    // Standard: popup "P" { 7 "a"; 8 "b" greyed, last }, last.
    std::string standard = words({0, 0, MF_POPUP | MF_END}) + text(u"P") + words({0, 7}) + text(u"a") +
                           words({MF_END | MF_GRAYED, 8}) + text(u"b");
    // Extended: the same, each item DWORD-aligned, the popup with its help id.
    std::string extended = words({1, 4}) + words({0}, true);
    extended += words({0, 0, 0}, true) + words({0x81}) + text(u"P") + std::string(2, '\0') + words({0}, true);
    extended += words({0, 0, 7}, true) + words({0}) + text(u"a") + std::string(2, '\0');
    extended += words({0, MFS_GRAYED, 8}, true) + words({0x80}) + text(u"b");
    for (const std::string* t : {&standard, &extended}) {
        HMENU menu = LoadMenuIndirectW(t->data());
        ASSERT_NE(menu, nullptr) << (t == &standard ? "standard" : "extended");
        HMENU sub = GetSubMenu(menu, 0);
        EXPECT_EQ(GetMenuItemCount(sub), 2);
        EXPECT_EQ(GetMenuItemID(sub, 0), 7u);
        EXPECT_EQ(GetMenuItemID(sub, 1), 8u);
        EXPECT_NE(GetMenuState(sub, 8, MF_BYCOMMAND) & MF_GRAYED, 0u);
        DestroyMenu(menu);
    }
    SetLastError(0);
    EXPECT_EQ(LoadMenuIndirectW(words({2, 0, MF_END, 1}).data()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

struct Tracked {
    UINT flags;
    std::vector<UINT> queued;
    BOOL answer;
    UINT chosen;  // as the log keeps it
    UINT posted;  // the WM_COMMAND the owner receives afterwards (0: none)
};

// The script's choice: returned with TPM_RETURNCMD, else posted to the owner as
// WM_COMMAND (LOWORD the command, HIWORD 0, no lParam). A greyed item, a separator,
// a submenu, an unknown command or an empty script dismiss the menu: 0, nothing posted.
TEST_F(Menus, TrackPopupMenuReturnsOrPostsTheScriptsChoice) {
    const Tracked cases[] = {
        {TPM_RETURNCMD, {10}, 10, 10, 0},
        {TPM_RETURNCMD, {40}, 40, 40, 0},  // inside the submenu
        {TPM_LEFTBUTTON, {30}, TRUE, 30, 30},
        {TPM_RETURNCMD, {20}, 0, 0, 0},  // greyed
        {TPM_LEFTBUTTON, {20}, FALSE, 0, 0},
        {TPM_RETURNCMD, {0}, 0, 0, 0},
        {TPM_RETURNCMD, {99}, 0, 0, 0},
        {TPM_RETURNCMD, {}, 0, 0, 0},
        {TPM_LEFTBUTTON, {}, FALSE, 0, 0},
        {TPM_LEFTBUTTON | TPM_NONOTIFY, {10}, TRUE, 10, 0},
        {TPM_RETURNCMD | TPM_NONOTIFY, {10}, 10, 10, 0},
    };
    HWND owner = MakeWindow();
    HMENU menu = ThreeCommands();
    for (const auto& c : cases) {
        plattest::ClearPopupMenus();
        for (UINT id : c.queued) plattest::QueuePopupMenuCommand(id);
        Log().clear();
        EXPECT_EQ(TrackPopupMenu(menu, c.flags, 5, 6, 0, owner, nullptr), c.answer) << c.flags;
        plattest::PumpMessages();
        UINT posted = 0;
        for (const auto& d : Log())
            if (d.window == owner && d.msg == WM_COMMAND) {
                EXPECT_EQ(d.lParam, 0);
                posted = UINT(d.wParam);
            }
        EXPECT_EQ(posted, c.posted) << c.flags;
        ASSERT_EQ(plattest::PopupMenuLog().size(), 1u);
        EXPECT_EQ(plattest::PopupMenuLog()[0].chosen, c.chosen) << c.flags;
    }
    DestroyMenu(menu);
}

// Each shown menu is kept with its owner, point, flags and its items as they stood
// when shown, after the owner's WM_INITMENUPOPUP changed them.
LRESULT GreyFirstOnInit(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENUPOPUP) EnableMenuItem(reinterpret_cast<HMENU>(wParam), 0, MF_BYPOSITION | MF_GRAYED);
    return DefWindowProcW(window, msg, wParam, lParam);
}

TEST_F(Menus, AShownMenuIsRecordedAsTheUserSawIt) {
    HWND owner = MakeWindow();
    SetWindowLongPtrW(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GreyFirstOnInit));
    HMENU menu = ThreeCommands();
    TPMPARAMS params{sizeof(TPMPARAMS), {}};
    plattest::QueuePopupMenuCommand(10);  // greyed by the owner before the choice
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 70, 80, owner, &params), 0);
    auto log = plattest::PopupMenuLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].menu, menu);
    EXPECT_EQ(log[0].owner, owner);
    EXPECT_EQ(log[0].flags, UINT(TPM_RETURNCMD | TPM_RIGHTBUTTON));
    EXPECT_EQ(log[0].point.x, 70);
    EXPECT_EQ(log[0].point.y, 80);
    EXPECT_EQ(log[0].chosen, 0u);
    const struct {
        int depth;
        UINT id;
        const char16_t* text;
        UINT flags;
    } items[] = {
        {0, 10, u"First", MF_GRAYED}, {0, 20, u"Second", MF_GRAYED}, {0, 0, u"", MF_SEPARATOR},
        {0, 0, u"More", MF_POPUP | (1u << 8)}, {1, 40, u"Inner", 0}, {0, 30, u"Third", 0},
    };
    ASSERT_EQ(log[0].items.size(), std::size(items));
    for (size_t i = 0; i < std::size(items); ++i) {
        EXPECT_EQ(log[0].items[i].depth, items[i].depth) << i;
        EXPECT_EQ(log[0].items[i].id, items[i].id) << i;
        EXPECT_EQ(log[0].items[i].text, items[i].text) << i;
        EXPECT_EQ(log[0].items[i].flags, items[i].flags) << i;
    }
    // A TPMPARAMS of the wrong size and a missing owner are refused before showing.
    params.cbSize = 4;
    SetLastError(0);
    EXPECT_FALSE(TrackPopupMenuEx(menu, 0, 0, 0, owner, &params));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(plattest::PopupMenuLog().size(), 1u);
    DestroyMenu(menu);
}

}  // namespace
