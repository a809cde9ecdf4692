// The machine's faces that text is drawn with: a family found by name or by
// its pitch and family, each character's own glyph, a face that has a
// character the asked one lacks, and the size and angle of a glyph.
#include <cmath>
#include <string>

#include "platform/faces.h"
#include "tests/platform/gdi/gdi_fixture.h"
#include "tests/support/ink_pictures.h"

namespace gditest {
namespace {

namespace pf = plat::faces;

bool Ink(const pf::Glyph& g, int32_t x, int32_t y) {
    const size_t row = (size_t(g.width) + 7) / 8;
    return x >= 0 && y >= 0 && x < g.width && y < g.height && (g.bits[size_t(y) * row + size_t(x) / 8] & (0x80 >> (x % 8)));
}

class Faces : public GdiTest {
protected:
    pf::FaceId Sans() { return pf::MatchFace(u"MS Shell Dlg", FW_NORMAL, false, VARIABLE_PITCH | FF_SWISS); }
    pf::Glyph Draw(pf::FaceId face, char32_t ch, double height, double angle = 0) {
        pf::Glyph g;
        pf::GlyphStyle style;
        style.height = height;
        style.angle = angle;
        EXPECT_TRUE(pf::RenderGlyph(face, ch, style, &g)) << uint32_t(ch);
        return g;
    }
};

TEST_F(Faces, FamiliesTheMachineLacksFallBackByPitchAndFamily) {
    ASSERT_NE(Sans(), 0u);
    EXPECT_FALSE(pf::FaceFixedPitch(Sans()));
    EXPECT_TRUE(pf::FaceFixedPitch(pf::MatchFace(u"No Such Family", FW_NORMAL, false, FIXED_PITCH | FF_MODERN)));
    EXPECT_FALSE(pf::FaceFixedPitch(pf::MatchFace(u"No Such Family", FW_NORMAL, false, VARIABLE_PITCH | FF_SWISS)));
    EXPECT_TRUE(pf::FaceFixedPitch(pf::MatchFace(u"Courier New", FW_NORMAL, false, 0)));
    // The same request is the same face.
    EXPECT_EQ(pf::MatchFace(u"ms shell dlg", FW_NORMAL, false, VARIABLE_PITCH | FF_SWISS), Sans());
    const pf::Extent e = pf::FaceExtent(Sans(), 100);
    EXPECT_GT(e.ascent, 70);
    EXPECT_LT(e.ascent, 110);
    EXPECT_GT(e.descent, 10);
}

TEST_F(Faces, EachCharacterHasItsOwnGlyph) {
    const pf::Glyph i = Draw(Sans(), U'I', 40), o = Draw(Sans(), U'O', 40), dash = Draw(Sans(), U'-', 40);
    // "I" is a bar as tall as a capital, "O" a ring with a hole, "-" wider than tall.
    EXPECT_LT(i.width, 8) << testkit::GlyphPicture(i);
    EXPECT_GT(i.height, 25) << testkit::GlyphPicture(i);
    EXPECT_GT(o.width, 20) << testkit::GlyphPicture(o);
    const int32_t mid = o.height / 2;
    EXPECT_TRUE(Ink(o, 1, mid) && !Ink(o, o.width / 2, mid) && Ink(o, o.width - 2, mid)) << testkit::GlyphPicture(o);
    EXPECT_GT(dash.width, dash.height) << testkit::GlyphPicture(dash);
    // Capitals stand on the baseline, up from the pen.
    EXPECT_LT(i.top, -25);
    EXPECT_EQ(i.top + i.height, 0);
    EXPECT_GT(i.advanceX, i.width);
    EXPECT_EQ(i.face, Sans());
}

TEST_F(Faces, ACharacterTheFaceLacksComesFromAFaceThatHasIt) {
    const char32_t arrow = U'\u2912';  // upwards arrow to bar
    if (pf::FaceHasCharacter(Sans(), arrow)) GTEST_SKIP() << "the sans face has the arrow itself";
    const pf::Glyph g = Draw(Sans(), arrow, 40);
    EXPECT_NE(g.face, Sans());
    EXPECT_TRUE(pf::FaceHasCharacter(g.face, arrow));
    // Not the face's default glyph, which a character of no face gets.
    const pf::Glyph none = Draw(Sans(), U'\uE000', 40);
    EXPECT_EQ(none.face, Sans());
    EXPECT_NE(testkit::GlyphPicture(g), testkit::GlyphPicture(none));
    // An arrow to a bar: one row of ink wider than the shaft near the top.
    int32_t widest = 0, widestRow = 0;
    for (int32_t y = 0; y < g.height; ++y) {
        int32_t n = 0;
        for (int32_t x = 0; x < g.width; ++x) n += Ink(g, x, y);
        if (n > widest) {
            widest = n;
            widestRow = y;
        }
    }
    EXPECT_GE(widest, g.width - 2) << testkit::GlyphPicture(g);
    EXPECT_LT(widestRow, g.height / 4) << testkit::GlyphPicture(g);
}

TEST_F(Faces, GlyphsTakeTheirSizeAndAngle) {
    const pf::Glyph small = Draw(Sans(), U'-', 20), large = Draw(Sans(), U'-', 80);
    EXPECT_NEAR(large.advanceX, 4 * small.advanceX, 2);
    // Turned a quarter counter-clockwise the dash stands up and the pen moves up the page.
    const pf::Glyph up = Draw(Sans(), U'-', 80, M_PI / 2);
    EXPECT_GT(up.height, up.width) << testkit::GlyphPicture(up);
    EXPECT_NEAR(up.advanceY, -large.advanceX, 1);
    EXPECT_NEAR(up.advanceX, 0, 1);
    // Narrowed: the same height in a smaller width.
    pf::GlyphStyle narrow;
    narrow.height = 80;
    narrow.width = 40;
    pf::Glyph thin;
    ASSERT_TRUE(pf::RenderGlyph(Sans(), U'-', narrow, &thin));
    EXPECT_NEAR(thin.advanceX, large.advanceX / 2, 1);
    // Sizes no page holds are refused.
    for (double h : {0.0, -5.0, 1e6}) {
        pf::GlyphStyle bad;
        bad.height = h;
        EXPECT_FALSE(pf::RenderGlyph(Sans(), U'-', bad, &thin)) << h;
    }
}

}  // namespace
}  // namespace gditest
