// Every record writer: exact bytes for the cases that pin the layout, and a
// round trip through the stream reader that gives back the fields written.
#include <cstring>

#include "tests/render/render_fixture.h"

namespace {

using rtest::Bytes;
using rtest::StreamTest;
using vdlxstream::Rect;
using Vec = std::vector<uint8_t>;

// Checks the record writers from two sides. Tests of layout copy the bytes at the address a writer
// returns, through At, and compare them with literal values; these records are never decoded.
// Tests of meaning pass a lambda to ReadBack or One, which puts the records between a page begin
// and a page end, flushes, and decodes the consumer's bytes. Drawn records therefore start at
// index 1 of a page, and its record count is two more than the writers called.
Vec At(void* record, size_t n) { return Bytes(record, n); }

TEST_F(StreamTest, SmallStateRecordsHaveTheirExactBytes) {
    // The code 0xF0 is sent as 0xCC, while 0x1A5 loses its high byte and goes out as 0xA5.
    EXPECT_EQ(At(GrRecRop(s(), 0xF0), 4), (Vec{0x31, 0xCC, 0, 0}));
    EXPECT_EQ(At(GrRecRop(s(), 0x1A5), 4), (Vec{0x31, 0xA5, 0, 0}));
    EXPECT_EQ(At(GrRecBackgroundMode(s(), 2), 4), (Vec{0x32, 2, 0, 0}));
    // The last argument, 3, comes first in the record, followed by the 16-bit width and the 32-bit
    // pattern, both low byte first.
    EXPECT_EQ(At(GrRecLineStyle(s(), 0x0102, 0x80FF00F0, 3), 8), (Vec{0x33, 3, 2, 1, 0xF0, 0, 0xFF, 0x80}));
    EXPECT_EQ(At(GrRecDashPhase(s(), 7), 4), (Vec{0x34, 7, 0, 0}));
    EXPECT_EQ(At(GrRecLineCap(s(), 2), 4), (Vec{0x35, 2, 0, 0}));
    // 2560 is 0x0A00, so the four bytes of the limit are 00 0A 00 00.
    EXPECT_EQ(At(GrRecLineJoin(s(), 2, 2560), 8), (Vec{0x36, 2, 0, 0, 0x00, 0x0A, 0, 0}));
    EXPECT_EQ(At(GrRecClipReset(s()), 4), (Vec{0x37, 0, 0, 0}));
    EXPECT_EQ(At(GrRecPageEnd(s()), 4), (Vec{0x61, 0, 0, 0}));
    // Width and height take four bytes each, the two resolutions two each: 4800 is 0x12C0, 600 is
    // 0x0258 and 1200 is 0x04B0.
    EXPECT_EQ(At(GrRecPageBegin(s(), 4800, 0x1234, 600, 1200), 16),
              (Vec{0x60, 0, 0, 0, 0xC0, 0x12, 0, 0, 0x34, 0x12, 0, 0, 0x58, 0x02, 0xB0, 0x04}));
    const RECTL r{1, 2, 3, 4};
    // Kind 5 has a single rectangle: 8 bytes of head and four 32-bit coordinates make the length
    // 24.
    EXPECT_EQ(At(GrRecRectangle(s(), &r, nullptr, 5), 24),
              (Vec{0x10, 0, 5, 0, 24, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
    // Kind 1 has room for a second rectangle, 8 + 16 + 16 = 40. With a null second rectangle the
    // first is written again.
    auto* fill = static_cast<uint8_t*>(GrRecRectangle(s(), &r, nullptr, 1));
    EXPECT_EQ(fill[4], 40);
    EXPECT_EQ(Bytes(fill + 24, 16), Bytes(fill + 8, 16)) << "the fill form repeats the rectangle";
}

TEST_F(StreamTest, Rop2TableSendsBlackAsFFAndWhiteAs00) {
    // Codes 2 to 15 give (code - 1) * 0x11, so 7 becomes 0x66. Codes 1 and 16 break that row with
    // 0xFF and 0x00, and 0 and 17, outside the ROP2 range of 1 to 16, fall back to 0xCC as code 13
    // does.
    const uint8_t expected[18] = {0xCC, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00, 0xCC};
    for (uint32_t code = 0; code < 18; ++code) EXPECT_EQ(GrRop2ToRop3(code), expected[code]) << code;
    EXPECT_EQ(GrRop2ToRop3(0x0107), 0x66) << "only the low byte counts";
}

TEST_F(StreamTest, ColourRecordGrowsWithBackgroundAndPen) {
    DrawColourState c{};
    c.firstColour = 0x332211;  // red 0x11 in the low byte
    c.secondColour = 0x665544;
    c.penColour = 0x998877;
    c.backgroundMode = 1;
    // With background mode 1 the second colour is left out although it is set: 4 bytes of head, 3
    // of colour and 1 of padding.
    EXPECT_EQ(At(GrRecColours(s(), &c), 8), (Vec{0x30, 8, 0x01, 0, 0x11, 0x22, 0x33, 0}));
    c.backgroundMode = 2;
    // Mode 2 adds the second colour, and 4 + 6 = 10 is padded to 12. The flag byte goes from 0x01
    // to 0x09.
    EXPECT_EQ(At(GrRecColours(s(), &c), 12), (Vec{0x30, 12, 0x09, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0}));
    c.hasPenColour = 1;
    c.drawingKind = 2;
    c.hostMatched = 1;
    // The pen colour follows the other two, so 4 + 9 = 13 is padded to 16. Pen, drawing kind and
    // host matching together add 0xD0 to the earlier 0x09.
    EXPECT_EQ(At(GrRecColours(s(), &c), 16),
              (Vec{0x30, 16, 0xD9, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0, 0, 0}));
}

TEST_F(StreamTest, BrushPatternRecordsBySizeAndKind) {
    uint8_t bits[64 * 64 * 3];
    // The values repeat only every 256 bytes, so data copied from a slightly wrong offset does not
    // compare equal. The array is larger than the 3072 bytes that the biggest case reads.
    for (size_t i = 0; i < sizeof bits; ++i) bits[i] = static_cast<uint8_t>(i * 7 + 1);
    struct Case {
        uint16_t kind, bpp, size;
        uint32_t hostMatched;
        uint32_t length, data;
        uint8_t flags, sizeByte;
    };
    // The data size is size * size * bpp / 8, and the length is 6 bytes of head plus the data,
    // rounded up to 4. For 16 x 16 at 1 bit this is 32 bytes and 38 becomes 40; for 32 x 32 at 24
    // bits it is 3072 and 3078 becomes 3080. Flag 0x80 goes with a pattern, 0x40 with host
    // matching and 0x01 with 24 bits.
    const Case cases[] = {
        {0, 0, 0, 0, 8, 0, 0x00, 0},          // solid
        {2, 1, 16, 0, 40, 32, 0x80, 16},      // two-colour 16 x 16
        {2, 1, 32, 1, 136, 128, 0xC0, 32},    // realised two-colour, host-matched
        {3, 1, 32, 0, 136, 128, 0x80, 32},    // 1-bit colour pattern
        {3, 24, 32, 0, 3080, 3072, 0x81, 32},  // 24-bit colour pattern
        {2, 1, 8, 0, 16, 8, 0x80, 0},          // unusual size: size byte 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        RealizedBrush b{};
        b.kind = c.kind;
        b.bitsPerPixel = c.bpp;
        b.patternSize = c.size;
        b.hostMatched = c.hostMatched;
        b.bits = bits;
        auto* at = static_cast<uint8_t*>(GrRecBrushPattern(s(), &b));
        ASSERT_NE(at, nullptr);
        // Bytes 4 and 5 hold the data size, not the record length, low byte first: 3072 is 0x0C00,
        // sent as 00 0C. The pattern itself starts at byte 6.
        EXPECT_EQ(At(at, 6), (Vec{0x40, c.flags, c.sizeByte, 1, static_cast<uint8_t>(c.data), static_cast<uint8_t>(c.data >> 8)}));
        EXPECT_EQ(Bytes(at + 6, c.data), Bytes(bits, c.data));
        // Reserving four more bytes returns the address just past the record, which measures its
        // true size without relying on a length field.
        EXPECT_EQ(GrReserveRecord(s(), 4), at + c.length) << "the record is exactly its length";
    }
    // A colour pattern of 8 bits per pixel and a brush of kind 1 are both refused with null, while
    // the origin record is written for the very same brush.
    RealizedBrush odd{};
    odd.kind = 3;
    odd.bitsPerPixel = 8;
    odd.patternSize = 32;
    odd.bits = bits;
    EXPECT_EQ(GrRecBrushPattern(s(), &odd), nullptr);
    odd.kind = 1;
    EXPECT_EQ(GrRecBrushPattern(s(), &odd), nullptr);
    EXPECT_TRUE(GrRecBrushOrigin(s(), &odd));
}

// faceBytes includes the terminator, 3 for "Ab", and must not exceed the face field. The rest of
// the field stays zero.
FontSelectState Font(const char* face, size_t faceBytes) {
    FontSelectState f{};
    memcpy(f.faceName, face, faceBytes);
    return f;
}

TEST_F(StreamTest, FontRecordsCopyTheFaceInWholeUnits) {
    FontSelectState ab = Font("Ab", 3);
    auto* at = static_cast<uint8_t*>(GrRecFontSelect(s(), &ab));
    ASSERT_NE(at, nullptr);
    // The face starts at byte 24 and is padded to whole units of four: "Ab" with its zero is 3
    // bytes, sent as 4, so the length is 28. "Arial" needs 6, sent as 8, which gives 32.
    EXPECT_EQ(at[14], 28);
    EXPECT_EQ(Bytes(at + 24, 4), (Vec{'A', 'b', 0, 0}));
    FontSelectState arial = Font("Arial", 6);
    at = static_cast<uint8_t*>(GrRecFontSelect(s(), &arial));
    EXPECT_EQ(at[14], 32);
    EXPECT_EQ(Bytes(at + 24, 8), (Vec{'A', 'r', 'i', 'a', 'l', 0, 0, 0}));
    at = static_cast<uint8_t*>(GrRecDownloadFont(s(), &arial));
    // The download form has eight zero bytes at 24, so the same face makes 24 + 8 + 8 = 40.
    EXPECT_EQ(at[14], 40);
    EXPECT_EQ(Bytes(at + 24, 8), Vec(8, 0));
    // A face that fills its whole field still ends in a zero byte inside the record.
    FontSelectState full{};
    memset(full.faceName, 'z', sizeof full.faceName);
    at = static_cast<uint8_t*>(GrRecFontSelect(s(), &full));
    // The length needs both of its bytes here: 260 bytes of face and a zero make 261, padded to
    // 264, and with the head 288, or 0x120.
    EXPECT_EQ(at[14] | at[15] << 8, 288);
    EXPECT_EQ(at[24 + 260], 0);
}

TEST_F(StreamTest, FontRecordStyleFlagsAndFieldsReadBack) {
    struct Case {
        uint8_t italic, bold, bold2, kind, vertical, textKind;
        uint16_t style;
    };
    // Each row lists the inputs of the style word and the word they must give together. The last
    // row is the one of kind 5, which selects the download record below.
    const Case cases[] = {
        {0, 0, 0, 2, 0, 2, 0x0008},
        {1, 1, 1, 4, 0, 2, 0x2223},
        {0, 0, 0, 5, 1, 3, 0x2090},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        FontSelectState f = Font("Mincho", 7);
        f.italicSim = c.italic;
        f.boldSim = c.bold;
        f.boldSim2 = c.bold2;
        f.kind = c.kind;
        f.vertical = c.vertical;
        f.textKind = c.textKind;
        f.charset = 128;
        f.pitchAndFamily = 0x31;
        f.weight = 700;
        f.escapement = 90;
        f.emWidth = 40;
        f.emHeight = 50;
        // A value above 0xFF shows that the default character keeps both of its bytes.
        f.defaultChar = 0x30FB;
        const bool download = c.kind == 5;
        // A failed ASSERT inside the lambda leaves only the lambda. The page then lacks its middle
        // record, which One reports before it returns an empty record.
        const vdlxstream::Record r = One([&] {
            ASSERT_NE(download ? GrRecDownloadFont(s(), &f) : GrRecFontSelect(s(), &f), nullptr);
        });
        EXPECT_EQ(r.op, download ? 0x56 : 0x50);
        EXPECT_EQ(r.style, c.style);
        // The download record holds the character set and the pitch one byte earlier than the
        // select record does.
        EXPECT_EQ(download ? r.b1 : r.b2, 128);
        EXPECT_EQ(download ? r.b2 : r.b3, 0x31);
        EXPECT_EQ(r.weight, 700);
        EXPECT_EQ(r.escapement, 90);
        EXPECT_EQ(r.emWidth, 40);
        EXPECT_EQ(r.emHeight, 50);
        EXPECT_EQ(r.defaultChar, 0x30FB);
        EXPECT_EQ(r.face, "Mincho");
    }
}

TEST_F(StreamTest, TextStringWithOneOrManyAdvances) {
    const uint16_t chars[3] = {'a', 0x3042, 'c'};
    const int16_t advances[3] = {10, -20, 0};
    const RECTL bg{5, 6, 70, 80};
    auto* many = static_cast<uint8_t*>(GrRecTextString(s(), &bg, 5, 6, chars, advances, 3, 3));
    ASSERT_NE(many, nullptr);
    // The head is 36 bytes. Three characters and three advances at two bytes each add 12, giving
    // 48; with a single advance it is 6 + 2, giving 44. Flag 0x80 marks the form with one advance
    // per character.
    EXPECT_EQ(many[4], 48);
    EXPECT_EQ(many[2], 0x80);
    auto* one = static_cast<uint8_t*>(GrRecTextString(s(), &bg, 5, 6, chars, advances, 3, 1));
    EXPECT_EQ(one[4], 44);
    EXPECT_EQ(one[2], 0);
    EXPECT_EQ(GrRecTextString(s(), &bg, 5, 6, chars, advances, 3, 2), nullptr) << "advances are 1 or one per character";

    // The start point (7, 9) differs from the corner (5, 6) of the rectangle, so that exchanging
    // the two would show. The advance -20 must come back signed.
    const vdlxstream::Record r = One([&] { ASSERT_NE(GrRecTextString(s(), &bg, 7, 9, chars, advances, 3, 3), nullptr); });
    EXPECT_EQ(r.rect, (Rect{5, 6, 70, 80}));
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.y, 9);
    EXPECT_EQ(r.advances, (std::vector<int16_t>{10, -20, 0}));
    EXPECT_EQ(r.chars, u"a\u3042c");
}

TEST_F(StreamTest, CellsOutlinesGlyphsAndRunsReadBack) {
    const RECTL box{10, 20, 30, 40};
    // An outline: word estimate, then one subpath of one line.
    const int32_t outline[] = {6, 1, 0, 0, 0, 16, 32};
    const uint8_t bitmap[5] = {0xFF, 0x81, 0x81, 0x81, 0xFF};
    // Two entries of three 16-bit values each, dx, dy and character, low byte first. FE FF is the
    // dy of -2 in the second.
    const uint8_t entries[12] = {0, 0, 0, 0, 'A', 0, 12, 0, 0xFE, 0xFF, 'B', 0};
    const vdlxstream::Page page = ReadBack([&] {
        ASSERT_NE(GrRecCharCell(s(), &box, 10, 35, 'Q'), nullptr);
        ASSERT_NE(GrRecGlyphOutline(s(), &box, 10, 35, 'R', outline, sizeof outline), nullptr);
        // The 64-bit size argument holds the height in its upper half and the width in its lower
        // half, here 5 rows of 8 pixels, one byte per row.
        ASSERT_NE(GrRecGlyph(s(), 1, &box, 0x44, 'S', 11, 12, 13, 14, (uint64_t{5} << 32) | 8, bitmap, 8, 5, 0), nullptr);
        // Without a bitmap the record is still written and ends after its 64 bytes of head.
        ASSERT_NE(GrRecGlyph(s(), 1, &box, 0x44, 'S', 11, 12, 13, 14, 0, nullptr, 0, 0, 0), nullptr);
        ASSERT_NE(GrRecGlyph(s(), 0, &box, 0x08, 'T', 1, 2, 3, 4, (uint64_t{5} << 32) | 8, bitmap, 8, 5, 2), nullptr);
        ASSERT_NE(GrRecGlyphData(s(), 0x04, 'A', 8, 5, bitmap, 8, 5, 0), nullptr);
        ASSERT_NE(GrRecGlyphRun(s(), &box, 0x04, 100, 200, entries, 2), nullptr);
    });
    // Seven records drawn, with page begin at index 0 and page end at index 8.
    ASSERT_EQ(page.records.size(), 9u);
    const auto& cell = page.records[1];
    EXPECT_EQ(cell.op, 0x51);
    EXPECT_EQ(cell.length, 36u);
    EXPECT_EQ(cell.rect, (Rect{10, 20, 30, 40}));
    EXPECT_EQ(cell.x, 10);
    EXPECT_EQ(cell.y, 35);
    EXPECT_EQ(cell.ch, 'Q');
    const auto& outlineRec = page.records[2];
    EXPECT_EQ(outlineRec.b2, 1);
    // The outline is copied whole after the 36 bytes of head: seven 32-bit words, 28 bytes, for a
    // length of 64.
    EXPECT_EQ(outlineRec.length, 36u + sizeof outline);
    EXPECT_EQ(outlineRec.estimate, 6u);
    ASSERT_EQ(outlineRec.subpaths.size(), 1u);
    EXPECT_EQ(outlineRec.subpaths[0].segments[0].pts[1], 32);
    const auto& kept = page.records[3];
    EXPECT_EQ(kept.op, 0x53);
    // 64 bytes of head and 5 of bitmap make 69, padded to 72; the padding is therefore bytes 69 to
    // 71.
    EXPECT_EQ(kept.length, 72u);
    EXPECT_EQ(kept.b2, 0x44);
    EXPECT_EQ(kept.x, 11);
    EXPECT_EQ(kept.y, 12);
    EXPECT_EQ(kept.bitmapX, 13);
    EXPECT_EQ(kept.bitmapY, 14);
    EXPECT_EQ(kept.bitmapWidth, 8u);
    EXPECT_EQ(kept.bitmapHeight, 5u);
    EXPECT_EQ(kept.byteCount, 5u);
    EXPECT_EQ(kept.bitmap, Bytes(bitmap, 5));
    EXPECT_EQ(kept.bytes.size(), 72u);
    EXPECT_EQ(Bytes(kept.bytes.data() + 69, 3), Vec(3, 0)) << "bitmap padding is zero";
    EXPECT_EQ(page.records[4].length, 64u) << "a kept glyph without bitmap";
    EXPECT_TRUE(page.records[4].bitmap.empty());
    // The first argument of GrRecGlyph chooses the opcode: 1 writes 0x53 and 0 writes 0x57, with
    // the same layout.
    EXPECT_EQ(page.records[5].op, 0x57);
    EXPECT_EQ(page.records[5].compression, 2);
    const auto& data = page.records[6];
    EXPECT_EQ(data.op, 0x54);
    // Glyph data has a shorter head of 28 bytes, so the same bitmap gives 33, padded to 36.
    EXPECT_EQ(data.length, 36u);
    EXPECT_EQ(data.ch, 'A');
    EXPECT_EQ(data.bitmap, Bytes(bitmap, 5));
    const auto& run = page.records[7];
    EXPECT_EQ(run.op, 0x55);
    // 36 bytes of head and two entries of 6 bytes.
    EXPECT_EQ(run.length, 48u);
    ASSERT_EQ(run.run.size(), 2u);
    EXPECT_EQ(run.run[1].dx, 12);
    EXPECT_EQ(run.run[1].dy, -2);
    EXPECT_EQ(run.run[1].ch, 'B');
    // Unlike a glyph record, glyph data is refused with null when the bits are null or their size
    // is 0.
    EXPECT_EQ(GrRecGlyphData(s(), 0, 'A', 8, 5, nullptr, 8, 5, 0), nullptr) << "no glyph data without bits";
    EXPECT_EQ(GrRecGlyphData(s(), 0, 'A', 8, 5, bitmap, 0, 0, 0), nullptr);
}

// A glyph is prepared in a buffer of its raw size rounded up to 4; packed, it
// travels in its packed length, and the record is only as long as those bytes.
TEST_F(StreamTest, PackedGlyphRecordsCarryTheirPackedBytesOnly) {
    std::vector<uint8_t> buffer(1024);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 7 + 1);
    const RECTL box{1, 2, 3, 4};
    struct Case {
        uint32_t rounded, byteCount;
        uint32_t glyphLength, dataLength;  // 0x53 and 0x57; 0x54
    };
    // The lengths follow from byteCount alone. For 13 bytes sent, 64 + 13 = 77 becomes 80 and 28 +
    // 13 = 41 becomes 44, although 1024 bytes were prepared. The row 20, 20 needs no padding at
    // all.
    const Case cases[] = {
        {24, 5, 72, 36},
        {1024, 13, 80, 44},
        {20, 20, 84, 48},
        {12, 9, 76, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rounded) + " prepared, " + std::to_string(c.byteCount) + " sent");
        const vdlxstream::Page page = ReadBack([&] {
            ASSERT_NE(GrRecGlyph(s(), 1, &box, 8, 'K', 0, 0, 1, 2, (uint64_t{64} << 32) | 128, buffer.data(),
                                 c.rounded, c.byteCount, 2),
                      nullptr);
            ASSERT_NE(GrRecGlyph(s(), 0, &box, 8, 'O', 0, 0, 1, 2, (uint64_t{64} << 32) | 128, buffer.data(),
                                 c.rounded, c.byteCount, 2),
                      nullptr);
            ASSERT_NE(GrRecGlyphData(s(), 8, 'D', 128, 64, buffer.data(), c.rounded, c.byteCount, 2), nullptr);
        });
        ASSERT_EQ(page.records.size(), 5u);
        for (size_t i = 1; i <= 3; ++i) {
            const auto& r = page.records[i];
            EXPECT_EQ(r.length, r.op == 0x54 ? c.dataLength : c.glyphLength) << std::hex << int(r.op);
            EXPECT_EQ(r.byteCount, c.byteCount);
            EXPECT_EQ(r.bitmap, Bytes(buffer.data(), c.byteCount));
            const size_t head = r.op == 0x54 ? 28 : 64;
            // The buffer is not zero just after the bytes sent, so zeros here prove that the
            // padding was written and not copied along from the prepared glyph.
            EXPECT_EQ(Bytes(r.bytes.data() + head + c.byteCount, r.length - head - c.byteCount),
                      Vec(r.length - head - c.byteCount, 0))
                << "padding is zero";
        }
    }
}

TEST_F(StreamTest, StateRecordsReadBack) {
    DrawColourState c{};
    c.firstColour = 0x0000FF;
    c.secondColour = 0x00FF00;
    c.backgroundMode = 2;
    const RECTL r{1, 2, 3, 4};
    const vdlxstream::Page page = ReadBack([&] {
        ASSERT_NE(GrRecColours(s(), &c), nullptr);
        ASSERT_NE(GrRecLineStyle(s(), 300, 0xF0F0F0F0, 4), nullptr);
        ASSERT_NE(GrRecLineJoin(s(), 1, 768), nullptr);
        ASSERT_NE(GrRecRectangle(s(), &r, nullptr, 1), nullptr);
        ASSERT_NE(GrRecRectangle(s(), &r, nullptr, 5), nullptr);
    });
    ASSERT_EQ(page.records.size(), 7u);
    // The colour 0x0000FF has red in its low byte, which is sent first, and so reads back as
    // 0xFF0000.
    EXPECT_EQ(page.records[1].colours, (std::vector<uint32_t>{0xFF0000, 0x00FF00})) << "red first, as 0x00RRGGBB";
    EXPECT_EQ(page.records[2].lineWidth, 300);
    EXPECT_EQ(page.records[2].value, 0xF0F0F0F0u);
    EXPECT_EQ(page.records[2].b1, 4);
    EXPECT_EQ(page.records[3].value, 768u);
    // No second rectangle was passed for kind 1, so the reader finds the first one repeated. Kind
    // 5, in the next record, ends after one.
    EXPECT_EQ(page.records[4].rect2, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(page.records[5].length, 24u);
    // 100 and 600 are the values that ReadBack itself gives to the page begin record.
    EXPECT_EQ(page.records[0].width, 100u);
    EXPECT_EQ(page.records[0].dpiY, 600);
}

}  // namespace
