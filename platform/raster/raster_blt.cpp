// Bit-block transfers and fills: operands are brought into the destination's
// format and bit phase one row at a time, combined bytewise by the ROP and stored.
#include <algorithm>

#include "platform/raster/raster_internal.h"

namespace plat::raster {

namespace detail {

namespace {

int32_t Mod(int64_t a, int32_t m) {
    const int64_t r = a % m;
    return int32_t(r < 0 ? r + m : r);
}

uint64_t Big64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

void PutBig64(uint8_t* p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Copies nbits from bit srcBit of src to bit dstBit (0-7) of dst, MSB first. Bits
// of dst outside the copied ones are left undefined; bytes of src past the last
// copied bit are never read.
void CopyBits(const uint8_t* src, uint64_t srcBit, uint8_t* dst, int dstBit, uint64_t nbits) {
    const uint8_t* s = src + (srcBit >> 3);
    const int sOff = int(srcBit & 7);
    const size_t outBytes = size_t((uint64_t(dstBit) + nbits + 7) >> 3);
    if (sOff == dstBit) {
        std::memcpy(dst, s, outBytes);
        return;
    }
    // Output byte j takes its bits from source bytes j + lo and j + lo + 1 (shift
    // to the left) or j - 1 and j (shift to the right); bytes outside the copied
    // bits read as zero.
    const size_t lastByte = size_t((uint64_t(sOff) + nbits - 1) >> 3);
    auto at = [&](size_t i) -> unsigned { return i <= lastByte ? s[i] : 0u; };
    if (sOff > dstBit) {
        const int l = sOff - dstBit;
        const size_t safe = std::min(outBytes, lastByte);  // s[j + 1] exists below this
        size_t j = 0;
        // Eight bytes at a time, read as one big-endian word.
        for (; j + 9 <= lastByte + 1 && j + 8 <= outBytes; j += 8) {
            const uint64_t w = (Big64(s + j) << l) | (uint64_t(s[j + 8]) >> (8 - l));
            PutBig64(dst + j, w);
        }
        for (; j < safe; ++j) dst[j] = uint8_t((unsigned(s[j]) << l) | (unsigned(s[j + 1]) >> (8 - l)));
        for (; j < outBytes; ++j) dst[j] = uint8_t((at(j) << l) | (at(j + 1) >> (8 - l)));
    } else {
        const int r = dstBit - sOff;
        dst[0] = uint8_t(s[0] >> r);
        const size_t safe = std::min(outBytes, lastByte + 1);  // s[j] exists below this
        size_t j = 1;
        for (; j + 8 <= lastByte + 1 && j + 8 <= outBytes; j += 8) {
            const uint64_t w = (Big64(s + j) >> r) | (uint64_t(s[j - 1]) << (64 - r));
            PutBig64(dst + j, w);
        }
        for (; j < safe; ++j) dst[j] = uint8_t((unsigned(s[j - 1]) << (8 - r)) | (unsigned(s[j]) >> r));
        for (; j < outBytes; ++j) dst[j] = uint8_t((at(j - 1) << (8 - r)) | (at(j) >> r));
    }
}

}  // namespace

void CopyBitRun(const uint8_t* src, uint64_t srcBit, uint8_t* dst, int dstBit, uint64_t nbits) {
    CopyBits(src, srcBit, dst, dstBit, nbits);
}

// Whole pixels of one value from pixel `first` of `out` on: bytes of one
// pattern for 1, 4 and 8 bits (the bits before the phase are set too, which
// nobody reads), doubling copies of the first pixel for wider ones.
void SolidRow(uint32_t format, int bpp, uint32_t v, int32_t first, int32_t count, uint8_t* out) {
    if (count <= 0) return;
    if (bpp <= 8) {
        uint8_t byte = 0;
        if (bpp == 1) byte = (v & 1) ? 0xFF : 0x00;
        if (bpp == 4) byte = uint8_t((v & 0x0F) * 0x11);
        if (bpp == 8) byte = uint8_t(v);
        std::memset(out, byte, size_t((uint64_t(first + count) * unsigned(bpp) + 7) >> 3));
        return;
    }
    const size_t size = size_t(bpp) / 8;
    uint8_t* at = out + size_t(first) * size;
    WithFormat(format, [&](auto f) { Write<f()>(at, 0, v); });
    const size_t total = size_t(count) * size;
    for (size_t done = size; done < total;) {
        const size_t n = std::min(done, total - done);
        std::memcpy(at + done, at, n);
        done += n;
    }
}

void PatternRow(const Brush* brush, int bpp, uint32_t format, int32_t y, int32_t x0, int32_t count, int phase,
                uint8_t* out) {
    const int32_t first = phase / bpp;
    WithFormat(format, [&](auto f) {
        constexpr uint32_t F = f();
        if (!brush || !brush->pattern || !brush->pattern->scan0 || brush->pattern->width <= 0 ||
            brush->pattern->height <= 0) {
            SolidRow(F, bpp, brush ? brush->solid : 0, first, count, out);
            return;
        }
        const Pixels& pat = *brush->pattern;
        const uint8_t* row = Row(pat, Mod(int64_t(y) - brush->originY, pat.height));
        int32_t px = Mod(int64_t(x0) - brush->originX, pat.width);
        for (int32_t i = 0; i < count; ++i) {
            Write<F>(out, first + i, Read<F>(row, px));
            if (++px == pat.width) px = 0;
        }
    });
}

bool CheckOperands(const Pixels& dst, uint32_t rop4, const Pixels* src, const Pixels* mask, const Brush* brush,
                   Operands* use) {
    use->bpp = BitsPerPixel(dst.format);
    if (!use->bpp || !dst.scan0) return false;
    const uint8_t fore = uint8_t(rop4), back = uint8_t(rop4 >> 8);
    use->masked = fore != back;
    use->src = RopUsesSource(fore) || (use->masked && RopUsesSource(back));
    use->pattern = RopUsesPattern(fore) || (use->masked && RopUsesPattern(back));
    if (use->src && (!src || !src->scan0 || !BitsPerPixel(src->format))) return false;
    if (use->masked && (!mask || !mask->scan0 || mask->format != kBpp1)) return false;
    return !(use->pattern && brush && brush->pattern && brush->pattern->format != dst.format);
}

}  // namespace detail

using namespace detail;

namespace {

bool Intersect(Rect* r, const Rect& o) {
    r->left = std::max(r->left, o.left);
    r->top = std::max(r->top, o.top);
    r->right = std::min(r->right, o.right);
    r->bottom = std::min(r->bottom, o.bottom);
    return r->left < r->right && r->top < r->bottom;
}

// Limits r so that an operand bitmap, placed with (ox, oy) on r's origin (ox0, oy0),
// covers it.
bool KeepInside(Rect* r, const Rect& placedAt, int32_t ox, int32_t oy, const Pixels& px) {
    const Rect cover{placedAt.left - ox, placedAt.top - oy, placedAt.left - ox + px.width,
                     placedAt.top - oy + px.height};
    return Intersect(r, cover);
}

// 32-bit pixels to 24 bits, the fourth byte dropped: four pixels as 12 bytes
// written as one 8-byte and one 4-byte store.
void ThirtyTwoToTwentyFour(const uint8_t* in, uint8_t* out, int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4, in += 16, out += 12) {
        uint32_t p[4];
        std::memcpy(p, in, 16);
        const uint64_t lo = uint64_t(p[0] & 0xFFFFFF) | (uint64_t(p[1] & 0xFFFFFF) << 24) | (uint64_t(p[2]) << 48);
        const uint32_t hi = ((p[2] >> 16) & 0xFF) | (p[3] << 8);
        std::memcpy(out, &lo, 8);
        std::memcpy(out + 8, &hi, 4);
    }
    for (; i < count; ++i, in += 4, out += 3) std::memcpy(out, in, 3);
}

// The source row in the destination's format and bit phase, for destination
// pixels from (x0, y) on.
void SourceRow(const Pixels& src, int32_t sy, int32_t sx0, int32_t count, const PixelMap* map, uint32_t dstFormat,
               int bpp, int phase, int32_t x0, int32_t y, uint8_t* out) {
    const uint8_t* row = Row(src, sy);
    if (src.format == dstFormat && (!map || map->identity())) {
        CopyBits(row, uint64_t(sx0) * unsigned(bpp), out, phase, uint64_t(count) * unsigned(bpp));
        return;
    }
    if (src.format == kBpp1 && dstFormat == kBpp1) {
        // One bit to one bit through a map: the bits as they are, then turned
        // over or set by what the map makes of 0 and of 1.
        const uint32_t zero = (*map)(0) & 1, one = (*map)(1) & 1;
        const size_t bytes = size_t((uint64_t(phase) + uint64_t(count) + 7) >> 3);
        if (zero == one) {
            std::memset(out, zero ? 0xFF : 0x00, bytes);
            return;
        }
        CopyBits(row, uint64_t(sx0), out, phase, uint64_t(count));
        if (zero)
            for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t(~out[i]);
        return;
    }
    if (src.format == kBpp32 && dstFormat == kBpp24 && (!map || map->identity())) {
        ThirtyTwoToTwentyFour(row + size_t(sx0) * 4, out, count);
        return;
    }
    const int32_t first = phase / bpp;
    WithFormat(src.format, [&](auto s) {
        WithFormat(dstFormat, [&](auto d) {
            constexpr uint32_t S = s(), D = d();
            if (map && map->dithers()) {
                WriteDithered<D>(out, first, count, map->DitherFrom(x0, y),
                                 [&](int32_t i) { return Read<S>(row, sx0 + i); });
            } else if (map && !map->identity()) {
                for (int32_t i = 0; i < count; ++i) Write<D>(out, first + i, (*map)(Read<S>(row, sx0 + i)));
            } else {
                for (int32_t i = 0; i < count; ++i) Write<D>(out, first + i, Read<S>(row, sx0 + i));
            }
        });
    });
}

// Mask bits widened to whole destination pixels.
void MaskRow(const Pixels& mask, int32_t my, int32_t mx0, int32_t count, uint32_t dstFormat, int bpp, int phase,
             uint8_t* out) {
    const uint8_t* row = Row(mask, my);
    if (bpp == 1) {
        CopyBits(row, uint64_t(mx0), out, phase, uint64_t(count));
        return;
    }
    const int32_t first = phase / bpp;
    const uint32_t ones = AllOnes(bpp);
    WithFormat(dstFormat, [&](auto d) {
        constexpr uint32_t D = d();
        for (int32_t i = 0; i < count; ++i) Write<D>(out, first + i, Read<kBpp1>(row, mx0 + i) ? ones : 0);
    });
}

bool SameBitmap(const Pixels& a, const Pixels& b) { return a.scan0 == b.scan0 && a.delta == b.delta; }

}  // namespace

bool BitBlt(const Pixels& dst, const Blt& op, const Rect& clip) {
    Operands use;
    if (!CheckOperands(dst, op.rop4, op.src, op.mask, op.brush, &use)) return false;
    const int bpp = use.bpp;
    const bool masked = use.masked, needSrc = use.src, needPat = use.pattern;

    Rect r = op.dst;
    if (!Intersect(&r, clip) || !Intersect(&r, Rect{0, 0, dst.width, dst.height})) return true;
    if (needSrc && !KeepInside(&r, op.dst, op.srcX, op.srcY, *op.src)) return true;
    if (masked && !KeepInside(&r, op.dst, op.maskX, op.maskY, *op.mask)) return true;
    const int32_t dx = op.srcX - op.dst.left, dy = op.srcY - op.dst.top;
    const int32_t mdx = op.maskX - op.dst.left, mdy = op.maskY - op.dst.top;
    const int32_t w = r.right - r.left;
    const Span span = SpanOf(bpp, r.left, r.right);

    // A source above its destination within one bitmap is read from the bottom up.
    const bool overlap = needSrc && SameBitmap(*op.src, dst);
    const bool upward = overlap && dy < 0;
    auto rowAt = [&](int32_t i) { return upward ? r.bottom - 1 - i : r.top + i; };
    const int32_t rows = r.bottom - r.top;

    // Plain copies in one format need no conversion: rows move as they are
    // (bit-aligned rows of 1 and 4 bits a pixel too, unless a row moves onto itself).
    const bool plainCopy = !masked && uint8_t(op.rop4) == 0xCC && needSrc && op.src->format == dst.format &&
                           (!op.map || op.map->identity());
    const bool samePhase = span.phase == int((uint64_t(r.left + dx) * unsigned(bpp)) & 7);
    if (plainCopy && (bpp >= 8 || (samePhase && !(overlap && dy == 0)))) {
        const size_t bytesPerPixel = size_t(bpp) / 8;
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t y = rowAt(i);
            uint8_t* d = Row(dst, y);
            const uint8_t* s = Row(*op.src, y + dy);
            if (bpp >= 8)
                std::memmove(d + size_t(r.left) * bytesPerPixel, s + size_t(r.left + dx) * bytesPerPixel,
                             size_t(w) * bytesPerPixel);
            else
                StoreSpan(d, span, s + (uint64_t(r.left + dx) * unsigned(bpp) >> 3));
        }
        return true;
    }
    // A source copy into whole bytes converts straight into the destination.
    const bool convertInPlace = !masked && uint8_t(op.rop4) == 0xCC && needSrc && !overlap && bpp >= 8;
    // A source in the destination's format and phase is read where it lies
    // (unless it shares the bitmap, whose rows the composing writes).
    const bool srcInPlace = needSrc && !overlap && op.src->format == dst.format &&
                            (!op.map || op.map->identity()) && samePhase;
    RowBuffers& buf = ThreadRowBuffers();
    buf.Reserve(span.bytes);
    // A solid brush or a brush one row high gives the same pattern row everywhere.
    const bool patternPerRow = needPat && op.brush && op.brush->pattern && op.brush->pattern->height > 1;
    if (needPat && !patternPerRow) PatternRow(op.brush, bpp, dst.format, r.top, r.left, w, span.phase, buf.pat.data());
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t y = rowAt(i);
        uint8_t* d = Row(dst, y);
        if (convertInPlace) {
            SourceRow(*op.src, y + dy, r.left + dx, w, op.map, dst.format, bpp, 0, r.left, y, d + span.first);
            continue;
        }
        const uint8_t* srcRow = nullptr;
        if (srcInPlace) {
            srcRow = Row(*op.src, y + dy) + (uint64_t(r.left + dx) * unsigned(bpp) >> 3);
        } else if (needSrc) {
            SourceRow(*op.src, y + dy, r.left + dx, w, op.map, dst.format, bpp, span.phase, r.left, y, buf.src.data());
            srcRow = buf.src.data();
        }
        if (patternPerRow) PatternRow(op.brush, bpp, dst.format, y, r.left, w, span.phase, buf.pat.data());
        if (masked) MaskRow(*op.mask, y + mdy, r.left + mdx, w, dst.format, bpp, span.phase, buf.mask.data());
        ComposeSpan(op.rop4, d, span, srcRow, needPat ? buf.pat.data() : nullptr, masked ? buf.mask.data() : nullptr,
                    &buf);
    }
    return true;
}

bool Fill(const Pixels& dst, const Rect& rect, uint32_t value) {
    const Brush solid{value, nullptr, 0, 0};
    Blt op;
    op.dst = rect;
    op.brush = &solid;
    op.rop4 = 0xF0F0;
    return BitBlt(dst, op, rect);
}

}  // namespace plat::raster
