// Icons and cursors from module resources, files and the system, drawn with
// their masks and alpha channels; LoadImage of bitmaps.
#include "tests/platform/gdi/gdi_fixture.h"

namespace gditest {
namespace {

class Icons : public GdiTest {
protected:
    struct Info {
        bool icon;
        POINT hot;
        LONG width, height;
    };
    static Info Describe(HICON h) {
        ICONINFO ii{};
        EXPECT_TRUE(GetIconInfo(h, &ii));
        BITMAP bm{};
        GetObjectW(ii.hbmColor, sizeof bm, &bm);
        DeleteObject(ii.hbmColor);
        DeleteObject(ii.hbmMask);
        return Info{ii.fIcon != 0, POINT{LONG(ii.xHotspot), LONG(ii.yHotspot)}, bm.bmWidth, bm.bmHeight};
    }
};

TEST_F(Icons, ModuleIconsComeAtTheSizeAskedFor) {
    HMODULE mod = Fixture();
    ASSERT_NE(mod, nullptr);
    // LoadIconW: the default size, shared.
    HICON shared = LoadIconW(mod, u"SQUARE");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(LoadIconW(mod, u"square"), shared);
    Info info = Describe(shared);
    EXPECT_TRUE(info.icon);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.hot.x, 16);
    EXPECT_TRUE(DestroyIcon(shared));  // shared: stays
    EXPECT_TRUE(Describe(shared).icon);
    // The 16-pixel image of the group, not the 32-pixel one shrunk: its frame is
    // one pixel wide.
    HICON small = static_cast<HICON>(LoadImageW(mod, u"SQUARE", IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(small, nullptr);
    HDC dc = Canvas(16, 16);
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 0, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 5), RGB(255, 0, 0));
    EXPECT_TRUE(DestroyIcon(small));
    SetLastError(0);
    EXPECT_FALSE(DestroyIcon(small));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_CURSOR_HANDLE));
    // Missing groups answer the loader's error.
    SetLastError(0);
    EXPECT_EQ(LoadIconW(mod, u"NO_SUCH_ICON"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(Icons, MasksAndAlphaChannelsLetTheBackgroundThrough) {
    HMODULE mod = Fixture();
    // Icon 7 of an .ico file: at 16 pixels its left half is transparent (mask
    // set, colour black), its right half yellow.
    HICON pair = static_cast<HICON>(LoadImageW(mod, MAKEINTRESOURCEW(7), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(pair, nullptr);
    HDC dc = Canvas(20, 20, RGB(9, 9, 9));
    ASSERT_TRUE(DrawIconEx(dc, 2, 2, pair, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 3, 5), RGB(9, 9, 9));
    EXPECT_EQ(GetPixel(dc, 12, 5), RGB(255, 255, 0));
    // The mask alone, and the image alone over the whole square.
    Fill(dc, RECT{0, 0, 20, 20}, RGB(9, 9, 9));
    DrawIconEx(dc, 2, 2, pair, 0, 0, 0, nullptr, DI_MASK);
    EXPECT_EQ(GetPixel(dc, 3, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 12, 5), COLORREF(0));
    DrawIconEx(dc, 2, 2, pair, 0, 0, 0, nullptr, DI_IMAGE);
    EXPECT_EQ(GetPixel(dc, 3, 5), COLORREF(0));
    EXPECT_EQ(GetPixel(dc, 12, 5), RGB(255, 255, 0));
    // The 32-pixel image of the same group is opaque cyan.
    HICON big = LoadIconW(mod, MAKEINTRESOURCEW(7));
    DrawIcon(dc, 0, 0, big);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 255));
    // An alpha picture: clear at its border, blended where half transparent.
    HICON ring = LoadIconW(mod, u"RING");
    HDC white = Canvas(32, 32);
    ASSERT_TRUE(DrawIcon(white, 0, 0, ring));
    EXPECT_EQ(GetPixel(white, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(white, 8, 8), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(white, 15, 15), RGB(127, 191, 127));
    // A background brush is laid under the image first.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    DrawIconEx(white, 0, 0, ring, 32, 32, 0, red, DI_NORMAL);
    EXPECT_EQ(GetPixel(white, 1, 1), RGB(255, 0, 0));
    DeleteObject(red);
    DestroyIcon(pair);
}

TEST_F(Icons, CursorsKeepTheirHotSpots) {
    HMODULE mod = Fixture();
    // A 16-pixel picture loaded at the default size: the hot spot scales with it.
    HCURSOR pointer = LoadCursorW(mod, u"POINTER");
    ASSERT_NE(pointer, nullptr);
    Info info = Describe(pointer);
    EXPECT_FALSE(info.icon);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.hot.x, 4);
    EXPECT_EQ(info.hot.y, 6);
    HCURSOR own = static_cast<HCURSOR>(LoadImageW(mod, u"POINTER", IMAGE_CURSOR, 0, 0, 0));
    info = Describe(own);
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.hot.x, 2);
    EXPECT_EQ(info.hot.y, 3);
    DestroyCursor(own);
    // From a .cur file.
    info = Describe(LoadCursorW(mod, u"CROSS"));
    EXPECT_EQ(info.hot.x, 5);
    EXPECT_EQ(info.hot.y, 6);
    // SetCursor answers the previous cursor by handle.
    HCURSOR before = SetCursor(pointer);
    EXPECT_EQ(SetCursor(before), pointer);
    // An icon group is no cursor.
    EXPECT_EQ(LoadCursorW(mod, u"SQUARE"), nullptr);
}

TEST_F(Icons, TheSystemsImagesAreShared) {
    HICON warning = LoadIconW(nullptr, IDI_WARNING);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, IDI_EXCLAMATION), warning);
    EXPECT_NE(LoadIconW(nullptr, IDI_INFORMATION), warning);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(Describe(arrow).hot.x, 0);
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
    SetLastError(0);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(100)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    HDC dc = Canvas(32, 32);
    ASSERT_TRUE(DrawIcon(dc, 0, 0, warning));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));  // outside the disc
    EXPECT_EQ(GetPixel(dc, 16, 16), RGB(255, 255, 0));
}

