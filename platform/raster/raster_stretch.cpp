// Stretching transfers: nearest neighbour, sampled at pixel centres, mirrored
// when exactly one of the two rectangles runs backwards on an axis.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/raster/raster_internal.h"

namespace plat::raster {

using namespace detail;

namespace {

struct Axis {
    int32_t dstLo = 0, dstLen = 0;  // destination pixels [dstLo, dstLo + dstLen)
    int32_t srcLo = 0, srcLen = 0;
    bool mirror = false;

    Axis(int32_t d0, int32_t d1, int32_t s0, int32_t s1)
        : dstLo(std::min(d0, d1)), dstLen(std::abs(d1 - d0)), srcLo(std::min(s0, s1)), srcLen(std::abs(s1 - s0)),
          mirror((d1 < d0) != (s1 < s0)) {}

    // The source coordinate sampled by destination coordinate d.
    int32_t Sample(int32_t d) const {
        int64_t t = int64_t(d) - dstLo;
        if (mirror) t = dstLen - 1 - t;
        return srcLo + int32_t((2 * t + 1) * srcLen / (2 * int64_t(dstLen)));
    }

    // Narrows [lo, hi) to the destination coordinates whose sample falls in
    // [0, limit) after adding offset; samples are monotonic, so they form one run.
    bool Keep(int32_t* lo, int32_t* hi, int32_t offset, int32_t limit) const {
        auto inside = [&](int32_t d) {
            const int64_t s = int64_t(Sample(d)) + offset;
            return s >= 0 && s < limit;
        };
        while (*lo < *hi && !inside(*lo)) ++*lo;
        while (*hi > *lo && !inside(*hi - 1)) --*hi;
        return *lo < *hi;
    }
};

// Samples 1-bit source pixels into output bytes that start `phase` bits in.
void GatherBits(const uint8_t* row, const int32_t* columns, int32_t count, int phase, uint8_t* out) {
    auto bit = [&](int32_t i) { return (unsigned(row[columns[i] >> 3]) >> (7 - (columns[i] & 7))) & 1u; };
    int32_t i = 0;
    size_t k = 0;
    // The first byte's pixels after the phase, then whole bytes of eight
    // independent samples, then the rest.
    if (phase) {
        unsigned b = 0;
        for (int p = phase; p < 8 && i < count; ++p, ++i) b |= bit(i) << (7 - p);
        out[k++] = uint8_t(b);
    }
    for (; i + 8 <= count; i += 8) {
        unsigned b = 0;
        for (int p = 0; p < 8; ++p) b |= bit(i + p) << (7 - p);
        out[k++] = uint8_t(b);
    }
    if (i < count) {
        unsigned b = 0;
        for (int p = 0; i < count; ++p, ++i) b |= bit(i) << (7 - p);
        out[k] = uint8_t(b);
    }
}

// Bit-reversed bytes, and bytes whose every bit is widened to k bits (the
// leftmost pixel in the top bits of the big-endian word).
struct BitTables {
    uint8_t reversed[256];
    uint64_t widened[9][256];
    BitTables() {
        for (unsigned b = 0; b < 256; ++b) {
            unsigned r = 0;
            for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1u) << (7 - i);
            reversed[b] = uint8_t(r);
            for (unsigned k = 1; k <= 8; ++k) {
                uint64_t w = 0;
                for (unsigned i = 0; i < 8; ++i)
                    if ((b >> (7 - i)) & 1u)
                        for (unsigned j = 0; j < k; ++j) w |= uint64_t(1) << (63 - (i * k + j));
                widened[k][b] = w;
            }
        }
    }
};

const BitTables& Bits() {
    static const BitTables tables;
    return tables;
}

// The factor of a stretch by a whole number of pixels for each source pixel
// (1 to 8); 0 otherwise.
int32_t WholeFactor(const Axis& a) {
    if (a.dstLen % a.srcLen) return 0;
    const int32_t k = a.dstLen / a.srcLen;
    return k <= 8 ? k : 0;
}

// One-bit samples of output pixels [x0, x0 + count) of an axis stretched by a
// whole factor k, written from bit `phase` of out a byte at a time: the source
// bits that are sampled copied to the start of a byte, turned round when the
// axis mirrors, each byte widened to k bytes, and the run that starts at the
// first output pixel copied out. Output pixel t samples source pixel t / k
// (or, mirrored, (length - 1 - t) / k) of the rectangle.
void GatherWholeFactorBits(const Axis& ax, int32_t k, int32_t x0, int32_t count, const uint8_t* row, int phase,
                           uint8_t* out, std::vector<uint8_t>* aligned, std::vector<uint8_t>* widened) {
    const BitTables& t = Bits();
    const int32_t t0 = x0 - ax.dstLo;
    int32_t lo, hi, skip;
    if (ax.mirror) {
        const int32_t u0 = ax.dstLen - 1 - t0;
        hi = ax.srcLo + u0 / k;
        lo = ax.srcLo + (u0 - count + 1) / k;
        skip = k - 1 - u0 % k;
    } else {
        lo = ax.srcLo + t0 / k;
        hi = ax.srcLo + (t0 + count - 1) / k;
        skip = t0 % k;
    }
    const size_t n = size_t(hi - lo + 1), bytes = (n + 7) / 8;
    if (aligned->size() < bytes + 8) aligned->resize(bytes + 8);
    if (widened->size() < bytes * size_t(k) + 8) widened->resize(bytes * size_t(k) + 8);
    uint8_t* a = aligned->data();
    uint8_t* w = widened->data();
    CopyBitRun(row, uint64_t(lo), a, 0, n);
    uint64_t start = uint64_t(skip);
    if (ax.mirror) {
        // Reversed, the bits that were past the last sampled one come first.
        std::reverse(a, a + bytes);
        for (size_t i = 0; i < bytes; ++i) a[i] = t.reversed[a[i]];
        start += uint64_t(bytes * 8 - n) * unsigned(k);
    }
    if (k == 1) {
        CopyBitRun(a, start, out, phase, uint64_t(count));
        return;
    }
    for (size_t i = 0; i < bytes; ++i) {
        const uint64_t v = __builtin_bswap64(t.widened[k][a[i]]);
        std::memcpy(w + i * size_t(k), &v, 8);
    }
    CopyBitRun(w, start, out, phase, uint64_t(count));
}

// Samples pixels of B whole bytes of a row into out, a pixel's bytes at a time.
template <size_t B>
void GatherBytes(const uint8_t* row, const int32_t* columns, int32_t count, uint8_t* out) {
    for (int32_t i = 0; i < count; ++i, out += B) std::memcpy(out, row + size_t(columns[i]) * B, B);
}

// Three-byte pixels moved as four bytes, the fourth overwritten by the next pixel:
// only where the source pixel is not the row's last (whose fourth byte may lie past
// the bitmap) and not for the last pixel of out.
void GatherBytes3(const uint8_t* row, int32_t width, const int32_t* columns, int32_t count, uint8_t* out) {
    int32_t i = 0;
    // A mirrored run of the row's pixels, one to one: four pixels at a time turned
    // round in two words.
    if (count > 1 && columns[count - 1] == columns[0] - (count - 1)) {
        const uint8_t* p = row + size_t(columns[0]) * 3;
        if (columns[0] + 1 >= width) {
            // The row's last pixel, whose fourth byte may lie past the bitmap.
            std::memcpy(out, p, 3);
            ++i, out += 3, p -= 3;
        }
        for (; i + 4 < count; i += 4, out += 12, p -= 12) {
            uint32_t a, b, c, d;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p - 3, 4);
            std::memcpy(&c, p - 6, 4);
            std::memcpy(&d, p - 9, 4);
            const uint64_t lo = (uint64_t(a) & 0xffffff) | (uint64_t(b) & 0xffffff) << 24 | uint64_t(c) << 48;
            const uint32_t hi = ((c >> 16) & 0xff) | (d & 0xffffff) << 8;
            std::memcpy(out, &lo, 8);
            std::memcpy(out + 8, &hi, 4);
        }
        for (; i < count; ++i, out += 3, p -= 3) std::memcpy(out, p, 3);
        return;
    }
    for (; i + 1 < count; ++i, out += 3) {
        if (columns[i] + 1 < width) {
            uint32_t v;
            std::memcpy(&v, row + size_t(columns[i]) * 3, 4);
            std::memcpy(out, &v, 4);
        } else {
            std::memcpy(out, row + size_t(columns[i]) * 3, 3);
        }
    }
    if (i < count) std::memcpy(out, row + size_t(columns[i]) * 3, 3);
}

