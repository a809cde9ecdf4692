// Hover tips on the pages of the demo printer: scheduled by the mouse, shown by the
// page's timer on the virtual clock, placed inside the usable screen and painted.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tests/ui/control_page_fixture.h"
#include "ui/engine/ui_hover_tips.h"

namespace {

using uitest::ControlPageTest;

constexpr WORD kLabelPage = 1008;
constexpr WORD kLabel = 2151;      // a static text (kind 1)
constexpr UINT kThreeLines = 10017;  // a string of three lines (LF)

class HoverTipTest : public ControlPageTest {
protected:
    void TearDown() override {
        plattest::SetTaskbar(RECT{});
        plattest::SetScreenSize(1024, 768);
        ControlPageTest::TearDown();
    }
    SettingsState* State() { return ctx_->state; }
    HWND Tip() { return State()->tipWindow; }
    // The extent of the lines in the page's font: the widest, and the height of all.
    SIZE TextExtent(HWND page, const std::u16string& text) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0)));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SIZE extent{0, 0};
        size_t start = 0;
        for (;;) {
            size_t end = text.find(u'\n', start);
            std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
            SIZE s{};
            GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &s);
            extent.cx = std::max(extent.cx, s.cx);
            extent.cy += tm.tmHeight;
            if (end == std::u16string::npos) break;
            start = end + 1;
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        return extent;
    }
    // Lets the clock run and the page take its timer.
    void Wait(DWORD ms) {
        plattest::Advance(ms);
        plattest::PumpMessages();
    }
};

// The mouse resting on a control shows its tip after one second, in pale yellow with
// black text inset by 2; a move onto the bare page takes it away.
TEST_F(HoverTipTest, ATipShowsAfterOneSecondOnTheControlAndGoesWithTheMouse) {
    HWND page = OpenPage(kLabelPage);
    ASSERT_NE(page, nullptr);
    At(kLabelPage, kLabel)->tipId = kThreeLines;
    HWND label = GetDlgItem(page, kLabel);
    plattest::SetFocusTo(GetWindow(page, GW_CHILD));
    plattest::MouseMove(label);
    HWND tip = Tip();
    ASSERT_NE(tip, nullptr);
    EXPECT_NE(State()->tipTimer, 0u);
    EXPECT_EQ(State()->tipTarget, label);
    EXPECT_FALSE(IsWindowVisible(tip));
    const std::u16string text = UiString(ctx_, kThreeLines);
    EXPECT_EQ(plattest::WindowText(tip), text);
    // Three lines high, as wide as the widest, with the border's room.
    SIZE extent = TextExtent(page, text);
    RECT r = plattest::ScreenRect(tip);
    EXPECT_EQ(r.right - r.left, extent.cx + 8);
    EXPECT_EQ(r.bottom - r.top, extent.cy + 6);
    // Resting on the same control asks for nothing new.
    plattest::MouseMove(label);
    EXPECT_EQ(Tip(), tip);

    Wait(999);
    EXPECT_FALSE(IsWindowVisible(tip));
    plattest::ClearTextLog();
    Wait(1);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(State()->tipTimer, 0u);
    HDC dc = GetDC(tip);
    EXPECT_EQ(GetPixel(dc, 1, 1), COLORREF(0xD8FFFF));
    ReleaseDC(tip, dc);
    std::vector<plattest::TextRecord> lines;
    for (const auto& t : plattest::TextLog())
        if (t.window == tip) lines.push_back(t);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].box.left, 2);
    EXPECT_EQ(lines[0].box.top, 2);
    for (const auto& line : lines) EXPECT_EQ(line.color, COLORREF(0));

    // The bare page claims the move: the shown tip is destroyed.
    plattest::MouseMove(page, 1, 1);
    EXPECT_EQ(Tip(), nullptr);
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(State()->tipControl, 0);
}

// When the timer fires, the tip shows only while the cursor is still on the control
// and the focus is on the control's page (or the dialog around it).
TEST_F(HoverTipTest, TheTimerShowsTheTipOnlyWhereTheUserStillIs) {
    struct Case {
        const char* name;
        bool focusElsewhere;
        bool cursorAway;
        bool shown;
    } cases[] = {
        {"still there", false, false, true},
        {"focus in another dialog", true, false, false},
        {"cursor moved off", false, true, false},
    };
    HWND page = OpenPage(kLabelPage);
    ASSERT_NE(page, nullptr);
    At(kLabelPage, kLabel)->tipId = kThreeLines;
    HWND label = GetDlgItem(page, kLabel);
    HWND other = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 900, 0, 50, 50, nullptr, nullptr, nullptr,
                                 nullptr);
    HWND otherField = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, other, nullptr, nullptr,
                                      nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plattest::SetFocusTo(c.focusElsewhere ? otherField : GetWindow(page, GW_CHILD));
        UiTrackHoverTip(ctx_, nullptr, page, 0, 0);
        plattest::MouseMove(label);
        HWND tip = Tip();
        ASSERT_NE(tip, nullptr);
        if (c.cursorAway) {
            RECT r = plattest::ScreenRect(label);
            SetCursorPos(r.right + 300, r.bottom + 300);
        }
        Wait(1000);
        EXPECT_EQ(IsWindowVisible(tip) != FALSE, c.shown);
        EXPECT_EQ(State()->tipTimer, 0u);
        // A hidden tip stays until the next request destroys it.
        EXPECT_EQ(Tip(), tip);
        plattest::MouseMove(page, 1, 1);
        EXPECT_FALSE(IsWindow(tip));
    }
    DestroyWindow(other);
}

