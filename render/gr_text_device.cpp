// Text the device draws with its own fonts: the select record naming the
// font, then the characters as one text-string record or one cell each.
#include <cstdio>
#include <cstring>

#include "render/gr_pdev.h"
#include "render/gr_text.h"

namespace {

// DrvTextOut compares state.kind with 2 to choose the text-string record, so this value and that
// test must change together.
constexpr uint8_t kByName = 2;
constexpr uint8_t kOutlines = 4;

// The full-width letters D, F, G and the word for user-defined characters,
// in the device's Shift-JIS.
constexpr char kFullWidthDfg[] = "\x82\x63\x82\x65\x82\x66";
constexpr char kGaiji[] = "\x8A\x4F\x8E\x9A";

// The three name tests on one converted name.
void KindFromName(const Pdev* pdev, const char* name, uint8_t* kind) {
    // An EUDC name settles the kind by whether pdev->eudc is set. With it the result is outlines;
    // without it an outline choice made earlier is taken back. For example, kind 4 from the
    // embedding bits becomes 2 again when the family name is "EUDC" and eudc is 0.
    if (GrIsEudcName(name)) {
        if (pdev->eudc) *kind = kOutlines;
        else if (*kind == kOutlines) *kind = kByName;
    }
    // The length leaves out the terminator, so this matches names that begin with these six bytes,
    // while the test below finds its word anywhere in the name.
    if (*kind != kOutlines && std::strncmp(name, kFullWidthDfg, sizeof kFullWidthDfg - 1) == 0) *kind = kOutlines;
    if (pdev->eudc && std::strstr(name, kGaiji)) *kind = kOutlines;
}

// The range is the Basic Multilingual Plane's private use area, both ends included. Text without a
// character array counts as having none.
bool HasPrivateUseCharacter(const STROBJ* string) {
    if (!string->pwszOrg) return false;
    for (ULONG i = 0; i < string->cGlyphs; ++i)
        if (string->pwszOrg[i] >= 0xE000 && string->pwszOrg[i] <= 0xF8FF) return true;
    return false;
}

// "_" and the font id in lower-case hexadecimal after the name, inside its
// 260-byte field.
void AppendFontId(char (&field)[260], uint32_t fontId) {
    // An underscore, at most eight hexadecimal digits and the terminator need 10 bytes, so the
    // suffix is never cut.
    char suffix[16];
    const int n = std::snprintf(suffix, sizeof suffix, "_%x", fontId);
    const size_t length = strnlen(field, sizeof field);
    // The copy takes the terminator along, so the sum must stay below 260. A 255-byte name with id
    // 0x1a gets "_1a" and ends at 258; a 257-byte name would reach 260 and is left unchanged.
    if (n > 0 && length + size_t(n) < sizeof field) std::memcpy(field + length, suffix, size_t(n) + 1);
}

}  // namespace

// Fills the state, settles the kind through tests whose order matters, then writes a select record
// unless the page's cache already holds the font. The state is complete even when no record is
// written, because DrvTextOut goes on to read its kind and escapement. Returns 0 only when the
// record cannot be written.
int GrSelectDeviceFont(Pdev* pdev, STROBJ* string, FONTOBJ* font, const IFIMETRICS* ifi, const GrTextMetrics& m,
                       FontSelectState* state) {
    GrFillFontState(string, font, ifi, m, state);
    // Bit 0x0008 of fsType counts only below major version 6. A font with fsType 0x0008 goes as
    // outlines on version 5 and by name on version 6, unless a later test changes that.
    const USHORT embedding = pdev->osVersion.dwMajorVersion >= 6 ? 0x0004 : 0x000C;
    uint8_t kind = (ifi->fsType & embedding) ? kOutlines : kByName;
    if (m.mirrored) kind = kOutlines;
    KindFromName(pdev, state->familyName, &kind);
    KindFromName(pdev, state->faceName, &kind);
    // This comes after the name tests because they can turn outlines back into by name.
    // Glyph-index text carries indices instead of characters, so it must not go out by name.
    if (string->flAccel & SO_GLYPHINDEX_TEXTOUT) kind = kOutlines;

    bool eudcText = false;
    if (pdev->eudc) {
        if (HasPrivateUseCharacter(string)) {
            kind = kOutlines;
            eudcText = true;
        }
        if (GrIsEudcName(state->familyName) || GrIsEudcName(state->faceName)) eudcText = true;
    }
    state->kind = kind;
    const uint32_t fontId = font->iUniq;
    // Such text gets a select record of its own for each string, under names made distinct by the
    // font id. The cache is cleared before the write and not set again, so the next string cannot
    // take this font for the one it selected.
    if (eudcText && kind == kOutlines) {
        AppendFontId(state->familyName, fontId);
        AppendFontId(state->faceName, fontId);
        GrForgetFont(pdev);
        return GrRecFontSelect(&pdev->stream, state) ? 1 : 0;
    }
    if (GrFontAlreadySelected(pdev, fontId, state->textKind)) return 1;
    if (!GrRecFontSelect(&pdev->stream, state)) return 0;
    // Reached only once the record is written; after a failed write the cache still names the
    // earlier font.
    GrRememberFont(pdev, fontId, state->textKind);
    return 1;
}