// The whole-byte gather of a format that is its own: 8, 16, 24 or 32 bits a pixel
// from a row of width pixels; false for the others.
bool GatherWholeBytes(uint32_t format, const uint8_t* row, int32_t width, const int32_t* columns, int32_t count,
                      uint8_t* out) {
    switch (format) {
    case kBpp8: GatherBytes<1>(row, columns, count, out); return true;
    case kBpp16: GatherBytes<2>(row, columns, count, out); return true;
    case kBpp24: GatherBytes3(row, width, columns, count, out); return true;
    case kBpp32: GatherBytes<4>(row, columns, count, out); return true;
    default: return false;
    }
}

}  // namespace

bool StretchBlt(const Pixels& dst, const Stretch& op, const Rect& clip) {
    Operands use;
    if (!CheckOperands(dst, op.rop4, op.src, op.mask, op.brush, &use)) return false;
    const int bpp = use.bpp;
    const bool masked = use.masked, needSrc = use.src, needPat = use.pattern;

    const Axis ax(op.dst.left, op.dst.right, op.srcRect.left, op.srcRect.right);
    const Axis ay(op.dst.top, op.dst.bottom, op.srcRect.top, op.srcRect.bottom);
    if (!ax.dstLen || !ay.dstLen || !ax.srcLen || !ay.srcLen) return true;

    // Equal sizes without mirroring are a plain transfer.
    if (ax.dstLen == ax.srcLen && ay.dstLen == ay.srcLen && !ax.mirror && !ay.mirror) {
        Blt b;
        b.dst = Rect{ax.dstLo, ay.dstLo, ax.dstLo + ax.dstLen, ay.dstLo + ay.dstLen};
        b.src = op.src;
        b.srcX = ax.srcLo;
        b.srcY = ay.srcLo;
        b.map = op.map;
        b.mask = op.mask;
        b.maskX = op.maskX;
        b.maskY = op.maskY;
        b.brush = op.brush;
        b.rop4 = op.rop4;
        return BitBlt(dst, b, clip);
    }

    int32_t x0 = std::max({ax.dstLo, clip.left, 0}), x1 = std::min({ax.dstLo + ax.dstLen, clip.right, dst.width});
    int32_t y0 = std::max({ay.dstLo, clip.top, 0}), y1 = std::min({ay.dstLo + ay.dstLen, clip.bottom, dst.height});
    if (x0 >= x1 || y0 >= y1) return true;
    if (needSrc && (!ax.Keep(&x0, &x1, 0, op.src->width) || !ay.Keep(&y0, &y1, 0, op.src->height))) return true;
    const int32_t mdx = op.maskX - ax.srcLo, mdy = op.maskY - ay.srcLo;
    if (masked && (!ax.Keep(&x0, &x1, mdx, op.mask->width) || !ay.Keep(&y0, &y1, mdy, op.mask->height))) return true;

    const int32_t w = x1 - x0;
    std::vector<int32_t> columns(static_cast<size_t>(w), 0);
    for (int32_t i = 0; i < w; ++i) columns[size_t(i)] = ax.Sample(x0 + i);
    const Span span = SpanOf(bpp, x0, x1);
    const int32_t first = span.phase / bpp;
    RowBuffers& buf = ThreadRowBuffers();
    buf.Reserve(span.bytes);
    thread_local std::vector<uint8_t> aligned, widened;
    const int32_t factor = WholeFactor(ax);
    const bool patternPerRow = needPat && op.brush && op.brush->pattern && op.brush->pattern->height > 1;
    if (needPat && !patternPerRow) PatternRow(op.brush, bpp, dst.format, y0, x0, w, span.phase, buf.pat.data());
    const bool convert = op.map && !op.map->identity();
    const bool dither = op.map && op.map->dithers();

    int32_t lastSample = -1;
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t sy = ay.Sample(y);
        // Rows that sample the same source row share their source and mask rows
        // (not a dithered source row, which changes with the row).
        if (sy != lastSample || dither) {
            lastSample = sy;
            if (needSrc) {
                const uint8_t* row = Row(*op.src, sy);
                if (!convert && bpp == 1 && op.src->format == kBpp1 && factor) {
                    GatherWholeFactorBits(ax, factor, x0, w, row, span.phase, buf.src.data(), &aligned, &widened);
                } else if (!convert && bpp == 1 && op.src->format == kBpp1) {
                    // One bit a pixel: whole bytes gathered, none read back.
                    GatherBits(row, columns.data(), w, span.phase, buf.src.data());
                } else if (!convert && op.src->format == dst.format &&
                           GatherWholeBytes(dst.format, row, op.src->width, columns.data(), w, buf.src.data())) {
                    // Whole-byte pixels of the page's own format: copied as they are.
                } else WithFormat(op.src->format, [&](auto s) {
                    WithFormat(dst.format, [&](auto d) {
                        constexpr uint32_t S = s(), D = d();
                        uint8_t* out = buf.src.data();
                        if (dither) {
                            WriteDithered<D>(out, first, w, op.map->DitherFrom(x0, y),
                                             [&](int32_t i) { return Read<S>(row, columns[size_t(i)]); });
                        } else if (convert) {
                            for (int32_t i = 0; i < w; ++i)
                                Write<D>(out, first + i, (*op.map)(Read<S>(row, columns[size_t(i)])));
                        } else {
                            for (int32_t i = 0; i < w; ++i) Write<D>(out, first + i, Read<S>(row, columns[size_t(i)]));
                        }
                    });
                });
            }
            if (masked) {
                const uint8_t* row = Row(*op.mask, sy + mdy);
                const uint32_t ones = AllOnes(bpp);
                WithFormat(dst.format, [&](auto d) {
                    constexpr uint32_t D = d();
                    for (int32_t i = 0; i < w; ++i)
                        Write<D>(buf.mask.data(), first + i, Read<kBpp1>(row, columns[size_t(i)] + mdx) ? ones : 0);
                });
            }
        }
        if (patternPerRow) PatternRow(op.brush, bpp, dst.format, y, x0, w, span.phase, buf.pat.data());
        ComposeSpan(op.rop4, Row(dst, y), span, needSrc ? buf.src.data() : nullptr, needPat ? buf.pat.data() : nullptr,
                    masked ? buf.mask.data() : nullptr, &buf);
    }
    return true;
}

}  // namespace plat::raster
