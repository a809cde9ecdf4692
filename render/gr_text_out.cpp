// Text output on a vector page: the clip, the opaque box, the text colours,
// then the text by name, as outlines or as downloaded glyphs, and the
// underline and strike-out boxes.
#include "render/gr_draw.h"
#include "render/gr_pdev.h"
#include "render/gr_text.h"

namespace {

// The value iSolidColor holds when a brush is a pattern and has no single colour.
constexpr uint32_t kPatternColour = 0xFFFFFFFF;
constexpr uint32_t kPrintMethodImage = 5;

// Only a zero width or height counts as empty. DrvTextOut also relies on this to find the end of
// the extra rectangles.
bool IsEmpty(const RECTL& r) { return r.left == r.right || r.top == r.bottom; }

// The colour state of text painted with the brush: a pattern's two colours
// with an opaque background, or the solid colour over a transparent one.
bool SetTextColours(Pdev* pdev, MIX mix, const BRUSHOBJ* brush, const RealizedBrush* realized) {
    DrawColourState colours{};
    GrSplitMix(pdev, mix, &colours, 0);
    // A pattern takes its colours from the realized brush, or white for both when there is none. A
    // solid brush carries its colour itself and needs no realization here.
    if (brush->iSolidColor == kPatternColour) {
        colours.backgroundMode = kGrOpaque;
        colours.firstColour = realized ? realized->foreground : 0xFFFFFF;
        colours.secondColour = realized ? realized->background : 0xFFFFFF;
    } else {
        colours.backgroundMode = kGrTransparent;
        colours.firstColour = brush->iSolidColor;
        colours.secondColour = 0xFFFFFF;
    }
    colours.drawingKind = kGrDrawText;
    colours.hostMatched = realized ? realized->hostMatched : 0;
    GrSwapStateColours(&colours);
    // The calls stop at the first that fails, so a false result can leave part of the state
    // already changed.
    return GrSetDrawColours(pdev, &colours) && GrSetBackgroundMode(pdev, colours.backgroundMode) &&
           GrSetRop(pdev, GrMixToRop3(colours.foregroundMix));
}

bool FillRect(Pdev* pdev, const RECTL* rect) { return GrRecRectangle(&pdev->stream, rect, nullptr, 1) != nullptr; }

// Any one of the three conditions leads to the device-font select; glyph download needs all of
// them to be absent.
bool DevicePath(const Pdev* pdev) {
    return !pdev->glyphDownload || pdev->printMethod == kPrintMethodImage || pdev->apiUse;
}

}  // namespace

// Fetches, converts and writes one glyph at a time. A glyph without a path, a failed allocation or
// a failed record ends the walk and makes the result FALSE; records already written stay in the
// stream.
BOOL GrWriteGlyphOutlines(Pdev* pdev, FONTOBJ* font, STROBJ* string) {
    return GrForEachGlyph(string, [&](const GLYPHPOS& g, uint32_t index, uint32_t inBatch, const GLYPHPOS& first) {
        HGLYPH hg = g.hg;
        GLYPHDATA* data = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &hg, reinterpret_cast<void**>(&data)) != 1 || !data ||
            !data->gdf.ppo)
            return false;
        PATHOBJ* path = data->gdf.ppo;
        RECTFX bounds{};
        PATHOBJ_vGetBounds(path, &bounds);
        // With fixed pitch the position has to be worked out from the batch's first glyph, which
        // is why g.ptl is not read directly.
        const POINTL at = GrGlyphPosition(string, g, inBatch, first);
        RECTL box;
        // Path bounds are 28.4 fixed point, so the shift by 4 gives whole pixels, rounded down.
        // The size is shifted separately from the corner: xLeft 40 and xRight 196 give an offset
        // of 2 and a width of 156 >> 4 = 9.
        box.left = at.x + (bounds.xLeft >> 4);
        box.top = at.y + (bounds.yTop >> 4);
        box.right = box.left + ((bounds.xRight - bounds.xLeft) >> 4);
        box.bottom = box.top + ((bounds.yBottom - bounds.yTop) >> 4);
        uint32_t capacity = 0;
        void* buffer = GrAllocOutlineBuffer(pdev, path, &capacity);
        if (!buffer) return false;
        int closed = 0;
        // The negated bounds move the glyph's top left corner to the origin, which makes the
        // points relative to the box.
        const uint32_t length =
            GrWriteOutlinePoints(pdev, path, &closed, buffer, capacity, -bounds.xLeft, -bounds.yTop);
        const uint16_t ch = GrCharacterOf(string, index, uint16_t(hg));
        // A length of 0 writes no record and still counts as success, so the walk goes on to the
        // next glyph.
        const bool written = !length || GrRecGlyphOutline(&pdev->stream, &box, box.left, box.top, ch, buffer, length);
        GrPoolFree(pdev->pool, buffer);
        return written;
    }) ? TRUE : FALSE;
}