// Steps from each glyph's origin to its cell corner by the ascent, turned by the escapement. At 0
// degrees sin is 0 and cos 16384, so the corner is (x, y - ascent); at 90 degrees it is (x -
// ascent, y). The shift by 14 removes the 16384 scale, and the 64-bit product keeps the
// multiplication from overflowing. The box itself is not turned: it stays emWidth by emHeight at
// any angle.
BOOL GrWriteCharCells(Pdev* pdev, STROBJ* string, const GrTextMetrics& m, int32_t ascent,
                      const FontSelectState* state, const POINTL* positions) {
    const int32_t sin = GrSin16384(state->escapement), cos = GrCos16384(state->escapement);
    auto cell = [&](const POINTL& at, uint32_t i) -> bool {
        RECTL box;
        box.left = at.x - LONG((int64_t(ascent) * sin) >> 14);
        box.top = at.y - LONG((int64_t(ascent) * cos) >> 14);
        box.right = box.left + m.emWidth;
        box.bottom = box.top + m.emHeight;
        const uint16_t ch = GrCharacterOf(string, i, 0);
        return GrRecCharCell(&pdev->stream, &box, box.left, box.top, ch) != nullptr;
    };
    // A caller that passes positions must supply one for each of the string's cGlyphs.
    if (positions) {
        for (ULONG i = 0; i < string->cGlyphs; ++i)
            if (!cell(positions[i], i)) return FALSE;
        return TRUE;
    }
    // Takes each glyph's own position without GrGlyphPosition; GrWriteTextString has already sent
    // fixed-pitch strings another way before it calls here.
    return GrForEachGlyph(string, [&](const GLYPHPOS& g, uint32_t i, uint32_t, const GLYPHPOS&) {
               return cell(g.ptl, i);
           })
               ? TRUE
               : FALSE;
}

// Picks the most compact form the layout allows: one record with a single shared advance for fixed
// pitch, one record with an advance per character for a straight horizontal or vertical line, and
// otherwise one cell per character.
BOOL GrWriteTextString(Pdev* pdev, STROBJ* string, const GrTextMetrics& m, int32_t ascent,
                       const FontSelectState* state) {
    const uint32_t count = string->cGlyphs;
    const auto* chars = reinterpret_cast<const uint16_t*>(string->pwszOrg);
    if (count && !chars) return FALSE;
    const RECTL& bg = string->rclBkGround;
    if (GrIsFixedPitch(string)) {
        int64_t advance = string->ulCharInc;
        // A reversed string runs against its axis, so a shared advance of 12 is sent as -12.
        if (string->flAccel & SO_REVERSED) advance = -advance;
        const int16_t one = int16_t(advance);
        return GrRecTextString(&pdev->stream, &bg, bg.left, bg.top, chars, &one, count, 1) ? TRUE : FALSE;
    }
    const bool vertical = (string->flAccel & SO_VERTICAL) != 0;
    // Rotated text and text with neither direction flag cannot be described by advances along one
    // axis. An empty string succeeds without a record.
    if (state->escapement != 0 || !(string->flAccel & (SO_HORIZONTAL | SO_VERTICAL)) || count == 0)
        return count ? GrWriteCharCells(pdev, string, m, ascent, state, nullptr) : TRUE;

    auto* positions = static_cast<POINTL*>(GrPoolAlloc(pdev->pool, sizeof(POINTL) * count));
    auto* advances = static_cast<int16_t*>(GrPoolAlloc(pdev->pool, sizeof(int16_t) * count));
    BOOL result = FALSE;
    if (!positions || !advances) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else {
        // Counts the positions really filled, which is why the walk's own result can be ignored.
        // The index check keeps an enumeration longer than cGlyphs from writing past the arrays.
        uint32_t seen = 0;
        GrForEachGlyph(string, [&](const GLYPHPOS& g, uint32_t i, uint32_t, const GLYPHPOS&) {
            if (i >= count) return false;
            positions[i] = g.ptl;
            seen = i + 1;
            return true;
        });
        bool even = seen == count;
        for (uint32_t i = 0; even && i < count; ++i) {
            // The last character has no successor to measure against, so its advance is 0.
            if (i + 1 == count) {
                advances[i] = 0;
                break;
            }
            const POINTL& a = positions[i];
            const POINTL& b = positions[i + 1];
            // Glyphs at x 100, 112 and 130 on one y give the advances 12, 18 and 0. If one of them
            // sits a pixel off that line, the whole string goes as cells.
            const int64_t step = vertical ? int64_t(b.y) - a.y : int64_t(b.x) - a.x;
            const bool aligned = vertical ? a.x == b.x : a.y == b.y;
            if (!aligned || step >= 0x10000 || step <= -0x10000) even = false;
            else advances[i] = int16_t(step);
        }
        if (even) {
            const LONG x = seen ? positions[0].x : bg.left;
            const LONG y = seen ? positions[0].y - ascent : bg.top;
            result = GrRecTextString(&pdev->stream, &bg, x, y, chars, advances, count, count) ? TRUE : FALSE;
        } else {
            // An incomplete array is not handed on; the null makes GrWriteCharCells enumerate the
            // glyphs itself.
            result = GrWriteCharCells(pdev, string, m, ascent, state, seen == count ? positions : nullptr);
        }
    }
    GrPoolFree(pdev->pool, advances);
    GrPoolFree(pdev->pool, positions);
    return result;
}
