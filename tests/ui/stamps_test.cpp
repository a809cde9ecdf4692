// Stamps, overlays and margins: feature module 1's answers on page 1003 (the enable
// state of the list's buttons, delete, new and edit), the entry dialogs' start, the
// font lists, the header and footer dialog without its optional group, and the upkeep
// of the stamp entries in the settings INI.
#include <chrono>
#include <string>
#include <vector>

#include "tests/ui/module_page_fixture.h"
#include "ui/dialogs/dlg_refresh.h"
#include "ui/dialogs/dlg_stamps.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_binding.h"
#include "ui/engine/ui_settings.h"

namespace {

using uitest::PageTest;

// Control id of the stamp list on page 1003. The tests look up the control record by it and give
// the same id to the combo box they create.
constexpr WORD kList = 2089;

// Fixture that writes stamp entries to the settings INI and drives the page's hook without opening
// the page. Stamp and Stamps create entries, List puts a combo box into the page's control record
// and has the hook fill it, Press sends the hook a button command, and Entries and Ini read back
// what the list and the file hold. Entries needs List to have run, since it reads list_.
class StampsTest : public uitest::DriverModulesTest {
protected:
    void SetUp() override {
        // The base comes first because the INI path is asked of ctx_.
        DriverModulesTest::SetUp();
        ini_ = CmnGetSettingsIniPath(ctx_);
        MakeSettingsFolder();
    }
    void TearDown() override {
        // The control record outlives the test's window, so its pointer is cleared before the
        // window is destroyed. This needs ctx_, and therefore runs before the base's own TearDown.
        // The feature bits are reset here as well, so that none set by a test reach the next one.
        if (list_) {
            if (ControlRecord* list = Control(ctx_, 1003, kList)) list->window = nullptr;
            DestroyWindow(list_);
        }
        StgSetGlobalFeatureBitsForTest(nullptr);
        DriverModulesTest::TearDown();
    }

    // Entry n of the kind, named name.
    void Stamp(int n, const std::u16string& name, int kind = 1) {
        // An entry is saved from the current settings, so they are filled first: the kind in item
        // 117, the name in 931 for kind 1 or 932 for every other kind, and the text in 929. The
        // settings still hold this entry afterwards; a test that needs another one current calls
        // PrsApplyStamp.
        StgSetItemValue(ctx_, 117, uint64_t(kind));
        StgWriteItemText(ctx_, StgFindItem(ctx_, kind == 1 ? 931 : 932), name.c_str());
        StgWriteItemText(ctx_, StgFindItem(ctx_, 929), (u"text of " + name).c_str());
        PrsSaveStamp(ctx_, n);
    }
    // Writes entries 0 to count - 1, named s0, s1 and so on, over whatever is there. It removes
    // nothing, so entries beyond count would stay.
    void Stamps(int count) {
        for (int n = 0; n < count; ++n) Stamp(n, u"s" + testkit::Utf16(std::to_string(n)));
    }
    // Asks the driver for the section name of entry n instead of building it here, so the tests
    // read the section the driver writes.
    std::u16string Section(int n) {
        WCHAR section[64];
        PrsFormatStampSection(section, DWORD(n), ctx_);
        return section;
    }
    // A missing section or key reads as an empty string, which the tests use to show that
    // something was not written.
    std::u16string Ini(const std::u16string& section, const std::u16string& key) {
        WCHAR out[1025] = {};
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", out, 1025, ini_.c_str());
        return out;
    }
    std::u16string Text(WORD id) {
        WCHAR out[1100] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, id), out);
        return out;
    }
    // A stamp list of page 1003 standing in for the page's combo box, filled as the
    // page fills it.
    HWND List() {
        // The style leaves out CBS_SORT, so rows keep the order in which they are added and a
        // row's position is its entry number. The window has to be in the control record before
        // the hook gets WM_INITDIALOG, because the hook fills the list through that record.
        list_ = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, host_,
                                reinterpret_cast<HMENU>(kList), nullptr, nullptr);
        ControlRecord* list = Control(ctx_, 1003, kList);
        list->window = list_;
        DlgStampListHook(ctx_, StgFindDialog(ctx_, 1003), list, WM_INITDIALOG, 0, 0);
        return list_;
    }
    // Calls the hook directly with the command of control id. In these tests 1 means the hook
    // dealt with the command and 0 that it left it to others.
    int Press(WORD id) {
        return DlgStampListHook(ctx_, StgFindDialog(ctx_, 1003), Control(ctx_, 1003, id), WM_COMMAND, id, 0);
    }
    // Returns the rows' texts in order and checks on the way that each row's item data is its own
    // position, so a deletion that leaves old numbers behind fails here too.
    std::vector<std::u16string> Entries() {
        std::vector<std::u16string> out;
        const int count = int(SendMessageW(list_, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[1025] = {};
            SendMessageW(list_, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            out.push_back(text);
            EXPECT_EQ(SendMessageW(list_, CB_GETITEMDATA, WPARAM(i), 0), i);
        }
        return out;
    }
    // Reading empties the log, so the next call sees just the boxes shown since this one.
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : plattest::MessageBoxLog()) texts.push_back(box.text);
        plattest::ClearUserLogs();
        return texts;
    }

    std::u16string ini_;
    HWND list_ = nullptr;
};

