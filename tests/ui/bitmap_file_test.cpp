// Bitmap files a user chose: checked before use, refused with their reason, and loaded
// into a bitmap with the pixels where the file puts them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/support/testkit.h"
#include "ui/engine/ui_bitmap_file.h"

namespace {

// A .bmp file: its header fields, colour table and bits, each settable.
struct Bmp {
    // The defaults make a valid file: two rows of 6 pixel bytes padded to 8, so 16 bytes of bits
    // after 54 bytes of headers, 70 in all.
    int32_t width = 2, height = 2;
    uint16_t bitCount = 24;
    // An offset of 0 is accepted: the bits are then expected straight after the colour table.
    uint32_t compression = 0, clrUsed = 0, offBits = 0;
    uint32_t infoSize = 40;
    std::vector<uint32_t> colours;  // 0x00RRGGBB
    std::string bits;               // empty: zeroed rows of the size the fields give
    size_t cut = 0;                 // bytes taken off the end

    // Fields are written as given, even when they contradict each other. The info header always
    // takes 40 bytes; infoSize changes only the number stored in it.
    std::string Bytes() const {
        std::string out;
        auto put16 = [&](uint32_t v) { out += char(v & 0xff), out += char((v >> 8) & 0xff); };
        auto put32 = [&](uint32_t v) { put16(v & 0xffff), put16(v >> 16); };
        // Widened before the sign is turned, since -INT_MIN does not fit in 32 bits.
        size_t rows = size_t(height < 0 ? -int64_t(height) : height);
        // Bits rounded up to whole 32-bit words: width 3 at 4 bits is 12 bits, (12 + 31) / 32 = 1
        // word, 4 bytes.
        size_t rowBytes = (size_t(uint32_t(width)) * bitCount + 31) / 32 * 4;
        std::string data = bits;
        // Sizes of 1 MiB and more get no bits at all, so a case with absurd dimensions does not
        // allocate them and yields the headers alone.
        if (data.empty() && rowBytes * rows < (1u << 20)) data.assign(rowBytes * rows, '\0');
        out += "BM";
        // Counted before the cut, so a shortened file still states its full size.
        put32(uint32_t(54 + 4 * colours.size() + data.size()));
        put32(0);
        put32(offBits);
        put32(infoSize);
        put32(uint32_t(width));
        put32(uint32_t(height));
        put16(1);
        put16(bitCount);
        put32(compression);
        put32(0);
        put32(2835);
        put32(2835);
        put32(clrUsed);
        put32(0);
        // Written low byte first, 0x00RRGGBB becomes blue, green, red, 0, the order of a bitmap's
        // colour table.
        for (uint32_t c : colours) put32(c);
        out += data;
        // The min keeps a cut longer than the file from wrapping the unsigned size.
        out.resize(out.size() - std::min(cut, out.size()));
        return out;
    }
};

// A grey ramp: entry 1 is 0x010101, entry 255 is 0xFFFFFF. Up to 256 entries the top byte stays 0.
std::vector<uint32_t> Table(size_t n) {
    std::vector<uint32_t> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = uint32_t(i * 0x010101);
    return t;
}

class UserBitmapFileTest : public testkit::RootTest {
protected:
    // Asks both ways, through the file and through the same bytes in memory, and expects one
    // answer. The layout comes from the memory check.
    UiBitmapCheck Check(const Bmp& bmp, UiBitmapLayout* layout = nullptr) {
        WriteFile(u"C:\\pics\\picture.bmp", bmp.Bytes());
        UiBitmapLayout ignored;
        std::string head = bmp.Bytes();
        UiBitmapCheck fromMemory =
            UiCheckBitmapHead(reinterpret_cast<const BYTE*>(head.data()), head.size(), head.size(), layout ? layout : &ignored);
        EXPECT_EQ(UiCheckBitmapFile(u"C:\\pics\\picture.bmp"), fromMemory);
        return fromMemory;
    }
    // The bitmap is selected out again before the DC goes, so that the caller can delete it
    // afterwards.
    static COLORREF Pixel(HBITMAP bitmap, int x, int y) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteDC(dc);
        return c;
    }
};

