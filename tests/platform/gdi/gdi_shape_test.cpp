// Shapes: rectangles, polygons by their fill mode, lines and dashes, arcs, the
// focus rectangle, paths, and single pixels.
#include <string>

#include "tests/platform/gdi/gdi_fixture.h"

namespace gditest {
namespace {

class Shapes : public GdiTest {
protected:
    // The pixels of a rectangle as text: '.' for white, '#' for black, 'r' for
    // red, '?' for anything else; rows end with '|'.
    static std::string Art(HDC dc, RECT r) {
        std::string out;
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                out += c == RGB(255, 255, 255) ? '.' : c == 0 ? '#' : c == RGB(255, 0, 0) ? 'r' : '?';
            }
            out += '|';
        }
        return out;
    }
    HBRUSH red_ = nullptr;
    void SetUp() override {
        GdiTest::SetUp();
        red_ = CreateSolidBrush(RGB(255, 0, 0));
    }
    void TearDown() override {
        GdiTest::TearDown();
        DeleteObject(red_);
    }
};

TEST_F(Shapes, RectanglesLeaveOutTheirRightAndBottomEdges) {
    HDC dc = Canvas(7, 6);
    HGDIOBJ oldBrush = SelectObject(dc, red_);
    ASSERT_TRUE(Rectangle(dc, 1, 1, 6, 5));
    EXPECT_EQ(Art(dc, RECT{0, 0, 7, 6}), ".......|"
                                         ".#####.|"
                                         ".#rrr#.|"
                                         ".#rrr#.|"
                                         ".#####.|"
                                         ".......|");
    // Without a pen the filled area is one pixel smaller each way.
    Fill(dc, RECT{0, 0, 7, 6}, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 6, 5, 1, 1);  // corners either way round
    EXPECT_EQ(Art(dc, RECT{0, 0, 7, 6}), ".......|"
                                         ".rrrr..|"
                                         ".rrrr..|"
                                         ".rrrr..|"
                                         ".......|"
                                         ".......|");
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

TEST_F(Shapes, PolygonsFillByTheirFillMode) {
    // A square drawn twice around (winding number 2 inside): alternate leaves it
    // empty, winding fills it.
    const POINT twice[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}, {5, 1}, {5, 5}, {1, 5}};
    for (int mode : {ALTERNATE, WINDING}) {
        SCOPED_TRACE(mode);
        HDC dc = Canvas(7, 7);
        SelectObject(dc, red_);
        SelectObject(dc, GetStockObject(NULL_PEN));
        EXPECT_EQ(SetPolyFillMode(dc, mode), ALTERNATE);
        ASSERT_TRUE(Polygon(dc, twice, 8));
        EXPECT_EQ(Count(dc, RECT{0, 0, 7, 7}, RGB(255, 0, 0)), mode == WINDING ? 16 : 0);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        SelectObject(dc, GetStockObject(BLACK_PEN));
    }
    // The outline runs through every corner, the closing edge included.
    HDC dc = Canvas(6, 6);
    SelectObject(dc, red_);
    const POINT triangle[] = {{1, 1}, {4, 1}, {1, 4}};
    ASSERT_TRUE(Polygon(dc, triangle, 3));
    EXPECT_EQ(Art(dc, RECT{0, 0, 6, 6}), "......|"
                                         ".####.|"
                                         ".#r#..|"
                                         ".##...|"
                                         ".#....|"
                                         "......|");
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SetLastError(0);
    EXPECT_FALSE(Polygon(dc, triangle, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Shapes, LinesLeaveOutTheirLastPixelAndDashesShowTheBackground) {
    HDC dc = Canvas(30, 3);
    POINT old;
    MoveToEx(dc, 0, 0, &old);
    LineTo(dc, 4, 0);
    EXPECT_EQ(Art(dc, RECT{0, 0, 6, 1}), "####..|");
    POINT pos;
    MoveToEx(dc, 0, 0, &pos);
    EXPECT_EQ(pos.x, 4);
    // A dotted pen: three on, three off; the gaps in the background colour
    // when the background is opaque.
    HPEN dots = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, dots);
    SetBkColor(dc, RGB(255, 0, 0));
    MoveToEx(dc, 0, 1, nullptr);
    LineTo(dc, 12, 1);
    EXPECT_EQ(Art(dc, RECT{0, 1, 12, 2}), "###rrr###rrr|");
    SetBkMode(dc, TRANSPARENT);
    MoveToEx(dc, 0, 2, nullptr);
    LineTo(dc, 12, 2);
    EXPECT_EQ(Art(dc, RECT{0, 2, 12, 3}), "###...###...|");
    // An exclusive-or mix draws and removes.
    SelectObject(dc, GetStockObject(WHITE_PEN));
    EXPECT_EQ(SetROP2(dc, R2_XORPEN), R2_COPYPEN);
    MoveToEx(dc, 20, 0, nullptr);
    LineTo(dc, 24, 0);
    EXPECT_EQ(Art(dc, RECT{20, 0, 24, 1}), "####|");
    MoveToEx(dc, 20, 0, nullptr);
    LineTo(dc, 24, 0);
    EXPECT_EQ(Art(dc, RECT{20, 0, 24, 1}), "....|");
    SelectObject(dc, oldPen);
    EXPECT_TRUE(DeleteObject(dots));
}

TEST_F(Shapes, ArcsDrawTheirSweepCounterClockwise) {
    HDC dc = Canvas(21, 21);
    // From the right-hand point round to the top one: the upper right quarter.
    ASSERT_TRUE(Arc(dc, 0, 0, 21, 21, 21, 10, 10, 0));
    EXPECT_GT(Count(dc, RECT{11, 0, 21, 10}, 0), 5);
    EXPECT_EQ(Count(dc, RECT{0, 11, 10, 21}, 0), 0);
    EXPECT_EQ(Count(dc, RECT{0, 0, 10, 10}, 0), 0);
    // Equal start and end points: the whole ellipse, the same in every quarter.
    HDC whole = Canvas(21, 21);
    ASSERT_TRUE(Arc(whole, 0, 0, 21, 21, 21, 10, 21, 10));
    const int quarter = Count(whole, RECT{11, 0, 21, 10}, 0);
    EXPECT_GT(quarter, 5);
    EXPECT_EQ(Count(whole, RECT{0, 11, 10, 21}, 0), quarter);
    EXPECT_EQ(Count(whole, RECT{0, 0, 10, 10}, 0), quarter);
    EXPECT_EQ(GetPixel(whole, 10, 10), RGB(255, 255, 255));  // an arc fills nothing
    // An ellipse is filled with the brush.
    SelectObject(whole, red_);
    Ellipse(whole, 0, 0, 21, 21);
    EXPECT_EQ(GetPixel(whole, 10, 10), RGB(255, 0, 0));
    SelectObject(whole, GetStockObject(WHITE_BRUSH));
}

// The focus rectangle inverts every other pixel of its frame: drawing it twice
// leaves no trace.
TEST_F(Shapes, TheFocusRectangleDrawnTwiceIsGone) {
    HDC dc = Canvas(8, 6, RGB(255, 0, 0));
    const RECT r{1, 1, 7, 5};
    const auto before = Pixels(dc, RECT{0, 0, 8, 6});
    ASSERT_TRUE(DrawFocusRect(dc, &r));
    const auto once = Pixels(dc, RECT{0, 0, 8, 6});
    EXPECT_NE(once, before);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 255));  // red inverted
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 0, 0));  // inside untouched
    DrawFocusRect(dc, &r);
    EXPECT_EQ(Pixels(dc, RECT{0, 0, 8, 6}), before);
}

