// Image records: header, palette and rows, the 2-byte shift of 1-bit images,
// grey conversion, pieces of at most 1 MB, the whole-record form, and records
// cut short by a failed reservation.
#include <cstring>

#include "tests/render/render_fixture.h"

namespace {

using rtest::Bytes;
using rtest::StreamTest;
using Vec = std::vector<uint8_t>;

// Reads four bytes with the lowest first. The top byte is cast before its shift because a value of
// 128 or more would not fit a signed int once moved up by 24 bits.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Builds an image drawn at its own size: pixels and rows serve as the width and height too. The
// target corner 10,20 and the source corner 3,4 are all different, so header fields that change
// places show up. bottomUp stays 0 unless a test sets it.
GrImage Image(uint32_t flags, uint32_t pixels, uint32_t rows, const uint8_t* bits, const uint8_t* palette = nullptr) {
    GrImage im{};
    im.left = 10;
    im.top = 20;
    im.width = static_cast<LONG>(pixels);
    im.height = static_cast<LONG>(rows);
    im.srcX = 3;
    im.srcY = 4;
    im.pixels = pixels;
    im.rows = rows;
    im.flags = flags;
    im.bits = bits;
    im.palette = palette;
    return im;
}

// Adds Records() to the stream fixture, which strips the framing so that tests compare plain
// record bytes. Each call flushes and then empties the consumer, so a test must call it between
// two images it wants to see apart.
class ImageTest : public StreamTest {
protected:
    // Every record byte written since the last call, without the 245 framing
    // (whose payload sizes are kept in blocks_).
    Vec Records() {
        EXPECT_TRUE(GrFlushStream(s()));
        Vec out;
        const Vec& in = consumer_.bytes;
        blocks_.clear();
        // Each block is an 8-byte head, with the payload length in its second four bytes, followed
        // by the payload. A length of 0 is legal: it adds an entry to blocks_ and no bytes to the
        // result.
        for (size_t at = 0; at + 8 <= in.size();) {
            const uint32_t n = U32(&in[at + 4]);
            blocks_.push_back(n);
            out.insert(out.end(), in.begin() + static_cast<ptrdiff_t>(at + 8), in.begin() + static_cast<ptrdiff_t>(at + 8 + n));
            at += 8 + n;
        }
        consumer_.bytes.clear();
        return out;
    }
    std::vector<uint32_t> blocks_;
};

TEST_F(ImageTest, OneBitImageRunsItsPixelStreamOnFromThePalette) {
    const uint8_t rows[12] = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34};
    const uint8_t palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    const GrImage im = Image(0, 32, 3, rows, palette);
    ASSERT_NE(GrWriteImage(s(), &im), nullptr);
    EXPECT_EQ(s()->records, 2) << "the header and one piece of rows";
    const Vec r = Records();
    // 56 bytes of header, 6 of palette, 3 rows of 4 bytes and 2 closing bytes make 76.
    ASSERT_EQ(r.size(), 76u);
    EXPECT_EQ(Vec(r.begin(), r.begin() + 4), (Vec{0x20, 0, 0x00, 0}));
    EXPECT_EQ(U32(&r[4]), 76u);
    EXPECT_EQ(U32(&r[8]), 10u);
    EXPECT_EQ(U32(&r[12]), 20u);
    // The far corner is the near one plus the size: 10 + 32 = 42 and 20 + 3 = 23.
    EXPECT_EQ(U32(&r[16]), 42u);
    EXPECT_EQ(U32(&r[20]), 23u);
    EXPECT_EQ(U32(&r[24]), 3u);
    EXPECT_EQ(U32(&r[28]), 4u);
    EXPECT_EQ(U32(&r[32]), 32u);
    EXPECT_EQ(U32(&r[36]), 3u);
    EXPECT_EQ(U32(&r[40]), 10u);
    EXPECT_EQ(U32(&r[48]), 32u);
    EXPECT_EQ(U32(&r[52]), 3u);
    EXPECT_EQ(Vec(r.begin() + 56, r.begin() + 62), Bytes(palette, 6));
    // The palette ends at byte 62, which is not a multiple of 4, and the rows follow it directly.
    // The two zero bytes come after the last row, not between palette and pixels.
    EXPECT_EQ(Vec(r.begin() + 62, r.end()),
              (Vec{0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34, 0, 0}));
}

