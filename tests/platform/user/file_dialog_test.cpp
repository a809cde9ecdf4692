// The common file dialogs, answered by the script, with the template and hook.
#include "tests/platform/user/window_fixture.h"

namespace wintest {
namespace {

using FileDialogs = WindowTest;

std::vector<std::u16string>* g_seen = nullptr;
int g_refusals = 0;
UINT_PTR CALLBACK Hook(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_INITDIALOG) {
        auto* ofn = reinterpret_cast<OPENFILENAMEW*>(l);
        EXPECT_EQ(ofn->lCustData, 99);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(w) == IDOK) {
        WCHAR buf[260];
        GetDlgItemTextW(h, edt1, buf, 260);
        g_seen->push_back(buf);
        if (g_refusals > 0) {
            --g_refusals;
            return TRUE;  // refused: the dialog stays
        }
    }
    return FALSE;
}

OPENFILENAMEW Block(HMODULE module, WCHAR* file) {
    OPENFILENAMEW o{};
    o.lStructSize = sizeof o;
    o.hInstance = module;
    o.lpstrFile = file;
    o.nMaxFile = 1025;
    o.lpstrInitialDir = u"C:\\Settings";
    o.lpstrDefExt = u"qst";
    o.Flags = OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    o.lpTemplateName = MAKEINTRESOURCEW(300);
    o.lpfnHook = &Hook;
    o.lCustData = 99;
    return o;
}

TEST_F(FileDialogs, TheHookSeesTheAnswerAndMayRefuseIt) {
    std::vector<std::u16string> seen;
    g_seen = &seen;
    g_refusals = 1;
    WCHAR file[1025] = u"*.qst";
    OPENFILENAMEW o = Block(DialogModule(), file);
    plattest::QueueFileDialogAnswer(u"first");
    plattest::QueueFileDialogAnswer(u"report");
    ASSERT_TRUE(GetSaveFileNameW(&o));
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"first", u"report"}));
    EXPECT_EQ(std::u16string(file), u"C:\\Settings\\report.qst");
    EXPECT_EQ(o.nFileOffset, 12);
    ASSERT_EQ(plattest::FileDialogLog().size(), 1u);
    EXPECT_TRUE(plattest::FileDialogLog()[0].save);
}

TEST_F(FileDialogs, NoAnswerCancelsAndABadSizeIsAnError) {
    std::vector<std::u16string> seen;
    g_seen = &seen;
    g_refusals = 0;
    WCHAR file[1025] = u"";
    OPENFILENAMEW o = Block(DialogModule(), file);
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    o.lStructSize = 100;
    EXPECT_FALSE(GetOpenFileNameW(&o));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

}  // namespace
}  // namespace wintest
