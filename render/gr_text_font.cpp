// What every text path knows of a call's font: its metrics from the font's
// transform, the shared fields of the select record, and the page's
// font-select cache.
#include <cstring>

#include "render/gr_pdev.h"
#include "render/gr_text.h"

namespace {

// trunc(e x v x 10), then (+5) / 10 in integer arithmetic.
int32_t Scale(FLOATL e, int32_t v) { return (int32_t(double(e) * v * 10) + 5) / 10; }

// Name offsets count bytes from the start of the metrics. One that is not positive or lies at or
// beyond cjThis gives null, which ConvertName turns into an empty name.
const WCHAR* IfiName(const IFIMETRICS* ifi, PTRDIFF offset) {
    if (offset <= 0 || ULONG(offset) >= ifi->cjThis) return nullptr;
    return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + offset);
}

// At most 128 characters of the name into the zero-filled 260-byte field.
void ConvertName(char (&field)[260], const WCHAR* name) {
    std::memset(field, 0, sizeof field);
    if (!name) return;
    // 128 characters of at most two bytes each need 256 bytes, and the conversion may use 259, so
    // the last byte stays zero and the name is terminated.
    uint32_t n = 0;
    while (n < 128 && name[n]) ++n;
    (void)GrUnicodeToCodePage(field, sizeof field - 1, name, n * 2, kGrToDeviceText);
}

}  // namespace

// Sends each design-unit measure through the transform and takes the length of the resulting
// vector, so rotation does not change the sizes. Widths use the row eM11, eM12 and heights the row
// eM21, eM22. With 1000 units per em, eM11 0.0625 and eM12 0, Scale makes 625, then 630 / 10, and
// the em width is 63.
int GrComputeTextMetrics(FONTOBJ* font, const IFIMETRICS* ifi, GrTextMetrics* out) {
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
    XFORML x{};
    if (!xo || XFORMOBJ_iGetXform(xo, &x) == DDI_ERROR) return 0;
    out->emWidth = GrHypot(Scale(x.eM11, ifi->fwdUnitsPerEm), Scale(x.eM12, ifi->fwdUnitsPerEm));
    out->emHeight = GrHypot(Scale(x.eM21, ifi->fwdUnitsPerEm), Scale(x.eM22, ifi->fwdUnitsPerEm));
    out->ascent = GrHypot(Scale(x.eM21, ifi->fwdWinAscender), Scale(x.eM22, ifi->fwdWinAscender));
    out->descent = GrHypot(Scale(x.eM21, ifi->fwdWinDescender), Scale(x.eM22, ifi->fwdWinDescender));
    out->averageWidth = GrHypot(Scale(x.eM11, ifi->fwdAveCharWidth), Scale(x.eM12, ifi->fwdAveCharWidth));
    // GrAngleDegrees takes integers, so the fractions are scaled up first: 0.0625 becomes 312.
    // Only the ratio and the signs matter afterwards.
    const int32_t m11 = int32_t(double(x.eM11) * 5000), m12 = int32_t(double(x.eM12) * 5000);
    const int32_t m22 = int32_t(double(x.eM22) * 5000);
    const int32_t a = GrAngleDegrees(m11, m12);
    // Reverses the sense of the angle and brings it into 0 to 359: 90 becomes 270, -90 becomes 90,
    // and 0 and 180 stay.
    out->escapement = uint16_t(a > 0 ? 360 - a : -a);
    // A half turn makes both values negative and is not a mirror image. When either value is 0, as
    // in a quarter turn, the text counts as not mirrored.
    out->mirrored = (m11 > 0 && m22 < 0) || (m11 < 0 && m22 > 0);
    return 1;
}

// Leaves the kind alone; the select function that calls this has to set it.
void GrFillFontState(const STROBJ* string, const FONTOBJ* font, const IFIMETRICS* ifi, const GrTextMetrics& m,
                     FontSelectState* s) {
    s->italicSim = (font->flFontType & FO_SIM_ITALIC) ? 1 : 0;
    s->boldSim = s->boldSim2 = (font->flFontType & FO_SIM_BOLD) ? 1 : 0;
    s->vertical = (string->flAccel & SO_VERTICAL) ? 1 : 0;
    s->charset = ifi->jWinCharSet;
    s->pitchAndFamily = ifi->jWinPitchAndFamily;
    s->weight = ifi->usWinWeight;
    s->escapement = m.escapement;
    s->emHeight = uint16_t(m.emHeight);
    s->emWidth = uint16_t(m.emWidth);
    s->averageWidth = uint16_t(m.averageWidth);
    s->defaultChar = ifi->wcDefaultChar;
    // The text kind is part of the cache key, so one font used for characters and then for glyph
    // indices is selected again.
    s->textKind = (string->flAccel & SO_GLYPHINDEX_TEXTOUT) ? 3 : 2;
    ConvertName(s->familyName, IfiName(ifi, ifi->dpwszFamilyName));
    ConvertName(s->faceName, IfiName(ifi, ifi->dpwszFaceName));
}

int GrFontAlreadySelected(const Pdev* pdev, uint32_t fontId, uint8_t textKind) {
    return pdev->fontSelectValid && pdev->fontSelectId == fontId && pdev->fontSelectTextKind == textKind;
}

void GrRememberFont(Pdev* pdev, uint32_t fontId, uint8_t textKind) {
    pdev->fontSelectId = fontId;
    pdev->fontSelectTextKind = textKind;
    pdev->fontSelectValid = 1;
}

// The id and text kind stay behind, but GrFontAlreadySelected tests the flag first and so reports
// no match.
void GrForgetFont(Pdev* pdev) { pdev->fontSelectValid = 0; }
