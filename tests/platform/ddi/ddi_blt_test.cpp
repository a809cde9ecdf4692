// The engine's transfers on engine bitmaps: copies with colour translation,
// masked and pattern transfers, stretches with mirroring and cropping, clipping.
#include <gtest/gtest.h>

#include "tests/platform/ddi/ddi_fixture.h"

namespace {

using namespace dditest;
using ddikit::Bitmap;

// Runs the engine's copy, raster and stretch calls on small bitmaps with known pixels and compares
// the results with values worked out by hand. A test builds its source and target, makes the call
// and reads the target back by pixel or by row; some also check the recorded argument text of the
// call. The halftone test additionally ties its targets to a device, since the pattern size comes
// from there. Calls that must be refused are checked by their FALSE result.
class BltTest : public EngineTest {};

// Pixel values 1, 2, 3 ... row by row.
void Number(Bitmap& bm, uint32_t scale = 1) {
    // The scale spreads the count over the colour bytes: with 0x010101 a 4 x 2 bitmap holds
    // 0x010101 to 0x040404 in row 0 and 0x050505 to 0x080808 in row 1, so a misplaced pixel shows.
    uint32_t v = 1;
    for (LONG y = 0; y < bm.so()->sizlBitmap.cy; ++y)
        for (LONG x = 0; x < bm.so()->sizlBitmap.cx; ++x) bm.Set(x, y, (v++) * scale);
}

TEST_F(BltTest, StretchIntoAnInvertedDestinationMirrorsTheColumns) {
    for (bool topDown : {true, false}) {
        // Source and target have opposite scan orders in both rounds, so a copy that followed
        // memory order would swap the rows.
        Bitmap src(BMF_24BPP, 4, 2, topDown), dst(BMF_24BPP, 4, 2, !topDown);
        Number(src, 0x010101);
        // The target's left edge 4 lies right of its right edge 0, which asks for mirroring:
        // target column 0 takes source column 3, the value 0x040404.
        RECTL d{4, 0, 0, 2}, s{0, 0, 4, 2};
        ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                                  COLORONCOLOR));
        EXPECT_EQ(dst.RowValues(0), (std::vector<uint32_t>{0x040404, 0x030303, 0x020202, 0x010101}));
        EXPECT_EQ(dst.RowValues(1), (std::vector<uint32_t>{0x080808, 0x070707, 0x060606, 0x050505}));
    }
}

TEST_F(BltTest, StretchCropsAPartOfTheSourceAndConvertsThroughTheTranslation) {
    Bitmap src(BMF_8BPP, 6, 4, false), dst(BMF_24BPP, 4, 2);
    Number(src);
    std::vector<ULONG> table(256);
    // Entry 9 becomes 0x900009 and entry 10 becomes 0xA0000A, so a translated pixel cannot be
    // mistaken for its raw index.
    for (ULONG i = 0; i < 256; ++i) table[i] = 0x100000 * (i & 0xF) + i;
    auto xlate = ddikit::TableXlate(table);
    // The 2 x 1 part at (2, 1) doubled.
    RECTL d{0, 0, 4, 2}, s{2, 1, 4, 2};
    ASSERT_TRUE(EngStretchBlt(dst.so(), src.so(), nullptr, nullptr, xlate.get(), nullptr, nullptr, &d, &s, nullptr,
                              COLORONCOLOR));
    // Rows are six wide, so row 1 starts at 7 and its columns 2 and 3 hold 9 and 10. A stretch
    // that ignored the crop would read 1 and 2 from the corner.
    const uint32_t a = table[9], b = table[10];  // source pixels (2,1) and (3,1)
    EXPECT_EQ(dst.RowValues(0), (std::vector<uint32_t>{a, a, b, b}));
    EXPECT_EQ(dst.RowValues(1), (std::vector<uint32_t>{a, a, b, b}));
    const auto calls = ddikit::CallsNamed("EngStretchBlt");
    ASSERT_EQ(calls.size(), 1u);
    // 3 is COLORONCOLOR; the translation is recorded as its flags, XO_TABLE, and its number of
    // entries.
    EXPECT_NE(calls[0].args.find("mode=3"), std::string::npos) << calls[0].args;
    EXPECT_NE(calls[0].args.find("xlate=0x2/256"), std::string::npos) << calls[0].args;
}

