// Text for the device: UTF-16 turned into the device's multibyte text, as the
// job name and the private escapes carry it.
#include <algorithm>
#include <iterator>

#include "render/gr_document.h"

namespace {

// Characters that have a byte of their own in 0x80-0x9F, by character.
struct CodeByte {
    WCHAR ch;
    uint8_t code;
};
constexpr CodeByte kHighBytes[] = {
    {0x0080, 0x80}, {0x0081, 0x81}, {0x008D, 0x8D}, {0x008E, 0x8E}, {0x008F, 0x8F}, {0x0090, 0x90},
    {0x009D, 0x9D}, {0x009E, 0x9E}, {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A},
    {0x0178, 0x9F}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98}, {0x2013, 0x96}, {0x2014, 0x97},
    {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84},
    {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B},
    {0x203A, 0x9B}, {0x2122, 0x99},
};
static_assert(std::size(kHighBytes) == 32);

// The device's code page is Shift-JIS: these bytes lead a two-byte character.
bool LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// One character through the engine's conversion (the system's ANSI code page).
ULONG EngineBytes(char* out, WCHAR ch) {
    char bytes[2] = {0, 0};
    ULONG written = 0;
    EngUnicodeToMultiByteN(bytes, 2, &written, &ch, sizeof ch);
    if (written > 2) written = 2;
    std::copy(bytes, bytes + written, out);
    return written;
}

}  // namespace

ULONG GrUnicodeToCodePage(char* output, const WCHAR* text, ULONG byteCount, ULONG mode) {
    if (!output || !text || mode != 0x80) return 0;
    ULONG at = 0;
    for (ULONG i = 0; i < byteCount / 2; ++i) {
        const WCHAR ch = text[i];
        if (ch < 0x80) {
            output[at++] = char(ch);
            continue;
        }
        if (ch >= 0xA0 && ch <= 0xFF) {
            at += EngineBytes(output + at, ch);
            continue;
        }
        const auto* found = std::lower_bound(std::begin(kHighBytes), std::end(kHighBytes), ch,
                                             [](const CodeByte& e, WCHAR c) { return e.ch < c; });
        if (found != std::end(kHighBytes) && found->ch == ch && !LeadByte(found->code)) {
            output[at++] = char(found->code);
            continue;
        }
        at += EngineBytes(output + at, ch);
    }
    return at;
}
