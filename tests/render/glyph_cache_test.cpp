// Glyph packing against hand-coded token streams, and the per-page glyph cache
// with its generation.
#include <cstring>

#include "render/gr_glyphs.h"
#include "tests/render/render_fixture.h"

namespace {

using rtest::StreamTest;
using Vec = std::vector<uint8_t>;

// Packs the bytes as one row into an output of the size given (by default
// room to spare); an empty vector when the packer answers 0.
Vec Pack(const Vec& in, uint32_t outputSize = 0) {
    if (!outputSize) outputSize = uint32_t(in.size()) + 16;
    Vec out(outputSize + 16, 0xEE);
    const uint32_t length = GrPackGlyph(nullptr, in.data(), out.data(), outputSize, 1, uint32_t(in.size()));
    for (size_t i = outputSize; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "written past the output at " << i;
    out.resize(length);
    return out;
}

Vec Counting(uint8_t from, uint8_t to) {
    Vec v;
    for (int b = from; b <= to; ++b) v.push_back(uint8_t(b));
    return v;
}

TEST(GlyphPacking, TokensOfSkipsRepeatsAndLiterals) {
    struct Case {
        const char* what;
        Vec in;
        Vec packed;
    } cases[] = {
        {"repeat after zeros, literal, literal after zeros",
         {0, 0, 0, 5, 5, 5, 5, 1, 2, 0, 0, 3},
         {0x9A, 0x05, 0x01, 0x01, 0x02, 0x10, 0x03}},
        {"three equal bytes before a zero end the literal", {1, 2, 3, 3, 3, 0, 4}, {0x01, 0x01, 0x02, 0x81, 0x03, 0x08, 0x04}},
        {"four equal bytes end the literal", {1, 2, 3, 3, 3, 3, 4}, {0x01, 0x01, 0x02, 0x82, 0x03, 0x00, 0x04}},
        {"trailing zeros are not coded", {7, 0, 0, 0, 0, 0, 0, 0}, {0x00, 0x07}},
        {"two equal bytes stay a literal", {9, 9, 1}, {0x02, 9, 9, 1}},
        {"three equal bytes at the end stay in the literal", {1, 3, 3, 3}, {0x03, 1, 3, 3, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(Pack(c.in), c.packed) << c.what;
}

TEST(GlyphPacking, FullFieldsTakeExtensions) {
    Vec zeros40(40, 0);
    zeros40.push_back(0xFF);
    EXPECT_EQ(Pack(zeros40), (Vec{0x78, 0x19, 0xFF})) << "skip of 40 is 15 plus 25";

    Vec literal20 = Counting(1, 20);
    Vec expected{0x07, 0x0C};
    expected.insert(expected.end(), literal20.begin(), literal20.end());
    EXPECT_EQ(Pack(literal20), expected) << "literal of 20 is code 7 plus 12";

    // A skip of 15 + 255 + 3 takes one 255 and the rest; a repeat of 2 + 7 + 255
    // the same in the length extension.
    Vec in(15 + 255 + 3, 0);
    in.insert(in.end(), 2 + 7 + 255, 0x42);
    EXPECT_EQ(Pack(in), (Vec{0xFF, 0xFF, 0x03, 0xFF, 0x00, 0x42}));
    Vec exact(15, 0);
    exact.push_back(1);
    EXPECT_EQ(Pack(exact), (Vec{0x78, 0x00, 0x01})) << "a skip of exactly 15 still carries its extension";
}

TEST(GlyphPacking, NothingToPackOrNoRoomGivesZero) {
    EXPECT_TRUE(Pack(Vec(64, 0)).empty()) << "a bitmap of zero bytes goes raw";
    const Vec noisy = Counting(1, 20);
    EXPECT_TRUE(Pack(noisy, 21).empty()) << "22 packed bytes do not fit 21";
    EXPECT_EQ(Pack(noisy, 22).size(), 22u) << "but fit 22 exactly";

    // Rows and row bytes multiply: two rows of three bytes.
    const uint8_t twoRows[6] = {0, 0, 0, 0, 0, 8};
    uint8_t out[8];
    EXPECT_EQ(GrPackGlyph(nullptr, twoRows, out, sizeof out, 2, 3), 2u);
    EXPECT_EQ(out[0], 0x28);
    EXPECT_EQ(out[1], 8);
}

TEST(GlyphPacking, APackedLengthNeverExceeds16Bits) {
    // Alternating bytes pack longer than they are; a large glyph whose packed
    // form would pass 65,535 bytes is sent raw rather than with a cut length.
    Vec big(70000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(1 + (i & 1));
    EXPECT_TRUE(Pack(big, 80000).empty());
    Vec fits(60000);
    for (size_t i = 0; i < fits.size(); ++i) fits[i] = uint8_t(1 + (i & 1));
    EXPECT_EQ(Pack(fits, 80000).size(), 60000u + 1 + 236);  // control, 235 x 255 + rest, data
}

class GlyphCacheTest : public StreamTest {
protected:
    Pdev* p() { return pdev_.get(); }
};

TEST_F(GlyphCacheTest, BucketsCombineFontGenerationAndCharacter) {
    EXPECT_EQ(GrGlyphBucket(p(), 0x3FE, 1, 3), 2u);
    EXPECT_EQ(GrGlyphBucket(p(), 0xFFFFFFFF, 0xFFFF, 0xFFFF), (0xFFFFFFFFu + 0xFFFF + 0xFFFF) & 0x3FF);
    EXPECT_EQ(GrGlyphCacheAdd(p(), 1024, 1, 0, 65, 2), nullptr);
    EXPECT_EQ(GrGlyphCacheFind(p(), 1024, 1, 0, 65, 2), 0);
}

TEST_F(GlyphCacheTest, AnEntryIsFoundOnlyWithAllFourKeys) {
    const uint32_t b = GrGlyphBucket(p(), 7, 0, 65);
    ASSERT_NE(GrGlyphCacheAdd(p(), b, 7, 0, 65, 2), nullptr);
    // Another glyph in the same bucket chains behind the first.
    ASSERT_NE(GrGlyphCacheAdd(p(), b, 6, 0, 66, 2), nullptr);
    EXPECT_EQ(GrGlyphCacheFind(p(), b, 7, 0, 65, 2), 1);
    EXPECT_EQ(GrGlyphCacheFind(p(), b, 6, 0, 66, 2), 1);
    EXPECT_EQ(GrGlyphCacheFind(p(), b, 8, 0, 65, 2), 0) << "font id";
    EXPECT_EQ(GrGlyphCacheFind(p(), b, 7, 1, 65, 2), 0) << "generation";
    EXPECT_EQ(GrGlyphCacheFind(p(), b, 7, 0, 64, 2), 0) << "character";
    EXPECT_EQ(GrGlyphCacheFind(p(), b, 7, 0, 65, 3), 0) << "text kind";
    EXPECT_EQ(GrGlyphCacheFind(p(), (b + 1) & 0x3FF, 7, 0, 65, 2), 0) << "bucket";
}

TEST_F(GlyphCacheTest, AFlushEmptiesEveryBucketReturnsTheMemoryAndAdvancesTheGeneration) {
    p()->glyphGeneration = 0xFFFF;
    const auto before = plattest::LiveHeapBlocks();
    for (uint16_t c = 0; c < 3000; ++c) ASSERT_NE(GrGlyphCacheAdd(p(), GrGlyphBucket(p(), 9, 0xFFFF, c), 9, 0xFFFF, c, 2), nullptr);
    GrGlyphCacheFlush(p());
    EXPECT_EQ(p()->glyphGeneration, 0) << "the generation wraps";
    for (uint16_t c = 0; c < 3000; ++c) ASSERT_EQ(GrGlyphCacheFind(p(), GrGlyphBucket(p(), 9, 0xFFFF, c), 9, 0xFFFF, c, 2), 0);
    for (uint32_t b = 0; b < kGrGlyphBuckets; ++b) ASSERT_EQ(p()->glyphCache.buckets[b], nullptr);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before) << "every entry went back to the heap";
    // The cache works again after the flush.
    ASSERT_NE(GrGlyphCacheAdd(p(), 5, 1, 0, 4, 2), nullptr);
    EXPECT_EQ(GrGlyphCacheFind(p(), 5, 1, 0, 4, 2), 1);
}

TEST_F(GlyphCacheTest, AnExhaustedPoolAddsNothing) {
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(GrGlyphCacheAdd(p(), 3, 1, 0, 3, 2), nullptr);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(GrGlyphCacheFind(p(), 3, 1, 0, 3, 2), 0);
}

}  // namespace