// Colour reduced to a monochrome band is halftoned with the device's pattern
// size, whichever transfer reduces it: the share of white follows the grey,
// and the pattern repeats at the device's size; it is never cut at one level.
TEST_F(BltTest, ColourOntoAMonochromeBandIsHalftonedByTheDevicesPatternNotThresholded) {
    // Index 0 is black and 1 is white, so adding up the bits of a band counts its white pixels.
    ULONG mono[2] = {0x000000, 0xFFFFFF};
    HPALETTE pal = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
    int pdev = 0;
    for (const auto& [pattern, n] : {std::pair{ULONG(HT_PATSIZE_4x4), 4}, std::pair{ULONG(HT_PATSIZE_6x6_M), 6}}) {
        SCOPED_TRACE(n);
        HDEV hdev = MakeDevice(&pdev, nullptr, pal, pattern);
        Bitmap band(BMF_1BPP, 24, 12);
        ASSERT_TRUE(EngAssociateSurface(band.handle(), hdev, 0x0B));
        Bitmap src(BMF_24BPP, 2, 1);
        src.Set(0, 0, 0x404040);  // a quarter of the way to white
        src.Set(1, 0, 0xFFFFFF);
        // A neutral adjustment: gammas of 10000 and zero contrast, brightness and tint leave the
        // grey as it is, so the share of white depends on the source alone.
        COLORADJUSTMENT ca{24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
        POINTL org{0, 0};
        // Each source pixel grows to a 12 x 12 square, grey on the left and white on the right. 12
        // is a multiple of both 4 and 6, so a square holds whole pattern cells.
        RECTL d{0, 0, 24, 12}, s{0, 0, 2, 1};
        ASSERT_TRUE(EngStretchBlt(band.so(), src.so(), nullptr, nullptr, nullptr, &ca, &org, &d, &s, nullptr, HALFTONE));
        EXPECT_EQ(ddikit::CallsNamed("EngStretchBlt").back().args,
                  "mode=4 dst=0,0,24,12 src=0,0,2,1 mask=none xlate=none ca=24,0,0,10000,10000,10000,0,10000,0,0,0,0 "
                  "htorg=0,0");
        // The same grey copied unscaled is dithered alike.
        Bitmap grey(BMF_24BPP, 12, 12), copied(BMF_1BPP, 12, 12);
        grey.Fill(0x404040);
        ASSERT_TRUE(EngAssociateSurface(copied.handle(), hdev, 0));
        RECTL all{0, 0, 12, 12};
        POINTL at{0, 0};
        ASSERT_TRUE(EngCopyBits(copied.so(), grey.so(), nullptr, nullptr, &all, &at));
        int white = 0;
        for (LONG y = 0; y < 12; ++y)
            for (LONG x = 0; x < 12; ++x) {
                white += int(band.At(x, y));
                EXPECT_EQ(band.At(x + 12, y), 1u) << "white stays white";
                EXPECT_EQ(copied.At(x, y), band.At(x, y)) << x << "," << y;
                // The bound keeps the compared pixel inside the grey square; beyond column 11 it
                // would be compared with white.
                if (x + n < 12) {
                    EXPECT_EQ(band.At(x + n, y), band.At(x, y)) << x << "," << y;
                }
                if (y + n < 12) {
                    EXPECT_EQ(band.At(x, y + n), band.At(x, y)) << x << "," << y;
                }
            }
        // A quarter of 144 pixels: nine 4 x 4 cells with 4 white each, or four 6 x 6 cells with 9
        // each. Cutting at one level would give 0 or 144.
        EXPECT_EQ(white, 36);
        plat::eng::DeleteDevice(hdev);
    }
    // Both rounds build their device on this palette, so it is deleted only after the loop.
    EngDeletePalette(pal);
}

TEST_F(BltTest, CopyBitsConvertsFormats) {
    Bitmap src32(BMF_32BPP, 3, 1), dst24(BMF_24BPP, 3, 1, false);
    // The top bytes differ, 0x80, 0xFF and 0x00, to show that none of them reaches the 24-bit
    // target.
    const uint32_t px[3] = {0x80123456, 0xFFABCDEF, 0x00010203};
    for (LONG x = 0; x < 3; ++x) src32.Set(x, 0, px[x]);
    RECTL r{0, 0, 3, 1};
    POINTL at{0, 0};
    ASSERT_TRUE(EngCopyBits(dst24.so(), src32.so(), nullptr, nullptr, &r, &at));
    EXPECT_EQ(dst24.RowValues(0), (std::vector<uint32_t>{0x123456, 0xABCDEF, 0x010203}));

    // An 8-bit source through its translation: the translated blue, green, red bytes.
    Bitmap src8(BMF_8BPP, 3, 1);
    for (LONG x = 0; x < 3; ++x) src8.Set(x, 0, uint32_t(x));
    auto xlate = ddikit::TableXlate({0x00112233, 0x00445566, 0x00778899});
    ASSERT_TRUE(EngCopyBits(dst24.so(), src8.so(), nullptr, xlate.get(), &r, &at));
    // pvScan0 points at the top row even in a bottom-up bitmap. The bytes lie blue first, so
    // 0x112233 reads 33 22 11.
    const BYTE* top = static_cast<BYTE*>(dst24.so()->pvScan0);
    EXPECT_EQ(std::vector<BYTE>(top, top + 9), (std::vector<BYTE>{0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77}));
    EXPECT_EQ(ddikit::CallsNamed("EngCopyBits").back().args, "rect=0,0,3,1 src=0,0 xlate=0x2/3");
}

TEST_F(BltTest, MaskedCopyKeepsTheTargetWhereTheMaskIsZero) {
    Bitmap src(BMF_24BPP, 4, 2), dst(BMF_24BPP, 4, 2, false), mask(BMF_1BPP, 4, 2);
    Number(src, 0x10);
    dst.Fill(0xEEEEEE);
    mask.Set(1, 0, 1);
    mask.Set(2, 1, 1);
    mask.Set(3, 1, 1);
    RECTL r{0, 0, 4, 2};
    POINTL at{0, 0};
    // The low byte 0xCC copies the source where the mask is 1, and the high byte 0xAA keeps the
    // target where it is 0. Pixel (1, 0) thus becomes 0x20 while its neighbours stay 0xEEEEEE.
    ASSERT_TRUE(EngBitBlt(dst.so(), src.so(), mask.so(), nullptr, nullptr, &r, &at, &at, nullptr, nullptr, 0xAACC));
    EXPECT_EQ(dst.RowValues(0), (std::vector<uint32_t>{0xEEEEEE, 0x20, 0xEEEEEE, 0xEEEEEE}));
    EXPECT_EQ(dst.RowValues(1), (std::vector<uint32_t>{0xEEEEEE, 0xEEEEEE, 0x70, 0x80}));
    // Without a mask such a transfer is refused.
    EXPECT_FALSE(EngBitBlt(dst.so(), src.so(), nullptr, nullptr, nullptr, &r, &at, &at, nullptr, nullptr, 0xAACC));
}

TEST_F(BltTest, FillsWithSolidAndHatchedBrushesAndTheConstantRops) {
    Bitmap dst(BMF_24BPP, 8, 8);
    RECTL all{0, 0, 8, 8};
    // Both bytes of the code are equal here and in the fills below, so the result does not depend
    // on a mask and none is passed.
    ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
    EXPECT_EQ(dst.At(5, 5), 0xFFFFFFu);
    RECTL part{0, 0, 4, 8};
    ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &part, nullptr, nullptr, nullptr, nullptr, 0x0000));
    EXPECT_EQ(dst.At(3, 7), 0u);
    EXPECT_EQ(dst.At(4, 7), 0xFFFFFFu);
    auto solid = ddikit::SolidBrush(0x123456);
    ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, solid.get(), nullptr, 0xF0F0));
    EXPECT_EQ(dst.At(7, 0), 0x123456u);
    // HS_CROSS: the fifth row and the fifth column of each 8 x 8 cell, seen from the brush origin.
    auto cross = ddikit::HatchBrush(HS_CROSS, 0x0000FF, 0xFFFFFF);
    // The origin moves the lines from column 4 and row 4 to column 4 + 1 = 5 and row 4 + 2 = 6.
    POINTL origin{1, 2};
    ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, cross.get(), &origin, 0xF0F0));
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x)
            ASSERT_EQ(dst.At(x, y), (x == 5 || y == 6) ? 0x0000FFu : 0xFFFFFFu) << x << "," << y;
    // A pattern ROP without a brush is refused.
    EXPECT_FALSE(EngBitBlt(dst.so(), nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr, 0xF0F0));
}