TEST_F(UserBitmapFileTest, HostileOrBrokenFilesAreRefusedWithTheirReason) {
    Bmp wide;
    // Width times 24 bits is 0x600000000, which in 32 bits would wrap to 0 and make the picture
    // seem to fit.
    wide.width = 0x40000000;
    Bmp lowest;
    lowest.height = INT_MIN;
    Bmp zeroDepth;
    zeroDepth.bitCount = 0;
    Bmp oddDepth;
    oddDepth.bitCount = 2;
    Bmp rle;
    // The table is complete, which leaves the compression as the only ground for refusal.
    rle.bitCount = 8, rle.compression = BI_RLE8, rle.colours = Table(256);
    Bmp fields;
    fields.bitCount = 16, fields.compression = BI_BITFIELDS;
    Bmp claimsMore;
    claimsMore.height = 2000;
    // 2000 rows of 8 bytes need 16000. The bits are set by hand because Bytes would otherwise
    // supply all of them.
    claimsMore.bits = std::string(24, '\0');
    Bmp cut;
    cut.cut = 1;
    Bmp tooManyColours;
    // 4 bits can index 16 colours. All 17 are in the file, so the count is refused and not a
    // missing entry.
    tooManyColours.bitCount = 4, tooManyColours.clrUsed = 17, tooManyColours.colours = Table(17);
    Bmp tableCut;
    tableCut.bitCount = 8, tableCut.colours = Table(4);  // 256 colours named, 4 there
    tableCut.bits = "";
    Bmp offInside;
    // The headers end at 54, so 40 would read header fields as pixels.
    offInside.offBits = 40;
    Bmp offPast;
    offPast.offBits = 0x7fffffff;
    Bmp coreHeader;
    coreHeader.infoSize = 12;
    Bmp zeroWidth;
    zeroWidth.width = 0;
    Bmp negativeWidth;
    negativeWidth.width = -4;
    Bmp zeroHeight;
    zeroHeight.height = 0;
    const struct {
        const char* name;
        Bmp bmp;
        UiBitmapCheck expected;
    } cases[] = {
        {"width 0x40000000", wide, UI_BMP_TRUNCATED},
        {"height INT_MIN", lowest, UI_BMP_BAD_HEIGHT},
        {"bit count 0", zeroDepth, UI_BMP_BAD_BIT_COUNT},
        {"bit count 2", oddDepth, UI_BMP_BAD_BIT_COUNT},
        {"RLE", rle, UI_BMP_COMPRESSED},
        {"bit fields", fields, UI_BMP_COMPRESSED},
        {"more rows than the file holds", claimsMore, UI_BMP_TRUNCATED},
        {"last byte missing", cut, UI_BMP_TRUNCATED},
        {"17 colours at 4 bits", tooManyColours, UI_BMP_BAD_COLOURS},
        {"colour table past the end", tableCut, UI_BMP_BAD_COLOURS},
        {"bits inside the header", offInside, UI_BMP_BAD_OFFSET},
        {"bits past the end", offPast, UI_BMP_BAD_OFFSET},
        {"core header", coreHeader, UI_BMP_NOT_INFO_HEADER},
        {"width 0", zeroWidth, UI_BMP_BAD_WIDTH},
        {"negative width", negativeWidth, UI_BMP_BAD_WIDTH},
        {"height 0", zeroHeight, UI_BMP_BAD_HEIGHT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Check(c.bmp), c.expected) << c.name;
        // Started at -1 so that the zeros below prove a failed load writes both sizes.
        LONG w = -1, h = -1;
        EXPECT_EQ(UiLoadBitmapFile(u"C:\\pics\\picture.bmp", &w, &h), nullptr) << c.name;
        EXPECT_EQ(w, 0) << c.name;
        EXPECT_EQ(h, 0) << c.name;
    }
    // Shorter than its headers, and missing.
    WriteFile(u"C:\\pics\\short.bmp", Bmp{}.Bytes().substr(0, 30));
    // 30 bytes hold the file header and only 16 of the info header's 40.
    EXPECT_EQ(UiCheckBitmapFile(u"C:\\pics\\short.bmp"), UI_BMP_NOT_INFO_HEADER);
    EXPECT_EQ(UiCheckBitmapFile(u"C:\\pics\\missing.bmp"), UI_BMP_UNREADABLE);
}

TEST_F(UserBitmapFileTest, RowsArePaddedToFourBytesAndTheBitsFollowTheColourTable) {
    const struct {
        int32_t width;
        uint16_t bits;
        uint32_t clrUsed;
        // headerBytes counts the info header and the colour table without the 14-byte file header,
        // which bitsOffset adds below.
        DWORD rowBytes, headerBytes;
    } cases[] = {
        {3, 4, 0, 4, 40 + 4 * 16},   // 12 bits of pixels, one word
        {3, 24, 0, 12, 40},          // no colour table
        {33, 1, 0, 8, 40 + 4 * 2},
        {5, 8, 3, 8, 40 + 4 * 3},    // biClrUsed gives the table's size
        {1, 32, 0, 4, 40},
        {3, 16, 0, 8, 40},
    };
    for (const auto& c : cases) {
        Bmp bmp;
        bmp.width = c.width, bmp.bitCount = c.bits, bmp.clrUsed = c.clrUsed;
        // Turns the expected size back into a number of colours: (104 - 40) / 4 = 16.
        bmp.colours = Table((c.headerBytes - 40) / 4);
        UiBitmapLayout layout{};
        ASSERT_EQ(Check(bmp, &layout), UI_BMP_OK) << c.width << "x" << c.bits;
        EXPECT_EQ(layout.rowBytes, c.rowBytes) << c.width << "x" << c.bits;
        EXPECT_EQ(layout.headerBytes, c.headerBytes) << c.width << "x" << c.bits;
        EXPECT_EQ(layout.bitsOffset, 14 + c.headerBytes) << c.width << "x" << c.bits;
        EXPECT_EQ(layout.imageBytes, c.rowBytes * 2) << c.width << "x" << c.bits;
    }
}

