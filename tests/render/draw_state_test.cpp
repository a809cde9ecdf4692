// The drawing-state cache and the conversion of the engine's line attributes,
// mixes and colours into the device's state records.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/render/draw_fixture.h"

namespace rtest {
namespace {

using vdlxstream::Record;

// ---- Line attributes ----

struct DashCase {
    const char* name;
    bool geometric;
    std::vector<float> style;  // floats for geometric lines, whole numbers for cosmetic ones
    FLONG extra;
    float scale;  // transform scale of both axes, 0 for none
    // 1 when the attributes convert, 0 when they are refused. After a refusal the mask, unit and
    // phase in the row are not compared, so their values there carry no meaning.
    int result;
    // Read from the top bit down, ones draw and zeros leave a gap. The style 2 1 1 shares the 32
    // bits in that proportion: 16 on, 8 off, 8 on, which is 0xFFFF00FF.
    uint32_t mask;
    uint16_t unit;
    // Under LA_STARTGAP the first element leaves the mask and shows up here instead: 4 2 2 yields
    // the half-and-half mask of 2 2 with phase 2, where the rows without the flag expect phase 0.
    uint16_t phase;
};

TEST_F(DrawTest, DashPatternsBecomeThirtyTwoUnitMasks) {
    // The two kinds of line part ways on an oversized unit. Cosmetic 1000 1000 is clamped to 255
    // and still drawn, while geometric 9000 9000 would need 18000 / 32 = 562 per bit and is
    // refused. A short geometric pattern is repeated to fill the mask: 8 8 covers 16 bits, so it
    // appears twice as 0xFF00FF00, and 16 16 at scale 0.5 ends up the same.
    const DashCase cases[] = {
        {"cosmetic 3 3 at 600 dpi", false, {3, 3}, 0, 0, 1, 0xFFFF0000, 2, 0},
        {"cosmetic one element is solid", false, {5}, 0, 0, 1, 0xFFFFFFFF, 0, 0},
        {"cosmetic all zero is solid", false, {0, 0, 0}, 0, 0, 1, 0xFFFFFFFF, 0, 0},
        {"start gap 4 2 2", false, {4, 2, 2}, LA_STARTGAP, 0, 1, 0xFFFF0000, 1, 2},
        {"start gap leaving one element is solid", false, {4, 2}, LA_STARTGAP, 0, 1, 0xFFFFFFFF, 0, 0},
        {"three elements", false, {2, 1, 1}, 0, 0, 1, 0xFFFF00FF, 1, 0},
        {"a zero takes its neighbour", false, {3, 0, 3, 3}, 0, 0, 1, 0xFF00FF00, 4, 0},
        {"remainder spread over the leading elements", false, {1, 1}, 0, 0, 1, 0xFFF80000, 1, 0},
        {"cosmetic unit above 255 is held at 255", false, {1000, 1000}, 0, 0, 1, 0xFFFF0000, 255, 0},
        {"geometric short pattern is repeated", true, {8, 8}, 0, 0, 1, 0xFF00FF00, 1, 0},
        {"geometric elements follow the transform", true, {16, 16}, 0, 0.5f, 1, 0xFF00FF00, 1, 0},
        {"geometric unit above 255 is refused", true, {9000, 9000}, 0, 0, 0, 0xFFFFFFFF, 0, 0},
    };
    // Taken before the loop and compared after it, so the solid, dashed and refused paths must all
    // give back whatever they took from the pool.
    const size_t blocks = PoolBlocks();
    for (const DashCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FLOAT_LONG> style;
        LINEATTRS la{};
        if (c.geometric) {
            style = FloatStyle(c.style);
            la = StyledGeometricLine(1, &style, c.extra);
        } else {
            // FLOAT_LONG is a union, and a cosmetic style is read through its integer member while
            // a geometric one is read as floats. Filling the wrong member would hand over a bit
            // pattern instead of a length.
            for (float v : c.style) style.push_back(FLOAT_LONG{.l = static_cast<LONG>(v)});
            la = ddikit::CosmeticLine(&style, c.extra);
        }
        ddikit::Xform xform = c.scale ? ddikit::ScaleXform(c.scale, c.scale) : ddikit::IdentityXform();
        LineState line{};
        // Starts at a value that is neither 0 nor 1, so the check below proves that the converter
        // wrote it, even for the row that is refused.
        uint16_t geometric = 9;
        EXPECT_EQ(GrConvertLineAttributes(pdev(), &la, 0x123456, xform.get(), &line, &geometric), c.result);
        EXPECT_EQ(geometric, c.geometric ? 1 : 0);
        if (c.result) {
            EXPECT_EQ(line.dashMask, c.mask) << std::hex << line.dashMask;
            EXPECT_EQ(line.dashUnit, c.unit);
            EXPECT_EQ(line.dashPhase, c.phase);
            EXPECT_EQ(line.width, 1);
            EXPECT_EQ(line.colour, 0x123456u);
        }
    }
    EXPECT_EQ(PoolBlocks(), blocks) << "the dash words go back to the pool";
}

struct WidthCase {
    const char* name;
    LINEATTRS la;
    float sx, sy;  // 0: identity
    int result;
    uint16_t width, join, cap;
    int32_t miter;
};

TEST_F(DrawTest, WidthJoinCapAndMiterOfALine) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Widths are truncated, not rounded: 3.7 becomes 3, and 10 under axes 2 and 0.5 becomes 10 *
    // 1.25 = 12.5, then 12. Miter limits are fixed point with 8 fraction bits, so 4.5 is 1152 and
    // 2560 stands for 10; the input is first held between 1 and 32767, which is why 0.25 gives
    // 256.
    const WidthCase cases[] = {
        {"cosmetic", ddikit::CosmeticLine(), 0, 0, 1, 1, 0, 0, 2560},
        {"geometric width below 1 is one pixel", ddikit::GeometricLine(0.5f), 0, 0, 1, 1, 2, 1, 2560},
        {"geometric width 0 is one pixel", ddikit::GeometricLine(0.0f), 2, 2, 1, 1, 2, 1, 2560},
        {"geometric width NaN is one pixel", ddikit::GeometricLine(nan), 0, 0, 1, 1, 2, 1, 2560},
        {"width kept under the identity", ddikit::GeometricLine(3.7f, JOIN_BEVEL, ENDCAP_SQUARE), 0, 0, 1, 3, 1, 2,
         2560},
        {"width scaled by the mean of the axes", ddikit::GeometricLine(10, JOIN_ROUND, ENDCAP_ROUND, 4.5f), 2, 0.5f, 1,
         12, 0, 0, 1152},
        {"width scaled down to nothing is one pixel", ddikit::GeometricLine(2), 0.1f, 0.1f, 1, 1, 2, 1, 2560},
        {"huge width held to 16 bits", ddikit::GeometricLine(1e9f), 0, 0, 1, 0xFFFF, 2, 1, 2560},
        {"miter limit below 1", ddikit::GeometricLine(2, JOIN_MITER, ENDCAP_BUTT, 0.25f), 0, 0, 1, 2, 2, 1, 256},
        {"miter limit above 32767", ddikit::GeometricLine(2, JOIN_MITER, ENDCAP_BUTT, 1e6f), 0, 0, 1, 2, 2, 1,
         32767 * 256},
        {"transform of scale 0 refuses", ddikit::GeometricLine(2), 0, 0.0001f, 0, 0, 0, 0, 0},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both axes at 0 select the identity, so the refusal row can't ask for a zero scale that
        // way. It uses 0.0001 on one axis instead: the mean times 256 is about 0.013, which
        // truncates to 0.
        ddikit::Xform xform = c.sx || c.sy ? ddikit::ScaleXform(c.sx, c.sy) : ddikit::IdentityXform();
        LineState line{};
        // The last argument is optional; null is passed here because the line kind is already
        // covered by the dash test.
        EXPECT_EQ(GrConvertLineAttributes(pdev(), &c.la, 0, xform.get(), &line, nullptr), c.result);
        if (!c.result) continue;
        EXPECT_EQ(line.width, c.width);
        EXPECT_EQ(line.join, c.join);
        EXPECT_EQ(line.cap, c.cap);
        EXPECT_EQ(line.miterLimit, c.miter);
        EXPECT_EQ(line.dashMask, 0xFFFFFFFFu);
    }
}

// A dash style is accepted on a geometric line of width 1 in the dash test, so it is the width of
// 3 that causes this refusal. The geometric flag must still be set, since it tells the caller
// which kind of line was turned down, and nothing may have reached the stream.
TEST_F(DrawTest, WideDashedGeometricLineIsRefusedWithoutARecord) {
    std::vector<FLOAT_LONG> style = FloatStyle({4, 4});
    LINEATTRS la = StyledGeometricLine(3, &style);
    LineState line{};
    uint16_t geometric = 0;
    EXPECT_EQ(GrConvertLineAttributes(pdev(), &la, 0, nullptr, &line, &geometric), 0);
    EXPECT_EQ(geometric, 1);
    EXPECT_EQ(s()->records, 0);
}

// The same allocation failure has two outcomes. A cosmetic line falls back to the solid mask and
// reports success, whereas a geometric line is refused.
TEST_F(DrawTest, DashWordsShortOfMemory) {
    std::vector<FLOAT_LONG> style(2);
    for (bool geometric : {false, true}) {
        SCOPED_TRACE(geometric ? "geometric: refused" : "cosmetic: drawn solid");
        style[0].l = style[1].l = 3;
        // Writes over the integers just stored, because both members share the same memory.
        if (geometric) style[0].e = style[1].e = 3;
        LINEATTRS la = geometric ? ddikit::GeometricLine(1) : ddikit::CosmeticLine(&style);
        la.fl |= LA_STYLED;
        la.cstyle = 2;
        la.pstyle = style.data();
        LineState line{};
        plattest::FailAllocationAfter(1);
        const int result = GrConvertLineAttributes(pdev(), &la, 0, nullptr, &line, nullptr);
        // Switched off right after the call so that the failure can't leak into the next pass or
        // the next test.
        plattest::FailAllocationAfter(0);
        EXPECT_EQ(result, geometric ? 0 : 1);
        if (!geometric) {
            EXPECT_EQ(line.dashMask, 0xFFFFFFFFu);
        }
    }
}

// The scale is the mean of the absolute diagonal elements times 256: axes 2 and 0.5 give 1.25 *
// 256 = 320, and -1 and -3 give 2 * 256 = 512. A result of -1 means that there is nothing to
// scale, which differs from 0: a rotation by 90 degrees has a zero diagonal and yields 0.
TEST_F(DrawTest, TransformScaleIsTheMeanOfTheAxes) {
    EXPECT_EQ(GrXformScale(nullptr), -1);
    EXPECT_EQ(GrXformScale(ddikit::IdentityXform().get()), -1);
    EXPECT_EQ(GrXformScale(ddikit::ScaleXform(2, 0.5f).get()), 320);
    EXPECT_EQ(GrXformScale(ddikit::ScaleXform(-1, -3).get()), 512);
    EXPECT_EQ(GrXformScale(ddikit::RotationXform(90).get()), 0);
}

// ---- Mix, ROP and colours ----

TEST_F(DrawTest, MixSplitsIntoForegroundAndBackgroundMode) {
    // The low byte of the mix is the foreground mix. The high byte selects the background mode:
    // 0x0B gives 1, while 0x0D and 0x01 give 2. So 0x0B07 splits into 7 and 1.
    const struct {
        MIX mix;
        uint8_t foreground, background;
    } cases[] = {{0x0D0D, 13, 2}, {0x0B0D, 13, 1}, {0x0B07, 7, 1}, {0x0107, 7, 2}};
    for (const auto& c : cases) {
        DrawColourState state{};
        EXPECT_EQ(GrSplitMix(pdev(), c.mix, &state, 1), 1);
        EXPECT_EQ(state.foregroundMix, c.foreground) << std::hex << c.mix;
        EXPECT_EQ(state.backgroundMode, c.background) << std::hex << c.mix;
        EXPECT_EQ(state.hasPenColour, 1);
    }
}

TEST_F(DrawTest, Rop2AndPatternRop3Tables) {
    const uint8_t rop3[17] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                              0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00};
    // These are the ROP3 codes that depend on the pattern and the destination but not on the
    // source. Their position plus one is the mix code: 0xF0 stands at index 12 and maps to 13.
    const uint8_t pattern[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    for (uint32_t code = 0; code <= 16; ++code) EXPECT_EQ(GrMixToRop3(code), rop3[code]) << code;
    EXPECT_EQ(GrMixToRop3(17), 0xCC);
    EXPECT_EQ(GrMixToRop3(0x10D), 0xCC);
    // Multiplying by 0x101 puts the same code into both bytes, so foreground and background are
    // translated alike.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(GrRop3ToMix(pattern[i] * 0x101u), (i + 1) * 0x101u) << i;
    EXPECT_EQ(GrRop3ToMix(0xF0F0), 0x0D0Du);
    // From here the two bytes differ, which shows that they are translated separately. A byte
    // outside the pattern table becomes 0 without spoiling the other: 0xF0CC gives 0x0D00.
    EXPECT_EQ(GrRop3ToMix(0x00FF), 0x0110u);
    EXPECT_EQ(GrRop3ToMix(0xCCCC), 0u);
    EXPECT_EQ(GrRop3ToMix(0xF0CC), 0x0D00u);
}

TEST_F(DrawTest, ColoursAreSwappedToRedFirst) {
    EXPECT_EQ(GrSwapRedBlue(0x00FF0000), 0x000000FFu);
    // The top byte is dropped, not carried over, so 0xAA does not appear in the result.
    EXPECT_EQ(GrSwapRedBlue(0xAA123456), 0x00563412u);
    DrawColourState state{};
    state.firstColour = 0x0000FF;
    state.secondColour = 0x112233;
    GrSwapStateColours(&state);
    EXPECT_EQ(state.firstColour, 0xFF0000u);
    EXPECT_EQ(state.secondColour, 0x332211u);
    EXPECT_EQ(state.penColour, 0u);
    // The pen colour is swapped although hasPenColour is still 0, so the swap does not depend on
    // that flag.
    state.penColour = 0x010203;
    GrSwapStateColours(&state);
    EXPECT_EQ(state.penColour, 0x030201u);
}

// ---- The cache ----

struct SetterCase {
    const char* name;
    std::function<int(Pdev*, int)> set;  // writes value 0 or 1 of its kind
    std::vector<uint8_t> ops;            // records one change writes
};

// Resetting the caches stands for the start of a page. The first write on a page must go out even
// if the value equals the last one of the page before, so a reset has to forget the old value and
// not merely restore a default.
TEST_F(DrawTest, StateIsWrittenOnlyWhenItChangesOnThePage) {
    auto colours = [](int v) {
        DrawColourState c{};
        c.backgroundMode = 1;
        c.firstColour = v ? 0x0000FF : 0xFF0000;
        c.secondColour = 0xFFFFFF;
        return c;
    };
    // Just the cap varies with v, so a change is expected to send the cap record 0x35 and leave
    // the other line groups alone.
    auto line = [](int v) {
        LineState l{};
        l.width = 1;
        l.dashMask = 0xFFFFFFFF;
        l.cap = static_cast<uint16_t>(v);
        l.miterLimit = 2560;
        return l;
    };
    const SetterCase cases[] = {
        {"ROP", [](Pdev* p, int v) { return GrSetRop(p, v ? 0x66 : 0xCC); }, {0x31}},
        {"background mode", [](Pdev* p, int v) { return GrSetBackgroundMode(p, v ? 2 : 1); }, {0x32}},
        {"colours", [&](Pdev* p, int v) { const auto c = colours(v); return GrSetDrawColours(p, &c); }, {0x30}},
        {"line cap", [&](Pdev* p, int v) { const auto l = line(v); return GrEmitLineAttributes(p, &l); }, {0x35}},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        GrResetDrawingCaches(pdev());
        EXPECT_FALSE(Records([&] { EXPECT_EQ(c.set(pdev(), 0), 1); }).empty()) << "first on the page";
        EXPECT_TRUE(Records([&] { EXPECT_EQ(c.set(pdev(), 0), 1); }).empty()) << "the same again";
        EXPECT_EQ(Ops(Records([&] { EXPECT_EQ(c.set(pdev(), 1), 1); })), c.ops) << "a change";
        GrResetDrawingCaches(pdev());
        EXPECT_FALSE(Records([&] { EXPECT_EQ(c.set(pdev(), 1), 1); }).empty()) << "the next page";
    }
}

// Line state travels in four groups: 0x33 holds width, dash mask and unit, 0x34 the phase, 0x35
// the cap, and 0x36 join and miter limit. Changing one field resends its whole group and no other.
TEST_F(DrawTest, LineAttributesGoOutInGroups) {
    LineState line{};
    line.width = 4;
    line.dashMask = 0xF0F0F0F0;
    line.dashUnit = 3;
    line.dashPhase = 0x105;
    line.cap = 1;
    line.join = 2;
    line.miterLimit = 1000;
    std::vector<Record> all = Records([&] { EXPECT_EQ(GrEmitLineAttributes(pdev(), &line), 1); });
    ASSERT_EQ(Ops(all), (std::vector<uint8_t>{0x33, 0x34, 0x35, 0x36}));
    EXPECT_EQ(all[0].b1, 3);
    EXPECT_EQ(all[0].lineWidth, 4);
    EXPECT_EQ(all[0].value, 0xF0F0F0F0u);
    EXPECT_EQ(all[1].b1, 5) << "the phase's low byte";
    EXPECT_EQ(all[2].b1, 1);
    EXPECT_EQ(all[3].b1, 2);
    EXPECT_EQ(all[3].value, 1000u);

    // The changes build up on the same line, and each row is compared with the state sent by the
    // row before it. Reordering the rows can therefore alter the records expected.
    const struct {
        const char* name;
        std::function<void(LineState*)> change;
        std::vector<uint8_t> ops;
    } changes[] = {
        {"dash unit", [](LineState* l) { l->dashUnit = 4; }, {0x33}},
        {"phase", [](LineState* l) { l->dashPhase = 6; }, {0x34}},
        {"join", [](LineState* l) { l->join = 0; }, {0x36}},
        {"miter", [](LineState* l) { l->miterLimit = 999; }, {0x36}},
        {"width and cap", [](LineState* l) { l->width = 2, l->cap = 2; }, {0x33, 0x35}},
        {"nothing after the changes", [](LineState*) {}, {}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change(&line);
        EXPECT_EQ(Ops(Records([&] { EXPECT_EQ(GrEmitLineAttributes(pdev(), &line), 1); })), c.ops);
    }
}

TEST_F(DrawTest, ColourCacheIgnoresThePenWithoutThePenFlagAndTheHostFlag) {
    DrawColourState c{};
    c.backgroundMode = 1;
    c.firstColour = 0x10;
    c.secondColour = 0xFFFFFF;
    c.penColour = 0x20;
    ASSERT_EQ(GrSetDrawColours(pdev(), &c), 1);
    // With hasPenColour at 0 a new pen colour makes no difference to the output, and the host flag
    // is not part of the comparison, so neither may cause a record.
    c.penColour = 0x30;
    c.hostMatched = 1;
    EXPECT_TRUE(Records([&] { EXPECT_EQ(GrSetDrawColours(pdev(), &c), 1); }).empty());
    c.hasPenColour = 1;
    EXPECT_EQ(Records([&] { EXPECT_EQ(GrSetDrawColours(pdev(), &c), 1); }).size(), 1u) << "the pen flag changed";
    c.penColour = 0x40;
    EXPECT_EQ(Records([&] { EXPECT_EQ(GrSetDrawColours(pdev(), &c), 1); }).size(), 1u) << "the pen changed";
    c.secondColour = 0xFFFFFE;
    EXPECT_EQ(Records([&] { EXPECT_EQ(GrSetDrawColours(pdev(), &c), 1); }).size(), 1u) << "the second colour";
    EXPECT_EQ(GrSetDrawColours(pdev(), nullptr), 0);
}

TEST_F(DrawTest, BrushPatternsAreSentAgainSolidBrushesOnce) {
    std::vector<uint8_t> bits(128, 0x81);
    RealizedBrush solid{};
    solid.foreground = 0x102030;
    RealizedBrush pattern{};
    pattern.kind = 2;
    pattern.bitsPerPixel = 1;
    pattern.patternSize = 32;
    pattern.bits = bits.data();
    auto ops = [&](const RealizedBrush& b) { return Ops(Records([&] { EXPECT_EQ(GrSetBrushPattern(pdev(), &b), 1); })); };
    const std::vector<uint8_t> one{0x40}, none;
    EXPECT_EQ(ops(solid), one) << "first on the page";
    EXPECT_EQ(ops(solid), none) << "solid again";
    // A solid colour looks the same from any origin, so moving it must not defeat the cache.
    solid.originX = 7;
    EXPECT_EQ(ops(solid), none) << "only the origin changed";
    EXPECT_EQ(ops(pattern), one);
    pattern.originY = 3;
    EXPECT_EQ(ops(pattern), one) << "a pattern every time";
    // The solid brush itself is unchanged since it was last sent, but the pattern has replaced it
    // as the current brush, so it must be sent again.
    EXPECT_EQ(ops(solid), one) << "solid after a pattern carries no pattern";
    EXPECT_EQ(GrSetBrushPattern(pdev(), nullptr), 0);
}

// The cache may take the new value only once the record is written. If it did so earlier, the
// second call would see 0x66 as already set, write nothing, and leave the device with the old ROP.
TEST_F(DrawTest, RecordThatCannotBeWrittenLeavesTheCacheToTryAgain) {
    LeaveRoom(4);
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(GrSetRop(pdev(), 0x66), 0);
    plattest::FailAllocationAfter(0);
    const int32_t before = s()->records;
    EXPECT_EQ(GrSetRop(pdev(), 0x66), 1);
    EXPECT_EQ(s()->records, before + 1) << "written on the next call";
}

TEST_F(DrawTest, ResolvedBrushes) {
    ddikit::Brush solid = ddikit::SolidBrush(0x00AABBCC, BR_HOST_ICM);
    POINTL origin{0x1234, 0x56};
    // The result points into the PDEV's own scratch brush, not at a fresh allocation, so the
    // caller doesn't own it.
    RealizedBrush* b = GrResolveBrush(pdev(), so(), solid.get(), &origin);
    ASSERT_EQ(b, &pdev()->scratchBrush);
    EXPECT_EQ(b->kind, 0);
    EXPECT_EQ(b->foreground, 0x00AABBCCu);
    EXPECT_EQ(b->background, 0xFFFFFFu);
    EXPECT_EQ(b->originX, 0);
    EXPECT_EQ(b->hostMatched, 1u);

    ddikit::Brush hatch = ddikit::HatchBrush(HS_CROSS, 0x0000FF, 0x00FF00, so(), &RealizeTwoColour);
    b = GrResolveBrush(pdev(), so(), hatch.get(), &origin);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, 2);
    // The origin is cut to its low byte, so 0x1234 arrives as 0x34. The solid brush above ignored
    // the same origin and kept 0.
    EXPECT_EQ(b->originX, 0x34);
    EXPECT_EQ(b->originY, 0x56);
    EXPECT_EQ(b->hostMatched, 0u);
    // Without an origin the result is 0, not the 0x34 left by the previous call.
    EXPECT_EQ(GrResolveBrush(pdev(), so(), hatch.get(), nullptr)->originX, 0);

    // A realization callback that produces nothing gives a null brush, the same answer as passing
    // no brush at all.
    ddikit::Brush refused = ddikit::HatchBrush(HS_CROSS, 0, 0, so(), &RealizeNothing);
    EXPECT_EQ(GrResolveBrush(pdev(), so(), refused.get(), nullptr), nullptr);
    EXPECT_EQ(GrResolveBrush(pdev(), so(), nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace rtest