TEST_F(ImageTest, TwentyFourBitImageTurnsGreyOnMonochromeOutput) {
    // Blue, green, red bytes: pure red, white, black.
    const uint8_t pixels[12] = {0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0};
    struct Case {
        uint32_t colourDevice, colourJob, flags;
        uint8_t byte2;
        bool grey;
    };
    // Grey needs flags of exactly 4 together with a monochrome device or a monochrome job. The
    // last case has both of the latter and still keeps its colours, because 0x84 is not 4.
    const Case cases[] = {
        {0, 2, 4, 0x32, true},    // monochrome device
        {1, 1, 4, 0x32, true},    // monochrome job
        {1, 2, 4, 0x24, false},   // colour job on a colour device
        {0, 1, 0x84, 0xA4, false},  // flags not exactly 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte2);
        pdev_->colourDevice = c.colourDevice;
        pdev_->colourJob = c.colourJob;
        // Width 1 and three rows of 4 bytes (3 pixel bytes and one pad).
        const uint8_t rows[12] = {0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0};
        (void)pixels;
        const GrImage im = Image(c.flags, 1, 3, rows);
        ASSERT_NE(GrWriteImage(s(), &im), nullptr);
        const Vec r = Records();
        ASSERT_EQ(r.size(), 56u + 12);
        EXPECT_EQ(r[2], c.byte2);
        if (c.grey) {
            // Pure red gives 306 * 255 >> 10 = 76. A grey row holds one pixel and three pad bytes,
            // so the three rows take 12 bytes, just as the 24-bit ones do.
            EXPECT_EQ(Vec(r.begin() + 56, r.end()), (Vec{76, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}));
        } else {
            EXPECT_EQ(Vec(r.begin() + 56, r.end()), Bytes(rows, 12));
        }
    }
}

TEST_F(ImageTest, GreyRowsAreEightBitRowsOfTheirOwnWidth) {
    pdev_->colourJob = 1;
    std::vector<uint8_t> rows(2 * 24, 0);  // 7 pixels: 21 bytes, rounded to 24
    // The middle byte of each blue, green, red triple is set, and the three bytes after the
    // seventh pixel stay zero as padding.
    for (int x = 0; x < 7; ++x) rows[3 * x + 1] = 255;  // green
    memcpy(rows.data() + 24, rows.data(), 24);
    const GrImage im = Image(4, 7, 2, rows.data());
    ASSERT_NE(GrWriteImage(s(), &im), nullptr);
    const Vec r = Records();
    // Seven grey bytes round up to 8 a row, so the record shrinks with the conversion to 56 + 16 =
    // 72 bytes, and its length field must say so.
    ASSERT_EQ(r.size(), 56u + 2 * 8);
    EXPECT_EQ(U32(&r[4]), 72u);
    // Pure green gives 601 * 255 >> 10 = 149. The eighth byte is padding.
    EXPECT_EQ(Vec(r.begin() + 56, r.begin() + 64), (Vec{149, 149, 149, 149, 149, 149, 149, 0}));
}

TEST_F(ImageTest, BottomUpImagesAreWrittenTopRowFirst) {
    const uint8_t rows[8] = {1, 1, 1, 1, 2, 2, 2, 2};  // memory order: bottom row first
    GrImage im = Image(2, 4, 2, rows + 4);  // the first row to write is the top row, last in memory
    // With bottomUp set the writer steps backwards through memory from bits, so bits has to point
    // at the last row held there. Pointing it at the start of the array would make the writer read
    // in front of it.
    im.bottomUp = 1;
    pdev_->printMethod = 0;
    ASSERT_NE(GrWriteImage(s(), &im), nullptr);
    const Vec r = Records();
    EXPECT_EQ(Vec(r.end() - 8, r.end()), (Vec{2, 2, 2, 2, 1, 1, 1, 1}));
}

TEST_F(ImageTest, WholeRecordFormForPrintMethodsAndTheApiFlag) {
    pdev_->colourJob = 1;
    const uint8_t rows[12] = {0, 0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0};
    const uint8_t bits[12] = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34};
    const uint8_t palette[6] = {1, 2, 3, 4, 5, 6};
    // The three rounds are print method 5, print method 7, and method 0 with apiUse set. Each must
    // lead to the whole-record form by itself.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        pdev_->printMethod = which == 0 ? 5 : which == 1 ? 7 : 0;
        pdev_->apiUse = which == 2;
        const GrImage grey = Image(4, 1, 3, rows);
        ASSERT_NE(GrWriteImage(s(), &grey), nullptr);
        // The form written in pieces counts at least two records, so a count of 1 shows which form
        // was taken. It holds in every round because the count starts again once Records() has
        // flushed.
        EXPECT_EQ(s()->records, 1) << "one reservation";
        Vec r = Records();
        // colourJob is 1 here, which would turn this image grey in the other form.
        EXPECT_EQ(r[2], 0x24) << "never grey";
        EXPECT_EQ(Vec(r.begin() + 56, r.end()), Bytes(rows, 12));
        const GrImage mono = Image(0, 32, 3, bits, palette);
        ASSERT_NE(GrWriteImage(s(), &mono), nullptr);
        r = Records();
        ASSERT_EQ(r.size(), 76u);
        EXPECT_EQ(U32(&r[4]), 76u);
        EXPECT_EQ(Vec(r.begin() + 62, r.end()), (Vec{0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34, 0, 0}));
    }
}

