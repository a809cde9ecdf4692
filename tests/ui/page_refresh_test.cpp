// Change propagation, conflicts and the page refresh, with the condition, lock and
// conflict helpers they ask: controls of the test's own on a page window of its own,
// on the demo printer with the conflict rules of conflicts/conflict_rules.vdm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/ui/ui_fixture.h"
#include "ui/engine/ui_conditions.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_page_refresh.h"

namespace uitest {
namespace {

// A control of the test: its id, the item it shows and its kind.
struct Spec {
    WORD id;
    WORD item;
    WORD kind;
};

struct HookSeen {
    ControlRecord* control;
    UINT message;
    WPARAM wParam;
};

class PageRefreshTest : public UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        events().clear();
        hooks().clear();
        commands().clear();
        greyAnswer() = -1;
        static FeatureModule module[1] = {};
        module[0].command = &Command;
        module[0].dialogHook = &Hook;
        module[0].event = &Event;
        ExtSetModuleTableForTest(module, 1);
        std::string rules = testkit::ReadHostFile(testkit::SourceDir() + "/tests/ui/conflicts/conflict_rules.vdm");
        // The rules give the duplex type's options and the scales programs of their own and
        // the toner-save level a follow-up; the demo's own rules for the duplex type and the
        // scales would be found first, so they are left out.
        std::string demo =
            DemoModelWith("*Exclusive: { QDV_qdmDuplexType NULL OneSided DuplexTypeRules NULL Transact304 NULL NULL }\r\n", "");
        for (const std::string own : {"*Exclusive: { QDV_qdmScaleH NULL ZoomOff NULL NULL NULL NULL NULL }\r\n",
                                      "*Exclusive: { QDV_qdmScaleV NULL ZoomOff NULL NULL NULL NULL NULL }\r\n"}) {
            const size_t at = demo.find(own);
            ASSERT_NE(at, std::string::npos) << own;
            demo.erase(at, own.size());
        }
        ASSERT_NE(ReopenWith(demo + rules), nullptr);
        ASSERT_NE(StgGetItemNode(ctx_, SHORT(StgFindItem(ctx_, QDV_qdmScaleH)->symbolKey)), nullptr);
        // A window with a dialog's extra bytes: the lock notes find the context there.
        WNDCLASSW pageClass{};
        pageClass.lpfnWndProc = DefWindowProcW;
        pageClass.cbWndExtra = DLGWINDOWEXTRA;
        pageClass.lpszClassName = u"RefreshTestPage";
        RegisterClassW(&pageClass);
        page_ = CreateWindowExW(0, u"RefreshTestPage", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(page_, nullptr);
        SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx_));
        dialog_ = &ctx_->dialogTable->dialogs[0];
        dialog_->page = page_;
        plattest::ClearUserLogs();
    }
    void TearDown() override {
        if (dialog_) dialog_->page = nullptr;
        if (page_) DestroyWindow(page_);
        ExtSetModuleTableForTest(nullptr, 0);
        UiContextTest::TearDown();
    }

    // The controls on the page, bound as the binding binds them, each with a window of
    // 80 x 24 (the height given) in a column.
    ControlRecord* Place(const std::vector<Spec>& specs, int height = 24) {
        std::vector<std::pair<WORD, WORD>> ids;
        for (const Spec& s : specs) ids.push_back({s.id, s.item});
        ControlRecord* controls = UseControls(ids);
        for (size_t i = 0; i < specs.size(); ++i) {
            ControlRecord& c = controls[i];
            c.kind = specs[i].kind;
            c.item = StgFindItem(ctx_, specs[i].item);
            c.node = const_cast<BYTE*>(StgGetItemNode(ctx_, c.symbolKey));
            c.window = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 100, 40 + 40 * int(i), 80, height,
                                       page_, reinterpret_cast<HMENU>(uintptr_t(specs[i].id)), nullptr, nullptr);
        }
        return controls;
    }
    static WORD Code(const char* name) {
        const ValueSymbol* symbol = StgFindValueSymbolByName(name);
        EXPECT_NE(symbol, nullptr) << name;
        return symbol ? symbol->code : 0;
    }
    uint64_t Get(WORD id) { return StgGetValueCode(ctx_, id, nullptr); }
    void Set(WORD id, uint64_t code) { StgSetValueCode(ctx_, id, code); }
    // The lock notes of a control: children of the page that carry its record but not its id.
    std::vector<HWND> LockNotes(const ControlRecord* control) {
        std::vector<HWND> notes;
        for (HWND child = GetWindow(page_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (reinterpret_cast<const ControlRecord*>(GetWindowLongPtrW(child, GWLP_USERDATA)) == control &&
                GetDlgCtrlID(child) != control->controlId)
                notes.push_back(child);
        return notes;
    }
    RECT InPage(HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, page_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static int Count(int32_t event) {
        int n = 0;
        for (int32_t e : events()) n += e == event;
        return n;
    }
    static std::vector<WPARAM> Refusals() {
        std::vector<WPARAM> keys;
        for (const HookSeen& h : hooks())
            if (h.message == UI_WM_REFUSED) keys.push_back(h.wParam);
        return keys;
    }

    static std::vector<int32_t>& events() {
        static std::vector<int32_t> v;
        return v;
    }
    static std::vector<HookSeen>& hooks() {
        static std::vector<HookSeen> v;
        return v;
    }
    static std::vector<WORD>& commands() {
        static std::vector<WORD> v;
        return v;
    }
    // -1: the module leaves event 3 alone; else it answers and writes these state bits.
    static int& greyAnswer() {
        static int v = -1;
        return v;
    }

    HWND page_ = nullptr;
    DialogRecord* dialog_ = nullptr;

private:
    static int Command(SettingsContext*, WORD command, void*) {
        commands().push_back(command);
        return 0;
    }
    static int Hook(SettingsContext*, DialogRecord*, ControlRecord* control, UINT message, WPARAM wParam, LPARAM,
                    void*) {
        hooks().push_back({control, message, wParam});
        return 0;
    }
    static int Event(SettingsContext*, int32_t event, void* param, void*) {
        events().push_back(event);
        if (event == 3 && greyAnswer() >= 0) {
            auto* query = static_cast<ExtHiddenQuery*>(param);
            query->control->state = uint16_t((query->control->state & ~0xC) | greyAnswer());
            query->answered = 1;
            return 1;
        }
        return 0;
    }
};

// ---- Conflicts ----

TEST_F(PageRefreshTest, TheAnswerToAConflictAcceptsOrRefusesTheChangeAndRunsItsResolution) {
    ControlRecord* scale = Place({{3000, QDV_qdmScaleH, 0}});
    const WORD off = Code("IDS_SORTTYPE_OFF");
    struct Case {
        uint64_t value;
        int answer;
        UINT type;
        int refused;
        WORD key;  // message key offered to the hooks when refused
        const char* sortAfter;
    } cases[] = {
        {101, IDOK, MB_ICONINFORMATION | MB_OK, 0, 0, "IDS_SORTTYPE_SORT"},
        {102, IDOK, MB_ICONWARNING | MB_OK, 1, 316, "IDS_SORTTYPE_SORT"},
        {103, IDOK, MB_ICONQUESTION | MB_OKCANCEL, 0, 0, "IDS_SORTTYPE_SORT"},
        {103, IDCANCEL, MB_ICONQUESTION | MB_OKCANCEL, 1, 323, "IDS_SORTTYPE_STACK"},
        {104, IDYES, MB_ICONQUESTION | MB_YESNO, 1, 333, "IDS_SORTTYPE_SHIFT"},
        {105, IDNO, MB_ICONSTOP | MB_YESNOCANCEL, 1, 329, "IDS_SORTTYPE_OFF"},  // no resolution for IDNO
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " answered " << c.answer);
        Set(QDV_qdmScaleH, 100);
        Set(QDV_qdmSortType, off);
        events().clear();
        hooks().clear();
        plattest::ClearUserLogs();
        plattest::QueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(UiApplyControlChange(ctx_, dialog_, scale, c.value, 1), c.refused);
        auto boxes = plattest::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type, c.type);
        EXPECT_EQ(boxes[0].owner, page_);
        EXPECT_EQ(boxes[0].caption, std::u16string(CmnGetPrinterName(ctx_)));
        EXPECT_EQ(Get(QDV_qdmScaleH), c.refused ? 100u : c.value);
        EXPECT_EQ(Get(QDV_qdmSortType), Code(c.sortAfter));
        EXPECT_EQ(Count(42), c.refused);
        EXPECT_EQ(Refusals(), c.refused ? std::vector<WPARAM>{c.key} : std::vector<WPARAM>{});
    }
}

