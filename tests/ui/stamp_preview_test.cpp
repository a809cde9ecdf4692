// The stamp and copy-guard painters: their colour, angle, size and placement rules,
// and what they draw into a preview's composition.
#include <string>
#include <vector>

#include "tests/ui/module_page_fixture.h"
#include "ui/dialogs/dlg_stamp_preview.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_binding.h"
#include "ui/engine/ui_picture_controls.h"
#include "ui/engine/ui_preview.h"

namespace {

using uitest::PageTest;

// ---- Rules ----

TEST(StampPreviewRules, ColourFollowsCodeAndDensity) {
    struct Case {
        int colour;
        int channel;
        COLORREF expected;
    } cases[] = {
        {1, DlgStampChannel(100), 0x0000FF},  // full red
        {1, DlgStampChannel(0), 0xFFFFFF},    // density 0 is white whatever the colour
        {3, DlgStampChannel(0), 0xFFFFFF},
        {2, DlgStampChannel(100), 0x00FF00},
        {3, DlgStampChannel(100), 0xFF0000},
        {4, DlgStampChannel(50), RGB(128, 255, 255)},
        {5, DlgStampChannel(100), RGB(255, 0, 255)},
        {6, DlgStampChannel(100), RGB(255, 255, 0)},
        {9, DlgStampChannel(100), RGB(0, 0, 0)},  // other codes are grey
        {0, DlgStampChannel(75), RGB(64, 64, 64)},
        {1, DlgCopyGuardChannel(5), 0x0000FF},  // copy guard: 5 full colour
        {1, DlgCopyGuardChannel(0), 0xFFFFFF},  // 0 white
        {7, DlgCopyGuardChannel(4), RGB(51, 51, 51)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DlgStampColour(c.colour, c.channel), c.expected) << c.colour << " " << c.channel;
}

TEST(StampPreviewRules, TurnsByTheTablesOfWholeDegrees) {
    EXPECT_EQ(DlgStampSin(270), -100);
    EXPECT_EQ(DlgStampCos(270), 0);
    EXPECT_EQ(DlgStampSin(30), 50);
    EXPECT_EQ(DlgStampCos(30), 87);
    EXPECT_EQ(DlgStampSin(-90), -100);
    // Angle 90 turns with table angle 270: (10, 0) goes to (0, -10).
    const POINT p = DlgTurnStampPoint(POINT{10, 0}, 900);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, -10);

    // Angle 0 leaves the box as it is.
    POINT same[5] = {{0, 0}, {0, 10}, {20, 10}, {20, 0}, {1, 5}};
    SIZE box{};
    DlgTurnStampBox(same, 0, &box);
    EXPECT_EQ(box.cx, 20);
    EXPECT_EQ(box.cy, 10);
    EXPECT_EQ(same[4].x, 1);
    EXPECT_EQ(same[4].y, 5);

    // Angle 90: the box stands up, the text's origin at its bottom left.
    POINT up[5] = {{0, 0}, {0, 10}, {20, 10}, {20, 0}, {1, 5}};
    DlgTurnStampBox(up, 900, &box);
    EXPECT_EQ(box.cx, 10);
    EXPECT_EQ(box.cy, 20);
    EXPECT_EQ(up[0].x, 0);
    EXPECT_EQ(up[0].y, 20);
    EXPECT_EQ(up[4].x, 5);
    EXPECT_EQ(up[4].y, 19);
}

TEST(StampPreviewRules, FontHeightNeverDividesByZero) {
    struct Case {
        const char* what;
        int points, side, dpi, escapement, expected;
    } cases[] = {
        {"72 points on A4 at 600 dpi", 72, 4960, 600, 0, 6},
        {"height 1 with angle 0 becomes 2", 10, 4960, 600, 0, 2},
        {"height 1 turned becomes 3", 10, 4960, 600, 300, 3},
        {"height 2 turned becomes 3", 20, 4960, 600, 300, 3},
        {"side below the resolution counts as 1", 72, 500, 600, 0, 50},
        {"no resolution counts as 1", 72, 4960, 0, 0, 50},
        {"no paper side draws nothing", 72, 0, 600, 0, 0},
        {"no size draws nothing", 0, 4960, 600, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DlgStampFontHeight(c.points, c.side, c.dpi, c.escapement), c.expected) << c.what;
}

TEST(StampPreviewRules, PlacementInThePreviewAndByPositionCode) {
    // Portrait paper 50 x 69 in a preview of 60 x 80: a drawing box of 48 x 67.
    POINT at = DlgStampDrawingOrigin(RECT{0, 0, 60, 80}, 48, 67, FALSE);
    EXPECT_EQ(at.x, 5);
    EXPECT_EQ(at.y, 5);
    at = DlgStampDrawingOrigin(RECT{0, 0, 60, 80}, 48, 67, TRUE);
    EXPECT_EQ(at.x, 4);
    EXPECT_EQ(at.y, 5);
    // Landscape 66 x 48: one more pixel up for the stamp, one less for the copy guard.
    at = DlgStampDrawingOrigin(RECT{0, 0, 80, 60}, 66, 48, FALSE);
    EXPECT_EQ(at.x, 6);
    EXPECT_EQ(at.y, 3);
    at = DlgStampDrawingOrigin(RECT{0, 0, 80, 60}, 66, 48, TRUE);
    EXPECT_EQ(at.x, 5);
    EXPECT_EQ(at.y, 5);

    struct Case {
        int position;
        POINT expected;
    } cases[] = {{0, {19, 31}}, {2, {19, 0}}, {4, {38, 0}}, {8, {0, 62}},
                 {16, {19, 62}}, {32, {38, 62}}, {1, {0, 0}}, {64, {0, 0}}};
    for (const auto& c : cases) {
        const POINT p = DlgPlaceStampBox(c.position, 48, 67, 10, 5);
        EXPECT_EQ(p.x, c.expected.x) << c.position;
        EXPECT_EQ(p.y, c.expected.y) << c.position;
    }
}

// ---- Painting into a composition ----

constexpr COLORREF kPaper = RGB(200, 200, 200);

// The driver's own feature modules, feature module 1 with the stamps.
class StampPaintTest : public uitest::DriverModulesTest {
protected:
    void SetUp() override {
        DriverModulesTest::SetUp();
        preview_ = Control(ctx_, 1022, 2039);
        ASSERT_NE(preview_, nullptr);
        HDC screen = GetDC(nullptr);
        compose_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, 60, 80);
        ReleaseDC(nullptr, screen);
        saved_ = SelectObject(compose_, bitmap_);
        Fill(kPaper);
        ctx_->state->previewDc = compose_;
        // A4 at 600 dpi: the short side is 8 times the resolution.
        Set(48, 4960);
        Set(47, 7016);
        StgSetItemValue(ctx_, 38, 600);
        Set(60, 1);
        StgSetItemValue(ctx_, 117, 1);
        Text(929, u"AB");
        Text(945, u"Arial");
        Set(946, 300);  // 300 points: 25 pixels high
        StgSetItemValue(ctx_, 947, 1);
        Set(937, 100);
        Set(944, 0);
        StgSetItemValue(ctx_, 939, 0);
        StgSetItemValue(ctx_, 940, 0);
        Set(935, 0);
        plattest::ClearTextLog();
    }
    void TearDown() override {
        if (ctx_ && ctx_->state) ctx_->state->previewDc = nullptr;
        SelectObject(compose_, saved_);
        DeleteObject(bitmap_);
        DeleteDC(compose_);
        DriverModulesTest::TearDown();
    }
    void Set(WORD id, uint64_t code) { StgSetValueCode(ctx_, id, code); }
    void Text(WORD id, const std::u16string& text) { StgWriteItemText(ctx_, StgFindItem(ctx_, id), text.c_str()); }
    void Fill(COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all{0, 0, 60, 80};
        FillRect(compose_, &all, brush);
        DeleteObject(brush);
    }
    int Paint() {
        const RECT rect{0, 0, 60, 80};
        return DlgPaintStampPreview(ctx_, preview_, 50, 69, nullptr, &rect);
    }
    void Guard(WORD control) {
        const RECT rect{0, 0, 60, 80};
        DlgPaintCopyGuardPreview(ctx_, Control(ctx_, 4017, control), 50, 69, nullptr, &rect);
    }
    // How many pixels of the composition have the colour.
    int Count(COLORREF colour, RECT area = RECT{0, 0, 60, 80}) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (GetPixel(compose_, x, y) == colour) ++n;
        return n;
    }
    std::vector<plattest::TextRecord> Drawn(const std::u16string& text) {
        std::vector<plattest::TextRecord> out;
        for (const auto& r : plattest::TextLog())
            if (r.text == text) out.push_back(r);
        return out;
    }

