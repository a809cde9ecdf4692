// Block transfers between device contexts: raster operations, colour
// conversion to and from monochrome bitmaps, stretching, transparency, and the
// rules of selecting bitmaps into memory DCs.
#include "tests/platform/gdi/gdi_fixture.h"

namespace gditest {
namespace {

class Blt : public GdiTest {};

TEST_F(Blt, RasterOperationsCombineSourceDestinationAndBrush) {
    const COLORREF S = RGB(0x12, 0xF0, 0x0F), D = RGB(0x5A, 0x33, 0xC3), P = RGB(0x81, 0x7E, 0x24);
    auto cut = [](DWORD v) { return COLORREF(v & 0xFFFFFF); };
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, S},
        {"SRCPAINT", SRCPAINT, S | D},
        {"SRCAND", SRCAND, S & D},
        {"SRCINVERT", SRCINVERT, S ^ D},
        {"SRCERASE", SRCERASE, cut(S & ~D)},
        {"NOTSRCCOPY", NOTSRCCOPY, cut(~S)},
        {"MERGECOPY", MERGECOPY, S & P},
        {"MERGEPAINT", MERGEPAINT, cut(~S | D)},
        {"PATCOPY", PATCOPY, P},
        {"PATINVERT", PATINVERT, P ^ D},
        {"DSTINVERT", DSTINVERT, cut(~D)},
        {"BLACKNESS", BLACKNESS, 0},
        {"WHITENESS", WHITENESS, 0xFFFFFF},
        {"pattern or destination", 0x00FA0089, P | D},
        {"pattern and destination", 0x00A000C9, P & D},
    };
    HDC src = Canvas(4, 4, S);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dst = Canvas(4, 4, D);
        HBRUSH brush = CreateSolidBrush(P);
        HGDIOBJ old = SelectObject(dst, brush);
        ASSERT_TRUE(BitBlt(dst, 1, 1, 2, 2, src, 0, 0, c.rop));
        EXPECT_EQ(GetPixel(dst, 1, 1), c.expected);
        EXPECT_EQ(GetPixel(dst, 2, 2), c.expected);
        EXPECT_EQ(GetPixel(dst, 0, 0), D);  // outside the rectangle
        EXPECT_EQ(GetPixel(dst, 3, 3), D);
        DeleteObject(SelectObject(dst, old));
    }
    // The checks of the blue and green example and of white as a mask.
    HDC a = Canvas(1, 1, RGB(0, 255, 0)), b = Canvas(1, 1, RGB(255, 0, 0));
    BitBlt(a, 0, 0, 1, 1, b, 0, 0, SRCPAINT);
    EXPECT_EQ(GetPixel(a, 0, 0), RGB(255, 255, 0));
    HDC colour = Canvas(1, 1, RGB(10, 20, 30)), white = Canvas(1, 1);
    BitBlt(colour, 0, 0, 1, 1, white, 0, 0, SRCAND);
    EXPECT_EQ(GetPixel(colour, 0, 0), RGB(10, 20, 30));
}

TEST_F(Blt, PatBltTakesNoSourceAndANullBrushPaintsNothing) {
    HDC dc = Canvas(3, 3, RGB(1, 2, 3));
    SetLastError(0);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 3, 3, SRCCOPY));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(PatBlt(dc, 0, 0, 3, 3, PATCOPY));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(1, 2, 3));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    // Negative sizes run the other way from the point given.
    EXPECT_TRUE(PatBlt(dc, 3, 3, -2, -2, PATCOPY));
    EXPECT_EQ(Count(dc, RECT{0, 0, 3, 3}, 0), 4);
    EXPECT_EQ(GetPixel(dc, 2, 2), COLORREF(0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(1, 2, 3));
    SelectObject(dc, old);
}

