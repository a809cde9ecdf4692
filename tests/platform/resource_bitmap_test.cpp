// Bitmaps loaded from module resources and the GDI object calls on them.
#include <cstring>
#include <vector>

#include "tests/platform/resource_fixture.h"

namespace {

class ResourceBitmapTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        mod_ = resfixture::Module();
        ASSERT_NE(mod_, nullptr);
    }
    static uint32_t Rgb(int r, int g, int b) { return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16); }
    static std::vector<uint32_t> Pixels(HBITMAP bm) {
        LONG bytes = GetBitmapBits(bm, 0, nullptr);
        std::vector<uint32_t> px(size_t(bytes) / 4);
        EXPECT_EQ(GetBitmapBits(bm, bytes, px.data()), bytes);
        return px;
    }
    HMODULE mod_ = nullptr;
};

TEST_F(ResourceBitmapTest, PicturesArriveWithTheirPixels) {
    std::vector<uint32_t> fiveByThree;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) fiveByThree.push_back(Rgb(10 * x + y, 100 + 20 * y, 200 - 30 * x));
    struct Case {
        const char* name;
        LONG width, height;
        std::vector<uint32_t> pixels;  // top-down
    } cases[] = {
        {"five_by_three", 5, 3, fiveByThree},  // each row with another PNG filter
        {"PALETTE", 3, 2, {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(17, 34, 51), Rgb(17, 34, 51), Rgb(255, 0, 0)}},
        {"alpha", 2, 2, {Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(7, 8, 9), Rgb(10, 11, 12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(5);
        HBITMAP bm = LoadBitmapA(mod_, c.name);
        ASSERT_NE(bm, nullptr);
        BITMAP info;
        ASSERT_EQ(GetObjectA(bm, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmType, 0);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        EXPECT_EQ(info.bmWidthBytes, c.width * 4);
        EXPECT_EQ(info.bmPlanes, 1);
        EXPECT_EQ(info.bmBitsPixel, 32);
        EXPECT_EQ(info.bmBits, nullptr);
        EXPECT_EQ(GetObjectType(bm), DWORD(OBJ_BITMAP));
        EXPECT_EQ(Pixels(bm), c.pixels);
        EXPECT_TRUE(DeleteObject(bm));
    }
}

// The compiler stores an opaque picture of at most 256 colours with a colour
// table at the least depth that holds them; the pixels come back unchanged.
TEST_F(ResourceBitmapTest, PicturesAreStoredAtTheLeastDepthThatHoldsTheirColours) {
    auto pixels = [](LONG w, LONG h, auto colour) {
        std::vector<uint32_t> px;
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) px.push_back(colour(int(x), int(y)));
        return px;
    };
    struct Case {
        const char* name;
        WORD bits;
        DWORD colorsUsed;
        LONG width, height;
        std::vector<uint32_t> pixels;  // top-down
    } cases[] = {
        {"TWO_COLOURS", 1, 2, 9, 2, pixels(9, 2, [](int x, int y) { return (x + y) % 2 ? Rgb(200, 10, 30) : Rgb(5, 6, 7); })},
        {"PALETTE", 4, 4, 3, 2, {}},
        {"FIVE_BY_THREE", 4, 15, 5, 3, {}},
        {"FORTY_COLOURS", 8, 40, 20, 2, pixels(20, 2, [](int x, int y) { return Rgb(x * 10, y * 100, 7); })},
        {"FULL_COLOUR", 24, 0, 17, 16, pixels(17, 16, [](int x, int y) { return Rgb(x * 15, y * 16, x ^ y); })},
        {"ALPHA", 32, 0, 2, 2, {}},  // alpha keeps its 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HRSRC res = FindResourceA(mod_, c.name, RT_BITMAP);
        ASSERT_NE(res, nullptr);
        const BYTE* dib = static_cast<const BYTE*>(LockResource(LoadResource(mod_, res)));
        ASSERT_NE(dib, nullptr);
        BITMAPINFOHEADER h;
        memcpy(&h, dib, sizeof h);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biClrUsed, c.colorsUsed);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);  // bottom-up
        const DWORD stride = ((DWORD(c.width) * c.bits + 31) / 32) * 4;
        EXPECT_EQ(SizeofResource(mod_, res), 40 + 4 * c.colorsUsed + stride * DWORD(c.height));
        if (c.pixels.empty()) continue;  // the first test holds their pixels
        HBITMAP bm = LoadBitmapA(mod_, c.name);
        ASSERT_NE(bm, nullptr);
        EXPECT_EQ(Pixels(bm), c.pixels);
        EXPECT_TRUE(DeleteObject(bm));
    }
}

