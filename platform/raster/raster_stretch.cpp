// Stretching transfers: nearest neighbour, sampled at pixel centres, mirrored
// when exactly one of the two rectangles runs backwards on an axis.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/raster/raster_internal.h"

namespace plat::raster {

namespace detail {

namespace {
std::atomic<VectorUnits> vectorLimit{VectorUnits::kAvx2};
}  // namespace

void LimitVectorUnits(VectorUnits widest) { vectorLimit.store(widest, std::memory_order_relaxed); }

}  // namespace detail

using namespace detail;

namespace {

#if defined(__x86_64__)
// Whether the SSSE3 and the AVX2 variants run: the machine has the
// instructions and they are not limited away.
bool Ssse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has && vectorLimit.load(std::memory_order_relaxed) >= VectorUnits::kSsse3;
}
bool Avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && vectorLimit.load(std::memory_order_relaxed) >= VectorUnits::kAvx2;
}

// The byte-aligned turn-round of CopyBitRunReversed sixteen bytes at a time:
// output bytes [m, m + 16) from source bytes [b0 - m - 8, b0 - m + 8) in the
// opposite order, their bits turned round by nibble lookups, for m up to mLast;
// returns the first m not done.
__attribute__((target("ssse3"))) int64_t ReverseBytesSsse3(const uint8_t* src, int64_t b0, uint8_t* dst, int64_t m,
                                                           int64_t mLast) {
    const __m128i order = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    // A nibble's bits turned round, for the low nibble into the high one.
    const __m128i fromLow = _mm_setr_epi8(0x00, char(0x80), 0x40, char(0xC0), 0x20, char(0xA0), 0x60, char(0xE0),
                                          0x10, char(0x90), 0x50, char(0xD0), 0x30, char(0xB0), 0x70, char(0xF0));
    const __m128i fromHigh =
        _mm_setr_epi8(0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF);
    for (; m <= mLast; m += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (b0 - m - 8)));
        v = _mm_shuffle_epi8(v, order);
        const __m128i lo = _mm_and_si128(v, nibble), hi = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
        v = _mm_or_si128(_mm_shuffle_epi8(fromLow, lo), _mm_shuffle_epi8(fromHigh, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + m), v);
    }
    return m;
}

// ReverseBytesSsse3 thirty-two bytes at a time: output bytes [m, m + 32) from
// source bytes [b0 - m - 24, b0 - m + 8), the two sixteen-byte halves loaded
// into each other's lane so that the turn-round stays within lanes.
__attribute__((target("avx2"))) int64_t ReverseBytesAvx2(const uint8_t* src, int64_t b0, uint8_t* dst, int64_t m,
                                                         int64_t mLast) {
    const __m256i order = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i fromLow = _mm256_broadcastsi128_si256(_mm_setr_epi8(0x00, char(0x80), 0x40, char(0xC0), 0x20,
                                                                      char(0xA0), 0x60, char(0xE0), 0x10, char(0x90),
                                                                      0x50, char(0xD0), 0x30, char(0xB0), 0x70,
                                                                      char(0xF0)));
    const __m256i fromHigh = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF));
    for (; m <= mLast; m += 32) {
        const uint8_t* p = src + (b0 - m);
        __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 8))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 24)), 1);
        v = _mm256_shuffle_epi8(v, order);
        const __m256i lo = _mm256_and_si256(v, nibble), hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
        v = _mm256_or_si256(_mm256_shuffle_epi8(fromLow, lo), _mm256_shuffle_epi8(fromHigh, hi));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + m), v);
    }
    return m;
}

// Three-byte pixels mirrored one to one, five at a time in one shuffle: output
// pixels s, s - 1, ..., s - 4 from the sixteen bytes at pixel s - 4, whose last
// is the first byte of pixel s + 1, stored as sixteen bytes whose last the next
// output pixel overwrites; `steps` times.
__attribute__((target("ssse3"))) void MirrorPixels3Ssse3(const uint8_t* row, int32_t s, uint8_t* out, int32_t steps) {
    const __m128i order = _mm_setr_epi8(12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, char(0x80));
    for (; steps > 0; --steps, s -= 5, out += 15) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(s - 4) * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, order));
    }
}