TEST_F(PageRefreshTest, ARefusedChangeTheCallerWroteKeepsItsValueAndShowsTheOldOneWhenWrittenHere) {
    ControlRecord* scale = Place({{3000, QDV_qdmScaleH, 0}});
    // Written by the caller (set 0): the refusal runs the resolution only.
    Set(QDV_qdmScaleH, 102);
    EXPECT_EQ(UiApplyControlChange(ctx_, dialog_, scale, 0, 0), 1);
    EXPECT_EQ(Get(QDV_qdmScaleH), 102u);
    // Written here: the refresh shows the old value again.
    Set(QDV_qdmScaleH, 100);
    UiClearItemMarks(ctx_);
    EXPECT_EQ(UiApplyControlValue(ctx_, dialog_, scale, 102), 1);
    EXPECT_EQ(Get(QDV_qdmScaleH), 100u);
    EXPECT_EQ(StgFindItem(ctx_, QDV_qdmScaleH)->stateBits & 3, 1u);
    UiRefreshPage(ctx_, dialog_, 0);
    EXPECT_EQ(StgFindItem(ctx_, QDV_qdmScaleH)->stateBits & 3, 0u);
}

TEST_F(PageRefreshTest, ANumericEditsConflictWaitsForTheUsersAnswerAndCancelGoesBackToTheValueAtFocus) {
    ControlRecord* edit = Place({{3000, QDV_qdmScaleH, 63}});
    for (int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        Set(QDV_qdmScaleH, 100);
        UiNoteEditStart(ctx_, edit);
        events().clear();
        hooks().clear();
        plattest::ClearUserLogs();
        // Typed digit by digit: 10, then 103.
        EXPECT_EQ(UiApplyControlValue(ctx_, dialog_, edit, 10), 0);
        EXPECT_EQ(UiApplyControlValue(ctx_, dialog_, edit, 103), 0);
        EXPECT_TRUE(plattest::MessageBoxLog().empty()) << "the box waits until the edit's message is over";
        EXPECT_EQ(Get(QDV_qdmScaleH), 103u);
        MSG deferred{};
        ASSERT_TRUE(PeekMessageW(&deferred, page_, UI_WM_CONFLICT, UI_WM_CONFLICT, PM_REMOVE));
        EXPECT_EQ(WORD(deferred.wParam), 3000);
        EXPECT_EQ(Count(42), 0);

        // The page's dialog procedure takes the message as it comes out of the queue.
        plattest::QueueMessageBoxAnswer(answer);
        UiDialogProc(page_, deferred.message, deferred.wParam, deferred.lParam);
        EXPECT_EQ(plattest::MessageBoxLog().size(), 1u);
        EXPECT_EQ(Get(QDV_qdmScaleH), answer == IDCANCEL ? 100u : 103u);
        EXPECT_EQ(Count(42), answer == IDCANCEL);
        EXPECT_EQ(Refusals(), answer == IDCANCEL ? std::vector<WPARAM>{323} : std::vector<WPARAM>{});
    }
}

