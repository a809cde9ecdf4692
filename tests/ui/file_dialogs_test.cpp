// The settings-file dialogs as a user meets them through the launcher: what each kind
// of file dialog is opened with, where it starts, and what its hook accepts, refuses
// and asks; the folder for intermediate files; the in-use test; the adaptation of
// dialogs to the drawing applications.
#include <filesystem>

#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "common/system/system.h"
#include "tests/ui/page_fixture.h"
#include "ui/dialogs/dlg_drawing_app.h"
#include "ui/dialogs/dlg_files.h"
#include "ui/dialogs/dlg_files_internal.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_settings.h"

namespace {

class FileDialogsTest : public uitest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        CreateDirectoryW(u"C:\\dir", nullptr);
        CreateDirectoryW(u"C:\\S", nullptr);
        // The settings folder that printer set-up makes.
        WCHAR folder[MAX_PATH];
        DlgFolderOf(CmnGetSettingsIniPath(ctx_), folder, MAX_PATH);
        CreateDirectoryW(folder, nullptr);
        plattest::ClearUserLogs();
    }
    int Launch(WORD dialogId) { return UiLaunchDialog(ctx_, UI_LAUNCH_SINGLE, dialogId, nullptr); }
    // The ids of the message boxes shown so far, found by their texts.
    std::vector<UINT> Shown() {
        static const UINT ids[] = {374,   375,   10023, 10024, 10025, 10026, 10027,
                                   10028, 10043, 10049, 10060};
        std::vector<UINT> shown;
        for (const auto& box : plattest::MessageBoxLog()) {
            UINT found = 0;
            for (UINT id : ids) {
                WCHAR text[STG_TEXT_CCH] = {};
                StgLoadUiString(ctx_, id, text, STG_TEXT_CCH, 1);
                if (box.text == text) found = id;
            }
            shown.push_back(found);
        }
        return shown;
    }
    void Remember(LPCWSTR key, LPCWSTR folder) {
        CmnIniWriteString(CmnGetPrinterName(ctx_), key, folder, CmnGetSettingsIniPath(ctx_));
    }
    std::u16string Remembered(LPCWSTR key) {
        WCHAR folder[MAX_PATH] = {};
        CmnIniGetString(CmnGetPrinterName(ctx_), key, u"", folder, MAX_PATH, CmnGetSettingsIniPath(ctx_));
        return folder;
    }
    void SaveSettingsFile(LPCWSTR path) { ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, path, 0, ctx_)); }
    void SetListValue(LPCWSTR key, LPCWSTR value) {
        CmnIniWriteString(PrsGetListSection(ctx_), key, value, CmnGetSettingsIniPath(ctx_));
    }
    static bool Exists(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
    SettingsContext* ctx_ = nullptr;
};

// Each kind opens with its flags, filter, title, default extension and hook.
TEST_F(FileDialogsTest, EveryKindOpensWithItsFlagsFilterTitleAndExtension) {
    struct Case {
        WORD dialog;
        bool save;
        DWORD flags;
        UINT filterText, title;
        std::u16string pattern, defExt;
    };
    const Case cases[] = {
        {4001, false, 0x40264, 376, 5002, u"*.qst", u"qst"}, {4002, true, 0x64, 376, 5003, u"*.qst", u"qst"},
        {4003, false, 0x64, 377, 5004, u"*.bmp", u"bmp"},    {4007, false, 0x64, 433, 5008, u"*.qpo", u"qpo"},
        {4008, false, 0x64, 433, 5009, u"*.qpo", u"qpo"},    {4009, true, 0x64, 376, 5010, u"*.qst", u"qst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::vector<std::u16string> seen;  // filter, title, default extension while open
        plattest::QueueFileDialogCancel();
        size_t before = plattest::FileDialogLog().size();
        // The block is read while the dialog runs: the spy sees its WM_INITDIALOG.
        plattest::SetMessageSpy([&](HWND, UINT msg, WPARAM, LPARAM l) {
            if (msg != WM_INITDIALOG || !seen.empty() || !l) return;
            auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(l);
            if (ofn->lStructSize != sizeof(OPENFILENAMEW)) return;
            seen.push_back(std::u16string(ofn->lpstrFilter) + u"|" + (ofn->lpstrFilter + lstrlenW(ofn->lpstrFilter) + 1));
            seen.push_back(ofn->lpstrTitle);
            seen.push_back(ofn->lpstrDefExt ? ofn->lpstrDefExt : u"");
        });
        EXPECT_EQ(Launch(c.dialog), 0);
        plattest::SetMessageSpy({});
        auto log = plattest::FileDialogLog();
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_EQ(log.back().save, c.save);
        EXPECT_EQ(log.back().block.Flags, c.flags);
        EXPECT_EQ(log.back().block.lpfnHook, &DlgFileDialogHook);
        EXPECT_EQ(log.back().block.lCustData, reinterpret_cast<LPARAM>(ctx_));
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0], UiString(ctx_, c.filterText) + u"|" + c.pattern);
        EXPECT_EQ(seen[1], UiString(ctx_, c.title));
        EXPECT_EQ(seen[2], c.defExt);
    }
}