// Bytes of bits each widened to two bytes, every bit twice, sixteen bytes at a
// time while 32 output bytes fit in limit; returns the bytes of `in` done.
__attribute__((target("ssse3"))) size_t DoubleBitsSsse3(const uint8_t* in, size_t bytes, uint8_t* out, size_t limit) {
    // A nibble with every bit twice.
    const __m128i twice = _mm_setr_epi8(0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F, char(0xC0), char(0xC3),
                                        char(0xCC), char(0xCF), char(0xF0), char(0xF3), char(0xFC), char(0xFF));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 16 <= bytes && 2 * i + 32 <= limit; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i hi = _mm_shuffle_epi8(twice, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        const __m128i lo = _mm_shuffle_epi8(twice, _mm_and_si128(v, nibble));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(hi, lo));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(hi, lo));
    }
    return i;
}
#else
bool Ssse3() { return false; }
size_t DoubleBitsSsse3(const uint8_t*, size_t, uint8_t*, size_t) { return 0; }
bool Avx2() { return false; }
int64_t ReverseBytesSsse3(const uint8_t*, int64_t, uint8_t*, int64_t m, int64_t) { return m; }
int64_t ReverseBytesAvx2(const uint8_t*, int64_t, uint8_t*, int64_t m, int64_t) { return m; }
void MirrorPixels3Ssse3(const uint8_t*, int32_t, uint8_t*, int32_t) {}
#endif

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
// leftmost pixel in the top bits of the big-endian word), kept in memory order.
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
                widened[k][b] = __builtin_bswap64(w);
            }
        }
    }
};

const BitTables& Bits() {
    static const BitTables tables;
    return tables;
}

