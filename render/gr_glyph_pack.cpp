// The run-length code of glyph bitmaps. Tokens over the bytes in order: a
// control byte (bit 7 repeat or literal, bits 3-6 zero bytes skipped before the
// run, bits 0-2 the length code), the skip and length extensions when their
// fields are full, then the data. Zero bytes at the end are not coded; the
// device pads the glyph to its rows.
#include "render/gr_glyphs.h"

namespace {

constexpr uint32_t kSkipField = 15;
constexpr uint32_t kLengthField = 7;

// Output bounded by its size: any write beyond it marks the packing failed.
struct Packed {
    uint8_t* out;
    uint32_t size;
    uint32_t length = 0;
    bool full = false;

    void Put(uint8_t byte) {
        if (length >= size) {
            full = true;
            return;
        }
        out[length++] = byte;
    }
    // The extension of a full field: 255 for every whole 255, then the rest.
    void Extension(uint32_t rest) {
        for (; rest >= 255 && !full; rest -= 255) Put(255);
        Put(static_cast<uint8_t>(rest));
    }
    void Token(bool repeat, uint32_t skip, uint32_t code) {
        const uint32_t skipField = skip < kSkipField ? skip : kSkipField;
        const uint32_t codeField = code < kLengthField ? code : kLengthField;
        Put(static_cast<uint8_t>((repeat ? 0x80 : 0) | skipField << 3 | codeField));
        if (skipField == kSkipField) Extension(skip - kSkipField);
        if (codeField == kLengthField) Extension(code - kLengthField);
    }
};

// Where a literal that reached position j stops before it: a zero byte, four
// equal bytes, or three equal non-zero bytes followed by a zero.
bool LiteralEndsBefore(const uint8_t* in, uint64_t n, uint64_t j) {
    if (in[j] == 0) return true;
    if (j + 3 >= n || in[j + 1] != in[j] || in[j + 2] != in[j]) return false;
    return in[j + 3] == in[j] || in[j + 3] == 0;
}

}  // namespace

uint32_t GrPackGlyph(const Pdev*, const uint8_t* bitmap, uint8_t* output, uint32_t outputSize, uint32_t rows,
                     uint32_t rowBytes) {
    if (!bitmap || !output) return 0;
    const uint64_t n = uint64_t(rows) * rowBytes;
    Packed packed{output, outputSize < kGrMaxPackedGlyph ? outputSize : kGrMaxPackedGlyph};
    uint64_t pos = 0;
    while (!packed.full) {
        const uint64_t zeroStart = pos;
        while (pos < n && bitmap[pos] == 0) ++pos;
        if (pos == n) break;
        const uint64_t skip = pos - zeroStart;
        if (skip > UINT32_MAX) return 0;
        const uint8_t b = bitmap[pos];
        uint64_t end = pos + 1;
        while (end < n && bitmap[end] == b) ++end;
        const bool repeat = end - pos >= 3;
        if (!repeat) {
            end = pos + 1;
            while (end < n && !LiteralEndsBefore(bitmap, n, end)) ++end;
        }
        const uint64_t run = end - pos;
        if (run > UINT32_MAX) return 0;
        packed.Token(repeat, uint32_t(skip), uint32_t(repeat ? run - 2 : run - 1));
        if (repeat) {
            packed.Put(b);
        } else {
            for (uint64_t i = pos; i < end && !packed.full; ++i) packed.Put(bitmap[i]);
        }
        pos = end;
    }
    return packed.full ? 0 : packed.length;
}
