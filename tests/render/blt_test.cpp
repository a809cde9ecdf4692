// The raster calls in vector mode: filled rectangles for raster operations
// without a source, image records of every source format and row direction,
// cropping, mirroring and reduction through temporary bitmaps, masked
// transfers, and hand-over to the engine in banded mode.
#include <cstring>

#include "tests/render/raster_fixture.h"

namespace {

using vdlxstream::Record;

// The colour of pixel (x, y) of an image record as an engine colour (blue low).
uint32_t ImagePixel(const Record& r, uint32_t x, uint32_t y) {
    // Rows lie rowBytes apart, which may be more than the pixels need, so the row address comes
    // from the stored stride and not from the pixel count. The widening cast keeps the product
    // from being worked out in 32 bits.
    const uint8_t* row = r.pixelData.data() + static_cast<size_t>(y) * r.rowBytes;
    uint32_t index;
    switch (r.bits) {
    // The leftmost pixel sits in the highest bit: x = 1 reads bit 6 of byte 0, x = 8 reads bit 7
    // of byte 1.
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    // Two pixels share a byte, the even one in the high half: x = 2 is the high half of byte 1, x
    // = 3 its low half.
    case 4: index = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4; break;
    case 8: index = row[x]; break;
    default: {
        // Any other depth is read as three bytes a pixel, lowest byte first: 0x30, 0x20, 0x10
        // gives 0x102030. There is no palette step for these.
        const uint8_t* p = row + 3 * x;
        return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
    }
    }
    // Without a palette the bare index is the result, so callers that expect no palette compare
    // with index values, not colours.
    if (r.palette.empty()) return index;
    const uint8_t* p = r.palette.data() + 3 * index;
    return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
}

// Records() hands over what was written since it was last called, so each test reads it once per
// step and picks from that result. Images() uses up the other records too: a test that needs both
// kinds must call Records() once and filter it twice.
class BltTest : public rtest::RasterTest {
protected:
    std::vector<Record> Images() { return Only(Records(), {0x20}); }
};

TEST_F(BltTest, ConstantRasterOperationsFillTheRectangleBlackOrWhite) {
    struct Case {
        ROP4 rop4;
        uint32_t colour;
        uint8_t rop3;
    };
    // The raster operation expected in the stream is the opposite of the one asked for: 0x0000
    // gives black with 0xFF, 0xFFFF gives white with 0x00.
    for (const Case& c : {Case{0x0000, 0x000000, 0xFF}, Case{0xFFFF, 0xFFFFFF, 0x00}}) {
        SCOPED_TRACE(c.rop4);
        EXPECT_TRUE(BitBlt(nullptr, nullptr, nullptr, nullptr, RECTL{10, 20, 110, 70}, {}, {}, nullptr, c.rop4));
        // Filtering leaves out other state records, so the indices below hold only for these three
        // kinds: colour, raster operation, then the rectangle that uses them.
        const auto records = Only(Records(), {0x10, 0x30, 0x31});
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].op, 0x30);
        ASSERT_FALSE(records[0].colours.empty());
        EXPECT_EQ(records[0].colours[0], c.colour);
        EXPECT_EQ(records[1].op, 0x31);
        EXPECT_EQ(records[1].b1, c.rop3);
        EXPECT_EQ(records[2].op, 0x10);
        EXPECT_EQ(records[2].b2, 1);
        // A filled rectangle carries its right and bottom edges, 110 and 70. Image records use the
        // same Rect type but hold width and height there.
        EXPECT_EQ(records[2].rect, (vdlxstream::Rect{10, 20, 110, 70}));
    }
}

