// Brush realisation through the engine (hatches, two-colour and colour
// patterns of every format, scaled patterns), halftoning of solid colours and
// colour transforms kept per handle.
#include <cstring>

#include "tests/render/raster_fixture.h"

namespace {

using Vec = std::vector<uint8_t>;

// Realises brushes and creates colour transforms through the driver's entries, then checks the
// cell bytes or the logged calls. A pattern test passes a bitmap to RealizePattern and reads the
// 32 x 32 cell that comes back, with Row for one-bit cells (kind 2) and Pixel for 24-bit cells
// (kind 3). The brush is kept in brush_ so that the returned pointer stays usable until the next
// pattern replaces it. TransformTest hands an in-memory profile to the create entry and follows
// the handle through deletion or the end of the PDEV.
class BrushTest : public rtest::RasterTest {
protected:
    // The brush the engine realises for a pattern through the module.
    const RealizedBrush* Realize(BRUSHOBJ* brush) { return static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush)); }
    const RealizedBrush* RealizePattern(SURFOBJ* pattern, XLATEOBJ* xlate) {
        brush_ = ddikit::PatternBrush(pattern, xlate, target_);
        return Realize(brush_.get());
    }
    static Vec Row(const RealizedBrush* rb, int y) {
        // A row is 32 pixels: 4 bytes at one bit each, 96 at three bytes each. A kind other than 2
        // is read as 24-bit, so check the kind first.
        const uint32_t n = rb->kind == 2 ? 4 : 96;
        return Vec(rb->bits + y * n, rb->bits + (y + 1) * n);
    }
    // Blue, green, red of colour-pattern pixel (x, y) as an engine colour.
    static uint32_t Pixel(const RealizedBrush* rb, int x, int y) {
        // The first byte lands in the low bits, so bytes 56 34 12 read as 0x123456. The offsets
        // hold only for a kind 3 cell.
        const uint8_t* p = rb->bits + y * 96 + x * 3;
        return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
    }
    ddikit::Brush brush_;
};

// Only the row order in memory differs between the two runs. A realisation that ignored it would
// start with row 55 and swap the 33 and CC lines.
TEST_F(BrushTest, OneBitCheckerboardIsDoubledAndRepeatedWhicheverWayTheBitmapRuns) {
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        ddikit::Bitmap pattern(BMF_1BPP, 8, 8, topDown);
        for (LONG y = 0; y < 8; ++y)
            for (LONG x = 0; x < 8; ++x) pattern.Set(x, y, ((x + y) & 1) ? 0 : 1);  // rows AA 55 AA 55 ...
        auto xlate = ddikit::TableXlate({0x112233, 0xFFEEDD});
        const RealizedBrush* rb = RealizePattern(pattern.so(), xlate.get());
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->kind, 2);
        EXPECT_EQ(rb->bitsPerPixel, 1);
        EXPECT_EQ(rb->patternSize, 32);
        EXPECT_EQ(rb->foreground, 0x112233u) << "a 0 pixel is the foreground";
        EXPECT_EQ(rb->background, 0xFFEEDDu);
        for (int y = 0; y < 32; ++y) {
            const uint8_t b = (y / 2) % 2 == 0 ? 0x33 : 0xCC;
            EXPECT_EQ(Row(rb, y), (Vec{b, b, b, b})) << "row " << y;
        }
    }
}

TEST_F(BrushTest, OtherOneBitPatternsTileUnscaledWithTheirBitsInverted) {
    ddikit::Bitmap pattern(BMF_1BPP, 4, 3, false);
    pattern.Set(0, 0, 1);  // 1000 / 0000 / 0000, bottom-up in memory
    const RealizedBrush* rb = RealizePattern(pattern.so(), nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->kind, 2);
    EXPECT_EQ(rb->foreground, 0u) << "no translation: black on white";
    EXPECT_EQ(rb->background, 0xFFFFFFu);
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(Row(rb, y), y % 3 == 0 ? (Vec{0x77, 0x77, 0x77, 0x77}) : (Vec{0xFF, 0xFF, 0xFF, 0xFF})) << y;
}

