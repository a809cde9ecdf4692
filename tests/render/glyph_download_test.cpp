// Text in a downloadable font: the font header, glyph data once per page,
// runs that refer to the glyphs, placed glyphs for rotated and EUDC text.
#include <string>

#include "render/gr_glyphs.h"
#include "render/gr_text.h"
#include "tests/render/render_fixture.h"
#include "platform/internal.h"
#include "tests/support/ddikit.h"

namespace {

using vdlxstream::Record;

// Send() runs font selection and then the download, as a text call would. NextPage() empties the
// glyph cache and forgets the font between pages, and the static helpers turn the decoded records
// into values that can be compared.
class GlyphDownload : public rtest::StreamTest {
protected:
    Pdev* p() { return pdev_.get(); }

    // One string through the download path as text output sends it.
    BOOL Send(FONTOBJ* font, const std::u16string& text, POINTL at = {10, 40}, FLONG accel = SO_HORIZONTAL) {
        auto string = ddikit::MakeString(font, text, at, true, 0, accel);
        const IFIMETRICS* ifi = FONTOBJ_pifi(font);
        GrTextMetrics m{};
        EXPECT_TRUE(GrComputeTextMetrics(font, ifi, &m));
        FontSelectState state{};
        if (!GrSelectDownloadFont(p(), string.get(), font, ifi, m, &state)) return FALSE;
        // Kind 2 ends here with success and without GrDownloadText, so the stream gets only what
        // the selection itself wrote.
        if (state.kind == 2) return TRUE;
        return GrDownloadText(p(), font, string.get(), m, &state);
    }
    // A new page as the page start leaves the text caches.
    void NextPage() {
        // The second page needs both calls: the flush makes the glyphs go again, and forgetting
        // the font makes its 0x56 record go again.
        GrGlyphCacheFlush(p());
        GrForgetFont(p());
    }
    // Leaving out 0x60 and 0x61 shifts the positions: the tests find the record at Ops()[1] in
    // page.records[2], because one left-out record stands ahead of the font.
    static std::vector<uint8_t> Ops(const std::vector<Record>& records) {
        std::vector<uint8_t> ops;
        for (const Record& r : records)
            if (r.op != 0x60 && r.op != 0x61) ops.push_back(r.op);
        return ops;
    }
    // The glyph's bits as the device gets them back.
    static std::vector<uint8_t> Bits(const Record& r) {
        // Each row is rounded up to whole bytes: a glyph 12 pixels wide and 9 high takes (12 + 7)
        // / 8 = 2 bytes a row, 18 in all.
        const size_t size = (r.bitmapWidth + 7) / 8 * size_t(r.bitmapHeight);
        // An unpacked bitmap is cut to the computed size, so bytes after the last row do not
        // disturb a comparison.
        if (r.compression == 0) return std::vector<uint8_t>(r.bitmap.begin(), r.bitmap.begin() + size);
        std::vector<uint8_t> out;
        EXPECT_TRUE(vdlxstream::UnpackGlyph(r.bitmap, size, &out));
        return out;
    }
};

TEST_F(GlyphDownload, AStringSendsItsGlyphsOnceAPageAndRunsAfterwards) {
    ddikit::SyntheticFontRequest shape;
    shape.chars = u"ABC";
    shape.cell = {12, 9};
    shape.uniq = 71;
    auto font = ddikit::SyntheticFont(shape);
    ASSERT_NE(font, nullptr);

    vdlxstream::Page page = ReadBack([&] {
        EXPECT_TRUE(Send(font.get(), u"ABA"));
        EXPECT_TRUE(Send(font.get(), u"ABA", {10, 80}));
    });
    EXPECT_EQ(Ops(page.records), (std::vector<uint8_t>{0x56, 0x54, 0x54, 0x55, 0x55}))
        << "A and B once; the second string only refers to them";
    const Record& a = page.records[2];
    EXPECT_EQ(a.ch, u'A');
    EXPECT_EQ(a.b2, 8) << "character text";
    EXPECT_EQ(Bits(a), ddikit::SyntheticBits(u'A', shape.cell));
    EXPECT_EQ(Bits(page.records[3]), ddikit::SyntheticBits(u'B', shape.cell));
    const Record& run = page.records[4];
    ASSERT_EQ(run.run.size(), 3u);
    // The first entry has no offset because the run record holds the start itself. Later entries
    // count from the glyph before them, here 12 + 1 = 13 pixels.
    EXPECT_EQ(run.run[0].dx, 0);
    EXPECT_EQ(run.run[0].dy, 0);
    EXPECT_EQ(run.run[1].dx, shape.cell.cx + 1) << "each glyph from the last one's corner";
    EXPECT_EQ(run.run[2].ch, u'A');
    EXPECT_EQ(page.records[5].y - run.y, 40) << "the second run starts 40 pixels lower";

    NextPage();
    page = ReadBack([&] { EXPECT_TRUE(Send(font.get(), u"ABA")); });
    EXPECT_EQ(Ops(page.records), (std::vector<uint8_t>{0x56, 0x54, 0x54, 0x55}))
        << "a new page sends the font and its glyphs again";
}

TEST_F(GlyphDownload, RotatedTextPlacesEachGlyphAndRefersToOnesAlreadySent) {
    ddikit::SyntheticFontRequest shape;
    // Escapement is in tenths of a degree, so 900 is a quarter turn. Send() also gets 0 in place
    // of SO_HORIZONTAL, and the glyphs come as 0x53 records instead of a run.
    shape.escapement = 900;
    shape.uniq = 72;
    auto font = ddikit::SyntheticFont(shape);
    ASSERT_NE(font, nullptr);
    vdlxstream::Page page = ReadBack([&] { EXPECT_TRUE(Send(font.get(), u"ABA", {30, 60}, 0)); });
    ASSERT_EQ(Ops(page.records), (std::vector<uint8_t>{0x56, 0x53, 0x53, 0x53}));
    EXPECT_FALSE(page.records[2].bitmap.empty());
    EXPECT_EQ(page.records[2].b2, 8);
    const Record& again = page.records[4];
    EXPECT_EQ(again.ch, u'A');
    EXPECT_TRUE(again.bitmap.empty()) << "the device has this glyph already";
    // A reference carries the 8 of the first record with 0x40 added, and no bitmap.
    EXPECT_EQ(again.b2, 0x48);
}

TEST_F(GlyphDownload, EudcGlyphsAreSentEveryTimeAndNeverKept) {
    ddikit::SyntheticFontRequest shape;
    shape.family = u"EUDC";
    shape.uniq = 73;
    auto font = ddikit::SyntheticFont(shape);
    vdlxstream::Page page = ReadBack([&] {
        EXPECT_TRUE(Send(font.get(), u"AA"));
        EXPECT_TRUE(Send(font.get(), u"A"));
    });
    EXPECT_EQ(Ops(page.records), (std::vector<uint8_t>{0x56, 0x57, 0x57, 0x57}));
    // Records 2 to 4 are the same letter from two strings, and each must still bring its own
    // bitmap.
    for (size_t i = 2; i < 5; ++i) EXPECT_FALSE(page.records[i].bitmap.empty()) << i;
    for (uint32_t b = 0; b < kGrGlyphBuckets; ++b) ASSERT_EQ(p()->glyphCache.buckets[b], nullptr);
}

TEST_F(GlyphDownload, TheDevicesOwnFacesAreSelectedByName) {
    ddikit::SyntheticFontRequest shape;
    shape.family = u"\u660E\u671D";  // Shift-JIS 96 BE 92 A9
    shape.uniq = 74;
    // The expected name bytes are Shift-JIS, so the ANSI code page has to be 932 while the text is
    // sent. The profile is reset before the check so that the setting does not reach other tests.
    plattest::Profile().acp = 932;
    auto font = ddikit::SyntheticFont(shape);
    vdlxstream::Page page = ReadBack([&] { EXPECT_TRUE(Send(font.get(), u"A")); });
    plattest::ResetProfile();
    EXPECT_EQ(Ops(page.records), (std::vector<uint8_t>{0x50}));
}

// When the glyphs of a run cannot be sent, the string goes as placed glyphs
// that are not kept, anchored as every placed glyph is: at its position moved
// back by the ascent.
TEST_F(GlyphDownload, ARunFallingBackToPlacedGlyphsKeepsTheAscent) {
    ddikit::SyntheticFontRequest shape;
    shape.ascent = 7;
    shape.uniq = 76;
    auto font = ddikit::SyntheticFont(shape);
    auto string = ddikit::MakeString(font.get(), u"AB", {5, 40}, true, 0, SO_HORIZONTAL);
    const IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
    GrTextMetrics m{};
    ASSERT_TRUE(GrComputeTextMetrics(font.get(), ifi, &m));
    // With an ascent of zero the check of y below would pass even if the glyphs were not moved.
    ASSERT_GT(m.ascent, 0);
    const vdlxstream::Page page = ReadBack([&] {
        FontSelectState state{};
        ASSERT_TRUE(GrSelectDownloadFont(p(), string.get(), font.get(), ifi, m, &state));
        // The run's first glyph finds no memory; the placed glyphs then do.
        plattest::FailAllocationAfter(1);
        EXPECT_TRUE(GrDownloadText(p(), font.get(), string.get(), m, &state));
        // Zero ends the forced failure before ReadBack goes on to the rest of the page.
        plattest::FailAllocationAfter(0);
    });
    // 0x57 is the form that EUDC glyphs use too. No 0x54 or 0x55 may appear, since the run was
    // given up before its first glyph was out.
    ASSERT_EQ(Ops(page.records), (std::vector<uint8_t>{0x56, 0x57, 0x57}));
    for (size_t i = 2; i < 4; ++i) {
        const Record& r = page.records[i];
        EXPECT_EQ(r.y, 40 - m.ascent) << "glyph " << i - 2;
    }
    EXPECT_EQ(page.records[2].x, 5);
}

// Glyphs of a real face pack well (long runs of zero bytes): each record is
// only as long as its packed bytes, never the raw size it was packed from.
TEST_F(GlyphDownload, PackedGlyphsTravelInTheirPackedLength) {
    // The upright pass sends character glyphs and the rotated one placed glyphs, so both record
    // layouts are measured.
    for (LONG escapement : {0, 900}) {
        SCOPED_TRACE(escapement);
        auto font = ddikit::RealFont(u"DejaVu Sans", 60, escapement);
        ASSERT_NE(font, nullptr);
        const vdlxstream::Page page =
            ReadBack([&] { EXPECT_TRUE(Send(font.get(), u"Il.", {40, 200}, escapement ? 0 : SO_HORIZONTAL)); });
        size_t packed = 0, sent = 0, raw = 0;
        for (const Record& r : page.records) {
            if (r.op != 0x53 && r.op != 0x54 && r.op != 0x57) continue;
            if (r.bitmap.empty()) continue;
            // The fixed part before the bitmap is 28 bytes in a 0x54 record and 64 in the placed
            // forms.
            const uint32_t head = r.op == 0x54 ? 28 : 64;
            // The packed bytes are padded to a multiple of 4: 13 packed bytes take 16, which makes
            // a 0x54 record 44 bytes long.
            EXPECT_EQ(r.length, head + ((r.byteCount + 3) & ~3u)) << "glyph " << char(r.ch);
            EXPECT_EQ(Bits(r).size(), (r.bitmapWidth + 7) / 8 * size_t(r.bitmapHeight));
            packed += r.compression == 2;
            sent += r.length - head;
            // The raw size gets the same padding as the packed one, so the comparison after the
            // loop measures packing alone.
            raw += ((r.bitmapWidth + 7) / 8 * r.bitmapHeight + 3) & ~3u;
        }
        EXPECT_EQ(packed, 3u) << "every glyph packs";
        EXPECT_LT(sent, raw) << "fewer bytes go on the wire than the glyphs hold";
    }
}

TEST_F(GlyphDownload, AGlyphThatCouldNotBeSentIsNotTakenAsHeld) {
    ddikit::SyntheticFontRequest shape;
    shape.uniq = 75;
    auto font = ddikit::SyntheticFont(shape);
    // The generation is noted first because a flush of the cache shows as a change of this number.
    const uint16_t generation = p()->glyphGeneration;
    ASSERT_TRUE(GrFlushStream(s()));
    auto string = ddikit::MakeString(font.get(), u"AB", {5, 20}, true, 0, SO_HORIZONTAL);
    const IFIMETRICS* ifi = FONTOBJ_pifi(font.get());
    GrTextMetrics m{};
    ASSERT_TRUE(GrComputeTextMetrics(font.get(), ifi, &m));
    FontSelectState state{};
    ASSERT_TRUE(GrSelectDownloadFont(p(), string.get(), font.get(), ifi, m, &state));
    // Unlike the single failure in the fallback test, this one lasts, so the placed glyphs find no
    // memory either and the call returns FALSE.
    plattest::FailAllocationAfter(1, true);
    EXPECT_FALSE(GrDownloadText(p(), font.get(), string.get(), m, &state));
    plattest::FailAllocationAfter(0);
    EXPECT_NE(p()->glyphGeneration, generation) << "the cache was flushed on the way";
    // An entry left here would make a later string refer to a glyph the device never received.
    for (uint32_t b = 0; b < kGrGlyphBuckets; ++b) ASSERT_EQ(p()->glyphCache.buckets[b], nullptr);
}

}  // namespace