TEST_F(BltTest, PatternCopyWithASolidBrushFillsOpaqueWithSourceCopy) {
    auto brush = ddikit::SolidBrush(0x123456);
    // Both bytes of 0xF0F0 are the pattern copy, so no mask is involved. The solid colour is
    // expected to travel as the fill colour, drawn with 0xCC, instead of as a pattern operation.
    EXPECT_TRUE(BitBlt(nullptr, nullptr, nullptr, nullptr, RECTL{0, 0, 5, 5}, {}, {}, brush.get(), 0xF0F0));
    const auto records = Only(Records(), {0x10, 0x30, 0x31, 0x32});
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].op, 0x30);
    EXPECT_EQ(records[0].colours, (std::vector<uint32_t>{0x123456, 0xFFFFFF}));
    EXPECT_EQ(records[1].op, 0x32);
    EXPECT_EQ(records[1].b1, 2);
    EXPECT_EQ(records[2].op, 0x31);
    EXPECT_EQ(records[2].b1, 0xCC);
    EXPECT_EQ(records[3].op, 0x10);
    EXPECT_FALSE(BitBlt(nullptr, nullptr, nullptr, nullptr, RECTL{0, 0, 5, 5}, {}, {}, nullptr, 0xF0F0))
        << "a pattern operation needs its brush";
}

TEST_F(BltTest, WholeEightBitBitmapWithAGreyRampGoesWithoutPalette) {
    ddikit::Bitmap src(BMF_8BPP, 16, 4);
    // Only row 1 is given the ramp, each pixel holding 16 times its column, so column 5 holds 80.
    // A row out of place would show.
    for (LONG x = 0; x < 16; ++x) src.Set(x, 1, static_cast<uint32_t>(x * 16));
    auto grey = ddikit::GreyRamp(8);
    // The engine call log is emptied so that the EngCreateBitmap check at the end sees this
    // transfer alone.
    plat::eng::ClearCalls();
    EXPECT_TRUE(BitBlt(src.so(), nullptr, nullptr, grey.get(), RECTL{100, 200, 116, 204}, {0, 0}, {}, nullptr, 0xCCCC));
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    // The low four bits are the format code, here 2 for 8 bits, as in the table of the next test.
    EXPECT_EQ(images[0].b2, 0xA2);
    EXPECT_TRUE(images[0].palette.empty());
    EXPECT_EQ(images[0].pixels, 16u);
    EXPECT_EQ(images[0].rows, 4u);
    EXPECT_EQ(ImagePixel(images[0], 5, 1), 80u);
    EXPECT_TRUE(ddikit::CallsNamed("EngCreateBitmap").empty()) << "no temporary copy";
}

