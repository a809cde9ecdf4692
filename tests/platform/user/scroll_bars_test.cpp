// A window's own scroll bars: shown while their range needs them, drawn with arrows and
// a thumb, moved by a press; the list box and the multi-line edit that keep theirs in
// step with what they hold.
#include <string>

#include "tests/platform/user/window_fixture.h"

namespace wintest {
namespace {

class ScrollBars : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        parent_ = MakeWindow(nullptr, WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, 400, 300});
        ASSERT_NE(parent_, nullptr);
    }
    HWND Make(const char16_t* cls, DWORD style, int height) {
        HWND h = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 120, height, parent_,
                                 reinterpret_cast<HMENU>(100), nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        return h;
    }
    static int ClientWidth(HWND h) {
        RECT r{};
        GetClientRect(h, &r);
        return r.right;
    }
    static SCROLLINFO Info(HWND h, int bar) {
        SCROLLINFO si{sizeof si, SIF_ALL, -1, -1, 0, -1, 0};
        EXPECT_TRUE(GetScrollInfo(h, bar, &si));
        return si;
    }
    // A pixel of the window's frame (window coordinates) once it has painted.
    static COLORREF FramePixel(HWND h, int x, int y) {
        UpdateWindow(h);
        HDC dc = GetWindowDC(h);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(h, dc);
        return c;
    }
    // The vertical bar's column in window coordinates: left edge and width.
    static int BarLeft(HWND h) { return 1 + ClientWidth(h); }

    HWND parent_ = nullptr;
};

// A program sets the range of a window's own bar: a range that needs it shows it and
// narrows the client area; one that fits the page hides it, or, asked so, keeps it
// disabled. A window that never had a bar answers that it has none.
TEST_F(ScrollBars, AWindowsOwnBarShowsWhileItsRangeNeedsIt) {
    HWND w = MakeWindow(parent_, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100});
    SCROLLINFO none{sizeof none, SIF_ALL, 0, 0, 0, 0, 0};
    SetLastError(0);
    EXPECT_FALSE(GetScrollInfo(w, SB_VERT, &none));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_SCROLLBARS));
    EXPECT_EQ(ClientWidth(w), 100);

    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 49, 10, 45, 0};
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 40) << "the position stays where a page can follow";
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(ClientWidth(w), 100 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 40);

    si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL) << "kept, disabled";
    EXPECT_TRUE(SetScrollRange(w, SB_VERT, 0, 0, TRUE));
    EXPECT_FALSE(GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(ClientWidth(w), 100);
    EXPECT_EQ(Info(w, SB_VERT).nMax, 0) << "a hidden bar keeps its info";
}

