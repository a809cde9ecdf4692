// Texts drawn past their room, from the stand-in's record of drawn text.
#include "tests/support/text_room.h"

#include "platform/testing.h"
#include "platform/win32_listview.h"
#include "tests/support/testkit.h"

namespace testkit {

namespace {

size_t g_seen = 0;

std::u16string ClassOf(HWND window) {
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The room of a line drawn in a window at a box of its client coordinates.
// (a combo box's is its selection field)
RECT RoomOf(HWND window, const RECT& box) {
    RECT client{};
    GetClientRect(window, &client);
    const std::u16string cls = ClassOf(window);
    const POINT middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    if (cls == u"SysTabControl32") {
        const int tabs = int(SendMessageW(window, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < tabs; ++i) {
            RECT tab{};
            SendMessageW(window, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&tab));
            RECT inside{};
            if (PtInRect(&tab, middle)) return IntersectRect(&inside, &tab, &client) ? inside : RECT{};
        }
    }
    if (cls == u"ComboBox") {
        // The selection field, left of the arrow button.
        client.right -= GetSystemMetrics(SM_CXVSCROLL) + 2;
        return client;
    }
    if (cls == u"SysListView32") {
        LONG x = 0;
        for (int column = 0;; ++column) {
            const LONG width = LONG(SendMessageW(window, LVM_GETCOLUMNWIDTH, WPARAM(column), 0));
            if (width <= 0) break;
            if (middle.x >= x && middle.x < x + width) return RECT{x, client.top, x + width, client.bottom};
            x += width;
        }
    }
    return client;
}

// Whether a line a list view drew lies in its rows, below the header (a row's text
// is its drawer's: an owner-drawn list draws its own).
bool InListRows(HWND window, const RECT& box) {
    if (ClassOf(window) != u"SysListView32") return false;
    RECT first{};
    return SendMessageW(window, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)) && box.top >= first.top;
}

}  // namespace

std::vector<std::string> TextsPastTheirRoom(HWND window) {
    plattest::ClearTextLog();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::vector<std::string> past;
    g_seen = 0;
    for (const plattest::TextRecord& text : plattest::TextLog()) {
        if (!text.window || !IsWindowVisible(text.window) || text.text.empty() || InListRows(text.window, text.box))
            continue;
        ++g_seen;
        const RECT room = RoomOf(text.window, text.box);
        if (text.box.left >= room.left && text.box.right <= room.right) continue;
        auto span = [](LONG a, LONG b) { return std::to_string(a) + ".." + std::to_string(b); };
        past.push_back(Utf8(ClassOf(text.window)) + " \"" + Utf8(text.text) + "\" drawn at " +
                       span(text.box.left, text.box.right) + " x " + span(text.box.top, text.box.bottom) + " in " +
                       span(room.left, room.right) + " x " + span(room.top, room.bottom));
    }
    return past;
}

size_t TextsSeen() { return g_seen; }

}  // namespace testkit
