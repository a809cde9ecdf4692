// The raster operations: each ROP3 code as a row function over packed bytes,
// composed under a mask into a ROP4.
#include <utility>

#include "platform/raster/raster_internal.h"

namespace plat::raster {

namespace {

// The eight minterms of a ROP3 code; the compiler folds each code's sum.
template <unsigned R>
inline uint64_t Rop(uint64_t p, uint64_t s, uint64_t d) {
    // Bit p*4 + s*2 + d of R holds the result for that combination of inputs. 0xCC has bits 2, 3,
    // 6 and 7 set, the four with s = 1, so its sum is s.
    uint64_t r = 0;
    if constexpr ((R & 0x01) != 0) r |= ~p & ~s & ~d;
    if constexpr ((R & 0x02) != 0) r |= ~p & ~s & d;
    if constexpr ((R & 0x04) != 0) r |= ~p & s & ~d;
    if constexpr ((R & 0x08) != 0) r |= ~p & s & d;
    if constexpr ((R & 0x10) != 0) r |= p & ~s & ~d;
    if constexpr ((R & 0x20) != 0) r |= p & ~s & d;
    if constexpr ((R & 0x40) != 0) r |= p & s & ~d;
    if constexpr ((R & 0x80) != 0) r |= p & s & d;
    return r;
}

inline uint64_t Load(const uint8_t* p) {
    uint64_t v = 0;
    // An absent operand reads as zero; memcpy lets the eight bytes start at any alignment.
    if (p) std::memcpy(&v, p, 8);
    return v;
}

using RowFn = void (*)(uint8_t* out, const uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n);

template <unsigned R>
void RopRow(uint8_t* out, const uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n) {
    size_t i = 0;
    // Each word is loaded whole before it is stored, so out may be exactly d, which ComposeSpan
    // relies on.
    for (; i + 8 <= n; i += 8) {
        const uint64_t r = Rop<R>(Load(p ? p + i : nullptr), Load(s ? s + i : nullptr), Load(d + i));
        std::memcpy(out + i, &r, 8);
    }
    // The complements set bits above the low byte, and the cast drops them.
    for (; i < n; ++i) out[i] = uint8_t(Rop<R>(p ? p[i] : 0, s ? s[i] : 0, d[i]));
}

template <size_t... I>
constexpr std::array<RowFn, 256> MakeRowTable(std::index_sequence<I...>) {
    // The pack expands in ascending order, so a table index is the ROP3 code itself.
    return {&RopRow<unsigned(I)>...};
}
constexpr std::array<RowFn, 256> kRows = MakeRowTable(std::make_index_sequence<256>{});

using WordFn = uint64_t (*)(uint64_t, uint64_t, uint64_t);
template <size_t... I>
constexpr std::array<WordFn, 256> MakeWordTable(std::index_sequence<I...>) {
    return {&Rop<unsigned(I)>...};
}
constexpr std::array<WordFn, 256> kWords = MakeWordTable(std::make_index_sequence<256>{});

}  // namespace

uint64_t ApplyRop3(uint8_t rop3, uint64_t p, uint64_t s, uint64_t d) { return kWords[rop3](p, s, d); }

namespace detail {

Span SpanOf(int bpp, int32_t x0, int32_t x1) {
    Span sp;
    // Widened to 64 bits before multiplying so that large coordinates do not overflow; x0 and x1
    // must not be negative. At 1 bpp, pixels [3, 13) give first 0, bytes 2, phase 3, headMask 0x1F
    // and tailMask 0xF8.
    const uint64_t b0 = uint64_t(x0) * unsigned(bpp), b1 = uint64_t(x1) * unsigned(bpp);
    sp.first = size_t(b0 >> 3);
    sp.bytes = size_t(((b1 + 7) >> 3) - sp.first);
    sp.phase = int(b0 & 7);
    sp.headMask = uint8_t(0xFFu >> sp.phase);
    const int tailBits = int(b1 & 7);
    sp.tailMask = tailBits ? uint8_t(0xFFu << (8 - tailBits)) : uint8_t(0xFF);
    // One byte is both head and tail, so both masks become their intersection: pixels [3, 5) at 1
    // bpp give 0x1F & 0xF8 = 0x18. An empty range inside a byte still counts one byte, but its
    // mask comes out 0 and nothing changes.
    if (sp.bytes == 1) {
        sp.headMask &= sp.tailMask;
        sp.tailMask = sp.headMask;
    }
    return sp;
}

// composed[0] belongs to byte span.first of the row, not to the row's start.
void StoreSpan(uint8_t* dstRow, const Span& span, const uint8_t* composed) {
    uint8_t* d = dstRow + span.first;
    if (span.bytes == 0) return;
    if (span.bytes == 1) {
        d[0] = uint8_t((d[0] & ~span.headMask) | (composed[0] & span.headMask));
        return;
    }
    d[0] = uint8_t((d[0] & ~span.headMask) | (composed[0] & span.headMask));
    if (span.bytes > 2) std::memmove(d + 1, composed + 1, span.bytes - 2);
    const size_t last = span.bytes - 1;
    d[last] = uint8_t((d[last] & ~span.tailMask) | (composed[last] & span.tailMask));
}

void ComposeRow(uint32_t rop4, const uint8_t* dst, const uint8_t* src, const uint8_t* pat, const uint8_t* mask,
                size_t bytes, uint8_t* out, uint8_t* scratch) {
    // The low byte applies where mask bits are 1, the next byte where they are 0.
    const uint8_t fore = uint8_t(rop4), back = uint8_t(rop4 >> 8);
    if (!mask || fore == back) {
        kRows[fore](out, dst, src, pat, bytes);
        return;
    }
    // A side that leaves the destination as it is (0xAA) is the destination itself.
    const bool keepBack = back == 0xAA, keepFore = fore == 0xAA;
    // With a mixing mask, out must be apart from dst: the fore row is written there before the
    // back row reads dst.
    if (!keepFore) kRows[fore](out, dst, src, pat, bytes);
    if (!keepBack) kRows[back](scratch, dst, src, pat, bytes);
    const uint8_t* f = keepFore ? dst : out;
    const uint8_t* b = keepBack ? dst : scratch;
    for (size_t i = 0; i < bytes; ++i) out[i] = uint8_t((f[i] & mask[i]) | (b[i] & ~mask[i]));
}

RowBuffers& ThreadRowBuffers() {
    // Buffers persist between calls, and all users on a thread share them, so contents last only
    // until the next use.
    thread_local RowBuffers buffers;
    return buffers;
}

void ComposeSpan(uint32_t rop4, uint8_t* dstRow, const Span& span, const uint8_t* src, const uint8_t* pat,
                 const uint8_t* mask, RowBuffers* buf) {
    if (span.bytes == 0) return;
    const uint8_t fore = uint8_t(rop4), back = uint8_t(rop4 >> 8);
    if (mask && fore != back) {
        // Only this path touches buf, whose fore and back must already hold span.bytes.
        ComposeRow(rop4, dstRow + span.first, src, pat, mask, span.bytes, buf->fore.data(), buf->back.data());
        StoreSpan(dstRow, span, buf->fore.data());
        return;
    }
    // Each byte is read before it is written, so the row composes onto itself;
    // the bits outside the span in the end bytes are put back.
    uint8_t* d = dstRow + span.first;
    const size_t last = span.bytes - 1;
    // Both end bytes are saved first because the row function overwrites them whole.
    const uint8_t head = d[0], tail = d[last];
    kRows[fore](d, d, src, pat, span.bytes);
    // In a one-byte span both merges hit the same byte with equal masks and saved values, so the
    // second changes nothing.
    d[last] = uint8_t((tail & ~span.tailMask) | (d[last] & span.tailMask));
    d[0] = uint8_t((head & ~span.headMask) | (d[0] & span.headMask));
}

}  // namespace detail

}  // namespace plat::raster
