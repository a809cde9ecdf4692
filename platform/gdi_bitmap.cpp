// Bitmaps loaded from module resources.
#include <cstring>
#include <vector>

#include "platform/gdi_internal.h"
#include "platform/resource_internal.h"

namespace {

uint32_t Get32(const BYTE* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Turns a packed device-independent bitmap (header, colour table, then rows;
// uncompressed, 1, 4, 8, 24 or 32 bits per pixel) into a display bitmap; false
// when the data is malformed: a size beyond the resource, a truncated colour
// table or rows, or a colour index past the table.
bool BitmapFromDib(const BYTE* dib, size_t size, plat::gdi::Bitmap* out) {
    if (size < sizeof(BITMAPINFOHEADER)) return false;
    uint32_t headerSize = Get32(dib);
    int32_t width = int32_t(Get32(dib + 4));
    int32_t height = int32_t(Get32(dib + 8));
    uint16_t planes = Get16(dib + 12), bits = Get16(dib + 14);
    uint32_t compression = Get32(dib + 16);
    uint32_t colorsUsed = Get32(dib + 32);
    if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > size || planes != 1 || compression != BI_RGB ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || width <= 0 || height == 0 ||
        height == INT32_MIN)
        return false;

    // The colour table: 2^bits entries when biClrUsed is 0, never more than the
    // depth can index; above 8 bits only biClrUsed entries that no pixel uses.
    uint64_t tableEntries = colorsUsed;
    if (bits <= 8) {
        const uint32_t most = 1u << bits;
        if (tableEntries == 0 || tableEntries > most) tableEntries = most;
    }
    const uint64_t tableBytes = tableEntries * 4;  // at most 2^34: no overflow
    if (tableBytes > size - headerSize) return false;
    const BYTE* table = dib + headerSize;
    const BYTE* data = table + tableBytes;
    const size_t dataSize = size - headerSize - size_t(tableBytes);

    const bool topDown = height < 0;
    const uint64_t rows = topDown ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    uint64_t need;
    if (__builtin_mul_overflow(stride, rows, &need) || need > dataSize || rows * uint64_t(width) > (1u << 28))
        return false;
    std::vector<uint32_t> pixels(size_t(rows) * size_t(width));
    for (uint64_t y = 0; y < rows; ++y) {
        const BYTE* row = data + (topDown ? y : rows - 1 - y) * stride;
        uint32_t* dst = pixels.data() + y * uint64_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (bits <= 8) {
                // The leftmost pixel sits in the highest bits of its byte.
                const unsigned perByte = 8 / bits;
                const unsigned shift = (perByte - 1 - unsigned(x) % perByte) * bits;
                const unsigned index = (row[unsigned(x) / perByte] >> shift) & ((1u << bits) - 1);
                if (index >= tableEntries) return false;
                const BYTE* q = table + size_t(index) * 4;  // RGBQUAD: blue, green, red, reserved
                dst[x] = uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16);
            } else {
                const BYTE* px = row + size_t(x) * (bits / 8);
                dst[x] = uint32_t(px[0]) | (uint32_t(px[1]) << 8) | (uint32_t(px[2]) << 16);
            }
        }
    }
    out->width = width;
    out->height = LONG(rows);
    out->pixels = std::move(pixels);
    return true;
}

HBITMAP Load(HINSTANCE instance, HRSRC res) {
    if (!res) return nullptr;  // last error from the lookup
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
    DWORD size = SizeofResource(instance, res);
    if (!data) return nullptr;
    auto bm = std::make_shared<plat::gdi::Bitmap>();
    if (!BitmapFromDib(data, size, bm.get())) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return plat::gdi::AddObject(std::move(bm));
}

}  // namespace

// Predefined system bitmaps (a NULL instance) do not exist here.
PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    if (!instance || !name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return Load(instance, FindResourceW(instance, name, RT_BITMAP));
}

PLATAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    if (!instance || !name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return Load(instance, FindResourceA(instance, name, RT_BITMAP));
}
