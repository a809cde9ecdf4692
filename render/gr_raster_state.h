// The drawing state that the raster calls write before their images and
// rectangles: raster operation, background mode, brush pattern, colours and
// clip, each as its record.
#pragma once

#include <cstdint>

#include "render/gr_pdev.h"

// 1 when the record was written, 0 when it could not be reserved.
[[nodiscard]] int GrRasterSetRop(Pdev* pdev, uint8_t rop3);
[[nodiscard]] int GrRasterSetBackgroundMode(Pdev* pdev, uint8_t mode);
// 0 for a null brush.
[[nodiscard]] int GrRasterSetBrushPattern(Pdev* pdev, const RealizedBrush* brush);
// Colours of the state given as engine colours (blue low); the record reads red
// first.
[[nodiscard]] int GrRasterSetDrawColours(Pdev* pdev, const DrawColourState* state);
// -1 when a needed record could not be written.
[[nodiscard]] int GrRasterSetClip(Pdev* pdev, CLIPOBJ* clip);
// The brush a call paints with: the engine's realised pattern brush, or the
// solid colour in `scratch`; origin from the low bytes of the origin point and
// the host-matched flag from the brush's colour type. Null without a brush or
// when the engine cannot realise it.
[[nodiscard]] RealizedBrush* GrRasterResolveBrush(BRUSHOBJ* brush, POINTL* origin, RealizedBrush* scratch);
// The ROP2 code (1-16) of a pattern-only ROP3, 0 for any other.
[[nodiscard]] uint8_t GrRasterPatternRop2(uint8_t rop3);
