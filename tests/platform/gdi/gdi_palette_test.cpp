// Palettes: the nearest colour on true-colour and palette displays, logical
// palettes realised into the system palette, and colours that name palette
// entries.
#include <vector>

#include "tests/platform/gdi/gdi_fixture.h"

namespace gditest {
namespace {

class Palettes : public GdiTest {
protected:
    // A logical palette of 256 entries as the preview pictures make it: zeroed,
    // with the colours given at the front.
    static HPALETTE Make256(const std::vector<COLORREF>& colours) {
        std::vector<BYTE> buffer(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = 256;
        for (size_t i = 0; i < colours.size(); ++i)
            lp->palPalEntry[i] = PALETTEENTRY{GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i]), 0};
        return CreatePalette(lp);
    }
};

TEST_F(Palettes, NearestColourIsTheColourOnlyOnATrueColourDisplay) {
    const COLORREF probe = 0xFF3333;
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_EQ(GetNearestColor(display, probe), probe);
    DeleteDC(display);
    plattest::SetPaletteDisplay(true);
    display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_NE(GetNearestColor(display, probe), probe);
    EXPECT_EQ(GetNearestColor(display, probe), RGB(0, 0, 255));  // the nearest static colour
    EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(display, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(display, NUMRESERVED), 20);
    EXPECT_NE(GetDeviceCaps(display, RASTERCAPS) & RC_PALETTE, 0);
    DeleteDC(display);
    // A monochrome memory DC shows black or white.
    HDC mem = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetNearestColor(mem, RGB(250, 240, 230)), RGB(255, 255, 255));
    EXPECT_EQ(GetNearestColor(mem, RGB(20, 10, 30)), COLORREF(0));
    DeleteDC(mem);
}

TEST_F(Palettes, AForegroundPaletteTakesTheFreeSystemEntries) {
    const COLORREF a = RGB(0x33, 0x33, 0xFF), b = RGB(12, 34, 56);
    HPALETTE pal = Make256({a, b});
    ASSERT_NE(pal, nullptr);
    HDC screen = GetDC(nullptr);
    // On a true-colour display there is nothing to realise.
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(screen), 0u);
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, nullptr), 0u);
    SelectPalette(screen, old, FALSE);
    ReleaseDC(nullptr, screen);

    plattest::SetPaletteDisplay(true);
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    old = SelectPalette(dc, pal, FALSE);
    EXPECT_NE(GetNearestColor(dc, a), a);
    // Every entry is placed the first time; the zeroed entries share black.
    EXPECT_EQ(RealizePalette(dc), 256u);
    EXPECT_EQ(GetNearestColor(dc, a), a);
    EXPECT_EQ(GetNearestColor(dc, b), b);
    EXPECT_EQ(RealizePalette(dc), 0u);  // nothing moved since
    PALETTEENTRY system[256];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, system), 256u);
    EXPECT_EQ(system[10].peRed, 0x33);  // the first free entry
    EXPECT_EQ(system[255].peRed, 255);  // the static white stays
    // Another foreground palette frees the entries again.
    HPALETTE other = Make256({RGB(1, 2, 3)});
    SelectPalette(dc, other, FALSE);
    EXPECT_EQ(RealizePalette(dc), 256u);
    EXPECT_NE(GetNearestColor(dc, b), b);
    SelectPalette(dc, old, FALSE);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(pal));
    EXPECT_TRUE(DeleteObject(other));
}

// On the palette display windows and compatible bitmaps hold palette indices:
// colours show as the nearest entry of the system palette.
TEST_F(Palettes, APaletteDisplayDrawsInItsColours) {
    plattest::SetPaletteDisplay(true);
    HDC dc = Canvas(2, 1);
    BITMAP bm{};
    GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 8);
    const COLORREF odd = RGB(0x33, 0x33, 0xFF);
    Fill(dc, RECT{0, 0, 1, 1}, odd);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
    HPALETTE pal = Make256({odd});
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    Fill(dc, RECT{1, 0, 2, 1}, odd);
    EXPECT_EQ(GetPixel(dc, 1, 0), odd);
    SelectPalette(dc, old, FALSE);
    DeleteObject(pal);
}

TEST_F(Palettes, ColoursMayNameEntriesOfTheLogicalPalette) {
    HPALETTE pal = Make256({RGB(10, 0, 0), RGB(0, 200, 0), RGB(0, 0, 90)});
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 190, 10)), 1u);
    PALETTEENTRY e[3];
    EXPECT_EQ(GetPaletteEntries(pal, 254, 3, e), 2u);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 256u);
    const PALETTEENTRY changed{7, 8, 9, 0};
    EXPECT_EQ(SetPaletteEntries(pal, 2, 1, &changed), 1u);
    HDC dc = Canvas(3, 1);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    Fill(dc, RECT{0, 0, 1, 1}, PALETTEINDEX(1));
    Fill(dc, RECT{1, 0, 2, 1}, PALETTERGB(0, 0, 250));
    Fill(dc, RECT{2, 0, 3, 1}, PALETTEINDEX(2));
    EXPECT_EQ(Pixels(dc, RECT{0, 0, 3, 1}), (std::vector<COLORREF>{RGB(0, 200, 0), RGB(7, 8, 9), RGB(7, 8, 9)}));
    SelectPalette(dc, old, FALSE);
    DeleteObject(pal);
    LOGPALETTE bad{0x200, 1, {{0, 0, 0, 0}}};
    SetLastError(0);
    EXPECT_EQ(CreatePalette(&bad), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
}  // namespace gditest
