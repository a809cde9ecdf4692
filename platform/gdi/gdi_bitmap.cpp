// Bitmaps: device-dependent bitmaps (the display's format, monochrome, or a
// depth of the caller), DIB sections, their bits through GetDIBits and
// SetDIBits, and bitmaps loaded from module resources.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/resource_internal.h"

namespace plat::gdi {

namespace {

// Creates bitmaps, owns their pixels and converts between them and device-independent rows. An
// incoming DIB is parsed by ReadDibHeader, laid out by DibPixels and drawn by DrawDib; GetDIBits
// goes the other way, treating the caller's buffer as a surface and blitting into it. View gives
// rows in picture order whatever their order in memory, and Model gives the colours that pixel
// values stand for. New bitmaps are held by shared pointers until AddObject makes a handle, so an
// early return releases them. The constant limits the pixel memory of one bitmap to 1 GiB.
constexpr size_t kMostBytes = size_t(1) << 30;

// The colours of an indexed device-dependent bitmap of a depth: black and
// white, the sixteen colours of the standard palette, or the system palette's
// layout (the static colours at both ends).
std::vector<uint32_t> DefaultColours(int bpp) {
    // Colours here are 0x00RRGGBB, with blue in the low byte, so 0x800000 is dark red; a COLORREF
    // has them the other way round.
    static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                     0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (bpp == 1) return {0x000000, 0xFFFFFF};
    if (bpp == 4) return std::vector<uint32_t>(std::begin(vga), std::end(vga));
    // Entries that no static colour is written to stay black.
    std::vector<uint32_t> out(256, 0);
    PALETTEENTRY statics[20];
    GetPaletteEntries(GetStockObject(DEFAULT_PALETTE), 0, 20, statics);
    for (int i = 0; i < 20; ++i)
        out[size_t(i < 10 ? i : 226 + i)] =
            (uint32_t(statics[i].peRed) << 16) | (uint32_t(statics[i].peGreen) << 8) | statics[i].peBlue;
    return out;
}

// Picks the smallest supported depth that holds the bits: 2 gives 4 and 15 gives 16. More than 32
// gives 0, which CreateBitmap refuses.
int RoundDepth(UINT bits) {
    for (int d : {1, 4, 8, 16, 24, 32})
        if (bits <= UINT(d)) return d;
    return 0;
}

// Sets the last error itself, so callers can simply return when they get null.
std::shared_ptr<Bitmap> BitmapOf(HBITMAP h) {
    auto bm = ObjectAs<Bitmap>(h);
    if (!bm) SetLastError(ERROR_INVALID_HANDLE);
    return bm;
}

// A bitmap like the one a DC holds (for CreateCompatibleBitmap): the format of
// a memory DC's bitmap, a DIB section for a DIB section, else the display's.
std::shared_ptr<Bitmap> LikeDc(const Dc& dc, LONG width, LONG height) {
    // Only a memory DC's bitmap serves as a model; with any other DC, or none held, the display's
    // format is used.
    auto held = dc.kind == Dc::Kind::Memory ? TargetOf(dc) : nullptr;
    if (!held) return NewDisplayBitmap(width, height);
    // Rows of a DIB section are padded to 4 bytes, those of a device-dependent bitmap to 2.
    auto bm = NewBitmap(width, height, held->bpp, held->section ? 4 : 2);
    if (!bm) return nullptr;
    bm->mono = held->mono;
    bm->systemColours = held->systemColours;
    // Replaces the default colours NewBitmap put in, so that equal pixel values mean equal colours
    // in both bitmaps. The pixels themselves are not copied.
    bm->colours = held->colours;
    if (held->section) {
        bm->section = true;
        bm->bottomUp = held->bottomUp;
        bm->compression = held->compression;
        std::memcpy(bm->masks, held->masks, sizeof bm->masks);
    }
    return bm;
}

// The pixel format of a DIB's depth.
uint32_t FormatOf(int bpp) {
    switch (bpp) {
    case 1: return plat::raster::kBpp1;
    case 4: return plat::raster::kBpp4;
    case 8: return plat::raster::kBpp8;
    case 16: return plat::raster::kBpp16;
    case 24: return plat::raster::kBpp24;
    default: return plat::raster::kBpp32;
    }
}

// Draws the rows of a DIB into a bitmap, each row at its place in the picture.
int SetRows(Bitmap& bm, const Dib& dib, const void* bits, size_t bitsSize, UINT start, UINT lines) {
    DibRows rows;
    if (!DibPixels(dib, bits, bitsSize, start, lines, &rows)) return 0;
    // The rows may be a band of the picture, so they go to their own place in it and not to the
    // top of the bitmap.
    const LONG top = rows.firstRow;
    // Nothing is stretched: the narrower of the two widths is drawn, and the region passed on is
    // the bitmap's own area.
    const RECT dst{0, top, std::min(dib.width, bm.width), top + rows.pixels.height};
    DrawDib(bm, Region(RECT{0, 0, bm.width, bm.height}), dst, dib, rows, RECT{0, top, dst.right, dst.bottom}, 0xCC,
            nullptr);
    return rows.pixels.height;
}

// Whether every pixel of an indexed DIB names an entry of its colour table.
bool IndicesInTable(const Dib& dib, const DibRows& rows) {
    // A full table has an entry for every possible index, so the pixels need no scan. A 4-bit DIB
    // with 10 colours is scanned, and one pixel of value 12 fails it.
    if (dib.bpp > 8 || dib.colours.size() >= (size_t(1) << dib.bpp)) return true;
    for (int32_t y = 0; y < rows.pixels.height; ++y)
        for (int32_t x = 0; x < rows.pixels.width; ++x)
            if (plat::raster::GetPixel(rows.pixels, x, y) >= dib.colours.size()) return false;
    return true;
}

// A bitmap of the display's format from a packed DIB of known size (a module's
// bitmap resource or a file); null with ERROR_INVALID_DATA when it is malformed.
}  // namespace

HBITMAP BitmapFromPackedDib(const BYTE* data, size_t size) {
    Dib dib;
    DibRows rows;
    // The order of the tests matters: the header tells where the bits begin and how many bytes are
    // left for them, and only then can DibPixels fill the rows the last two tests read. Fewer rows
    // than the header's height means the data is cut short, and it is refused.
    if (!ReadDibHeader(data, size, DIB_RGB_COLORS, nullptr, &dib) ||
        !DibPixels(dib, data + dib.headerBytes, size - dib.headerBytes, 0, UINT(dib.height), &rows) ||
        rows.pixels.height != dib.height || !IndicesInTable(dib, rows)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The source's depth is not kept; drawing converts its colours to the display's format.
    auto bm = NewDisplayBitmap(dib.width, dib.height);
    if (!bm) return nullptr;
    const RECT all{0, 0, dib.width, dib.height};
    DrawDib(*bm, Region(all), all, dib, rows, all, 0xCC, nullptr);
    return AddObject(std::move(bm));
}

namespace {

HBITMAP LoadFromResource(HINSTANCE instance, HRSRC res) {
    if (!res) return nullptr;  // last error from the lookup
    // Resource memory belongs to the module and is not freed here; the pixels are drawn into a
    // bitmap with memory of its own.
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
    DWORD size = SizeofResource(instance, res);
    if (!data) return nullptr;
    return BitmapFromPackedDib(data, size);
}

}  // namespace

Bitmap::~Bitmap() {
    // Bits are null for an empty bitmap and for one whose creation stopped before it had memory.
    if (!bits) return;
    // A view must be unmapped at its base address, but bits may point further in, by the part of
    // the offset beyond a multiple of 64 KiB. CreateDIBSection adds that distance and it is taken
    // off again here.
    if (mapped)
        UnmapViewOfFile(bits - sectionOffset % 0x10000);
    else
        std::free(bits);
}

uint32_t Bitmap::Format() const { return FormatOf(bpp); }

plat::raster::Pixels Bitmap::View() const {
    plat::raster::Pixels px;
    px.width = width;
    px.height = height;
    px.format = Format();
    px.delta = bottomUp ? -ptrdiff_t(stride) : ptrdiff_t(stride);
    // The first scan line is the top of the picture, which a bottom-up bitmap stores last. With 3
    // rows of 8 bytes it starts at bits + 16 and each step down goes back 8 bytes. Null bits stay
    // null.
    px.scan0 = bits && bottomUp && height > 0 ? bits + size_t(height - 1) * stride : bits;
    return px;
}

// The palette pointer is borrowed from the bitmap or the system palette, so the model must not
// outlive the bitmap or a change in its table's size.
plat::raster::ColourModel Bitmap::Model() const {
    plat::raster::ColourModel m;
    // Tested before the depth, because a bitmap with system colours has an empty table of its own.
    if (systemColours) {
        m.palette = SystemPalette();
        m.count = 256;
    } else if (bpp <= 8) {
        m.palette = colours.data();
        m.count = uint32_t(colours.size());
    } else if (compression == BI_BITFIELDS) {
        m.red = masks[0];
        m.green = masks[1];
        m.blue = masks[2];
    }
    return m;
}

std::shared_ptr<Bitmap> NewBitmap(LONG width, LONG height, int bpp, size_t align) {
    if (width < 0 || height < 0 || !FormatOf(bpp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Rounds a row up to whole units of the alignment. Ten pixels of 1 bit give (10 + 15) / 16 * 2
    // = 2 bytes with an alignment of 2, and (10 + 31) / 32 * 4 = 4 bytes with 4.
    const size_t stride = (size_t(width) * size_t(bpp) + align * 8 - 1) / (align * 8) * align;
    // The products are formed in 64 bits. Pixels have a limit of their own because shallow depths
    // use few bytes: 2^28 pixels of 1 bit take only 32 MiB.
    if (uint64_t(width) * uint64_t(height) > (1u << 28) || uint64_t(stride) * uint64_t(height) > kMostBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto bm = Make<Bitmap>();
    if (!bm) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bm->width = width;
    bm->height = height;
    bm->bpp = bpp;
    bm->stride = stride;
    // An empty bitmap keeps null bits; calloc may return null for zero bytes, which would look
    // like a lack of memory. Other bitmaps start with all bits zero.
    if (stride * size_t(height) > 0) {
        bm->bits = static_cast<uint8_t*>(std::calloc(stride * size_t(height), 1));
        if (!bm->bits) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    if (bpp <= 8) bm->colours = DefaultColours(bpp);
    return bm;
}

std::shared_ptr<Bitmap> NewDisplayBitmap(LONG width, LONG height) {
    const bool palette = PaletteDisplay();
    auto bm = NewBitmap(width, height, palette ? 8 : 32, 2);
    if (bm && palette) {
        // The colours come from the system palette each time Model is called, so the table
        // NewBitmap made is dropped.
        bm->systemColours = true;
        bm->colours.clear();
    }
    return bm;
}

}  // namespace plat::gdi

using plat::gdi::Bitmap;
using plat::gdi::Dc;
using plat::gdi::Dib;
using plat::gdi::DibRows;

PLATAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) try {
    // The depth is planes times bits: 4 planes of 1 bit give 4. A plane count of 0 or above 32
    // gives depth 0 and fails below.
    const int depth = planes == 0 || planes > 32 ? 0 : plat::gdi::RoundDepth(planes * bitsPerPixel);
    if (width < 0 || height < 0 || depth == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // This follows the checks, so a negative size is an error while a size of zero yields the
    // default bitmap.
    if (width == 0 || height == 0) return plat::gdi::DefaultBitmap();
    auto bm = plat::gdi::NewBitmap(width, height, depth, 2);
    if (!bm) return nullptr;
    bm->mono = depth == 1;
    // The caller's rows are expected in the bitmap's own layout, padded to 2 bytes, so one copy
    // does for all of them.
    if (bits) std::memcpy(bm->bits, bits, bm->Bytes());
    return plat::gdi::AddObject(std::move(bm));
} PLAT_GUARD(nullptr)

PLATAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC h, int width, int height) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return nullptr;
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0) return plat::gdi::DefaultBitmap();
    auto bm = plat::gdi::LikeDc(*dc, width, height);
    return bm ? plat::gdi::AddObject(std::move(bm)) : nullptr;
} PLAT_GUARD(nullptr)

PLATAPI HBITMAP WINAPI CreateDIBSection(HDC h, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                        DWORD offset) try {
    // Cleared first, so that the caller finds null after any failure below.
    if (bits) *bits = nullptr;
    std::shared_ptr<Dc> dc = h ? plat::gdi::DcOf(h) : nullptr;
    if (h && !dc) return nullptr;
    Dib dib;
    if (!plat::gdi::ReadDibHeader(info, SIZE_MAX, usage, dc.get(), &dib)) return nullptr;
    // Run-length compressed rows vary in length, so they cannot serve as directly addressable
    // pixels.
    if (dib.compression != BI_RGB && dib.compression != BI_BITFIELDS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (section && (offset % 4) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bm = plat::gdi::Make<Bitmap>();
    if (!bm) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bm->width = dib.width;
    bm->height = dib.height;
    bm->bpp = dib.bpp;
    bm->stride = dib.stride;
    bm->section = true;
    bm->bottomUp = !dib.topDown;
    bm->compression = dib.compression;
    bm->colours = dib.colours;
    std::memcpy(bm->masks, dib.masks, sizeof bm->masks);
    const size_t bytes = dib.stride * size_t(dib.height);
    // The section does not go through NewBitmap, so the limit on memory is applied here as well.
    if (bytes > size_t(1) << 30) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (section) {
        // Views start at multiples of 64 KiB; the bits start at the offset within.
        const DWORD within = offset % 0x10000;
        // For offset 0x12340 the view starts at 0x10000 and covers 0x2340 bytes more than the
        // pixels need; the bits then begin 0x2340 into it.
        void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, offset - within, within + bytes);
        if (!view) return nullptr;
        bm->bits = static_cast<uint8_t*>(view) + within;
        // Tells the destructor to unmap the view and not to free it, so it is set only once the
        // view exists.
        bm->mapped = true;
        bm->sectionHandle = section;
        bm->sectionOffset = offset;
    } else {
        bm->bits = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (!bm->bits) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    // Read before the move below, which leaves bm empty.
    void* where = bm->bits;
    HBITMAP handle = plat::gdi::AddObject(std::move(bm));
    if (handle && bits) *bits = where;
    return handle;
} PLAT_GUARD(nullptr)

// The bitmap is compatible with the DC (monochrome for a memory DC that holds
// its first bitmap), of the header's size, and set from the bits with CBM_INIT.
PLATAPI HBITMAP WINAPI CreateDIBitmap(HDC h, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                      const BITMAPINFO* info, UINT usage) try {
    std::shared_ptr<Dc> dc = h ? plat::gdi::DcOf(h) : nullptr;
    if (h && !dc) return nullptr;
    Dib size;
    if (!header || !plat::gdi::ReadDibHeader(header, SIZE_MAX, DIB_RGB_COLORS, nullptr, &size, false)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The size comes from the first header and the format from the DC; info describes only the
    // caller's bits, and may differ in both.
    auto bm = dc ? plat::gdi::LikeDc(*dc, size.width, size.height) : plat::gdi::NewDisplayBitmap(size.width, size.height);
    if (!bm) return nullptr;
    // Without CBM_INIT, neither bits nor info is looked at and the pixels stay zero.
    if (init & CBM_INIT) {
        Dib dib;
        if (!bits || !plat::gdi::ReadDibHeader(info, SIZE_MAX, usage, dc.get(), &dib)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        plat::gdi::SetRows(*bm, dib, bits, SIZE_MAX, 0, UINT(dib.height));
    }
    return plat::gdi::AddObject(std::move(bm));
} PLAT_GUARD(nullptr)

// Device-dependent bits: rows top-down, padded to 2 bytes.
PLATAPI LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) try {
    auto bm = plat::gdi::BitmapOf(bitmap);
    if (!bm) return 0;
    // The result has 2-byte rows even when the bitmap is a DIB section with 4-byte rows, so the
    // stride is worked out afresh.
    const size_t ddbStride = (size_t(bm->width) * size_t(bm->bpp) + 15) / 16 * 2;
    const LONG total = LONG(ddbStride * size_t(bm->height));
    // A null buffer asks for the number of bytes needed.
    if (!bits) return total;
    if (size <= 0) return 0;
    const plat::raster::Pixels px = bm->View();
    LONG n = 0;
    for (LONG y = 0; y < bm->height && n < size; ++y) {
        // The last row may be cut: with rows of 8 bytes and a size of 20, the copies are 8, 8 and
        // 4 bytes.
        const LONG take = std::min<LONG>(LONG(ddbStride), size - n);
        const uint8_t* row = px.scan0 + ptrdiff_t(y) * px.delta;
        std::memcpy(static_cast<BYTE*>(bits) + n, row, size_t(std::min<LONG>(take, LONG(bm->stride))));
        n += take;
    }
    return n;
} PLAT_GUARD(0)

PLATAPI LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) try {
    auto bm = plat::gdi::BitmapOf(bitmap);
    if (!bm || !bits) return 0;
    const size_t ddbStride = (size_t(bm->width) * size_t(bm->bpp) + 15) / 16 * 2;
    const plat::raster::Pixels px = bm->View();
    size_t n = 0;
    // Unlike GetBitmapBits, this handles whole rows only: with rows of 8 bytes, a size of 20 sets
    // two rows and returns 16.
    for (LONG y = 0; y < bm->height && n + ddbStride <= size; ++y, n += ddbStride)
        std::memcpy(px.scan0 + ptrdiff_t(y) * px.delta, static_cast<const BYTE*>(bits) + n,
                    std::min(ddbStride, bm->stride));
    return LONG(n);
} PLAT_GUARD(0)

PLATAPI int WINAPI SetDIBits(HDC h, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                             UINT usage) try {
    std::shared_ptr<Dc> dc = h ? plat::gdi::DcOf(h) : nullptr;
    auto bm = plat::gdi::BitmapOf(bitmap);
    // The DC may be left out, but one that is given must be valid.
    if ((h && !dc) || !bm) return 0;
    Dib dib;
    if (!plat::gdi::ReadDibHeader(info, SIZE_MAX, usage, dc.get(), &dib)) return 0;
    return plat::gdi::SetRows(*bm, dib, bits, SIZE_MAX, start, lines);
} PLAT_GUARD(0)

// Without bits: with biBitCount 0 the header is filled in with the bitmap's own
// format; otherwise the colour table and image size of the format asked for.
// With bits: the rows from `start` (in the DIB's stored order) in that format.
PLATAPI int WINAPI GetDIBits(HDC h, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                             UINT usage) try {
    std::shared_ptr<Dc> dc = h ? plat::gdi::DcOf(h) : nullptr;
    auto bm = plat::gdi::BitmapOf(bitmap);
    if ((h && !dc) || !bm || !info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& hdr = info->bmiHeader;
    // The older, shorter core header lays out its fields differently, so it is refused before any
    // of them is read.
    if (hdr.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!bits && hdr.biBitCount == 0) {
        hdr.biWidth = bm->width;
        // A negative height is how a DIB header says that its rows run top-down.
        hdr.biHeight = bm->section && !bm->bottomUp ? -bm->height : bm->height;
        hdr.biPlanes = 1;
        hdr.biBitCount = WORD(bm->bpp);
        hdr.biCompression = bm->section ? bm->compression : BI_RGB;
        hdr.biSizeImage = DWORD((size_t(bm->width) * size_t(bm->bpp) + 31) / 32 * 4 * size_t(bm->height));
        hdr.biClrUsed = 0;
        hdr.biClrImportant = 0;
        return bm->height;
    }
    const int bpp = hdr.biBitCount;
    if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) ||
        (hdr.biCompression != BI_RGB && !(hdr.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The table of an indexed result: the bitmap's own at its depth, else the
    // default colours of that depth.
    std::vector<uint32_t> table;
    if (bpp <= 8) {
        table = (bm->bpp == bpp && !bm->systemColours) ? bm->colours : plat::gdi::DefaultColours(bpp);
        if (bm->systemColours && bpp == 8) table.assign(plat::gdi::SystemPalette(), plat::gdi::SystemPalette() + 256);
        // The table is brought to its full length, so 2^bpp entries are written behind the header,
        // 16 for a depth of 4, and the caller must have room for them.
        table.resize(size_t(1) << bpp, 0);
        // The table starts where the header ends by its own size, so longer headers work too.
        BYTE* at = reinterpret_cast<BYTE*>(info) + hdr.biSize;
        for (size_t i = 0; i < table.size(); ++i) {
            if (usage == DIB_PAL_COLORS) {
                // With palette indexes the table simply counts up: entry i holds i as a 16-bit
                // value.
                const WORD index = WORD(i);
                std::memcpy(at + i * 2, &index, 2);
            } else {
                const RGBQUAD q{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
                std::memcpy(at + i * 4, &q, 4);
            }
        }
        // Zero means that the table has every entry the depth allows.
        hdr.biClrUsed = 0;
    }
    const LONG rowsHigh = hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight;
    const size_t stride = (size_t(hdr.biWidth > 0 ? hdr.biWidth : 0) * size_t(bpp) + 31) / 32 * 4;
    hdr.biSizeImage = DWORD(stride * size_t(rowsHigh));
    // A call without bits ends here, with the colour table and image size filled in.
    if (!bits) return bm->height;
    if (hdr.biWidth <= 0 || rowsHigh == 0 || start >= UINT(rowsHigh) || lines == 0) return 0;
    // Limits the request to the rows left: with a height of 100, start 90 and 20 lines, 10 rows
    // are given.
    const UINT n = std::min<UINT>(lines, UINT(rowsHigh) - start);
    uint32_t masks[3] = {};
    if (hdr.biCompression == BI_BITFIELDS) {
        // Headers of 52 bytes or more contain the masks at offset 40; after a 40-byte header they
        // follow directly.
        const DWORD* m = hdr.biSize >= 52 ? reinterpret_cast<const DWORD*>(reinterpret_cast<BYTE*>(info) + 40)
                                          : reinterpret_cast<const DWORD*>(reinterpret_cast<BYTE*>(info) + hdr.biSize);
        std::memcpy(masks, m, sizeof masks);
    }
    // The caller's rows as a bitmap the raster core writes.
    const bool topDown = hdr.biHeight < 0;
    plat::raster::Pixels out;
    out.width = hdr.biWidth;
    out.height = LONG(n);
    out.format = plat::gdi::FormatOf(bpp);
    BYTE* base = static_cast<BYTE*>(bits);
    out.delta = topDown ? ptrdiff_t(stride) : -ptrdiff_t(stride);
    out.scan0 = topDown ? base : base + size_t(n - 1) * stride;
    // Stored order counts from the bottom in a bottom-up DIB. With a height of 100, start 0 and 10
    // lines, the picture's rows 90 to 99 are read, and row 99 lands first in the buffer, which is
    // why scan0 points at its last row.
    const LONG firstRow = topDown ? LONG(start) : rowsHigh - LONG(start) - LONG(n);
    plat::raster::ColourModel outModel{table.empty() ? nullptr : table.data(), uint32_t(table.size()), masks[0],
                                       masks[1], masks[2]};
    const plat::raster::Pixels src = bm->View();
    // Converts pixel values from the bitmap's format and colours to those asked for.
    const plat::raster::PixelMap map = plat::raster::PixelMap::Colours(bm->Format(), bm->Model(), out.format, outModel);
    plat::raster::Blt op;
    op.dst = plat::raster::Rect{0, 0, out.width, out.height};
    op.src = &src;
    op.srcX = 0;
    op.srcY = firstRow;
    op.map = &map;
    plat::raster::BitBlt(out, op, op.dst);
    return int(n);
} PLAT_GUARD(0)

PLATAPI UINT WINAPI GetDIBColorTable(HDC h, UINT start, UINT count, RGBQUAD* colours) try {
    auto dc = plat::gdi::DcOf(h);
    auto bm = dc ? plat::gdi::TargetOf(*dc) : nullptr;
    // Only a DIB section with indexed colours has a table to give. A start beyond its end is
    // refused here, which keeps the subtraction below from wrapping.
    if (!bm || !bm->section || bm->bpp > 8 || !colours || start >= bm->colours.size()) return 0;
    const UINT n = std::min<UINT>(count, UINT(bm->colours.size()) - start);
    for (UINT i = 0; i < n; ++i) {
        const uint32_t c = bm->colours[start + i];
        colours[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
    }
    return n;
} PLAT_GUARD(0)

PLATAPI UINT WINAPI SetDIBColorTable(HDC h, UINT start, UINT count, const RGBQUAD* colours) try {
    auto dc = plat::gdi::DcOf(h);
    auto bm = dc ? plat::gdi::TargetOf(*dc) : nullptr;
    if (!bm || !bm->section || bm->bpp > 8 || !colours || start >= bm->colours.size()) return 0;
    const UINT n = std::min<UINT>(count, UINT(bm->colours.size()) - start);
    // Only the table changes, not the pixels: those already drawn take on the new colours the next
    // time Model is read. Entries past the table's end are ignored, so it does not grow.
    for (UINT i = 0; i < n; ++i)
        bm->colours[start + i] =
            (uint32_t(colours[i].rgbRed) << 16) | (uint32_t(colours[i].rgbGreen) << 8) | colours[i].rgbBlue;
    return n;
} PLAT_GUARD(0)

// Predefined system bitmaps (a NULL instance) do not exist here.
PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) try {
    if (!instance || !name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // A failed lookup hands on null, and LoadFromResource returns null in turn with the lookup's
    // error still set.
    return plat::gdi::LoadFromResource(instance, FindResourceW(instance, name, RT_BITMAP));
} PLAT_GUARD(nullptr)

PLATAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) try {
    if (!instance || !name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Only the lookup by name differs from the wide form; the rest of the path is shared.
    return plat::gdi::LoadFromResource(instance, FindResourceA(instance, name, RT_BITMAP));
} PLAT_GUARD(nullptr)