TEST_F(BrushTest, TwentyFourBitCellsWithTwoColoursOrFewerBecomeTwoColourPatterns) {
    struct Case {
        const char* name;
        std::vector<uint32_t> colours;  // cycled over the pixels, row by row
        int kind;
        uint32_t foreground, background;
    };
    // The first colour met becomes the foreground, the second the background. A single colour
    // leaves the background 0; a third colour makes the cell kind 3, with 0 and 0xFFFFFF in the
    // two fields.
    const Case cases[] = {
        {"one colour", {0x102030}, 2, 0x102030, 0},
        {"two colours", {0x102030, 0x405060}, 2, 0x102030, 0x405060},
        {"three colours", {0x102030, 0x405060, 0x708090}, 3, 0, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ddikit::Bitmap pattern(BMF_24BPP, 8, 8);
        for (LONG i = 0; i < 64; ++i) pattern.Set(i % 8, i / 8, c.colours[static_cast<size_t>(i) % c.colours.size()]);
        const RealizedBrush* rb = RealizePattern(pattern.so(), nullptr);
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->kind, c.kind);
        EXPECT_EQ(rb->foreground, c.foreground);
        EXPECT_EQ(rb->background, c.background);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Finds the source pixel behind (x, y): two-colour cells are doubled, colour cells
                // tile at their own size. For (3, 2), kind 2 uses source (1, 1), index 9, and 9 %
                // 2 = 1 picks 0x405060, a clear bit. Kind 3 uses source (3, 2), index 19, and 19 %
                // 3 = 1 picks the second colour.
                const int i = ((y / (c.kind == 2 ? 2 : 1)) % 8) * 8 + (x / (c.kind == 2 ? 2 : 1)) % 8;
                const uint32_t colour = c.colours[static_cast<size_t>(i) % c.colours.size()];
                if (c.kind == 2) {
                    const bool set = (rb->bits[y * 4 + x / 8] >> (7 - x % 8)) & 1;
                    ASSERT_EQ(set, colour == c.foreground) << x << "," << y;
                } else {
                    ASSERT_EQ(Pixel(rb, x, y), colour) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(BrushTest, HatchesAreEnlargedFourTimesInTheTranslationsColours) {
    auto brush = ddikit::HatchBrush(HS_CROSS, 0x0000FF, 0x00FF00, target_);
    const RealizedBrush* rb = Realize(brush.get());
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->kind, 2);
    EXPECT_EQ(rb->foreground, 0x0000FFu) << "entry 1 of the hatch's translation";
    EXPECT_EQ(rb->background, 0x00FF00u);
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(Row(rb, y), y >= 16 && y < 20 ? (Vec{0xFF, 0xFF, 0xFF, 0xFF}) : (Vec{0, 0, 0xF0, 0})) << y;
    auto diagonal = ddikit::HatchBrush(HS_FDIAGONAL, 0, 0xFFFFFF, target_);
    rb = Realize(diagonal.get());
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(Row(rb, 0), (Vec{0xF0, 0, 0, 0}));
    EXPECT_EQ(Row(rb, 5), (Vec{0x0F, 0, 0, 0}));
    EXPECT_EQ(Row(rb, 31), (Vec{0, 0, 0, 0x0F}));
}

TEST_F(BrushTest, EightBitPatternsAreScaledBySizeOfTheirWidth) {
    struct Case {
        LONG width, height, square;
    };
    // The width alone picks the square: 4 x 9 still gets 8 and 5 x 1 gets 16. The cases stand on
    // both sides of the steps after 2, 4 and 10.
    for (const Case& c : {Case{2, 2, 4}, Case{3, 3, 8}, Case{4, 9, 8}, Case{5, 1, 16}, Case{10, 10, 16},
                          Case{11, 3, 32}, Case{12, 5, 32}}) {
        SCOPED_TRACE(c.width);
        ddikit::Bitmap pattern(BMF_8BPP, c.width, c.height);
        for (LONG y = 0; y < c.height; ++y)
            for (LONG x = 0; x < c.width; ++x) pattern.Set(x, y, static_cast<uint32_t>(x + y * c.width) & 0xFF);
        std::vector<ULONG> table(256);
        // The largest index drawn is 99, from 10 x 10, and 99 * 0x010203 = 0x63C729 still fits the
        // three bytes Pixel reads, so the corner colours can be compared whole.
        for (ULONG i = 0; i < 256; ++i) table[i] = i * 0x010203;
        auto xlate = ddikit::TableXlate(table);
        plat::eng::ClearCalls();
        const RealizedBrush* rb = RealizePattern(pattern.so(), xlate.get());
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->kind, 3);
        const auto stretches = ddikit::CallsNamed("EngStretchBlt");
        ASSERT_EQ(stretches.size(), 1u);
        const std::string size = std::to_string(c.square);
        EXPECT_NE(stretches[0].args.find("dst=0,0," + size + "," + size), std::string::npos) << stretches[0].args;
        EXPECT_NE(stretches[0].args.find("mode=3"), std::string::npos) << "COLORONCOLOR";
        // The scaled square repeats and keeps the corners' colours.
        EXPECT_EQ(Pixel(rb, 0, 0), table[0]);
        EXPECT_EQ(Pixel(rb, c.square - 1, c.square - 1), table[static_cast<size_t>(c.width * c.height - 1)]);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(rb, x, y), Pixel(rb, x % c.square, y % c.square)) << x << "," << y;
    }
}