TEST_F(Shapes, PathsKeepTheirFiguresUntilStrokedOrFilled) {
    HDC dc = Canvas(8, 8);
    SetLastError(0);
    EXPECT_FALSE(StrokePath(dc));  // no path
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CAN_NOT_COMPLETE));
    ASSERT_TRUE(BeginPath(dc));
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, 6, 1);
    Rectangle(dc, 2, 3, 6, 7);
    EXPECT_FALSE(StrokePath(dc));  // still open
    ASSERT_TRUE(EndPath(dc));
    EXPECT_EQ(Count(dc, RECT{0, 0, 8, 8}, 0), 0);  // nothing drawn yet
    ASSERT_TRUE(StrokePath(dc));
    EXPECT_EQ(Art(dc, RECT{0, 0, 8, 8}), "........|"
                                         ".#####..|"
                                         "........|"
                                         "..####..|"
                                         "..#..#..|"
                                         "..#..#..|"
                                         "..####..|"
                                         "........|");
    EXPECT_FALSE(StrokePath(dc));  // the path is gone
    // Filled with the brush.
    BeginPath(dc);
    Rectangle(dc, 0, 0, 3, 3);
    EndPath(dc);
    SelectObject(dc, red_);
    ASSERT_TRUE(FillPath(dc));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(Shapes, SinglePixelsAndSystemColourBrushes) {
    HDC dc = Canvas(4, 4);
    EXPECT_EQ(SetPixel(dc, 1, 1, RGB(9, 8, 7)), RGB(9, 8, 7));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(9, 8, 7));
    EXPECT_EQ(SetPixel(dc, 4, 0, RGB(9, 8, 7)), CLR_INVALID);  // outside the bitmap
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    RECT r{0, 0, 2, 2};
    EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNFACE));
    // The 1-bit bitmap of a new memory DC shows black or white.
    HDC mem = CreateCompatibleDC(dc);
    EXPECT_EQ(SetPixel(mem, 0, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
    DeleteDC(mem);
}

}  // namespace
}  // namespace gditest
