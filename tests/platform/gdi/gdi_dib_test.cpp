// Device-independent bitmaps: drawing raw bits with a chosen colour table, the
// row order of bottom-up and top-down pictures, run-length pictures, DIB
// sections, GetDIBits and SetDIBits, and headers that are refused.
#include <cstring>

#include "tests/platform/gdi/gdi_fixture.h"

namespace gditest {
namespace {

// A BITMAPINFO with room for a full colour table.
struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

Info Header(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB, DWORD used = 0) {
    Info i{};
    i.header = BITMAPINFOHEADER{40, width, height, 1, bits, compression, 0, 0, 0, used, 0};
    return i;
}

RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

class Dibs : public GdiTest {};

// The mask pass of the preview pictures: the same bits drawn with a table whose
// key entry is black and every other entry white.
TEST_F(Dibs, AColourTableOfBlackAndWhiteTurnsAPictureIntoItsMask) {
    // 4 x 2, 4 bits a pixel, indices top-down: 2 0 1 2 / 1 2 2 0; the key is
    // entry 2. Rows are padded to 4 bytes.
    const BYTE topDown[] = {0x20, 0x12, 0, 0, 0x12, 0x20, 0, 0};
    const BYTE bottomUp[] = {0x12, 0x20, 0, 0, 0x20, 0x12, 0, 0};
    const COLORREF k = 0, w = RGB(255, 255, 255);
    for (bool down : {true, false}) {
        SCOPED_TRACE(down ? "top-down" : "bottom-up");
        Info info = Header(4, down ? -2 : 2, 4, BI_RGB, 3);
        info.colours[0] = info.colours[1] = Quad(w);
        info.colours[2] = Quad(k);
        HDC dc = Canvas(6, 4, RGB(9, 9, 9));
        EXPECT_EQ(SetDIBitsToDevice(dc, 1, 1, 4, 2, 0, 0, 0, 2, down ? topDown : bottomUp, info.get(), DIB_RGB_COLORS),
                  2);
        EXPECT_EQ(Pixels(dc, RECT{1, 1, 5, 3}), (std::vector<COLORREF>{k, w, w, k, w, k, k, w}));
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(9, 9, 9));
        EXPECT_EQ(GetPixel(dc, 5, 3), RGB(9, 9, 9));
    }
}

// A bottom-up picture counts the source rectangle's rows from its bottom row; a
// band of rows (start, lines) holds the rows from `start` in stored order.
TEST_F(Dibs, SourceRowsOfBottomUpPicturesCountFromTheBottom) {
    // 1 x 3 at 24 bits, rows stored bottom-up: red (bottom), green, blue (top).
    const BYTE rows[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    Info info = Header(1, 3, 24);
    HDC dc = Canvas(3, 3);
    // The lowest two rows of the picture, drawn upright.
    SetDIBitsToDevice(dc, 0, 0, 1, 2, 0, 0, 0, 3, rows, info.get(), DIB_RGB_COLORS);
    EXPECT_EQ(Pixels(dc, RECT{0, 0, 1, 2}), (std::vector<COLORREF>{green, red}));
    // The middle row alone: one row up from the bottom.
    SetDIBitsToDevice(dc, 1, 0, 1, 1, 0, 1, 0, 3, rows, info.get(), DIB_RGB_COLORS);
    EXPECT_EQ(GetPixel(dc, 1, 0), green);
    // A band of the top row only (stored row 2) lands where that row belongs.
    Fill(dc, RECT{0, 0, 3, 3}, RGB(255, 255, 255));
    EXPECT_EQ(SetDIBitsToDevice(dc, 2, 0, 1, 3, 0, 0, 2, 1, rows + 8, info.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(Pixels(dc, RECT{2, 0, 3, 3}), (std::vector<COLORREF>{blue, RGB(255, 255, 255), RGB(255, 255, 255)}));
}

TEST_F(Dibs, StretchDIBitsScalesWithARasterOperation) {
    const BYTE bits[] = {0x40, 0, 0, 0};  // 2 x 1 at 1 bit: 0 1
    Info info = Header(2, 1, 1);
    info.colours[0] = Quad(RGB(255, 0, 0));
    info.colours[1] = Quad(RGB(0, 0, 255));
    HDC dc = Canvas(4, 2, RGB(0, 255, 0));
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 2, 0, 0, 2, 1, bits, info.get(), DIB_RGB_COLORS, SRCPAINT), 1);
    const COLORREF y = RGB(255, 255, 0), c = RGB(0, 255, 255);
    EXPECT_EQ(Pixels(dc, RECT{0, 0, 4, 2}), (std::vector<COLORREF>{y, y, c, c, y, y, c, c}));
}

// Run-length pictures set only the pixels their runs name: the rest of the
// destination stays as it was.
TEST_F(Dibs, RunLengthPicturesDrawOnlyTheirRuns) {
    const COLORREF w = RGB(255, 255, 255), r = RGB(255, 0, 0), g = RGB(0, 255, 0), b = RGB(0, 0, 255);
    const std::vector<COLORREF> expected{g, b, g, w, w, w,  //
                                         w, w, g, g, g, g,  //
                                         w, w, w, w, w, w,  //
                                         r, r, r, r, r, r};
    for (const char* name : {"RUNS8", "RUNS4"}) {
        SCOPED_TRACE(name);
        HRSRC res = FindResourceA(Fixture(), name, RT_BITMAP);
        ASSERT_NE(res, nullptr);
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(Fixture(), res)));
        const auto* info = reinterpret_cast<const BITMAPINFO*>(data);
        HDC dc = Canvas(6, 4);
        EXPECT_NE(SetDIBitsToDevice(dc, 0, 0, 6, 4, 0, 0, 0, 4, data + 40 + 16, info, DIB_RGB_COLORS), 0);
        EXPECT_EQ(Pixels(dc, RECT{0, 0, 6, 4}), expected);
        // As a bitmap of its own the unset pixels are black.
        HBITMAP bm = LoadBitmapA(Fixture(), name);
        ASSERT_NE(bm, nullptr);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bm);
        EXPECT_EQ(GetPixel(mem, 3, 0), COLORREF(0));
        EXPECT_EQ(GetPixel(mem, 0, 3), r);
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bm);
    }
}