uint64_t Big64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// Every byte of a word with its bits in the opposite order.
inline uint64_t ReverseBitsOfBytes(uint64_t v) {
    v = ((v >> 1) & 0x5555555555555555u) | ((v & 0x5555555555555555u) << 1);
    v = ((v >> 2) & 0x3333333333333333u) | ((v & 0x3333333333333333u) << 2);
    return ((v >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((v & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

// Copies nbits of src turned round: bit dstBit + j of dst (MSB first) takes
// source bit lastBit - j. Bits of dst outside them are left undefined; only the
// bytes of src that hold copied bits are read. Eight output bytes at a time are
// a 64-bit source window, read big-endian and turned round.
void CopyBitRunReversed(const uint8_t* src, uint64_t lastBit, uint8_t* dst, int dstBit, uint64_t nbits) {
    const BitTables& t = Bits();
    const int64_t loByte = int64_t((lastBit + 1 - nbits) >> 3), hiByte = int64_t(lastBit >> 3);
    const int64_t outBytes = int64_t((uint64_t(dstBit) + nbits + 7) >> 3);
    // Output bit b of dst takes source bit end - b.
    const int64_t end = int64_t(lastBit) + dstBit;
    auto at = [&](int64_t i) -> unsigned { return i >= loByte && i <= hiByte ? src[i] : 0u; };
    // Output byte m: source bits [end - 8m - 7, end - 8m].
    auto one = [&](int64_t m) {
        const int64_t s = end - 8 * m - 7, b = s >> 3;
        dst[m] = t.reversed[(((at(b) << 8) | at(b + 1)) << (s & 7) >> 8) & 0xFF];
    };
    // Output word at byte m: source bits [end - 8m - 63, end - 8m], from byte
    // b0 - m on, shifted left by sh; the words whose bytes all hold copied bits
    // are read whole.
    const int64_t s0 = end - 63, b0 = s0 >> 3;
    const int sh = int(s0 & 7);
    const int64_t mLo = std::max<int64_t>(0, b0 + (sh ? 8 : 7) - hiByte), mHi = std::min(b0 - loByte, outBytes - 8);
    auto shifted = [&](int64_t m) {
        const uint8_t* p = src + (b0 - m);
        const uint64_t v = ReverseBitsOfBytes((Big64(p) << sh) | (uint64_t(p[8]) >> (8 - sh)));
        std::memcpy(dst + m, &v, 8);
    };
    auto aligned = [&](int64_t m) {
        uint64_t v;
        std::memcpy(&v, src + (b0 - m), 8);
        v = __builtin_bswap64(ReverseBitsOfBytes(v));
        std::memcpy(dst + m, &v, 8);
    };
    int64_t m = 0;
    for (; m < outBytes && m < mLo; ++m) one(m);
    if (sh) {
        for (; m <= mHi; m += 8) shifted(m);
    } else {
        if (Avx2()) m = ReverseBytesAvx2(src, b0, dst, m, mHi - 24);
        if (Ssse3()) m = ReverseBytesSsse3(src, b0, dst, m, mHi - 8);
        for (; m <= mHi; m += 8) aligned(m);
    }
    // The bytes that the steps above leave short of the last word's end are
    // that word written again whole.
    if (mHi >= mLo && m < mHi + 8) {
        sh ? shifted(mHi) : aligned(mHi);
        m = mHi + 8;
    }
    for (; m < outBytes; ++m) one(m);
}

// The widened bytes of 8 / K bytes put together and stored as one word, as long
// as whole words fit; returns the bytes of `in` done.
template <size_t K>
size_t WidenWords(const uint8_t* in, size_t bytes, const uint64_t* table, uint8_t* out, size_t limit) {
    constexpr size_t per = 8 / K;
    constexpr uint64_t keep = (uint64_t(1) << (8 * K)) - 1;
    size_t i = 0;
    for (; i + per <= bytes && i * K + 8 <= limit; i += per) {
        uint64_t w = 0;
        for (size_t j = 0; j < per; ++j) w |= (table[in[i + j]] & keep) << (8 * K * j);
        std::memcpy(out + i * K, &w, 8);
    }
    return i;
}

// Widens bytes of bits, each bit to k (1 to 8) bits, into out, writing out[0,
// limit) and nothing past it.
void WidenBits(const uint8_t* in, size_t bytes, int32_t k, uint8_t* out, size_t limit) {
    const uint64_t* table = Bits().widened[k];
    const size_t step = size_t(k);
    size_t i = 0;
    if (k == 2 && Ssse3()) i = DoubleBitsSsse3(in, bytes, out, limit);
    if (k == 2) i += WidenWords<2>(in + i, bytes - i, table, out + 2 * i, limit - 2 * i);
    if (k == 4) i = WidenWords<4>(in, bytes, table, out, limit);
    for (; i < bytes && i * step + 8 <= limit; ++i) std::memcpy(out + i * step, &table[in[i]], 8);
    for (; i < bytes && i * step < limit; ++i)
        std::memcpy(out + i * step, &table[in[i]], std::min(step, limit - i * step));
}

// The factor of a stretch by a whole number of pixels for each source pixel
// (1 to 8); 0 otherwise.
int32_t WholeFactor(const Axis& a) {
    if (a.dstLen % a.srcLen) return 0;
    const int32_t k = a.dstLen / a.srcLen;
    return k <= 8 ? k : 0;
}

// The source pixels that output pixels [x0, x0 + count) of an axis stretched by
// a whole factor k sample: output pixel t of the rectangle samples source pixel
// t / k (or, mirrored, (length - 1 - t) / k). The first output pixel samples
// `first`, of whose k copies `skip` lie before x0; the run takes source pixels
// [lo, hi], from `first` on towards the other end.
struct WholeRun {
    int32_t first = 0, skip = 0, lo = 0, hi = 0;
    WholeRun(const Axis& ax, int32_t k, int32_t x0, int32_t count) {
        const int32_t t0 = x0 - ax.dstLo;
        if (ax.mirror) {
            const int32_t u0 = ax.dstLen - 1 - t0;
            first = hi = ax.srcLo + u0 / k;
            lo = ax.srcLo + (u0 - count + 1) / k;
            skip = k - 1 - u0 % k;
        } else {
            first = lo = ax.srcLo + t0 / k;
            hi = ax.srcLo + (t0 + count - 1) / k;
            skip = t0 % k;
        }
    }
};

// One-bit samples of the count output pixels of a run of an axis stretched by a
// whole factor k, written from bit `phase` of out: the bytes from out[0] that
// hold them are written, and no byte past them. The sampled source bits are
// taken in output order (turned round when the axis mirrors) to the start of
// a byte, each byte widened to k bytes, and the run that starts at the first
// output pixel copied out; steps that move nothing are left out.
void GatherWholeFactorBits(const WholeRun& run, bool mirror, int32_t k, int32_t count, const uint8_t* row, int phase,
                           uint8_t* out, std::vector<uint8_t>* aligned, std::vector<uint8_t>* widened) {
    if (k == 1) {
        if (mirror)
            CopyBitRunReversed(row, uint64_t(run.hi), out, phase, uint64_t(count));
        else
            CopyBitRun(row, uint64_t(run.lo), out, phase, uint64_t(count));
        return;
    }
    const size_t n = size_t(run.hi - run.lo + 1), bytes = (n + 7) / 8;
    const size_t outBytes = (size_t(phase) + size_t(count) + 7) / 8;
    const uint8_t* bits = row + run.lo / 8;
    if (mirror || run.lo % 8) {
        if (aligned->size() < bytes + 8) aligned->resize(bytes + 8);
        if (mirror)
            CopyBitRunReversed(row, uint64_t(run.hi), aligned->data(), 0, n);
        else
            CopyBitRun(row, uint64_t(run.lo), aligned->data(), 0, n);
        bits = aligned->data();
    }
    if (run.skip == phase) {
        WidenBits(bits, bytes, k, out, outBytes);
        return;
    }
    if (widened->size() < bytes * size_t(k) + 8) widened->resize(bytes * size_t(k) + 8);
    WidenBits(bits, bytes, k, widened->data(), bytes * size_t(k));
    CopyBitRun(widened->data(), uint64_t(run.skip), out, phase, uint64_t(count));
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

// Pixels of B whole bytes of an axis stretched by a whole factor k (1 to 8):
// each source pixel of the run written k times in turn, the first after the
// copies that lie before the run. Three-byte pixels are moved as four bytes,
// the fourth overwritten by the next output pixel, where an output pixel
// follows: then a later source pixel follows too, so the source pixel is not
// the row's last (whose fourth byte may lie past the bitmap).
template <size_t B>
void WholeFactorBytes(const uint8_t* row, int32_t k, const WholeRun& run, bool mirror, int32_t count, uint8_t* out) {
    if (k == 1 && !mirror) {
        std::memcpy(out, row + size_t(run.first) * B, size_t(count) * B);
        return;
    }
    const int32_t dir = mirror ? -1 : 1;
    int32_t i = 0, s = run.first;
    for (int32_t c = run.skip; c < k && i < count; ++c, ++i, out += B) std::memcpy(out, row + size_t(s) * B, B);
    s += dir;
    if constexpr (B == 3) {
        if (k == 1) {
            // Mirrored one to one (the first pixel, the row's last perhaps, is
            // out): five pixels at a time in a shuffle where an output pixel
            // follows, or four at a time turned round in two words.
            if (Ssse3() && i + 5 < count) {
                const int32_t steps = (count - i - 1) / 5;
                MirrorPixels3Ssse3(row, s, out, steps);
                i += 5 * steps, s -= 5 * steps, out += 15 * steps;
            }
            for (; i + 4 <= count; i += 4, s -= 4, out += 12) {
                const uint8_t* p = row + size_t(s) * 3;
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
        } else if (k == 2) {
            // A pixel twice in one word.
            for (; i + 2 < count; i += 2, s += dir, out += 6) {
                uint32_t v;
                std::memcpy(&v, row + size_t(s) * 3, 4);
                const uint64_t w = uint64_t(v & 0xffffff) * 0x1000001u;
                std::memcpy(out, &w, 8);
            }
        } else {
            for (; i + k < count; i += k, s += dir) {
                uint32_t v;
                std::memcpy(&v, row + size_t(s) * 3, 4);
                for (int32_t c = 0; c < k; ++c, out += 3) std::memcpy(out, &v, 4);
            }
        }
    }
    for (; i < count; s += dir) {
        const uint8_t* p = row + size_t(s) * B;
        for (int32_t c = 0; c < k && i < count; ++c, ++i, out += B) std::memcpy(out, p, B);
    }
}

// The whole-factor gather of a format that is its own: 8, 16, 24 or 32 bits a
// pixel; false for the others.
bool WholeFactorWholeBytes(uint32_t format, const uint8_t* row, int32_t k, const WholeRun& run, bool mirror,
                           int32_t count, uint8_t* out) {
    switch (format) {
    case kBpp8: WholeFactorBytes<1>(row, k, run, mirror, count, out); return true;
    case kBpp16: WholeFactorBytes<2>(row, k, run, mirror, count, out); return true;
    case kBpp24: WholeFactorBytes<3>(row, k, run, mirror, count, out); return true;
    case kBpp32: WholeFactorBytes<4>(row, k, run, mirror, count, out); return true;
    default: return false;
    }
}

// Whether two bitmaps' rows share any byte.
bool ShareMemory(const Pixels& a, const Pixels& b) {
    auto range = [](const Pixels& p, uintptr_t* lo, uintptr_t* hi) {
        const uintptr_t stride = uintptr_t(p.delta < 0 ? -p.delta : p.delta);
        const uintptr_t top = reinterpret_cast<uintptr_t>(p.scan0);
        *lo = p.delta < 0 ? top - stride * uintptr_t(p.height - 1) : top;
        *hi = *lo + stride * uintptr_t(p.height);
    };
    uintptr_t alo, ahi, blo, bhi;
    range(a, &alo, &ahi);
    range(b, &blo, &bhi);
    return alo < bhi && blo < ahi;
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
    const int32_t factor = WholeFactor(ax);
    const bool convert = op.map && !op.map->identity();
    const bool dither = op.map && op.map->dithers();
    const bool sameFormat = needSrc && !convert && op.src->format == dst.format;
    // Whole-factor rows of the page's own format are gathered by runs; the other
    // gathers look up each pixel's column.
    const bool byRuns = sameFormat && factor && (bpp == 1 || bpp >= 8);
    std::vector<int32_t> columns;
    if ((needSrc && !byRuns) || masked) {
        columns.resize(static_cast<size_t>(w));
        for (int32_t i = 0; i < w; ++i) columns[size_t(i)] = ax.Sample(x0 + i);
    }
    const WholeRun run(ax, factor ? factor : 1, x0, w);
    // The bytes of a source row that the run reads.
    const size_t srcBytesLo = size_t(uint64_t(run.lo) * unsigned(bpp) / 8);
    const size_t srcBytesHi = size_t((uint64_t(run.hi) + 1) * unsigned(bpp) / 8);
    const Span span = SpanOf(bpp, x0, x1);
    const int32_t first = span.phase / bpp;
    RowBuffers& buf = ThreadRowBuffers();
    buf.Reserve(span.bytes);
    thread_local std::vector<uint8_t> aligned, widened;
    const bool patternPerRow = needPat && op.brush && op.brush->pattern && op.brush->pattern->height > 1;
    if (needPat && !patternPerRow) PatternRow(op.brush, bpp, dst.format, y0, x0, w, span.phase, buf.pat.data());
    // A plain copy from another bitmap in the page's format samples the source
    // straight into the page, and a row that samples the same source row as the
    // one above it copies that row.
    const bool direct = sameFormat && !masked && uint8_t(op.rop4) == 0xCC && !ShareMemory(*op.src, dst);

    // Samples source row sy into out (the span's bytes of a row in the page's
    // format and phase); with bits of a byte-sharing format around the span,
    // those are left undefined.
    auto gather = [&](const uint8_t* row, int32_t y, uint8_t* out) {
        if (byRuns && bpp == 1) {
            GatherWholeFactorBits(run, ax.mirror, factor, w, row, span.phase, out, &aligned, &widened);
        } else if (byRuns) {
            WholeFactorWholeBytes(dst.format, row, factor, run, ax.mirror, w, out);
        } else if (!convert && bpp == 1 && op.src->format == kBpp1) {
            // One bit a pixel: whole bytes gathered, none read back.
            GatherBits(row, columns.data(), w, span.phase, out);
        } else if (sameFormat && GatherWholeBytes(dst.format, row, op.src->width, columns.data(), w, out)) {
            // Whole-byte pixels of the page's own format: copied as they are.
        } else WithFormat(op.src->format, [&](auto s) {
            WithFormat(dst.format, [&](auto d) {
                constexpr uint32_t S = s(), D = d();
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
    };

    int32_t lastSample = -1;
    for (int32_t y = y0; y < y1; ++y) {
        const int32_t sy = ay.Sample(y);
        if (direct) {
            uint8_t* d = Row(dst, y);
            if (sy == lastSample) {
                StoreSpan(d, span, Row(dst, y - 1) + span.first);
                continue;
            }
            lastSample = sy;
            if (byRuns && y + 1 < y1) {
                // The next source row's bytes are asked for while this one is
                // moved (a mirrored row is read from its end, which the
                // machine does not foresee).
                const int32_t next = ay.Sample(y + 1);
                if (next != sy) {
                    const uint8_t* p = Row(*op.src, next);
                    for (size_t b = srcBytesLo; b < srcBytesHi; b += 64) __builtin_prefetch(p + b);
                }
            }
            uint8_t* out = d + span.first;
            const size_t last = span.bytes - 1;
            const uint8_t head = out[0], tail = out[last];
            gather(Row(*op.src, sy), y, out);
            out[last] = uint8_t((tail & ~span.tailMask) | (out[last] & span.tailMask));
            out[0] = uint8_t((head & ~span.headMask) | (out[0] & span.headMask));
            continue;
        }
        // Rows that sample the same source row share their source and mask rows
        // (not a dithered source row, which changes with the row).
        if (sy != lastSample || dither) {
            lastSample = sy;
            if (needSrc) gather(Row(*op.src, sy), y, buf.src.data());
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