TEST_F(ImageTest, LargeRowsAreWrittenInPiecesOfAtMostAMegabyte) {
    // 24-bit rows of 400,000 bytes: two rows a piece.
    const uint32_t pixels = 400000 / 3 + 1;  // 400,002 bytes of pixels, 400,004 a row
    // The row's bits are rounded up to whole 32-bit words. Two rows make 800,008 bytes and fit in
    // 1,048,576; three would make 1,200,012.
    const uint32_t rowBytes = (pixels * 24 + 31) / 32 * 4;
    std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * 5);
    // A row length of 400,004 is not a multiple of 251, so the five rows begin with different
    // values and a swapped or repeated row is noticed.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i % 251);
    pdev_->colourDevice = 1;
    pdev_->colourJob = 2;
    const GrImage im = Image(4, pixels, 5, bits.data());
    // After the first piece 800,064 bytes are pending, and after the second 1,600,072. Only the
    // latter is over 1 MB, so the flush comes before the fifth row.
    ASSERT_NE(GrWriteImage(s(), &im), nullptr);
    const Vec r = Records();
    // The header, pieces of 2, 2 and 1 rows; the last piece came after a flush
    // forced by more than 1 MB pending, which left the inline block empty.
    EXPECT_EQ(blocks_, (std::vector<uint32_t>{56, 2 * rowBytes, 2 * rowBytes, 0, rowBytes}));
    ASSERT_EQ(r.size(), 56u + bits.size());
    EXPECT_TRUE(Vec(r.begin() + 56, r.end()) == bits);
}

TEST_F(ImageTest, ImageCutShortStillDecodesWithItsPromisedLength) {
    const uint32_t rowBytes = 8000;
    std::vector<uint8_t> bits(static_cast<size_t>(rowBytes) * 300, 0x77);
    pdev_->colourDevice = 1;
    pdev_->colourJob = 2;
    // The stream is passed to the decoder directly, so the page header, page records and trailer
    // that make it complete are written by hand.
    EXPECT_TRUE(GrWritePageHeader(s(), nullptr));
    ASSERT_NE(GrRecPageBegin(s(), 100, 80, 600, 600), nullptr);
    const GrImage im = Image(2, rowBytes, 300, bits.data());
    // The header goes into the inline block; the first piece needs a pool block that fails.
    plattest::FailAllocationAfter(1);
    // The header has already promised 300 rows when the piece fails, so the call fills up the
    // promised length and reports success.
    ASSERT_NE(GrWriteImage(s(), &im), nullptr) << "the record stands complete; no second record follows";
    plattest::FailAllocationAfter(0);
    ASSERT_NE(GrRecPageEnd(s()), nullptr);
    ASSERT_TRUE(GrFlushStream(s()));
    ASSERT_TRUE(GrWritePageTrailer(s(), nullptr));
    vdlxstream::Stream stream;
    vdlxstream::Error error;
    ASSERT_TRUE(vdlxstream::Decode(consumer_.bytes, &stream, &error)) << error.offset << ": " << error.message;
    ASSERT_EQ(stream.pages.size(), 1u);
    // Page begin, image and page end: the shortened image must not swallow or displace the record
    // after it.
    ASSERT_EQ(stream.pages[0].records.size(), 3u);
    const auto& image = stream.pages[0].records[1];
    EXPECT_EQ(image.rows, 300u);
    EXPECT_EQ(image.pixelData.size(), 300u * rowBytes);
    // The source is 0x77 throughout, so a zero can only be a filler byte.
    EXPECT_EQ(image.pixelData.front(), 0) << "rows owed are zero";
}

TEST_F(ImageTest, ImageThatCannotEvenBeFinishedIsTakenBack) {
    std::vector<uint8_t> bits(static_cast<size_t>(8000) * 300, 0x77);
    pdev_->colourDevice = 1;
    pdev_->colourJob = 2;
    ASSERT_NE(GrRecClipReset(s()), nullptr);
    // Fill the inline block so that nothing fits without a new pool block.
    ASSERT_NE(GrReserveRecord(s(), kGrBlockDataSize - 4 - 60), nullptr);
    // The clip record takes 4 bytes and the reservation all but 60 of the rest. The image's
    // 56-byte header therefore still fits, and the rows are what first needs a new block.
    const GrImage im = Image(2, 8000, 300, bits.data());
    // The failure lasts this time, so even filling up the promised length is impossible and the
    // header has to go.
    plattest::FailAllocationAfter(1, true);
    EXPECT_EQ(GrWriteImage(s(), &im), nullptr);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(s()->inlineBlock.write, s()->inlineData + kGrBlockDataSize - 60) << "the header was taken back";
    // Losing one image must not mark the whole job as aborted.
    EXPECT_EQ(pdev_->flags & kGrPdevAborted, 0u);
}