// One 4 x 2 picture in every source format and row direction: each pixel
// arrives where it was, in its colour.
TEST_F(BltTest, EveryFormatAndRowDirectionArrivesPixelForPixel) {
    // Every channel is either 0 or 0xFF. Five-bit channels can therefore carry these colours and
    // come back exactly, which lets the 16-bit case share the same expected values.
    const uint32_t colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    // Entries past the first eight are grey, a colour not in the list, so a pixel that picks a
    // wrong high index cannot pass by chance.
    std::vector<ULONG> table(256, 0x808080);
    for (int i = 0; i < 8; ++i) table[static_cast<size_t>(i)] = colours[i];
    plat::eng::PaletteInfo bgr;
    bgr.mode = PAL_BGR;
    plat::eng::PaletteInfo fives;
    fives.mode = PAL_BITFIELDS;
    // The 5-5-5 layout: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4.
    fives.red = 0x7C00, fives.green = 0x03E0, fives.blue = 0x001F;
    struct Case {
        const char* name;
        ULONG format;
        uint8_t code;  // record format
        uint32_t bits;
    };
    // The last two columns describe the record, not the source: 16 and 32 bits a pixel are both
    // expected to go out as 24 bits, code 4.
    const Case cases[] = {
        {"1 bit", BMF_1BPP, 0, 1},   {"4 bits", BMF_4BPP, 1, 4},   {"8 bits", BMF_8BPP, 2, 8},
        {"16 bits", BMF_16BPP, 4, 24}, {"24 bits", BMF_24BPP, 4, 24}, {"32 bits", BMF_32BPP, 4, 24},
    };
    for (const Case& c : cases) {
        for (bool topDown : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (topDown ? " top-down" : " bottom-up"));
            ddikit::Bitmap src(c.format, 4, 2, topDown);
            ddikit::Xlate xlate;
            uint32_t expect[8];
            for (uint32_t i = 0; i < 8; ++i) {
                const uint32_t x = i % 4, y = i / 4;
                uint32_t value;
                // Set pixels are (0,0), (3,0) and (2,1). The two rows differ and the second is not
                // its own mirror image, so swapped rows or reversed bits would be noticed.
                if (c.format == BMF_1BPP) {
                    value = (x + y) % 3 == 0 ? 1 : 0;  // rows 1001 and 0100
                } else if (c.format == BMF_4BPP || c.format == BMF_8BPP) {
                    value = i;
                } else if (c.format == BMF_16BPP) {
                    const uint32_t k = colours[i];
                    // Each channel that is not zero becomes a full five-bit field: 0xFFFF00 turns
                    // into 0x7C00 | 0x03E0 = 0x7FE0.
                    value = ((k >> 16 & 0xFF) ? 0x7C00 : 0) | ((k >> 8 & 0xFF) ? 0x03E0 : 0) | ((k & 0xFF) ? 0x001F : 0);
                } else {
                    // The top byte of a 32-bit pixel is filled in but is not part of the expected
                    // colour, since the record keeps three bytes a pixel.
                    value = colours[i] | (c.format == BMF_32BPP ? 0xFF000000 : 0);
                }
                src.Set(static_cast<LONG>(x), static_cast<LONG>(y), value);
                // Indexed pixels are expected in their table colour. With 1 bit that is table[1] =
                // 0x00FF00 for set pixels and table[0] = 0xFF0000 for the others.
                expect[i] = (c.format == BMF_1BPP || c.format == BMF_4BPP || c.format == BMF_8BPP) ? table[value]
                                                                                                  : colours[i];
            }
            // The translation has to match the source layout: bit fields to blue-low colours for
            // 16 bits, the same order on both sides for 24 and 32, and a colour table for the
            // indexed formats.
            if (c.format == BMF_16BPP) {
                xlate = ddikit::PaletteXlate(fives, bgr);
            } else if (c.format == BMF_24BPP || c.format == BMF_32BPP) {
                xlate = ddikit::PaletteXlate(bgr, bgr);
            } else {
                // The table is cut to what the depth can address: 2, 16 or 256 entries. For
                // indexed formats the record depth used here equals the source depth.
                xlate = ddikit::TableXlate(std::vector<ULONG>(table.begin(), table.begin() + (1 << (c.bits))));
            }
            ASSERT_TRUE(BitBlt(src.so(), nullptr, nullptr, xlate.get(), RECTL{30, 40, 34, 42}, {0, 0}, {}, nullptr,
                               0xCCCC));
            // Reading the records inside the loop also clears them, so the count of one applies to
            // this format and direction only.
            const auto images = Images();
            ASSERT_EQ(images.size(), 1u);
            const Record& r = images[0];
            EXPECT_EQ(r.b2 & 0x0F, c.code);
            EXPECT_EQ(r.bits, c.bits);
            // Position 30, 40, then width 4 and height 2.
            EXPECT_EQ(r.dest, (vdlxstream::Rect{30, 40, 4, 2}));
            ASSERT_EQ(r.pixels, 4u);
            ASSERT_EQ(r.rows, 2u);
            for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ImagePixel(r, i % 4, i / 4), expect[i]) << "pixel " << i;
        }
    }
}

TEST_F(BltTest, MaskedTransferOrsTheMaskThenAndsTheSourceWhiteOutsideIt) {
    ddikit::Bitmap src(BMF_24BPP, 4, 1);
    src.Fill(0x0000FF);
    ddikit::Bitmap mask(BMF_1BPP, 4, 1);
    mask.Set(1, 0, 1);
    mask.Set(2, 0, 1);
    // The low byte, 0xCC, applies where the mask is set and the high byte, 0xAA, where it is
    // clear. Pixels 1 and 2 take the source, pixels 0 and 3 keep the destination.
    ASSERT_TRUE(BitBlt(src.so(), mask.so(), nullptr, nullptr, RECTL{0, 0, 4, 1}, {0, 0}, {0, 0}, nullptr, 0xAACC));
    const auto records = Only(Records(), {0x31, 0x20});
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].b1, 0xCC);
    EXPECT_EQ(records[1].op, 0x31);
    // Two passes stand in for the mask. ORing it (0xEE) turns the masked pixels white and leaves
    // the rest; ANDing the picture (0x88) then puts the source on the white and, being white
    // outside the mask, changes nothing there. Swapping the passes would lose the picture.
    EXPECT_EQ(records[1].b1, 0xEE);
    EXPECT_EQ(records[2].op, 0x20);
    EXPECT_EQ(records[2].bits, 1u);
    EXPECT_TRUE(records[2].palette.empty());
    // Mask pixels 0110 fill the high half of the byte. The low half lies past the 4-pixel row and
    // is not compared.
    EXPECT_EQ(records[2].pixelData[0] & 0xF0, 0x60) << "the mask as it is";
    EXPECT_EQ(records[3].op, 0x31);
    EXPECT_EQ(records[3].b1, 0x88);
    EXPECT_EQ(records[4].op, 0x20);
    const uint32_t want[4] = {0xFFFFFF, 0x0000FF, 0x0000FF, 0xFFFFFF};
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(ImagePixel(records[4], x, 0), want[x]) << x;
}

