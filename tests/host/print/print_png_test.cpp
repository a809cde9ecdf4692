// Pictures read from PNG files for printing, and files that do not hold what
// they claim.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>

#include "host/print/print_dc.h"
#include "tests/support/testkit.h"

namespace {

namespace hp = host::print;

class PngTest : public testkit::RootTest {
protected:
    // Writes a PNG of `format` pixels (with a colour map when given) and reads it back.
    hp::Image RoundTrip(png_uint_32 format, png_uint_32 w, png_uint_32 h, const std::vector<BYTE>& pixels,
                        const std::vector<BYTE>& colormap = {}) {
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = w;
        png.height = h;
        png.format = format;
        png.colormap_entries = png_uint_32(colormap.size() / 3);
        const std::string path = root_ + "/picture.png";
        EXPECT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0,
                                            colormap.empty() ? nullptr : colormap.data()))
            << png.message;
        hp::Image img;
        std::string error;
        EXPECT_TRUE(hp::ReadPng(path, &img, &error)) << error;
        return img;
    }
};

TEST_F(PngTest, PalettesGreysAndColoursComeBackAsPictures) {
    // Two colours: 1 bit a pixel with a two-entry table.
    hp::Image two = RoundTrip(PNG_FORMAT_RGB_COLORMAP, 3, 1, {1, 0, 1}, {255, 0, 0, 0, 0, 255});
    EXPECT_EQ(two.header.biBitCount, 1);
    EXPECT_EQ(two.header.biHeight, -1);
    ASSERT_EQ(two.colours.size(), 2u);
    const RGBQUAD first = two.colours[two.bits[0] >> 7];  // the leftmost pixel
    EXPECT_EQ(first.rgbBlue, 255);
    EXPECT_EQ(first.rgbRed, 0);

    // Ten colours: 4 bits a pixel.
    std::vector<BYTE> map;
    for (int i = 0; i < 10; ++i) map.insert(map.end(), {BYTE(i * 20), BYTE(i), BYTE(255 - i)});
    hp::Image ten = RoundTrip(PNG_FORMAT_RGB_COLORMAP, 2, 1, {9, 3}, map);
    EXPECT_EQ(ten.header.biBitCount, 4);
    ASSERT_EQ(ten.colours.size(), 10u);
    EXPECT_EQ(ten.colours[ten.bits[0] >> 4].rgbRed, 180);
    EXPECT_EQ(ten.colours[ten.bits[0] & 0xF].rgbGreen, 3);

    // Grey: 8 bits with a grey table.
    hp::Image grey = RoundTrip(PNG_FORMAT_GRAY, 2, 2, {0, 64, 128, 255});
    EXPECT_EQ(grey.header.biBitCount, 8);
    EXPECT_EQ(grey.colours.size(), 256u);
    EXPECT_EQ(grey.bits[1], 64);
    EXPECT_EQ(grey.bits[4 + 1], 255);  // rows padded to 4 bytes

    // Colour: blue, green, red bytes; with transparency a fourth byte.
    hp::Image rgb = RoundTrip(PNG_FORMAT_RGB, 1, 1, {10, 20, 30});
    EXPECT_EQ(rgb.header.biBitCount, 24);
    EXPECT_EQ(std::vector<BYTE>(rgb.bits.begin(), rgb.bits.begin() + 3), (std::vector<BYTE>{30, 20, 10}));
    hp::Image rgba = RoundTrip(PNG_FORMAT_RGBA, 1, 1, {10, 20, 30, 128});
    EXPECT_EQ(rgba.header.biBitCount, 32);
    EXPECT_EQ(rgba.bits[3], 128);
}