// The pattern-only codes that draw a brush over what is there: "pattern or
// destination" and "pattern and destination" with a red brush.
TEST_F(Blt, PatBltMergesTheBrushWithTheDestination) {
    const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255), black = 0;
    const struct {
        DWORD rop;
        COLORREF under, expected;
    } cases[] = {
        {0x00FA0089, white, white},
        {0x00FA0089, black, red},
        {0x00A000C9, white, red},
        {0x00A000C9, black, black},
    };
    for (const auto& c : cases) {
        HDC dc = Canvas(2, 2, c.under);
        HGDIOBJ old = SelectObject(dc, CreateSolidBrush(red));
        ASSERT_TRUE(PatBlt(dc, 0, 0, 2, 2, c.rop));
        EXPECT_EQ(GetPixel(dc, 1, 1), c.expected) << std::hex << c.rop << " over " << c.under;
        DeleteObject(SelectObject(dc, old));
    }
}

// Monochrome bitmaps take the destination DC's text colour for 0 and its
// background colour for 1; colour becomes white where it has the source DC's
// background colour and black elsewhere.
TEST_F(Blt, MonochromeBitmapsConvertThroughTheDcColours) {
    const BYTE bits[] = {0xA0, 0, 0x50, 0};  // rows 1010 and 0101, padded to 2 bytes
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, bits);
    HDC monoDc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(monoDc, mono);
    HDC colour = Canvas(4, 2);
    SetTextColor(colour, RGB(200, 0, 0));
    SetBkColor(colour, RGB(0, 0, 200));
    ASSERT_TRUE(BitBlt(colour, 0, 0, 4, 2, monoDc, 0, 0, SRCCOPY));
    const COLORREF t = RGB(200, 0, 0), k = RGB(0, 0, 200);
    EXPECT_EQ(Pixels(colour, RECT{0, 0, 4, 2}), (std::vector<COLORREF>{k, t, k, t, t, k, t, k}));

    HDC back = Canvas(4, 1, RGB(9, 9, 9));
    SetPixel(back, 1, 0, RGB(1, 1, 1));
    SetPixel(back, 3, 0, RGB(200, 200, 200));
    SetBkColor(back, RGB(9, 9, 9));
    ASSERT_TRUE(BitBlt(monoDc, 0, 0, 4, 1, back, 0, 0, SRCCOPY));
    EXPECT_EQ(Pixels(monoDc, RECT{0, 0, 4, 1}),
              (std::vector<COLORREF>{RGB(255, 255, 255), 0, RGB(255, 255, 255), 0}));
    SelectObject(monoDc, old);
    DeleteDC(monoDc);
    DeleteObject(mono);
}