// Width 3 gives an 8 x 8 square, so the marked top-left pixel shows at (0, 0) and again at (8, 8).
// Copied in memory order, the bottom row would come first and (0, 0) would be white. Two colours
// do not make this 3 x 3 pattern kind 2.
TEST_F(BrushTest, ScaledPatternsComeOutTopRowFirstForBottomUpBitmaps) {
    ddikit::Bitmap pattern(BMF_24BPP, 3, 3, false);
    pattern.Fill(0xFFFFFF);
    pattern.Set(0, 0, 0x0000FF);
    const RealizedBrush* rb = RealizePattern(pattern.so(), nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->kind, 3);
    EXPECT_EQ(Pixel(rb, 0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(rb, 7, 7), 0xFFFFFFu);
    EXPECT_EQ(Pixel(rb, 8, 8), 0x0000FFu);
}

TEST_F(BrushTest, PatternsThatCannotBeScaledAreTiledWhole) {
    ddikit::Bitmap pattern(BMF_24BPP, 3, 2);
    for (LONG x = 0; x < 3; ++x) pattern.Set(x, 0, 0x10 * (x + 1)), pattern.Set(x, 1, 0x1000 * (x + 1));
    // Set once the pattern exists, so that the failure falls in the realisation. Without a bitmap
    // to scale into, the source repeats at its own size: (31, 31) is pattern pixel (1, 1), 0x2000.
    ddikit::FailEngine("EngCreateBitmap", 1, true);
    const RealizedBrush* rb = RealizePattern(pattern.so(), nullptr);
    plattest::FailCall("EngCreateBitmap", 0, 0);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->kind, 3);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(rb, x, y), pattern.At(x % 3, y % 2)) << x << "," << y;
}