TEST_F(FileDialogsTest, ThePatternMatchesTheLastFourCharactersInEitherCase) {
    DialogRecord* settings = StgFindDialog(ctx_, 4009);
    DialogRecord* overlay = StgFindDialog(ctx_, 4007);
    DialogRecord profile = *StgFindDialog(ctx_, 4003);
    profile.flags = 0x4400;
    struct Case {
        const DialogRecord* dialog;
        std::u16string four;
        int matches;
    };
    for (const Case& c : {Case{settings, u".QST", 1}, Case{settings, u".qSt", 1}, Case{settings, u"xqst", 0},
                          Case{settings, u".qpo", 0}, Case{overlay, u".QPO", 1}, Case{&profile, u".QCM", 1},
                          Case{&profile, u".bmp", 0}}) {
        SCOPED_TRACE(std::string(c.four.begin(), c.four.end()));
        EXPECT_EQ(DlgMatchesFilePattern(c.dialog, c.four.c_str()), c.matches);
    }
    EXPECT_EQ(DlgGetFileKind(&profile), 0x4000);
    EXPECT_EQ(std::u16string(DlgGetFilePattern(&profile)), u"*.qcm");
    EXPECT_EQ(std::u16string(DlgGetLastPathKey(&profile)), u"RefFile2Path");
}

// The folder of a chosen file is remembered per kind, a drive root with its backslash;
// without one a dialog starts in the documents folder, before Vista in the system folder.
TEST_F(FileDialogsTest, TheChosenFolderIsRememberedAndTheFallbackDependsOnTheSystem) {
    DialogRecord* open = StgFindDialog(ctx_, 4001);
    for (auto [path, folder] : {std::pair<LPCWSTR, LPCWSTR>{u"C:\\report.qst", u"C:\\"},
                                std::pair<LPCWSTR, LPCWSTR>{u"C:\\dir\\a.qst", u"C:\\dir"}}) {
        DlgRememberFileFolder(ctx_, open, path);
        EXPECT_EQ(Remembered(u"OpenFilePath"), folder);
    }
    // The overlay save dialog has no key and remembers nothing.
    EXPECT_EQ(DlgGetLastPathKey(StgFindDialog(ctx_, 4007)), nullptr);

    WritePrivateProfileStringW(CmnGetPrinterName(ctx_), u"OpenFilePath", nullptr, CmnGetSettingsIniPath(ctx_));
    auto block = std::make_unique<FileDialogBlock>();
    DlgPrepareFileDialog(ctx_, open, block.get());
    EXPECT_EQ(std::u16string(block->folder), u"C:\\Users\\user\\Documents");
    EXPECT_EQ(std::u16string(block->file), u"*.qst");
    plattest::Profile().major = 5;
    DlgPrepareFileDialog(ctx_, open, block.get());
    EXPECT_EQ(std::u16string(block->folder), u"C:\\Windows\\system32");
}

