// Choice lists, radio buttons, check boxes, check lists and the preset list on the
// demo printer's pages: filling from the model, showing the value, the user's choice
// becoming a setting change, refused options, and drawing that changes nothing.
#include <cstring>
#include <vector>

#include "data/item_ids.h"
#include "tests/ui/page_fixture.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_page_refresh.h"

namespace {

// Paper sizes by value code.
constexpr LPARAM kA3 = 40, kA4 = 41, kA5 = 42, kB4 = 45;

class ChoiceControlsTest : public uitest::PageTest {
protected:
    // The demo model where A5 is disabled and B4 hidden (N-up is off by default).
    void UseRestrictedPaper() {
        WriteModel(DemoModelWith("*Exclusive: { QDV_ConditionOption",
                                 "*Item 7: { IDS_PAPERSIZE_A5 NupOff NULL NULL IDS_PAPERSIZE_B4 NULL NupOff NULL }\n"
                                 "*Exclusive: { QDV_dmPaperSize NULL NULL Item7 NULL NULL NULL NULL }\n"
                                 "*Exclusive: { QDV_ConditionOption"));
    }
    // The page made and laid out, with the context's current dialog on it.
    HWND OpenPage(SettingsContext* ctx, WORD dialogId) {
        HWND page = MakePage(ctx, dialogId);
        EXPECT_NE(page, nullptr);
        plattest::PumpMessages();
        UiSetCurrentDialog(ctx, dialogId);
        return page;
    }
    static std::vector<LPARAM> ComboData(HWND combo) {
        std::vector<LPARAM> data;
        LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) data.push_back(SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0));
        return data;
    }
    static LRESULT ComboIndexOf(HWND combo, LPARAM value) {
        std::vector<LPARAM> data = ComboData(combo);
        for (size_t i = 0; i < data.size(); ++i)
            if (data[i] == value) return LRESULT(i);
        return -1;
    }
    // The user picks the entry of the value in the page's drop-down list.
    static void Pick(HWND page, WORD id, LPARAM value) {
        HWND combo = GetDlgItem(page, id);
        SendMessageW(combo, CB_SETCURSEL, WPARAM(ComboIndexOf(combo, value)), 0);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        plattest::PumpMessages();
    }
    static uint64_t Paper(SettingsContext* ctx) { return StgGetValueCode(ctx, QDV_dmPaperSize, nullptr); }
    static int Events(int32_t event) {
        int n = 0;
        for (const auto& e : events()) n += e.event == event;
        return n;
    }
};

// Options the model disables are left out of the list; a value that no entry carries
// clears a plain drop-down list's selection and leaves a picture list's alone.
TEST_F(ChoiceControlsTest, DisabledOptionsAreLeftOutAndAValueWithoutEntryShowsNoSelection) {
    UseRestrictedPaper();
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    HWND page = OpenPage(ctx, 1001);
    HWND combo = GetDlgItem(page, 2017);
    std::vector<LPARAM> data = ComboData(combo);
    // Nineteen of the twenty papers (the nine, the custom size and ten user sizes): A5
    // is missing.
    EXPECT_EQ(data.size(), 19u);
    EXPECT_EQ(ComboIndexOf(combo, kA5), -1);
    // Each entry's text is the UI string of its value code.
    WCHAR text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::u16string(text), UiString(ctx, 40));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), ComboIndexOf(combo, kA4));

    ControlRecord* control = Control(ctx, 1001, 2017);
    DialogRecord* record = StgFindDialog(ctx, 1001);
    ASSERT_EQ(StgSetValueCode(ctx, QDV_dmPaperSize, kA5) != 0 || Paper(ctx) == uint64_t(kA5), true);
    ASSERT_EQ(Paper(ctx), uint64_t(kA5));
    UiUpdateOwnerDrawnCombo(ctx, record, control);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), ComboIndexOf(combo, kA4));
    UiSelectComboByValue(ctx, record, control);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    DestroyWindow(page);
}

// A 16-bit setting compares only its low 16 bits: a stored -1 selects the entry 65535.
TEST_F(ChoiceControlsTest, ASixteenBitValueSelectsTheEntryOfItsLowSixteenBits) {
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    ItemDescriptor* copies = StgFindItem(ctx, QDV_dmCopies);
    ASSERT_NE(copies, nullptr);
    ASSERT_EQ((copies->typeWord >> 24) & 0x3F, uint64_t(IVT_I16));
    const int16_t stored = -1;
    std::memcpy(StgItemAddress(ctx, copies), &stored, sizeof stored);
    HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, host_,
                                 reinterpret_cast<HMENU>(uintptr_t(3000)), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    for (LPARAM value : {LPARAM(41), LPARAM(65535), LPARAM(7)}) {
        LRESULT i = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
        SendMessageW(combo, CB_SETITEMDATA, WPARAM(i), value);
    }
    ControlRecord control{};
    control.controlId = 3000;
    control.kind = 43;
    control.symbolKey = int16_t(copies->symbolKey);
    control.window = combo;
    UiSelectComboByValue(ctx, nullptr, &control);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
}