TEST_F(StampsTest, TheListShowsEveryEntryByTheNameOfItsKindAndKeepsTheSettings) {
    Stamp(0, u"Confidential");
    Stamp(1, u"Logo", 2);
    Stamp(2, u"Form", 3);
    Stamp(3, u"Odd", 7);
    PrsApplyStamp(ctx_, 1);
    List();
    // Kind 7 is none of the kinds that have a name, so its row shows the error text, yet it still
    // takes up a row and keeps the numbering intact.
    EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"Confidential", u"Logo", u"Form", u"read error"}));
    EXPECT_EQ(SendMessageW(list_, CB_GETCURSEL, 0, 0), 1);
    // Entry 3, the last in the list, has kind 7. Had filling the list left an entry it read in the
    // settings, item 117 would no longer be 2, the kind of the applied entry 1.
    EXPECT_EQ(StgGetItemValue(ctx_, 118, nullptr), 1u);
    EXPECT_EQ(StgGetItemValue(ctx_, 117, nullptr), 2u);
}

// Ticking the stamp box applies the entry the list shows; a box that already agrees
// with the setting is left to the check box's own handling.
TEST_F(StampsTest, TickingTheStampBoxAppliesTheEntryTheListShows) {
    Stamps(3);
    PrsApplyStamp(ctx_, 0);
    List();
    // CB_SETCURSEL sends no notification, so the list now shows entry 2 while item 118 still says
    // 0. Ticking the box has to close that gap.
    SendMessageW(list_, CB_SETCURSEL, 2, 0);
    HWND box = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 10, 10, host_,
                               reinterpret_cast<HMENU>(2088), nullptr, nullptr);
    ControlRecord* control = Control(ctx_, 1003, 2088);
    control->window = box;
    EXPECT_EQ(Press(2088), 0);  // unticked and off: nothing to do here
    EXPECT_EQ(StgGetItemValue(ctx_, 118, nullptr), 0u);
    // BM_SETCHECK changes the box without sending a command; the Press below delivers it. The box
    // now disagrees with the setting, so the hook acts and applies entry 2.
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(Press(2088), 1);
    EXPECT_EQ(StgGetItemValue(ctx_, 118, nullptr), 2u);
    EXPECT_EQ(Text(931), u"s2");
    control->window = nullptr;
    DestroyWindow(box);
}