// A run-length picture is decoded whole, so one larger than its data can
// reach (every two bytes move the pen at most 255 pixels along a row and 255
// rows up), or with more pixels than the decoder holds, is refused before
// anything is made: a bitmap resource of 226 bytes once claimed 3 x 16,776,962
// pixels and took minutes and gigabytes to load.
TEST_F(Dibs, RunLengthPicturesLargerThanTheirDataCanReachAreRefusedBeforeDecoding) {
    auto resource = [](LONG width, LONG height, WORD bits, const std::string& data) {
        BITMAPINFOHEADER h{40, width, height, 1, bits, DWORD(bits == 4 ? BI_RLE4 : BI_RLE8), DWORD(data.size()),
                           0, 0, 0, 0};
        std::string out(reinterpret_cast<const char*>(&h), sizeof h);
        out.append(size_t(4) << bits, '\0');  // a black colour table
        return out + data;
    };
    std::string rows;  // 30 rows of two pixels, then the end: 122 bytes
    for (int i = 0; i < 30; ++i) rows += std::string("\x02\x34\x00\x00", 4);
    rows += std::string("\x00\x01", 2);
    std::string empty(2 * 4096, '\0');  // 4096 ends of rows
    empty += std::string("\x00\x01", 2);
    struct Case {
        const char* name;
        std::string bitmap;
        bool loads;
    } cases[] = {
        {"the reported picture", resource(3, 16776962, 4, rows), false},
        {"a million rows from 122 bytes", resource(3, 1000000, 4, rows), false},
        {"as many rows as 122 bytes reach", resource(3, 255 * 62, 4, rows), true},
        {"wider than two bytes reach", resource(511, 2, 8, std::string("\x00\x01", 2)), false},
        {"as wide as two bytes reach", resource(510, 2, 8, std::string("\x00\x01", 2)), true},
        {"more pixels than the decoder holds", resource(4097, 4096, 8, empty), false},
    };
    // The program's own resources, as a module's mapped image holds them.
    alignas(8) static unsigned char image[1 << 16];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string resources = plattest::ResourceImage({{2, 1, 0x0409, c.bitmap}});
        ASSERT_LE(resources.size(), sizeof image);
        std::memcpy(image, resources.data(), resources.size());
        PlatRegisterResources(image, resources.size());
        SetLastError(0);
        HBITMAP bm = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        PlatUnregisterResources(image);
        EXPECT_EQ(bm != nullptr, c.loads);
        if (bm) {
            BITMAP info{};
            EXPECT_EQ(GetObjectW(bm, sizeof info, &info), int(sizeof info));
            EXPECT_EQ(info.bmHeight, reinterpret_cast<const BITMAPINFOHEADER*>(c.bitmap.data())->biHeight);
            DeleteObject(bm);
        } else {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
        }
    }
}