TEST_F(BltTest, DrawingStaysInsideTheClip) {
    Bitmap dst(BMF_8BPP, 10, 4);
    auto brush = ddikit::SolidBrush(9);
    RECTL all{0, 0, 10, 4};
    // Right and bottom edges are exclusive, so this lets through columns 2 to 4 of rows 1 and 2.
    auto rect = ddikit::RectClip(RECTL{2, 1, 5, 3});
    ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, rect.get(), nullptr, &all, nullptr, nullptr, brush.get(), nullptr, 0xF0F0));
    // The second fill adds to the first: (7, 0) from one rectangle, (8, 3) and (9, 3) from the
    // other, and nothing in the gap between them.
    auto complex = ddikit::ComplexClip({RECTL{7, 0, 8, 1}, RECTL{8, 3, 10, 4}});
    ASSERT_TRUE(EngBitBlt(dst.so(), nullptr, nullptr, complex.get(), nullptr, &all, nullptr, nullptr, brush.get(), nullptr, 0xF0F0));
    const std::vector<std::vector<uint32_t>> want = {{0, 0, 0, 0, 0, 0, 0, 9, 0, 0},
                                                     {0, 0, 9, 9, 9, 0, 0, 0, 0, 0},
                                                     {0, 0, 9, 9, 9, 0, 0, 0, 0, 0},
                                                     {0, 0, 0, 0, 0, 0, 0, 0, 9, 9}};
    for (LONG y = 0; y < 4; ++y) EXPECT_EQ(dst.RowValues(y), want[size_t(y)]) << y;
}

TEST_F(BltTest, DeviceSurfacesAndForeignObjectsAreRefused) {
    HSURF dev = EngCreateDeviceSurface(nullptr, SIZEL{8, 8}, BMF_24BPP);
    SURFOBJ* so = EngLockSurface(dev);
    Bitmap bm(BMF_24BPP, 8, 8);
    RECTL r{0, 0, 8, 8};
    POINTL at{0, 0};
    // Cleared first, so that the error read below comes from the refused copy.
    SetLastError(0);
    EXPECT_FALSE(EngCopyBits(so, bm.so(), nullptr, nullptr, &r, &at));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(EngCopyBits(bm.so(), so, nullptr, nullptr, &r, &at));
    // Its fields equal those of a valid surface, so the engine has to tell it apart by the object
    // itself, not by its contents.
    SURFOBJ fake = *bm.so();  // a copy the engine never gave out
    EXPECT_FALSE(EngCopyBits(&fake, bm.so(), nullptr, nullptr, &r, &at));
    EngDeleteSurface(dev);
}

}  // namespace
