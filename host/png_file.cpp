// PNG pictures of the host, through libpng.
#include "host/png_file.h"

#include <png.h>

#include "platform/vdlxplat.h"
#include "platform/win32.h"

namespace host {

namespace {

// Paints a window is given after the picture's repaint, at most.
constexpr int kMaxLatePaints = 1000;

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}
void PngAppend(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), size);
}
void PngFlush(png_structp) {}

}  // namespace

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
    std::string encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(size_t(width) * 3);
    volatile bool ok = false;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_set_write_fn(png, &encoded, PngAppend, PngFlush);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                row[size_t(x) * 3] = png_byte(p >> 16);
                row[size_t(x) * 3 + 1] = png_byte(p >> 8);
                row[size_t(x) * 3 + 2] = png_byte(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return PlatWriteWholeFile(path.c_str(), encoded.data(), encoded.size());
}

bool WindowPixels(HWND window, std::vector<uint32_t>* pixels, int* width, int* height) {
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, *width, *height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bm);
    // A control may paint in a later WM_PAINT of its own (one it posts when asked to
    // erase): those paints run before the picture is taken, as they do before a
    // person looks. A window that never validates is given a bounded number.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    MSG paint;
    for (int i = 0; i < kMaxLatePaints && PeekMessageW(&paint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
        DispatchMessageW(&paint);
    HDC from = GetWindowDC(window);
    bool ok = from && BitBlt(mem, 0, 0, *width, *height, from, 0, 0, SRCCOPY) != 0;
    if (from) ReleaseDC(window, from);
    SelectObject(mem, old);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{40, *width, -*height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    pixels->assign(size_t(*width) * size_t(*height), 0);
    ok = ok && GetDIBits(mem, bm, 0, UINT(*height), pixels->data(), &info, DIB_RGB_COLORS) == *height;
    DeleteObject(bm);
    DeleteDC(mem);
    return ok;
}

}  // namespace host