// A list box shows its bar only while its entries overflow its rows, unless it keeps it
// disabled (LBS_DISABLENOSCROLL); the bar counts entries and shows a page of rows.
TEST_F(ScrollBars, AListShowsItsBarWhileItsEntriesOverflow) {
    for (DWORD keep : {DWORD(0), DWORD(LBS_DISABLENOSCROLL)}) {
        SCOPED_TRACE(keep ? "kept" : "hidden when not needed");
        HWND list = Make(u"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT | keep, 62);
        const int rows = int(60 / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        ASSERT_GT(rows, 1);
        auto shown = [&] { return (GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) != 0; };
        EXPECT_EQ(shown(), keep != 0);
        for (int i = 0; i < rows + 5; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
        EXPECT_TRUE(shown());
        EXPECT_EQ(ClientWidth(list), 118 - GetSystemMetrics(SM_CXVSCROLL));
        const SCROLLINFO si = Info(list, SB_VERT);
        EXPECT_EQ(si.nMin, 0);
        EXPECT_EQ(si.nMax, rows + 4);
        EXPECT_EQ(si.nPage, UINT(rows));
        EXPECT_EQ(si.nPos, 0);
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
        EXPECT_EQ(shown(), keep != 0);
        EXPECT_EQ(ClientWidth(list), keep ? 118 - GetSystemMetrics(SM_CXVSCROLL) : 118);
        DestroyWindow(list);
    }
}

// A multi-column list made with both bars scrolls by columns only: its vertical bar never
// shows (it was drawn, an idle thumb beside a list of one entry), the horizontal one while
// the columns overflow.
TEST_F(ScrollBars, AMultiColumnListShowsOnlyItsColumnBar) {
    HWND list = Make(u"LISTBOX", WS_VSCROLL | WS_HSCROLL | LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT, 62);
    SendMessageW(list, LB_SETCOLUMNWIDTH, 50, 0);
    auto style = [&] { return GetWindowLongW(list, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL); };
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
    EXPECT_EQ(style(), 0);
    EXPECT_EQ(ClientWidth(list), 118);
    for (int i = 0; i < 40; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
    EXPECT_EQ(style(), LONG(WS_HSCROLL));
    EXPECT_EQ(ClientWidth(list), 118);
    EXPECT_EQ(Info(list, SB_HORZ).nPage, 2u) << "two whole columns of 50 in 118";
}

// The bar is drawn as Windows draws one: arrow buttons at its ends and a thumb on its
// track while the list can move, and a press on it moves the list: the arrow by a row,
// the track by a page; a selection a program makes scrolls into view.
TEST_F(ScrollBars, AListsBarIsDrawnAndMovesTheList) {
    HWND list = Make(u"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 122);
    for (int i = 0; i < 40; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"entry"));
    const int rows = Info(list, SB_VERT).nPage, arrow = GetSystemMetrics(SM_CYVSCROLL);
    const int x = BarLeft(list) + GetSystemMetrics(SM_CXVSCROLL) / 2;
    const COLORREF face = GetSysColor(COLOR_BTNFACE), track = GetSysColor(COLOR_SCROLLBAR);
    // The thumb stands at the top of the track, the track shows below it; the arrow
    // buttons are faces with a dark glyph in their middle.
    EXPECT_EQ(FramePixel(list, x, 1 + arrow + 3), face);
    EXPECT_EQ(FramePixel(list, x, 1 + 120 - arrow - 3), track);
    EXPECT_NE(FramePixel(list, x, 1 + arrow / 2), face) << "the up arrow's glyph";

    const int client = ClientWidth(list);
    plattest::Click(list, client + 3, 120 - arrow / 2);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 1);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
    plattest::Click(list, client + 3, 120 - arrow - 3);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 1 + rows - 1);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), rows);
    // The thumb has left the top of the track.
    EXPECT_EQ(FramePixel(list, x, 1 + arrow + 3), track);

    SendMessageW(list, LB_SETCURSEL, 39, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 40 - rows);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 40 - rows);
}

// A multi-line edit keeps its bar, disabled while its text fits (no thumb); longer
// text makes it count the lines as shown, and its arrows move the text a line.
TEST_F(ScrollBars, AnEditKeepsItsBarAndScrollsItsLines) {
    HWND edit = Make(u"EDIT", WS_VSCROLL | ES_MULTILINE | ES_READONLY, 50);
    EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(Info(edit, SB_VERT).nMax, 0);
    const int arrow = GetSystemMetrics(SM_CYVSCROLL);
    const int x = BarLeft(edit) + GetSystemMetrics(SM_CXVSCROLL) / 2;
    EXPECT_EQ(FramePixel(edit, x, 1 + arrow + 3), GetSysColor(COLOR_SCROLLBAR)) << "no thumb while the text fits";

    std::u16string text;
    for (int i = 0; i < 12; ++i) text += u"line " + std::u16string(1, char16_t(u'a' + i)) + u"\r\n";
    text += u"last";
    SetWindowTextW(edit, text.c_str());
    const SCROLLINFO si = Info(edit, SB_VERT);
    EXPECT_EQ(si.nMax, 12);
    ASSERT_GT(si.nPage, 0u);
    EXPECT_LT(si.nPage, 13u);
    EXPECT_EQ(FramePixel(edit, x, 1 + arrow + 3), GetSysColor(COLOR_BTNFACE)) << "the thumb";

    plattest::Click(edit, ClientWidth(edit) + 3, 48 - arrow / 2);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 1);
    plattest::ClearTextLog();
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
    std::u16string first;
    for (const auto& t : plattest::TextLog())
        if (t.window == edit && t.box.top >= 0 && first.empty()) first = t.text;
    EXPECT_EQ(first, u"line b");
}

}  // namespace
}  // namespace wintest
