// Device-independent bitmaps as callers hand them over: one checked reader of
// the header, bit fields and colour table (core, info, V4 and V5 headers; RGB or
// palette-index tables), and the rows of the bits, run-length encoded ones
// (BI_RLE8, BI_RLE4) decoded with a mask of the pixels they set.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

namespace {

// Reads little-endian values inside a buffer of known (or unbounded) size.
class Reader {
public:
    Reader(const BYTE* p, size_t size) : p_(p), size_(size) {}
    bool Has(size_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }
    uint32_t U32(size_t o) const { return uint32_t(p_[o]) | (uint32_t(p_[o + 1]) << 8) | (uint32_t(p_[o + 2]) << 16) | (uint32_t(p_[o + 3]) << 24); }
    uint16_t U16(size_t o) const { return uint16_t(p_[o] | (p_[o + 1] << 8)); }
    BYTE U8(size_t o) const { return p_[o]; }

private:
    const BYTE* p_;
    size_t size_;
};

bool Fail() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// Decoded run-length pictures are held whole: none of more pixels is decoded.
constexpr uint64_t kMostRunLengthPixels = uint64_t(1) << 24;

// Whether run-length data of `size` bytes can describe a picture of the DIB's
// size: every two bytes move the pen at most 255 pixels along a row (a run, or
// a move) and at most 255 rows up (a move), and a picture may stop one such
// step short of its far corner. Pictures beyond that, or beyond the pixel
// limit, are refused before anything is decoded.
bool RunLengthSizeFits(const Dib& dib, size_t size) {
    const uint64_t reach = 255 * (uint64_t(size) / 2 + 1);
    return uint64_t(dib.width) <= reach && uint64_t(dib.height) <= reach &&
           uint64_t(dib.width) * uint64_t(dib.height) <= kMostRunLengthPixels;
}

// Colours of a DIB_PAL_COLORS table: entries of the DC's logical palette.
uint32_t PaletteColour(const Dc* dc, WORD index) {
    HPALETTE h = dc ? dc->palette : GetStockObject(DEFAULT_PALETTE);
    auto pal = ObjectAs<Palette>(h);
    if (!pal || pal->entries.empty()) return 0;
    const PALETTEENTRY& e = pal->entries[index % pal->entries.size()];
    return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
}

// Decodes BI_RLE8 or BI_RLE4 bits into 8-bit indices (top-down) and marks the
// pixels they set. Running out of data ends the picture.
void DecodeRle(const Dib& dib, const BYTE* src, size_t size, uint8_t* out, uint8_t* mask, size_t maskStride) {
    const bool four = dib.compression == BI_RLE4;
    const LONG w = dib.width, h = dib.height;
    LONG x = 0, y = 0;  // y counts rows from the bottom
    size_t i = 0;
    auto put = [&](uint8_t v) {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            const size_t row = size_t(h - 1 - y);
            out[row * size_t(w) + size_t(x)] = v;
            mask[row * maskStride + size_t(x) / 8] |= uint8_t(0x80u >> (x & 7));
        }
        ++x;
    };
    while (i + 2 <= size && y < h) {
        const BYTE count = src[i], value = src[i + 1];
        i += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // move right and up
            if (i + 2 > size) break;
            x += src[i];
            y += src[i + 1];
            i += 2;
        } else {  // a run of literal pixels, padded to a whole word
            const size_t bytes = four ? (size_t(value) + 1) / 2 : value;
            if (i + bytes > size) break;
            for (unsigned k = 0; k < value; ++k) put(four ? ((k & 1) ? src[i + k / 2] & 0x0F : src[i + k / 2] >> 4) : src[i + k]);
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

}  // namespace

bool ReadDibHeader(const void* info, size_t size, UINT usage, const Dc* dc, Dib* out, bool table) {
    if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) return Fail();
    const Reader r(static_cast<const BYTE*>(info), size);
    if (!r.Has(0, 4)) return Fail();
    const uint32_t headerSize = r.U32(0);
    Dib d;
    uint32_t colorsUsed = 0;
    bool core = false;
    int32_t height = 0;
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        if (!r.Has(0, 12)) return Fail();
        core = true;
        d.width = r.U16(4);
        height = r.U16(6);
        if (r.U16(8) != 1) return Fail();
        d.bpp = r.U16(10);
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
        if (!r.Has(0, headerSize)) return Fail();
        d.width = LONG(r.U32(4));
        height = int32_t(r.U32(8));
        if (r.U16(12) != 1) return Fail();
        d.bpp = r.U16(14);
        d.compression = r.U32(16);
        d.imageSize = r.U32(20);
        colorsUsed = r.U32(32);
    } else {
        return Fail();
    }
    if (d.width <= 0 || height == 0 || height == INT32_MIN) return Fail();
    d.topDown = height < 0;
    d.height = d.topDown ? -height : height;
    switch (d.compression) {
    case BI_RGB:
        if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 16 && d.bpp != 24 && d.bpp != 32) return Fail();
        break;
    case BI_RLE8:
    case BI_RLE4:
        // Compressed pictures run bottom-up and carry their size.
        if (d.bpp != (d.compression == BI_RLE8 ? 8 : 4) || d.topDown) return Fail();
        break;
    case BI_BITFIELDS:
        if (d.bpp != 16 && d.bpp != 32) return Fail();
        break;
    default:
        return Fail();
    }
    if (core && (d.bpp == 16 || d.bpp == 32)) return Fail();
    uint64_t stride = (uint64_t(d.width) * unsigned(d.bpp) + 31) / 32 * 4;
    uint64_t total;
    if (__builtin_mul_overflow(stride, uint64_t(d.height), &total) || uint64_t(d.width) * uint64_t(d.height) > (1u << 28))
        return Fail();
    d.stride = size_t(stride);

    size_t at = headerSize;
    if (!table) {
        d.headerBytes = at;
        *out = std::move(d);
        return true;
    }
    if (d.compression == BI_BITFIELDS) {
        // A 40-byte header is followed by the three masks; later headers hold them.
        const size_t where = headerSize == 40 ? at : 40;
        if (!r.Has(where, 12)) return Fail();
        for (int i = 0; i < 3; ++i) d.masks[i] = r.U32(where + size_t(i) * 4);
        if (headerSize == 40) at += 12;
    }
    // The colour table: 2^bits entries unless biClrUsed says fewer; a deeper
    // picture may carry biClrUsed entries that no pixel uses.
    uint64_t entries = colorsUsed;
    if (d.bpp <= 8) {
        const uint32_t most = 1u << d.bpp;
        if (entries == 0 || entries > most) entries = most;
    } else if (entries > 4096) {
        return Fail();
    }
    const size_t entrySize = usage == DIB_PAL_COLORS ? 2 : core ? 3 : 4;
    if (!r.Has(at, size_t(entries) * entrySize)) return Fail();
    if (d.bpp <= 8) {
        d.colours.resize(size_t(entries));
        if (usage == DIB_PAL_COLORS) d.indices.resize(size_t(entries));
        for (size_t i = 0; i < entries; ++i) {
            const size_t o = at + i * entrySize;
            if (usage == DIB_PAL_COLORS) {
                d.indices[i] = r.U16(o);
                d.colours[i] = PaletteColour(dc, d.indices[i]);
            } else {
                d.colours[i] = (uint32_t(r.U8(o + 2)) << 16) | (uint32_t(r.U8(o + 1)) << 8) | r.U8(o);
            }
        }
    }
    d.headerBytes = at + size_t(entries) * entrySize;
    *out = std::move(d);
    return true;
}

