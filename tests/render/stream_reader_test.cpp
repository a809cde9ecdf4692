// The stream reader on streams made by hand: framing and length errors with
// their offsets, page sequence, packed glyphs, and a drawn page.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/render/render_fixture.h"

namespace {

using Vec = std::vector<uint8_t>;

// Low byte first: 0x01020304 is stored as 04 03 02 01.
void Put32(Vec& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
// The header is 8 bytes: the type, three zero bytes and the length, which counts the payload
// without the header. The error offsets in the tests rest on this size.
void Block(Vec& v, uint8_t type, const Vec& payload) {
    v.push_back(type);
    v.insert(v.end(), 3, 0);
    Put32(v, static_cast<uint32_t>(payload.size()));
    v.insert(v.end(), payload.begin(), payload.end());
}
Vec Cat(std::initializer_list<Vec> parts) {
    Vec out;
    for (const Vec& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// These 16 bytes put the first record after the page begin at offset 52 in a PageOf stream, since
// the first 245 payload starts at 36.
const Vec kBegin = {0x60, 0, 0, 0, 8, 0, 0, 0, 6, 0, 0, 0, 0x58, 2, 0x58, 2};  // 8 x 6 at 600 dpi
const Vec kEnd = {0x61, 0, 0, 0};

// A page whose 245 payloads are the blocks given.
Vec PageOf(std::initializer_list<Vec> blocks) {
    // Each list item becomes a 245 block of its own. To keep records in one block, join them with
    // Cat first; to split a record over blocks, pass its parts as separate items.
    Vec v;
    Block(v, 243, {'@', 'P', 'J', 'L'});
    Block(v, 244, {});
    Block(v, 240, {});
    for (const Vec& b : blocks) Block(v, 245, b);
    Block(v, 241, {});
    return v;
}

TEST(StreamReader, ReportsFramingAndLengthErrorsWithTheirOffsets) {
    // Offsets: job header 0-11, 244 at 12, 240 at 20, first 245 at 28, its payload at 36.
    const Vec rop = {0x31, 0xCC, 0, 0};
    struct Case {
        const char* what;
        Vec stream;
        uint64_t offset;
    };
    // The whole stream is 64 bytes and its last block, a bare header, starts at 56. Cutting 3
    // bytes leaves 61, so the header that cannot be read is at 61 - 5 = 56.
    Vec truncated = PageOf({Cat({kBegin, kEnd})});
    truncated.resize(truncated.size() - 3);
    Vec longBlock;
    Block(longBlock, 243, {});
    // The length now claims 9 payload bytes where none follow.
    longBlock[4] = 9;
    // Offsets of 52 name the start of the faulty record, not the byte where reading failed. One
    // colour takes 8 bytes, so a colour record claiming 12 is refused. The cut record has its
    // first 4 bytes in one 245 block and the rest in the next, which is not allowed for it. The
    // page without a begin is reported at its 244 block, 12.
    const Case cases[] = {
        {"block header cut off", truncated, static_cast<uint64_t>(truncated.size() - 5)},
        {"block past the end", longBlock, 0},
        {"unknown block type", PageOf({Cat({kBegin, kEnd})}) /* patched below */, 12},
        {"colour record of a wrong length", PageOf({Cat({kBegin, {0x30, 12, 0x01, 0, 1, 2, 3, 0, 0, 0, 0, 0}, kEnd})}), 52},
        {"unknown opcode", PageOf({Cat({kBegin, {0x77, 0, 0, 0}, kEnd})}), 52},
        {"record cut at the block end", PageOf({Cat({kBegin, {0x33, 1, 1, 0}}), Cat({{0xFF, 0xFF, 0xFF, 0xFF}, kEnd})}), 52},
        {"page without begin", PageOf({Cat({rop, kEnd})}), 12},
        {"rectangle whose length disagrees with its mode",
         PageOf({Cat({kBegin, {0x10, 0, 5, 0, 40, 0, 0, 0}, Vec(32, 0), kEnd})}), 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vec stream = c.stream;
        // Offset 12 is the type byte of the 244 block. The patch is made on the copy, as the cases
        // are const.
        if (std::string(c.what) == "unknown block type") stream[12] = 242;
        vdlxstream::Stream out;
        vdlxstream::Error error;
        EXPECT_FALSE(vdlxstream::Decode(stream, &out, &error));
        EXPECT_EQ(error.offset, c.offset) << error.message;
        EXPECT_FALSE(error.message.empty());
    }
}

TEST(StreamReader, ImageRecordsMayRunAcrossBlocksAndEmptyBlocksAreLegal) {
    Vec image = {0x20, 0, 0x22, 0};  // 8-bit, no palette
    // 64 is the whole record: 8 bytes up to here, twelve values of 4 bytes, and 8 pixels, one byte
    // each for an image of 4 by 2.
    Put32(image, 64);
    for (int32_t v : {1, 2, 5, 4, 0, 0, 4, 2, 1, 2, 4, 2}) Put32(image, static_cast<uint32_t>(v));
    const Vec pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    // Byte 30 falls inside the sixth value, at 28 to 31, so the reader has to join even a single
    // number across blocks.
    const Vec first(image.begin(), image.begin() + 30);
    const Vec rest = Cat({Vec(image.begin() + 30, image.end()), pixels, kEnd});
    const Vec stream = PageOf({kBegin, {}, Cat({first}), rest});
    vdlxstream::Stream out;
    vdlxstream::Error error;
    ASSERT_TRUE(vdlxstream::Decode(stream, &out, &error)) << error.offset << ": " << error.message;
    ASSERT_EQ(out.pages.size(), 1u);
    // The three are begin, image and end: the split image counts once and the empty block adds
    // nothing.
    ASSERT_EQ(out.pages[0].records.size(), 3u);
    EXPECT_EQ(out.pages[0].records[1].pixelData, pixels);
    EXPECT_EQ(out.jobText, std::vector<std::string>{"@PJL"});
}

TEST(StreamReader, RawBytesAreSkippedWhereTheyAreSaidToBe) {
    Vec stream = PageOf({Cat({kBegin, kEnd})});
    const Vec raw = {'r', 'a', 'w'};
    // Offset 12 is the boundary between the job header and the 244 block. Without the range the
    // reader would take the letter r for a block type.
    stream.insert(stream.begin() + 12, raw.begin(), raw.end());
    vdlxstream::Stream out;
    vdlxstream::Error error;
    EXPECT_FALSE(vdlxstream::Decode(stream, &out, &error));
    // The range is an offset and a length. The outputs of the failed call are used again, so that
    // failure must not spoil this one.
    EXPECT_TRUE(vdlxstream::Decode(stream, &out, &error, {{12, 3}})) << error.message;
}

TEST(StreamReader, PackedGlyphTokens) {
    // Skip 2 zero bytes, repeat 0xAA three times; literal of 2; skip 15 + 1, repeat 0x55 nine (7 + 0 + 2) times.
    const Vec packed = {0x80 | 2 << 3 | 1, 0xAA, 0x01, 0x11, 0x22, 0x80 | 15 << 3 | 7, 1, 0, 0x55};
    Vec out;
    ASSERT_TRUE(vdlxstream::UnpackGlyph(packed, 40, &out));
    Vec expected(40, 0);
    expected[2] = expected[3] = expected[4] = 0xAA;
    expected[5] = 0x11;
    expected[6] = 0x22;
    // Seven bytes are out and 16 are skipped, so the run fills 23 to 31. The packed data ends
    // there, and the bytes up to 39 stay zero.
    for (int i = 0; i < 9; ++i) expected[7 + 16 + i] = 0x55;
    EXPECT_EQ(out, expected);
    // The last run would start at 23, beyond a bitmap of 20 bytes.
    EXPECT_FALSE(vdlxstream::UnpackGlyph(packed, 20, &out)) << "a run past the bitmap";
    EXPECT_FALSE(vdlxstream::UnpackGlyph({0x03, 1}, 40, &out)) << "a literal past the data";
}

TEST(StreamReader, DrawsRectanglesImagesAndGlyphs) {
    Vec colours = {0x30, 8, 0x01, 0, 0xFF, 0, 0, 0};  // red
    Vec rect = {0x10, 0, 1, 0, 40, 0, 0, 0};
    // The first box runs from (1, 1) to (3, 2) with the right and bottom edges left out, so it
    // covers the pixels (1, 1) and (2, 1).
    for (int32_t v : {1, 1, 3, 2, 1, 1, 3, 2}) Put32(rect, static_cast<uint32_t>(v));
    Vec glyph = {0x57, 0, 0, 0};
    Put32(glyph, 68);
    // 64 is where the bitmap starts within the record, followed by the place (5, 4), the size 2 by
    // 1 and one bitmap byte. The leftmost pixel is the top bit, so 0x80 sets (5, 4) and leaves (6,
    // 4) clear.
    for (int32_t v : {0, 0, 0, 0, 0, 0, 64, 5, 4, 2, 1, 1, 0}) Put32(glyph, static_cast<uint32_t>(v));
    glyph.insert(glyph.end(), {'g', 0, 0, 0, 0x80, 0, 0, 0});
    const Vec stream = PageOf({Cat({kBegin, colours, rect, glyph, kEnd})});
    vdlxstream::Stream out;
    vdlxstream::Error error;
    ASSERT_TRUE(vdlxstream::Decode(stream, &out, &error)) << error.offset << ": " << error.message;
    vdlxstream::Picture picture;
    ASSERT_TRUE(vdlxstream::Draw(out.pages[0], &picture, &error));
    ASSERT_EQ(picture.width, 8);
    ASSERT_EQ(picture.height, 6);
    // The row length of 8 is fixed here, which holds because the width was asserted above.
    auto at = [&](int x, int y) { return picture.pixels[static_cast<size_t>(y) * 8 + x]; };
    EXPECT_EQ(at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(at(1, 1), 0xFF0000u);
    EXPECT_EQ(at(2, 1), 0xFF0000u);
    EXPECT_EQ(at(3, 1), 0xFFFFFFu) << "right edge is exclusive";
    EXPECT_EQ(at(5, 4), 0xFF0000u) << "the glyph's one set pixel";
    EXPECT_EQ(at(6, 4), 0xFFFFFFu);
}

// A downloaded-font header naming a one-letter face.
Vec DownloadFont(char face) {
    // The 36 at byte 14 is the length of the whole record, so the face has to stay within its last
    // 4 bytes.
    Vec v = {0x56, 0, 0, 0, 0x00, 0x20, 0x90, 0x01, 0, 0, 8, 0, 8, 0, 36, 0};
    v.insert(v.end(), 16, 0);
    v.insert(v.end(), {static_cast<uint8_t>(face), 0, 0, 0});
    return v;
}
// Glyph data of one row: `bits` of a glyph `width` pixels wide, raw.
Vec GlyphData(uint16_t ch, uint32_t width, uint8_t bits) {
    Vec v = {0x54, 0, 8, 0};
    // 32 is the record's length, then come one bitmap byte, the width and a height of 1. A width
    // of 2 needs the top two bits, 0xC0, to be solid.
    for (uint32_t x : {32u, 1u, width, 1u, 0u}) Put32(v, x);
    v.insert(v.end(), {static_cast<uint8_t>(ch), static_cast<uint8_t>(ch >> 8), 0, 0, bits, 0, 0, 0});
    return v;
}
// A run of one glyph starting at (x, y).
Vec GlyphRun(uint16_t ch, int32_t x, int32_t y) {
    Vec v = {0x55, 0, 8, 0};
    // 44 bytes: 8 up to here, six coordinates and 12 bytes for the single glyph.
    Put32(v, 44);
    for (int32_t c : {x, y, x + 2, y + 1, x, y}) Put32(v, static_cast<uint32_t>(c));
    v.insert(v.end(), {1, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(ch), static_cast<uint8_t>(ch >> 8), 0, 0});
    return v;
}
// A kept glyph referred to at (x, y), without its bitmap.
Vec KeptGlyph(uint16_t ch, int32_t x, int32_t y) {
    Vec v = {0x53, 0, 0x48, 0};
    Put32(v, 64);
    // The bitmap offset and byte count are both 0, so the pixels can come only from glyph data
    // sent earlier for the selected font.
    for (int32_t c : {x, y, x + 2, y + 1, x, y, 0, x, y, 2, 1, 0, 0}) Put32(v, static_cast<uint32_t>(c));
    v.insert(v.end(), {static_cast<uint8_t>(ch), static_cast<uint8_t>(ch >> 8), 0, 0});
    return v;
}

// A glyph record carries exactly its bytes: a record that is longer (the
// buffer the glyph was prepared in) or shorter than them is refused.
TEST(StreamReader, GlyphRecordsAreExactlyAsLongAsTheirBytes) {
    // The bitmap starts at 64 in a glyph record and at 28 in glyph data, and the end is rounded up
    // to 4 bytes. So 4 bytes make 68 and 3 bytes of data make 32, while 5 bytes would need 72.
    struct Case {
        const char* name;
        Vec record;
        bool accepted;
    };
    auto glyph = [](uint8_t op, uint32_t length, uint32_t byteCount) {
        Vec v = {op, 0, 8, 0};
        Put32(v, length);
        for (uint32_t c : {0u, 0u, 8u, 1u, 0u, 0u, 64u, 0u, 0u, 8u, 1u, byteCount, 0u}) Put32(v, c);
        v.insert(v.end(), {'g', 0, 2, 0});
        // The record is really as long as it claims, so the next one is found in its place and
        // only the byte count can disagree.
        v.resize(length, 0);
        return v;
    };
    auto data = [](uint32_t length, uint32_t byteCount) {
        Vec v = {0x54, 0, 8, 0};
        for (uint32_t x : {length, byteCount, 8u, 1u, 0u}) Put32(v, x);
        v.insert(v.end(), {'g', 0, 2, 0});
        v.resize(length, 0);
        return v;
    };
    const Case cases[] = {
        {"glyph data of its bytes", data(32, 3), true},
        {"glyph data of its buffer", data(40, 3), false},
        {"kept glyph of its bytes", glyph(0x53, 68, 4), true},
        {"one-off glyph of its buffer", glyph(0x57, 72, 4), false},
        {"one-off glyph shorter than its bytes", glyph(0x57, 68, 5), false},
    };
    for (const Case& c : cases) {
        vdlxstream::Stream out;
        vdlxstream::Error error;
        EXPECT_EQ(vdlxstream::Decode(PageOf({Cat({kBegin, c.record, kEnd})}), &out, &error), c.accepted)
            << c.name << ": " << error.message;
    }
}

TEST(StreamReader, KeptGlyphsBelongToTheirDownloadedFont) {
    // Two fonts with a glyph 'a' each (one pixel and two pixels wide); selecting
    // the first again brings back its own 'a'; a device font selects none.
    Vec deviceFont = {0x50, 0, 0, 0, 8, 0, 0x90, 1, 0, 0, 8, 0, 8, 0, 28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'D', 0, 0, 0};
    // The last two draws with font A come after B has defined its own wider glyph under the same
    // character. If glyphs were kept by character alone, those draws at x = 4 would be two pixels
    // wide.
    const Vec page = Cat({kBegin, DownloadFont('A'), GlyphData('a', 1, 0x80), GlyphRun('a', 0, 0),
                          DownloadFont('B'), GlyphData('a', 2, 0xC0), GlyphRun('a', 0, 2), DownloadFont('A'),
                          GlyphRun('a', 4, 0), KeptGlyph('a', 4, 2), deviceFont, GlyphRun('a', 4, 4), kEnd});
    vdlxstream::Stream out;
    vdlxstream::Error error;
    ASSERT_TRUE(vdlxstream::Decode(PageOf({page}), &out, &error)) << error.offset << ": " << error.message;
    vdlxstream::Picture picture;
    ASSERT_TRUE(vdlxstream::Draw(out.pages[0], &picture, &error));
    std::string drawn;
    // The stream sets no colour, so glyphs are drawn in black, which is pixel value 0.
    for (int y = 0; y < 6; ++y, drawn += '\n')
        for (int x = 0; x < 8; ++x) drawn += picture.pixels[static_cast<size_t>(y) * 8 + x] == 0 ? '#' : '.';
    // Row 4 stays blank: the run after the device font was selected finds no downloaded glyph to
    // draw.
    EXPECT_EQ(drawn,
              "#...#...\n"
              "........\n"
              "##..#...\n"
              "........\n"
              "........\n"
              "........\n");
}

}  // namespace