    ControlRecord* preview_ = nullptr;
    HDC compose_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ saved_ = nullptr;
};

TEST_F(StampPaintTest, TextStampShowsInItsColourInsideThePaper) {
    ASSERT_EQ(Paint(), 1);
    const auto drawn = Drawn(u"AB");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, 0x0000FFu);
    // The text is ANDed into the paper: red over grey is the grey's red, only inside
    // the paper's drawing box (5, 5) - (53, 72); the rest keeps its grey.
    const COLORREF ink = RGB(200, 0, 0);
    EXPECT_GT(Count(ink, RECT{5, 5, 53, 72}), 10);
    EXPECT_EQ(Count(ink), Count(ink, RECT{5, 5, 53, 72}));
    EXPECT_EQ(Count(kPaper) + Count(ink), 60 * 80);

    // Density 0 leaves the paper as it was.
    Fill(kPaper);
    Set(937, 0);
    ASSERT_EQ(Paint(), 1);
    EXPECT_EQ(Count(kPaper), 60 * 80);
}

TEST_F(StampPaintTest, NothingIsDrawnWhenOffForAnOverlayOrWithoutPaper) {
    struct Case {
        const char* what;
        WORD item;
        uint64_t code;
        int result;
    } cases[] = {
        {"stamp off", 60, 0, 0},
        {"overlay", 0, 0, 1},
        {"no paper size", 48, 0, 1},
    };
    for (const auto& c : cases) {
        Fill(kPaper);
        Set(60, 1);
        StgSetItemValue(ctx_, 117, 1);
        Set(48, 4960);
        plattest::ClearTextLog();
        if (c.item)
            Set(c.item, c.code);
        else
            StgSetItemValue(ctx_, 117, 3);
        EXPECT_EQ(Paint(), c.result) << c.what;
        EXPECT_EQ(Count(kPaper), 60 * 80) << c.what;
        EXPECT_TRUE(Drawn(u"AB").empty()) << c.what;
    }
    // A control without a stamp record draws nothing either.
    const RECT rect{0, 0, 60, 80};
    EXPECT_EQ(DlgPaintStampPreview(ctx_, Control(ctx_, 1003, 2088), 50, 69, nullptr, &rect), 0);
}