TEST_F(Dibs, SectionsShareTheirBitsWithTheProgram) {
    Info info = Header(3, -2, 8, BI_RGB, 4);
    info.colours[1] = Quad(RGB(10, 20, 30));
    info.colours[2] = Quad(RGB(200, 100, 50));
    info.colours[3] = Quad(RGB(255, 255, 255));
    BYTE* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(section, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 4);  // rows padded to 4 bytes
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
    EXPECT_EQ(ds.dsBmih.biClrUsed, 4u);
    EXPECT_EQ(GetObjectW(section, 0, nullptr), int(sizeof(DIBSECTION)));
    bits[1] = 1;      // row 0, x 1
    bits[4 + 2] = 2;  // row 1, x 2
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(200, 100, 50));
    // Drawing writes the nearest entry of the table into the program's bits.
    Fill(dc, RECT{0, 0, 1, 1}, RGB(250, 250, 250));
    EXPECT_EQ(bits[0], 3);
    // A new colour table changes what the bits show.
    const RGBQUAD grey = Quad(RGB(128, 128, 128));
    EXPECT_EQ(SetDIBColorTable(dc, 1, 1, &grey), 1u);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(128, 128, 128));
    RGBQUAD back[8];
    EXPECT_EQ(GetDIBColorTable(dc, 0, 8, back), 4u);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(section));
}

