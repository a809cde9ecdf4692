// Integer trigonometry for rotated text and the device's multibyte text.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/gr_text.h"

namespace {

// 16384 x sin(i degrees), i = 0..90, cut to the integer below (the device's
// table: entry 21 is 5871), and 32767 x tan(i tenths of a degree), i = 0..449,
// rounded.
struct TrigTables {
    int32_t sine[91];
    int16_t tangent[450];
    TrigTables() {
        const double degree = std::acos(-1.0) / 180;
        // The small addend keeps exact results from being floored one too low: 16384 x sin 30
        // degrees can come out just under 8192 and would be stored as 8191.
        for (int i = 0; i <= 90; ++i) sine[i] = int32_t(std::floor(16384 * std::sin(i * degree) + 1e-6));
        for (int i = 0; i < 450; ++i) tangent[i] = int16_t(std::lround(32767 * std::tan(i * degree / 10)));
    }
};

// Built on the first call and shared from then on; the language makes the initialization of a
// local static happen once, even with several threads.
const TrigTables& Tables() {
    static const TrigTables tables;
    return tables;
}

// Odd quadrants read the table backwards and quadrants 2 and 3 are negative. For 210 degrees,
// quadrant 2 with rest 30 gives -8192. Only the two low bits of the quadrant count, so angles of
// 360 and more wrap round.
int32_t SineOfQuadrant(uint32_t quadrant, uint32_t rest) {
    const int32_t value = Tables().sine[quadrant & 1 ? 90 - rest : rest];
    return quadrant & 2 ? -value : value;
}

// Windows-1252 characters of 0x80-0x9F by character, with the identity pairs
// of the bytes that row leaves unassigned.
struct CodePair {
    uint8_t code;
    WCHAR character;
};
// Sorted by character, not by code, because RowByte searches it by halves; a new entry must keep
// that order.
constexpr CodePair kRow80[32] = {
    {0x80, 0x0080}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8E, 0x008E}, {0x8F, 0x008F}, {0x90, 0x0090},
    {0x9D, 0x009D}, {0x9E, 0x009E}, {0x8C, 0x0152}, {0x9C, 0x0153}, {0x8A, 0x0160}, {0x9A, 0x0161},
    {0x9F, 0x0178}, {0x83, 0x0192}, {0x88, 0x02C6}, {0x98, 0x02DC}, {0x96, 0x2013}, {0x97, 0x2014},
    {0x91, 0x2018}, {0x92, 0x2019}, {0x82, 0x201A}, {0x93, 0x201C}, {0x94, 0x201D}, {0x84, 0x201E},
    {0x86, 0x2020}, {0x87, 0x2021}, {0x95, 0x2022}, {0x85, 0x2026}, {0x89, 0x2030}, {0x8B, 0x2039},
    {0x9B, 0x203A}, {0x99, 0x2122},
};

bool ShiftJisLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The single byte of the 0x80 row for the character, or 0.
uint8_t RowByte(WCHAR c) {
    size_t low = 0, high = sizeof kRow80 / sizeof kRow80[0];
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (kRow80[mid].character == c) return kRow80[mid].code;
        if (kRow80[mid].character < c) low = mid + 1; else high = mid;
    }
    // No code in the table is 0, so 0 can stand for not found.
    return 0;
}

}  // namespace

uint32_t GrUnicodeToCodePage(char* output, uint32_t outputSize, const WCHAR* text, uint32_t byteCount, uint32_t mode) {
    if (!output || !text || mode != kGrToDeviceText) return 0;
    uint32_t written = 0;
    // An odd last byte is ignored.
    for (uint32_t i = 0; i < byteCount / 2; ++i) {
        WCHAR c = text[i];
        char bytes[2];
        ULONG length = 1;
        // The table has no characters from 0xA0 to 0xFF, so these skip the search and go to the
        // engine. A row byte is used only if it is no lead byte: U+0080 goes out as 0x80, whereas
        // U+2014 finds 0x97, a lead byte, and is left to the engine.
        const uint8_t row = c >= 0x80 && (c < 0xA0 || c >= 0x100) ? RowByte(c) : 0;
        if (c < 0x80) {
            bytes[0] = char(c);
        } else if (row && !ShiftJisLeadByte(row)) {
            bytes[0] = char(row);
        } else {
            // Zeroed before the call, so a conversion that fails without setting the length adds
            // nothing to the output.
            length = 0;
            EngUnicodeToMultiByteN(bytes, sizeof bytes, &length, &c, sizeof c);
        }
        // Since written never passes outputSize, the subtraction cannot wrap. With one byte left,
        // a double-byte character ends the loop and that byte stays unused.
        if (length > outputSize - written) break;
        for (ULONG k = 0; k < length; ++k) output[written++] = bytes[k];
    }
    return written;
}

int32_t GrHypot(int32_t a, int32_t b) {
    const int64_t x = std::llabs(int64_t(a)), y = std::llabs(int64_t(b));
    if (x == 0) return int32_t(y);
    if (y == 0) return int32_t(x);
    const int64_t big = x > y ? x : y, small = x > y ? y : x;
    const int64_t target = big * big + small * small;
    // The floating-point root is only an estimate; the loops below move it to the smallest integer
    // whose square reaches the target. For 1 and 1 the target is 2, the estimate 1, and the result
    // 2.
    int64_t r = int64_t(std::sqrt(double(target)));
    while (r * r < target) ++r;
    while (r > big && (r - 1) * (r - 1) >= target) --r;
    return int32_t(r);
}

int32_t GrSin16384(uint32_t degrees) { return SineOfQuadrant(degrees / 90, degrees % 90); }
// The cosine is the sine one quadrant further on: 0 degrees reads quadrant 1 with rest 0, which is
// sine[90], or 16384.
int32_t GrCos16384(uint32_t degrees) { return SineOfQuadrant(degrees / 90 + 1, degrees % 90); }

int32_t GrAngleDegrees(int32_t x32, int32_t y32) {
    const int32_t x = int16_t(x32), y = int16_t(y32);
    // The axes are settled here, so e and d below are both positive. The point (0, 0) gives 0.
    if (y == 0) return x < 0 ? 180 : 0;
    if (x == 0) return y < 0 ? -90 : 90;
    // Turns the point into the first quadrant: base is the angle where its quadrant starts, and e
    // and d are the sides along and across that direction. For x = -3, y = 4 this gives base 90, e
    // = 4, d = 3.
    int32_t base, e, d;
    if (x > 0 && y > 0) base = 0, e = x, d = y;
    else if (x < 0 && y > 0) base = 90, e = y, d = -x;
    else if (x > 0) base = -90, e = -y, d = x;
    else base = -180, e = -x, d = -y;
    if (e == d) return base + 45;
    // The lower limit of 1 matters when a side is 32768, from an input of -32768: 0x7FFF / 32768
    // is 0 and would wipe out both sides.
    const int32_t scale = std::max(1, std::min(0x7FFF / e, 0x7FFF / d));
    e *= scale;
    d *= scale;
    const int32_t t = MulDiv(std::min(e, d), 0x7FFF, std::max(e, d));
    int32_t i = 0;
    const int16_t* tangent = Tables().tangent;
    while (i + 1 < 450 && tangent[i + 1] < t) ++i;
    // The table ends below 45 degrees, so the smaller side was divided by the larger, and a
    // steeper angle is the complement. For x = 3, y = 4 the search stops at 368, the complement is
    // 532 tenths, and the result 53.
    const int32_t tenths = e >= d ? i : 900 - i;
    return base + (tenths + 5) / 10;
}
