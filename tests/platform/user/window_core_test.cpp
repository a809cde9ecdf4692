// The window core: creation, subclassing, the queue, timers, focus and painting.
#include "tests/support/ink_pictures.h"
#include "tests/platform/user/window_fixture.h"

namespace wintest {
namespace {

using Core = WindowTest;

WNDPROC g_saved = nullptr;
int g_outerCalls = 0;
LRESULT CALLBACK Outer(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_USER + 5) ++g_outerCalls;
    return CallWindowProcW(g_saved, h, msg, w, l);
}

TEST_F(Core, CreationSendsTheDocumentedMessagesInOrder) {
    HWND top = MakeWindow();
    ASSERT_NE(top, nullptr);
    Log().clear();
    HWND child = MakeWindow(top, WS_VISIBLE, RECT{5, 5, 50, 30}, 7);
    ASSERT_NE(child, nullptr);
    std::vector<UINT> expect = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    std::vector<UINT> got = Messages(child);
    ASSERT_GE(got.size(), expect.size());
    EXPECT_EQ(std::vector<UINT>(got.begin(), got.begin() + 5), expect);
    // The parent hears of the child after the child's creation messages.
    bool notified = false;
    for (auto& d : Log())
        if (d.window == top && d.msg == WM_PARENTNOTIFY && LOWORD(d.wParam) == WM_CREATE) notified = true;
    EXPECT_TRUE(notified);
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
}

TEST_F(Core, ChildrenStackInCreationOrderAndSetWindowPosMovesOneAfterAnother) {
    HWND top = MakeWindow();
    HWND a = MakeWindow(top, WS_VISIBLE, RECT{0, 0, 10, 10}, 1);
    HWND b = MakeWindow(top, WS_VISIBLE, RECT{0, 0, 10, 10}, 2);
    HWND c = MakeWindow(top, WS_VISIBLE, RECT{0, 0, 10, 10}, 3);
    EXPECT_EQ(plattest::Children(top), (std::vector<HWND>{a, b, c}));
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
    ASSERT_TRUE(SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(plattest::Children(top), (std::vector<HWND>{a, c, b}));
}

TEST_F(Core, SubclassingReturnsThePreviousProcedureAndChainsThroughIt) {
    HWND w = MakeWindow();
    WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    g_saved = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Outer)));
    EXPECT_EQ(g_saved, original);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC)), &Outer);
    Log().clear();
    g_outerCalls = 0;
    SendMessageW(w, WM_USER + 5, 1, 2);
    EXPECT_EQ(g_outerCalls, 1);
    ASSERT_EQ(Messages(w), std::vector<UINT>{WM_USER + 5});
    // Putting the original back answers the subclass procedure.
    EXPECT_EQ(reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original))),
              &Outer);
}

TEST_F(Core, WindowDataSlotsAndBadHandles) {
    HWND w = MakeWindow();
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 1234);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(w, 64), 0);  // the class has no extra bytes
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    HWND dead = MakeWindow();
    DestroyWindow(dead);
    EXPECT_FALSE(IsWindow(dead));
    EXPECT_EQ(GetWindowLongPtrW(dead, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageW(dead, WM_USER, 0, 0));
}

TEST_F(Core, PeekWithoutRemoveLeavesTheMessageAndFiltersByWindowAndRange) {
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    PostMessageW(b, WM_APP + 2, 0, 0);
    PostMessageW(a, WM_APP + 1, 11, 22);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, a, WM_APP + 1, WM_APP + 1, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(m.wParam, 11u);
    EXPECT_FALSE(PeekMessageW(&m, a, WM_APP + 2, WM_APP + 2, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&m, a, WM_APP + 1, WM_APP + 1, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&m, a, WM_APP + 1, WM_APP + 1, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
}

TEST_F(Core, TimersFireOnlyWhenTheClockHasMoved) {
    HWND w = MakeWindow();
    ValidateRect(w, nullptr);
    ASSERT_EQ(SetTimer(w, 1, 1000, nullptr), 1u);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    plattest::Advance(999);
    EXPECT_FALSE(PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    plattest::Advance(1);
    ASSERT_TRUE(PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_FALSE(PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));  // due again only after another period
    EXPECT_TRUE(KillTimer(w, 1));
    plattest::Advance(5000);
    EXPECT_FALSE(PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_FALSE(KillTimer(w, 1));
}

TEST_F(Core, TheIdleHookRunsWhenPeekFindsNothing) {
    HWND w = MakeWindow();
    ValidateRect(w, nullptr);
    int calls = 0;
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        EXPECT_EQ(e.kind, 1);
        if (++calls == 1) PostMessageW(w, WM_USER + 9, 0, 0);
    });
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 9));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(calls, 2);
}

