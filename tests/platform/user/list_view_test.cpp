// The list view in report view: columns, items, the selection with its notifications,
// a person's click and owner-drawn rows.
#include <string>
#include <vector>

#include "platform/win32_listview.h"
#include "tests/platform/user/window_fixture.h"

namespace wintest {
namespace {

// What the parent heard: the code and, for a state change, the item and its states.
struct Heard {
    UINT code;
    int item;
    UINT oldState, newState;
    LPARAM param;
};

class ListView : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        parent_ = MakeWindow();
        list_ = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED,
                                0, 0, 200, 120, parent_, reinterpret_cast<HMENU>(77), nullptr, nullptr);
        ASSERT_NE(list_, nullptr);
        plattest::SetMessageSpy([this](HWND window, UINT msg, WPARAM, LPARAM lParam) {
            if (window != parent_) return;
            if (msg == WM_NOTIFY) {
                auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
                heard_.push_back({change->hdr.code, change->iItem, change->uOldState, change->uNewState, change->lParam});
            } else if (msg == WM_DRAWITEM) {
                drawn_.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            }
        });
    }
    void TearDown() override {
        plattest::SetMessageSpy({});
        WindowTest::TearDown();
    }
    void Column(int at, const char16_t* title, int width) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPWSTR>(title);
        column.cx = width;
        EXPECT_EQ(SendMessageW(list_, LVM_INSERTCOLUMNW, WPARAM(at), reinterpret_cast<LPARAM>(&column)), at);
    }
    LRESULT Insert(int at, const char16_t* text, LPARAM param) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<LPWSTR>(text);
        item.lParam = param;
        return SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    std::u16string Text(int item, int column) {
        WCHAR text[32] = {};
        LVITEMW get{};
        get.iSubItem = column;
        get.pszText = text;
        get.cchTextMax = 32;
        SendMessageW(list_, LVM_GETITEMTEXTW, WPARAM(item), reinterpret_cast<LPARAM>(&get));
        return text;
    }
    void Select(int item) {
        LVITEMW state{};
        state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list_, LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&state));
    }

    HWND parent_ = nullptr;
    HWND list_ = nullptr;
    std::vector<Heard> heard_;
    std::vector<DRAWITEMSTRUCT> drawn_;
};

