// Bit-block transfers of the raster core against a per-pixel model: every format,
// both row directions, odd bit positions, masks, patterns and clipping.
#include <gtest/gtest.h>

#include "tests/platform/raster/raster_fixture.h"

namespace {

using namespace rastertest;
using plat::raster::Blt;
using plat::raster::Brush;
using plat::raster::Rect;

// Draws with BitBlt and Fill on small bitmaps and works out separately what each destination pixel
// should hold. A typical check fills the bitmaps from a fixed-seed generator, keeps a deep copy of
// the destination, makes one call, then walks the whole page. Pixels inside the drawn area are
// compared with the operand pixels, combined by ModelRop3 where a ROP is involved, and those
// outside with the copy. The copy has to be taken after the random fill and before the call. A
// mismatch asserts at once, and the trace tells which combination was running.
const uint32_t kFormats[] = {plat::raster::kBpp1,  plat::raster::kBpp4,  plat::raster::kBpp8,
                             plat::raster::kBpp16, plat::raster::kBpp24, plat::raster::kBpp32};

// C++ rounds division towards zero, so a % m can be negative; adding m and reducing again gives 0
// to m - 1. Mod(-1, 5) goes -1, 4, 4. m must be positive.
int32_t Mod(int32_t a, int32_t m) { return ((a % m) + m) % m; }

TEST(RasterBitBlt, EveryRopMatchesThePixelModelInEveryFormatAndDirection) {
    // Each value holds two ROP3 codes: the low byte applies where the mask bit is 1, the high byte
    // where it is 0. With equal bytes, as in 0xCCCC, the mask makes no difference. 0xAACC copies
    // the source under a 1 and keeps the page under a 0.
    const uint32_t rops[] = {0xCCCC, 0x6666, 0x8888, 0xEEEE, 0xF0F0, 0x5A5A, 0x0000, 0xFFFF,
                             0x5555, 0xAACC, 0xCCAA, 0xB8B8, 0x33F0, 0xE2E2};
    std::mt19937 rng(7);
    for (uint32_t format : kFormats) {
        for (bool topDown : {true, false}) {
            const int bits = plat::raster::BitsPerPixel(format);
            // The source's rows run opposite to the destination's, while mask and pattern follow
            // it. Source and mask are large enough for the whole rectangle even after their
            // offsets, so no pixel is skipped for want of an operand: source columns reach 5 + 29
            // = 34 of 41.
            Bitmap src(format, 41, 11, !topDown), mask(plat::raster::kBpp1, 40, 12, topDown);
            Bitmap pattern(format, 5, 3, topDown);
            src.Randomise(rng);
            mask.Randomise(rng);
            pattern.Randomise(rng);
            for (uint32_t rop4 : rops) {
                SCOPED_TRACE(testing::Message() << "format " << format << (topDown ? " top-down" : " bottom-up")
                                                << " rop4 0x" << std::hex << rop4);
                Bitmap dst(format, 37, 9, topDown);
                dst.Randomise(rng);
                const Bitmap before = dst;
                // The last two values are the brush origin: the pattern's pixel 0,0 falls on page
                // pixel 2,1. Column 3 therefore takes pattern column 1, and column 7 starts the
                // next repeat.
                const Brush brush{0, &pattern.px(), 2, 1};
                Blt op;
                op.dst = Rect{3, 1, 33, 8};
                op.src = &src.px();
                op.srcX = 5;
                op.srcY = 2;
                op.mask = &mask.px();
                op.maskX = 1;
                op.maskY = 3;
                op.brush = &brush;
                op.rop4 = rop4;
                // Cuts the rectangle's right edge from 33 to 30, so columns 30 to 32 must keep
                // their old values.
                const Rect clip{0, 0, 30, 9};
                ASSERT_TRUE(plat::raster::BitBlt(dst.px(), op, clip));
                for (int32_t y = 0; y < 9; ++y) {
                    for (int32_t x = 0; x < 37; ++x) {
                        uint32_t want = before.At(x, y);
                        if (x >= 3 && x < 30 && y >= 1 && y < 8) {
                            const uint32_t s = src.At(x - 3 + 5, y - 1 + 2);
                            const uint32_t m = mask.At(x - 3 + 1, y - 1 + 3);
                            const uint32_t p = pattern.At(Mod(x - 2, 5), Mod(y - 1, 3));
                            // The comparison of the two bytes only matters when m is 0, where both
                            // choices then give the same code. For 0xAACC, m = 1 selects 0xCC and
                            // m = 0 selects 0xAA.
                            const uint8_t rop3 = uint8_t(m || uint8_t(rop4) == uint8_t(rop4 >> 8) ? rop4 : rop4 >> 8);
                            // On the right-hand side want is still the pixel from before the call,
                            // which is the D operand of the ROP.
                            want = ModelRop3(rop3, p, s, want, bits);
                        }
                        ASSERT_EQ(dst.At(x, y), want) << "pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Rows long enough to be copied a word at a time, at every bit position of
// source and destination.
TEST(RasterBitBlt, LongRowsCopyAtEveryBitPosition) {
    std::mt19937 rng(11);
    // In these two formats a pixel can start inside a byte, so source and destination may need
    // shifting against each other.
    for (uint32_t format : {plat::raster::kBpp1, plat::raster::kBpp4}) {
        Bitmap src(format, 301, 2);
        src.Randomise(rng);
        for (int32_t srcX = 0; srcX < 8; ++srcX) {
            for (int32_t dstX = 0; dstX < 8; ++dstX) {
                SCOPED_TRACE(testing::Message() << format << " from " << srcX << " to " << dstX);
                Bitmap dst(format, 310, 2);
                dst.Randomise(rng);
                const Bitmap before = dst;
                Blt op;
                // 290 pixels from offset 7 end at 297, inside both the 301-pixel source and the
                // 310-pixel destination. At one bit a pixel that is 36 bytes and 2 bits, so a row
                // cannot consist of whole bytes alone.
                op.dst = Rect{dstX, 0, dstX + 290, 2};
                op.src = &src.px();
                op.srcX = srcX;
                ASSERT_TRUE(plat::raster::BitBlt(dst.px(), op, Rect{0, 0, 310, 2}));
                for (int32_t y = 0; y < 2; ++y)
                    for (int32_t x = 0; x < 310; ++x) {
                        const bool inside = x >= dstX && x < dstX + 290;
                        // Checking beyond the block shows whether neighbours sharing its first or
                        // last byte survived.
                        ASSERT_EQ(dst.At(x, y), inside ? src.At(x - dstX + srcX, y) : before.At(x, y)) << x;
                    }
            }
        }
    }
}

TEST(RasterBitBlt, PixelsWhoseSourceLiesOutsideTheSourceAreLeftAlone) {
    for (uint32_t format : kFormats) {
        SCOPED_TRACE(format);
        std::mt19937 rng(format);
        Bitmap src(format, 6, 4), dst(format, 10, 8);
        src.Randomise(rng);
        dst.Randomise(rng);
        const Bitmap before = dst;
        Blt op;
        op.dst = Rect{1, 1, 9, 7};
        op.src = &src.px();
        op.srcX = -2;  // source columns -2..5 and rows 1..6: only 0..5 x 1..3 exist
        op.srcY = 1;
        // A source that covers only part of the rectangle is no failure: the call still returns
        // true.
        ASSERT_TRUE(plat::raster::BitBlt(dst.px(), op, Rect{0, 0, 10, 8}));
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                // The source position is x - dst.left + srcX. Columns 1 and 2 give -2 and -1 and
                // stay untouched; columns 3 to 8 take source columns 0 to 5. Row 3 takes the last
                // source row, and rows 4 to 6 have none.
                const int32_t sx = x - 1 - 2, sy = y - 1 + 1;
                const bool copied = x >= 1 && x < 9 && y >= 1 && y < 7 && sx >= 0 && sx < 6 && sy >= 0 && sy < 4;
                ASSERT_EQ(dst.At(x, y), copied ? src.At(sx, sy) : before.At(x, y)) << x << "," << y;
            }
    }
}

// A transfer within one bitmap reads every source pixel before it is overwritten,
// whichever way the block moves.
TEST(RasterBitBlt, OverlappingMovesWithinOneBitmapCopyTheOriginalPixels) {
    // Down, up, right, left and two diagonals, each shorter than the 11 x 6 block so that source
    // and destination overlap. Moving down by 2, row 3 lands on row 5, which is itself the source
    // of row 7; row 7 must be written first or row 5 saved.
    const struct {
        int32_t dx, dy;
    } moves[] = {{0, 2}, {0, -2}, {3, 0}, {-3, 0}, {5, 1}, {-1, -1}};
    for (uint32_t format : kFormats) {
        for (bool topDown : {true, false}) {
            for (auto mv : moves) {
                SCOPED_TRACE(testing::Message() << format << " " << topDown << " " << mv.dx << "," << mv.dy);
                std::mt19937 rng(3);
                Bitmap bm(format, 23, 12, topDown);
                bm.Randomise(rng);
                const Bitmap before = bm;
                Blt op;
                op.dst = Rect{6 + mv.dx, 3 + mv.dy, 17 + mv.dx, 9 + mv.dy};
                op.src = &bm.px();
                op.srcX = 6;
                op.srcY = 3;
                ASSERT_TRUE(plat::raster::BitBlt(bm.px(), op, Rect{0, 0, 23, 12}));
                for (int32_t y = 0; y < 12; ++y)
                    for (int32_t x = 0; x < 23; ++x) {
                        const bool inside = x >= op.dst.left && x < op.dst.right && y >= op.dst.top && y < op.dst.bottom;
                        // The expected pixels come from the copy, since bm no longer holds the
                        // originals once the block has moved.
                        ASSERT_EQ(bm.At(x, y), inside ? before.At(x - mv.dx, y - mv.dy) : before.At(x, y))
                            << x << "," << y;
                    }
            }
        }
    }
}

TEST(RasterBitBlt, FillSetsExactlyTheRectangleInsideTheBitmap) {
    for (uint32_t format : kFormats) {
        SCOPED_TRACE(format);
        Bitmap bm(format, 19, 5, false);
        // The value has to fit the depth to be read back unchanged: 0x0A needs four bits, so
        // one-bit bitmaps use 1.
        const uint32_t value = plat::raster::BitsPerPixel(format) == 1 ? 1 : 0x0A;
        // Runs over the top and right edges; what remains is columns 3 to 18 of rows 0 and 1.
        ASSERT_TRUE(plat::raster::Fill(bm.px(), Rect{3, -2, 40, 2}, value));
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 19; ++x) ASSERT_EQ(bm.At(x, y), (x >= 3 && y < 2) ? value : 0u) << x << "," << y;
    }
}

TEST(RasterBitBlt, MissingOperandsAreRefusedAndNothingIsDrawn) {
    Bitmap dst(plat::raster::kBpp8, 4, 4);
    Bitmap colourMask(plat::raster::kBpp8, 4, 4);
    Blt copy;
    copy.dst = Rect{0, 0, 4, 4};  // SRCCOPY without a source
    EXPECT_FALSE(plat::raster::BitBlt(dst.px(), copy, copy.dst));
    Blt masked = copy;
    // Gives this call a source, so that the mask's format is what remains to refuse.
    masked.src = &dst.px();
    masked.rop4 = 0xAACC;  // a mask that is not 1 bit a pixel
    masked.mask = &colourMask.px();
    EXPECT_FALSE(plat::raster::BitBlt(dst.px(), masked, masked.dst));
    Bitmap unknown(plat::raster::kBpp8, 4, 4);
    // Only the description is copied; it still points at unknown's storage. Anything Fill wrote
    // through it would show in unknown.Values(), which reads with the valid format.
    Pixels bad = unknown.px();
    bad.format = 9;
    EXPECT_FALSE(plat::raster::Fill(bad, Rect{0, 0, 4, 4}, 1));
    EXPECT_EQ(unknown.Values(), std::vector<uint32_t>(16, 0));
}

}  // namespace

namespace {

// One-bit sources through a translation onto one-bit pages: each of the four
// tables (kept, turned over, all 0, all 1), at odd bit positions, and under a ROP
// that reads the page, against the table applied pixel by pixel.
TEST(RasterBitBlt, OneBitSourcesGoThroughTheirTableBitForBit) {
    // The source bit is the index: {1, 0} turns 0 into 1 and 1 into 0.
    const uint32_t tables[4][2] = {{0, 1}, {1, 0}, {0, 0}, {1, 1}};
    std::mt19937 rng(3);
    Bitmap src(plat::raster::kBpp1, 77, 5);
    src.Randomise(rng);
    for (const auto& table : tables) {
        const plat::raster::PixelMap map = plat::raster::PixelMap::Table(table, 2);
        for (uint32_t rop4 : {0xCCCCu, 0x6666u}) {
            for (int32_t srcX : {0, 3}) {
                SCOPED_TRACE(testing::Message() << "table " << table[0] << table[1] << " rop4 0x" << std::hex << rop4
                                                << " from " << srcX);
                Bitmap dst(plat::raster::kBpp1, 80, 5);
                dst.Randomise(rng);
                const Bitmap before = dst;
                Blt op;
                // Starts at bit 5 of a byte and ends 3 bits into another, so both edges share
                // bytes with pixels that must stay.
                op.dst = Rect{5, 0, 75, 5};
                op.src = &src.px();
                op.srcX = srcX;
                op.map = &map;
                op.rop4 = rop4;
                ASSERT_TRUE(plat::raster::BitBlt(dst.px(), op, Rect{0, 0, 80, 5}));
                for (int32_t y = 0; y < 5; ++y)
                    for (int32_t x = 0; x < 80; ++x) {
                        uint32_t want = before.At(x, y);
                        if (x >= 5 && x < 75) {
                            // The table comes before the ROP. With table {1, 0} and 0x6666, a
                            // source 0 becomes 1, and a page bit of 1 then turns to 0.
                            const uint32_t s = table[src.At(x - 5 + srcX, y)];
                            // The pattern can be passed as 0 because neither ROP depends on it,
                            // and the low byte is enough because both bytes are equal.
                            want = ModelRop3(uint8_t(rop4), 0, s, want, 1);
                        }
                        ASSERT_EQ(dst.At(x, y), want) << "pixel " << x << "," << y;
                    }
            }
        }
    }
}

}  // namespace
