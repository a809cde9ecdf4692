// The job type dialog 1019: the character and paste filters of its fields, the job
// merge file check, the password re-entry on OK and the focus after a conflict message.
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/model_text.h"
#include "tests/ui/page_fixture.h"
#include "tests/ui/text_dialog_fixture.h"
#include "ui/dialogs/dlg_job_type.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/setup/inst_printer_data.h"

namespace {

using uitest::PageTest;

// The tests drive the job type dialog in two ways. Some hand single messages straight to
// DlgHandleJobTypeDialog and read its answer; others run the modal dialog through RunDialog, whose
// callback plays the user. The fixture installs JobHook as the dispatcher, so a running dialog
// reaches the same handler, and keeps the context and dialog record that the tests share. Outcomes
// are read from the stored items, the message box log, and the focus and texts captured while the
// window is still open.
constexpr WORD kJobType = 1019;
constexpr WORD kReentry = 4005;
constexpr WORD kPassword = 2245;
constexpr WORD kReentryField = 2527;
constexpr WORD kUserId = 2241;

// Feature module 9's dispatcher as far as dialog 1019 goes.
int JobHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam,
            LPARAM lParam, void*) {
    // The re-entry dialog passes through here too while a test runs; 0 leaves its messages, and
    // those without a dialog, unhandled.
    if (!dialog || dialog->id != kJobType) return 0;
    return DlgHandleJobTypeDialog(ctx, dialog, control, message, wParam, lParam);
}

class JobTypeTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        UiSetCommonServices();
        // Static storage keeps the table valid after SetUp returns, while the test bodies run. The
        // zero initializer leaves the module's other entries empty.
        static FeatureModule module[1] = {};
        module[0].dialogHook = &JobHook;
        ExtSetModuleTableForTest(module, 1);
        ctx_ = UiContext();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests use
        // ctx_ and dialog_ unchecked.
        ASSERT_NE(ctx_, nullptr);
        dialog_ = StgFindDialog(ctx_, kJobType);
        ASSERT_NE(dialog_, nullptr);
        // Cleared last, so that the box counts in the tests leave out anything logged while the
        // context was opened.
        plattest::ClearUserLogs();
    }
    void TearDown() override {
        CmnSetUiServices(nullptr);
        PageTest::TearDown();
    }
    // What the hook answers for a message to a control of dialog 1019.
    int Offer(WORD controlId, UINT message, WPARAM wParam = 0) {
        // Only the id is filled in, which is all these messages need to pick the field's rule. The
        // answer 1 means the message was consumed, 0 that it goes on to the control.
        ControlRecord control{};
        control.controlId = controlId;
        return DlgHandleJobTypeDialog(ctx_, dialog_, &control, message, wParam, 0);
    }
    std::u16string ItemText(WORD id) {
        WCHAR text[STG_TEXT_CCH] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, id), text);
        return text;
    }
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : plattest::MessageBoxLog()) texts.push_back(box.text);
        return texts;
    }
    // The dialog's context anew, on a model written anew.
    void ReopenWith(const std::string& model) {
        // The old contexts and both caches go before the model is written, so that the new context
        // is built from the new text. The list is emptied so that no released pointer stays in it.
        // Pointers a test took from the old context are dead afterwards, which is why ctx_ and
        // dialog_ are both fetched again.
        for (SettingsContext* ctx : open_) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        open_.clear();
        StgFlushContextCache(1);
        MdlFreeModelCache();
        WriteModel(model);
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        dialog_ = StgFindDialog(ctx_, kJobType);
        ASSERT_NE(dialog_, nullptr);
    }
    std::u16string Ini() { return CmnGetSettingsIniPath(ctx_); }
    std::u16string WindowsFolder() {
        WCHAR folder[MAX_PATH] = {};
        InstGetWindowsFolder(folder, MAX_PATH);
        return folder;
    }

    SettingsContext* ctx_ = nullptr;
    DialogRecord* dialog_ = nullptr;
};