plat::raster::ColourModel DibModel(const Dib& dib) {
    plat::raster::ColourModel m;
    if (dib.bpp <= 8) {
        m.palette = dib.colours.data();
        m.count = uint32_t(dib.colours.size());
    } else if (dib.compression == BI_BITFIELDS) {
        m.red = dib.masks[0];
        m.green = dib.masks[1];
        m.blue = dib.masks[2];
    }
    return m;
}

bool DibPixels(const Dib& dib, const void* bits, size_t bitsSize, UINT start, UINT lines, DibRows* out) {
    if (!bits) return Fail();
    const BYTE* src = static_cast<const BYTE*>(bits);
    out->mask = plat::raster::Pixels{};
    if (dib.compression == BI_RLE8 || dib.compression == BI_RLE4) {
        // The whole picture is decoded: compressed rows cannot be banded.
        const size_t size = std::min<size_t>(bitsSize, dib.imageSize);
        if (size == 0 || !RunLengthSizeFits(dib, size)) return Fail();
        const size_t maskStride = (size_t(dib.width) + 31) / 32 * 4;
        try {
            out->scratch.assign(size_t(dib.width) * size_t(dib.height), 0);
            out->maskBits.assign(maskStride * size_t(dib.height), 0);
        } catch (...) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        DecodeRle(dib, src, size, out->scratch.data(), out->maskBits.data(), maskStride);
        out->pixels = plat::raster::Pixels{out->scratch.data(), ptrdiff_t(dib.width), dib.width, dib.height,
                                           plat::raster::kBpp8};
        out->mask = plat::raster::Pixels{out->maskBits.data(), ptrdiff_t(maskStride), dib.width, dib.height,
                                         plat::raster::kBpp1};
        out->firstRow = 0;
        return true;
    }
    if (start >= UINT(dib.height) || lines == 0) return Fail();
    const UINT n = std::min<UINT>(lines, UINT(dib.height) - start);
    uint64_t need;
    if (__builtin_mul_overflow(uint64_t(dib.stride), uint64_t(n), &need) || need > bitsSize) return Fail();
    uint32_t format = 0;
    switch (dib.bpp) {
    case 1: format = plat::raster::kBpp1; break;
    case 4: format = plat::raster::kBpp4; break;
    case 8: format = plat::raster::kBpp8; break;
    case 16: format = plat::raster::kBpp16; break;
    case 24: format = plat::raster::kBpp24; break;
    default: format = plat::raster::kBpp32; break;
    }
    BYTE* base = const_cast<BYTE*>(src);  // only read
    if (dib.topDown) {
        out->pixels = plat::raster::Pixels{base, ptrdiff_t(dib.stride), dib.width, LONG(n), format};
        out->firstRow = LONG(start);
    } else {
        // Stored rows start..start+n-1 count from the bottom of the picture.
        out->pixels = plat::raster::Pixels{base + size_t(n - 1) * dib.stride, -ptrdiff_t(dib.stride), dib.width,
                                           LONG(n), format};
        out->firstRow = dib.height - LONG(start) - LONG(n);
    }
    return true;
}

}  // namespace plat::gdi