// Hand-built bitmaps of 1, 4, 8 and 24 bits per pixel (make_pictures.py), read as
// the format defines them; broken ones fail without reading past the resource.
TEST_F(ResourceBitmapTest, PalettizedBitmapsReadAsDefined) {
    const uint32_t k = Rgb(0, 0, 0), w = Rgb(255, 255, 255);
    auto ramp = [](int i) { return Rgb(i, 255 - i, i / 2); };
    struct Case {
        const char* name;
        LONG width, height;
        std::vector<uint32_t> pixels;  // top-down
    } good[] = {
        // 1 bit, biClrUsed 0 means both entries; 10 pixels pad the row to 4 bytes; bottom-up.
        {"MONO", 10, 3, {k, k, k, w, w, w, k, k, k, w,  w, w, w, w, w, w, w, w, w, w,  k, w, k, w, k, w, k, w, k, w}},
        // 4 bits, three entries, top-down.
        {"NIBBLE", 5, 3, {Rgb(10, 20, 30), Rgb(40, 50, 60), Rgb(70, 80, 90), Rgb(40, 50, 60), Rgb(10, 20, 30),
                          Rgb(70, 80, 90), Rgb(70, 80, 90), Rgb(70, 80, 90), Rgb(70, 80, 90), Rgb(70, 80, 90),
                          Rgb(40, 50, 60), Rgb(10, 20, 30), Rgb(40, 50, 60), Rgb(10, 20, 30), Rgb(40, 50, 60)}},
        // 8 bits, biClrUsed 0 means 256 entries, the last one used.
        {"BYTE", 3, 2, {ramp(1), ramp(2), ramp(3), ramp(255), ramp(128), ramp(0)}},
        // A count beyond what one bit indexes: the table is the two entries.
        {"WIDE_COUNT", 4, 1, {Rgb(1, 2, 3), Rgb(4, 5, 6), Rgb(4, 5, 6), Rgb(1, 2, 3)}},
        // 24 bits with biClrUsed 2: the rows start after that table.
        {"TRUE_COLOUR_TABLE", 2, 1, {Rgb(1, 2, 3), Rgb(250, 251, 252)}},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.name);
        HBITMAP bm = LoadBitmapA(mod_, c.name);
        ASSERT_NE(bm, nullptr) << GetLastError();
        BITMAP info;
        ASSERT_EQ(GetObjectA(bm, sizeof info, &info), int(sizeof info));
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        EXPECT_EQ(info.bmBitsPixel, 32);
        EXPECT_EQ(Pixels(bm), c.pixels);
        EXPECT_TRUE(DeleteObject(bm));
    }
    for (const char* broken : {"BAD_INDEX", "SHORT_TABLE", "SHORT_ROWS"}) {
        SCOPED_TRACE(broken);
        ASSERT_NE(FindResourceA(mod_, broken, RT_BITMAP), nullptr);
        SetLastError(0);
        EXPECT_EQ(LoadBitmapA(mod_, broken), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    }
}

TEST_F(ResourceBitmapTest, IdsAndTheWideFormFindTheSamePictures) {
    HBITMAP byId = LoadBitmapW(mod_, MAKEINTRESOURCEW(7));  // English: the palette picture
    HBITMAP byHash = LoadBitmapW(mod_, u"#7");
    ASSERT_NE(byId, nullptr);
    ASSERT_NE(byHash, nullptr);
    EXPECT_NE(byId, byHash);  // every load is a new object
    EXPECT_EQ(Pixels(byId), Pixels(byHash));
    BITMAP info;
    GetObjectW(byId, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 3);
    Profile().lcid = 0x0407;  // German: the alpha picture
    HBITMAP german = LoadBitmapW(mod_, MAKEINTRESOURCEW(7));
    GetObjectW(german, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2);
    for (HBITMAP bm : {byId, byHash, german}) EXPECT_TRUE(DeleteObject(bm));
}

TEST_F(ResourceBitmapTest, FailuresLeaveTheLoadersError) {
    struct Case {
        HMODULE module;
        const char* name;
        DWORD error;
    } cases[] = {
        {mod_, "NO_SUCH_PICTURE", ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, "PALETTE", ERROR_RESOURCE_NAME_NOT_FOUND},  // no system bitmaps here
        {mod_, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadBitmapA(c.module, c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(ResourceBitmapTest, ObjectCallsCheckHandlesAndBuffers) {
    HBITMAP bm = LoadBitmapA(mod_, "ALPHA");
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(GetObjectW(bm, 0, nullptr), int(sizeof(BITMAP)));
    alignas(8) BYTE buf[40];
    EXPECT_EQ(GetObjectW(bm, sizeof(BITMAP) - 1, buf), 0);      // too small
    EXPECT_EQ(GetObjectW(bm, sizeof(BITMAP), buf + 2), 0);      // not aligned to 4
    EXPECT_EQ(GetObjectW(bm, sizeof buf, buf), int(sizeof(BITMAP)));
    uint32_t first = 0;
    EXPECT_EQ(GetBitmapBits(bm, 4, &first), 4);
    EXPECT_EQ(first, Rgb(1, 2, 3));
    EXPECT_EQ(GetBitmapBits(bm, 1000, buf), 16);  // only what the bitmap holds

    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_FALSE(DeleteObject(bm));
    EXPECT_EQ(GetObjectW(bm, sizeof buf, buf), 0);
    EXPECT_EQ(GetBitmapBits(bm, 4, &first), 0);
    // A kernel handle is no GDI object.
    EXPECT_FALSE(DeleteObject(GetCurrentProcess()));
}

}  // namespace