TEST_F(Blt, CompatibleBitmapsTakeTheFormatOfWhatTheDcHolds) {
    auto bits = [](HBITMAP bm) {
        BITMAP info{};
        GetObjectW(bm, sizeof info, &info);
        return int(info.bmBitsPixel);
    };
    // A new memory DC holds a 1 x 1 monochrome bitmap, so its compatible bitmaps
    // are monochrome.
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP fromMem = CreateCompatibleBitmap(mem, 8, 8);
    EXPECT_EQ(bits(fromMem), 1);
    HDC screen = GetDC(nullptr);
    HBITMAP fromScreen = CreateCompatibleBitmap(screen, 8, 8);
    EXPECT_EQ(bits(fromScreen), 32);
    // A DIB section in the DC gives DIB sections of its format.
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{40, 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, section);
    HBITMAP fromSection = CreateCompatibleBitmap(mem, 2, 2);
    DIBSECTION ds{};
    EXPECT_EQ(GetObjectW(fromSection, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    // Zero sizes give the stock 1 x 1 monochrome bitmap.
    HBITMAP none = CreateCompatibleBitmap(screen, 0, 5);
    EXPECT_EQ(bits(none), 1);
    EXPECT_EQ(none, CreateBitmap(0, 0, 1, 1, nullptr));
    SelectObject(mem, old);
    for (HBITMAP bm : {fromMem, fromScreen, section, fromSection}) EXPECT_TRUE(DeleteObject(bm));
    ReleaseDC(nullptr, screen);
    DeleteDC(mem);
}

TEST_F(Blt, StretchingScalesAndMirrors) {
    HDC src = Canvas(2, 1);
    SetPixel(src, 0, 0, RGB(255, 0, 0));
    SetPixel(src, 1, 0, RGB(0, 0, 255));
    const COLORREF r = RGB(255, 0, 0), b = RGB(0, 0, 255);
    HDC dst = Canvas(4, 2);
    ASSERT_TRUE(StretchBlt(dst, 0, 0, 4, 2, src, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(Pixels(dst, RECT{0, 0, 4, 2}), (std::vector<COLORREF>{r, r, b, b, r, r, b, b}));
    // A destination running right to left mirrors the picture; its pixels are
    // those between the two edges, the right one left out as always.
    ASSERT_TRUE(StretchBlt(dst, 4, 0, -4, 1, src, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(Pixels(dst, RECT{0, 0, 4, 1}), (std::vector<COLORREF>{b, b, r, r}));
    // Shrinking samples the source.
    HDC small = Canvas(1, 1);
    ASSERT_TRUE(StretchBlt(small, 0, 0, 1, 1, dst, 0, 1, 4, 1, SRCCOPY));
    EXPECT_TRUE(GetPixel(small, 0, 0) == r || GetPixel(small, 0, 0) == b);
}

TEST_F(Blt, TransparentBltKeepsTheDestinationUnderTheKeyColour) {
    const COLORREF key = RGB(0xCC, 0, 0x33), ink = RGB(0, 90, 0), paper = RGB(250, 250, 250);
    HDC src = Canvas(2, 2, key);
    SetPixel(src, 1, 0, ink);
    SetPixel(src, 0, 1, ink);
    HDC dst = Canvas(4, 4, paper);
    ASSERT_TRUE(TransparentBlt(dst, 0, 0, 4, 4, src, 0, 0, 2, 2, key));
    EXPECT_EQ(Pixels(dst, RECT{0, 0, 4, 4}),
              (std::vector<COLORREF>{paper, paper, ink, ink, paper, paper, ink, ink, ink, ink, paper, paper, ink, ink,
                                     paper, paper}));
    SetLastError(0);
    EXPECT_FALSE(TransparentBlt(dst, 0, 0, -1, 4, src, 0, 0, 2, 2, key));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Blt, ABitmapIsInOneDcAtATimeAndStaysWhileSelected) {
    HBITMAP bm = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HGDIOBJ oldA = SelectObject(a, bm);
    EXPECT_NE(oldA, nullptr);
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    EXPECT_FALSE(DeleteObject(bm));  // still selected
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    SelectObject(a, brush);
    SelectObject(b, brush);  // pens, brushes and fonts may be in many DCs
    EXPECT_FALSE(DeleteObject(brush));
    SelectObject(a, GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(DeleteObject(brush));
    SelectObject(b, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(brush));
    SelectObject(a, oldA);
    EXPECT_NE(SelectObject(b, bm), nullptr);
    DeleteDC(b);  // deleting the DC lets go of the bitmap
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_FALSE(DeleteObject(a));  // a DC is no object DeleteObject removes
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_FALSE(DeleteDC(a));
    // A device-dependent colour bitmap of another format than the display's
    // cannot be selected; DIB sections of any format can.
    HBITMAP eight = CreateBitmap(2, 2, 1, 8, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    SetLastError(0);
    EXPECT_EQ(SelectObject(mem, eight), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{40, 2, 2, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(SelectObject(mem, section), nullptr);
    DeleteDC(mem);
    for (HBITMAP h : {eight, section}) EXPECT_TRUE(DeleteObject(h));
    // A window DC takes no bitmap; stock objects outlive DeleteObject.
    HDC screen = GetDC(nullptr);
    HBITMAP other = CreateBitmap(1, 1, 1, 1, nullptr);
    EXPECT_EQ(SelectObject(screen, other), nullptr);
    ReleaseDC(nullptr, screen);
    DeleteObject(other);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
}

}  // namespace
}  // namespace gditest
