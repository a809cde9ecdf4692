// The installable options page (dialog 1011) of the device sheet, with feature module
// 5 as the driver registers it: the option list's companion rules, what a disabled
// list does, and the tray-code lookup.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/win32_listview.h"
#include "tests/ui/module_page_fixture.h"
#include "ui/dialogs/dlg_options.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"

namespace {

using uitest::DriverModulesTest;

constexpr WORD kOptionList = 2164;

class OptionsPageTest : public DriverModulesTest {
protected:
    void SetUp() override {
        DriverModulesTest::SetUp();
        // The options below are another model's: the demo's rule that names its second
        // finisher option after its first, which the settings follow after every change,
        // is left out.
        WriteModel(DemoModelWith("QDV_qdmOutputOptionTypeFin1000 NULL DocumentSheet NULL NULL Transact9801",
                                 "QDV_qdmOutputOptionTypeFin1000 NULL DocumentSheet NULL NULL NULL"));
        StgFlushContextCache(1);
        MdlFreeModelCache();
        OpenContext();
        page_ = MakePage(ctx_, 1011);
        ASSERT_NE(page_, nullptr);
        plattest::PumpMessages();
        list_ = GetDlgItem(page_, kOptionList);
        ASSERT_NE(list_, nullptr);
        // The options a model with these units lists, in its order.
        SendMessageW(list_, LB_RESETCONTENT, 0, 0);
        for (WORD code : {272, 146, 364, 389, 441, 442, 613, 148}) {
            LRESULT at = SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"option"));
            SendMessageW(list_, LB_SETITEMDATA, WPARAM(at), code);
        }
        plattest::SetMessageSpy([this](HWND window, UINT message, WPARAM wParam, LPARAM) {
            if (window == host_ && message == PSM_CHANGED && reinterpret_cast<HWND>(wParam) == page_) ++changed_;
        });
    }
    void TearDown() override {
        plattest::SetMessageSpy({});
        DriverModulesTest::TearDown();
    }

    // A person's click on the option's entry.
    void ClickOption(WORD code) {
        auto data = plattest::ItemData(list_);
        for (size_t i = 0; i < data.size(); ++i) {
            if (data[i] != code) continue;
            SendMessageW(list_, LB_SETCURSEL, WPARAM(i), 0);
            SendMessageW(list_, WM_LBUTTONUP, 0, 0);
            return;
        }
        ADD_FAILURE() << "no entry " << code;
    }
    void Set(const std::map<WORD, uint64_t>& values) {
        for (const auto& [id, value] : values) StgSetValueCode(ctx_, id, value);
    }
    uint64_t Get(WORD id) { return StgGetValueCode(ctx_, id, nullptr); }

    HWND page_ = nullptr;
    HWND list_ = nullptr;
    int changed_ = 0;
};