TEST_F(BltTest, CopyBitsBlendsWhenTheSourceHasAlpha) {
    struct Case {
        uint32_t alpha;
        uint8_t rop3;
    };
    // Alpha of 0xFF throughout is a plain copy, 0xCC; one pixel at 0x80 is enough for 0x88.
    for (const Case& c : {Case{0xFF, 0xCC}, Case{0x80, 0x88}}) {
        ddikit::Bitmap src(BMF_32BPP, 3, 2);
        src.Fill(0xFF102030);
        // The differing pixel is the last of the 3 x 2 bitmap, so a search for alpha that stops
        // early would miss it.
        src.Set(2, 1, c.alpha << 24 | 0x102030);
        ASSERT_TRUE(CopyBits(src.so(), nullptr, RECTL{5, 5, 8, 7}, {0, 0}));
        const auto records = Only(Records(), {0x31, 0x20});
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].b1, c.rop3);
        EXPECT_EQ(records[1].b2 & 0x0F, 4) << "32 bits go as 24";
        EXPECT_EQ(ImagePixel(records[1], 0, 0), 0x102030u);
    }
}

TEST_F(BltTest, CopyBitsOfAPartOfABitmapCopiesThatPart) {
    ddikit::Bitmap src(BMF_24BPP, 10, 10, false);
    // Each value names its place, y * 10 + x, in a bottom-up bitmap. From source corner (4,5),
    // record pixel (0,0) must be 54 and pixel (2,1), taken from (6,6), must be 66.
    for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 10; ++x) src.Set(x, y, static_cast<uint32_t>(y * 10 + x));
    plat::eng::ClearCalls();
    ASSERT_TRUE(CopyBits(src.so(), nullptr, RECTL{0, 0, 3, 2}, {4, 5}));
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels, 3u);
    EXPECT_EQ(images[0].rows, 2u);
    EXPECT_EQ(ImagePixel(images[0], 0, 0), 54u);
    EXPECT_EQ(ImagePixel(images[0], 2, 1), 66u);
    EXPECT_TRUE(ddikit::CallsNamed("EngCreateBitmap").empty()) << "24-bit rows go straight into the record";
}

TEST_F(BltTest, CopyBitsFromTheDeviceSurfaceErasesTheEnginesCopy) {
    ddikit::Bitmap page(BMF_24BPP, 8, 8);
    RECTL rect{0, 0, 8, 8};
    POINTL at{0, 0};
    // Here the device surface is the source and the bitmap the destination, the reverse of the
    // other copies. The bitmap is expected to turn white, with no image record written.
    EXPECT_TRUE(Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(page.so(), target_, nullptr, nullptr, &rect, &at));
    EXPECT_EQ(page.At(3, 3), 0xFFFFFFu);
    EXPECT_TRUE(Images().empty());
}