TEST_F(Dibs, GetDIBitsAndSetDIBitsCarryRowsBothWays) {
    HDC dc = Canvas(3, 2);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    SetPixel(dc, 2, 1, RGB(4, 5, 6));
    HBITMAP bm = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    Info query = Header(0, 0, 0);
    EXPECT_NE(GetDIBits(dc, bm, 0, 0, nullptr, query.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.header.biWidth, 3);
    EXPECT_EQ(query.header.biHeight, 2);
    EXPECT_EQ(query.header.biBitCount, 32);
    // 24 bits, bottom-up: the first stored row is the bottom one.
    Info info = Header(3, 2, 24);
    BYTE rows[2 * 12] = {};
    EXPECT_EQ(GetDIBits(dc, bm, 0, 2, rows, info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.header.biSizeImage, 24u);
    EXPECT_EQ(rows[6], 6);  // bottom row, x 2: blue byte first
    EXPECT_EQ(rows[8], 4);
    EXPECT_EQ(rows[12], 3);  // top row, x 0
    // Back into another bitmap, swapped top for bottom by a top-down header.
    HBITMAP copy = CreateCompatibleBitmap(dc, 3, 2);
    Info down = Header(3, -2, 24);
    EXPECT_EQ(SetDIBits(dc, copy, 0, 2, rows, down.get(), DIB_RGB_COLORS), 2);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, copy);
    EXPECT_EQ(GetPixel(mem, 2, 0), RGB(4, 5, 6));
    EXPECT_EQ(GetPixel(mem, 0, 1), RGB(1, 2, 3));
    // An indexed result with the colours of the bitmap: monochrome keeps black and white.
    Info mono = Header(3, 2, 1);
    BYTE monoRows[8] = {};
    EXPECT_EQ(GetDIBits(mem, copy, 0, 2, monoRows, mono.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(mono.colours[1].rgbRed, 255);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(copy);
}

// How the picture files of the user interface become bitmaps: through a DC of
// the display they are colour bitmaps; through a new memory DC, monochrome.
TEST_F(Dibs, CreateDIBitmapIsCompatibleWithItsDc) {
    Info info = Header(2, 1, 24);
    const BYTE bits[8] = {0, 0, 255, 255, 0, 0, 0, 0};  // red, blue
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    HBITMAP colour = CreateDIBitmap(display, &info.header, CBM_INIT, bits, info.get(), DIB_RGB_COLORS);
    ASSERT_NE(colour, nullptr);
    BITMAP bm{};
    GetObjectW(colour, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    HDC mem = CreateCompatibleDC(display);
    HBITMAP mono = CreateDIBitmap(mem, &info.header, CBM_INIT, bits, info.get(), DIB_RGB_COLORS);
    GetObjectW(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HGDIOBJ old = SelectObject(mem, colour);
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(0, 0, 255));
    SelectObject(mem, old);
    // Without CBM_INIT only the size is taken.
    HBITMAP blank = CreateDIBitmap(display, &info.header, 0, nullptr, nullptr, 0);
    GetObjectW(blank, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    for (HBITMAP h : {colour, mono, blank}) DeleteObject(h);
    DeleteDC(mem);
    // Only the display is a device here.
    SetLastError(0);
    EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetDeviceCaps(display, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(display, RASTERCAPS) & RC_PALETTE, 0);
    DeleteDC(display);
}

// Palette-index tables name entries of the DC's logical palette.
TEST_F(Dibs, PaletteIndexTablesTakeTheDcsPalette) {
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[1];
    } lp{{0x300, 2, {{10, 20, 30, 0}}}, {{40, 50, 60, 0}}};
    HPALETTE pal = CreatePalette(&lp.head);
    HDC dc = Canvas(2, 1);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    struct {
        BITMAPINFOHEADER header;
        WORD indices[2];
    } info{{40, 2, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {1, 0}};
    const BYTE bits[4] = {0x40, 0, 0, 0};  // 0 1
    SetDIBitsToDevice(dc, 0, 0, 2, 1, 0, 0, 0, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_PAL_COLORS);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(40, 50, 60));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 20, 30));
    SelectPalette(dc, old, FALSE);
    DeleteObject(pal);
}

TEST_F(Dibs, MalformedHeadersAreRefused) {
    const BYTE bits[64] = {};
    struct Case {
        const char* name;
        Info info;
    } cases[] = {
        {"header of 41 bytes", [] { Info i = Header(2, 2, 8); i.header.biSize = 41; return i; }()},
        {"three bits a pixel", Header(2, 2, 3)},
        {"no width", Header(0, 2, 8)},
        {"no height", Header(2, 0, 8)},
        {"two planes", [] { Info i = Header(2, 2, 8); i.header.biPlanes = 2; return i; }()},
        {"top-down run lengths", Header(2, -2, 8, BI_RLE8)},
        {"run lengths of 4 bits at 8", Header(2, 2, 8, BI_RLE4)},
        {"bit fields at 24 bits", Header(2, 2, 24, BI_BITFIELDS)},
        {"unknown compression", Header(2, 2, 8, 9)},
        {"an area too large", Header(1 << 16, 1 << 15, 8)},
    };
    HDC dc = Canvas(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, c.info.get(), DIB_RGB_COLORS), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(dc, c.info.get(), DIB_RGB_COLORS, &p, nullptr, 0), nullptr);
        EXPECT_EQ(p, nullptr);
    }
    // A usage that is neither kind of table.
    Info ok = Header(2, 2, 8);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, ok.get(), 7), 0);
    // A band starting past the picture.
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 2, 1, bits, ok.get(), DIB_RGB_COLORS), 0);
}

}  // namespace
}  // namespace gditest