// Ticking or unticking an option switches its companions as the option rules say.
TEST_F(OptionsPageTest, AClickSwitchesTheOptionAndItsCompanions) {
    struct Case {
        const char* what;
        std::map<WORD, uint64_t> before;
        WORD click;
        std::map<WORD, uint64_t> after;
    } cases[] = {
        {"a finisher needs the duplex unit and drops the mailbox and tray unit",
         {{10058, 0}, {10057, 1}, {10014, 0}, {10064, 1}},
         364,
         {{10058, 1}, {10057, 0}, {10014, 1}, {10064, 0}}},
        {"without the duplex unit no finisher stays",
         {{10014, 1}, {10058, 1}, {10074, 1}, {10075, 1}, {10076, 1}, {10077, 1}, {10064, 1}},
         146,
         {{10014, 0}, {10058, 0}, {10074, 0}, {10075, 0}, {10076, 0}, {10077, 0}, {10064, 0}}},
        {"a finisher of one region drops the others",
         {{10074, 0}, {10075, 1}, {10076, 1}, {10014, 0}},
         389,
         {{10074, 1}, {10075, 0}, {10076, 0}, {10014, 1}}},
        {"the unit installs the memory option it needs", {{10063, 0}, {10012, 612}, {10057, 1}}, 441,
         {{10063, 1}, {10012, 613}, {10057, 0}}},
        {"the unit with its memory option keeps the memory", {{10063, 0}, {10012, 613}}, 441,
         {{10063, 1}, {10012, 613}}},
        {"the installed memory option stays installed", {{10012, 613}, {10063, 1}}, 613, {{10012, 613}, {10063, 1}}},
        {"the tray unit brings the unit and the duplex unit", {{10064, 0}, {10063, 0}, {10014, 0}, {10058, 1}}, 442,
         {{10064, 1}, {10063, 1}, {10014, 1}, {10058, 0}}},
        {"the mailbox drops the finishers", {{10057, 0}, {10058, 1}, {10063, 1}}, 148,
         {{10057, 1}, {10058, 0}, {10063, 0}}},
        {"unticking the mailbox changes nothing else", {{10057, 1}, {10014, 1}}, 148, {{10057, 0}, {10014, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(c.before);
        ClickOption(c.click);
        for (const auto& [id, value] : c.after) EXPECT_EQ(Get(id), value) << "item " << id;
    }
    EXPECT_EQ(changed_, int(std::size(cases)));
}

// The space bar works as the click does.
TEST_F(OptionsPageTest, TheSpaceBarTogglesTheSelectedOption) {
    Set({{10021, 0}});
    SendMessageW(list_, LB_SETCURSEL, 0, 0);
    SendMessageW(list_, WM_CHAR, ' ', 0);
    EXPECT_EQ(Get(10021), 1u);
    SendMessageW(list_, WM_CHAR, ' ', 0);
    EXPECT_EQ(Get(10021), 0u);
}

// A disabled list switches nothing, yet the sheet still hears of a change.
TEST_F(OptionsPageTest, ADisabledListChangesNothingButMarksThePageChanged) {
    Set({{10058, 0}, {10014, 0}});
    ControlRecord* control = Control(ctx_, 1011, kOptionList);
    ASSERT_NE(control, nullptr);
    control->state = uint16_t(control->state | 0x4);
    ClickOption(364);
    EXPECT_EQ(Get(10058), 0u);
    EXPECT_EQ(Get(10014), 0u);
    EXPECT_EQ(changed_, 1);
}

// A tray's number is the one the device query gives its items: tray 1 is 0, the
// large-capacity tray 25, the bypass tray 27.
TEST_F(OptionsPageTest, TrayRowsAreFoundByTheirValueCode) {
    struct Case {
        WORD code;
        int32_t tray;
        WORD label;
    } cases[] = {{2101, 31, 2101}, {2102, 0, 2102}, {2113, 25, 2113}, {2114, 27, 2114}, {9999, 0, 0}};
    for (const Case& c : cases) {
        const TrayRow* row = DlgFindTrayRow(c.code);
        EXPECT_EQ(row->tray, c.tray) << c.code;
        EXPECT_EQ(row->stringId, c.label) << c.code;
    }
    EXPECT_EQ(DlgFindOptionRow(999, 0), nullptr);
    ASSERT_NE(DlgFindOptionRow(613, 0), nullptr);
    EXPECT_EQ(DlgFindOptionRow(613, 0)->item, 10012u);
}

// ---- The tray list ----

constexpr WORD kTrayList = 2166;

std::vector<LPARAM> TrayEntries(HWND list) {
    std::vector<LPARAM> codes;
    int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW entry{};
        entry.mask = LVIF_PARAM;
        entry.iItem = i;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry));
        codes.push_back(entry.lParam);
    }
    return codes;
}

