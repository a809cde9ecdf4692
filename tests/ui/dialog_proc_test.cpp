// The dialog and page procedures: a page's initialisation and layout, measuring
// owner-drawn items, the labels of the built-in hook, context help and the right
// double click, the OK check of the picture dialog, and messages left for a page that
// is gone.
#include "tests/ui/page_fixture.h"
#include "ui/engine/ui_control_lookup.h"

namespace {

class DialogProcTest : public uitest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
    }
    // The window's own visibility, whatever its page's.
    static bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }
    static bool Queued(HWND window, UINT message) {
        MSG m;
        return PeekMessageW(&m, window, message, message, PM_NOREMOVE) != FALSE;
    }
    // A bitmap file of one 24-bit pixel with the given info-header size and width.
    static std::string Bitmap(uint32_t headerSize, uint32_t width = 1) {
        std::string bytes = "BM" + std::string(12, '\0');
        auto put = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes += char((v >> (8 * i)) & 0xff);
        };
        put(headerSize);
        put(width);
        put(1);
        bytes += std::string("\x01\0\x18\0", 4);
        return bytes + std::string(24, '\0') + std::string(4, '\x7f');
    }

    SettingsContext* ctx_ = nullptr;
};

// Owner-drawn items are measured while the controls are made, before the dialog has
// its context: only the cell table answers (the modules' hooks need a context).
TEST_F(DialogProcTest, ItemsAreMeasuredFromTheCellTableBeforeInitialisation) {
    answer() = [](const uitest::HookCall&) { return 1; };
    HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    const struct {
        UINT id;
        INT_PTR result;
        UINT width, height;
    } cases[] = {{2007, TRUE, 16, 14}, {2001, TRUE, 108, 107}, {1121, TRUE, 5, 5}, {2005, FALSE, 5, 5}};
    for (const auto& c : cases) {
        MEASUREITEMSTRUCT measure{ODT_COMBOBOX, c.id, 0, 5, 5, 0};
        EXPECT_EQ(UiDialogProc(window, WM_MEASUREITEM, c.id, reinterpret_cast<LPARAM>(&measure)), c.result) << c.id;
        EXPECT_EQ(measure.itemWidth, c.width) << c.id;
        EXPECT_EQ(measure.itemHeight, c.height) << c.id;
    }
    EXPECT_TRUE(hooks().empty());
    DestroyWindow(window);

    // The paper-source list of a real page takes its cell height.
    answer() = nullptr;
    HWND page = MakePage(ctx_, 1002);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(SendMessageW(GetDlgItem(page, 2007), CB_GETITEMHEIGHT, 0, 0), 14);
    DestroyWindow(page);
}

// A page waits disabled with every child hidden until its layout message runs; then
// it is enabled and its controls are shown.
TEST_F(DialogProcTest, APageIsShownOnlyOnceItsLayoutHasRun) {
    HWND page = MakePage(ctx_, 1002);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(IsWindowEnabled(page));
    for (HWND child : plattest::Children(page)) EXPECT_FALSE(Shown(child)) << GetDlgCtrlID(child);
    EXPECT_TRUE(Queued(page, WM_APP + 6));
    EXPECT_EQ(ctx_->state->layoutPending, 1);
    // Every control is bound and subclassed with its kind's procedure.
    DialogRecord* record = UiFindPageByWindow(ctx_, page);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id, 1002);
    ControlRecord* source = Control(ctx_, 1002, 2007);
    EXPECT_EQ(source->window, GetDlgItem(page, 2007));
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(page, 2007), GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&UiItemWindowProc));
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(page, 2007), GWLP_USERDATA), reinterpret_cast<LONG_PTR>(source));

    plattest::PumpMessages();
    EXPECT_TRUE(IsWindowEnabled(page));
    EXPECT_EQ(ctx_->state->layoutPending, 0);
    for (WORD id : {2007, 2005, 2006}) EXPECT_TRUE(Shown(GetDlgItem(page, id))) << id;
    DestroyWindow(page);
}

TEST_F(DialogProcTest, TheLayoutFitsTheChildrenIntoThePage) {
    // Client 303 x 203 leaves 300 x 200; a child reaching to x 600 halves every width.
    HWND page = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_DISABLED, 0, 0, 303, 203, nullptr, nullptr, nullptr,
                                nullptr);
    HWND wide = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 600, 100, page, nullptr, nullptr, nullptr);
    HWND small = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 100, 150, 60, 50, page, nullptr, nullptr, nullptr);
    UiLayoutPage(ctx_, page);
    auto client = [&](HWND w) {
        RECT r = plattest::ScreenRect(w);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT r = client(wide);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 100);
    r = client(small);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right, 80);
    EXPECT_EQ(r.top, 150);
    EXPECT_EQ(r.bottom, 200);
    EXPECT_TRUE(Shown(wide));
    EXPECT_TRUE(IsWindowEnabled(page));

    // Children that fit stay where they are.
    MoveWindow(wide, 10, 10, 200, 100, FALSE);
    UiLayoutPage(ctx_, page);
    r = client(wide);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 210);
    DestroyWindow(page);
}

