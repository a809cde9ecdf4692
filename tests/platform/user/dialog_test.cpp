// The dialog manager: templates from module resources, creation order, the
// default dialog procedure's rules, modal loops and EndDialog.
#include "tests/platform/user/window_fixture.h"

namespace wintest {
namespace {

// Creates dialogs from the test module's templates and checks the order of their messages, their
// layout, how a procedure's answer is passed on, and how modal loops end. RecordProc keeps each
// message in a static list that SetUp empties, while tests about one particular answer bring a
// small procedure of their own. Modal tests cannot act after DialogBoxParamW has been called,
// because it returns only when the dialog ends, so they send their input from an idle hook that
// runs inside the loop.
class Dialogs : public WindowTest {
protected:
    static std::vector<Delivered>& Seen() {
        static std::vector<Delivered> v;
        return v;
    }
    static INT_PTR CALLBACK RecordProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        Seen().push_back(Delivered{h, msg, w, l});
        if (msg == WM_MEASUREITEM) {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            // DWLP_USER is still 0 before WM_INITDIALOG.
            EXPECT_EQ(GetWindowLongPtrW(h, DWLP_USER), 0);
            // The answer travels back through the sender's structure, and TRUE says it was filled
            // in. The list must later report this 21 as its item height.
            mi->itemHeight = 21;
            return TRUE;
        }
        if (msg == WM_INITDIALOG) {
            // Keeps the creation parameter in the dialog, where the test reads it back as 77.
            SetWindowLongPtrW(h, DWLP_USER, l);
            return TRUE;
        }
        return FALSE;
    }
    void SetUp() override {
        WindowTest::SetUp();
        Seen().clear();
        ASSERT_NE(DialogModule(), nullptr);
    }
    std::vector<UINT> SeenMessages() const {
        std::vector<UINT> out;
        for (auto& d : Seen()) out.push_back(d.msg);
        return out;
    }
};

TEST_F(Dialogs, MeasureItemComesBeforeSetFontAndInitDialog) {
    HWND dlg = CreateDialogParamW(DialogModule(), MAKEINTRESOURCEW(110), nullptr, &RecordProc, 77);
    ASSERT_NE(dlg, nullptr);
    auto msgs = SeenMessages();
    // Gives the first position of a message, or the list's size if it never came. Hence the check
    // that WM_MEASUREITEM was seen at all before positions are compared.
    auto pos = [&](UINT m) { return std::find(msgs.begin(), msgs.end(), m) - msgs.begin(); };
    ASSERT_LT(pos(WM_MEASUREITEM), long(msgs.size()));
    EXPECT_LT(pos(WM_SETFONT), pos(WM_MEASUREITEM));  // the dialog's own font first
    EXPECT_LT(pos(WM_MEASUREITEM), pos(WM_INITDIALOG));
    EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 77);
    // The list took the measured height.
    EXPECT_EQ(SendDlgItemMessageW(dlg, 2001, LB_GETITEMHEIGHT, 0, 0), 21);
    DestroyWindow(dlg);
}

TEST_F(Dialogs, ControlsAreCreatedInTemplateOrderWithTheirClassesAndDialogUnits) {
    HWND dlg = CreateDialogParamW(DialogModule(), MAKEINTRESOURCEW(100), nullptr, &RecordProc, 0);
    ASSERT_NE(dlg, nullptr);
    auto kids = plattest::Children(dlg);
    ASSERT_EQ(kids.size(), 22u);
    EXPECT_EQ(GetDlgCtrlID(kids.front()), 1001);
    EXPECT_EQ(plattest::ClassName(GetDlgItem(dlg, 1011)), u"ComboBox");
    EXPECT_EQ(plattest::ClassName(GetDlgItem(dlg, 1018)), u"SysTabControl32");
    // 8-point dialog font: 6 x 13 base units; x 7 dlu = 10 px, y 20 dlu = 32 px.
    RECT r;
    GetWindowRect(GetDlgItem(dlg, 1002), &r);
    POINT p{r.left, r.top};
    ScreenToClient(dlg, &p);
    // 7 * 6 / 4 is 10.5 and 20 * 13 / 8 is 32.5; both are expected without their fraction.
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 32);
    // Horizontal units are a quarter and vertical units an eighth of the base unit, so 4 by 8
    // gives exactly 6 by 13.
    RECT dlu{0, 0, 4, 8};
    MapDialogRect(dlg, &dlu);
    EXPECT_EQ(dlu.right, 6);
    EXPECT_EQ(dlu.bottom, 13);
    // The focus went to the first tab stop.
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 1002));
    DestroyWindow(dlg);
}