TEST_F(UserBitmapFileTest, PixelsLandWhereTheFilePutsThem) {
    // Bottom-up 24 bits: the first row in the file is the bottom one.
    Bmp bottomUp;
    // The lengths are explicit because the bytes contain zeros. Pixels are blue, green, red: the
    // first row is red and green, the second blue and white, each with two bytes of padding.
    bottomUp.bits = std::string("\x00\x00\xff" "\x00\xff\x00" "\0\0", 8) + std::string("\xff\x00\x00" "\xff\xff\xff" "\0\0", 8);
    // Top-down: the same bytes, the first row on top.
    Bmp topDown = bottomUp;
    topDown.height = -2;
    // bfOffBits puts the bits after a gap of filler.
    Bmp gap = bottomUp;
    gap.offBits = 54 + 6;
    // Bits read from 54 instead of 60 would show the filler's grey.
    gap.bits = std::string(6, '\x7f') + bottomUp.bits;
    const struct {
        const char* name;
        Bmp bmp;
        COLORREF topLeft, bottomRight;
    } cases[] = {
        {"bottom-up", bottomUp, RGB(0, 0, 255), RGB(0, 255, 0)},
        {"top-down", topDown, RGB(255, 0, 0), RGB(255, 255, 255)},
        {"bits at bfOffBits", gap, RGB(0, 0, 255), RGB(0, 255, 0)},
    };
    for (const auto& c : cases) {
        WriteFile(u"C:\\pics\\p.bmp", c.bmp.Bytes());
        LONG w = 0, h = 0;
        HBITMAP bitmap = UiLoadBitmapFile(u"C:\\pics\\p.bmp", &w, &h);
        ASSERT_NE(bitmap, nullptr) << c.name;
        EXPECT_EQ(w, 2) << c.name;
        // The height comes back positive for the top-down file too, whose header says -2.
        EXPECT_EQ(h, 2) << c.name;
        EXPECT_EQ(Pixel(bitmap, 0, 0), c.topLeft) << c.name;
        EXPECT_EQ(Pixel(bitmap, 1, 1), c.bottomRight) << c.name;
        DeleteObject(bitmap);
    }
}

TEST_F(UserBitmapFileTest, IndexedPixelsTakeTheirColoursFromTheTable) {
    Bmp bmp;
    bmp.width = 3, bmp.height = 1, bmp.bitCount = 4, bmp.clrUsed = 2;
    bmp.colours = {0x00FF0000, 0x000000FF};
    // The high four bits are the left pixel: 0x01 gives entries 0 and 1, and the next byte starts
    // with entry 0.
    bmp.bits = std::string("\x01\x00\x00\x00", 4);  // red, blue, red
    WriteFile(u"C:\\pics\\p.bmp", bmp.Bytes());
    LONG w = 0, h = 0;
    HBITMAP bitmap = UiLoadBitmapFile(u"C:\\pics\\p.bmp", &w, &h);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Pixel(bitmap, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(bitmap, 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(bitmap, 2, 0), RGB(255, 0, 0));
    DeleteObject(bitmap);
}

// The bits are read in pieces of 0x4000 bytes: a picture larger than one piece keeps
// its last row.
TEST_F(UserBitmapFileTest, ALargeFileIsReadWhole) {
    Bmp bmp;
    bmp.width = 200, bmp.height = 100;  // 600 bytes a row, 60000 bytes
    bmp.bits.assign(600 * 100, '\0');
    // Byte 59402 lies in the fourth and last piece, which starts at 49152.
    bmp.bits[600 * 99 + 2] = '\xff';  // the top row's first pixel is red
    WriteFile(u"C:\\pics\\big.bmp", bmp.Bytes());
    LONG w = 0, h = 0;
    HBITMAP bitmap = UiLoadBitmapFile(u"C:\\pics\\big.bmp", &w, &h);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Pixel(bitmap, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(bitmap, 0, 1), RGB(0, 0, 0));
    DeleteObject(bitmap);
}

}  // namespace