// A save into a new file: the typed name gets the extension and the current folder,
// the launcher writes the file and the folder is remembered.
TEST_F(FileDialogsTest, SaveAsAddsTheExtensionAndTheFolder) {
    Remember(u"QstSavePath", u"C:\\dir");
    plattest::QueueFileDialogAnswer(u"report");
    EXPECT_EQ(Launch(4009), 1);
    EXPECT_EQ(ctx_->state->fileDialogResult, UI_FILE_SAVE);
    EXPECT_TRUE(Exists(u"C:\\dir\\report.qst"));
    EXPECT_EQ(std::u16string(DlgGetLastChosenFile()), u"C:\\dir\\report.qst");
    EXPECT_EQ(Remembered(u"QstSavePath"), u"C:\\dir");
    EXPECT_TRUE(Shown().empty());
}

// A name whose extension the save dialog replaced is checked as one typed with that
// extension: a file a preset uses or a protected one is refused, another is replaced
// only when the user agrees.
TEST_F(FileDialogsTest, SaveAsChecksANameWithItsReplacedExtensionAsATypedOne) {
    Remember(u"QstSavePath", u"C:\\S");
    for (LPCWSTR file : {u"C:\\S\\user0001.qst", u"C:\\S\\locked.qst", u"C:\\S\\old.qst"}) {
        SaveSettingsFile(file);
        CmnIniWriteString(CmnGetPrinterName(ctx_), u"Mark", u"kept", file);
    }
    CmnIniWriteString(CmnGetPrinterName(ctx_), u"Readonly", u"1", u"C:\\S\\locked.qst");
    SetListValue(u"Count", u"1");
    SetListValue(u"PresetList0", u"C:\\S\\user0001.qst");
    const struct {
        LPCWSTR typed;
        LPCWSTR file;
        std::vector<UINT> shown;
    } cases[] = {
        {u"C:\\S\\user0001.txt", u"C:\\S\\user0001.qst", {10025, 375}},
        {u"locked.txt", u"C:\\S\\locked.qst", {10025, 374}},
        {u"old.txt", u"C:\\S\\old.qst", {10025, 10026}},
    };
    for (const auto& c : cases) {
        plattest::ClearUserLogs();
        plattest::QueueMessageBoxAnswer(IDOK);      // replace the extension
        plattest::QueueMessageBoxAnswer(IDCANCEL);  // and do not overwrite
        plattest::QueueFileDialogAnswer(c.typed);
        plattest::QueueFileDialogCancel();
        EXPECT_EQ(Launch(4009), 0) << testkit::Utf8(c.typed);
        EXPECT_EQ(Shown(), c.shown) << testkit::Utf8(c.typed);
        WCHAR mark[16] = {};
        CmnIniGetString(CmnGetPrinterName(ctx_), u"Mark", u"", mark, 16, c.file);
        EXPECT_EQ(std::u16string(mark), u"kept") << testkit::Utf8(c.file);
    }
}

TEST_F(FileDialogsTest, APathLongerThan258CharactersIsRefused) {
    Remember(u"QstSavePath", u"C:\\dir");
    // "C:\dir\" and ".qst" take 11 characters.
    const std::u16string fits(247, u'n'), tooLong(248, u'n');
    plattest::QueueFileDialogAnswer(tooLong);
    plattest::QueueFileDialogAnswer(fits);
    EXPECT_EQ(Launch(4009), 1);
    EXPECT_EQ(Shown(), (std::vector<UINT>{10024}));
    EXPECT_EQ(std::u16string(DlgGetLastChosenFile()).size(), 258u);
}

// In the open-or-save dialog New refuses a name without a usable last component and
// asks before changing another extension.
TEST_F(FileDialogsTest, NewRefusesAFolderNameAndReplacesAnotherExtension) {
    Remember(u"SaveFilePath", u"C:\\dir");
    plattest::QueueFileDialogEdit(u"C:\\dir\\report");
    plattest::QueueFileDialogButton(5001);
    plattest::QueueFileDialogEdit(u"A.TXT");
    plattest::QueueFileDialogButton(5001);
    plattest::QueueFileDialogButton(5001);
    for (int answer : {IDOK, IDCANCEL, IDOK}) plattest::QueueMessageBoxAnswer(answer);
    EXPECT_EQ(Launch(4002), 1);
    EXPECT_EQ(Shown(), (std::vector<UINT>{10024, 10025, 10025}));
    EXPECT_TRUE(Exists(u"C:\\dir\\A.qst"));
    EXPECT_FALSE(Exists(u"C:\\dir\\A.TXT"));
}

