// The old-style common file dialogs played by the script: the template and the
// hook, the dialog's own processing of OK (filters, folders, one or several files),
// Cancel and the extended errors.
#include "tests/platform/user/window_fixture.h"

namespace wintest {
namespace {

// What the hook saw and what it does: it refuses OK a given number of times, and on
// a change of file type puts "*.*" into the edit and presses OK itself.
struct HookScript {
    LPARAM initParam = 0;
    LPARAM custData = 0;
    std::vector<std::u16string> okTexts;  // the edit at every OK the hook saw
    std::vector<std::vector<std::u16string>> folderLines;  // the folder list at every OK
    int refusals = 0;
    bool reenter = false;
};
HookScript* g_hook = nullptr;

UINT_PTR CALLBACK Hook(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_INITDIALOG) {
        g_hook->initParam = l;
        g_hook->custData = reinterpret_cast<OPENFILENAMEW*>(l)->lCustData;
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(w) == IDOK) {
        WCHAR buf[260];
        GetDlgItemTextW(h, edt1, buf, 260);
        g_hook->okTexts.push_back(buf);
        g_hook->folderLines.push_back(plattest::Items(GetDlgItem(h, lst2)));
        if (g_hook->refusals > 0) {
            --g_hook->refusals;
            return TRUE;
        }
    }
    if (LOWORD(w) == cmb1 && HIWORD(w) == CBN_SELCHANGE && g_hook->reenter) {
        SetDlgItemTextW(h, edt1, u"*.*");
        SendMessageW(h, WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    return FALSE;
}

class FileDialogs : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        CreateDirectoryW(u"C:\\dir", nullptr);
        CreateDirectoryW(u"C:\\dir\\sub", nullptr);
        g_hook = &hook_;
    }
    OPENFILENAMEW Block(DWORD flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY) {
        OPENFILENAMEW o{};
        o.lStructSize = sizeof o;
        o.hInstance = DialogModule();
        o.lpstrFile = file_;
        o.nMaxFile = 1025;
        o.lpstrInitialDir = u"C:\\dir";
        o.lpstrFilter = u"Settings\0*.qst\0All\0*.*\0";
        o.nFilterIndex = 1;
        o.lpstrDefExt = u"qst";
        o.Flags = flags;
        o.lpTemplateName = MAKEINTRESOURCEW(300);
        o.lpfnHook = &Hook;
        o.lCustData = 99;
        return o;
    }
    HookScript hook_;
    WCHAR file_[1025] = u"*.qst";
};

TEST_F(FileDialogs, AWildcardFiltersAndANameClosesWithTheFullPath) {
    OPENFILENAMEW o = Block();
    plattest::QueueFileDialogAnswer(u"*.qst");
    plattest::QueueFileDialogAnswer(u"a.qst");
    ASSERT_TRUE(GetOpenFileNameW(&o));
    EXPECT_EQ(hook_.initParam, reinterpret_cast<LPARAM>(&o));
    EXPECT_EQ(hook_.custData, 99);
    EXPECT_EQ(hook_.okTexts, (std::vector<std::u16string>{u"*.qst", u"a.qst"}));
    EXPECT_EQ(hook_.folderLines[0], (std::vector<std::u16string>{u"C:\\", u"dir"}));
    EXPECT_EQ(std::u16string(file_), u"C:\\dir\\a.qst");
    EXPECT_EQ(o.nFileOffset, 7);
    EXPECT_EQ(o.nFileExtension, 9);
    ASSERT_EQ(plattest::FileDialogLog().size(), 1u);
    EXPECT_FALSE(plattest::FileDialogLog()[0].save);
}

TEST_F(FileDialogs, TheHookRefusesAndTheNextAnswerIsTaken) {
    hook_.refusals = 1;
    OPENFILENAMEW o = Block();
    plattest::QueueFileDialogAnswer(u"first");
    plattest::QueueFileDialogAnswer(u"report");
    plattest::QueueFileDialogAnswer(u"left for the next dialog");
    ASSERT_TRUE(GetSaveFileNameW(&o));
    EXPECT_EQ(hook_.okTexts, (std::vector<std::u16string>{u"first", u"report"}));
    EXPECT_EQ(std::u16string(file_), u"C:\\dir\\report.qst");
    EXPECT_TRUE(plattest::FileDialogLog()[0].save);
    // The step left over answers the next dialog.
    ASSERT_TRUE(GetSaveFileNameW(&o));
    EXPECT_EQ(std::u16string(file_), u"C:\\dir\\left for the next dialog.qst");
}

TEST_F(FileDialogs, SeveralNamesComeBackAfterTheFolder) {
    struct Case {
        LPCWSTR folder;
        std::u16string edit;
        std::u16string file;
        WORD offset;
    };
    for (const Case& c : {Case{u"C:\\dir", u"A.QST B.QST", u"C:\\dir A.QST B.QST", 7},
                          Case{u"C:\\", u"A.QST  B.QST", u"C:\\ A.QST B.QST", 4}}) {
        SCOPED_TRACE(std::string(c.edit.begin(), c.edit.end()));
        OPENFILENAMEW o = Block(OFN_NOLONGNAMES | OFN_ALLOWMULTISELECT | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK |
                                OFN_HIDEREADONLY);
        o.lpstrInitialDir = c.folder;
        plattest::QueueFileDialogAnswer(c.edit);
        ASSERT_TRUE(GetOpenFileNameW(&o));
        EXPECT_EQ(std::u16string(file_), c.file);
        EXPECT_EQ(o.nFileOffset, c.offset);
    }
    // Without the multi-select flag the blank is part of one name.
    OPENFILENAMEW o = Block();
    plattest::QueueFileDialogAnswer(u"A B");
    ASSERT_TRUE(GetOpenFileNameW(&o));
    EXPECT_EQ(std::u16string(file_), u"C:\\dir\\A B.qst");
}

TEST_F(FileDialogs, AFolderNameOpensTheFolder) {
    OPENFILENAMEW o = Block();
    plattest::QueueFileDialogAnswer(u"sub");
    plattest::QueueFileDialogAnswer(u"x");
    plattest::QueueFileDialogAnswer(u"..\\..");
    plattest::QueueFileDialogAnswer(u"\\dir\\y.txt");
    ASSERT_TRUE(GetSaveFileNameW(&o));
    EXPECT_EQ(hook_.folderLines[1], (std::vector<std::u16string>{u"C:\\", u"dir", u"sub"}));
    EXPECT_EQ(std::u16string(file_), u"C:\\dir\\sub\\x.qst");
    ASSERT_TRUE(GetSaveFileNameW(&o));
    EXPECT_EQ(hook_.folderLines[3], (std::vector<std::u16string>{u"C:\\"}));
    EXPECT_EQ(std::u16string(file_), u"C:\\dir\\y.txt");
    EXPECT_EQ(o.nFileOffset, 7);
}

TEST_F(FileDialogs, StepsActOnTheTemplateControls) {
    OPENFILENAMEW o = Block();
    o.lpstrInitialDir = u"C:\\dir\\sub";
    plattest::QueueFileDialogFolderLine(1);
    plattest::QueueFileDialogType(1);
    plattest::QueueFileDialogEdit(u"b");
    plattest::QueueFileDialogButton(IDOK);
    ASSERT_TRUE(GetOpenFileNameW(&o));
    // The folder line was only selected: the folder stayed.
    EXPECT_EQ(std::u16string(file_), u"C:\\dir\\sub\\b.qst");
    EXPECT_EQ(o.nFilterIndex, 2u);
}

TEST_F(FileDialogs, TheHookMayPressOkFromItsOwnCommand) {
    hook_.reenter = true;
    OPENFILENAMEW o = Block();
    plattest::QueueFileDialogType(1);
    plattest::QueueFileDialogAnswer(u"c.qst");
    ASSERT_TRUE(GetOpenFileNameW(&o));
    // The nested OK filtered with "*.*" and left the dialog open.
    EXPECT_EQ(hook_.okTexts, (std::vector<std::u16string>{u"*.*", u"c.qst"}));
    EXPECT_EQ(std::u16string(file_), u"C:\\dir\\c.qst");
}

TEST_F(FileDialogs, CancelAndFailuresAnswerZero) {
    OPENFILENAMEW o = Block();
    // No step: the person cancels; so does an explicit Cancel.
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    plattest::QueueFileDialogCancel();
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    struct Case {
        const char* what;
        void (*spoil)(OPENFILENAMEW*);
        DWORD error;
    };
    const Case cases[] = {
        {"bad size", [](OPENFILENAMEW* b) { b->lStructSize = 100; }, DWORD(CDERR_STRUCTSIZE)},
        {"no template", [](OPENFILENAMEW* b) { b->lpTemplateName = MAKEINTRESOURCEW(399); }, DWORD(CDERR_FINDRESFAILURE)},
        {"no instance", [](OPENFILENAMEW* b) { b->hInstance = nullptr; }, DWORD(CDERR_NOHINSTANCE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OPENFILENAMEW b = Block();
        c.spoil(&b);
        EXPECT_FALSE(GetOpenFileNameW(&b));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    // A dialog that failed before it opened took no step: the answer is still there,
    // and a buffer too small for it tells the size needed in its first word.
    plattest::QueueFileDialogAnswer(u"report");
    o.lStructSize = 100;
    EXPECT_FALSE(GetOpenFileNameW(&o));
    o = Block();
    o.nMaxFile = 8;
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    EXPECT_EQ(*reinterpret_cast<WORD*>(file_), 18);
}

TEST_F(FileDialogs, WithoutATemplateTheStepsStillChoose) {
    OPENFILENAMEW o = Block(0);
    plattest::QueueFileDialogAnswer(u"*.txt");
    plattest::QueueFileDialogAnswer(u"sub\\n");
    ASSERT_TRUE(GetSaveFileNameW(&o));
    EXPECT_EQ(std::u16string(file_), u"C:\\dir\\sub\\n.qst");
    EXPECT_TRUE(hook_.okTexts.empty());
}

}  // namespace
}  // namespace wintest