// A hidden option of a control that refuses it and has a lock note brings up the
// note in an "Information" box and the old entry back; without the note it is taken.
TEST_F(ChoiceControlsTest, AHiddenOptionIsRefusedWithTheLockNoteAndTakenWithoutOne) {
    UseRestrictedPaper();
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    HWND page = OpenPage(ctx, 1002);
    HWND combo = GetDlgItem(page, 2017);
    ControlRecord* control = Control(ctx, 1002, 2017);
    ASSERT_EQ(control->lockNoteId, 13811);
    ASSERT_EQ(Paper(ctx), uint64_t(kA4));
    plattest::ClearUserLogs();

    Pick(page, 2017, kB4);
    auto boxes = plattest::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Information");
    EXPECT_EQ(boxes[0].type, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(boxes[0].owner, combo);
    WCHAR note[STG_TEXT_CCH];
    StgLoadUiString(ctx, 13811, note, STG_TEXT_CCH, 1);
    EXPECT_EQ(boxes[0].text, std::u16string(note));
    EXPECT_EQ(Paper(ctx), uint64_t(kA4));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), ComboIndexOf(combo, kA4));

    // A shown option is taken as usual.
    Pick(page, 2017, kA3);
    EXPECT_EQ(Paper(ctx), uint64_t(kA3));
    EXPECT_EQ(plattest::MessageBoxLog().size(), 1u);

    control->lockNoteId = 0;
    Pick(page, 2017, kB4);
    EXPECT_EQ(Paper(ctx), uint64_t(kB4));
    EXPECT_EQ(plattest::MessageBoxLog().size(), 1u);
    DestroyWindow(page);
}

// The entry already chosen writes nothing and announces no change; another entry is
// written and announced with event 67; a page that is not the current one changes
// nothing.
TEST_F(ChoiceControlsTest, OnlyANewEntryFromTheCurrentPageChangesTheSetting) {
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    HWND page = OpenPage(ctx, 1001);
    ItemDescriptor* paper = StgFindItem(ctx, QDV_dmPaperSize);
    ASSERT_NE(paper, nullptr);
    events().clear();
    UiClearItemMarks(ctx);
    Pick(page, 2017, kA4);
    EXPECT_EQ(Paper(ctx), uint64_t(kA4));
    EXPECT_EQ(paper->stateBits & 3, 0u);
    EXPECT_EQ(Events(67), 0);

    Pick(page, 2017, kA3);
    EXPECT_EQ(Paper(ctx), uint64_t(kA3));
    EXPECT_EQ(Events(67), 1);
    // The change is told with the list's own control record, which the module that
    // answers marks so that the next refresh keeps the list's entries.
    ControlRecord* list = StgFindControlById(ctx, StgFindDialog(ctx, 1001), 2017);
    for (const auto& e : events())
        if (e.event == 67) {
            EXPECT_EQ(e.control, list);
        }

    UiSetCurrentDialog(ctx, 1002);
    Pick(page, 2017, kA4);
    EXPECT_EQ(Paper(ctx), uint64_t(kA3));
    DestroyWindow(page);
}

// One radio button per option: only the value's button is checked, and a click on
// another applies its option.
TEST_F(ChoiceControlsTest, ARadioGroupChecksTheValuesButtonAndAClickAppliesItsOption) {
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    StgSetValueCode(ctx, QDV_qdmSortType, 2331);
    HWND page = OpenPage(ctx, 1004);
    const WORD buttons[] = {2331, 2332, 2333};
    for (WORD id : buttons)
        EXPECT_EQ(IsDlgButtonChecked(page, id), id == 2331 ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED)) << id;
    SendMessageW(GetDlgItem(page, 2332), BM_CLICK, 0, 0);
    plattest::PumpMessages();
    EXPECT_EQ(StgGetValueCode(ctx, QDV_qdmSortType, nullptr), 2332u);
    for (WORD id : buttons)
        EXPECT_EQ(IsDlgButtonChecked(page, id), id == 2332 ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED)) << id;
    // A linked picture's click applies the button's option.
    DialogRecord* record = StgFindDialog(ctx, 1004);
    EXPECT_EQ(UiRadioClick(ctx, record, Control(ctx, 1004, 2333), WM_LBUTTONDOWN, 0, 0), 1);
    EXPECT_EQ(StgGetValueCode(ctx, QDV_qdmSortType, nullptr), 2333u);
    DestroyWindow(page);
}

// A check box shows its on/off setting and a click turns it over.
TEST_F(ChoiceControlsTest, ACheckBoxShowsItsSettingAndAClickTurnsItOver) {
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    HWND page = OpenPage(ctx, 1002);
    ASSERT_EQ(StgGetValueCode(ctx, QDV_qdmFuncSelectDuplex, nullptr), 0u);
    EXPECT_EQ(IsDlgButtonChecked(page, 2045), UINT(BST_UNCHECKED));
    SendMessageW(GetDlgItem(page, 2045), BM_CLICK, 0, 0);
    plattest::PumpMessages();
    EXPECT_EQ(StgGetValueCode(ctx, QDV_qdmFuncSelectDuplex, nullptr), 1u);
    EXPECT_EQ(IsDlgButtonChecked(page, 2045), UINT(BST_CHECKED));
    DialogRecord* record = StgFindDialog(ctx, 1002);
    EXPECT_EQ(UiCheckBoxClick(ctx, record, Control(ctx, 1002, 2045), WM_LBUTTONDOWN, 0, 0), 1);
    EXPECT_EQ(StgGetValueCode(ctx, QDV_qdmFuncSelectDuplex, nullptr), 0u);
    DestroyWindow(page);
}

}  // namespace