// The tray list holds the model's trays once, however often the page is refreshed or
// the list initialised again, and marks each tray present.
TEST_F(OptionsPageTest, TheTrayListHoldsEachTrayOnceAndMarksItPresent) {
    HWND trays = GetDlgItem(page_, kTrayList);
    ASSERT_NE(trays, nullptr);
    DialogRecord* page = StgFindDialog(ctx_, 1011);
    // The model lists the large-capacity tray (2113, tray 25) only while it is installed.
    ASSERT_EQ(StgGetItemValue(ctx_, 10018, nullptr), 0u);
    EXPECT_EQ(TrayEntries(trays), (std::vector<LPARAM>{2102, 2103, 2114}));
    EXPECT_EQ(StgGetItemValue(ctx_, WORD(10111 + 25), nullptr), 0u);
    StgSetItemValue(ctx_, 10018, 1);
    SendMessageW(trays, LVM_DELETEALLITEMS, 0, 0);
    UiInitControl(ctx_, page, Control(ctx_, 1011, kTrayList));
    const std::vector<LPARAM> codes = {2102, 2103, 2113, 2114};  // trays 0, 1, 25 and 27
    EXPECT_EQ(TrayEntries(trays), codes);
    for (int column = 0; column < 4; ++column) EXPECT_GT(SendMessageW(trays, LVM_GETCOLUMNWIDTH, column, 0), 0);
    EXPECT_EQ(SendMessageW(trays, LVM_GETCOLUMNWIDTH, 4, 0), 0);
    for (WORD tray : {0, 1, 25, 27}) EXPECT_EQ(StgGetItemValue(ctx_, WORD(10111 + tray), nullptr), 1u) << tray;
    EXPECT_EQ(SendMessageW(trays, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 0);

    UiRefreshPage(ctx_, page, 1);
    UiInitControl(ctx_, page, Control(ctx_, 1011, kTrayList));
    EXPECT_EQ(TrayEntries(trays), codes);
    // The default button builds the list anew, with its columns kept.
    SendMessageW(page_, WM_COMMAND, 2176, 0);
    EXPECT_EQ(TrayEntries(trays).size(), StgGetItemValue(ctx_, 10018, nullptr) ? 4u : 3u);
    EXPECT_EQ(SendMessageW(trays, LVM_GETCOLUMNWIDTH, 4, 0), 0);
}

// A cell of the tray list too narrow for its text ends in an ellipsis within the column
// ("Bypass t" was cut bare); a cell that holds its text shows it whole.
TEST_F(OptionsPageTest, ATrayCellTooNarrowForItsTextEndsInAnEllipsis) {
    HWND trays = GetDlgItem(page_, kTrayList);
    ASSERT_NE(trays, nullptr);
    ASSERT_EQ(TrayEntries(trays), (std::vector<LPARAM>{2102, 2103, 2114}));
    LVITEMW entry{};
    WCHAR name[64] = {};
    entry.pszText = name;
    entry.cchTextMax = 64;
    SendMessageW(trays, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&entry));
    ASSERT_EQ(std::u16string(name), u"Bypass tray");
    for (int width : {30, 200}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(SendMessageW(trays, LVM_SETCOLUMNWIDTH, 0, width));
        HDC dc = GetDC(trays);
        DRAWITEMSTRUCT item{ODT_LISTVIEW, kTrayList, 2, ODA_DRAWENTIRE, 0, trays, dc, {0, 0, 400, 16}, 2114};
        plattest::ClearTextLog();
        EXPECT_EQ(DlgHandleOptionsPage(ctx_, StgFindDialog(ctx_, 1011), Control(ctx_, 1011, kTrayList), WM_DRAWITEM,
                                       kTrayList, reinterpret_cast<LPARAM>(&item)),
                  1);
        ReleaseDC(trays, dc);
        const auto log = plattest::TextLog();
        auto first = std::find_if(log.begin(), log.end(), [](const auto& t) { return !t.text.empty(); });
        ASSERT_NE(first, log.end());
        if (width == 30) {
            ASSERT_GE(first->text.size(), 3u);
            EXPECT_EQ(first->text.substr(first->text.size() - 3), u"...");
            EXPECT_LE(first->box.right, 30);
        } else {
            EXPECT_EQ(first->text, u"Bypass tray");
        }
    }
}

// Choosing a tray shows its paper, media, feed direction and lock in the controls
// below the list; changing them changes that tray only.
TEST_F(OptionsPageTest, ChoosingATrayShowsAndEditsThatTray) {
    HWND trays = GetDlgItem(page_, kTrayList);
    ASSERT_NE(trays, nullptr);
    const WORD t = 1;  // the second entry, 2103
    StgSetItemValue(ctx_, WORD(10175 + t), 9);  // A4 as the tray stores it
    StgSetItemValue(ctx_, WORD(10207 + t), 3);  // thin paper
    StgSetItemValue(ctx_, WORD(10143 + t), 1);
    StgSetItemValue(ctx_, WORD(10239 + t), 1);
    StgSetItemValue(ctx_, WORD(10143 + 0), 0);
    StgSetItemValue(ctx_, WORD(10239 + 0), 0);
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(trays, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(UiGetControlValue(ctx_, Control(ctx_, 1011, kTrayList)), 2103u);
    // The lists show the paper and media by their value codes (IDS_PAPERSIZE_A4, thin).
    EXPECT_EQ(UiGetControlValue(ctx_, Control(ctx_, 1011, 2168)), 41u);
    EXPECT_EQ(UiGetControlValue(ctx_, Control(ctx_, 1011, 2170)), 13622u);
    EXPECT_EQ(UiGetControlValue(ctx_, Control(ctx_, 1011, 2173)), 2175u);
    EXPECT_EQ(UiGetControlValue(ctx_, Control(ctx_, 1011, 2551)), 1u);

    // The lock box of the chosen tray.
    CheckDlgButton(page_, 2551, BST_UNCHECKED);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(2551, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page_, 2551)));
    EXPECT_EQ(StgGetItemValue(ctx_, WORD(10239 + t), nullptr), 0u);
    // The first feed direction for the chosen tray.
    CheckRadioButton(page_, 2173, 2175, 2173);
    SendMessageW(page_, WM_COMMAND, MAKEWPARAM(2173, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page_, 2173)));
    EXPECT_EQ(StgGetItemValue(ctx_, WORD(10143 + t), nullptr), 0u);

    // Back on the first tray the controls show its values again.
    SendMessageW(trays, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(UiGetControlValue(ctx_, Control(ctx_, 1011, kTrayList)), 2102u);
    EXPECT_EQ(UiGetControlValue(ctx_, Control(ctx_, 1011, 2551)), 0u);
    EXPECT_EQ(StgGetItemValue(ctx_, WORD(10239 + 0), nullptr), 0u);
}

}  // namespace