// Covers three ways to answer: TRUE with a message result, a brush returned directly, and FALSE
// with a message result that must be ignored.
INT_PTR CALLBACK NotifyProc(HWND h, UINT msg, WPARAM, LPARAM l) {
    if (msg == WM_NOTIFY) {
        SetWindowLongPtrW(h, DWLP_MSGRESULT, 1234);
        return TRUE;
    }
    // The WM_CTLCOLOR messages are among the few whose return value is itself the answer, so
    // DWLP_MSGRESULT plays no part.
    if (msg == WM_CTLCOLORLISTBOX) return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
    if (msg == WM_APP + 1) {
        SetWindowLongPtrW(h, DWLP_MSGRESULT, 55);
        return FALSE;  // FALSE: the message result is not used
    }
    (void)l;
    return FALSE;
}

TEST_F(Dialogs, DefDlgProcAnswersTheMessageResultOrTheProceduresOwnResult) {
    HWND dlg = CreateDialogParamW(DialogModule(), MAKEINTRESOURCEW(110), nullptr, &NotifyProc, 0);
    ASSERT_NE(dlg, nullptr);
    NMHDR hdr{dlg, 0, 0};
    EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr)), 1234);
    EXPECT_EQ(SendMessageW(dlg, WM_CTLCOLORLISTBOX, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(SendMessageW(dlg, WM_APP + 1, 0, 0), 0);
    DestroyWindow(dlg);
}

int g_paints = 0;
// FALSE leaves WM_PAINT to the default dialog procedure, which has to validate the window.
// Otherwise the area would stay invalid and WM_PAINT would keep coming.
INT_PTR CALLBACK PaintFalseProc(HWND, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_PAINT) ++g_paints;
    return FALSE;
}

TEST_F(Dialogs, AProcedureReturningFalseForPaintDoesNotPaintForever) {
    HWND dlg = CreateDialogParamW(DialogModule(), MAKEINTRESOURCEW(110), nullptr, &PaintFalseProc, 0);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    g_paints = 0;
    plattest::PumpMessages();
    EXPECT_EQ(g_paints, 1);
    RECT u;
    // FALSE means that no area is left waiting to be painted.
    EXPECT_FALSE(GetUpdateRect(dlg, &u, FALSE));
    DestroyWindow(dlg);
}

// Ends the dialog before its modal loop has begun; DialogBoxParamW must still answer the 2 given
// here.
INT_PTR CALLBACK EndAtInitProc(HWND h, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        EndDialog(h, 2);
        return TRUE;
    }
    return FALSE;
}

TEST_F(Dialogs, ModalDialogsAnswerEndDialogAndMissingTemplates) {
    EXPECT_EQ(DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(999), nullptr, &EndAtInitProc, 0), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(100), nullptr, &EndAtInitProc, 0), 2);
}

// The result 42 differs from IDOK, so the test can tell that the answer comes from EndDialog and
// not from the button's id.
INT_PTR CALLBACK ModalProc(HWND h, UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(w) == IDOK) {
        EndDialog(h, 42);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

TEST_F(Dialogs, AModalDialogDisablesItsOwnerAndEndsOnAClickOfOk) {
    HWND owner = MakeWindow();
    bool ownerDisabled = false;
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        ASSERT_EQ(e.kind, 0);
        // The owner is disabled only while the dialog runs, so its state has to be read inside the
        // loop, before the click ends it.
        ownerDisabled = !IsWindowEnabled(owner);
        EXPECT_TRUE(plattest::Click(GetDlgItem(e.dialog, IDOK)));
    });
    EXPECT_EQ(DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(100), owner, &ModalProc, 0), 42);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Dialogs, ReturnAndEscapeInAModalLoopPressTheDefaultAndCancelButtons) {
    std::vector<WPARAM> commands;
    // The procedure must be a plain function pointer, so the lambda cannot capture; it reaches the
    // local list through this static pointer, which is set before the dialog starts.
    static std::vector<WPARAM>* sink;
    sink = &commands;
    auto proc = [](HWND h, UINT msg, WPARAM w, LPARAM) -> INT_PTR {
        if (msg == WM_COMMAND) {
            sink->push_back(LOWORD(w));
            // Only IDCANCEL ends the dialog, so it is still open for Escape after Return has sent
            // IDOK.
            if (LOWORD(w) == IDCANCEL) EndDialog(h, IDCANCEL);
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    };
    int step = 0;
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        // The first idle moment sends Return to the check box, which is no push button, so the
        // default button is pressed instead. Later ones send Escape.
        if (step++ == 0)
            plattest::Key(GetDlgItem(e.dialog, 1004), VK_RETURN);
        else
            plattest::Key(nullptr, VK_ESCAPE);
    });
    EXPECT_EQ(DialogBoxParamW(DialogModule(), MAKEINTRESOURCEW(100), nullptr, +proc, 0), IDCANCEL);
    ASSERT_GE(commands.size(), 2u);
    // Controls may send other commands earlier, such as for focus, so only the last two are
    // compared.
    EXPECT_EQ(commands[commands.size() - 2], WPARAM(IDOK));
    EXPECT_EQ(commands.back(), WPARAM(IDCANCEL));
}

}  // namespace
}  // namespace wintest