TEST_F(StampsTest, TheNewEntryButtonsStopAt32AndDeleteSparesTheFixedEntries) {
    Stamps(0);
    List();
    DialogRecord* page = StgFindDialog(ctx_, 1003);
    // Asks the module whether control id is to be disabled. The state is cleared first so that a
    // bit left by an earlier case cannot count, and either bit of 0xC, 4 or 8, is taken as
    // disabled.
    auto ask = [&](WORD id, int* answered) {
        ControlRecord* control = Control(ctx_, 1003, id);
        control->state = 0;
        ExtHiddenQuery query{control, page, 0};
        EXPECT_EQ(DlgStampModuleEvent(ctx_, 3, &query, nullptr), 1) << id;
        *answered = query.answered;
        return (control->state & 0xC) != 0;
    };
    // Both limits are tried from each side. With 31 entries there is room for one more, with 32
    // there is none. Delete is refused without a selection and for entry 4, and allowed from entry
    // 5 on.
    struct Case {
        int entries;
        int selection;
        WORD control;
        bool disabled;
    } cases[] = {
        {31, 0, 2091, false}, {31, 0, 2092, false}, {31, 0, 2407, false}, {32, 0, 2091, true},
        {32, 0, 2092, true},  {32, 0, 2407, true},  {8, -1, 2406, true},  {8, 4, 2406, true},
        {8, 5, 2406, false},  {8, 7, 2406, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, selection " << c.selection << ", " << c.control);
        // The rows go into the combo box alone and the INI stays as it is, so the answers can
        // follow only the list's own count and selection.
        SendMessageW(list_, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < c.entries; ++i) SendMessageW(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
        SendMessageW(list_, CB_SETCURSEL, WPARAM(c.selection), 0);
        int answered = -1;
        EXPECT_EQ(ask(c.control, &answered), c.disabled);
        // An enabled button is left to the model's programs.
        EXPECT_EQ(answered, c.disabled ? 1 : 0);
    }
    // Other controls are not this module's.
    ExtHiddenQuery other{Control(ctx_, 1003, 2090), page, 0};
    EXPECT_EQ(DlgStampModuleEvent(ctx_, 3, &other, nullptr), 0);
}

TEST_F(StampsTest, DeletingAFixedEntryOrNothingIsToldAndChangesNothing) {
    Stamps(8);
    List();
    // No selection, the first fixed entry and the last fixed one.
    for (int selection : {-1, 0, 4}) {
        SendMessageW(list_, CB_SETCURSEL, WPARAM(selection), 0);
        EXPECT_EQ(Press(2406), 1);
        const auto boxes = plattest::MessageBoxLog();
        // Ends the test when the count is wrong, since boxes[0] must not be read from an empty
        // log.
        ASSERT_EQ(boxes.size(), 1u) << selection;
        EXPECT_EQ(boxes[0].text, UiString(ctx_, 10041));
        EXPECT_EQ(boxes[0].caption, CmnGetPrinterName(ctx_));
        EXPECT_NE(boxes[0].type & MB_ICONWARNING, 0u);
        plattest::ClearUserLogs();
        EXPECT_EQ(PrsGetStampCount(ctx_), 8);
        EXPECT_EQ(Entries().size(), 8u);
    }
}

TEST_F(StampsTest, DeletingMovesTheLaterEntriesDownAndSwitchesTheStampOff) {
    Stamps(8);
    // Entry 7 is current while entry 6 is deleted, so the current entry itself is one of those
    // that move. Item 60 is set to 1 to show that the deletion turns it off.
    PrsApplyStamp(ctx_, 7);
    StgSetItemValue(ctx_, 60, 1);
    List();
    SendMessageW(list_, CB_SETCURSEL, 6, 0);

    // Cancelled: nothing changes.
    plattest::QueueMessageBoxAnswer(IDCANCEL);
    Press(2406);
    EXPECT_EQ(Boxes(), (std::vector<std::u16string>{UiString(ctx_, 10029)}));
    EXPECT_EQ(PrsGetStampCount(ctx_), 8);
    EXPECT_EQ(Entries().size(), 8u);

    plattest::QueueMessageBoxAnswer(IDOK);
    Press(2406);
    EXPECT_EQ(PrsGetStampCount(ctx_), 7);
    // What was entry 7 now sits in section 6, and entry 5, in front of the deleted one, is
    // untouched.
    EXPECT_EQ(Ini(Section(6), u"wdmWmCharName"), u"s7");
    EXPECT_EQ(Ini(Section(5), u"wdmWmCharName"), u"s5");
    EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"s0", u"s1", u"s2", u"s3", u"s4", u"s5", u"s7"}));
    // Entry 7 was current and is gone: entry 0 is applied and selected, the stamp off.
    EXPECT_EQ(StgGetItemValue(ctx_, 118, nullptr), 0u);
    EXPECT_EQ(Text(931), u"s0");
    EXPECT_EQ(SendMessageW(list_, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(StgGetItemValue(ctx_, 60, nullptr), 0u);
}

// Deleting moves every later entry up one place; killed at any moment, the list still
// ends with its last entry: no entry behind the deleted one is cut off.
TEST_F(StampsTest, ADeletionKilledAtAnyMomentCutsNoEntryOff) {
    Stamps(20);
    // One undisturbed deletion is timed first, and twice that time is handed to KillWriters in
    // each round: a deletion of 300 microseconds gives 600.
    const auto start = std::chrono::steady_clock::now();
    DlgDeleteStampEntry(ctx_, 5);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(PrsGetStampCount(ctx_), 19);
    for (int round = 0; round < 16; ++round) {
        // Written anew each round, because the round before may have left 19 entries, or 20 with
        // some already moved.
        Stamps(20);
        testkit::KillWriters(
            [&](int) {
                DlgDeleteStampEntry(ctx_, 5);
                return true;
            },
            1, useconds_t(took.count()) * 2);
        const int count = PrsGetStampCount(ctx_);
        // The last entry must be s19 wherever the deletion stopped: in section 19 while the count
        // is still 20, in section 18 once it is 19. Entry 4 lies in front of the deleted one and
        // may not change at all. The assertion also keeps count - 1 a valid entry number.
        ASSERT_GT(count, 5) << "round " << round;
        EXPECT_EQ(Ini(Section(count - 1), u"wdmWmCharName"), u"s19") << "round " << round << ", " << count << " entries";
        EXPECT_EQ(Ini(Section(4), u"wdmWmCharName"), u"s4") << "round " << round;
    }
}

TEST_F(StampsTest, ANewTextStampStartsEmptyAndBecomesTheNextEntry) {
    // With entries 0 to 30 present, the new one gets number 31, the last place before the limit of
    // 32.
    Stamps(31);
    PrsApplyStamp(ctx_, 3);
    HWND page = MakePage(ctx_, 1003);
    ASSERT_NE(page, nullptr);
    // Here the list belongs to the page window and goes with it, so list_ stays null and TearDown
    // leaves it alone.
    list_ = nullptr;
    HWND list = GetDlgItem(page, kList);
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 31);

    // Typed keys reach the focus when the dialog's loop runs: one field a step.
    int step = 0;
    std::u16string face;
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        if (e.kind != 0) return;
        switch (step++) {
        case 0:
            // The hint is taken, the texts are empty and the kind is the dialog's.
            EXPECT_EQ(StgGetChangeWord(ctx_) & 0x2000FFFF, 0u);
            EXPECT_EQ(Text(931), u"");
            EXPECT_EQ(Text(929), u"");
            EXPECT_EQ(StgGetItemValue(ctx_, 117, nullptr), 1u);
            face = Text(945);
            plattest::Type(GetDlgItem(e.dialog, 2310), u"Draft");
            break;
        case 1:
            plattest::Type(GetDlgItem(e.dialog, 2312), u"DRAFT");
            break;
        case 2:
            plattest::Click(GetDlgItem(e.dialog, IDOK));
            break;
        default:
            break;
        }
    });
    // The entry dialog runs inside this call, which is why the idle hook is in place beforehand.
    // The hook holds references to locals of the test and is removed as soon as the call returns.
    SendMessageW(page, WM_COMMAND, 2091, reinterpret_cast<LPARAM>(GetDlgItem(page, 2091)));
    plattest::SetIdleHook({});
    // Fewer than three steps would mean that the dialog closed before both fields were typed and
    // OK was clicked.
    ASSERT_GE(step, 3);
    EXPECT_FALSE(face.empty());
    EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 32);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 31);
    EXPECT_EQ(PrsGetStampCount(ctx_), 32);
    EXPECT_EQ(Ini(Section(31), u"wdmWmCharName"), u"Draft");
    EXPECT_EQ(Ini(Section(31), u"wdmWmChar"), u"DRAFT");
    // Entry 3 was current when the new one was started; the new texts must not have been saved
    // over it.
    EXPECT_EQ(Ini(Section(3), u"wdmWmCharName"), u"s3");
    DestroyWindow(page);
}

