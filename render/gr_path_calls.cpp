// The engine's path calls on a vector page: the state records the call needs
// (only those that changed), the clip, then one path record.
#include "render/gr_draw.h"
#include "render/gr_pdev.h"

namespace {

constexpr BOOL kDdiError = static_cast<BOOL>(DDI_ERROR);

bool IsPattern(const BRUSHOBJ* brush) { return brush && brush->iSolidColor == 0xFFFFFFFF; }

// The checks every path call starts with. Null ends the call with *result: an
// invalid PDEV, drawing switched off, or a stream that can no longer be written.
Pdev* Enter(SURFOBJ* surface, BOOL* result) {
    Pdev* pdev = GrPdevOf(surface);
    if (!GrCheckPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        *result = kDdiError;
        return nullptr;
    }
    if (pdev->skipDrawing) {
        *result = TRUE;
        return nullptr;
    }
    if (pdev->flags & kGrPdevAborted) {
        *result = FALSE;
        return nullptr;
    }
    return pdev;
}

// The brush of the call written as the device's brush; null when the engine
// cannot realise it or its record cannot be written.
RealizedBrush* SetBrush(Pdev* pdev, SURFOBJ* surface, BRUSHOBJ* brush, POINTL* origin) {
    RealizedBrush* realized = GrResolveBrush(pdev, surface, brush, origin);
    return realized && GrSetBrushPattern(pdev, realized) ? realized : nullptr;
}

BOOL NoMemory() {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return kDdiError;
}

bool SetMixAndClip(Pdev* pdev, uint8_t background, uint8_t foregroundMix, CLIPOBJ* clip) {
    return GrSetBackgroundMode(pdev, background) && GrSetRop(pdev, GrMixToRop3(foregroundMix)) &&
           GrSetClip(pdev, clip) != kGrClipFailed;
}

BOOL WritePath(Pdev* pdev, PATHOBJ* path, uint8_t mode) { return GrWritePath(pdev, path, mode) ? TRUE : FALSE; }

// A pattern pen is left to the engine.
BOOL Stroke(Pdev* pdev, SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
            POINTL* origin, LINEATTRS* attrs, MIX mix) {
    if (!path || !pen || !attrs || IsPattern(pen)) return FALSE;
    LineState line;
    if (!GrConvertLineAttributes(pdev, attrs, pen->iSolidColor, xform, &line, nullptr)) return FALSE;
    if (!GrEmitLineAttributes(pdev, &line)) return FALSE;
    const RealizedBrush* brush = SetBrush(pdev, surface, pen, origin);
    if (!brush) return NoMemory();
    DrawColourState colours{};
    GrSplitMix(pdev, mix, &colours, 0);
    if (!SetMixAndClip(pdev, colours.backgroundMode, colours.foregroundMix, clip)) return FALSE;
    colours.firstColour = pen->iSolidColor;
    colours.secondColour = 0xFFFFFF;
    colours.drawingKind = kGrDrawStroke;
    colours.hostMatched = brush->hostMatched;
    GrSwapStateColours(&colours);
    if (!GrSetDrawColours(pdev, &colours)) return FALSE;
    return WritePath(pdev, path, kGrPathStroke);
}

// A colour pattern paints both of its colours whatever the mix says.
BOOL Fill(Pdev* pdev, SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* fill, POINTL* origin, MIX mix,
          FLONG options) {
    if (!path) return FALSE;
    const RealizedBrush* brush = SetBrush(pdev, surface, fill, origin);
    if (!brush) return NoMemory();
    DrawColourState colours{};
    GrSplitMix(pdev, mix, &colours, 0);
    colours.firstColour = brush->foreground;
    colours.secondColour = brush->background;
    colours.drawingKind = kGrDrawFill;
    colours.hostMatched = brush->hostMatched;
    GrSwapStateColours(&colours);
    if (!GrSetDrawColours(pdev, &colours)) return FALSE;
    const uint8_t background = brush->kind == 3 ? uint8_t{kGrOpaque} : colours.backgroundMode;
    if (!SetMixAndClip(pdev, background, colours.foregroundMix, clip)) return FALSE;
    return WritePath(pdev, path, (options & FP_WINDINGMODE) ? kGrPathFillWinding : kGrPathFillAlternate);
}

}  // namespace

BOOL APIENTRY DrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
                            POINTL* origin, LINEATTRS* attrs, MIX mix) {
    BOOL result = FALSE;
    Pdev* pdev = Enter(surface, &result);
    if (!pdev) return result;
    return Stroke(pdev, surface, path, clip, xform, pen, origin, attrs, mix);
}

BOOL APIENTRY DrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* origin, MIX mix,
                          FLONG options) {
    BOOL result = FALSE;
    Pdev* pdev = Enter(surface, &result);
    if (!pdev) return result;
    return Fill(pdev, surface, path, clip, brush, origin, mix, options);
}

// With a pattern on either side the fill and the stroke go as two records.
// Whatever would refuse the stroke is found before the fill is written, so the
// engine, drawing the whole call itself, never paints the fill twice; a fill
// that fails ends the call with its own result.
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* pen,
                                   LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* origin, MIX fillMix, FLONG options) {
    BOOL result = FALSE;
    Pdev* pdev = Enter(surface, &result);
    if (!pdev) return result;
    if (!path || !pen || !fill || !attrs || IsPattern(pen)) return FALSE;
    LineState line;
    if (!GrConvertLineAttributes(pdev, attrs, pen->iSolidColor, xform, &line, nullptr)) return FALSE;
    if (IsPattern(fill)) {
        const BOOL filled = Fill(pdev, surface, path, clip, fill, origin, fillMix, options);
        if (filled != TRUE) return filled;
        return Stroke(pdev, surface, path, clip, xform, pen, origin, attrs, fillMix);
    }

    if (!GrEmitLineAttributes(pdev, &line)) return FALSE;
    const RealizedBrush* brush = SetBrush(pdev, surface, fill, origin);
    if (!brush) return NoMemory();
    DrawColourState colours{};
    GrSplitMix(pdev, fillMix, &colours, 1);
    const uint8_t background = brush->kind == 3 ? uint8_t{kGrOpaque} : colours.backgroundMode;
    if (!SetMixAndClip(pdev, background, colours.foregroundMix, clip)) return FALSE;
    colours.firstColour = brush->foreground;
    colours.secondColour = brush->background;
    colours.penColour = pen->iSolidColor;
    colours.drawingKind = kGrDrawStrokeAndFill;
    colours.hostMatched = brush->hostMatched;
    GrSwapStateColours(&colours);
    if (!GrSetDrawColours(pdev, &colours)) return FALSE;
    return WritePath(pdev, path,
                     (options & FP_WINDINGMODE) ? kGrPathStrokeFillWinding : kGrPathStrokeFillAlternate);
}
