// Sliders as a user works them: the steps of each scroll code, a slider that a feature
// module runs reversed, a disabled slider, the dead arrows and the track picture of a
// picture slider, and the button face that sliders and owner-drawn buttons share.
#include <filesystem>
#include <set>
#include <vector>

#include "tests/ui/control_page_fixture.h"

namespace {

class SliderControlTest : public uitest::ControlPageTest {
protected:
    // The brightness slider of the colour page, reversed when asked.
    HWND OpenBrightness(bool reversed) {
        if (reversed) {
            eventAnswers()[58] = [](void* param) {
                auto* block = static_cast<ExtControlValue*>(param);
                if (block->control && block->control->controlId == 2264) block->value = 1;
            };
        }
        page_ = OpenPage(1038);
        return page_ ? GetDlgItem(page_, 2264) : nullptr;
    }
    void Show(ControlRecord* control) { UiUpdateControl(ctx_, UiFindPageByWindow(ctx_, page_), control); }

    HWND page_ = nullptr;
};

TEST_F(SliderControlTest, EachScrollCodeStepsTheSettingWithinItsRange) {
    HWND slider = OpenBrightness(false);
    ASSERT_NE(slider, nullptr);
    const struct {
        int code;
        int pos;
        uint64_t from, to;
    } cases[] = {
        {SB_LINELEFT, 0, 30, 29},      {SB_LINERIGHT, 0, 30, 31},   {SB_PAGELEFT, 0, 30, 20},
        {SB_PAGERIGHT, 0, 30, 40},     {SB_LEFT, 0, 30, 29},        {SB_RIGHT, 0, 30, 31},  // Home and End step by one
        {SB_THUMBPOSITION, 77, 30, 77}, {SB_THUMBTRACK, 12, 30, 12}, {SB_PAGERIGHT, 0, 95, 100},
        {SB_LINELEFT, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Set(QDV_qdmBrightness, c.from);
        Show(At(1038, 2264));
        ASSERT_EQ(plattest::ScrollPos(slider), int(c.from));
        plattest::Scroll(slider, c.code, c.pos);
        plattest::PumpMessages();
        EXPECT_EQ(Value(QDV_qdmBrightness), c.to);
        EXPECT_EQ(plattest::ScrollPos(slider), int(c.to));
    }
}

// Reversed, the thumb shows the range's maximum minus the value and the right arrow
// lowers the value.
TEST_F(SliderControlTest, AReversedSliderMirrorsItsThumbAndItsArrows) {
    HWND slider = OpenBrightness(true);
    ASSERT_NE(slider, nullptr);
    Set(QDV_qdmBrightness, 30);
    Show(At(1038, 2264));
    EXPECT_EQ(plattest::ScrollPos(slider), 70);
    plattest::Scroll(slider, SB_LINERIGHT);
    plattest::PumpMessages();
    EXPECT_EQ(Value(QDV_qdmBrightness), 29u);
    EXPECT_EQ(plattest::ScrollPos(slider), 71);
}

TEST_F(SliderControlTest, ADisabledSliderIgnoresScrollingAndIsDisabledByTheNextUpdate) {
    HWND slider = OpenBrightness(false);
    ASSERT_NE(slider, nullptr);
    Set(QDV_qdmBrightness, 30);
    ControlRecord* control = At(1038, 2264);
    control->state |= 0x4;  // greyed by the model
    SendMessageW(page_, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(slider));
    plattest::PumpMessages();
    EXPECT_EQ(Value(QDV_qdmBrightness), 30u);
    EXPECT_TRUE(IsWindowEnabled(slider));
    Show(control);
    EXPECT_FALSE(IsWindowEnabled(slider));
}

// A picture slider's arrow at the end of the range answers HTERROR: a click there never
// reaches the slider; the live arrow still steps.
TEST_F(SliderControlTest, APictureSlidersArrowAtTheEndOfTheRangeTakesNoClick) {
    HWND page = OpenPage(4024);
    ASSERT_NE(page, nullptr);
    HWND slider = GetDlgItem(page, 3032);
    ASSERT_NE(slider, nullptr);
    Set(QDV_qdmPlaneUseCMYKCyan, 0);
    UiUpdateControl(ctx_, UiFindPageByWindow(ctx_, page), At(4024, 3032));
    RECT client;
    GetClientRect(slider, &client);
    const int y = client.bottom / 2;
    const int arrow = UiGetArrowWidth();
    POINT left{2, y}, right{client.right - 2, y};
    ClientToScreen(slider, &left);
    ClientToScreen(slider, &right);
    EXPECT_EQ(SendMessageW(slider, WM_NCHITTEST, 0, MAKELPARAM(left.x, left.y)), HTERROR);
    EXPECT_NE(SendMessageW(slider, WM_NCHITTEST, 0, MAKELPARAM(right.x, right.y)), HTERROR);
    EXPECT_FALSE(plattest::Click(slider, 2, y));
    EXPECT_EQ(Value(QDV_qdmPlaneUseCMYKCyan), 0u);

    EXPECT_TRUE(plattest::Click(slider, client.right - arrow / 2, y));
    plattest::PumpMessages();
    EXPECT_EQ(Value(QDV_qdmPlaneUseCMYKCyan), 1u);
    // Now the right arrow is the dead one.
    EXPECT_EQ(SendMessageW(slider, WM_NCHITTEST, 0, MAKELPARAM(right.x, right.y)), HTERROR);
    EXPECT_NE(SendMessageW(slider, WM_NCHITTEST, 0, MAKELPARAM(left.x, left.y)), HTERROR);
}

// A picture slider's track shows its track picture stretched over the whole track: the
// density's greys run from light on the left to dark on the right.
TEST_F(SliderControlTest, APictureSlidersTrackShowsItsPicture) {
    HWND page = OpenPage(4024);
    ASSERT_NE(page, nullptr);
    HWND slider = GetDlgItem(page, 3032);
    ASSERT_NE(slider, nullptr);
    Set(QDV_qdmPlaneUseCMYKCyan, 0);  // the thumb stands on the left
    UiUpdateControl(ctx_, UiFindPageByWindow(ctx_, page), At(4024, 3032));
    RECT client;
    GetClientRect(slider, &client);
    const int arrow = UiGetArrowWidth();
    const int y = client.bottom / 2;
    // The colours of the picture's middle row.
    int width = 0, height = 0;
    const std::vector<COLORREF> track = PicturePixels(7010, &width, &height);
    ASSERT_FALSE(track.empty());
    std::set<LONG> greys;
    for (int x = 0; x < width; ++x) greys.insert(LONG(track[size_t(height / 2 * width + x)]));

    std::vector<LONG> shown;
    for (int x = client.left + 2 * arrow + 2; x < client.right - arrow - 2; x += 4) shown.push_back(plattest::WindowPixel(slider, x, y));
    ASSERT_GT(shown.size(), 4u);
    auto light = [](LONG c) { return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF); };
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(greys.count(shown[i])) << "pixel " << i << ": " << std::hex << shown[i];
        if (i > 0) {
            EXPECT_LE(light(shown[i]), light(shown[i - 1])) << "pixel " << i;
        }
    }
    EXPECT_GT(light(shown.front()), light(shown.back()));
}