TEST_F(FileDialogsTest, ARefusedNewLeavesNoPendingSave) {
    Remember(u"SaveFilePath", u"C:\\dir");
    SaveSettingsFile(u"C:\\dir\\old.qst");
    plattest::QueueFileDialogEdit(u"old");
    plattest::QueueMessageBoxAnswer(IDCANCEL);  // do not overwrite, twice
    plattest::QueueMessageBoxAnswer(IDCANCEL);
    plattest::QueueFileDialogButton(IDOK);
    plattest::QueueFileDialogButton(IDOK);  // OK again asks again
    plattest::QueueFileDialogCancel();
    EXPECT_EQ(Launch(4002), 0);
    EXPECT_EQ(Shown(), (std::vector<UINT>{10026, 10026}));
}

// Delete: refused for a file a preset uses (however spelled), a protected file and a
// missing one; otherwise confirmed, and the launcher deletes the file.
TEST_F(FileDialogsTest, DeleteChecksUseProtectionAndExistence) {
    Remember(u"SaveFilePath", u"C:\\S");
    SaveSettingsFile(u"C:\\S\\user0001.qst");
    SaveSettingsFile(u"C:\\S\\locked.qst");
    SaveSettingsFile(u"C:\\S\\free.qst");
    CmnIniWriteString(CmnGetPrinterName(ctx_), u"Readonly", u"1", u"C:\\S\\locked.qst");
    SetListValue(u"Count", u"1");
    SetListValue(u"PresetList0", u"C:\\S\\user0001.qst");
    for (LPCWSTR name : {u"c:\\s\\USER0001.QST", u"locked", u"missing"}) {
        plattest::QueueFileDialogEdit(name);
        plattest::QueueFileDialogButton(5003);
    }
    plattest::QueueFileDialogEdit(u"free");
    plattest::QueueMessageBoxAnswer(IDOK);
    plattest::QueueFileDialogButton(5003);
    EXPECT_EQ(Launch(4002), 1);
    EXPECT_EQ(Shown(), (std::vector<UINT>{375, 374, 10027, 10028}));
    EXPECT_EQ(ctx_->state->fileDialogResult, UI_FILE_DELETE);
    EXPECT_FALSE(Exists(u"C:\\S\\free.qst"));
    EXPECT_TRUE(Exists(u"C:\\S\\user0001.qst"));
    // No mark is left behind.
    EXPECT_EQ(CmnIniGetInt(u"VDLX", u"USED", 7, u"C:\\S\\user0001.qst"), 0u);
}

// The in-use test marks only files that exist and finds a listed file by any spelling.
TEST_F(FileDialogsTest, TheInUseTestFindsAListedFileAndCreatesNone) {
    SaveSettingsFile(u"C:\\S\\user0001.qst");
    SaveSettingsFile(u"C:\\S\\other.qst");
    SetListValue(u"Count", u"2");
    SetListValue(u"PresetList0", u"C:\\S\\user0001.qst");
    SetListValue(u"PresetList1", u"C:\\S\\gone.qst");
    EXPECT_EQ(DlgIsListedSettingsFile(ctx_, u"c:\\s\\USER0001.QST"), 1);
    EXPECT_EQ(DlgIsListedSettingsFile(ctx_, u"C:\\S\\other.qst"), 0);
    EXPECT_EQ(DlgIsListedSettingsFile(ctx_, u"C:\\S\\gone.qst"), 0);
    EXPECT_FALSE(Exists(u"C:\\S\\gone.qst"));
    EXPECT_EQ(CmnIniGetInt(u"VDLX", u"USED", 7, u"C:\\S\\user0001.qst"), 0u);
}