TEST_F(BrushTest, DirectAndFourBitCellsBecomeColourPatternsRepeatedFourByFour) {
    struct Case {
        const char* name;
        ULONG format;
        uint32_t value;     // every pixel
        uint32_t colour;    // what the pattern holds
    };
    // Only the 4-bit value goes through the table, where index 5 holds 0xABCDEF. Five full bits of
    // a 16-bit pixel come out as F7, not FF, and the 32-bit value loses its top byte.
    const Case cases[] = {
        {"16 bits 0x7FFF", BMF_16BPP, 0x7FFF, 0xF7F7F7},
        {"16 bits red", BMF_16BPP, 0x7C00, 0xF70000},
        {"32 bits", BMF_32BPP, 0x80123456, 0x123456},
        {"4 bits", BMF_4BPP, 5, 0xABCDEF},
    };
    auto xlate = ddikit::TableXlate({0, 1, 2, 3, 4, 0xABCDEF, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ddikit::Bitmap pattern(c.format, 8, 8);
        pattern.Fill(c.value);
        // The odd corner pixel shows the repeat, since 31 % 8 = 7. It also makes two colours, yet
        // the cell stays kind 3, unlike a 24-bit 8 x 8 cell.
        pattern.Set(7, 7, 0);
        const RealizedBrush* rb = RealizePattern(pattern.so(), xlate.get());
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(rb->kind, 3);
        EXPECT_EQ(rb->bitsPerPixel, 24);
        EXPECT_EQ(Pixel(rb, 0, 0), c.colour);
        EXPECT_EQ(Pixel(rb, 8, 0), c.colour);
        EXPECT_NE(Pixel(rb, 7, 7), c.colour);
        EXPECT_EQ(Pixel(rb, 31, 31), Pixel(rb, 7, 7));
    }
}

TEST_F(BrushTest, SmallFourBitPatternsRepeatInsideTheCell) {
    ddikit::Bitmap pattern(BMF_4BPP, 3, 2);
    pattern.Set(0, 0, 1);
    auto xlate = ddikit::TableXlate({0x111111, 0x222222});
    const RealizedBrush* rb = RealizePattern(pattern.so(), xlate.get());
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(Pixel(rb, 0, 0), 0x222222u);
    // Both 3 % 3 and 2 % 2 are 0, so this is the marked pixel again.
    EXPECT_EQ(Pixel(rb, 3, 2), 0x222222u) << "the 3 x 2 pattern repeats, nothing beyond it is read";
    EXPECT_EQ(Pixel(rb, 1, 0), 0x111111u);
}

TEST_F(BrushTest, UnknownFormatGivesABlackColourPattern) {
    ddikit::Bitmap pattern(BMF_24BPP, 8, 8);
    pattern.Fill(0xFFFFFF);
    pattern.Set(1, 0, 0x123456);
    pattern.Set(2, 0, 0x654321);
    // Changed only after the pixels are drawn as 24-bit, and set back before an assertion can
    // leave the test. None of the three colours is black, so a zero cell cannot be a copy of the
    // pattern.
    pattern.so()->iBitmapFormat = BMF_8RLE;
    const RealizedBrush* rb = RealizePattern(pattern.so(), nullptr);
    pattern.so()->iBitmapFormat = BMF_24BPP;
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->kind, 3);
    EXPECT_EQ(Vec(rb->bits, rb->bits + 3072), Vec(3072, 0));
}

