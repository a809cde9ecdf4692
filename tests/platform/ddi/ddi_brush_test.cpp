// Brushes realised lazily through the module, colour translations and transforms.
#include <gtest/gtest.h>

#include "tests/platform/ddi/ddi_fixture.h"

namespace {

using namespace dditest;

// Checks that a brush is realised on demand: BRUSHOBJ_pvGetRbrush leads to the static Realize,
// which records what it was given, then refuses or allocates as the test has arranged. The engine
// calls it through a plain function pointer, so the counter, the refusal switch and the recorded
// arguments are static, and SetUp resets them so that one test's calls don't leak into the next.
// Two further tests need no realisation and check transform complexity and colour translation.
class BrushTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        calls_ = 0;
        refuse_ = false;
        seen_ = Seen{};
    }
    // What the module's realisation received.
    struct Seen {
        SURFOBJ* target = nullptr;
        SURFOBJ* pattern = nullptr;
        XLATEOBJ* xlate = nullptr;
        ULONG hatch = 0;
        // First byte of each row of a one-bit pattern, top row first. One byte holds eight pixels,
        // so this is the whole row of an 8-pixel-wide hatch.
        std::vector<BYTE> rows;
    };
    static BOOL Realize(BRUSHOBJ* bo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
        ++calls_;
        seen_.target = target;
        seen_.pattern = pattern;
        seen_.xlate = xlate;
        seen_.hatch = hatch;
        // Stepping from pvScan0 by lDelta visits the rows from the top down whichever way the
        // bitmap lies in memory, since lDelta is negative for a bottom-up one.
        if (pattern && pattern->iBitmapFormat == BMF_1BPP)
            for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y)
                seen_.rows.push_back(static_cast<BYTE*>(pattern->pvScan0)[y * pattern->lDelta]);
        // The refusal comes after the recording, so a refused call still counts in calls_, and
        // before the allocation, so no brush memory is requested.
        if (refuse_) return FALSE;
        void* mem = BRUSHOBJ_pvAllocRbrush(bo, 64);
        if (!mem) return FALSE;
        // The marker lets a test tell that the pointer it gets from BRUSHOBJ_pvGetRbrush is the
        // memory filled here.
        static_cast<BYTE*>(mem)[0] = 0x5A;
        return TRUE;
    }
    static int calls_;
    static bool refuse_;
    static Seen seen_;
};
int BrushTest::calls_ = 0;
bool BrushTest::refuse_ = false;
BrushTest::Seen BrushTest::seen_;

TEST_F(BrushTest, AnUnrealisedPatternBrushIsRealisedOnceThroughTheModule) {
    int pdev = 0;
    HDEV hdev = MakeDevice(&pdev, &Realize);
    ddikit::Bitmap target(BMF_24BPP, 16, 16), pattern(BMF_8BPP, 8, 8);
    // The realising function was given to the device, not to the brush, so the target has to be
    // associated with that device for the engine to find Realize.
    ASSERT_TRUE(EngAssociateSurface(target.handle(), hdev, 0));
    auto xlate = ddikit::GreyRamp(8);
    auto brush = ddikit::PatternBrush(pattern.so(), xlate.get(), target.so(), nullptr, BR_HOST_ICM);
    EXPECT_EQ(brush->iSolidColor, 0xFFFFFFFFu);
    EXPECT_EQ(brush->flColorType, ULONG(BR_HOST_ICM));
    void* rb = BRUSHOBJ_pvGetRbrush(brush.get());
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb, brush->pvRbrush);
    EXPECT_EQ(static_cast<BYTE*>(rb)[0], 0x5A);
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(seen_.target, target.so());
    EXPECT_EQ(seen_.pattern, pattern.so());
    EXPECT_EQ(seen_.xlate, xlate.get());
    // A hatch index of HS_DDI_MAX tells the module that the brush is a bitmap pattern and not one
    // of the standard hatches.
    EXPECT_EQ(seen_.hatch, ULONG(HS_DDI_MAX));
    // Realised once: a second call gives the same memory.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.get()), rb);
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(plat::eng::RealizeCount(brush.get()), 1);
    plat::eng::DeleteDevice(hdev);
}

TEST_F(BrushTest, AHatchArrivesAsItsOneBitPatternWithBackgroundAndForeground) {
    auto brush = ddikit::HatchBrush(HS_HORIZONTAL, 0x0000FF, 0xFFFFFF, nullptr, &Realize);
    ASSERT_NE(BRUSHOBJ_pvGetRbrush(brush.get()), nullptr);
    EXPECT_EQ(seen_.hatch, ULONG(HS_HORIZONTAL));
    ASSERT_NE(seen_.pattern, nullptr);
    EXPECT_EQ(seen_.pattern->sizlBitmap.cx, 8);
    // The horizontal hatch is a single full line, in the fifth of its eight rows.
    EXPECT_EQ(seen_.rows, (std::vector<BYTE>{0, 0, 0, 0, 0xFF, 0, 0, 0}));
    ASSERT_NE(seen_.xlate, nullptr);
    ASSERT_EQ(seen_.xlate->cEntries, 2u);
    // The pattern's bits index this table: a 0 bit takes entry 0, the background, and a 1 bit
    // takes entry 1, the foreground.
    EXPECT_EQ(seen_.xlate->pulXlate[0], 0xFFFFFFu);
    EXPECT_EQ(seen_.xlate->pulXlate[1], 0x0000FFu);
}

