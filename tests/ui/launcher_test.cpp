// The dialog launcher: the undo point of a modal dialog (nested ones too), the sheet's
// changed mark after OK, secondary sheets, launches the launcher cannot serve; the
// actions of the settings-file dialogs; the waiting dialog.
#include <filesystem>
#include <set>

#include "common/system/system.h"
#include "tests/ui/page_fixture.h"
#include "ui/dialogs/dlg_files.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr WORD kCallerPage = 1001;
constexpr WORD kRotation = 1012;   // an ordinary modal dialog
constexpr WORD kScale = 1018;      // another, opened from it
constexpr WORD kStatus = 1020;     // ends without marking the sheet changed
constexpr WORD kVersion = 1025;    // the same
constexpr WORD kBalance = 1038;    // a dialog of the group of flag 0x20
constexpr int kUndone = 34, kKept = 35;

class LauncherTest : public uitest::PageTest {
protected:
    void TearDown() override {
        if (caller_) DestroyWindow(caller_);
        PageTest::TearDown();
    }
    // A context with the caller's page open (which binds the table and sets the undo
    // baseline), the page current as it is when a control of it launches a dialog.
    SettingsContext* OpenCaller() {
        ctx_ = UiContext();
        if (!ctx_) return nullptr;
        caller_ = MakePage(ctx_, kCallerPage);
        EXPECT_NE(caller_, nullptr);
        EXPECT_EQ(UiGetCurrentDialog(ctx_), kCallerPage);
        return ctx_;
    }
    // The launch and events 34 and 35 it sent; the idle hook presses a button of the
    // modal dialog (or sheet) when it first waits.
    INT_PTR Launch(int mode, WORD dialogId, HWND owner, std::function<void(HWND)> user) {
        std::set<HWND> handled;
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            if (e.kind != 0 || !handled.insert(e.dialog).second) return;
            user(e.dialog);
        });
        events().clear();
        INT_PTR result = UiLaunchDialog(ctx_, mode, dialogId, owner);
        plattest::SetIdleHook({});
        return result;
    }
    std::vector<int> UndoEvents() {
        std::vector<int> seen;
        for (const uitest::EventCall& e : events())
            if (e.event == kUndone || e.event == kKept) seen.push_back(e.event);
        return seen;
    }
    static void Press(HWND dialog, WORD id) { SendMessageW(dialog, WM_COMMAND, id, 0); }
    uint64_t Item(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }

    // The PSM_CHANGED messages sent to the caller's sheet (the host window).
    void WatchChanged() {
        plattest::SetMessageSpy([this](HWND window, UINT message, WPARAM wParam, LPARAM) {
            if (message == PSM_CHANGED) changed_.push_back({window, wParam});
        });
    }

    // What the secondary sheet of dialog 1038 showed when it first waited; it is then
    // cancelled.
    struct SheetSeen {
        INT_PTR result = -2;
        WORD shown = 0;
        LRESULT pages = 0;
        std::u16string caption;
    };
    SheetSeen ShowGroupSheet() {
        SheetSeen seen;
        if (!OpenCaller()) return seen;
        seen.result = Launch(UI_LAUNCH_SINGLE, kBalance, caller_, [&](HWND sheet) {
            DialogRecord* page = UiFindPageByWindow(ctx_, plattest::CurrentSheetPage(sheet));
            seen.shown = page ? page->id : 0;
            auto tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
            seen.pages = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
            WCHAR text[128] = {};
            GetWindowTextW(sheet, text, 128);
            seen.caption = text;
            plattest::PressSheetButton(sheet, PSBTN_CANCEL);
        });
        return seen;
    }

    SettingsContext* ctx_ = nullptr;
    HWND caller_ = nullptr;
    std::vector<std::pair<HWND, WPARAM>> changed_;
};