TEST_F(StampsTest, EditShowsTheKindsCaptionAndNeverSavesWithoutASelection) {
    Stamps(5);
    Stamp(5, u"Logo", 2);
    PrsApplyStamp(ctx_, 5);
    List();
    SendMessageW(list_, CB_SETCURSEL, 5, 0);
    std::u16string caption;
    int dialogs = 0;
    // Counts each dialog that opens, notes its caption and cancels it. The hook stays in place for
    // the second Press, so a dialog opened by mistake would be counted and closed.
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        if (e.kind != 0) return;
        ++dialogs;
        WCHAR text[256] = {};
        GetWindowTextW(e.dialog, text, 256);
        caption = text;
        plattest::Click(GetDlgItem(e.dialog, IDCANCEL));
    });
    Press(2090);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(caption, UiString(ctx_, 5006));
    EXPECT_EQ(StgGetChangeWord(ctx_) & 0x0200FFFF, 0u);
    EXPECT_EQ(Entries()[5], u"Logo");

    // No selection: no dialog and no entry numbered -1.
    SendMessageW(list_, CB_SETCURSEL, WPARAM(-1), 0);
    Press(2090);
    plattest::SetIdleHook({});
    EXPECT_EQ(dialogs, 1);
    // The section name is built by hand as the number -1 would give it; an empty answer shows that
    // no such section was written.
    EXPECT_EQ(Ini(u"Stamp-1" + std::u16string(StgGetLanguageCodeStatic(ctx_)), u"QstVersion"), u"");
    EXPECT_EQ(PrsGetStampCount(ctx_), 6);
}