TEST_F(Core, SetFocusSendsKillFocusToTheOldWindowBeforeItReturns) {
    HWND top = MakeWindow();
    HWND a = MakeWindow(top, WS_VISIBLE, RECT{0, 0, 10, 10}, 1);
    HWND b = MakeWindow(top, WS_VISIBLE, RECT{0, 20, 10, 30}, 2);
    SetFocus(a);
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    std::vector<std::pair<HWND, UINT>> seen;
    for (auto& d : Log())
        if (d.msg == WM_KILLFOCUS || d.msg == WM_SETFOCUS) seen.push_back({d.window, d.msg});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(a, UINT(WM_KILLFOCUS)));
    EXPECT_EQ(seen[1], std::make_pair(b, UINT(WM_SETFOCUS)));
    EXPECT_EQ(GetFocus(), b);
    // A disabled window cannot take the focus; disabling the focused one clears it.
    EnableWindow(a, FALSE);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), b);
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Core, PaintingComesAfterPostedMessagesAndStopsOnceValidated) {
    HWND w = MakeWindow();
    PostMessageW(w, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_USER + 1));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_PAINT));
    RECT u;
    EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));
    DispatchMessageW(&m);  // the default procedure paints and validates
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Core, BeginPaintReportsAnEmptyRectangleWhenNothingIsInvalid) {
    HWND w = MakeWindow();
    ValidateRect(w, nullptr);
    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(w, &ps), nullptr);
    EXPECT_TRUE(IsRectEmpty(&ps.rcPaint));
    EndPaint(w, &ps);
    RECT part{10, 10, 20, 20};
    InvalidateRect(w, &part, TRUE);
    Log().clear();
    ASSERT_NE(BeginPaint(w, &ps), nullptr);
    EXPECT_TRUE(EqualRect(&ps.rcPaint, &part));
    EXPECT_EQ(Messages(w), std::vector<UINT>{WM_ERASEBKGND});
    EndPaint(w, &ps);
}

// Each character of a caption is drawn with the glyph of its own character in
// the caption's font, one cell a character (these characters fit their cells,
// so each glyph keeps its own width).
TEST_F(Core, TheCaptionShowsTheGlyphsOfItsTextNotOneMarkForEveryCharacter) {
    const std::u16string caption = u"lift it if I fit";
    HWND w = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 10, 210, 160});
    ASSERT_TRUE(SetWindowTextW(w, caption.c_str()));
    HDC screen = GetDC(nullptr);
    HDC picture = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(picture, CreateCompatibleBitmap(screen, 200, 150));
    ReleaseDC(nullptr, screen);
    plattest::ClearTextLog();
    ASSERT_TRUE(PrintWindow(w, picture, 0));
    // Where the caption went, and in which font and colour.
    plattest::TextRecord line{};
    for (const auto& r : plattest::TextLog())
        if (r.window == w && r.text == caption) line = r;
    ASSERT_EQ(line.text, caption);
    HDC frame = GetWindowDC(w);
    LOGFONTW font{};
    ASSERT_EQ(GetObjectW(GetCurrentObject(frame, OBJ_FONT), sizeof font, &font), int(sizeof font));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(frame, &tm));
    ReleaseDC(w, frame);
    const plat::faces::FaceId face =
        plat::faces::MatchFace(font.lfFaceName, tm.tmWeight, tm.tmItalic != 0, font.lfPitchAndFamily);
    plat::faces::GlyphStyle em;
    em.height = tm.tmHeight - tm.tmInternalLeading;
    const LONG cell = tm.tmAveCharWidth;
    for (size_t i = 0; i < caption.size(); ++i) {
        SCOPED_TRACE(std::string(1, char(caption[i])));
        const RECT box{line.box.left + LONG(i) * cell, line.box.top, line.box.left + LONG(i + 1) * cell,
                       line.box.top + tm.tmHeight};
        std::string expected;
        if (caption[i] != u' ') {
            plat::faces::Glyph g;
            ASSERT_TRUE(plat::faces::RenderGlyph(face, caption[i], em, &g));
            ASSERT_LE(g.advanceX, cell + 0.5);
            expected = testkit::GlyphPicture(g);
        }
        EXPECT_EQ(testkit::InkPicture(picture, box, line.color), expected);
    }
    DeleteObject(SelectObject(picture, old));
    DeleteDC(picture);
}

TEST_F(Core, MapWindowPointsUsesClientOrigins) {
    HWND top = CreateWindowExW(0, u"Recording", u"", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
    HWND child = MakeWindow(top, WS_VISIBLE, RECT{10, 20, 60, 70}, 1);
    POINT p{1, 2};
    MapWindowPoints(child, nullptr, &p, 1);
    EXPECT_EQ(p.x, 111);
    EXPECT_EQ(p.y, 72);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 22);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.bottom, 120);
}

// A process that changes its root while it ends (an object with static storage whose
// destructor resets the machine) must not reach the thread's queue, which is gone by then.
struct ResetRootAtExit {
    ~ResetRootAtExit() { plattest::SetRoot(""); }
};

TEST_F(Core, ARootChangeWhileTheProcessEndsLeavesTheGoneQueueAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static ResetRootAtExit reset;
            HWND top = MakeWindow();
            for (int i = 0; i < 100; ++i) PostMessageW(top, WM_APP, i, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace wintest
