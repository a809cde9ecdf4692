// Row helpers shared by the transfer and stretch code of the raster core.
#pragma once

#include <cstring>
#include <vector>

#include "platform/raster.h"

namespace plat::raster::detail {

inline uint8_t* Row(const Pixels& px, int32_t y) { return px.scan0 + ptrdiff_t(y) * px.delta; }

// Reads pixel x of a row in format F.
template <uint32_t F>
inline uint32_t Read(const uint8_t* row, int32_t x) {
    if constexpr (F == kBpp1) {
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    } else if constexpr (F == kBpp4) {
        return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    } else if constexpr (F == kBpp8) {
        return row[x];
    } else if constexpr (F == kBpp16) {
        const uint8_t* p = row + size_t(x) * 2;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    } else if constexpr (F == kBpp24) {
        const uint8_t* p = row + size_t(x) * 3;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    } else {
        uint32_t v;
        std::memcpy(&v, row + size_t(x) * 4, 4);
        return v;
    }
}

// Writes pixel x of a row in format F; the value is cut to the format's depth.
template <uint32_t F>
inline void Write(uint8_t* row, int32_t x, uint32_t v) {
    if constexpr (F == kBpp1) {
        const uint8_t bit = uint8_t(0x80u >> (x & 7));
        if (v & 1)
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= uint8_t(~bit);
    } else if constexpr (F == kBpp4) {
        uint8_t& b = row[x >> 1];
        if (x & 1)
            b = uint8_t((b & 0xF0) | (v & 0x0F));
        else
            b = uint8_t((b & 0x0F) | ((v & 0x0F) << 4));
    } else if constexpr (F == kBpp8) {
        row[x] = uint8_t(v);
    } else if constexpr (F == kBpp16) {
        uint8_t* p = row + size_t(x) * 2;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    } else if constexpr (F == kBpp24) {
        uint8_t* p = row + size_t(x) * 3;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    } else {
        std::memcpy(row + size_t(x) * 4, &v, 4);
    }
}

// Calls fn with the format as a compile-time constant; false for an unknown format.
template <class Fn>
inline bool WithFormat(uint32_t format, Fn&& fn) {
    switch (format) {
        case kBpp1: fn(std::integral_constant<uint32_t, kBpp1>{}); return true;
        case kBpp4: fn(std::integral_constant<uint32_t, kBpp4>{}); return true;
        case kBpp8: fn(std::integral_constant<uint32_t, kBpp8>{}); return true;
        case kBpp16: fn(std::integral_constant<uint32_t, kBpp16>{}); return true;
        case kBpp24: fn(std::integral_constant<uint32_t, kBpp24>{}); return true;
        case kBpp32: fn(std::integral_constant<uint32_t, kBpp32>{}); return true;
        default: return false;
    }
}

// Dithered destination values of count pixels into a row of format D, from pixel
// `first` on, source(i) giving the i-th source value: one bit a pixel eight pixels a
// byte (the bits before `first` in its byte are the caller's to mask), any other
// depth a pixel at a time.
template <uint32_t D, class Source>
inline void WriteDithered(uint8_t* out, int32_t first, int32_t count, PixelMap::RowDither dither, Source&& source) {
    if constexpr (D == kBpp1) {
        out += first >> 3;
        int bit = first & 7;
        unsigned acc = 0;
        for (int32_t i = 0; i < count; ++i) {
            acc |= (dither(source(i)) & 1u) << (7 - bit);
            if (++bit == 8) {
                *out++ = uint8_t(acc);
                acc = 0;
                bit = 0;
            }
        }
        if (bit) *out = uint8_t(acc);
    } else {
        for (int32_t i = 0; i < count; ++i) Write<D>(out, first + i, dither(source(i)));
    }
}

// The pixel value with every bit of a format's depth set.
inline uint32_t AllOnes(int bpp) { return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1; }

// A span of destination pixels [x0, x1) of one row as bytes: the first byte, the
// number of bytes and the bit position of x0 inside its byte (1 and 4 bits a
// pixel), with masks of the bits that belong to the span in the first and last byte.
struct Span {
    size_t first = 0, bytes = 0;
    int phase = 0;
    uint8_t headMask = 0xFF, tailMask = 0xFF;
};
Span SpanOf(int bpp, int32_t x0, int32_t x1);

// Writes `bytes` of a composed row into the destination row over a span,
// keeping the bits outside it.
void StoreSpan(uint8_t* dstRow, const Span& span, const uint8_t* composed);

// Scratch rows of one operation, in the destination's format and bit phase.
// Only bits inside the span are ever read back, so rows kept from an earlier
// operation need no clearing.
struct RowBuffers {
    std::vector<uint8_t> src, pat, mask, fore, back;
    void Reserve(size_t bytes) {
        for (auto* v : {&src, &pat, &mask, &fore, &back})
            if (v->size() < bytes + 8) v->resize(bytes + 8);
    }
};
// The calling thread's scratch rows, kept between operations (one operation
// at a time: the transfers call no other transfer while they hold them).
RowBuffers& ThreadRowBuffers();

// Composes a ROP4 over a span of a destination row and stores it there,
// keeping the row's bits outside the span: without a mask in place, else
// through the scratch rows.
void ComposeSpan(uint32_t rop4, uint8_t* dstRow, const Span& span, const uint8_t* src, const uint8_t* pat,
                 const uint8_t* mask, RowBuffers* buf);

// The widest vector instructions the transfers may use where they have a
// variant for them and the machine they run on has them (all unless limited);
// narrower variants, down to the baseline code, serve otherwise.
enum class VectorUnits { kNone, kSsse3, kAvx2 };
__attribute__((visibility("default"))) void LimitVectorUnits(VectorUnits widest);

// Copies nbits from bit srcBit of src to bit dstBit (0-7) of dst, MSB first;
// bits of dst outside them are left undefined.
void CopyBitRun(const uint8_t* src, uint64_t srcBit, uint8_t* dst, int dstBit, uint64_t nbits);

// What a ROP4 reads, and the destination's depth.
struct Operands {
    int bpp = 0;
    bool masked = false, src = false, pattern = false;
};
// Fills *use; false when the destination's format is unknown or an operand the
// ROP4 reads is missing or of the wrong format.
bool CheckOperands(const Pixels& dst, uint32_t rop4, const Pixels* src, const Pixels* mask, const Brush* brush,
                   Operands* use);

// Composes the result of a ROP4 over a span: with a mask the low ROP3 where the
// mask bits are set and the high one elsewhere. The pattern and source rows may
// be null when the ROP does not read them.
void ComposeRow(uint32_t rop4, const uint8_t* dst, const uint8_t* src, const uint8_t* pat, const uint8_t* mask,
                size_t bytes, uint8_t* out, uint8_t* scratch);

// Fills a span row (bytes at `phase`) with the brush's pixels of destination row y.
void PatternRow(const Brush* brush, int bpp, uint32_t format, int32_t y, int32_t x0, int32_t count, int phase,
                uint8_t* out);

}  // namespace plat::raster::detail