TEST_F(BltTest, StretchMirrorsAndCropsThroughATemporaryBitmap) {
    ddikit::Bitmap src(BMF_8BPP, 6, 4);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 6; ++x) src.Set(x, y, static_cast<uint32_t>(y * 6 + x));
    std::vector<ULONG> table(256);
    // An identity table makes each palette colour equal to its index, so ImagePixel gives back the
    // source index although the record has a palette.
    for (ULONG i = 0; i < 256; ++i) table[i] = i;
    auto xlate = ddikit::TableXlate(table);
    struct Case {
        const char* name;
        RECTL dst, src;
        uint32_t pixels, rows;
        uint32_t first;  // the source index at the record's first pixel
    };
    // Reversed destination edges ask for mirroring, so the first pixel comes from the opposite
    // side: (5,0) is index 5, (0,3) is 3 * 6 = 18. The part starts at (2,1), 8. The last source
    // rectangle is cut at the 6 x 4 bitmap, leaving 2 x 2 pixels from (4,2), 16.
    const Case cases[] = {
        {"mirrored across", {50, 10, 20, 14}, {0, 0, 6, 4}, 6, 4, 5},
        {"mirrored down", {20, 14, 50, 10}, {0, 0, 6, 4}, 6, 4, 18},
        {"a part", {20, 10, 60, 30}, {2, 1, 5, 3}, 3, 2, 8},
        {"beyond the bitmap", {20, 10, 60, 30}, {4, 2, 9, 9}, 2, 2, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StretchBlt(src.so(), xlate.get(), c.dst, c.src));
        const auto images = Images();
        ASSERT_EQ(images.size(), 1u);
        const Record& r = images[0];
        // The record's destination is always the ordered rectangle: mirroring is done in the
        // pixels, not by a negative size. Cropping the source does not shrink it either, so the 2
        // x 2 remainder still goes to 40 by 20.
        EXPECT_EQ(r.dest.left, std::min(c.dst.left, c.dst.right));
        EXPECT_EQ(r.dest.top, std::min(c.dst.top, c.dst.bottom));
        EXPECT_EQ(r.dest.right, std::abs(c.dst.right - c.dst.left)) << "positive width";
        EXPECT_EQ(r.dest.bottom, std::abs(c.dst.bottom - c.dst.top));
        // The temporary bitmap holds just the wanted pixels, so the source offset starts at zero
        // even for a part.
        EXPECT_EQ(r.srcX, 0);
        EXPECT_EQ(r.srcY, 0);
        EXPECT_EQ(r.pixels, c.pixels);
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_EQ(r.palette.size(), 768u);
        EXPECT_EQ(ImagePixel(r, 0, 0), c.first);
    }
}

TEST_F(BltTest, StretchOfAWholeBitmapGoesAsItIs) {
    ddikit::Bitmap src(BMF_24BPP, 5, 3, false);
    src.Set(0, 0, 0xABCDEF);
    plat::eng::ClearCalls();
    ASSERT_TRUE(StretchBlt(src.so(), nullptr, RECTL{0, 0, 50, 30}, RECTL{0, 0, 5, 3}));
    // The records are fetched once and filtered twice, because a second fetch would not return
    // them again.
    const auto records = Records();
    const auto images = Only(records, {0x20});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].b2, 0x24);
    EXPECT_EQ(images[0].dest, (vdlxstream::Rect{0, 0, 50, 30}));
    EXPECT_EQ(ImagePixel(images[0], 0, 0), 0xABCDEFu);
    EXPECT_TRUE(Only(records, {0x30, 0x40}).empty()) << "no colour or pattern record";
    EXPECT_TRUE(ddikit::CallsNamed("EngCreateBitmap").empty());
}

