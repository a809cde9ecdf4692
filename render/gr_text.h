// Text output: the device's multibyte form of wide text and the integer
// trigonometry of rotated text.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/win32.h"
#include "platform/win32_ddi.h"

// The one conversion mode: single bytes below 0x80, the Windows-1252 row where
// its byte is not a Shift-JIS lead byte, the engine's conversion otherwise.
constexpr uint32_t kGrToDeviceText = 0x80;

// Converts byteCount bytes of UTF-16 text into the device's multibyte text; the
// bytes written (no terminator). A character whose bytes do not fit the
// output's size ends the conversion, so a double-byte character is never cut.
// Modes other than kGrToDeviceText convert nothing.
[[nodiscard]] uint32_t GrUnicodeToCodePage(char* output, uint32_t outputSize, const WCHAR* text, uint32_t byteCount,
                                           uint32_t mode);

// The hypotenuse rounded up.
[[nodiscard]] int32_t GrHypot(int32_t a, int32_t b);
// 16384 x sin and cos of whole degrees n >= 0.
[[nodiscard]] int32_t GrSin16384(uint32_t degrees);
[[nodiscard]] int32_t GrCos16384(uint32_t degrees);
// atan2(y, x) in whole degrees, -180 < result <= 180, of x and y taken as
// 16-bit signed values.
[[nodiscard]] int32_t GrAngleDegrees(int32_t x, int32_t y);

struct Pdev;
struct FontSelectState;

// The metrics of one call's font in device pixels, from its transform.
struct GrTextMetrics {
    int32_t emWidth, emHeight;
    int32_t ascent, descent;
    int32_t averageWidth;
    uint16_t escapement;  // whole degrees 0-359, counter-clockwise on the page
    bool mirrored;
};
// 0 when the font has no transform.
[[nodiscard]] int GrComputeTextMetrics(FONTOBJ* font, const IFIMETRICS* ifi, GrTextMetrics* out);

// The parts of a font-select state every path fills alike: simulations,
// vertical, charset, pitch and family, weight, escapement, em sizes, average
// width, default character, text kind, and both names converted (at most 128
// characters, zero-filled fields).
void GrFillFontState(const STROBJ* string, const FONTOBJ* font, const IFIMETRICS* ifi, const GrTextMetrics& m,
                     FontSelectState* state);

// The font-select cache of the page: 1 when the font and text kind are the
// ones last selected, so that no select record is needed; GrRememberFont makes
// them the last selected once their record is written.
[[nodiscard]] int GrFontAlreadySelected(const Pdev* pdev, uint32_t fontId, uint8_t textKind);
void GrRememberFont(Pdev* pdev, uint32_t fontId, uint8_t textKind);
void GrForgetFont(Pdev* pdev);

// Glyph download: the font, then the glyphs of one string.
[[nodiscard]] int GrSelectDownloadFont(Pdev* pdev, STROBJ* string, FONTOBJ* font, const IFIMETRICS* ifi,
                                       const GrTextMetrics& m, FontSelectState* state);
[[nodiscard]] BOOL GrDownloadText(Pdev* pdev, FONTOBJ* font, STROBJ* string, const GrTextMetrics& m,
                                  FontSelectState* state);
[[nodiscard]] BOOL GrDownloadGlyphsPlaced(Pdev* pdev, FONTOBJ* font, STROBJ* string, int32_t ascent, bool cacheable,
                                          const FontSelectState* state);
[[nodiscard]] BOOL GrDownloadMissingGlyphs(Pdev* pdev, FONTOBJ* font, STROBJ* string, const FontSelectState* state);
// Missing glyphs, then one run; when the glyphs cannot be sent, the string goes
// as placed glyphs that are not kept, anchored by the ascent.
[[nodiscard]] BOOL GrDownloadGlyphRun(Pdev* pdev, FONTOBJ* font, STROBJ* string, int32_t ascent,
                                      const FontSelectState* state);

// Text by name: the device-font select (kind 2 by name, 4 as outlines), the
// text-string record and the character cells.
[[nodiscard]] int GrSelectDeviceFont(Pdev* pdev, STROBJ* string, FONTOBJ* font, const IFIMETRICS* ifi,
                                     const GrTextMetrics& m, FontSelectState* state);
[[nodiscard]] BOOL GrWriteTextString(Pdev* pdev, STROBJ* string, const GrTextMetrics& m, int32_t ascent,
                                     const FontSelectState* state);
// One cell record per character, at the positions given or the string's own.
[[nodiscard]] BOOL GrWriteCharCells(Pdev* pdev, STROBJ* string, const GrTextMetrics& m, int32_t ascent,
                                    const FontSelectState* state, const POINTL* positions);

// A converted font name that marks end-user-defined characters.
inline bool GrIsEudcName(const char* name) { return std::strcmp(name, "EUDC") == 0; }

// The code of the string's character at the index (a Unicode character, or a
// glyph index for glyph-index text); the fallback when the string has none.
inline uint16_t GrCharacterOf(const STROBJ* string, uint32_t index, uint16_t fallback) {
    return string->pwszOrg && index < string->cGlyphs ? string->pwszOrg[index] : fallback;
}

// Fixed pitch: the engine placed the glyphs by one shared advance.
inline bool GrIsFixedPitch(const STROBJ* string) {
    return (string->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && string->ulCharInc;
}

// A glyph's position: its own, or with fixed pitch the batch's first glyph's
// position moved by inBatch advances along x (horizontal strings) or y.
inline POINTL GrGlyphPosition(const STROBJ* string, const GLYPHPOS& glyph, uint32_t inBatch, const GLYPHPOS& first) {
    if (!GrIsFixedPitch(string)) return glyph.ptl;
    POINTL at = first.ptl;
    const LONG step = LONG(inBatch * string->ulCharInc);
    if (string->flAccel & SO_HORIZONTAL) at.x += step; else at.y += step;
    return at;
}

// Calls fn(glyph, index in the string, index in its batch, first glyph of the
// batch) for every glyph of the string, batch by batch; false when fn stops
// the walk or the enumeration fails.
template <class Fn>
bool GrForEachGlyph(STROBJ* string, Fn fn) {
    uint32_t index = 0;
    auto batch = [&](GLYPHPOS* glyphs, ULONG count) {
        for (ULONG i = 0; i < count; ++i, ++index)
            if (!fn(glyphs[i], index, uint32_t(i), glyphs[0])) return false;
        return true;
    };
    if (string->pgp) return batch(string->pgp, string->cGlyphs);
    STROBJ_vEnumStart(string);
    BOOL more;
    do {
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        more = STROBJ_bEnum(string, &count, &glyphs);
        if (ULONG(more) == DDI_ERROR) return false;
        if (count && glyphs && !batch(glyphs, count)) return false;
    } while (more);
    return true;
}

// One glyph-outline record per glyph, its points relative to the glyph's box.
[[nodiscard]] BOOL GrWriteGlyphOutlines(Pdev* pdev, FONTOBJ* font, STROBJ* string);
// The DDI's text entry: the string by font name, as downloaded glyphs or as
// outlines, with its opaque and extra rectangles.
BOOL APIENTRY DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                         BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