// The installed-options page names its tray orientations by the machine's feed.
TEST_F(DialogProcTest, TheOptionPageLabelsFollowTheMachinesFeed) {
    for (uint64_t feed : {0, 1}) {
        SCOPED_TRACE(feed);
        StgSetItemValue(ctx_, QDV_qdmMachineTypeFeed, feed);
        HWND page = MakePage(ctx_, 1011);
        ASSERT_NE(page, nullptr);
        plattest::PumpMessages();
        EXPECT_EQ(plattest::WindowText(GetDlgItem(page, 2173)), UiString(ctx_, feed == 0 ? 13725 : 13724));
        EXPECT_EQ(plattest::WindowText(GetDlgItem(page, 2175)), UiString(ctx_, feed == 0 ? 13724 : 13725));
        DestroyWindow(page);
    }
    EXPECT_NE(UiString(ctx_, 13724), UiString(ctx_, 13725));
}

// The version text whose help is suppressed gets no help on a right click but answers
// the control-and-shift right double click; the other text gets its help.
TEST_F(DialogProcTest, SuppressedHelpAndTheControlShiftRightDoubleClick) {
    plattest::ClearUserLogs();
    INT_PTR result = RunDialog(ctx_, 1025, [&](HWND dialog, int step) {
        HWND version = GetDlgItem(dialog, 2361);
        HWND other = GetDlgItem(dialog, 2362);
        switch (step) {
        case 0:
            plattest::RightClick(version);
            break;
        case 1:
            plattest::RightDoubleClick(version, MK_CONTROL);  // without shift: nothing
            break;
        case 2:
            plattest::RightDoubleClick(version, MK_CONTROL | MK_SHIFT);
            break;
        case 3:
            plattest::RightDoubleClick(other, MK_CONTROL | MK_SHIFT);  // without the flag: nothing
            break;
        default:
            plattest::Click(GetDlgItem(dialog, IDOK));
        }
    });
    EXPECT_EQ(result, IDOK);
    std::vector<uitest::EventCall> doubleClicks;
    for (const uitest::EventCall& e : events())
        if (e.event == 14) doubleClicks.push_back(e);
    ASSERT_EQ(doubleClicks.size(), 1u);
    EXPECT_EQ(doubleClicks[0].page, StgFindDialog(ctx_, 1025));
    EXPECT_EQ(doubleClicks[0].control, Control(ctx_, 1025, 2361));
    // Only the other text's right clicks asked for help.
    std::vector<plattest::WinHelpRecord> help = plattest::WinHelpLog();
    ASSERT_FALSE(help.empty());
    for (const plattest::WinHelpRecord& h : help) {
        EXPECT_EQ(h.command, UINT(HELP_CONTEXTMENU));
        ASSERT_GE(h.pairs.size(), 2u);
        EXPECT_EQ(h.pairs[0], 2362u);
    }
}

// OK of the picture dialog needs a picture file that opens as a bitmap: otherwise
// the user is warned and the dialog stays open.
TEST_F(DialogProcTest, ThePictureDialogKeepsABadPictureFromClosingIt) {
    WriteFile(u"C:\\pics\\core.bmp", Bitmap(12));
    WriteFile(u"C:\\pics\\good.bmp", Bitmap(40));
    WriteFile(u"C:\\pics\\wide.bmp", Bitmap(40, 0x40000000));  // claims far more than it holds
    plattest::ClearUserLogs();
    INT_PTR result = RunDialog(ctx_, 1023, [&](HWND dialog, int step) {
        HWND file = GetDlgItem(dialog, 2341);
        HWND ok = GetDlgItem(dialog, IDOK);
        if (step == 0) {
            SetWindowTextW(file, u"C:\\pics\\core.bmp");
            plattest::Click(ok);
        } else if (step == 1) {
            EXPECT_TRUE(IsWindow(dialog));
            SetWindowTextW(file, u"C:\\pics\\wide.bmp");
            plattest::Click(ok);
        } else if (step == 2) {
            EXPECT_TRUE(IsWindow(dialog));
            EXPECT_EQ(ctx_->state->uiSheetChanged, 0u);
            SetWindowTextW(file, u"C:\\pics\\good.bmp");
            plattest::Click(ok);
        } else {
            plattest::Click(GetDlgItem(dialog, IDCANCEL));
        }
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ctx_->state->uiSheetChanged, 1u);
    std::vector<plattest::MessageBoxRecord> boxes = plattest::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, UiString(ctx_, 10043));
    EXPECT_EQ(boxes[1].text, UiString(ctx_, 10043));
    EXPECT_EQ(boxes[0].caption, u"P1");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
    // The dialog's windows are gone from the table with it.
    EXPECT_EQ(StgFindDialog(ctx_, 1023)->page, nullptr);
    EXPECT_EQ(Control(ctx_, 1023, 2341)->window, nullptr);
}

// Messages posted to a page that is destroyed before they arrive are dropped: neither
// the layout nor a deferred conflict runs against the page's records.
TEST_F(DialogProcTest, MessagesLeftForADestroyedPageAreDropped) {
    HWND page = MakePage(ctx_, 1002);
    ASSERT_NE(page, nullptr);
    PostMessageW(page, WM_APP + 1, 2007, 0x10);
    PostMessageW(page, WM_COMMAND, 32771, 0);
    DestroyWindow(page);
    EXPECT_EQ(StgFindDialog(ctx_, 1002)->page, nullptr);
    EXPECT_EQ(Control(ctx_, 1002, 2007)->window, nullptr);
    hooks().clear();
    plattest::PumpMessages();
    EXPECT_TRUE(hooks().empty());
    EXPECT_EQ(ctx_->state->layoutPending, 1);  // no layout ran
}

}  // namespace
