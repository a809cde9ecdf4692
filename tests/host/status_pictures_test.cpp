// Every picture of the device-status library, loaded as a status monitor loads
// it (NolLoadBitmap), has the pixels of the PNG file it was compiled from.
#include <png.h>

#include <fstream>
#include <sstream>

#include "tests/statusdata/nol_module.h"

namespace {

// Reads the resource script line by line and, for each bitmap statement, decodes the named PNG
// with libpng and compares it with the bitmap loaded under the statement's name, both as 32-bit
// words.
class StatusPicturesTest : public noltest::NolModuleTest {};

TEST_F(StatusPicturesTest, EveryPictureLoadsWithThePixelsOfItsPng) {
    const std::string res = testkit::SourceDir() + "/statusdata/res/";
    std::ifstream script(res + "NOLWAd64.rc.txt");
    ASSERT_TRUE(script);
    std::string line;
    int pictures = 0;
    while (std::getline(script, line)) {
        std::istringstream words(line);
        std::string statement, lang, name, file;
        // The language is read only to reach the name and file after it; blank and shorter lines
        // fail the extraction and are skipped.
        if (!(words >> statement >> lang >> name >> file) || statement != "bitmap") continue;
        SCOPED_TRACE(name);
        ++pictures;

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (res + file).c_str())) << image.message;
        image.format = PNG_FORMAT_BGRA;  // as 32-bit words: 0xAARRGGBB
        std::vector<uint32_t> expected(size_t(image.width) * image.height);
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, expected.data(), 0, nullptr)) << image.message;
        // Drops alpha, so 0xFF2C2C30 becomes 0x2C2C30; the loaded words are compared unmasked, so
        // their top byte must be zero.
        for (uint32_t& p : expected) p &= 0xFFFFFFu;

        HBITMAP bm = nol_.LoadBitmap(name.c_str());
        ASSERT_NE(bm, nullptr) << GetLastError();
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bm, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, LONG(image.width));
        EXPECT_EQ(info.bmHeight, LONG(image.height));
        std::vector<uint32_t> pixels(size_t(info.bmWidth) * size_t(info.bmHeight));
        // Four bytes a pixel without row padding: 10 by 2 pixels must give 80 bytes.
        EXPECT_EQ(GetBitmapBits(bm, LONG(pixels.size() * 4), pixels.data()), LONG(pixels.size() * 4));
        EXPECT_TRUE(pixels == expected);
        EXPECT_TRUE(DeleteObject(bm));
    }
    // Without this count, a script with no matching statement would pass; it must change with the
    // script's bitmap statements.
    EXPECT_EQ(pictures, 66);
}

}  // namespace
