// Brushes, colour transforms and the raster calls of the module: realised
// brush patterns, temporary engine bitmaps, and image transfers that become
// image records.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "platform/win32_ddi.h"
#include "platform/win32_gdi.h"
#include "platform/win32_icm.h"
#include "render/gr_pdev.h"

// Entry i of a colour translation (0 beyond its table); without a translation
// the index itself.
[[nodiscard]] uint32_t GrXlateEntry(XLATEOBJ* xlate, uint32_t i);

// ---- Brushes ----
// Bytes of the 32 x 32 pattern rows of the two forms.
constexpr uint32_t kGrTwoColourPatternBytes = 128;
constexpr uint32_t kGrColourPatternBytes = 3072;

// Realises a hatch (index 0-5) or a pattern surface into a RealizedBrush that
// the engine allocates and keeps with the brush.
[[nodiscard]] BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                                            XLATEOBJ* xlate, ULONG hatch);
// An 8- or 24-bit pattern that is not 8 x 8, scaled by the engine to a square of
// 4, 8, 16 or 32 pixels (by its width) and tiled into 32 rows of 96 bytes, top row
// first. 0 when it does not apply or the engine could not scale it.
[[nodiscard]] int GrScalePatternTo32(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate, uint8_t* out);
// 1 when the 64 pixels of 3 bytes hold at most two colours, with the first
// pixel's colour and the first other colour (0 when there is none) as engine
// colours.
[[nodiscard]] int GrTwoColourTest(const uint8_t* pixels, uint32_t colours[2]);

// ---- Colour transforms ----
// A transform the engine asked for, with the destination profile it was made
// towards; each lives until the engine deletes it or the PDEV goes.
struct GrColourTransform {
    GrColourTransform* next;
    HTRANSFORM transform;
    HPROFILE profile;
};
// A transform from the colour space towards the destination profile that the
// engine gives in memory; the source and target profiles are not used.
[[nodiscard]] HANDLE APIENTRY DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW colourSpace,
                                                         PVOID sourceProfile, ULONG sourceProfileSize,
                                                         PVOID destination, ULONG destinationSize,
                                                         PVOID targetProfile, ULONG targetProfileSize, DWORD reserved);
// Deletes the transform given and closes its profile; FALSE with
// ERROR_INVALID_HANDLE for a transform this PDEV did not make.
[[nodiscard]] BOOL APIENTRY DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE transform);
// Deletes every transform still kept (the PDEV goes).
void GrIcmDeleteAll(Pdev* pdev);
// Hands every transform of one PDEV to another (a reset: the engine goes on
// using them with the new PDEV and disables the old one). FALSE, with nothing
// moved, when the new PDEV's pool is short.
[[nodiscard]] BOOL GrIcmMoveAll(Pdev* from, Pdev* to);

// ---- Temporary bitmaps ----
// Bytes of one row of an engine bitmap, rounded up to 4.
[[nodiscard]] LONG GrRowBytes(ULONG format, LONG width);
// A top-down engine bitmap of the PDEV's device, locked; null when any step
// fails (nothing is left behind).
[[nodiscard]] SURFOBJ* GrCreateTempSurface(Pdev* pdev, LONG width, LONG height, ULONG format);
void GrDeleteTempSurface(SURFOBJ* surface);

// ---- Raster calls ----
[[nodiscard]] BOOL APIENTRY DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                      XLATEOBJ* xlate, RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint,
                                      BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
[[nodiscard]] BOOL APIENTRY DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                        RECTL* targetRect, POINTL* sourcePoint);
[[nodiscard]] BOOL APIENTRY DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                          XLATEOBJ* xlate, COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* targetRect,
                                          RECTL* sourceRect, POINTL* maskPoint, ULONG mode);
[[nodiscard]] BOOL APIENTRY DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                             XLATEOBJ* xlate, COLORADJUSTMENT* ca, POINTL* htOrigin,
                                             RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode,
                                             BRUSHOBJ* brush, ROP4 rop4);
// The copy core: the source from the source point onto the destination
// rectangle, one image record (also used for finished bands).
[[nodiscard]] BOOL GrCopyImage(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, POINTL* sourcePoint, RECTL* destination);
// Bits 16-23 of a ROP value (the ROP3 of SRCCOPY 0x00CC0020 is 0xCC).
constexpr uint8_t GrRopFromDword(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }
// 1 when a 32-bit surface has a pixel whose fourth byte is not 0xFF.
[[nodiscard]] int GrHasAlpha(const SURFOBJ* surface);