// The button face draws "<" and ">" captions as triangles, not as text.
class ButtonFaceTest : public uitest::ControlPageTest {
protected:
    void SetUp() override {
        ControlPageTest::SetUp();
        // The small resource module whose strings 900 and 901 are "<" and ">".
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/uitestres.dll", Host(DriverFolder() + u"VDLXUIUS.dll"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
};

TEST_F(ButtonFaceTest, AnArrowCaptionIsDrawnAsATriangle) {
    ctx_ = UiContext();
    ASSERT_NE(ctx_, nullptr);
    HWND button = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, host_, nullptr, nullptr, nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), ink = GetSysColor(COLOR_MENUTEXT);
    const struct {
        WORD code;
        bool left;
    } cases[] = {{900, true}, {901, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ctx_->state->currentControlCode = c.code;
        plattest::ClearTextLog();
        RECT r{0, 0, 40, 40};
        EXPECT_GT(UiDrawButtonFace(ctx_, nullptr, nullptr, button, dc, &r, 2, FALSE, FALSE), 0);
        EXPECT_TRUE(plattest::TextLog().empty());
        // The tip's side is inked, the far side's middle too, the corners on the tip's
        // side are not.
        const int tip = c.left ? 3 : 36, base = c.left ? 36 : 3;
        EXPECT_EQ(GetPixel(dc, tip, 20), ink);
        EXPECT_EQ(GetPixel(dc, base, 20), ink);
        EXPECT_EQ(GetPixel(dc, tip, 5), face);
        EXPECT_EQ(GetPixel(dc, tip, 34), face);
    }
    // Any other caption is text.
    ctx_->state->currentControlCode = 0;
    plattest::ClearTextLog();
    RECT r{0, 0, 40, 40};
    UiDrawButtonFace(ctx_, nullptr, nullptr, button, dc, &r, 2, FALSE, FALSE);
    ASSERT_FALSE(plattest::TextLog().empty());
    EXPECT_EQ(plattest::TextLog()[0].text, u"...");
    // A code without a text of its own shows the button's caption, nothing without one.
    ctx_->state->currentControlCode = 0xFFFF;
    plattest::ClearTextLog();
    UiDrawButtonFace(ctx_, nullptr, nullptr, button, dc, &r, 2, FALSE, FALSE);
    EXPECT_TRUE(plattest::TextLog().empty());
    SetWindowTextW(button, u"Maintenance...");
    plattest::ClearTextLog();
    UiDrawButtonFace(ctx_, nullptr, nullptr, button, dc, &r, 2, FALSE, FALSE);
    ASSERT_FALSE(plattest::TextLog().empty());
    EXPECT_EQ(plattest::TextLog()[0].text, u"Maintenance...");
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyWindow(button);
}

}  // namespace