TEST_F(StampsTest, FontListsShowTrueTypeFacesAndFallBackToTheDefault) {
    ControlRecord* control = Control(ctx_, 1022, 2314);
    ASSERT_NE(control, nullptr);
    HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT * 0, 0, 0, 100, 100, host_,
                                 reinterpret_cast<HMENU>(2314), nullptr, nullptr);
    control->window = combo;
    // Stores face in item 945, refills the emptied combo box and returns the text of the selected
    // row, or an empty string if none is selected. Item 945 can be read afterwards to see whether
    // a fallback was written back.
    auto fill = [&](const std::u16string& face) {
        StgWriteItemText(ctx_, StgFindItem(ctx_, 945), face.c_str());
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        DlgFillFontCombo(ctx_, StgFindDialog(ctx_, 1022), control, 945);
        WCHAR text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, SendMessageW(combo, CB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(text));
        return std::u16string(text);
    };
    EXPECT_EQ(fill(u"Times New Roman"), u"Times New Roman");
    EXPECT_EQ(Text(945), u"Times New Roman");
    // Vertical and non-TrueType faces are never listed.
    std::vector<std::u16string> listed;
    for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
        WCHAR text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        listed.push_back(text);
    }
    // The faces stand in the order in which the system gives them, not sorted, as the combo box
    // has no sort style.
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"Arial", u"Courier New", u"Times New Roman", u"Symbol", u"MS Gothic"}));
    // A face that is not installed: the language's default, written back.
    EXPECT_EQ(fill(u"Missing"), u"Arial");
    EXPECT_EQ(Text(945), u"Arial");
    // The face must match exactly.
    EXPECT_EQ(fill(u"arial"), u"Arial");
    // Without the default either: the first face.
    plattest::SetFontFamilies({{u"Courier New", true, ANSI_CHARSET, FIXED_PITCH | FF_MODERN},
                               {u"@Mincho", true, SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN},
                               {u"Times New Roman", true, ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN}});
    EXPECT_EQ(fill(u"Missing"), u"Courier New");
    EXPECT_EQ(Text(945), u"Courier New");
    // Of the three families the one whose name starts with @ is left out, which leaves two.
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
    // The Default button's reset goes to the language's default, or the first face.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL reports nothing, so the change is passed on by hand. Row 1 is Times New Roman
    // because the vertical face before it was never added.
    DlgFontComboChanged(ctx_, StgFindDialog(ctx_, 1022), control, 945);
    EXPECT_EQ(Text(945), u"Times New Roman");
    control->window = nullptr;
    DestroyWindow(combo);
}

