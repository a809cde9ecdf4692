// The engine's raster services on engine bitmaps: bit-block transfers, copies
// and stretches through colour translations, clipped by the call's clip.
#include <algorithm>
#include <cstdio>

#include "platform/ddi/ddi_internal.h"

namespace plat::eng {

namespace {

// MapOf asks this of the source format, because a pixel value of these formats is small enough to
// index a translation's table. Direct colour values are not, so they go through the palettes
// instead.
bool IsIndexed(ULONG format) { return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP; }

// The standard hatch styles, 8 x 8, most significant bit leftmost.
const uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Log form of a translation: its flags in hex, then its entry count, so flags 1 with 16 entries
// read "0x1/16".
std::string XlateWord(XLATEOBJ* x) {
    if (!x) return "none";
    char buf[48];
    snprintf(buf, sizeof buf, "0x%X/%u", x->flXlate, x->cEntries);
    return buf;
}

// The first eight fields print as unsigned and the last four as signed, since contrast,
// brightness, colourfulness and tint can be negative.
std::string CaWord(const COLORADJUSTMENT* ca) {
    if (!ca) return "none";
    char buf[128];
    snprintf(buf, sizeof buf, "%u,%u,%u,%u,%u,%u,%u,%u,%d,%d,%d,%d", ca->caSize, ca->caFlags, ca->caIlluminantIndex,
             ca->caRedGamma, ca->caGreenGamma, ca->caBlueGamma, ca->caReferenceBlack, ca->caReferenceWhite,
             ca->caContrast, ca->caBrightness, ca->caColorfulness, ca->caRedGreenTint);
    return buf;
}

// Uses the same test as BrushPixels: iSolidColor 0xFFFFFFFF means the brush has no single colour
// and needs a pattern. A value such as 0xFF is logged as "0xFF".
std::string BrushWord(BRUSHOBJ* b) {
    if (!b) return "none";
    if (b->iSolidColor != 0xFFFFFFFF) {
        char buf[24];
        snprintf(buf, sizeof buf, "0x%X", b->iSolidColor);
        return buf;
    }
    return "pattern";
}

// Everything a transfer needs from its engine objects, kept alive for the call.
struct Operands {
    raster::Pixels dst, src, mask, pattern;
    Translation xlate;
    raster::Brush brush;
    std::vector<uint8_t> patternBits;
    std::vector<raster::Rect> clip;
};

// Reads the operands of a transfer; false (with the last error) when one of them
// is not an engine bitmap the call can use.
bool Gather(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, BRUSHOBJ* brush,
            POINTL* brushOrigin, uint32_t rop4, const POINTL& halftoneOrigin, Operands* op) {
    // An address that is not a registered surface is replaced by null rather than followed. The
    // scan0 test below also turns away device surfaces, which have no pixels here.
    op->dst = PixelsOf(SurfaceOf(dst) ? dst : nullptr);
    if (!op->dst.scan0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The low byte of the ROP4 applies where the mask is 1, the next byte where it is 0. 0xAACC
    // gives fore 0xCC (copy) and back 0xAA (keep). With equal bytes, as in 0xCCCC, the mask cannot
    // matter and is not looked at.
    const uint8_t fore = uint8_t(rop4), back = uint8_t(rop4 >> 8);
    const bool masked = fore != back;
    // The source is checked only when a ROP in use reads it, so a pattern fill such as 0xF0F0 may
    // come with a null source. The back ROP counts only when a mask selects it.
    if (raster::RopUsesSource(fore) || (masked && raster::RopUsesSource(back))) {
        op->src = PixelsOf(SurfaceOf(src) ? src : nullptr);
        if (!op->src.scan0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // The map is built inside op because it relies on the palettes stored beside it, which
        // must live as long as the transfer.
        MapOf(src, dst, xlate, &op->xlate, &halftoneOrigin);
    }
    if (masked) {
        op->mask = PixelsOf(SurfaceOf(mask) ? mask : nullptr);
        if (!op->mask.scan0 || op->mask.format != raster::kBpp1) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    // BrushPixels leaves op->brush pointing at op->pattern, whose bits lie in op->patternBits.
    // Once filled, the operands must therefore stay where they are: a copy would still point into
    // the first object.
    if (raster::RopUsesPattern(fore) || (masked && raster::RopUsesPattern(back))) {
        if (!brush || !BrushPixels(brush, dst, &op->brush, &op->patternBits, &op->pattern)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (brushOrigin) {
            op->brush.originX = brushOrigin->x;
            op->brush.originY = brushOrigin->y;
        }
    }
    // An empty clip list is not a failure. The callers then loop over nothing and report success.
    op->clip = RasterClip(clip, dst);
    return true;
}

// Puts the edges in rising order: left 10 and right 2 become 2 and 10. Transfer uses it for its
// destination; StretchTransfer passes its edges on as given.
raster::Rect Ordered(const RECTL& r) {
    return raster::Rect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                        std::max(r.top, r.bottom)};
}

// Common path of EngBitBlt and EngCopyBits: Gather checks and converts the operands, then one
// raster description is run once per clip rectangle.
BOOL Transfer(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
              POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
    Operands op;
    // The null test comes first so that Gather is not run for nothing. Gather sets its own last
    // error, so only the null rectangle needs one here.
    if (!dstRect || !Gather(dst, src, mask, clip, xlate, brush, brushOrigin, rop4, POINTL{0, 0}, &op)) {
        if (!dstRect) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    raster::Blt b;
    b.dst = Ordered(*dstRect);
    // Decided by what Gather filled in, not by the caller's pointer: a source that the ROP does
    // not read is dropped here.
    b.src = op.src.scan0 ? &op.src : nullptr;
    b.srcX = srcPoint ? srcPoint->x : 0;
    b.srcY = srcPoint ? srcPoint->y : 0;
    b.map = &op.xlate.map;
    b.mask = op.mask.scan0 ? &op.mask : nullptr;
    b.maskX = maskPoint ? maskPoint->x : 0;
    b.maskY = maskPoint ? maskPoint->y : 0;
    b.brush = &op.brush;
    b.rop4 = rop4 & 0xFFFF;
    // The same description serves each rectangle; only the clip changes. If one fails, the
    // rectangles before it have already been drawn and stay so.
    for (const raster::Rect& r : op.clip)
        if (!raster::BitBlt(op.dst, b, r)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    return TRUE;
}

// Stretching counterpart of Transfer. It also needs a source rectangle and a mode from
// BLACKONWHITE to HALFTONE, and it hands Gather the caller's halftone origin, or (0, 0) when there
// is none.
BOOL StretchTransfer(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, POINTL* htOrigin,
                     RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush,
                     POINTL* brushOrigin, DWORD rop4) {
    if (!dstRect || !srcRect || mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Operands op;
    if (!Gather(dst, src, mask, clip, xlate, brush, brushOrigin, rop4, htOrigin ? *htOrigin : POINTL{0, 0}, &op))
        return FALSE;
    raster::Stretch s;
    // Edges are copied without ordering, so a reversed rectangle reaches the stretch still
    // reversed.
    s.dst = raster::Rect{dstRect->left, dstRect->top, dstRect->right, dstRect->bottom};
    s.srcRect = raster::Rect{srcRect->left, srcRect->top, srcRect->right, srcRect->bottom};
    s.src = op.src.scan0 ? &op.src : nullptr;
    s.map = &op.xlate.map;
    s.mask = op.mask.scan0 ? &op.mask : nullptr;
    s.maskX = maskPoint ? maskPoint->x : 0;
    s.maskY = maskPoint ? maskPoint->y : 0;
    s.brush = &op.brush;
    s.rop4 = rop4 & 0xFFFF;
    for (const raster::Rect& r : op.clip)
        if (!raster::StretchBlt(op.dst, s, r)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    return TRUE;
}

}  // namespace

// Picks the map in a fixed order: unchanged values, then dithering to one bit, then the
// translation's table, then colour conversion through the palettes. An early return leaves
// out->map as it was constructed, which stands for values carried over.
void MapOf(const SURFOBJ* src, const SURFOBJ* dst, XLATEOBJ* xlate, Translation* out,
           const POINTL* halftoneOrigin) {
    const ULONG sf = src->iBitmapFormat, df = dst->iBitmapFormat;
    bool table = false;
    if (xlate) {
        if (xlate->flXlate & XO_TRIVIAL) return;  // values carry over
        // A table needs an indexed source, a pointer and at least one entry. Otherwise the
        // translation helps only through the palettes of its engine object.
        table = IsIndexed(sf) && xlate->pulXlate && xlate->cEntries;
        if (Xlate* x = Xlates().Find(xlate)) {
            out->src = x->req.src;
            out->dst = x->req.dst;
        }
    } else if (sf == df) {
        // Without a translation, equal formats copy raw values, even if the two surfaces have
        // different palettes.
        return;
    } else {
        SurfacePalette(src, &out->src);
        SurfacePalette(dst, &out->dst);
    }
    // Colours reduced to one bit are dithered where the source's colours are
    // known (a table alone tells only the destination values).
    if (halftoneOrigin && df == BMF_1BPP && sf != BMF_1BPP &&
        (!table || (out->src.mode == PAL_INDEXED && !out->src.colours.empty()))) {
        // Works on a copy, so out->dst changes only if dithering really goes ahead. Two colours
        // are the minimum, as the pattern chooses between them; with fewer, control falls through
        // to the table or the colour conversion.
        PaletteInfo two = out->dst;
        if (two.colours.empty()) SurfacePalette(dst, &two);
        if (two.mode == PAL_INDEXED && two.colours.size() >= 2) {
            out->dst = std::move(two);
            Device dev;
            const Surface* s = SurfaceOf(dst);
            // The pattern size comes from the device associated with the destination, or from a
            // default Device when there is none.
            const ULONG pattern = s && s->hdev && DeviceOf(s->hdev, &dev) ? dev.htPatternSize : Device{}.htPatternSize;
            // Codes come in pairs, plain and _M, that share a cell size: 0 and 1 give 2, 2 and 3
            // give 4, up to 14 and 15 giving 16. Larger codes fall back to 8.
            const int size = pattern <= HT_PATSIZE_16x16_M ? int(pattern / 2) * 2 + 2 : 8;
            out->map = raster::PixelMap::Halftone(sf, ModelOf(out->src), ModelOf(out->dst), size, halftoneOrigin->x,
                                                  halftoneOrigin->y);
            return;
        }
    }
    if (table) {
        out->map = raster::PixelMap::Table(xlate->pulXlate, xlate->cEntries);
        return;
    }
    out->map = raster::PixelMap::Colours(sf, ModelOf(out->src), df, ModelOf(out->dst));
}

// For a pattern, out keeps the pointer to the caller's pattern object, and that object points into
// storage. Both must outlive out, and storage must not be resized meanwhile.
bool BrushPixels(BRUSHOBJ* brush, const SURFOBJ* dst, raster::Brush* out, std::vector<uint8_t>* storage,
                 raster::Pixels* pattern) {
    if (brush->iSolidColor != 0xFFFFFFFF) {
        out->solid = brush->iSolidColor;
        return true;
    }
    Brush* b = Brushes().Find(brush);
    if (!b) return false;
    const BrushRequest& req = b->req;
    const ULONG format = dst->iBitmapFormat;
    int32_t w, h;
    // A valid hatch number takes precedence over a pattern surface. A brush with neither cannot be
    // drawn and fails.
    if (req.hatch < HS_DDI_MAX) {
        w = h = 8;
    } else if (req.patternSurface && SurfaceOf(req.patternSurface)) {
        w = req.patternSurface->sizlBitmap.cx;
        h = req.patternSurface->sizlBitmap.cy;
    } else {
        return false;
    }
    const size_t stride = raster::RowBytes(format, w, 4);
    storage->assign(stride * size_t(h), 0);
    *pattern = raster::Pixels{storage->data(), ptrdiff_t(stride), w, h, format};
    // Bit 0x80 is column 0, so 0x40 in row 1 of HS_FDIAGONAL sets x = 1. Foreground and background
    // are written without translation, so they must already be destination pixel values.
    if (req.hatch < HS_DDI_MAX) {
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                raster::SetPixel(*pattern, x, y,
                                 (kHatches[req.hatch][y] & (0x80 >> x)) ? req.foreground : req.background);
    } else {
        // The pattern surface is converted once to the destination's format. No halftone origin is
        // given, so a deeper pattern is not dithered for a 1-bit destination. The translation can
        // be local because the copy ends before it goes away.
        Translation t;
        MapOf(req.patternSurface, dst, req.xlate, &t);
        const raster::Pixels src = PixelsOf(req.patternSurface);
        raster::Blt copy;
        copy.dst = raster::Rect{0, 0, w, h};
        copy.src = &src;
        copy.map = &t.map;
        if (!raster::BitBlt(*pattern, copy, copy.dst)) return false;
    }
    out->pattern = pattern;
    return true;
}

// The surface's own extent is passed as the bounds, so the clip is worked out against the bitmap.
std::vector<raster::Rect> RasterClip(CLIPOBJ* clip, const SURFOBJ* dst) {
    const RECTL bounds{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy};
    std::vector<raster::Rect> out;
    for (const RECTL& r : ClipRects(clip, bounds)) out.push_back(raster::Rect{r.left, r.top, r.right, r.bottom});
    return out;
}

}  // namespace plat::eng

using namespace plat::eng;
namespace raster = plat::raster;

ENGAPI BOOL WINAPI EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                             RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
                             POINTL* brushOrigin, ROP4 rop4) try {
    // Logged before any check, so a refused call appears in the log too.
    if (RecordingCalls()) {
        Args args;
        args.Hex("rop4", rop4).Rect("rect", targetRect).Point("src", sourcePoint);
        args.Add("mask", mask ? "yes" : "none");
        args.Point("maskat", maskPoint).Add("xlate", XlateWord(xlate)).Add("brush", BrushWord(brush));
        LogCall("EngBitBlt", args.str());
    }
    return Transfer(target, source, mask, clip, xlate, targetRect, sourcePoint, maskPoint, brush, brushOrigin,
                    rop4);
} PLAT_GUARD(FALSE)

ENGAPI BOOL WINAPI EngCopyBits(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destRect,
                               POINTL* sourcePoint) try {
    if (RecordingCalls()) {
        Args args;
        args.Rect("rect", destRect).Point("src", sourcePoint).Add("xlate", XlateWord(xlate));
        LogCall("EngCopyBits", args.str());
    }
    // 0xCCCC copies the source for both mask values, so the null mask and brush are never
    // consulted.
    return Transfer(dest, source, nullptr, clip, xlate, destRect, sourcePoint, nullptr, nullptr, nullptr, 0xCCCC);
} PLAT_GUARD(FALSE)

ENGAPI BOOL WINAPI EngStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* destRect, RECTL* sourceRect,
                                 POINTL* maskPoint, ULONG mode) try {
    if (RecordingCalls()) {
        Args args;
        args.Add("mode", mode).Rect("dst", destRect).Rect("src", sourceRect).Add("mask", mask ? "yes" : "none");
        args.Add("xlate", XlateWord(xlate)).Add("ca", CaWord(ca)).Point("htorg", htOrigin);
        LogCall("EngStretchBlt", args.str());
    }
    // A mask copies the source where it is 1 and keeps the destination where it is 0.
    return StretchTransfer(dest, source, mask, clip, xlate, htOrigin, destRect, sourceRect, maskPoint, mode,
                           nullptr, nullptr, mask ? 0xAACC : 0xCCCC);
} PLAT_GUARD(FALSE)

ENGAPI BOOL WINAPI EngStretchBltROP(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                    COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* destRect, RECTL* sourceRect,
                                    POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, DWORD rop4) try {
    if (RecordingCalls()) {
        Args args;
        args.Add("mode", mode).Rect("dst", destRect).Rect("src", sourceRect).Add("mask", mask ? "yes" : "none");
        args.Add("xlate", XlateWord(xlate)).Add("ca", CaWord(ca)).Point("htorg", htOrigin);
        args.Add("brush", BrushWord(brush)).Hex("rop4", rop4);
        LogCall("EngStretchBltROP", args.str());
    }
    // The caller's ROP4 decides whether mask and brush are needed. With no brush origin passed,
    // Gather leaves the brush's origin at its initial value.
    return StretchTransfer(dest, source, mask, clip, xlate, htOrigin, destRect, sourceRect, maskPoint, mode, brush,
                           nullptr, rop4);
} PLAT_GUARD(FALSE)