TEST_F(Icons, LoadImageReadsFiles) {
    // The fixture's own .ico and a .bmp file, copied into the machine.
    const std::string ico = testkit::ReadHostFile(testkit::SourceDir() + "/tests/platform/gdi/gdifixture/pair.ico");
    ASSERT_FALSE(ico.empty());
    WriteFile(u"C:\\pics\\pair.ico", ico);
    HICON fromFile = static_cast<HICON>(LoadImageW(nullptr, u"C:\\pics\\pair.ico", IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
    ASSERT_NE(fromFile, nullptr);
    HDC dc = Canvas(32, 32);
    DrawIcon(dc, 0, 0, fromFile);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 255));
    DestroyIcon(fromFile);
    // 2 x 1 at 24 bits: red, blue; stretched to 4 x 2 when asked.
    std::string bmp = "BM" + std::string(12, '\0');
    const BITMAPINFOHEADER h{40, 2, 1, 1, 24, BI_RGB, 8, 0, 0, 0, 0};
    bmp.append(reinterpret_cast<const char*>(&h), sizeof h);
    bmp.append(std::string("\0\0\xFF\xFF\0\0\0\0", 8));
    WriteFile(u"C:\\pics\\two.bmp", bmp);
    HBITMAP bm = static_cast<HBITMAP>(LoadImageW(nullptr, u"C:\\pics\\two.bmp", IMAGE_BITMAP, 4, 2, LR_LOADFROMFILE));
    ASSERT_NE(bm, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    EXPECT_EQ(Pixels(mem, RECT{0, 1, 4, 2}),
              (std::vector<COLORREF>{RGB(255, 0, 0), RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 255)}));
    SelectObject(mem, old);
    DeleteObject(bm);
    // As a DIB section of the file's own format.
    HBITMAP section =
        static_cast<HBITMAP>(LoadImageW(nullptr, u"C:\\pics\\two.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    DIBSECTION ds{};
    EXPECT_EQ(GetObjectW(section, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
    DeleteObject(section);
    DeleteDC(mem);
    // A missing file answers the file system's error; a file of another kind is refused.
    SetLastError(0);
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\pics\\none.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\pics\\two.bmp", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\pics\\pair.ico", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

TEST_F(Icons, ImagesBuiltFromBitmaps) {
    // A monochrome icon: the mask is twice the height, AND rows then XOR rows.
    const BYTE bits[] = {0xF0, 0, 0x00, 0, 0x0F, 0, 0x0F, 0};  // 8 x 4: AND 11110000 x2, XOR 00001111 x2
    HBITMAP mask = CreateBitmap(8, 4, 1, 1, bits);
    ICONINFO ii{TRUE, 0, 0, mask, nullptr};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    HDC dc = Canvas(8, 2, RGB(9, 9, 9));
    DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(9, 9, 9));
    EXPECT_EQ(GetPixel(dc, 7, 1), RGB(255, 255, 255));
    DestroyIcon(icon);
    DeleteObject(mask);
    ii.hbmMask = nullptr;
    EXPECT_EQ(CreateIconIndirect(&ii), nullptr);
}

}  // namespace
}  // namespace gditest