// A header and footer dialog laid out as the driver's template lays it out: the
// margin fields on the left, the optional group from the placeholder down on the
// right, the buttons in a row at the bottom.
TEST_F(StampsTest, TheMarginDialogWithoutItsOptionalGroupCollapsesIt) {
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 40, 30, 500, 400, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, parent, nullptr,
                                  nullptr, nullptr);
    struct Child {
        WORD id;
        RECT at;  // client coordinates
    } children[] = {
        {2352, {10, 10, 90, 30}},  {2664, {10, 40, 190, 56}},   {2505, {200, 60, 300, 80}},
        {3199, {200, 100, 380, 110}}, {3181, {200, 120, 380, 140}}, {3184, {200, 150, 380, 170}},
        {3195, {200, 180, 380, 200}}, {3198, {200, 205, 380, 215}}, {3209, {200, 220, 380, 240}},
        {IDOK, {20, 250, 100, 270}},  {IDCANCEL, {110, 250, 190, 270}}, {9, {200, 250, 280, 270}},
        {2357, {290, 250, 370, 270}},
    };
    for (const auto& c : children)
        CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, c.at.left, c.at.top, c.at.right - c.at.left,
                        c.at.bottom - c.at.top, dialog, reinterpret_cast<HMENU>(uintptr_t(c.id)), nullptr, nullptr);
    // Screen positions from before the collapse, needed for the height expected at the end.
    RECT before{}, place{}, ok{};
    GetWindowRect(dialog, &before);
    GetWindowRect(GetDlgItem(dialog, 3199), &place);
    GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
    // Current place of a child in the dialog's client coordinates, the same ones the table above
    // uses.
    auto client = [&](WORD id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        DlgScreenRectToClient(dialog, &r);
        return r;
    };

    DialogRecord* record = StgFindDialog(ctx_, 1024);
    ASSERT_NE(record, nullptr);
    // The hook works on the window in the record, so the test's dialog is put there, and taken out
    // again before it is destroyed.
    record->page = dialog;
    // The group stays while global feature 6 is on.
    const DWORD on[4] = {0xC0, 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(on);
    EXPECT_EQ(DlgStampModuleHook(ctx_, record, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
    // Still 20 high, from 120 to 140 as laid out, so the hook has left the group alone.
    EXPECT_EQ(client(3181).bottom - client(3181).top, 20);
    StgSetGlobalFeatureBitsForTest(nullptr);
    EXPECT_EQ(DlgStampModuleHook(ctx_, record, nullptr, WM_INITDIALOG, 0, 0, nullptr), 0);
    record->page = nullptr;

    // The group's controls are not destroyed but shrunk to one pixel at the placeholder's corner,
    // (200, 100).
    for (WORD id : {3181, 3184, 3195, 3198, 3209}) {
        const RECT r = client(id);
        EXPECT_EQ(r.left, 200) << id;
        EXPECT_EQ(r.top, 100) << id;
        EXPECT_EQ(r.right - r.left, 1) << id;
        EXPECT_EQ(r.bottom - r.top, 1) << id;
    }
    // The bottom row moves up from 250 to the placeholder's top at 100, and each button keeps its
    // left edge and its size.
    for (const auto& c : children) {
        if (c.id != IDOK && c.id != IDCANCEL && c.id != 9 && c.id != 2357) continue;
        const RECT r = client(c.id);
        EXPECT_EQ(r.left, c.at.left) << c.id;
        EXPECT_EQ(r.top, 100) << c.id;
        EXPECT_EQ(r.right - r.left, c.at.right - c.at.left) << c.id;
        EXPECT_EQ(r.bottom - r.top, 20) << c.id;
    }
    // Control 2505 moves up from 60 to 40, level with 2664, while 2352 stays where it was.
    EXPECT_EQ(client(2505).top, 40);
    EXPECT_EQ(client(2352).top, 10);
    RECT after{};
    GetWindowRect(dialog, &after);
    // The dialog moves from (100, 100) to its parent's left edge and 20 below the parent's top, so
    // to (40, 50).
    EXPECT_EQ(after.left, 40);
    EXPECT_EQ(after.top, 30 + 20);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    // The height shrinks by the gap between the placeholder's bottom and the buttons' old top: 250
    // - 110 = 140, so 300 becomes 160.
    EXPECT_EQ(after.bottom - after.top, (before.bottom - before.top) - (ok.top - place.bottom));
    DestroyWindow(dialog);
    DestroyWindow(parent);
}

TEST_F(StampsTest, EntriesAreRewrittenAndLoadedFromOtherFiles) {
    Stamps(3);
    // A rewrite keeps every entry and the settings; an entry whose section is gone is
    // not made again from the one read before it.
    StgWriteItemText(ctx_, StgFindItem(ctx_, 931), u"unsaved");
    // A null key removes the whole section of entry 1; on the next line a null value removes just
    // one key of entry 2. The rewrite must leave the first missing and fill in the second.
    WritePrivateProfileStringW(Section(1).c_str(), nullptr, nullptr, ini_.c_str());
    WritePrivateProfileStringW(Section(2).c_str(), u"wdmWmPosi", nullptr, ini_.c_str());
    DlgRefreshStampEntries(ctx_);
    EXPECT_EQ(Text(931), u"unsaved");
    EXPECT_EQ(Ini(Section(0), u"wdmWmCharName"), u"s0");
    EXPECT_EQ(Ini(Section(1), u"wdmWmCharName"), u"");
    EXPECT_EQ(Ini(Section(2), u"wdmWmCharName"), u"s2");
    EXPECT_NE(Ini(Section(2), u"wdmWmPosi"), u"");
    // The gap at entry 1 does not shorten the list: entry 2 behind it still counts.
    EXPECT_EQ(PrsGetStampCount(ctx_), 3);
    // Puts entry 1 back, since the load from a file below reads it.
    Stamp(1, u"s1");

    EXPECT_EQ(DlgReadStampCount(ini_.c_str(), StgGetLanguageCodeStatic(ctx_), ctx_), 3);
    EXPECT_EQ(DlgReadStampCount(ini_.c_str(), u"Nowhere", ctx_), 0);
    DlgLoadStampByIndex(ctx_, 2);
    EXPECT_EQ(Text(931), u"s2");
    // From another file, the printer's section name kept.
    const std::u16string printer = CmnGetPrinterName(ctx_);
    EXPECT_EQ(DlgLoadStampFromFile(ini_.c_str(), 0, 1, ctx_), PRS_STATUS_DONE);
    EXPECT_EQ(Text(931), u"s1");
    EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx_)), printer);
}

}  // namespace