TEST_F(JobTypeTest, PastesAndCharactersOfTheFields) {
    // The long rows pin how far each field looks. With 16 x's the quote is character 17: field
    // 2423 lets it pass, so it judges 16 characters, while 2532 still sees it. Field 3107 passes a
    // quote at character 18, and 2243 drops one at 65 but passes one at 66.
    struct Case {
        WORD control;
        std::string clipboard;
        // The hook's expected answer: 1 swallows the whole paste, not just the offending
        // character.
        int dropped;
    } cases[] = {
        // The user id takes letters and digits only, judged by its first 8 bytes.
        {kUserId, "ABC123", 0},
        {kUserId, "ABC-123", 1},
        {kUserId, "ABCDEFGH-X", 0},
        {kUserId, "AB CD", 1},
        // Nothing is pasted into a password.
        {2245, "secret", 1},
        {2533, "secret", 1},
        {3060, "secret", 1},
        {3108, "secret", 1},
        // A name takes no double quote within what it holds.
        {2423, "own\"er", 1},
        {2423, "owner", 0},
        {2423, std::string(16, 'x') + "\"", 0},
        {2532, std::string(16, 'x') + "\"", 1},
        {3107, std::string(17, 'x') + "\"", 0},
        {2243, std::string(64, 'x') + "\"", 1},
        {2243, std::string(65, 'x') + "\"", 0},
        // Other fields are left to their kinds.
        {2419, "\"", 0},
    };
    for (const Case& c : cases) {
        uitest::SetClipboardBytes(c.clipboard);
        EXPECT_EQ(Offer(c.control, WM_PASTE), c.dropped) << c.control << " " << c.clipboard;
    }
    // A clipboard that cannot be opened lets the paste through.
    uitest::SetClipboardBytes("ABC-123");
    // The clipboard holds text that was refused above, so the 0 can only come from the failed
    // open.
    plattest::FailCall("OpenClipboard", ERROR_ACCESS_DENIED);
    EXPECT_EQ(Offer(kUserId, WM_PASTE), 0);
    plattest::ClearFailedCalls();

    // The name fields refuse a typed quote as well; for WM_CHAR the character travels in wParam.
    for (WORD name : {2423, 2532, 2243, 3058, 3059, 3107}) {
        EXPECT_EQ(Offer(name, WM_CHAR, '"'), 1) << name;
        EXPECT_EQ(Offer(name, WM_CHAR, 'a'), 0) << name;
    }
    // The quote rule belongs to the name fields: the hook does not consume this character for the
    // user id.
    EXPECT_EQ(Offer(kUserId, WM_CHAR, '"'), 0);
}

TEST_F(JobTypeTest, MergeFileNameAndFolder) {
    std::u16string folder = WindowsFolder() + u"\\Temp\\Qmp";
    // The folder does not exist yet, which counts as no conflict.
    EXPECT_EQ(DlgCheckJobMergeFile(ctx_, u"a.b"), 0u);
    MakeDirs(folder);
    WriteFile(folder + u"\\a.b.qmp", "job");
    // The extension is added to the whole name, not put in place of ".b": "a.b" becomes "a.b.qmp".
    // That is why "a" below finds no file.
    EXPECT_EQ(DlgCheckJobMergeFile(ctx_, u"a.b"), 10050u);
    EXPECT_EQ(DlgCheckJobMergeFile(ctx_, u"a"), 0u);
    EXPECT_EQ(DlgCheckJobMergeFile(ctx_, u""), 0u);
    // Each character is tried alone after a valid letter, so a failure names the one that slipped
    // through.
    for (char16_t c : std::u16string(u"\\/\":;,*?<>|")) {
        std::u16string name = u"a";
        name += c;
        EXPECT_EQ(DlgCheckJobMergeFile(ctx_, name.c_str()), 10051u) << char(c);
    }
    // The drive of the Windows folder, and an extension of the printer's own.
    std::u16string section = CmnGetPrinterName(ctx_);
    std::u16string ini = Ini();
    // WritePrivateProfileStringW creates a missing file but not a missing folder.
    MakeDirs(ini.substr(0, ini.rfind(u'\\')));
    WritePrivateProfileStringW(section.c_str(), u"DrvDefJobMergePath", u"<OSDRIVE>\\Jobs", Ini().c_str());
    WritePrivateProfileStringW(section.c_str(), u"DrvDefJobMergeFileExt", u"jm", Ini().c_str());
    WCHAR expanded[MAX_PATH];
    DlgGetJobMergeFolder(ctx_, expanded, MAX_PATH);
    // The first two characters of the Windows folder are the drive letter and its colon, which
    // replace <OSDRIVE>.
    EXPECT_EQ(std::u16string(expanded), WindowsFolder().substr(0, 2) + u"\\Jobs");
    MakeDirs(WindowsFolder().substr(0, 2) + u"\\Jobs");
    // The extension is stored without its dot, so "a.b" and "jm" give "a.b.jm".
    WriteFile(WindowsFolder().substr(0, 2) + u"\\Jobs\\a.b.jm", "job");
    EXPECT_EQ(DlgCheckJobMergeFile(ctx_, u"a.b"), 10050u);
    // A path without the placeholder comes back unchanged. The context is not reopened after the
    // write, so the folder is read from the ini file on each call.
    WritePrivateProfileStringW(section.c_str(), u"DrvDefJobMergePath", u"D:\\Merge", Ini().c_str());
    DlgGetJobMergeFolder(ctx_, expanded, MAX_PATH);
    EXPECT_EQ(std::u16string(expanded), u"D:\\Merge");
}

