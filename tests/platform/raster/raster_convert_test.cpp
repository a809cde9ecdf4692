// Pixel values carried between formats: plain values, translation tables and
// colours through palettes and bit fields.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/raster/raster_fixture.h"

namespace {

using namespace rastertest;
using plat::raster::Blt;
using plat::raster::ColourModel;
using plat::raster::PixelMap;
using plat::raster::Rect;

// Copies the whole of src into a new bitmap of another format.
Bitmap CopyInto(uint32_t format, const Bitmap& src, const PixelMap* map, bool topDown = true) {
    Bitmap dst(format, src.px().width, src.px().height, topDown);
    Blt op;
    op.dst = Rect{0, 0, src.px().width, src.px().height};
    op.src = &src.px();
    op.map = map;
    EXPECT_TRUE(plat::raster::BitBlt(dst.px(), op, op.dst));
    return dst;
}

TEST(RasterConvert, ThirtyTwoBitsToTwentyFourDropTheFourthByteInBothDirections) {
    for (bool topDown : {true, false}) {
        Bitmap src(plat::raster::kBpp32, 3, 2, topDown);
        const uint32_t values[] = {0x80112233, 0xFF445566, 0x00778899, 0x12ABCDEF, 0x34000001, 0x56FEDCBA};
        for (int i = 0; i < 6; ++i) src.Set(i % 3, i / 3, values[i]);
        Bitmap dst = CopyInto(plat::raster::kBpp24, src, nullptr, !topDown);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(dst.At(i % 3, i / 3), values[i] & 0xFFFFFF) << i;
        // Stored bytes: blue, green, red of each pixel, rows in the bitmap's own order.
        const uint8_t* top = dst.px().scan0;
        EXPECT_EQ(top[0], 0x33);
        EXPECT_EQ(top[1], 0x22);
        EXPECT_EQ(top[2], 0x11);
    }
}

TEST(RasterConvert, IndexedSourcesGoThroughTheTranslationTable) {
    const uint32_t table[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00123456};
    const PixelMap map = PixelMap::Table(table, 4);
    struct Case {
        uint32_t format;
        uint32_t values[5];
        uint32_t expected[5];
    } cases[] = {
        {plat::raster::kBpp8, {0, 1, 2, 3, 200}, {0xFF, 0xFF00, 0xFF0000, 0x123456, 0}},  // past the table: 0
        {plat::raster::kBpp4, {3, 2, 1, 0, 15}, {0x123456, 0xFF0000, 0xFF00, 0xFF, 0}},
        {plat::raster::kBpp1, {1, 0, 1, 1, 0}, {0xFF00, 0xFF, 0xFF00, 0xFF00, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Bitmap src(c.format, 5, 1, false);
        for (int i = 0; i < 5; ++i) src.Set(i, 0, c.values[i]);
        Bitmap dst = CopyInto(plat::raster::kBpp24, src, &map);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(dst.At(i, 0), c.expected[i]) << i;
    }
}

TEST(RasterConvert, ColoursTravelThroughPalettesAndBitFields) {
    const uint32_t mono[2] = {0x000000, 0xFFFFFF};
    const uint32_t reversed[2] = {0xFFFFFF, 0x000000};
    const ColourModel monoModel{mono, 2}, reversedModel{reversed, 2}, none{};
    struct Case {
        const char* name;
        uint32_t srcFormat;
        ColourModel src;
        uint32_t dstFormat;
        ColourModel dst;
        uint32_t in, out;
    } cases[] = {
        {"16-bit 5-5-5 white to 24", plat::raster::kBpp16, none, plat::raster::kBpp24, none, 0x7FFF, 0xFFFFFF},
        {"16-bit 5-5-5 red to 24", plat::raster::kBpp16, none, plat::raster::kBpp24, none, 0x7C00, 0xFF0000},
        {"16-bit 5-6-5 green to 24", plat::raster::kBpp16, ColourModel{nullptr, 0, 0xF800, 0x07E0, 0x001F},
         plat::raster::kBpp24, none, 0x07E0, 0x00FF00},
        {"24 to 16-bit 5-5-5", plat::raster::kBpp24, none, plat::raster::kBpp16, none, 0x0000FF, 0x001F},
        {"light grey to mono: white", plat::raster::kBpp24, none, plat::raster::kBpp1, monoModel, 0xC0C0C0, 1},
        {"dark blue to mono: black", plat::raster::kBpp24, none, plat::raster::kBpp1, monoModel, 0x000080, 0},
        {"white to a reversed palette", plat::raster::kBpp24, none, plat::raster::kBpp1, reversedModel, 0xFFFFFF, 0},
        {"mono index 1 to 24", plat::raster::kBpp1, monoModel, plat::raster::kBpp24, none, 1, 0xFFFFFF},
        {"4-bit without palette is a grey ramp", plat::raster::kBpp4, none, plat::raster::kBpp24, none, 15, 0xFFFFFF},
        {"grey to 8-bit without palette", plat::raster::kBpp24, none, plat::raster::kBpp8, none, 0x808080, 0x80},
        {"32 to 24 keeps the colour", plat::raster::kBpp32, none, plat::raster::kBpp24, none, 0xAA123456, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelMap map = PixelMap::Colours(c.srcFormat, c.src, c.dstFormat, c.dst);
        Bitmap src(c.srcFormat, 3, 1);
        src.Set(1, 0, c.in);
        Bitmap dst = CopyInto(c.dstFormat, src, &map, false);
        EXPECT_EQ(dst.At(1, 0), c.out);
    }
}

// Black and white, in that order.
ColourModel Mono() {
    static const uint32_t kBlackWhite[2] = {0x000000, 0xFFFFFF};
    ColourModel mono;
    mono.palette = kBlackWhite;
    mono.count = 2;
    return mono;
}

// A grey square of 2n x 2n reduced to black and white by a dither n pixels square.
Bitmap Dithered(int n, uint32_t grey, int32_t originX) {
    Bitmap src(plat::raster::kBpp24, 2 * n, 2 * n);
    for (int y = 0; y < 2 * n; ++y)
        for (int x = 0; x < 2 * n; ++x) src.Set(x, y, grey * 0x010101);
    const PixelMap map = PixelMap::Halftone(plat::raster::kBpp24, {}, Mono(), n, originX, 0);
    return CopyInto(plat::raster::kBpp1, src, &map);
}

// The white pixels of each of the four n x n cells of a dithered square.
std::vector<int> CellWhites(const Bitmap& dst, int n) {
    std::vector<int> cells(4, 0);
    for (int y = 0; y < 2 * n; ++y)
        for (int x = 0; x < 2 * n; ++x) cells[size_t((y / n) * 2 + x / n)] += int(dst.At(x, y));
    return cells;
}

// A grey picture reduced to black and white: a dither of the size asked for,
// laid from its origin, whose share of white pixels follows the grey, never a
// cut at one level.
TEST(RasterConvert, ColoursReducedToOneBitAreDitheredNotCut) {
    for (int n : {2, 4, 6, 8, 16}) {
        int last = 0;
        for (uint32_t grey : {0u, 32u, 64u, 96u, 128u, 160u, 224u, 255u}) {
            SCOPED_TRACE(std::to_string(n) + " square, grey " + std::to_string(grey));
            const std::vector<int> cells = CellWhites(Dithered(n, grey, 0), n);
            EXPECT_EQ(cells, std::vector<int>(4, cells[0])) << "every cell alike";
            EXPECT_NEAR(cells[0], double(grey) * n * n / 255, 1);
            EXPECT_GE(cells[0], last);
            last = cells[0];
        }
        EXPECT_EQ(last, n * n);
    }
    // At a quarter the white pixels stand apart; moving the origin moves the
    // pattern; a stretched pixel is dithered as a square of its own would be.
    const Bitmap at0 = Dithered(8, 64, 0), at1 = Dithered(8, 64, 1);
    Bitmap one(plat::raster::kBpp24, 1, 1), stretched(plat::raster::kBpp1, 16, 16);
    one.Set(0, 0, 0x404040);
    const PixelMap map = PixelMap::Halftone(plat::raster::kBpp24, {}, Mono(), 8, 0, 0);
    plat::raster::Stretch op;
    op.dst = Rect{0, 0, 16, 16};
    op.srcRect = Rect{0, 0, 1, 1};
    op.src = &one.px();
    op.map = &map;
    ASSERT_TRUE(plat::raster::StretchBlt(stretched.px(), op, op.dst));
    EXPECT_EQ(stretched.Values(), at0.Values());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x + 1 < 16; ++x) {
            EXPECT_FALSE(at0.At(x, y) && at0.At(x + 1, y)) << x << "," << y;
            EXPECT_EQ(at1.At(x + 1, y), at0.At(x, y)) << x << "," << y;
        }
}

// The dither belongs to the page, not to the drawing: a part of a picture drawn on
// its own, at any place and from any matrix cell (the origin before or after it),
// gives the pixels that the whole picture drawn at once gives there.
TEST(RasterConvert, APartOfADitheredPictureMatchesTheWhole) {
    Bitmap src(plat::raster::kBpp24, 23, 19);
    for (int32_t y = 0; y < 19; ++y)
        for (int32_t x = 0; x < 23; ++x) src.Set(x, y, uint32_t((x * 11 + y * 7) % 256) * 0x010101 + uint32_t(x % 3));
    for (int32_t originX : {0, 4, -9}) {
        for (int32_t originY : {0, 2, -3}) {
            SCOPED_TRACE(testing::Message() << "origin " << originX << ", " << originY);
            const PixelMap map = PixelMap::Halftone(plat::raster::kBpp24, {}, Mono(), 6, originX, originY);
            const Bitmap whole = CopyInto(plat::raster::kBpp1, src, &map);
            for (const Rect& part : {Rect{5, 3, 17, 11}, Rect{1, 0, 22, 19}, Rect{13, 7, 14, 18}}) {
                Bitmap dst(plat::raster::kBpp1, 23, 19);
                Blt op;
                op.dst = part;
                op.src = &src.px();
                op.srcX = part.left;
                op.srcY = part.top;
                op.map = &map;
                ASSERT_TRUE(plat::raster::BitBlt(dst.px(), op, part));
                for (int32_t y = part.top; y < part.bottom; ++y)
                    for (int32_t x = part.left; x < part.right; ++x)
                        ASSERT_EQ(dst.At(x, y), whole.At(x, y)) << "pixel " << x << ", " << y;
            }
        }
    }
}

}  // namespace
