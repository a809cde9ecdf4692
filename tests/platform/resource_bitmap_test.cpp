// Bitmaps loaded from module resources and the GDI object calls on them.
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