// Several files in the open dialog: no more than 16 presets may result; each file is
// read on trial, the settings come back, and the files return after their folder.
TEST_F(FileDialogsTest, SeveralFilesAreCheckedAgainstThePresetLimit) {
    Remember(u"OpenFilePath", u"C:\\dir");
    for (LPCWSTR preset : {u"C:\\dir\\A.qst", u"C:\\dir\\B.qst"})
        ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, preset, 4, ctx_));
    SetListValue(u"Count", u"14");
    plattest::QueueFileDialogAnswer(u"A B C");
    plattest::QueueFileDialogAnswer(u"A B");
    EXPECT_NE(Launch(4001), 0);
    EXPECT_EQ(Shown(), (std::vector<UINT>{10049}));
    EXPECT_EQ(std::u16string(DlgGetLastChosenFile()), u"C:\\dir A.qst B.qst");
    EXPECT_EQ(DlgGetLastFileOffset(), 7);
}

TEST_F(FileDialogsTest, AStampImageMustBeABitmapFile) {
    Remember(u"RefFilePath", u"C:\\dir");
    auto bitmap = [](LPCWSTR path, BYTE headerSize) {
        BYTE bytes[54] = {'B', 'M'};
        bytes[14] = headerSize;
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        ::WriteFile(file, bytes, DWORD(sizeof bytes), &written, nullptr);
        CloseHandle(file);
    };
    bitmap(u"C:\\dir\\old.bmp", 12);
    bitmap(u"C:\\dir\\new.bmp", 40);
    plattest::QueueFileDialogAnswer(u"old");
    plattest::QueueFileDialogAnswer(u"new");
    EXPECT_EQ(Launch(4003), 1);
    EXPECT_EQ(Shown(), (std::vector<UINT>{10043}));
    EXPECT_EQ(std::u16string(DlgGetLastChosenFile()), u"C:\\dir\\new.bmp");
    EXPECT_EQ(Remembered(u"RefFilePath"), u"C:\\dir");
}

TEST_F(FileDialogsTest, AnOverlayToSaveGetsItsExtensionAndAsksBeforeReplacing) {
    SaveSettingsFile(u"C:\\dir\\ovl.qpo");
    plattest::QueueMessageBoxAnswer(IDOK);  // 10060: take "qpo"
    plattest::QueueMessageBoxAnswer(IDOK);  // 10026: replace
    plattest::QueueFileDialogAnswer(u"C:\\dir\\ovl.txt");
    EXPECT_EQ(Launch(4007), 1);
    EXPECT_EQ(Shown(), (std::vector<UINT>{10060, 10026}));
    WCHAR text[STG_TEXT_CCH] = {};
    StgReadItemText(ctx_, StgFindItem(ctx_, 953), text);
    EXPECT_EQ(std::u16string(text), u"C:\\dir\\ovl.qpo");
}

// The folder for intermediate files: where the dialog starts, and what OK stores.
TEST_F(FileDialogsTest, TheSpoolFolderStartsInTheTemporaryFolder) {
    DialogRecord* choice = StgFindDialog(ctx_, 4015);
    auto block = std::make_unique<FileDialogBlock>();
    DlgPrepareFileDialog(ctx_, choice, block.get());
    EXPECT_EQ(std::u16string(block->folder), u"C:\\Windows");  // no "temp" folder
    CreateDirectoryW(u"C:\\Windows\\temp", nullptr);
    DlgPrepareFileDialog(ctx_, choice, block.get());
    EXPECT_EQ(std::u16string(block->folder), u"C:\\Windows\\temp");
    EXPECT_EQ(block->file[0], 0);
    EXPECT_EQ(block->ofn.nFilterIndex, 0u);
    EXPECT_EQ(StgGetItemValue(ctx_, 1106, nullptr), 0u);
    // Both places now hold an empty value.
    WCHAR value[8] = {u'x'};
    EXPECT_TRUE(CmnRegReadDrvValue(u"SpoolDirectory", value, sizeof value));
    EXPECT_EQ(value[0], 0);
}