TEST_F(PageRefreshTest, ANodesConflictResolvedForAFeatureDialogAnswersTheBoxAndKeepsTheValue) {
    const BYTE* node = StgGetItemNode(ctx_, SHORT(StgFindItem(ctx_, QDV_qdmScaleH)->symbolKey));
    Set(QDV_qdmSortType, Code("IDS_SORTTYPE_OFF"));
    Set(QDV_qdmScaleH, 100);
    EXPECT_EQ(UiResolveNodeConflict(ctx_, dialog_, node), 0);  // no conflict holds
    Set(QDV_qdmScaleH, 103);
    EXPECT_EQ(UiResolveNodeConflict(ctx_, nullptr, node), 0);  // no page to own the box
    EXPECT_TRUE(plattest::MessageBoxLog().empty());
    plattest::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(UiResolveNodeConflict(ctx_, dialog_, node), IDCANCEL);
    EXPECT_EQ(plattest::MessageBoxLog().size(), 1u);
    EXPECT_EQ(Get(QDV_qdmSortType), Code("IDS_SORTTYPE_STACK"));
    EXPECT_EQ(Get(QDV_qdmScaleH), 103u);
    EXPECT_EQ(Count(42), 0);
}

TEST_F(PageRefreshTest, AFollowUpDialogOfANodeOpensOnceUntilTheDialogIsClosed) {
    ControlRecord* toner = Place({{3000, QDV_qdmTonerSave, 0}});
    EXPECT_EQ(UiNotifyNodeChange(ctx_, dialog_, toner->node, 0), 1);
    EXPECT_EQ(ctx_->state->guardedNode, toner->node);
    EXPECT_EQ(Count(47), 1);
    // A second change of the node before OK, Cancel or Apply: nothing at all.
    EXPECT_EQ(UiApplyControlValue(ctx_, dialog_, toner, 0), 0);
    EXPECT_EQ(UiNotifyNodeChange(ctx_, dialog_, toner->node, 0), 0);
    EXPECT_EQ(Count(47), 1);
    // Another node is not held back.
    ControlRecord scale = *toner;
    scale.node = const_cast<BYTE*>(StgGetItemNode(ctx_, SHORT(StgFindItem(ctx_, QDV_qdmScaleH)->symbolKey)));
    EXPECT_EQ(UiNotifyNodeChange(ctx_, dialog_, scale.node, 0), 0);
    EXPECT_EQ(Count(47), 2);
    UiClearPendingOnClose(ctx_, 0, 0, 0, 1);
    EXPECT_EQ(UiNotifyNodeChange(ctx_, dialog_, toner->node, 0), 1);
    // Without a page nothing opens.
    UiClearPendingOnClose(ctx_, 0, 0, 0, 1);
    EXPECT_EQ(UiNotifyNodeChange(ctx_, nullptr, toner->node, 0), 0);
}