TEST_F(LauncherTest, CancelUndoesTheDialogsChangesAndThoseOfAnAcceptedNestedDialog) {
    ASSERT_NE(OpenCaller(), nullptr);
    const uint64_t copies = Item(QDV_dmCopies), orientation = Item(QDV_dmOrientation);
    INT_PTR nested = 0;
    WORD currentInNested = 0;
    INT_PTR result = Launch(UI_LAUNCH_SINGLE, kRotation, caller_, [&](HWND dialog) {
        if (UiGetCurrentDialog(ctx_) == kRotation) {
            StgSetItemValue(ctx_, QDV_dmCopies, copies + 4);
            nested = UiLaunchDialog(ctx_, UI_LAUNCH_SINGLE, kScale, dialog);
            // The nested dialog's change stays while its caller is open.
            EXPECT_NE(Item(QDV_dmOrientation), orientation);
            EXPECT_EQ(Item(QDV_dmCopies), copies + 4);
            Press(dialog, IDCANCEL);
        } else {
            currentInNested = UiGetCurrentDialog(ctx_);
            StgSetItemValue(ctx_, QDV_dmOrientation, orientation == 1 ? 2 : 1);
            Press(dialog, IDOK);
        }
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(nested, IDOK);
    EXPECT_EQ(currentInNested, kScale);
    EXPECT_EQ(Item(QDV_dmCopies), copies);
    EXPECT_EQ(Item(QDV_dmOrientation), orientation);
    EXPECT_EQ(UndoEvents(), (std::vector<int>{kKept, kUndone}));
    // The caller is current again, and its baseline is still the oldest undo point.
    EXPECT_EQ(UiGetCurrentDialog(ctx_), kCallerPage);
}

TEST_F(LauncherTest, OkKeepsTheChangesAndMarksTheCallersSheetChangedButForStatusAndVersion) {
    ASSERT_NE(OpenCaller(), nullptr);
    WatchChanged();
    const uint64_t copies = Item(QDV_dmCopies);
    INT_PTR result = Launch(UI_LAUNCH_SINGLE, kRotation, caller_, [&](HWND dialog) {
        StgSetItemValue(ctx_, QDV_dmCopies, copies + 2);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Item(QDV_dmCopies), copies + 2);
    EXPECT_EQ(UndoEvents(), std::vector<int>{kKept});
    ASSERT_EQ(changed_.size(), 1u);
    EXPECT_EQ(changed_[0].first, host_);  // the caller's parent
    EXPECT_EQ(changed_[0].second, reinterpret_cast<WPARAM>(caller_));

    for (WORD id : {kStatus, kVersion}) {
        changed_.clear();
        EXPECT_EQ(Launch(UI_LAUNCH_SINGLE, id, caller_, [&](HWND dialog) { Press(dialog, IDOK); }), IDOK) << id;
        EXPECT_TRUE(changed_.empty()) << id;
        EXPECT_EQ(UndoEvents(), std::vector<int>{kKept}) << id;
    }
    // Without an owner (the sheet starting up) the sheet is not marked either.
    changed_.clear();
    EXPECT_EQ(Launch(UI_LAUNCH_SINGLE, kRotation, nullptr, [&](HWND dialog) { Press(dialog, IDOK); }), IDOK);
    EXPECT_TRUE(changed_.empty());
}

// A dialog the table does not have: 0, with its undo point restored and gone.
TEST_F(LauncherTest, AnUnknownDialogAnswersZeroAndLeavesNoUndoPoint) {
    ASSERT_NE(OpenCaller(), nullptr);
    const uint64_t copies = Item(QDV_dmCopies);
    StgSetItemValue(ctx_, QDV_dmCopies, copies + 1);
    EXPECT_EQ(UiLaunchDialog(ctx_, UI_LAUNCH_SINGLE, 999, caller_), 0);
    EXPECT_EQ(Item(QDV_dmCopies), copies + 1);
    EXPECT_EQ(UiGetCurrentDialog(ctx_), kCallerPage);
    // The newest undo point is the baseline of the caller's page again.
    StgPopHistory(ctx_, 1);
    EXPECT_EQ(Item(QDV_dmCopies), copies);
}

TEST_F(LauncherTest, WithoutTheResourceModuleNothingOpens) {
    WriteModel(DemoModelWith("\"VDLXUIEN.DLL\"", "\"VDLXA1EN.DLL\""));
    SettingsContext* bare = Keep(0, STG_MODE_UI);
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(StgLoadUiResourceDll(bare), nullptr);
    UiSetCurrentDialog(bare, kCallerPage);
    const uint64_t copies = StgGetItemValue(bare, QDV_dmCopies, nullptr);
    StgPushHistory(bare);
    StgSetItemValue(bare, QDV_dmCopies, copies + 1);
    EXPECT_EQ(UiLaunchDialog(bare, UI_LAUNCH_SINGLE, kRotation, nullptr), -1);
    EXPECT_EQ(UiGetCurrentDialog(bare), kCallerPage);
    // No undo point was taken.
    StgPopHistory(bare, 1);
    EXPECT_EQ(StgGetItemValue(bare, QDV_dmCopies, nullptr), copies);
}

// A dialog of the group of flag 0x20 opens as a sheet of the group's dialogs whose page
// node the model does not disable, on the requested dialog's page; on the first page
// when the requested one is not among them.
TEST_F(LauncherTest, ASecondarySheetStartsOnTheRequestedPage) {
    SheetSeen seen = ShowGroupSheet();
    EXPECT_EQ(seen.result, 0);  // cancelled
    EXPECT_EQ(seen.pages, 4);
    EXPECT_EQ(seen.shown, kBalance);
    EXPECT_EQ(seen.caption.find(UiString(ctx_, 5001)), 0u) << testkit::Utf8(seen.caption);
    EXPECT_EQ(UndoEvents(), std::vector<int>{kUndone});
}

TEST_F(LauncherTest, ASecondarySheetLeavesOutADisabledPageAndThenStartsOnTheFirst) {
    WriteModel(DemoModelWith("*Exclusive: { QDV_qdmNUPType NULL NupOff",
                             "*Exclusive: { QDV_IDD_DIALOG_USER_BALANCE NupOff NULL NULL NULL NULL NULL NULL }\n"
                             "*Exclusive: { QDV_qdmNUPType NULL NupOff"));
    SheetSeen seen = ShowGroupSheet();
    EXPECT_EQ(seen.pages, 3);
    EXPECT_EQ(seen.shown, 1021);  // the group's first dialog in table order
}

// Only a path inside the package root names a package folder that may be deleted.
TEST_F(LauncherTest, APackagePathLiesInsideThePackageRoot) {
    ASSERT_NE(OpenCaller(), nullptr);
    WCHAR common[CMN_PATH_CCH] = {};
    ASSERT_GT(CmnGetCommonSettingsFolder(common, CMN_PATH_CCH, ctx_), 0u);
    const std::u16string root = std::u16string(common) + u"\\vdlx";
    std::u16string upper = root;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    const struct {
        std::u16string path;
        int inside;
    } cases[] = {
        {root + u"\\20260101Report\\Q0000011.qsb", 1},
        {upper + u"\\20260101Report\\Q0000011.qsb", 1},
        {u"", 0},
        {root, 0},
        {root + u"\\", 0},
        {root + u"x\\Q0000011.qsb", 0},
        {root + u"\\..\\Q0000011.qsb", 0},
        {root + u"\\a\\..\\..\\b\\Q0000011.qsb", 0},
        {u"C:\\Users\\Q0000011.qsb", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(UiIsPackagePath(ctx_, c.path.c_str()), c.inside) << testkit::Utf8(c.path);
    EXPECT_EQ(UiIsPackagePath(ctx_, nullptr), 0);
}

// The settings-file dialogs' choices: a save writes the file (the write failing shows
// the system's text for the two save dialogs, 4009 and the open-or-save dialog 4002,
// which was silent), a load reads it back, a delete removes it.
TEST_F(LauncherTest, SaveLoadAndDeleteTheChosenSettingsFile) {
    ASSERT_NE(OpenCaller(), nullptr);
    plattest::ClearUserLogs();
    const std::u16string file = u"C:\\mine.qst";
    const uint64_t copies = Item(QDV_dmCopies);
    StgSetItemValue(ctx_, QDV_dmCopies, copies + 3);
    EXPECT_EQ(UiRunFileDialogAction(ctx_, 4009, UI_FILE_SAVE, file.c_str()), 1);
    EXPECT_TRUE(DlgFileExists(file.c_str()));
    EXPECT_EQ(UiAnyItemChanged(ctx_), 0);
    EXPECT_TRUE(plattest::MessageBoxLog().empty());

    StgSetItemValue(ctx_, QDV_dmCopies, copies);
    EXPECT_EQ(UiRunFileDialogAction(ctx_, 4008, UI_FILE_LOAD, file.c_str()), 1);
    EXPECT_EQ(Item(QDV_dmCopies), copies + 3);

    const std::u16string nowhere = u"C:\\no such folder\\mine.qst";
    EXPECT_NE(UiRunFileDialogAction(ctx_, 4008, UI_FILE_SAVE, nowhere.c_str()), 1);
    EXPECT_TRUE(plattest::MessageBoxLog().empty());
    for (WORD saveDialog : {4009, 4002}) {
        plattest::ClearUserLogs();
        EXPECT_NE(UiRunFileDialogAction(ctx_, saveDialog, UI_FILE_SAVE, nowhere.c_str()), 1);
        std::vector<plattest::MessageBoxRecord> boxes = plattest::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u) << saveDialog;
        EXPECT_EQ(boxes[0].text, u"The system cannot find the path specified.\r\n") << StgGetLastStatus(ctx_);
    }

    EXPECT_EQ(UiRunFileDialogAction(ctx_, 4008, UI_FILE_DELETE, file.c_str()), 1);
    EXPECT_FALSE(DlgFileExists(file.c_str()));
    EXPECT_EQ(UiRunFileDialogAction(ctx_, 4008, UI_FILE_DELETE, file.c_str()), 0);
    EXPECT_EQ(UiRunFileDialogAction(ctx_, 4008, 5004, file.c_str()), 0);
}

TEST_F(LauncherTest, TheWaitingDialogShowsItsMessageAndLeavesItsOwnerEnabled) {
    ASSERT_NE(OpenCaller(), nullptr);
    SetActiveWindow(host_);
    HWND wait = UiShowWaitDialog(ctx_, caller_, 7001);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(IsWindowVisible(wait));
    EXPECT_EQ(GetWindow(wait, GW_OWNER), host_);
    EXPECT_TRUE(IsWindowEnabled(host_));
    WCHAR text[STG_TEXT_CCH] = {};
    GetDlgItemTextW(wait, 5005, text, STG_TEXT_CCH);
    EXPECT_EQ(std::u16string(text), UiString(ctx_, 7001));
    GetWindowTextW(wait, text, STG_TEXT_CCH);
    EXPECT_EQ(std::u16string(text), std::u16string(CmnGetPrinterName(ctx_)));
    EXPECT_TRUE(UiCloseWaitDialog(nullptr, wait));
    EXPECT_FALSE(IsWindow(wait));
}

}  // namespace