// Checks the call, hands banded pages to the engine, and otherwise writes in painting order: clip,
// opaque box, text, extra rectangles. Each step that fails returns FALSE at once, with the earlier
// records already in the stream.
BOOL APIENTRY DrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                         BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
    Pdev* pdev = GrPdevOf(surface);
    const IFIMETRICS* ifi = font ? FONTOBJ_pifi(font) : nullptr;
    if (!string || !GrCheckPdev(pdev) || !ifi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Tested before the abort flag, so a PDEV with both set reports success.
    if (pdev->skipDrawing) return TRUE;
    if (pdev->flags & kGrPdevAborted) return FALSE;
    // The engine draws the text into the band bitmap, which later goes out as an image, so no
    // clip, colour or font record is written here. A null origin is replaced by (0, 0).
    if (pdev->banded) {
        POINTL zero{0, 0};
        return EngTextOut(surface, string, font, clip, extra, opaque, foreground, opaqueBrush, origin ? origin : &zero,
                          mix);
    }
    if (GrSetClip(pdev, clip) == kGrClipFailed) return FALSE;

    // The box goes first so that the text lands on top of it. Its colours are replaced by the
    // foreground's below.
    if (opaqueBrush && opaque && !IsEmpty(*opaque)) {
        const RealizedBrush* realized = GrResolveBrush(pdev, surface, opaqueBrush, origin);
        if (!SetTextColours(pdev, mix, opaqueBrush, realized) || !FillRect(pdev, opaque)) return FALSE;
    }
    if (!foreground) return FALSE;
    const RealizedBrush* realized = GrResolveBrush(pdev, surface, foreground, origin);
    // Unlike the opaque brush, the foreground must have a realization, even for a solid colour,
    // because its pattern is set as well.
    if (!realized || !GrSetBrushPattern(pdev, realized) || !SetTextColours(pdev, mix, foreground, realized))
        return FALSE;

    GrTextMetrics m{};
    if (!GrComputeTextMetrics(font, ifi, &m)) return FALSE;
    FontSelectState state{};
    BOOL sent;
    // Both select functions receive a zeroed state, and the kind found there afterwards decides
    // the output: 2 goes as a text string on either path, and anything else as outlines here or as
    // downloaded glyphs below.
    if (DevicePath(pdev)) {
        if (!GrSelectDeviceFont(pdev, string, font, ifi, m, &state)) return FALSE;
        sent = state.kind == 2 ? GrWriteTextString(pdev, string, m, m.ascent, &state)
                               : GrWriteGlyphOutlines(pdev, font, string);
    } else {
        if (!GrSelectDownloadFont(pdev, string, font, ifi, m, &state)) return FALSE;
        sent = state.kind == 2 ? GrWriteTextString(pdev, string, m, m.ascent, &state)
                               : GrDownloadText(pdev, font, string, m, &state);
    }
    if (!sent) return FALSE;
    // The array carries no count; an empty rectangle ends it. The boxes are filled without setting
    // colours again, so the foreground must have been set up before.
    for (RECTL* r = extra; r && !IsEmpty(*r); ++r)
        if (!FillRect(pdev, r)) return FALSE;
    return TRUE;
}