TEST_F(StampPaintTest, TilingRepeatsTheBoxWithAOnePixelGap) {
    StgSetItemValue(ctx_, 940, 1);
    ASSERT_EQ(Paint(), 1);
    const auto drawn = Drawn(u"AB");
    ASSERT_FALSE(drawn.empty());
    // The box is the text's extent widened by 2 and heightened by 10; the text is
    // drawn at each box's corner plus its origin (1, 5).
    const LONG width = drawn[0].box.right - drawn[0].box.left + 2;
    const LONG height = drawn[0].box.bottom - drawn[0].box.top + 10;
    std::vector<std::pair<LONG, LONG>> expected;
    for (LONG y = 0; y < 67; y += height + 1)
        for (LONG x = 0; x < 48; x += width + 1) expected.push_back({x + 1, y + 5});
    std::vector<std::pair<LONG, LONG>> got;
    for (const auto& r : drawn) got.push_back({r.box.left, r.box.top});
    EXPECT_EQ(got, expected);
    EXPECT_GT(expected.size(), 2u);
}

// A picture stamp is read through the checked bitmap reader: a good file is stretched
// to its share of the paper, a file the reader refuses draws nothing.
TEST_F(StampPaintTest, PictureStampsAreDrawnOnlyFromFilesTheReaderAccepts) {
    // 100 x 50 pixels of red, 24 bits, bottom-up.
    auto bmp = [](uint32_t infoSize) {
        const uint32_t row = 300, bits = row * 50;
        std::string b(54 + bits, '\0');
        auto put = [&](size_t at, uint32_t v, int n) {
            for (int i = 0; i < n; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        b[0] = 'B';
        b[1] = 'M';
        put(2, uint32_t(b.size()), 4);
        put(10, 54, 4);
        put(14, infoSize, 4);
        put(18, 100, 4);
        put(22, 50, 4);
        put(26, 1, 2);
        put(28, 24, 2);
        for (uint32_t i = 0; i < bits; i += 3) b[54 + i + 2] = char(0xFF);
        return b;
    };
    WriteFile(u"C:\\pictures\\good.bmp", bmp(40));
    WriteFile(u"C:\\pictures\\bad.bmp", bmp(12));
    StgSetItemValue(ctx_, 117, 2);
    Set(952, 100);
    Fill(RGB(255, 255, 255));
    Text(930, u"C:\\pictures\\good.bmp");
    ASSERT_EQ(Paint(), 1);
    // 100 x 100 % x (600 / 100) x 50 / 4960 = 6 by 3 pixels, in the middle of the paper.
    EXPECT_EQ(Count(0x0000FF), 6 * 3);
    EXPECT_EQ(Count(0x0000FF, RECT{5 + 24 - 3, 5 + 33 - 1, 5 + 24 + 3, 5 + 33 + 2}), 6 * 3);

    Fill(RGB(255, 255, 255));
    Text(930, u"C:\\pictures\\bad.bmp");
    ASSERT_EQ(Paint(), 1);
    EXPECT_EQ(Count(RGB(255, 255, 255)), 60 * 80);
}

TEST_F(StampPaintTest, OpaqueStampCoversThePaperWithItsBox) {
    Set(935, 1);
    Fill(RGB(0, 0, 0));  // a black paper: an opaque stamp keeps it; a plain one ANDs white
    ASSERT_EQ(Paint(), 1);
    EXPECT_EQ(Count(RGB(0, 0, 0)) + Count(0x0000FF), 60 * 80);
    EXPECT_GT(Count(0x0000FF), 10);
}

// On a display of 256 colours a colour the palette lacks is not drawn as text: the text
// goes in black on a white DC, which is blended into the paper through a brush of the
// colour.
TEST_F(StampPaintTest, OnAPaletteDisplayTheTextIsBlendedThroughABrushOfItsColour) {
    plattest::SetPaletteDisplay(true);
    SelectObject(compose_, saved_);
    DeleteObject(bitmap_);
    HDC screen = GetDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(screen, 60, 80);
    ReleaseDC(nullptr, screen);
    saved_ = SelectObject(compose_, bitmap_);
    Fill(RGB(255, 255, 255));
    Set(937, 50);  // light red: RGB(255, 128, 128)
    const COLORREF colour = DlgStampColour(1, DlgStampChannel(50));
    ASSERT_NE(GetNearestColor(compose_, colour), colour);
    ASSERT_EQ(Paint(), 1);
    const auto drawn = Drawn(u"AB");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, 0u);
    const COLORREF white = GetNearestColor(compose_, RGB(255, 255, 255));
    const int paper = Count(white);
    const int inside = Count(white, RECT{5, 5, 53, 72});
    EXPECT_LT(inside, 48 * 67);           // the text left its mark inside the drawing box
    EXPECT_EQ(paper - inside, 60 * 80 - 48 * 67);  // and nothing outside it
    EXPECT_EQ(Count(RGB(0, 0, 0)), 0);    // never in black
    plattest::SetPaletteDisplay(false);
}

TEST_F(StampPaintTest, CopyGuardFillsThePrintedPageAndPatternsTheCopy) {
    Set(79, 1);
    StgSetItemValue(ctx_, 512, 3);  // blue
    Set(513, 5);
    ASSERT_EQ(StgGetValueCode(ctx_, 513, nullptr), 5u);
    Guard(2931);
    // The printed page: the drawing box (4, 5) - (52, 72) in full colour.
    EXPECT_EQ(Count(0xFF0000, RECT{4, 5, 52, 72}), 48 * 67);
    EXPECT_EQ(Count(kPaper, RECT{0, 0, 4, 80}), 4 * 80);

    // Density 0 is white.
    Fill(kPaper);
    Set(513, 0);
    Guard(2931);
    EXPECT_EQ(Count(0xFFFFFF, RECT{4, 5, 52, 72}), 48 * 67);

    // Off, or another control: nothing.
    Fill(kPaper);
    Set(513, 5);
    Set(79, 0);
    Guard(2931);
    EXPECT_EQ(Count(kPaper), 60 * 80);
}

TEST_F(StampPaintTest, CopyGuardReverseRowsRunRightToLeftTurnedHalfRound) {
    Set(79, 1);
    StgSetItemValue(ctx_, 512, 1);
    Set(513, 5);
    Text(524, u"COPY");
    Text(525, u"Arial");
    Set(527, 100);
    Set(528, 0);
    StgSetItemValue(ctx_, 519, 1);
    StgSetItemValue(ctx_, 520, 1);
    StgSetItemValue(ctx_, 529, 0);
    Guard(2943);
    const auto drawn = Drawn(u"COPY");
    ASSERT_GT(drawn.size(), 3u);
    // Rows alternate: odd rows left to right from x = 0, even rows from the right edge
    // leftward.
    std::vector<LONG> rowTops;
    for (const auto& r : drawn)
        if (rowTops.empty() || rowTops.back() != r.box.top) rowTops.push_back(r.box.top);
    ASSERT_GE(rowTops.size(), 2u);
    std::vector<LONG> firstRow, secondRow;
    for (const auto& r : drawn) {
        if (r.box.top == rowTops[0]) firstRow.push_back(r.box.left);
        if (r.box.top == rowTops[1]) secondRow.push_back(r.box.left);
    }
    ASSERT_FALSE(firstRow.empty());
    ASSERT_FALSE(secondRow.empty());
    EXPECT_EQ(firstRow.front(), 0);
    EXPECT_LT(firstRow.front(), firstRow.back());
    EXPECT_EQ(secondRow.front(), 48);
    EXPECT_GT(secondRow.front(), secondRow.back());
}

}  // namespace