// Interlaced pictures and transparent palette entries (shown over white).
TEST_F(PngTest, InterlacedAndTransparentPicturesComeBackWhole) {
    const std::string path = root_ + "/interlaced.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 9, 9, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_byte> pixels(9 * 9 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = png_byte(i);
    std::vector<png_bytep> rows;
    for (size_t y = 0; y < 9; ++y) rows.push_back(pixels.data() + y * 27);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    hp::Image img;
    std::string error;
    ASSERT_TRUE(hp::ReadPng(path, &img, &error)) << error;
    ASSERT_EQ(img.header.biBitCount, 24);
    for (size_t y = 0; y < 9; ++y)
        for (size_t x = 0; x < 9; ++x)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_EQ(img.bits[y * 28 + x * 3 + c], pixels[y * 27 + x * 3 + 2 - c]) << x << "," << y;

    // Half-transparent red over white is pink (mixed in linear light, as
    // libpng mixes); an opaque entry keeps its colour.
    hp::Image two = RoundTrip(PNG_FORMAT_RGBA_COLORMAP, 2, 1, {0, 1}, {255, 0, 0, 128, 0, 0, 255, 255});
    ASSERT_EQ(two.colours.size(), 2u);
    EXPECT_EQ(two.colours[0].rgbRed, 255);
    EXPECT_NEAR(two.colours[0].rgbGreen, 187, 1);
    EXPECT_EQ(two.colours[1].rgbBlue, 255);
    EXPECT_EQ(two.colours[1].rgbRed, 0);
}

// A PNG file put together by hand: the signature, the header of a picture and
// the chunks given (IDAT data is compressed here), then the end.
std::string HandMadePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t type, const std::string& rows) {
    auto chunk = [](const char* name, const std::string& data) {
        std::string c;
        for (int i = 3; i >= 0; --i) c += char(data.size() >> (8 * i));
        const std::string body = std::string(name, 4) + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
        c += body;
        for (int i = 3; i >= 0; --i) c += char(crc >> (8 * i));
        return c;
    };
    std::string header;
    for (uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) header += char(v >> (8 * i));
    header += std::string{char(depth), char(type), 0, 0, 0};
    uLongf size = compressBound(uLong(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
    packed.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

// A 69-byte file once claimed a picture of 16384 x 16384 pixels, and 1.2 GB
// were allocated before its missing rows were noticed. The size a file
// declares is checked against what its bytes can hold, and rows are kept as
// they are decoded, so a file cut short costs what it holds.
TEST_F(PngTest, APictureLargerThanItsFileCanHoldIsRefusedNamingTheFile) {
    const std::string claims = HandMadePng(16384, 16384, 8, 6, std::string(4, '\0'));
    ASSERT_EQ(claims.size(), 69u);
    WriteFile(u"C:\\claims.png", claims);
    hp::Image img;
    std::string error;
    EXPECT_FALSE(hp::ReadPng(Host(u"C:\\claims.png"), &img, &error));
    EXPECT_EQ(error, Host(u"C:\\claims.png") + ": the picture's size (16384 x 16384) is more than the file can hold");
    // A picture its file could hold, whose rows stop short.
    std::string rows;
    for (int y = 0; y < 1000; ++y) rows += '\0' + std::string(1000, char(y % 7));  // filter 0, then the row
    std::string cut = HandMadePng(1000, 1000, 8, 0, rows);
    cut.resize(cut.size() - 400);
    WriteFile(u"C:\\cut.png", cut);
    EXPECT_FALSE(hp::ReadPng(Host(u"C:\\cut.png"), &img, &error));
    EXPECT_EQ(error.rfind(Host(u"C:\\cut.png") + ": ", 0), 0u) << error;
    // The whole of it reads.
    WriteFile(u"C:\\whole.png", HandMadePng(1000, 1000, 8, 0, rows));
    ASSERT_TRUE(hp::ReadPng(Host(u"C:\\whole.png"), &img, &error)) << error;
    EXPECT_EQ(img.header.biHeight, -1000);
    EXPECT_EQ(img.bits[999 * 1000 + 1], 999 % 7);
}

TEST_F(PngTest, AFileThatIsNoPngGivesAReasonThatNamesIt) {
    WriteFile(u"C:\\bad.png", "not a picture at all");
    hp::Image img;
    std::string error;
    EXPECT_FALSE(hp::ReadPng(Host(u"C:\\bad.png"), &img, &error));
    EXPECT_EQ(error, Host(u"C:\\bad.png") + ": not a PNG picture");
    EXPECT_FALSE(hp::ReadPng(root_ + "/missing.png", &img, &error));
    EXPECT_EQ(error, root_ + "/missing.png: No such file or directory");
}

}  // namespace
