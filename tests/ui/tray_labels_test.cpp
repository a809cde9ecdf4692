// Tray labels painted on the static controls of a real page (name, paper size, feed
// picture, media) and the hit test of picture areas.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/testing.h"
#include "tests/ui/control_page_fixture.h"
#include "ui/engine/ui_settings.h"
#include "ui/engine/ui_tray_labels.h"

namespace {

using uitest::ControlPageTest;

constexpr WORD kTrayPage = 1010;   // labels show their own window text here
constexpr WORD kTray1Label = 2410;  // tray 0
constexpr UINT kA4 = 41;
constexpr UINT kLongName = 13650;  // a text far wider than a label leaves for it
constexpr UINT kPlainPaper = 13620;

class TrayLabelTest : public ControlPageTest {
protected:
    void SetUp() override {
        ControlPageTest::SetUp();
        page_ = OpenPage(kTrayPage);
        ASSERT_NE(page_, nullptr);
        record_ = StgFindDialog(ctx_, kTrayPage);
        label_ = GetDlgItem(page_, kTray1Label);
        ASSERT_NE(label_, nullptr);
    }
    // The lines painted on the label by one WM_PAINT.
    std::vector<plattest::TextRecord> Paint(ControlRecord* control, int tray, int mode) {
        plattest::ClearTextLog();
        EXPECT_EQ(UiPaintTrayLabel(ctx_, record_, control, WM_PAINT, tray, mode), 1);
        std::vector<plattest::TextRecord> lines;
        for (const auto& t : plattest::TextLog())
            if (t.window == static_cast<HWND>(control->window) && !t.text.empty()) lines.push_back(t);
        return lines;
    }
    LONG TextWidth(const std::u16string& text) {
        HDC dc = GetDC(label_);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(page_, WM_GETFONT, 0, 0)));
        SIZE s{};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &s);
        SelectObject(dc, old);
        ReleaseDC(label_, dc);
        return s.cx;
    }
    LONG LineHeight() {
        HDC dc = GetDC(label_);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(page_, WM_GETFONT, 0, 0)));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(label_, dc);
        return tm.tmHeight;
    }
    // Whether any pixel of the label's columns [left, right) differs from the face.
    bool Inked(LONG left, LONG right) {
        HDC dc = GetDC(label_);
        RECT client{};
        GetClientRect(label_, &client);
        COLORREF face = GetSysColor(COLOR_BTNFACE);
        bool inked = false;
        for (LONG x = left; x < right && !inked; ++x)
            for (LONG y = 0; y < client.bottom && !inked; ++y) inked = GetPixel(dc, x, y) != face;
        ReleaseDC(label_, dc);
        return inked;
    }

    HWND page_ = nullptr;
    DialogRecord* record_ = nullptr;
    HWND label_ = nullptr;
};

