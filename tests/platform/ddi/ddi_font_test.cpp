// Fonts from the machine's faces and synthetic ones, strings of glyphs and the
// engine's own text drawing.
#include <gtest/gtest.h>

#include "tests/platform/ddi/ddi_fixture.h"

namespace {

using namespace dditest;
using ddikit::Bitmap;

// Checks fonts from three sides: metrics and glyphs of faces installed on the machine, synthetic
// glyphs whose bits are known in advance, and strings drawn by the engine. A test makes a font,
// turns a character into a glyph handle with GlyphOf, and passes the handle to FONTOBJ_cGetGlyphs
// for bits or an outline. The string tests use the synthetic font, so positions and pixels can be
// worked out exactly. The real-face tests need DejaVu Sans on the machine.
class FontTest : public EngineTest {};

// IFIMETRICS gives its names as byte offsets from its own start, so the pointer is moved as a BYTE
// pointer before it is read as text. The text must end in a zero character.
std::u16string Name(const IFIMETRICS* ifi, PTRDIFF offset) {
    return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset));
}

TEST_F(FontTest, ARealFaceGivesItsMetricsNamesBitsAndOutlines) {
    auto font = ddikit::RealFont(u"DejaVu Sans", 50);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(plat::eng::FontFamily(font.get()), u"DejaVu Sans");
    const IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), u"DejaVu Sans");
    EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), u"DejaVu Sans");
    EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
    EXPECT_GT(ifi->fwdWinAscender, 0);
    EXPECT_GT(ifi->fwdAveCharWidth, 0);
    EXPECT_EQ(ifi->usWinWeight, FW_NORMAL);
    EXPECT_GE(ifi->cjThis, sizeof(IFIMETRICS));
    // The type is masked because flFontType can carry other flags besides this one.
    EXPECT_EQ(font->flFontType & FO_TYPE_TRUETYPE, ULONG(FO_TYPE_TRUETYPE));

    // The transform takes font units to pixels: 50 pixels an em.
    XFORML m;
    ASSERT_NE(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.get()), &m), DDI_ERROR);
    // With 2048 units to the em the factor is about 50 / 2048 = 0.0244, so a whole em comes out at
    // 50 pixels.
    EXPECT_NEAR(m.eM11 * ifi->fwdUnitsPerEm, 50, 0.01);
    EXPECT_NEAR(m.eM22 * ifi->fwdUnitsPerEm, 50, 0.01);
    EXPECT_EQ(m.eM12, 0);

    HGLYPH hg = plat::eng::GlyphOf(font.get(), u'H');
    ASSERT_NE(hg, 0u);
    GLYPHDATA* gd = nullptr;
    // The call stores the address of the engine's glyph data in gd, so nothing is freed here, and
    // the later calls reuse the same variable.
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, reinterpret_cast<void**>(&gd)), 1u);
    const GLYPHBITS* gb = gd->gdf.pgb;
    ASSERT_NE(gb, nullptr);
    // An upright H stands on the baseline: its bitmap ends there and has ink in its first row.
    EXPECT_GT(gb->sizlBitmap.cx, 10);
    // The origin is the bitmap's top relative to the baseline with y downwards, so it is negative
    // for a glyph above the line. Adding the height gives the bottom edge, 0 being the baseline
    // itself.
    EXPECT_EQ(gb->ptlOrigin.y + gb->sizlBitmap.cy, 0);
    EXPECT_NE(gb->aj[0], 0);
    // Advances are in sixteenths of a pixel, so this asks for more than 20 pixels.
    EXPECT_GT(gd->fxD, 16 * 20);

    // The same glyph is now requested as an outline, so gdf has to be read through ppo and no
    // longer through pgb.
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &hg, reinterpret_cast<void**>(&gd)), 1u);
    const auto batches = ddikit::Enumerate(gd->gdf.ppo);
    ASSERT_FALSE(batches.empty());
    EXPECT_TRUE(batches.front().flags & PD_BEGINSUBPATH);
    EXPECT_TRUE(batches.back().flags & PD_CLOSEFIGURE);
    RECTFX b;
    PATHOBJ_vGetBounds(gd->gdf.ppo, &b);
    EXPECT_LT(b.yTop, 0);  // above the baseline, y downwards
    // Path bounds are also in sixteenths, so the lower edge may pass the baseline by one pixel at
    // most.
    EXPECT_LE(b.yBottom, 16);

    // A curved glyph's outline has Beziers.
    HGLYPH o = plat::eng::GlyphOf(font.get(), u'O');
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_PATHOBJ, 1, &o, reinterpret_cast<void**>(&gd)), 1u);
    EXPECT_TRUE(gd->gdf.ppo->fl & PO_BEZIERS);
}

