// Tab controls that show one group of their page's controls per tab, as a user clicks
// the tabs, and the tree of every dialog with the values of its controls' settings.
#include <algorithm>

#include "tests/ui/control_page_fixture.h"
#include "ui/engine/ui_tab_controls.h"

namespace {

class TabControlTest : public uitest::ControlPageTest {
protected:
    // Page 1010 with a tab control of three tabs over its tray labels; the record of
    // one of its two "Tray 26" labels stands for the tab control.
    HWND OpenTabPage() {
        HWND page = OpenPage(1010);
        if (!page) return nullptr;
        // The labels the tabs group stand as plain texts: the model's rules that hide the
        // labels of trays the demo printer lacks go.
        for (WORD id : {2413, 2411, 2538}) {
            At(1010, id)->node = nullptr;
            At(1010, id)->state = 0;
        }
        tab_ = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, page,
                               reinterpret_cast<HMENU>(uintptr_t(kTabId)), nullptr, nullptr);
        ControlRecord* control = At(1010, 2566);
        // The label's window goes: it would pass its messages to the tab's procedure.
        DestroyWindow(GetDlgItem(page, 2566));
        control->controlId = kTabId;
        control->kind = 104;
        control->symbolKey = 0;
        control->item = nullptr;
        control->node = nullptr;
        control->state = 0;  // the label's state (the model hides it) goes with it
        control->kindData = &tabs_;
        control->window = tab_;
        control->savedProc = nullptr;
        UiInitControl(ctx_, UiFindPageByWindow(ctx_, page), control);
        return page;
    }
    bool Shown(HWND page, WORD id) { return plattest::Visible(GetDlgItem(page, id)); }

    static constexpr WORD kTabId = 4444;
    const uint16_t first_[2] = {2410, 2412};
    const uint16_t second_[2] = {2413, 2411};
    const uint16_t third_[2] = {2538, 2410};  // 2410 is under the first tab as well
    const TabGroup groups_[3] = {{13800, 2, first_}, {13801, 2, second_}, {13802, 2, third_}};
    const KindDataTabs tabs_{KDC_TABS, 3, groups_};
    HWND tab_ = nullptr;
};

// The tabs carry their captions and start on the first; each click shows its tab's
// controls and hides the others', and the page refresh keeps it so.
TEST_F(TabControlTest, ATabShowsItsControlsAndHidesTheOthers) {
    HWND page = OpenTabPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(plattest::Items(tab_),
              (std::vector<std::u16string>{UiString(ctx_, 13800), UiString(ctx_, 13801), UiString(ctx_, 13802)}));
    for (LONG_PTR data : plattest::ItemData(tab_)) EXPECT_EQ(data, reinterpret_cast<LONG_PTR>(ctx_));
    const WORD ids[] = {2410, 2412, 2413, 2411, 2538};
    const struct {
        int tab;  // -1: as the page opens
        bool shown[5];
    } cases[] = {
        {-1, {true, true, false, false, false}},
        {2, {true, false, false, false, true}},
        {1, {false, false, true, true, false}},
        {0, {true, true, false, false, false}},
        {2, {true, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        if (c.tab >= 0) {
            ASSERT_TRUE(plattest::SelectTab(tab_, c.tab));
        }
        plattest::PumpMessages();
        for (int refreshed = 0; refreshed < 2; ++refreshed) {
            for (int i = 0; i < 5; ++i) EXPECT_EQ(Shown(page, ids[i]), c.shown[i]) << ids[i] << " " << refreshed;
            Refresh(page);
        }
    }
}

// A tab change of another tab control of the page leaves this one's groups alone.
TEST_F(TabControlTest, OnlyItsOwnTabChangeSwitchesTheGroups) {
    HWND page = OpenTabPage();
    ASSERT_NE(page, nullptr);
    HWND other = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 220, 300, 40, page,
                                 reinterpret_cast<HMENU>(uintptr_t(4445)), nullptr, nullptr);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    for (int i = 0; i < 3; ++i) {
        item.pszText = const_cast<LPWSTR>(u"x");
        SendMessageW(other, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }
    ASSERT_TRUE(plattest::SelectTab(other, 1));
    plattest::PumpMessages();
    EXPECT_TRUE(Shown(page, 2412));
    EXPECT_FALSE(Shown(page, 2413));
}

class DialogTreeTest : public uitest::ControlPageTest {};

// The tree lists every dialog of the table in order, with one child per control: the
// setting's symbol and value (a text setting as its text, a password as '*'), or
// "none" for a control without a symbol.
TEST_F(DialogTreeTest, TheTreeListsEveryDialogWithItsControlsValues) {
    ctx_ = UiContext();
    ASSERT_NE(ctx_, nullptr);
    StgSetItemValue(ctx_, QDV_dmCopies, 7);
    ASSERT_NE(StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_qdmLogCode), u"1234"), nullptr);
    ASSERT_NE(StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_qdmJOBPassword), u"secret"), nullptr);
    HWND page = OpenPage(4023);
    ASSERT_NE(page, nullptr);
    HWND tree = GetDlgItem(page, 3012);
    std::vector<plattest::TreeNode> nodes = plattest::TreeItems(tree);

    DialogTable* table = ctx_->dialogTable;
    ASSERT_EQ(table->count, 79);
    std::vector<std::u16string> dialogs, children;
    size_t childCount = 0;
    for (const auto& node : nodes) {
        EXPECT_EQ(node.param, reinterpret_cast<LPARAM>(ctx_));
        if (node.depth == 0)
            dialogs.push_back(node.text);
        else
            ++childCount;
    }
    ASSERT_EQ(dialogs.size(), 79u);
    size_t controls = 0;
    for (int d = 0; d < table->count; ++d) {
        EXPECT_EQ(dialogs[d], testkit::Utf16(table->dialogs[d].name));
        controls += size_t(table->dialogs[d].controlCount);
    }
    EXPECT_EQ(childCount, controls);

    // The children of a few dialogs, read under their dialog's node.
    auto childrenOf = [&](const std::u16string& dialog) {
        std::vector<std::u16string> out;
        bool in = false;
        for (const auto& node : nodes) {
            if (node.depth == 0) in = node.text == dialog;
            else if (in) out.push_back(node.text);
        }
        return out;
    };
    auto contains = [](const std::vector<std::u16string>& v, const std::u16string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    EXPECT_TRUE(contains(childrenOf(u"QDV_IDD_USER_CODE"), u"QDV_qdmLogCode\uFF1A1234"));
    EXPECT_TRUE(contains(childrenOf(u"QDV_IDD_USER_CODE"), u"QDV_IDC_USER_CODE_01\uFF1A0"));
    std::vector<std::u16string> job;
    for (const auto& node : nodes)
        if (node.depth == 1 && node.text.rfind(u"QDV_qdmJOBPassword", 0) == 0) job.push_back(node.text);
    ASSERT_FALSE(job.empty());
    for (const auto& text : job) EXPECT_EQ(text, u"QDV_qdmJOBPassword\uFF1A*");
    std::vector<std::u16string> copies;
    for (const auto& node : nodes)
        if (node.depth == 1 && node.text.rfind(u"QDV_dmCopies\uFF1A", 0) == 0) copies.push_back(node.text);
    ASSERT_FALSE(copies.empty());
    for (const auto& text : copies) EXPECT_EQ(text, u"QDV_dmCopies\uFF1A7");
    EXPECT_TRUE(contains(childrenOf(u"QDV_IDD_UTILITY"), u"none"));
}

}  // namespace
