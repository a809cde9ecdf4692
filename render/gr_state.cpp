// The drawing-state cache: raster operation, background mode, brush pattern and
// colours written only when they change on the page; the engine's MIX and ROP
// codes in the device's terms; brushes of the drawing calls.
#include "render/gr_draw.h"
#include "render/gr_pdev.h"

int GrSetRop(Pdev* pdev, uint32_t rop3) {
    GrDrawCache& c = pdev->drawCache;
    const auto code = static_cast<uint8_t>(rop3);
    if (c.ropValid && c.rop == code) return 1;
    if (!GrRecRop(&pdev->stream, code)) return 0;
    c.rop = code;
    c.ropValid = 1;
    return 1;
}

int GrSetBackgroundMode(Pdev* pdev, uint8_t mode) {
    GrDrawCache& c = pdev->drawCache;
    if (c.backgroundValid && c.background == mode) return 1;
    if (!GrRecBackgroundMode(&pdev->stream, mode)) return 0;
    c.background = mode;
    c.backgroundValid = 1;
    return 1;
}

// The device keeps no brush origin of its own, so an origin change alone
// writes nothing; a pattern is sent again for every call that paints with it.
int GrSetBrushPattern(Pdev* pdev, const RealizedBrush* brush) {
    if (!brush) return 0;
    GrDrawCache& c = pdev->drawCache;
    const bool write = !c.brushValid || brush->kind != 0 || c.brushKind != 0;
    if (write && !GrRecBrushPattern(&pdev->stream, brush)) return 0;
    c.brushKind = brush->kind;
    c.brushOriginX = brush->originX;
    c.brushOriginY = brush->originY;
    c.brushValid = 1;
    return 1;
}

// The pen colour counts only while the pen flag stays set; the host-matched
// flag is kept but never compared.
int GrSetDrawColours(Pdev* pdev, const DrawColourState* state) {
    if (!state) return 0;
    GrDrawCache& c = pdev->drawCache;
    const bool same = c.coloursValid && c.drawingKind == state->drawingKind &&
                      c.colourBackground == state->backgroundMode && c.colourHasPen == state->hasPenColour &&
                      c.firstColour == state->firstColour && c.secondColour == state->secondColour &&
                      (!state->hasPenColour || c.penColour == state->penColour);
    if (same) return 1;
    if (!GrRecColours(&pdev->stream, state)) return 0;
    c.drawingKind = state->drawingKind;
    c.colourBackground = state->backgroundMode;
    c.colourHasPen = state->hasPenColour;
    c.firstColour = state->firstColour;
    c.secondColour = state->secondColour;
    c.penColour = state->penColour;
    c.hostMatched = state->hostMatched;
    c.coloursValid = 1;
    return 1;
}

void GrResetDrawingCaches(Pdev* pdev) {
    GrDrawCache& c = pdev->drawCache;
    c.ropValid = c.backgroundValid = c.brushValid = c.coloursValid = c.lineValid = 0;
    if (pdev->clipCache) GrClipCacheInvalidate(pdev->clipCache);
}

RealizedBrush* GrResolveBrush(Pdev* pdev, SURFOBJ*, BRUSHOBJ* brush, const POINTL* origin) {
    if (!brush) return nullptr;
    RealizedBrush* realized = nullptr;
    if (brush->iSolidColor == 0xFFFFFFFF) {
        realized = static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
        if (!realized) return nullptr;
        realized->originX = origin ? static_cast<uint16_t>(origin->x & 0xFF) : 0;
        realized->originY = origin ? static_cast<uint16_t>(origin->y & 0xFF) : 0;
    } else {
        realized = &pdev->scratchBrush;
        realized->kind = 0;
        realized->originX = realized->originY = 0;
        realized->foreground = brush->iSolidColor;
        realized->background = 0xFFFFFF;
    }
    realized->hostMatched = (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
    return realized;
}

int GrSplitMix(Pdev*, MIX mix, DrawColourState* out, int hasPenColour) {
    constexpr uint32_t kR2Nop = 11;
    out->foregroundMix = static_cast<uint8_t>(mix);
    out->backgroundMode = ((mix >> 8) & 0xFF) == kR2Nop ? kGrTransparent : kGrOpaque;
    out->hasPenColour = hasPenColour == 1 ? 1 : 0;
    return 1;
}

uint8_t GrMixToRop3(uint32_t rop2) { return rop2 > 16 ? 0xCC : GrRop2ToRop3(rop2); }

// The sixteen pattern-only ROP3 codes, in ROP2 order 1 to 16.
MIX GrRop3ToMix(ROP4 rop4) {
    static const uint8_t kPatternRops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                             0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    auto rop2 = [](uint32_t rop3) -> MIX {
        for (MIX i = 0; i < 16; ++i)
            if (kPatternRops[i] == rop3) return i + 1;
        return 0;
    };
    return rop2(rop4 & 0xFF) | (rop2((rop4 >> 8) & 0xFF) << 8);
}

uint32_t GrSwapRedBlue(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void GrSwapStateColours(DrawColourState* state) {
    state->firstColour = GrSwapRedBlue(state->firstColour);
    state->secondColour = GrSwapRedBlue(state->secondColour);
    if (state->penColour) state->penColour = GrSwapRedBlue(state->penColour);
}