// A dropped list asks for the tip of the entry under the pointer: the same entry twice
// keeps its tip, another entry replaces it; a hide request leaves a waiting tip to its
// timer.
TEST_F(HoverTipTest, ListEntriesHaveATipEachAndTheSameEntryKeepsIt) {
    HWND page = OpenPage(1001);
    ASSERT_NE(page, nullptr);
    ControlRecord* control = At(1001, 2017);
    ASSERT_EQ(control->kind, 48);
    HWND combo = GetDlgItem(page, 2017);
    auto items = plattest::Items(combo);
    auto data = plattest::ItemData(combo);
    ASSERT_GE(items.size(), 2u);

    UiTrackHoverTipAt(ctx_, control, page, 300, 40, 0);
    HWND first = Tip();
    ASSERT_NE(first, nullptr);
    UiTrackHoverTipAt(ctx_, control, page, 300, 40, 0);
    EXPECT_EQ(Tip(), first);
    // A hide request does not cancel the waiting tip.
    UiTrackHoverTip(ctx_, nullptr, page, 0, 0);
    EXPECT_EQ(Tip(), first);

    UiTrackHoverTipAt(ctx_, control, page, 300, 52, 1);
    HWND second = Tip();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(State()->tipKey, 1);
    // The entry's own tip string, else its text; never the control's fixed tip.
    int16_t extra = UiGetControlKeyExtra(control, int16_t(data[1]));
    EXPECT_EQ(plattest::WindowText(second), extra ? UiString(ctx_, UINT(uint16_t(extra))) : items[1]);
    EXPECT_NE(plattest::WindowText(second), UiString(ctx_, control->tipId));
}

// The tip's top-left corner is the anchor, moved inside the screen less the taskbar
// with a margin of 16 across and 12 down.
TEST_F(HoverTipTest, TipsStayInsideTheScreenAndClearOfTheTaskbar) {
    HWND page = OpenPage(kLabelPage);
    ASSERT_NE(page, nullptr);
    ControlRecord* control = At(kLabelPage, kLabel);
    control->tipId = 2102;
    SIZE extent = TextExtent(page, UiString(ctx_, 2102));
    ASSERT_GT(extent.cx, 0);
    const LONG w = extent.cx, h = extent.cy;
    struct Case {
        const char* name;
        SIZE screen;
        RECT taskbar;
        POINT anchor;
        POINT expected;
    } cases[] = {
        {"taskbar at the bottom", {1024, 768}, {0, 728, 1024, 768}, {1000, 710}, {1024 - w - 16, 728 - h - 12}},
        {"taskbar on the right", {1024, 768}, {984, 0, 1024, 768}, {980, 100}, {984 - w - 16, 100}},
        {"taskbar at the top", {1024, 768}, {0, 0, 1024, 40}, {20, 760}, {20, 768 - h - 12}},
        {"no taskbar", {1024, 768}, {}, {1020, 760}, {1024 - w - 16, 768 - h - 12}},
        {"within the margins", {1024, 768}, {}, {1024 - w - 12, 768 - h - 8}, {1024 - w - 16, 768 - h - 12}},
        {"room to spare", {1024, 768}, {0, 728, 1024, 768}, {100, 100}, {100, 100}},
        // A screen narrower than the tip: the tip keeps the margin from the taskbar.
        {"taskbar on the left", {w + 40, 768}, {0, 0, 30, 768}, {35, 100}, {46, 100}},
    };
    POINT origin{0, 0};
    ClientToScreen(page, &origin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plattest::SetScreenSize(c.screen.cx, c.screen.cy);
        plattest::SetTaskbar(c.taskbar);
        UiTrackHoverTip(ctx_, nullptr, page, 0, 0);
        Wait(1000);
        UiTrackHoverTip(ctx_, control, page, c.anchor.x - origin.x, c.anchor.y - origin.y);
        ASSERT_NE(Tip(), nullptr);
        RECT r = plattest::ScreenRect(Tip());
        EXPECT_EQ(r.left, c.expected.x);
        EXPECT_EQ(r.top, c.expected.y);
        EXPECT_EQ(r.right - r.left, w + 8);
        EXPECT_EQ(r.bottom - r.top, h + 6);
    }
}

// Controls without a tip string get no tip; nothing happens without a context's sheet.
TEST_F(HoverTipTest, AControlWithoutATipGetsNone) {
    HWND page = OpenPage(kLabelPage);
    ASSERT_NE(page, nullptr);
    ControlRecord* control = At(kLabelPage, kLabel);
    control->tipId = 0;
    UiTrackHoverTip(ctx_, control, page, 10, 10);
    EXPECT_EQ(Tip(), nullptr);
    EXPECT_EQ(State()->tipTimer, 0u);
    // A tip string that the module does not hold is empty: no tip either.
    control->tipId = 65000;
    UiTrackHoverTip(ctx_, control, page, 10, 10);
    EXPECT_EQ(Tip(), nullptr);
    UiTrackHoverTip(nullptr, control, page, 10, 10);
    UiPaintHoverTip(nullptr);
}

}  // namespace