TEST_F(BltTest, SourcesTooBigForATemporaryBitmapAreReducedOrWrittenByRows) {
    ddikit::Bitmap four(BMF_4BPP, 20, 12);
    four.Fill(3);
    auto xlate = ddikit::TableXlate({0, 1, 2, 0x445566, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    ddikit::Bitmap deep(BMF_24BPP, 7, 5, false);
    deep.Set(2, 1, 0x010203);
    // The first request for a bitmap fails and a later, smaller one succeeds. Taking 11 of the 12
    // rows keeps this from being a whole-bitmap transfer, which would need no temporary.
    ddikit::FailEngine("EngCreateBitmap", 1, false);
    ASSERT_TRUE(StretchBlt(four.so(), xlate.get(), RECTL{0, 0, 40, 24}, RECTL{0, 0, 20, 11}));
    auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    // Both sides are divided by 2 and rounded down: 20 x 11 becomes 10 x 5. The destination keeps
    // its size, so the picture is only coarser.
    EXPECT_EQ(images[0].pixels, 10u) << "reduced by 2";
    EXPECT_EQ(images[0].rows, 5u);
    EXPECT_EQ(ImagePixel(images[0], 0, 0), 0x445566u);
    EXPECT_EQ(images[0].b1, 0x02) << "the reduced flag";
    EXPECT_EQ(images[0].dest, (vdlxstream::Rect{0, 0, 40, 24}));

    // Now every request fails, so there is no smaller size to fall back on: the stretch must
    // report failure and write no image.
    ddikit::FailEngine("EngCreateBitmap", 1, true);
    EXPECT_FALSE(StretchBlt(four.so(), xlate.get(), RECTL{0, 0, 40, 24}, RECTL{0, 0, 20, 11}));
    EXPECT_TRUE(Images().empty());

    // The failure is still in force, yet this 24-bit source succeeds, because its rows can be
    // written without a temporary bitmap. Columns 2 to 5 and rows 1 to 3 give 4 x 3 pixels.
    ASSERT_TRUE(StretchBlt(deep.so(), nullptr, RECTL{0, 0, 70, 50}, RECTL{2, 1, 6, 4}));
    // Lifts the lasting failure set above, so that it does not reach later engine calls.
    plattest::FailCall("EngCreateBitmap", 0, 0);
    images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels, 4u);
    EXPECT_EQ(images[0].rows, 3u);
    EXPECT_EQ(ImagePixel(images[0], 0, 0), 0x010203u) << "rows from the source rectangle's top left";
}

TEST_F(BltTest, ThirtyTwoBitRowsAreHalvedWhenTheDestinationIsSmaller) {
    ddikit::Bitmap src(BMF_32BPP, 8, 6);
    src.Fill(0xFF00FF00);
    plattest::FailCall("EngCreateBitmap", ERROR_NOT_ENOUGH_MEMORY, 1, false);
    // The destination is half the source each way, so halving 8 x 6 to 4 x 3 loses nothing that
    // would be shown. The 24-bit source in the previous test went to a larger destination and kept
    // its full size.
    ASSERT_TRUE(StretchBlt(src.so(), nullptr, RECTL{0, 0, 4, 3}, RECTL{0, 0, 8, 6}));
    const auto images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels, 4u);
    EXPECT_EQ(images[0].rows, 3u);
    EXPECT_EQ(images[0].b1, 0x02);
    EXPECT_EQ(images[0].b2 & 0x0F, 4);
    EXPECT_EQ(ImagePixel(images[0], 3, 2), 0x00FF00u);
}

TEST_F(BltTest, ATransferThatCannotBeWrittenReportsFailureAndLeavesNoPartOfIt) {
    ddikit::Bitmap src(BMF_24BPP, 200, 100);
    EXPECT_TRUE(GrFlushStream(&pdev_->stream));
    plattest::FailAllocationAfter(1, true);
    // The result is kept in a variable so that allocation works again before any EXPECT runs; the
    // test macros may need memory themselves.
    const BOOL done = StretchBlt(src.so(), nullptr, RECTL{0, 0, 200, 100}, RECTL{0, 0, 200, 100});
    plattest::FailAllocationAfter(0);
    EXPECT_FALSE(done);
    EXPECT_TRUE(Images().empty());
}

TEST_F(BltTest, StretchWithARasterOperationPaintsWithTheBrush) {
    ddikit::Bitmap src(BMF_24BPP, 2, 2);
    auto brush = ddikit::SolidBrush(0x0000FF);
    RECTL dst{0, 0, 4, 4}, from{0, 0, 2, 2};
    // In 0xAAC0 the low byte, 0xC0, combines brush and source with AND, and the high byte, 0xAA,
    // leaves the destination alone.
    ASSERT_TRUE(Fn<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)(target_, src.so(), nullptr, nullptr, nullptr, nullptr,
                                                                  nullptr, &dst, &from, nullptr, COLORONCOLOR,
                                                                  brush.get(), 0xAAC0));
    const auto records = Only(Records(), {0x30, 0x31, 0x32, 0x20});
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].op, 0x32);
    // Compare the pattern copy with a solid brush, which expects 2, the opaque background, in this
    // field.
    EXPECT_EQ(records[0].b1, 1) << "0xAA above keeps the background";
    EXPECT_EQ(records[1].op, 0x30);
    EXPECT_EQ(records[1].colours.at(0), 0x0000FFu);
    EXPECT_EQ(records[2].op, 0x31);
    EXPECT_EQ(records[2].b1, 0xC0);
    EXPECT_EQ(records[3].op, 0x20);
}