TEST_F(ImageTest, RowsWithoutBytesWriteNothing) {
    const uint8_t bits[4] = {};
    // Zero pixels make a row of zero bytes although there are three rows. Both forms must turn
    // this down before they reserve anything.
    const GrImage im = Image(0, 0, 3, bits);
    EXPECT_EQ(GrWriteImage(s(), &im), nullptr);
    EXPECT_EQ(GrWriteImageWhole(s(), &im), nullptr);
    EXPECT_EQ(s()->pending, 0u);
}

TEST_F(ImageTest, RowByRowFormWritesTheSameRecordARowAtATime) {
    const uint8_t rows[12] = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34};
    const uint8_t palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    struct Case {
        const char* name;
        GrImage im;
    };
    uint8_t deep[36];
    // The largest value is 35 * 7 = 245, so the 36 bytes all differ and a misplaced row is seen.
    for (uint8_t i = 0; i < 36; ++i) deep[i] = static_cast<uint8_t>(i * 7);
    GrImage bottomUp = Image(4, 4, 3, deep + 24);  // the last row in memory is the top row
    bottomUp.bottomUp = 1;
    const Case cases[] = {
        {"1 bit with palette", Image(0, 32, 3, rows, palette)},
        {"1 bit without", Image(0x80, 32, 3, rows)},
        {"24 bits bottom-up", bottomUp},
    };
    // A colour device with a colour job keeps the grey conversion out of the 24-bit case.
    pdev_->colourDevice = 1;
    pdev_->colourJob = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(GrWriteImage(s(), &c.im), nullptr);
        const Vec whole = Records();
        const int32_t before = s()->records;
        // Without a row function the rows come from the image's own bits, so the output has to
        // equal that of GrWriteImage byte for byte.
        ASSERT_NE(GrWriteImageRows(s(), &c.im, nullptr, nullptr), nullptr);
        EXPECT_EQ(s()->records - before, 1 + static_cast<int32_t>(c.im.rows)) << "the header, then each row";
        EXPECT_EQ(Records(), whole);
    }
}

TEST_F(ImageTest, RowByRowFormTakesBackARecordItCannotFinish) {
    // Supplies rows for the row-by-row writer and reports failure from the row number in context
    // onwards. It fills the buffer even when it fails, so a row that was refused but kept would
    // show as 0x5A.
    struct Fill {
        static int Rows(void* context, uint32_t row, uint8_t* out, uint32_t rowBytes) {
            memset(out, 0x5A, rowBytes);
            return row < *static_cast<uint32_t*>(context);
        }
    };
    GrImage im = Image(4, 4, 3, nullptr);
    uint32_t good = 3;
    ASSERT_NE(GrWriteImageRows(s(), &im, &Fill::Rows, &good), nullptr);
    const Vec r = Records();
    ASSERT_EQ(r.size(), 56u + 3 * 12);
    // Byte 32 of the pixels lies in the third row, which covers bytes 24 to 35, so this checks the
    // last call to the row function.
    EXPECT_EQ(r[0x20 + 56], 0x5A);
    // Row 0 now succeeds and row 1 fails, so the header and a finished row are already in the
    // stream when the image must be taken back.
    good = 1;
    ASSERT_NE(GrRecClipReset(s()), nullptr);
    EXPECT_EQ(GrWriteImageRows(s(), &im, &Fill::Rows, &good), nullptr);
    // The clip record written before the image has to survive: only what belongs to the image is
    // removed.
    EXPECT_EQ(Records(), (Vec{0x37, 0, 0, 0})) << "nothing of the image stays";
}

}  // namespace

namespace {

// The row converter against the grey formula for every 24-bit colour, a row of
// 4096 colours at a time.
TEST(ImageGrey, EveryColourTurnsGreyByTheFormula) {
    std::vector<uint8_t> row(4096 * 3), grey(4096);
    // 4096 rounds of 4096 colours cover the 2^24 values exactly once.
    for (uint32_t base = 0; base < (1u << 24); base += 4096) {
        for (uint32_t i = 0; i < 4096; ++i) {
            const uint32_t c = base + i;
            row[3 * i] = static_cast<uint8_t>(c);
            row[3 * i + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * i + 2] = static_cast<uint8_t>(c >> 16);
        }
        GrGreyRow(row.data(), 4096, grey.data());
        for (uint32_t i = 0; i < 4096; ++i) {
            const uint32_t b = row[3 * i], g = row[3 * i + 1], r = row[3 * i + 2];
            // The weights add up to 1024, so the shift by 10 brings white back to exactly 255, and
            // fractions are dropped.
            ASSERT_EQ(grey[i], (306u * r + 601u * g + 117u * b) >> 10) << "colour 0x" << std::hex << base + i;
        }
    }
}

}  // namespace
