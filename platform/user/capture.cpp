// Pictures of windows for tests and people: a window and its children are
// painted into their top-level window's pixels and written as PNG.
#include <png.h>

#include <new>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/whole_file.h"
#include "platform/testing.h"
#include "platform/user/user_internal.h"

namespace {

using namespace plat::user;

// The PNG library's writer into memory (the vector its io pointer names); a
// shortage of memory ends the picture through the library's error path.
void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<png_byte>*>(png_get_io_ptr(png));
    // An exception must not pass through the library's C frames, and png_error never returns: it
    // jumps to the setjmp in CaptureWindow. So the failure is only noted in the handler, and the
    // jump is made once the handler has ended.
    bool stored = true;
    try {
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored) png_error(png, "out of memory");
}

// Paints the window and everything below it now; answers the top-level window
// and the window's rectangle within that window's pixels.
bool PaintNow(HWND window, WindowPtr* top, RECT* area) {
    WindowPtr w = Peek(window);
    if (!w) return false;
    // RDW_UPDATENOW makes the window procedures paint before this call returns, so the pixels read
    // afterwards are current.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    WindowPtr t = w;
    while (t->parent)
        if (WindowPtr p = Peek(t->parent))
            t = p;
        else
            break;
    plat::gdi::SurfaceOf(*t);
    // Both rectangles are in screen coordinates; taking off the top-level corner gives a place in
    // its surface. With the top-level window at (100,50), a child at (130,90)-(180,110) becomes
    // (30,40)-(80,60).
    RECT ts = ScreenRect(*t), ws = ScreenRect(*w);
    OffsetRect(&ws, -ts.left, -ts.top);
    *top = t;
    *area = ws;
    return true;
}

}  // namespace

PLATAPI BOOL WINAPI PrintWindow(HWND window, HDC dc, UINT flags) try {
    WindowPtr top;
    RECT area;
    // The top-level window and area go unused here; PaintNow is called so that the copy below
    // reads fresh pixels.
    if (!PaintNow(window, &top, &area) || !plat::gdi::DcOf(dc)) return FALSE;
    const bool client = (flags & PW_CLIENTONLY) != 0;
    WindowPtr w = Peek(window);
    const RECT r = client ? ScreenClient(*w) : ScreenRect(*w);
    // Each DC has its origin at the corner of the part it covers, so both cases copy from (0,0)
    // and r serves only for the size.
    HDC from = client ? GetDC(window) : GetWindowDC(window);
    const BOOL ok = BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, from, 0, 0, SRCCOPY);
    ReleaseDC(window, from);
    return ok;
} PLAT_GUARD(FALSE)

namespace plattest {

PLATTEST bool CaptureWindow(HWND window, const std::string& pngPath) {
    WindowPtr top;
    RECT area;
    if (!PaintNow(window, &top, &area)) return false;
    auto bm = plat::gdi::ObjectAs<plat::gdi::Bitmap>(top->surface);
    if (!bm) return false;
    const plat::raster::Pixels px = bm->View();
    const plat::raster::ColourModel model = bm->Model();
    RECT bounds{0, 0, bm->width, bm->height};
    // The pixel loop reads the bitmap without checks of its own, so the area is cut to the bitmap
    // first: (-5,0)-(50,20) on a 40 by 30 bitmap becomes (0,0)-(40,20). A window wholly outside it
    // gives no picture.
    if (!IntersectRect(&area, &area, &bounds)) return false;
    std::vector<png_byte> encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Volatile because it is set after setjmp and read after a possible jump back, when an
    // ordinary local could hold an indeterminate value.
    volatile bool ok = false;
    // A library error returns here a second time with a nonzero value, which skips the block and
    // leaves ok false.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, &encoded, AppendBytes, nullptr);
        png_set_IHDR(png, info, png_uint_32(area.right - area.left), png_uint_32(area.bottom - area.top), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(size_t(area.right - area.left) * 3);
        for (LONG y = area.top; y < area.bottom; ++y) {
            for (LONG x = area.left; x < area.right; ++x) {
                // The decoded colour holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to
                // 7, so 0x112233 is stored as the bytes 11, 22, 33.
                const uint32_t p = plat::raster::DecodeColour(bm->Format(), model, plat::raster::GetPixel(px, x, y));
                png_byte* d = &row[size_t(x - area.left) * 3];
                d[0] = png_byte((p >> 16) & 0xFF);
                d[1] = png_byte((p >> 8) & 0xFF);
                d[2] = png_byte(p & 0xFF);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    // Reached after success and error alike; the library accepts null pointers here, so a failed
    // creation needs no separate path.
    png_destroy_write_struct(&png, &info);
    // The picture replaces the file whole, as every file the platform writes does.
    return ok && plat::WriteWholeFile(pngPath, encoded.data(), encoded.size(), 0644) == 0;
}

PLATTEST LONG WindowPixel(HWND window, int x, int y) {
    WindowPtr top;
    RECT area;
    if (!PaintNow(window, &top, &area)) return -1;
    WindowPtr w = Peek(window);
    POINT origin = ClientOrigin(*w);
    RECT ts = ScreenRect(*top);
    // From client coordinates to surface coordinates: with the client origin at screen (110,80)
    // and the top-level window at (100,50), the point (3,4) is pixel (13,34).
    LONG px = origin.x - ts.left + x, py = origin.y - ts.top + y;
    auto bm = plat::gdi::ObjectAs<plat::gdi::Bitmap>(top->surface);
    if (!bm) return -1;
    RECT client = ScreenClient(*w);
    // The point must lie in the window's own client area, and then also within the bitmap; -1
    // answers both failures and has the same bits as CLR_INVALID.
    if (x < 0 || y < 0 || x >= client.right - client.left || y >= client.bottom - client.top) return -1;
    if (px < 0 || py < 0 || px >= bm->width || py >= bm->height) return -1;
    const uint32_t p = plat::raster::GetPixel(bm->View(), px, py);
    return LONG(plat::gdi::FromRaster(plat::raster::DecodeColour(bm->Format(), bm->Model(), p)));
}

}  // namespace plattest