TEST_F(JobTypeTest, OkWithoutAPasswordChangeAsksForNoReentry) {
    StgSetItemValue(ctx_, QDV_qdmPrnMethod, 1);
    bool reentry = false;
    INT_PTR result = RunDialog(ctx_, kJobType, [&](HWND dialog, int) {
        // The callback sees whichever dialog is waiting, so the re-entry dialog is told apart by a
        // field of its own. It is cancelled here so that an unexpected one fails the test instead
        // of leaving it waiting.
        if (GetDlgItem(dialog, kReentryField)) {
            reentry = true;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        // A picture of the dialog for people to look at.
        EXPECT_TRUE(plattest::CaptureWindow(dialog, testkit::BuildDir() + "/job_type_dialog.png"));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(reentry);
}

TEST_F(JobTypeTest, PasswordTypedTwice) {
    StgSetItemValue(ctx_, QDV_qdmPrnMethod, 1);
    // The first entry is "pw12" in each row. Typing "pw12" again confirms it, "pw13" brings the
    // mismatch message, and cancelling rejects it without a message.
    struct Case {
        std::u16string again;  // empty: the re-entry is cancelled
        INT_PTR result;
        std::u16string password;
        size_t boxes;
    } cases[] = {
        {u"pw12", IDOK, u"pw12", 0},
        {u"pw13", IDCANCEL, u"", 1},
        {u"", IDCANCEL, u"", 0},
    };
    for (const Case& c : cases) {
        // The accepted row leaves "pw12" stored. Without this reset the next row would type the
        // same password and start from a different state.
        StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_qdmJOBPassword), u"");
        plattest::ClearUserLogs();
        // A set of windows, because the callback can run more than once for the same dialog; its
        // size counts the dialogs, not the calls.
        std::set<HWND> reentries;
        std::u16string shown;
        HWND focus = nullptr, field = nullptr;
        INT_PTR result = RunDialog(ctx_, kJobType, [&](HWND dialog, int step) {
            if (GetDlgItem(dialog, kReentryField)) {
                reentries.insert(dialog);
                if (c.again.empty()) {
                    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                } else {
                    uitest::TypeThenOk(dialog, kReentryField, c.again);
                }
                return;
            }
            // Typing and clicking are separate steps, so the text is in the field before OK is
            // judged. A later step means that OK did not close the dialog.
            if (step < 2) {
                if (step == 0) plattest::Type(GetDlgItem(dialog, kPassword), u"pw12");
                // A person clicks OK.
                if (step == 1) plattest::Click(GetDlgItem(dialog, IDOK));
                return;
            }
            // The dialog stayed open: what it shows, then Cancel.
            field = GetDlgItem(dialog, kPassword);
            shown = plattest::WindowText(field);
            // Focus and text must be taken before Cancel is posted, since they are gone once the
            // dialog closes.
            focus = GetFocus();
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        std::string label = testkit::Utf8(c.again);
        EXPECT_EQ(reentries.size(), 1u) << label;
        EXPECT_EQ(result, c.result) << label;
        EXPECT_EQ(plattest::MessageBoxLog().size(), c.boxes) << label;
        if (c.boxes) {
            EXPECT_EQ(Boxes()[0], UiString(ctx_, 10034)) << label;
        }
        // A rejected password is wiped from the field and the focus returns there, ready for a new
        // entry.
        if (c.result == IDCANCEL) {
            EXPECT_EQ(shown, u"") << label;
            EXPECT_EQ(focus, field) << label;
        }
        if (c.result == IDOK) {
            EXPECT_EQ(ItemText(QDV_qdmJOBPassword), c.password) << label;
            // The settings written for the printer and its user keep no password.
            StgSaveDefaultSection(ctx_);
            PrsSaveSettingsIni(ctx_->printer, (DriverFolder() + u"saved.ini").c_str(), 0, ctx_);
            EXPECT_TRUE(uitest::SettingsFilesHolding(root_, "pw12").empty()) << label;
        }
        // The re-entered text is not kept, and nothing waits for a re-entry.
        EXPECT_EQ(ItemText(QDV_wdmPasswordConfirm), u"") << label;
        // The change flag must be cleared on all three outcomes; left set, it would still call for
        // a re-entry.
        EXPECT_EQ(StgGetChangeWord(ctx_) & DLG_CHANGE_JOB_PASSWORD, 0u) << label;
    }
}

TEST_F(JobTypeTest, ReentryThatCannotOpenCountsAsCancelled) {
    // Fail closed: a re-entry dialog the launcher cannot open never confirms.
    StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_wdmPasswordConfirm), u"pw12");
    EXPECT_EQ(DlgConfirmByReentry(ctx_, 9999, QDV_wdmPasswordConfirm, u"pw12", nullptr), DLG_REENTRY_CANCELLED);
    // The module is unloaded before its file is removed, so that the launcher has neither a loaded
    // copy nor a file to open the dialog from.
    StgUnloadUiResourceDll(ctx_);
    std::filesystem::remove(Host(DriverFolder() + u"VDLXUIUS.dll"));
    // Filled again so that the second failure also starts from a matching text, which must be gone
    // afterwards.
    StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_wdmPasswordConfirm), u"pw12");
    EXPECT_EQ(DlgConfirmByReentry(ctx_, kReentry, QDV_wdmPasswordConfirm, u"pw12", nullptr), DLG_REENTRY_CANCELLED);
    EXPECT_EQ(ItemText(QDV_wdmPasswordConfirm), u"");
}