namespace {

// The composition the text dialog's preview shows, painted by the window's own paint.
HDC g_shown = nullptr;
LRESULT CALLBACK ShowComposition(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r{};
    GetClientRect(window, &r);
    BitBlt(dc, 0, 0, r.right, r.bottom, g_shown, 0, 0, SRCCOPY);
    EndPaint(window, &ps);
    return 0;
}

// The text stamp dialog with its preview composed as a preview control composes it: the
// portrait paper picture, then event 7 to the feature modules, whose stamp module
// draws the stamp over the paper; the dialog is captured as a person sees it.
TEST_F(StampPaintTest, TheTextDialogShowsTheStampOverThePaperInItsPreview) {
    ctx_->state->previewDc = nullptr;
    Text(929, u"DRAFT");
    Set(946, 120);
    Set(944, 30);
    StgSetItemValue(ctx_, 938, 1);  // framed
    const std::string png = root_ + "/stamp_dialog.png";
    RECT area{};
    LONG inkInside = 0, inkOutside = 0;
    RunDialog(ctx_, 1022, [&](HWND dialog, int step) {
        if (step > 0) return;
        HWND preview = GetDlgItem(dialog, 2039);
        ASSERT_NE(preview, nullptr);
        GetClientRect(preview, &area);
        HDC screen = GetDC(preview);
        HDC shown = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, area.right, area.bottom);
        ReleaseDC(preview, screen);
        HGDIOBJ saved = SelectObject(shown, bitmap);
        PatBlt(shown, 0, 0, area.right, area.bottom, WHITENESS);
        ctx_->state->paintDc = shown;
        UiBeginPreviewCompose(ctx_);
        UiPaintPreview(ctx_, StgFindDialog(ctx_, 1022), preview_, nullptr, &area, 6001, 0, 1);
        UiStampPreviewEvent stamp{preview_, 50, 69, shown, area, UiFindPreviewPicture(6001)};
        StgBroadcastEvent(ctx_, EXT_EVENT_STAMP_PREVIEW, &stamp);
        UiEndPreviewCompose(ctx_, nullptr, &area);
        ctx_->state->paintDc = nullptr;
        g_shown = shown;
        SetWindowLongPtrW(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ShowComposition));
        InvalidateRect(preview, nullptr, TRUE);
        EXPECT_TRUE(plattest::CaptureWindow(dialog, png));
        // Red ink lies only inside the paper's place in the preview.
        const POINT at = DlgStampDrawingOrigin(area, 48, 67, FALSE);
        for (int y = 0; y < area.bottom; ++y)
            for (int x = 0; x < area.right; ++x) {
                const LONG c = plattest::WindowPixel(preview, x, y);
                if (c < 0 || (c & 0xFF) < 0xC0 || ((c >> 8) & 0xFF) > 0x60) continue;
                const bool inside = x >= at.x && x < at.x + 48 && y >= at.y && y < at.y + 67;
                ++(inside ? inkInside : inkOutside);
            }
        g_shown = nullptr;
        SelectObject(shown, saved);
        DeleteObject(bitmap);
        DeleteDC(shown);
        plattest::Click(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_GT(inkInside, 20);
    EXPECT_EQ(inkOutside, 0);
    EXPECT_GT(area.right, 0);
}

}  // namespace