TEST_F(ListView, ColumnsAndItemsKeepTheirPlaces) {
    Column(0, u"Tray", 60);
    Column(1, u"Paper", 50);
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), 50);
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 2, 0), 0);  // no such column
    EXPECT_EQ(Insert(0, u"second", 20), 0);
    EXPECT_EQ(Insert(0, u"first", 10), 0);
    EXPECT_EQ(Insert(99, u"last", 30), 2);  // beyond the end: appended
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Text(1, 0), u"second");
    LVITEMW sub{};
    sub.mask = LVIF_TEXT;
    sub.iItem = 1;
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(u"A4");
    EXPECT_TRUE(SendMessageW(list_, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&sub)));
    EXPECT_EQ(Text(1, 1), u"A4");
    EXPECT_EQ(Text(0, 1), u"");
    LVITEMW get{};
    get.mask = LVIF_PARAM;
    get.iItem = 2;
    ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, 30);
    get.iItem = 3;
    EXPECT_FALSE(SendMessageW(list_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    // A sub-item cannot be inserted as an item.
    LVITEMW bad{};
    bad.iSubItem = 1;
    EXPECT_EQ(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&bad)), -1);
    EXPECT_TRUE(SendMessageW(list_, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(Text(0, 0), u"second");
    EXPECT_TRUE(SendMessageW(list_, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), 60);  // the columns stay
}

// Every state change is told before and after; a single-selection list lets go of
// the item it had selected, and a click selects the row under the mouse.
TEST_F(ListView, TheSelectionIsToldAndSingle) {
    Column(0, u"Tray", 100);
    for (int i = 0; i < 3; ++i) Insert(i, u"tray", 100 + i);
    Select(0);
    ASSERT_EQ(heard_.size(), 2u);
    EXPECT_EQ(heard_[0].code, LVN_ITEMCHANGING);
    EXPECT_EQ(heard_[1].code, LVN_ITEMCHANGED);
    EXPECT_EQ(heard_[1].item, 0);
    EXPECT_EQ(heard_[1].oldState, 0u);
    EXPECT_EQ(heard_[1].newState, UINT(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(heard_[1].param, 100);
    heard_.clear();

    RECT row{};
    ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row)));
    ASSERT_TRUE(plattest::Click(list_, (row.left + row.right) / 2, (row.top + row.bottom) / 2));
    plattest::PumpMessages();
    std::vector<std::pair<int, UINT>> changed;
    for (const Heard& h : heard_)
        if (h.code == LVN_ITEMCHANGED) changed.push_back({h.item, h.newState});
    // Item 0 loses its selection and its focus, item 2 gains both.
    EXPECT_EQ(changed, (std::vector<std::pair<int, UINT>>{{0, LVIS_FOCUSED}, {0, 0}, {2, LVIS_SELECTED | LVIS_FOCUSED}}));
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
    EXPECT_EQ(SendMessageW(list_, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
}

// An owner-drawn list asks its parent to draw each row, with the item's parameter and
// whether it is selected.
TEST_F(ListView, OwnerDrawnRowsAreDrawnByTheParent) {
    Column(0, u"Tray", 100);
    for (int i = 0; i < 3; ++i) Insert(i, u"tray", 200 + i);
    Select(1);
    drawn_.clear();
    InvalidateRect(list_, nullptr, TRUE);
    UpdateWindow(list_);
    ASSERT_EQ(drawn_.size(), 3u);
    for (size_t i = 0; i < drawn_.size(); ++i) {
        EXPECT_EQ(drawn_[i].CtlType, UINT(ODT_LISTVIEW));
        EXPECT_EQ(drawn_[i].CtlID, 77u);
        EXPECT_EQ(drawn_[i].itemID, UINT(i));
        EXPECT_EQ(drawn_[i].itemData, ULONG_PTR(200 + i));
        EXPECT_EQ((drawn_[i].itemState & ODS_SELECTED) != 0, i == 1) << i;
    }
    EXPECT_LT(drawn_[0].rcItem.bottom, drawn_[2].rcItem.top + 1);
}

// Each column's title keeps to its column, on a button of its own: a title wider
// than the column ends in an ellipsis, one that fits is drawn whole.
TEST_F(ListView, ColumnTitlesKeepToTheirColumns) {
    SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    struct Case {
        const char16_t* title;
        int width;
        bool whole;
    } cases[] = {{u"Tray", 50, true}, {u"Paper size and feed", 45, false}, {u"Media type", 45, false},
                 {u"Feed", 60, true}};
    for (int i = 0; i < 4; ++i) Column(i, cases[i].title, cases[i].width);
    plattest::ClearTextLog();
    InvalidateRect(list_, nullptr, TRUE);
    UpdateWindow(list_);
    std::vector<plattest::TextRecord> titles;
    for (const plattest::TextRecord& text : plattest::TextLog())
        if (text.window == list_) titles.push_back(text);
    ASSERT_EQ(titles.size(), 4u);
    LONG x = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testkit::Utf8(cases[i].title));
        EXPECT_GE(titles[size_t(i)].box.left, x);
        EXPECT_LE(titles[size_t(i)].box.right, x + cases[i].width);
        if (cases[i].whole)
            EXPECT_EQ(titles[size_t(i)].text, cases[i].title);
        else
            EXPECT_EQ(titles[size_t(i)].text.substr(titles[size_t(i)].text.size() - 3), u"...");
        // The column's button ends in a dark edge at its right.
        EXPECT_NE(plattest::WindowPixel(list_, x + cases[i].width - 1, 4), LONG(GetSysColor(COLOR_BTNFACE)));
        x += cases[i].width;
    }
}

}  // namespace
}  // namespace wintest