// The raster calls and the path calls keep one record of what the device
// holds: a value is written only when it differs from the last one written.
TEST_F(BltTest, RasterAndPathCallsShareTheDrawingState) {
    auto brush = ddikit::SolidBrush(0x123456);
    // Fills a closed triangle through the path entry point. 0x0D0D is the copy-pen mix for
    // foreground and background, so it needs the same source copy, 0xCC, as the rectangle fill.
    auto fill = [&] {
        auto path = ddikit::MakePath({ddikit::FigureBuilder(1, 1).Lines({{9, 1}, {9, 9}}).Close().Done()});
        POINTL origin{0, 0};
        return Fn<PFN_DrvFillPath>(INDEX_DrvFillPath)(target_, path.get(), nullptr, brush.get(), &origin, 0x0D0D,
                                                      FP_ALTERNATEMODE);
    };
    // Fetching the opcodes also clears them, so each call lists just what was drawn since the one
    // before.
    auto ops = [&] {
        std::vector<uint8_t> out;
        for (const Record& r : Records()) out.push_back(r.op);
        return out;
    };
    // The same fill twice: the second is the rectangle alone.
    ASSERT_TRUE(BitBlt(nullptr, nullptr, nullptr, nullptr, RECTL{0, 0, 5, 5}, {}, {}, brush.get(), 0xF0F0));
    // The first fill has to set up pattern, colour, background mode and raster operation before
    // the rectangle; the second finds them all in place.
    EXPECT_EQ(ops(), (std::vector<uint8_t>{0x40, 0x30, 0x32, 0x31, 0x10}));
    ASSERT_TRUE(BitBlt(nullptr, nullptr, nullptr, nullptr, RECTL{5, 5, 9, 9}, {}, {}, brush.get(), 0xF0F0));
    EXPECT_EQ(ops(), (std::vector<uint8_t>{0x10}));
    // A path fill after it keeps the source copy; a blend of a picture with alpha
    // changes it, and the next fill sets it back.
    ASSERT_TRUE(fill());
    EXPECT_EQ(Only(Records(), {0x31}).size(), 0u) << "the device still copies";
    ddikit::Bitmap src(BMF_32BPP, 2, 2);
    src.Fill(0x80102030);
    ASSERT_TRUE(CopyBits(src.so(), nullptr, RECTL{0, 0, 2, 2}, {0, 0}));
    // This fetch also removes the blend's records, so the next one shows only what the second path
    // fill wrote.
    auto blend = Only(Records(), {0x31});
    ASSERT_EQ(blend.size(), 1u);
    EXPECT_EQ(blend[0].b1, 0x88);
    ASSERT_TRUE(fill());
    auto back = Only(Records(), {0x31});
    ASSERT_EQ(back.size(), 1u) << "the fill must not draw with the blend";
    EXPECT_EQ(back[0].b1, 0xCC);
}