TEST_F(FileDialogsTest, OkStoresTheSpoolFolderForThisOrAllPrinters) {
    CreateDirectoryW(u"C:\\Windows\\temp", nullptr);
    CreateDirectoryW(u"C:\\spool", nullptr);
    auto printerValue = [&](DWORD* bytes) {
        WCHAR value[64] = {};
        DWORD type = 0;
        *bytes = 0;
        GetPrinterDataW(ctx_->printer, const_cast<LPWSTR>(u"SpoolDirectory"), &type, reinterpret_cast<BYTE*>(value),
                        sizeof value, bytes);
        return std::u16string(value);
    };
    // This printer, the temporary folder: an empty value of 2 bytes.
    plattest::QueueFileDialogAnswer(u"");
    EXPECT_EQ(Launch(4015), 0);
    DWORD bytes = 0;
    EXPECT_EQ(printerValue(&bytes), u"");
    EXPECT_EQ(bytes, 2u);
    // All printers (the box checked), another folder typed and opened first.
    plattest::QueueFileDialogButton(2897);
    plattest::QueueFileDialogAnswer(u"C:\\spool");
    plattest::QueueFileDialogAnswer(u"");
    EXPECT_EQ(Launch(4015), 0);
    WCHAR value[64] = {};
    EXPECT_TRUE(CmnRegReadDrvValue(u"SpoolDirectory", value, sizeof value - 2));
    EXPECT_EQ(std::u16string(value), u"C:\\spool");
    EXPECT_EQ(printerValue(&bytes), u"");
}

TEST_F(FileDialogsTest, ASpoolFolderWithoutTheRightsOrThroughALinkIsRefused) {
    CreateDirectoryW(u"C:\\spool", nullptr);
    // A folder reached through a link.
    std::filesystem::create_directory_symlink(plattest::HostPath(u"C:\\spool"), plattest::HostPath(u"C:\\linked"));
    EXPECT_EQ(DlgWriteSpoolFolder(ctx_, u"C:\\linked", 0), DWORD(ERROR_CANT_RESOLVE_FILENAME));
    EXPECT_EQ(DlgWriteSpoolFolder(ctx_, u"C:\\nowhere", 0), DWORD(ERROR_PATH_NOT_FOUND));
    plattest::Profile().admin = false;
    EXPECT_EQ(DlgWriteSpoolFolder(ctx_, u"C:\\spool", 1), DWORD(ERROR_ACCESS_DENIED));
    WCHAR value[64] = {};
    EXPECT_FALSE(CmnRegReadDrvValue(u"SpoolDirectory", value, sizeof value - 2) && value[0]);
    EXPECT_EQ(DlgWriteSpoolFolder(ctx_, u"C:\\spool", 0), 0u);
}

// While a window of the drawing application exists, a dialog's children run on their
// class procedures.
TEST_F(FileDialogsTest, TheDrawingApplicationGetsPlainControls) {
    HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD, 0, 0, 50, 12, dialog, nullptr, nullptr, nullptr);
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExW(nullptr, u"Edit", &info));
    static WNDPROC editProc = info.lpfnWndProc;
    WNDPROC own = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return CallWindowProcW(editProc, h, m, w, l); };
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    DlgAdaptToDrawingApp(ctx_, dialog);
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(own));

    WNDCLASSEXW app{};
    app.cbSize = sizeof app;
    app.lpfnWndProc = DefWindowProcW;
    app.lpszClassName = u"CorelDRAW 9.0";
    ASSERT_TRUE(RegisterClassExW(&app));
    HWND running = CreateWindowExW(0, u"CorelDRAW 9.0", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DlgAdaptToDrawingApp(ctx_, dialog);
    EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(info.lpfnWndProc));
    DestroyWindow(running);
    DestroyWindow(dialog);
    UnregisterClassW(u"CorelDRAW 9.0", nullptr);
}

TEST_F(FileDialogsTest, ACustomPaperIsMetricOnlyInMillimetres) {
    struct Case {
        uint64_t unit, paper;
        int metric;
    };
    // Display unit 0 is 0.1 mm, 1 is 0.01 inch; paper 256 is a user-defined size.
    for (const Case& c : {Case{0, 256, 1}, Case{1, 256, 0}, Case{0, 9, 0}}) {
        StgSetItemValue(ctx_, QDV_qdmDspUnit, c.unit);
        StgSetItemValue(ctx_, 8, c.paper);
        EXPECT_EQ(DlgIsMetricCustomPaper(ctx_), c.metric) << c.unit << " " << c.paper;
    }
}

}  // namespace