TEST_F(BrushTest, SolidBrushesAndFailedRealisationsGiveNoRealisedBrush) {
    auto solid = ddikit::SolidBrush(0x00FF0000);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(solid.get()), nullptr);
    EXPECT_EQ(calls_, 0);

    refuse_ = true;
    auto refused = ddikit::HatchBrush(HS_CROSS, 0, 0xFFFFFF, nullptr, &Realize);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(refused.get()), nullptr);
    // Cleared so that the next brush gets as far as the allocation, which is the step meant to
    // fail there.
    refuse_ = false;

    auto starved = ddikit::HatchBrush(HS_CROSS, 0, 0xFFFFFF, nullptr, &Realize);
    ddikit::FailEngine("BRUSHOBJ_pvAllocRbrush");
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(starved.get()), nullptr);
    // The next request realises again and succeeds.
    EXPECT_NE(BRUSHOBJ_pvGetRbrush(starved.get()), nullptr);
    // The count includes the attempt that failed for lack of memory: one failure and one success
    // make 2. A failed realisation is therefore not remembered as final.
    EXPECT_EQ(plat::eng::RealizeCount(starved.get()), 2);

    // Without a module to realise it, a pattern brush stays unrealised.
    auto orphan = ddikit::HatchBrush(HS_CROSS, 0, 0xFFFFFF);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(orphan.get()), nullptr);
}

// A negative factor on the diagonal still counts as scaling, while a quarter turn, with its
// factors off the diagonal, is general.
TEST_F(BrushTest, TransformsReportTheirComplexity) {
    struct Case {
        XFORML m;
        ULONG want;
    } cases[] = {
        {{1, 0, 0, 1, 0, 0}, GX_IDENTITY}, {{1, 0, 0, 1, 5, 0}, GX_OFFSET},     {{2, 0, 0, 2, 0, 0}, GX_SCALE},
        {{-1, 0, 0, 1, 0, 0}, GX_SCALE},   {{0, -1, 1, 0, 0, 0}, GX_GENERAL},
    };
    for (const Case& c : cases) {
        XFORMOBJ* xo = plat::eng::CreateXform(c.m);
        XFORML out{};
        EXPECT_EQ(XFORMOBJ_iGetXform(xo, &out), c.want);
        EXPECT_EQ(out.eM11, c.m.eM11);
        EXPECT_EQ(out.eM12, c.m.eM12);
        plat::eng::DeleteXform(xo);
    }
    // An XFORMOBJ that CreateXform did not make is reported as an error and not read as a
    // transform.
    XFORMOBJ stranger{};
    EXPECT_EQ(XFORMOBJ_iGetXform(&stranger, nullptr), DDI_ERROR);
}

TEST_F(BrushTest, TranslationsAnswerSingleColoursAndTheirPalettes) {
    auto table = ddikit::TableXlate({0x000000, 0xFFFFFF}, XO_HOST_ICM);
    EXPECT_EQ(table->flXlate, ULONG(XO_TABLE | XO_HOST_ICM));
    EXPECT_EQ(XLATEOBJ_iXlate(table.get(), 1), 0xFFFFFFu);
    // The table has entries 0 and 1, so index 2 is out of range and gives 0xFFFFFFFF.
    EXPECT_EQ(XLATEOBJ_iXlate(table.get(), 2), 0xFFFFFFFFu);
    plat::eng::PaletteInfo rgb, indexed;
    rgb.mode = PAL_BGR;
    indexed.mode = PAL_INDEXED;
    indexed.colours = {0x000000, 0xFF0000, 0xFFFFFF};  // black, red, white
    auto toIndexed = ddikit::PaletteXlate(rgb, indexed);
    // The colour isn't in the palette, so the nearest entry is chosen: 0xF00010 differs from red,
    // 0xFF0000, by 15 in red and 16 in blue, far less than from black or white.
    EXPECT_EQ(XLATEOBJ_iXlate(toIndexed.get(), 0xF00010), 1u);
    // With no room and no buffer the call just returns the number of entries, which tells a caller
    // how much to allocate.
    EXPECT_EQ(XLATEOBJ_cGetPalette(toIndexed.get(), XO_DESTPALETTE, 0, nullptr), 3u);
    ULONG pal[3];
    EXPECT_EQ(XLATEOBJ_cGetPalette(toIndexed.get(), XO_DESTPALETTE, 3, pal), 3u);
    EXPECT_EQ(pal[1], 0x0000FFu);  // red first, as palettes are given
}

}  // namespace