// The parts of a label by mode and tray, in their order from the left: the label, parted
// by string 854 from the paper size (the page's own label texts ran into it), the feed
// picture after it and then "/" with the media; tray 29 has no picture and no media; a
// disabled label is grey but complete.
TEST_F(TrayLabelTest, ALabelShowsItsPartsByModeAndTray) {
    StgSetValueCode(ctx_, 10175, kA4);
    StgSetValueCode(ctx_, 10175 + 29, kA4);
    StgSetValueCode(ctx_, 10207, kPlainPaper);
    ControlRecord* control = At(kTrayPage, kTray1Label);
    const std::u16string name = plattest::WindowText(label_), label = name + UiString(ctx_, 854),
                         paper = UiString(ctx_, kA4), media = u"/" + UiString(ctx_, kPlainPaper);
    ASSERT_EQ(UiString(ctx_, 854), u": ");
    const LONG labelEnd = TextWidth(label), paperEnd = labelEnd + TextWidth(paper), h = LineHeight();
    struct Case {
        const char* name;
        int tray;
        int mode;
        bool disabled;
        std::vector<std::u16string> texts;
        bool picture;
    } cases[] = {
        {"full", 0, 0, false, {label, paper, media}, true},
        {"size", 0, 1, false, {label, paper}, true},
        {"text", 0, 2, false, {name}, false},
        {"tray 29", 29, 0, false, {label, paper}, false},
        {"disabled", 0, 0, true, {label, paper, media}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control->state = c.disabled ? 0x0004 : 0;
        auto lines = Paint(control, c.tray, c.mode);
        ASSERT_EQ(lines.size(), c.texts.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.texts[i]);
            EXPECT_EQ(lines[i].color, GetSysColor(c.disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        }
        EXPECT_EQ(lines[0].box.left, 0);
        if (lines.size() > 1) {
            EXPECT_EQ(lines[1].box.left, labelEnd);
        }
        // The picture stands right after the paper size, one line height wide; the
        // media follows it.
        EXPECT_EQ(Inked(paperEnd, paperEnd + h), c.picture);
        if (lines.size() > 2) {
            EXPECT_EQ(lines[2].box.left, paperEnd + h);
        }
    }
}

// A paper size too long for the room left ends in an ellipsis before the picture and
// the media, which keep their room.
TEST_F(TrayLabelTest, ALongPaperSizeEndsInAnEllipsisBeforeThePicture) {
    StgSetValueCode(ctx_, 10175, kLongName);
    StgSetValueCode(ctx_, 10207, kPlainPaper);
    ControlRecord* control = At(kTrayPage, kTray1Label);
    RECT client{};
    GetClientRect(label_, &client);
    const std::u16string media = u"/" + UiString(ctx_, kPlainPaper);
    const LONG room = client.right - LineHeight() - TextWidth(media);
    ASSERT_GT(TextWidth(plattest::WindowText(label_)) + TextWidth(UiString(ctx_, kLongName)), room);
    auto lines = Paint(control, 0, 0);
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_GE(lines[1].text.size(), 3u);
    EXPECT_EQ(lines[1].text.substr(lines[1].text.size() - 3), u"...");
    EXPECT_LE(lines[1].box.right, room);
    EXPECT_EQ(lines[2].text, media);
    EXPECT_LE(lines[2].box.right, client.right);
}

// Elsewhere than on the trays page the label is the string of the control's value and
// string 854; the label's own window text is not used.
TEST_F(TrayLabelTest, OtherPagesTakeTheLabelFromTheControlsValue) {
    ControlRecord* control = At(kTrayPage, kTray1Label);
    DialogRecord other = *record_;
    other.id = 1043;
    plattest::ClearTextLog();
    EXPECT_EQ(UiPaintTrayLabel(ctx_, &other, control, WM_PAINT, 0, 2), 1);
    EXPECT_EQ(UiPaintTrayLabel(ctx_, &other, control, WM_PAINT, 0, 1), 1);
    std::vector<std::u16string> texts;
    for (const auto& t : plattest::TextLog())
        if (t.window == label_ && !t.text.empty()) texts.push_back(t.text);
    const std::u16string value = UiString(ctx_, UINT(UiGetControlValue(ctx_, control)));
    ASSERT_FALSE(texts.empty());
    // Mode 2 takes the value's string alone (nothing drawn when it is empty); mode 1 draws
    // it with string 854, then the tray's paper.
    EXPECT_NE(std::find(texts.begin(), texts.end(), value + UiString(ctx_, 854)), texts.end());
    for (const auto& t : texts) EXPECT_EQ(t.find(plattest::WindowText(label_)), std::u16string::npos);
}

// The table's painter: a label of the table is painted in full; a hidden one, or a
// control the table does not hold, is not handled; with no control, erasing the page
// paints its first shown label; erasing a label asks for its paint.
TEST_F(TrayLabelTest, TheTableHandsItsLabelsToThePainter) {
    StgSetValueCode(ctx_, 10207, kPlainPaper);
    StgSetValueCode(ctx_, 10175, kA4);
    ControlRecord* first = At(kTrayPage, kTray1Label);
    ControlRecord* second = At(kTrayPage, 2412);
    ControlRecord* notLabel = At(kTrayPage, 2159);
    ASSERT_TRUE(first && second && notLabel);
    auto paintedWindows = [] {
        std::vector<HWND> v;
        for (const auto& t : plattest::TextLog())
            if (v.empty() || v.back() != t.window) v.push_back(t.window);
        return v;
    };

    plattest::ClearTextLog();
    EXPECT_EQ(UiPaintTrayLabels(ctx_, record_, first, WM_PAINT), 1);
    bool media = false;
    for (const auto& t : plattest::TextLog()) media |= t.window == label_ && t.text == u"/" + UiString(ctx_, kPlainPaper);
    EXPECT_TRUE(media);  // mode 0
    EXPECT_EQ(UiPaintTrayLabels(ctx_, record_, notLabel, WM_PAINT), 0);
    EXPECT_EQ(UiPaintTrayLabels(ctx_, record_, first, WM_MOUSEMOVE), 0);

    plattest::ClearTextLog();
    EXPECT_EQ(UiPaintTrayLabels(ctx_, record_, nullptr, WM_ERASEBKGND), 1);
    EXPECT_EQ(paintedWindows(), std::vector<HWND>{label_});
    first->state = 0x0001;  // hidden
    EXPECT_EQ(UiPaintTrayLabels(ctx_, record_, first, WM_PAINT), 0);
    plattest::ClearTextLog();
    EXPECT_EQ(UiPaintTrayLabels(ctx_, record_, nullptr, WM_ERASEBKGND), 1);
    EXPECT_EQ(paintedWindows(), std::vector<HWND>{GetDlgItem(page_, 2412)});
    EXPECT_EQ(UiPaintTrayLabels(ctx_, record_, nullptr, WM_PAINT), 0);

    // Erasing a label posts its paint.
    bool posted = false;
    plattest::SetMessageSpy([&](HWND w, UINT m, WPARAM, LPARAM) { posted |= w == GetDlgItem(page_, 2412) && m == WM_PAINT; });
    EXPECT_EQ(UiPaintTrayLabels(ctx_, record_, second, WM_ERASEBKGND), 1);
    plattest::PumpMessages();
    plattest::SetMessageSpy({});
    EXPECT_TRUE(posted);
}

// Picture areas: conditions and value items choose the rows that count, shifts move an
// area while their item is 1 (then it is hit only at its new place), and a negative x
// is measured from the right edge.
TEST_F(TrayLabelTest, PictureAreasAreFoundWhereTheyAreDrawn) {
    constexpr WORD kShift = 10049, kCondition = 10050, kValue = 10051;
    const PictureShift shifts[] = {{int16_t(kShift), 40, 5}, {0, 0, 0}};
    const PictureAreaRow rows[] = {
        {6225, 0, 0, 20, 10, 0, 101, 0, 0, shifts},
        {6225, 0, 20, 20, 30, int16_t(kCondition), 102, 0, 0, nullptr},
        {6225, 0, 20, 20, 30, 0, 103, int16_t(kValue), 1, nullptr},
        {6225, -10, 40, -30, 50, 0, 104, 0, 0, nullptr},
        {6225, 0, 0, 100, 100, 0, 0, 0, 0, nullptr},  // ends the table: never hit
    };
    struct Case {
        const char* name;
        uint64_t shift, condition, value;
        POINT point;
        int tray;  // 0: none
        RECT area;
    } cases[] = {
        {"plain area", 0, 0, 0, {5, 5}, 101, {0, 0, 20, 10}},
        {"right and bottom edges are outside", 0, 0, 0, {20, 9}, 0, {}},
        {"shifted away from its place", 1, 0, 0, {5, 5}, 0, {}},
        {"shifted: hit at its new place", 1, 0, 0, {45, 6}, 101, {40, 5, 60, 15}},
        {"condition item 1", 0, 1, 0, {5, 25}, 102, {0, 20, 20, 30}},
        {"condition off, value matches", 0, 0, 1, {5, 25}, 103, {0, 20, 20, 30}},
        {"condition off, value differs", 0, 0, 0, {5, 25}, 0, {}},
        {"negative x: [right, left)", 0, 0, 0, {-30, 45}, 104, {-10, 40, -30, 50}},
        {"negative x at the left edge", 0, 0, 0, {-10, 45}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StgSetValueCode(ctx_, kShift, c.shift);
        StgSetValueCode(ctx_, kCondition, c.condition);
        StgSetValueCode(ctx_, kValue, c.value);
        ASSERT_EQ(StgGetValueCode(ctx_, kShift, nullptr), c.shift);
        ASSERT_EQ(StgGetValueCode(ctx_, kCondition, nullptr), c.condition);
        ASSERT_EQ(StgGetValueCode(ctx_, kValue, nullptr), c.value);
        RECT area{-1, -1, -1, -1};
        const PictureAreaRow* row = UiFindPictureArea(ctx_, &area, c.point, rows);
        EXPECT_EQ(row ? int(row->tray) : 0, c.tray);
        if (row) {
            EXPECT_EQ(area.left, c.area.left);
            EXPECT_EQ(area.top, c.area.top);
            EXPECT_EQ(area.right, c.area.right);
            EXPECT_EQ(area.bottom, c.area.bottom);
        }
    }
    EXPECT_EQ(UiFindPictureArea(ctx_, nullptr, POINT{5, 5}, nullptr), nullptr);
}

}  // namespace