TEST_F(FontTest, AFamilyTheMachineLacksFallsBackAndTheChoiceIsLogged) {
    auto font = ddikit::RealFont(u"No Such Family 123", 20);
    ASSERT_NE(font, nullptr);
    // The log starts empty for each test, so the single entry belongs to the font just made.
    const auto calls = ddikit::CallsNamed("CreateFont");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].args.find("family=\"No Such Family 123\""), std::string::npos) << calls[0].args;
    EXPECT_NE(calls[0].args.find("fallback=yes"), std::string::npos) << calls[0].args;
    EXPECT_FALSE(plat::eng::FontFamily(font.get()).empty());
    EXPECT_FALSE(plat::eng::FontFile(font.get()).empty());
    // The name differs from the installed face in case alone and must still match without a
    // fallback. This is the second CreateFont call, hence the look at the last log entry.
    auto known = ddikit::RealFont(u"dejavu sans", 20);
    EXPECT_NE(ddikit::CallsNamed("CreateFont").back().args.find("fallback=no"), std::string::npos);
}

TEST_F(FontTest, RotatedTextTurnsTheTransformAndTheGlyphs) {
    // The angle is in tenths of a degree, so 900 is a quarter turn anticlockwise.
    auto font = ddikit::RealFont(u"DejaVu Sans", 40, 900);
    XFORML m;
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.get()), &m);
    EXPECT_NEAR(m.eM11, 0, 1e-6);
    EXPECT_LT(m.eM12, 0);  // the baseline runs up the page
    HGLYPH hg = plat::eng::GlyphOf(font.get(), u'l');
    const POINTFIX adv = plat::eng::GlyphAdvance(font.get(), hg);
    // The advance turns with the baseline: no movement along x, and a negative y because y grows
    // downwards.
    EXPECT_EQ(adv.x, 0);
    EXPECT_LT(adv.y, 0);
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &hg, reinterpret_cast<void**>(&gd)), 1u);
    // The upright stroke of an l lies along x once turned.
    EXPECT_GT(gd->gdf.pgb->sizlBitmap.cx, gd->gdf.pgb->sizlBitmap.cy);
}

TEST_F(FontTest, SyntheticGlyphsComeBackAsGiven) {
    ddikit::SyntheticFontRequest req;
    req.fsType = 0x0008;
    req.uniq = 77;
    req.simulations = FO_SIM_BOLD;
    auto font = ddikit::SyntheticFont(req);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->iUniq, 77u);
    EXPECT_EQ(font->flFontType & FO_SIM_BOLD, ULONG(FO_SIM_BOLD));
    const IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
    EXPECT_EQ(ifi->fsType, 0x0008);
    EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), u"Test Sans");
    HGLYPH b = plat::eng::GlyphOf(font.get(), u'B');
    // Handles follow the alphabet from 1 in this font: A is 1 and B is 2.
    EXPECT_EQ(b, 2u);
    GLYPHDATA* gd = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &b, reinterpret_cast<void**>(&gd)), 1u);
    const GLYPHBITS* gb = gd->gdf.pgb;
    EXPECT_EQ(gb->ptlOrigin.y, -7);
    EXPECT_EQ(gb->sizlBitmap.cx, 5);
    const auto want = ddikit::SyntheticBits(u'B', SIZEL{5, 7});
    // The expected bytes come from the generator by character and cell size, so the comparison
    // covers the whole 5 by 7 glyph.
    EXPECT_EQ(std::vector<BYTE>(gb->aj, gb->aj + want.size()), want);
    EXPECT_EQ(gd->fxD, 6 * 16);
    // The failure applies to the next call alone: that one returns no glyphs and the one after it
    // succeeds.
    ddikit::FailEngine("FONTOBJ_cGetGlyphs");
    EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &b, reinterpret_cast<void**>(&gd)), 0u);
    EXPECT_EQ(FONTOBJ_cGetGlyphs(font.get(), FO_GLYPHBITS, 1, &b, reinterpret_cast<void**>(&gd)), 1u);
}