TEST_F(PageRefreshTest, ItemCommandsGoToThePaperDependentsTheChangeWordOrTheModules) {
    struct Case {
        WORD code;
        bool marks;    // the paper dependents were written
        bool raised;   // 0x10000000 in the change word
        bool modules;  // offered to the feature modules
    } cases[] = {
        {1, true, false, false}, {3, true, false, false}, {4, true, false, false},
        {2, false, true, false}, {0, false, false, true},  {5, false, false, true},
    };
    // A user paper size as the source and the output paper: codes 3 and 4 load its slot.
    StgSetItemValue(ctx_, QDV_dmPaperSize, 384);
    StgSetItemValue(ctx_, QDV_qdmOutPaperSize, 384);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        UiClearItemMarks(ctx_);
        StgClearChange(ctx_, 0x10000000);
        commands().clear();
        UiRunItemCommand(ctx_, c.code);
        EXPECT_EQ(UiAnyItemChanged(ctx_) != 0, c.marks);
        EXPECT_EQ((StgGetChangeWord(ctx_) & 0x10000000) != 0, c.raised);
        EXPECT_EQ(commands() == std::vector<WORD>{c.code}, c.modules);
    }
}

// ---- The page refresh ----

TEST_F(PageRefreshTest, ChangingASettingTakesThePresetSelectionAwayUnlessItIsThePresetsOwn) {
    Place({{3000, QDV_qdmSortType, 0}});
    struct Case {
        WORD item;
        bool keeps;
    } cases[] = {
        {QDV_qdmSortType, false}, {QDV_wdmPresetName, true}, {QDV_qdmUIModeChange, true},
        {QDV_qdmLogCode, true},   {QDV_wdmChapterNum, true}, {QDV_wdmPresetComment, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Set(QDV_qdmPresetNo, 122);
        UiClearItemMarks(ctx_);
        ItemDescriptor* item = StgFindItem(ctx_, c.item);
        ASSERT_NE(item, nullptr);
        if (StgIsTextValueType(STG_TYPE_VALUE(item->typeWord))) StgWriteItemText(ctx_, item, u"x");
        else StgWriteItem(ctx_, item, StgReadItem(ctx_, item));
        UiRefreshPage(ctx_, dialog_, 0);
        EXPECT_EQ(Get(QDV_qdmPresetNo), c.keeps ? 122u : 118u);
    }
}

TEST_F(PageRefreshTest, TheCopyCountAloneDoesNotInvalidateThePresetIconList) {
    ControlRecord* list = Place({{3000, QDV_qdmPresetNo, 50}});
    auto invalid = [&] { return GetUpdateRect(static_cast<HWND>(list->window), nullptr, FALSE) != 0; };
    UiRefreshPage(ctx_, dialog_, 1);
    plattest::PumpMessages();
    ASSERT_FALSE(invalid());
    StgSetItemValue(ctx_, QDV_dmCopies, 3);
    UiRefreshPage(ctx_, dialog_, 0);
    EXPECT_FALSE(invalid());
    StgSetItemValue(ctx_, QDV_qdmScaleV, 90);
    UiRefreshPage(ctx_, dialog_, 0);
    EXPECT_TRUE(invalid());
}

TEST_F(PageRefreshTest, TheGreyingProgramDisablesAControlButNeverControl2164) {
    ControlRecord* controls = Place({{2164, QDV_qdmScaleV, 0}, {3000, QDV_qdmScaleV, 0}});
    for (int on : {1, 0}) {
        SCOPED_TRACE(on);
        Set(QDV_qdmTonerSave, on);
        UiRefreshPage(ctx_, dialog_, 1);
        for (int i = 0; i < 2; ++i) EXPECT_EQ((controls[i].state & 0xC) != 0, on == 1) << controls[i].controlId;
        EXPECT_TRUE(IsWindowEnabled(static_cast<HWND>(controls[0].window)));
        EXPECT_EQ(IsWindowEnabled(static_cast<HWND>(controls[1].window)) != 0, on == 0);
    }
}

TEST_F(PageRefreshTest, HideGreyAndLockFollowTheNodesAndTheOptionsPrograms) {
    const WORD top = Code("IDS_DUPLEXTYPE_TOP_P"), right = Code("IDS_DUPLEXTYPE_RIGHT_P");
    const WORD topLandscape = Code("IDS_DUPLEXTYPE_TOP_L"), left = Code("IDS_DUPLEXTYPE_LEFT_P");
    ControlRecord* c = Place({{top, QDV_qdmDuplexType, 45},
                              {right, QDV_qdmDuplexType, 45},
                              {topLandscape, QDV_qdmDuplexType, 45},
                              {left, QDV_qdmDuplexType, 45},
                              {3001, QDV_qdmScaleV, 0},
                              {3002, QDV_qdmScaleH, 0},
                              {3003, QDV_qdmSortType, 0}});
    for (int i = 0; i < 7; ++i) c[i].lockNoteId = 1;
    c[6].lockItem = QDV_qdmTonerSave;  // no rule: the lock item decides
    struct Expect {
        int hidden, grey, locked;
    };
    for (int on : {1, 0}) {
        SCOPED_TRACE(on);
        Set(QDV_qdmTonerSave, on);
        const Expect expect[] = {
            {on, 0, 0},  // the option's first-kind program hides its radio button
            {0, on, 0},  // the option's second-kind program greys it
            {0, 0, on},  // the option's lock program
            {0, 0, 0},   // an option without programs
            {0, on, on}, // the node's own programs
            {0, 0, 0},   // a lock note but neither lock programs nor a lock item
            {0, 0, on},  // the lock item
        };
        EXPECT_EQ(MdlIsOptionDisabled(static_cast<const BYTE*>(c[0].node), 0, ctx_), 0);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(UiIsNodeRestricted(ctx_, c[i].node, c[i].controlId) != 0, expect[i].hidden == 1);
            EXPECT_EQ(UiGetControlGreyState(ctx_, dialog_, &c[i]) != 0, expect[i].grey == 1);
            EXPECT_EQ(UiIsControlLocked(ctx_, &c[i]), expect[i].locked);
        }
    }
}

