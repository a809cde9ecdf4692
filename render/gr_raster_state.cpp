// State records of the raster calls, each written as the call asks.
#include "render/gr_raster_state.h"

namespace {

// Swaps the low and third bytes and drops the top one: 0x00112233 becomes 0x00332211.
uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

int GrRasterSetRop(Pdev* pdev, uint8_t rop3) { return GrRecRop(&pdev->stream, rop3) != nullptr; }

int GrRasterSetBackgroundMode(Pdev* pdev, uint8_t mode) {
    return GrRecBackgroundMode(&pdev->stream, mode) != nullptr;
}

int GrRasterSetBrushPattern(Pdev* pdev, const RealizedBrush* brush) {
    // Also 0 when the brush's kind or pattern data has no record form.
    return brush && GrRecBrushPattern(&pdev->stream, brush) != nullptr;
}

int GrRasterSetDrawColours(Pdev* pdev, const DrawColourState* state) {
    // Swapped in a copy, because swapping the caller's state in place would turn its colours back
    // on a second call.
    DrawColourState swapped = *state;
    swapped.firstColour = SwapRedBlue(state->firstColour);
    swapped.secondColour = SwapRedBlue(state->secondColour);
    if (swapped.penColour) swapped.penColour = SwapRedBlue(state->penColour);
    return GrRecColours(&pdev->stream, &swapped) != nullptr;
}

// Unlike the setters above, success is 0 here; a null or non-rectangular clip writes the reset
// record.
int GrRasterSetClip(Pdev* pdev, CLIPOBJ* clip) {
    if (clip && clip->iDComplexity == DC_RECT)
        return GrRecRectangle(&pdev->stream, &clip->rclBounds, nullptr, 5) ? 0 : -1;
    return GrRecClipReset(&pdev->stream) ? 0 : -1;
}

RealizedBrush* GrRasterResolveBrush(BRUSHOBJ* brush, POINTL* origin, RealizedBrush* scratch) {
    if (!brush) return nullptr;
    RealizedBrush* rb = scratch;
    if (brush->iSolidColor == 0xFFFFFFFF) {
        rb = static_cast<RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
        if (!rb) return nullptr;
        // This writes into the realisation the engine keeps, so the origin is set anew on each
        // call, and to 0 without a point.
        rb->originX = origin ? static_cast<uint8_t>(origin->x) : 0;
        rb->originY = origin ? static_cast<uint8_t>(origin->y) : 0;
    } else {
        *scratch = RealizedBrush{};
        // The result points to the caller's scratch, which must outlive its use.
        scratch->foreground = brush->iSolidColor;
        scratch->background = 0xFFFFFF;
    }
    rb->hostMatched = (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
    return rb;
}

uint8_t GrRasterPatternRop2(uint8_t rop3) {
    static const uint8_t kPatternRops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                             0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
    // Position plus one is the code: 0x5A at index 6 gives 7 (R2_XORPEN), leaving 0 free for no
    // match.
    for (uint8_t i = 0; i < 16; ++i)
        if (kPatternRops[i] == rop3) return static_cast<uint8_t>(i + 1);
    return 0;
}