TEST_F(FontTest, StringsEnumerateInBatchesWithOrWithoutPositions) {
    auto font = ddikit::SyntheticFont();
    auto placed = ddikit::MakeString(font.get(), u"ABCAB", POINTL{10, 20});
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->cGlyphs, 5u);
    ASSERT_NE(placed->pgp, nullptr);
    EXPECT_EQ(placed->flAccel & SO_HORIZONTAL, ULONG(SO_HORIZONTAL));
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(placed->pwszOrg)), u"ABCAB");
    for (ULONG i = 0; i < 5; ++i) {
        // Each glyph advances 6 pixels from the start at 10, giving 10, 16, 22, 28 and 34.
        EXPECT_EQ(placed->pgp[i].ptl.x, LONG(10 + 6 * i));
        EXPECT_EQ(placed->pgp[i].ptl.y, 20);
    }
    EXPECT_EQ(placed->pgp[3].hg, 1u);  // the second A
    EXPECT_EQ(placed->rclBkGround.left, 10);
    // The background starts 7 pixels above the baseline at 20 and ends 3 below it. Its width is
    // five advances of 6, so it runs from 10 to 40.
    EXPECT_EQ(placed->rclBkGround.top, 13);
    EXPECT_EQ(placed->rclBkGround.right, 10 + 30);
    EXPECT_EQ(placed->rclBkGround.bottom, 23);

    auto batched = ddikit::MakeString(font.get(), u"ABCAB", POINTL{10, 20}, false, 2);
    // Without positions in the string pgp is null, and a module has to enumerate the glyphs to get
    // at them.
    EXPECT_EQ(batched->pgp, nullptr);
    const auto batches = ddikit::EnumerateGlyphs(batched.get());
    // Five glyphs at two a batch come as 2, 2 and 1. The last one keeps its place in the whole
    // string: 10 + 4 * 6 = 34.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 2u);
    EXPECT_EQ(batches[2].size(), 1u);
    EXPECT_EQ(batches[2][0].ptl.x, 34);
    EXPECT_EQ(batches[1][0].pgdf->pgb->sizlBitmap.cy, 7);
}

TEST_F(FontTest, TextOutDrawsTheGlyphBitsInTheForegroundOverTheOpaqueRectangle) {
    auto font = ddikit::SyntheticFont();
    auto str = ddikit::MakeString(font.get(), u"AB", POINTL{2, 9});
    Bitmap bm(BMF_24BPP, 16, 12, false);
    auto fore = ddikit::SolidBrush(0x0000FF);
    auto back = ddikit::SolidBrush(0x00FF00);
    RECTL opaque{1, 1, 15, 11};
    // The list of extra rectangles ends at an empty one. The right edge is exclusive, so the
    // underline covers columns 2 to 12 of row 10.
    RECTL extra[2] = {RECTL{2, 10, 13, 11}, RECTL{0, 0, 0, 0}};
    ASSERT_TRUE(EngTextOut(bm.so(), str.get(), font.get(), nullptr, extra, &opaque, fore.get(), back.get(), nullptr,
                           0x0D0D));
    for (int i = 0; i < 2; ++i) {
        const auto bits = ddikit::SyntheticBits(i ? u'B' : u'A', SIZEL{5, 7});
        for (LONG y = 0; y < 7; ++y)
            for (LONG x = 0; x < 5; ++x) {
                // A glyph 5 pixels wide fits in one byte a row, with the leftmost pixel in the
                // highest bit.
                const bool on = bits[size_t(y)] & (0x80 >> x);
                // The baseline at 9 less the height of 7 puts the top row at 2. The second glyph
                // starts at column 2 + 6 = 8.
                ASSERT_EQ(bm.At(2 + 6 * i + x, 2 + y), on ? 0x0000FFu : 0x00FF00u) << i << ":" << x << "," << y;
            }
    }
    EXPECT_EQ(bm.At(0, 0), 0u);               // outside the opaque rectangle
    EXPECT_EQ(bm.At(14, 5), 0x00FF00u);       // inside it, past the glyphs
    EXPECT_EQ(bm.At(12, 10), 0x0000FFu);      // the underline
    // Column 13 is just past the underline but still inside the opaque rectangle, so it keeps the
    // background colour.
    EXPECT_EQ(bm.At(13, 10), 0x00FF00u);
}

}  // namespace