TEST_F(BltTest, PicturesKeepTheClipOfEveryComplexity) {
    ddikit::Bitmap src(BMF_24BPP, 4, 4);
    auto rect = ddikit::RectClip(RECTL{1, 1, 50, 50});
    auto complex = ddikit::ComplexClip({RECTL{0, 0, 10, 10}, RECTL{0, 10, 20, 20}}, 7);
    struct Step {
        CLIPOBJ* clip;
        std::vector<uint8_t> clipOps;  // the clip records the transfer writes
    };
    // The order matters, as each step starts from the clip the previous one left. Every clip comes
    // twice: first it must be written, then recognised as already held. A null clip after a
    // complex one has to be cleared with 0x37, or the picture would stay clipped.
    const Step steps[] = {
        {rect.get(), {0x10}},
        {rect.get(), {}},  // the device holds it
        {complex.get(), {0x12}},
        {complex.get(), {}},
        {nullptr, {0x37}},
        {nullptr, {}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(StretchBlt(src.so(), nullptr, RECTL{0, 0, 8, 8}, RECTL{0, 0, 4, 4}, steps[i].clip));
        std::vector<uint8_t> clipOps;
        for (const Record& r : Records()) {
            // Opcode 0x10 also serves for filled rectangles, so the low three bits of b2 must be 5
            // for a record to count as a clip. 0x11 is collected although no step expects it, so
            // that a stray one fails the comparison.
            if (r.op == 0x37 || ((r.op == 0x10 || r.op == 0x11 || r.op == 0x12) && (r.b2 & 7) == 5))
                clipOps.push_back(r.op);
        }
        EXPECT_EQ(clipOps, steps[i].clipOps);
    }
}

TEST_F(BltTest, BandedModeLeavesTheCallsToTheEngine) {
    pdev_->banded = 1;
    pdev_->colourProcess = 1;
    pdev_->colourJob = 1;
    ddikit::Bitmap band(BMF_24BPP, 40, 40);
    ddikit::Bitmap src(BMF_24BPP, 4, 4);
    // The band is an ordinary bitmap; giving it the device pointer lets the driver calls find the
    // device state and its banded flag.
    band.so()->dhpdev = pdev_;
    RECTL dst{0, 0, 8, 8}, from{0, 0, 4, 4};
    POINTL at{0, 0};
    EXPECT_TRUE(Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(band.so(), src.so(), nullptr, nullptr, nullptr, &dst, &at, nullptr,
                                                    nullptr, nullptr, 0xCCCC));
    // The call asks for COLORONCOLOR, yet the engine must receive mode 4, HALFTONE.
    EXPECT_TRUE(Fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(band.so(), src.so(), nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, &dst, &from, nullptr, COLORONCOLOR));
    EXPECT_EQ(ddikit::CallsNamed("EngBitBlt").size(), 1u);
    const auto stretches = ddikit::CallsNamed("EngStretchBlt");
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_NE(stretches[0].args.find("mode=4"), std::string::npos) << "monochrome jobs are halftoned";
    EXPECT_TRUE(Records().empty());
}

TEST_F(BltTest, SkippedDrawingAndAbortedStreams) {
    ddikit::Bitmap src(BMF_24BPP, 4, 4);
    // The two states differ in what the caller hears: skipped drawing reports success, an aborted
    // stream reports failure. Neither writes a record.
    pdev_->skipDrawing = 1;
    EXPECT_TRUE(StretchBlt(src.so(), nullptr, RECTL{0, 0, 4, 4}, RECTL{0, 0, 4, 4}));
    pdev_->skipDrawing = 0;
    pdev_->flags |= kGrPdevAborted;
    EXPECT_FALSE(StretchBlt(src.so(), nullptr, RECTL{0, 0, 4, 4}, RECTL{0, 0, 4, 4}));
    pdev_->flags &= ~kGrPdevAborted;
    EXPECT_TRUE(Records().empty());
    // A zeroed surface carries no device pointer, so the call has to refuse it. The last error is
    // cleared first to prove that the code comes from this call.
    SURFOBJ stranger{};
    RECTL r{0, 0, 1, 1};
    SetLastError(0);
    EXPECT_FALSE(Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&stranger, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                                                     nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(BltTest, MonochromeVectorSurfaceLetsTheEngineHalftoneStretches) {
    pdev_->monoVectorSurface = 1;
    pdev_->colourProcess = 1;
    pdev_->colourJob = 1;
    ddikit::Bitmap src(BMF_24BPP, 4, 4);
    // Clearing the log makes the count of one EngStretchBlt below belong to this stretch.
    plat::eng::ClearCalls();
    (void)StretchBlt(src.so(), nullptr, RECTL{0, 0, 8, 8}, RECTL{0, 0, 4, 4});
    const auto stretches = ddikit::CallsNamed("EngStretchBlt");
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_NE(stretches[0].args.find("mode=4"), std::string::npos);
    EXPECT_NE(stretches[0].args.find("ca=24,0,0,10000,10000,10000,0,10000,0,0,0,0"), std::string::npos)
        << "the default colour adjustment";
    // The engine does the drawing here, so the driver itself must not add the picture to the
    // stream.
    EXPECT_TRUE(Images().empty());
}

}  // namespace