TEST_F(BrushTest, RefusedBrushes) {
    ddikit::Bitmap pattern(BMF_1BPP, 8, 8);
    auto brush = ddikit::PatternBrush(pattern.so(), nullptr, target_);
    ddikit::FailEngine("BRUSHOBJ_pvAllocRbrush");
    EXPECT_EQ(Realize(brush.get()), nullptr) << "no memory for the realised brush";
    auto realize = Fn<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
    EXPECT_FALSE(realize(brush.get(), target_, nullptr, nullptr, nullptr, HS_DDI_MAX)) << "no hatch, no pattern";
    // A zeroed surface carries no PDEV. The pattern passed with it is usable, so the refusal is
    // for the surface.
    SURFOBJ stranger{};
    SetLastError(0);
    EXPECT_FALSE(realize(brush.get(), &stranger, pattern.so(), nullptr, nullptr, HS_DDI_MAX));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(BrushTest, SolidColoursAreLeftToTheEnginesHalftoning) {
    auto dither = Fn<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
    ULONG out[8] = {};
    for (ULONG colour : {0x000000u, 0xFFFFFFu, 0x123456u, 0x808080u}) EXPECT_EQ(dither(pdev_, 0, colour, out), 2u);
    EXPECT_EQ(dither(nullptr, 0, 0, out), 0u);
}

// ---- Colour transforms ----

class TransformTest : public rtest::RasterTest {
protected:
    void SetUp() override {
        RasterTest::SetUp();
        // The profile is zero but for two header fields: its size, high byte first, and the "acsp"
        // signature at offset 36. Tests provoke failures with a profile that lacks them or by
        // clearing the signature in space_.
        profile_.assign(200, 0);
        profile_[3] = 200;  // big-endian size
        memcpy(&profile_[36], "acsp", 4);
        space_.lcsSignature = LCS_SIGNATURE;
        space_.lcsSize = sizeof space_;
        space_.lcsCSType = LCS_sRGB;
    }
    HANDLE Create(std::vector<uint8_t>* profile = nullptr) {
        std::vector<uint8_t>& p = profile ? *profile : profile_;
        return Fn<PFN_DrvIcmCreateColorTransform>(INDEX_DrvIcmCreateColorTransform)(
            pdev_, &space_, nullptr, 0, p.data(), static_cast<ULONG>(p.size()), nullptr, 0, 0);
    }
    // A null pdev means the fixture's own, so this helper cannot pass a null PDEV on.
    BOOL Delete(HANDLE transform, DHPDEV pdev = nullptr) {
        return Fn<PFN_DrvIcmDeleteColorTransform>(INDEX_DrvIcmDeleteColorTransform)(pdev ? pdev : pdev_, transform);
    }
    std::vector<uint8_t> profile_;
    LOGCOLORSPACEW space_{};
};

TEST_F(TransformTest, TransformTowardsTheDestinationProfileInMemory) {
    HANDLE t = Create();
    ASSERT_NE(t, nullptr);
    const auto opens = ddikit::CallsNamed("OpenColorProfileW");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].args, "type=2 size=200 access=1 share=1 creation=3");
    const auto creates = ddikit::CallsNamed("CreateColorTransformW");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].args, "target=none flags=0x3");
    EXPECT_TRUE(Delete(t));
    EXPECT_EQ(ddikit::CallsNamed("DeleteColorTransform").size(), 1u);
    EXPECT_EQ(ddikit::CallsNamed("CloseColorProfile").size(), 1u);
}

TEST_F(TransformTest, FailuresGiveNullAndLeaveNothingOpen) {
    std::vector<uint8_t> broken(200, 0);
    EXPECT_EQ(Create(&broken), nullptr);
    EXPECT_TRUE(ddikit::CallsNamed("CreateColorTransformW").empty()) << "no transform without a profile";
    // Now the profile is good and the colour space is not, so the failure comes with the profile
    // already open. The single close below covers both attempts, as the broken profile left
    // nothing to close.
    space_.lcsSignature = 0;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(ddikit::CallsNamed("CloseColorProfile").size(), 1u) << "the profile opened for it is closed again";
    EXPECT_EQ(pdev_->colourTransforms, nullptr);
}

TEST_F(TransformTest, DeletingOneTransformKeepsTheOthers) {
    HANDLE first = Create();
    HANDLE second = Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    EXPECT_TRUE(Delete(first));
    SetLastError(0);
    EXPECT_FALSE(Delete(first)) << "already deleted";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(Delete(second)) << "the second transform and its profile are still open";
    SetLastError(0);
    // The second handle is deleted by now, yet the error names the parameter: the PDEV is checked
    // before the handle. The address of space_ is readable memory that is no PDEV.
    EXPECT_FALSE(Delete(second, reinterpret_cast<DHPDEV>(&space_)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(TransformTest, TransformsLeftOpenGoWithThePdev) {
    HANDLE t = Create();
    ASSERT_NE(t, nullptr);
    // The surface must not keep pointing at the PDEV that goes, and pdev_ is cleared so that
    // nothing uses it later. The system's DeleteColorTransform is then called directly, as the
    // driver's entry needs a PDEV.
    target_->dhpdev = nullptr;
    Disable(pdev_);
    pdev_ = nullptr;
    SetLastError(0);
    EXPECT_FALSE(DeleteColorTransform(t)) << "deleted when the PDEV went";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