TEST_F(JobTypeTest, MergeFileThatExistsKeepsTheDialogOpen) {
    // The demo printer has no merge job type and hides the merge file's field: a printer of
    // its own has one (job type 5) and shows the field for it.
    std::string model = DemoModelWith("*Exclusive: { QDV_qdmMergeFileName NoJobTypeOfThisPrinter ",
                                      "*Judge 399=NotMergePrint: QDV_qdmPrnMethod != IDS_PRNMETHOD_METHOD5\n"
                                      "*Exclusive: { QDV_qdmMergeFileName NotMergePrint ");
    ASSERT_TRUE(testkit::AddMissingOptions(model, "QDV_qdmPrnMethod",
                                           "*QDV_qdmPrnMethod IDS_PRNMETHOD_METHOD5: \"@PJL SET JOBTYPE=MERGE<0D0A>\"\n"));
    // This must come before the item is set, because it replaces ctx_ and its values.
    ReopenWith(model);
    StgSetItemValue(ctx_, QDV_qdmPrnMethod, 5);
    ASSERT_EQ(StgGetItemValue(ctx_, QDV_qdmPrnMethod, nullptr), 5u);
    std::u16string folder = WindowsFolder() + u"\\Temp\\Qmp";
    MakeDirs(folder);
    WriteFile(folder + u"\\taken.qmp", "job");
    HWND focus = nullptr, field = nullptr;
    INT_PTR result = RunDialog(ctx_, kJobType, [&](HWND dialog, int step) {
        if (step == 0) {
            // Setting the text directly sends no WM_CHAR or WM_PASTE, so the field filters play no
            // part and only the check on OK is tested.
            SetDlgItemTextW(dialog, 2243, u"taken");
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            return;
        }
        field = GetDlgItem(dialog, 2243);
        focus = GetFocus();
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The number DlgCheckJobMergeFile returns for an existing file is also the id of the message
    // shown.
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{UiString(ctx_, 10050)});
    EXPECT_EQ(focus, field);
}

TEST_F(JobTypeTest, ConflictFocus) {
    StgSetItemValue(ctx_, QDV_qdmPrnMethod, 1);
    // The password is put in both the stored item and, below, the edit field, so that the test can
    // tell whether each one is cleared.
    StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_qdmJOBPassword), u"pw12");
    std::u16string afterUserId, afterOther;
    HWND focusUserId = nullptr, focusOther = nullptr, userId = nullptr, password = nullptr;
    RunDialog(ctx_, kJobType, [&](HWND dialog, int) {
        userId = GetDlgItem(dialog, kUserId);
        password = GetDlgItem(dialog, kPassword);
        SetWindowTextW(password, u"pw12");
        // Key 313 names message 10003 (about the user id), key 321 message 10009.
        EXPECT_EQ(DlgHandleJobTypeDialog(ctx_, dialog_, nullptr, WM_APP + 7, 313, 0), 1);
        focusUserId = GetFocus();
        afterUserId = plattest::WindowText(password);
        EXPECT_EQ(DlgHandleJobTypeDialog(ctx_, dialog_, nullptr, WM_APP + 7, 321, 0), 1);
        focusOther = GetFocus();
        afterOther = plattest::WindowText(password);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(focusUserId, userId);
    EXPECT_EQ(afterUserId, u"pw12");
    EXPECT_EQ(focusOther, password);
    EXPECT_EQ(afterOther, u"");
    // Clearing reaches the stored item too, not only the visible field.
    EXPECT_EQ(ItemText(QDV_qdmJOBPassword), u"");
}

TEST_F(JobTypeTest, TextsTypedSetTheAnsiCharset) {
    StgSetItemValue(ctx_, QDV_qdmPrnMethod, 3);
    // A starting value other than the expected code, so that the final check shows that entering a
    // text changed it.
    StgSetItemValue(ctx_, QDV_qdmCharSet, 0xFFFF);
    RunDialog(ctx_, kJobType, [&](HWND dialog, int) {
        SetDlgItemTextW(dialog, 2423, u"owner");
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmCharSet, nullptr), uint64_t(StgGetAnsiCharsetCode()));
}

}  // namespace