// A template sets a control's label right before it: the label shows and hides with
// the control, so that a hidden field leaves no label behind.
TEST_F(PageRefreshTest, AHiddenControlTakesTheLabelBeforeItAlong) {
    ControlRecord* c = Place({{Code("IDS_DUPLEXTYPE_TOP_P"), QDV_qdmDuplexType, 45}});
    auto window = [this](LPCWSTR kind, int id) {
        return CreateWindowExW(0, kind, u"Label:", WS_CHILD | WS_VISIBLE, 10, 300, 80, 10, page_,
                               reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    };
    // Made again after its label, as a template makes them.
    auto after = [&](ControlRecord& control, LPCWSTR kind, int id) {
        HWND label = window(kind, id);
        DestroyWindow(static_cast<HWND>(control.window));
        control.window = window(u"BUTTON", control.controlId);
        return label;
    };
    HWND label = after(c[0], u"STATIC", 0xFFFF);
    auto shown = [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
    for (int on : {1, 0, 1}) {
        SCOPED_TRACE(on);
        Set(QDV_qdmTonerSave, on);
        UiRefreshPage(ctx_, dialog_, 1);
        EXPECT_EQ(shown(static_cast<HWND>(c[0].window)), on == 0);
        EXPECT_EQ(shown(label), on == 0);
    }
}

// A module that answers the grey question decides by the enabled state it writes,
// which does not last beyond the question.
TEST_F(PageRefreshTest, AModuleThatAnswersTheGreyQuestionDecidesWithoutKeepingItsBits) {
    ControlRecord* scale = Place({{3001, QDV_qdmScaleV, 0}});
    Set(QDV_qdmTonerSave, 1);
    for (uint16_t before : {0, 4}) {
        SCOPED_TRACE(before);
        scale->state = before;
        greyAnswer() = 0xC;  // the module answers: disabled
        EXPECT_EQ(UiGetControlGreyState(ctx_, dialog_, scale), 3);
        EXPECT_EQ(scale->state, before);
        greyAnswer() = 0;  // the module answers: enabled
        EXPECT_EQ(UiGetControlGreyState(ctx_, dialog_, scale), 0);
        EXPECT_EQ(scale->state, before);
    }
    // No module answers: the node's programs decide.
    greyAnswer() = -1;
    scale->state = 0;
    EXPECT_EQ(UiGetControlGreyState(ctx_, dialog_, scale), 1);
    EXPECT_EQ(scale->state, 0);
}

TEST_F(PageRefreshTest, AStateNeedsARefreshWhenItsAnswerMovedOrItsProgramReadsAChangedItem) {
    ControlRecord* c = Place({{3001, QDV_qdmScaleV, 0}, {Code("IDS_DUPLEXTYPE_TOP_P"), QDV_qdmDuplexType, 45}});
    Set(QDV_qdmTonerSave, 0);
    UiRefreshPage(ctx_, dialog_, 1);
    EXPECT_EQ(UiControlGreyStateChanged(ctx_, dialog_, &c[0]), 0);
    EXPECT_EQ(UiControlShownStateChanged(ctx_, &c[1]), 0);
    // The same value written again: the answer stands, but the programs read a changed item.
    Set(QDV_qdmTonerSave, 0);
    EXPECT_EQ(UiControlGreyStateChanged(ctx_, dialog_, &c[0]), 1);
    EXPECT_EQ(UiControlShownStateChanged(ctx_, &c[1]), 1);
    UiClearItemMarks(ctx_);
    // Another answer with nothing marked.
    Set(QDV_qdmTonerSave, 1);
    UiClearItemMarks(ctx_);
    EXPECT_EQ(UiControlGreyStateChanged(ctx_, dialog_, &c[0]), 1);
    EXPECT_EQ(UiControlShownStateChanged(ctx_, &c[1]), 1);
    EXPECT_EQ(UiControlShownStateChanged(ctx_, &c[0]), 0);  // ScaleV has no first-kind program
}

TEST_F(PageRefreshTest, ADisabledControlWithALockNoteGetsOneNoteLeftOfItUntilItIsEnabledAgain) {
    ControlRecord* c = Place({{3001, QDV_qdmScaleV, 0}, {3002, QDV_qdmScaleV, 0}});
    c[0].lockNoteId = 1;
    SetWindowPos(static_cast<HWND>(c[1].window), nullptr, 300, 100, 60, 16, SWP_NOZORDER);
    c[1].adminLockNoteId = 2;
    c[1].lockNoteId = 1;
    Set(QDV_qdmTonerSave, 1);
    UiRefreshPage(ctx_, dialog_, 1);
    UiRefreshPage(ctx_, dialog_, 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto notes = LockNotes(&c[i]);
        ASSERT_EQ(notes.size(), 1u);
        HWND note = notes[0];
        WCHAR cls[16] = {};
        GetClassNameW(note, cls, 16);
        EXPECT_EQ(std::u16string(cls), u"Static");
        EXPECT_EQ(GetDlgCtrlID(note), 0);
        EXPECT_EQ(GetWindowLongW(note, GWL_STYLE) & (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP),
                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
        RECT n = InPage(note), r = InPage(static_cast<HWND>(c[i].window));
        EXPECT_EQ(n.right - n.left, 20);
        EXPECT_EQ(n.bottom - n.top, 20);
        EXPECT_EQ(n.right, r.left);
        // Taller than the note: tops align; shorter: bottoms align.
        if (r.bottom - r.top > 20) EXPECT_EQ(n.top, r.top);
        else EXPECT_EQ(n.bottom, r.bottom);
        EXPECT_EQ(GetWindow(static_cast<HWND>(c[i].window), GW_HWNDNEXT), note);
    }
    Set(QDV_qdmTonerSave, 0);
    UiRefreshPage(ctx_, dialog_, 0);
    EXPECT_TRUE(LockNotes(&c[0]).empty());
    EXPECT_TRUE(LockNotes(&c[1]).empty());
}

TEST_F(PageRefreshTest, ClickingALockNoteTellsTheAdministratorsNoteWhileLockedElseTheControlsOwn) {
    // While toner save is on the scale is locked by its node; the binding option is only
    // greyed by its option's program.
    ControlRecord* c = Place({{3001, QDV_qdmScaleV, 0}, {Code("IDS_DUPLEXTYPE_RIGHT_P"), QDV_qdmDuplexType, 0}});
    for (int i = 0; i < 2; ++i) {
        c[i].lockNoteId = 370;
        c[i].adminLockNoteId = 371;
    }
    Set(QDV_qdmTonerSave, 1);
    UiRefreshPage(ctx_, dialog_, 1);
    const char16_t* expected[] = {u"Switched off", u"Switched on"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto notes = LockNotes(&c[i]);
        ASSERT_EQ(notes.size(), 1u);
        plattest::ClearUserLogs();
        plattest::Click(notes[0]);
        auto boxes = plattest::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, static_cast<HWND>(c[i].window));
        EXPECT_EQ(boxes[0].type, UINT(MB_ICONINFORMATION));
        EXPECT_EQ(boxes[0].text, expected[i]);
        EXPECT_EQ(boxes[0].caption, std::u16string(CmnGetPrinterName(ctx_)));
    }
}

TEST_F(PageRefreshTest, TheFocusLeavesAControlThatBecameDisabled) {
    ControlRecord* c = Place({{3001, QDV_qdmScaleV, 0}, {3002, QDV_qdmScaleH, 0}});
    Set(QDV_qdmTonerSave, 0);
    UiRefreshPage(ctx_, dialog_, 1);
    SetFocus(static_cast<HWND>(c[0].window));
    Set(QDV_qdmTonerSave, 1);
    UiRefreshPage(ctx_, dialog_, 0);
    EXPECT_FALSE(IsWindowEnabled(static_cast<HWND>(c[0].window)));
    EXPECT_EQ(GetFocus(), static_cast<HWND>(c[1].window));
}

TEST_F(PageRefreshTest, AConflictChoiceMovesTheFocusOnlyIntoAnOpenDialog) {
    // The IDOK choice of the scale's conflicts puts the focus on control 2001 of dialog 1001.
    ASSERT_EQ(dialog_->id, 1001);
    HWND target = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, page_,
                                  reinterpret_cast<HMENU>(uintptr_t(2001)), nullptr, nullptr);
    HWND other = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 10, 40, 40, 20, page_, nullptr, nullptr,
                                 nullptr);
    const BYTE* node = StgGetItemNode(ctx_, SHORT(StgFindItem(ctx_, QDV_qdmScaleH)->symbolKey));
    Set(QDV_qdmScaleH, 103);
    const BYTE* entry = UiFindTrueRule(MdlGetLink(MdlNodeRule(node), MDL_RULE_ALERTS), ctx_);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(MdlGet<WORD>(entry, MDL_ALERT_MESSAGE), 323);
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        dialog_->page = open ? page_ : nullptr;
        SetFocus(other);
        Set(QDV_qdmSortType, Code("IDS_SORTTYPE_OFF"));
        EXPECT_EQ(UiRunConflictChoiceForNode(node, entry, IDOK, ctx_), 0);
        EXPECT_EQ(Get(QDV_qdmSortType), Code("IDS_SORTTYPE_SORT"));
        EXPECT_EQ(GetFocus(), open ? target : other);
    }
    // An answer without a choice, and no entry, run nothing.
    Set(QDV_qdmSortType, Code("IDS_SORTTYPE_OFF"));
    EXPECT_EQ(UiRunConflictChoice(entry, IDRETRY, ctx_), 0);
    EXPECT_EQ(UiRunConflictChoice(nullptr, IDOK, ctx_), 0);
    EXPECT_EQ(Get(QDV_qdmSortType), Code("IDS_SORTTYPE_OFF"));
    Set(QDV_qdmScaleH, 100);
    EXPECT_EQ(UiFindTrueRule(MdlGetLink(MdlNodeRule(node), MDL_RULE_ALERTS), ctx_), nullptr);
}

}  // namespace
}  // namespace uitest
