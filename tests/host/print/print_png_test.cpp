// Pictures read from PNG files for printing.
#include <gtest/gtest.h>
#include <png.h>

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

TEST_F(PngTest, AFileThatIsNoPngGivesAReason) {
    WriteFile(u"C:\\bad.png", "not a picture at all");
    hp::Image img;
    std::string error;
    EXPECT_FALSE(hp::ReadPng(Host(u"C:\\bad.png"), &img, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(hp::ReadPng(root_ + "/missing.png", &img, &error));
}

}  // namespace
