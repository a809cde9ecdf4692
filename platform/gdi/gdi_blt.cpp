// Block transfers between device contexts and from device-independent bits:
// BitBlt, PatBlt, StretchBlt, TransparentBlt, SetDIBitsToDevice, StretchDIBits.
// The pixel work is the raster core's; this file brings the operands into its
// terms: surface coordinates, the clip area, colour conversion and the brush.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

namespace {

using plat::raster::Pixels;
using plat::raster::PixelMap;

plat::raster::Rect ToRect(const RECT& r) { return plat::raster::Rect{r.left, r.top, r.right, r.bottom}; }

RECT Normalised(const plat::raster::Rect& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

// Device-dependent bitmaps of 32 bits a pixel keep their unused byte 0.
void Settle(Bitmap& dst, const RECT& r) {
    if (dst.bpp != 32 || dst.section) return;
    const RECT c{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min(r.right, dst.width),
                 std::min(r.bottom, dst.height)};
    const Pixels px = dst.View();
    for (LONG y = c.top; y < c.bottom; ++y) {
        uint8_t* row = px.scan0 + ptrdiff_t(y) * px.delta;
        for (LONG x = c.left; x < c.right; ++x) row[size_t(x) * 4 + 3] = 0;
    }
}

// The DC's brush as the raster core's pattern; false for a null brush.
bool BrushFor(const Dc& dc, const Bitmap& dst, plat::raster::Brush* out) {
    auto b = ObjectAs<Brush>(dc.brush);
    if (!b || b->style == BS_NULL) return false;
    out->solid = PixelOf(dc, dst, b->color);
    return true;
}

// A monochrome bitmap of its own, for conversions and masks.
struct MonoBits {
    std::vector<uint8_t> bytes;
    Pixels pixels;
    bool Make(LONG width, LONG height) {
        const size_t stride = plat::raster::RowBytes(plat::raster::kBpp1, width);
        try {
            bytes.assign(stride * size_t(height), 0);
        } catch (...) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        pixels = Pixels{bytes.data(), ptrdiff_t(stride), width, height, plat::raster::kBpp1};
        return true;
    }
};

// The source of a transfer between DCs, in the raster core's terms: a
// monochrome device-dependent source takes the destination DC's text colour
// for 0 and its background colour for 1; a colour source written to a
// monochrome device-dependent bitmap turns white where it has the source DC's
// background colour and black elsewhere (converted here, for the part of the
// source the transfer reads); other sources go through both bitmaps' colours.
struct Source {
    Pixels pixels;
    int32_t dx = 0, dy = 0;  // added to source surface coordinates
    PixelMap map;
    uint32_t table[2] = {};
    MonoBits mono;
};

// False when the transfer reads nothing of the source.
bool PrepareSource(const Dc& srcDc, const Bitmap& src, const Dc& dstDc, const Bitmap& dst, RECT reads, Source* out) {
    out->pixels = src.View();
    if (src.mono && !dst.mono) {
        out->table[0] = PixelOf(dstDc, dst, dstDc.textColor);
        out->table[1] = PixelOf(dstDc, dst, dstDc.bkColor);
        out->map = PixelMap::Table(out->table, 2);
        return true;
    }
    if (!dst.mono || src.mono) {
        out->map = PixelMap::Colours(src.Format(), src.Model(), dst.Format(), dst.Model());
        return true;
    }
    const RECT bounds{0, 0, src.width, src.height};
    RECT c;
    if (!IntersectRect(&c, &reads, &bounds) || !out->mono.Make(c.right - c.left, c.bottom - c.top)) return false;
    const uint32_t key = ResolveColour(srcDc, srcDc.bkColor);
    const auto model = src.Model();
    for (LONG y = c.top; y < c.bottom; ++y)
        for (LONG x = c.left; x < c.right; ++x)
            if (plat::raster::DecodeColour(src.Format(), model, plat::raster::GetPixel(out->pixels, x, y)) == key)
                plat::raster::SetPixel(out->mono.pixels, x - c.left, y - c.top, 1);
    out->pixels = out->mono.pixels;
    out->dx = -c.left;
    out->dy = -c.top;
    return true;
}

// A transfer between two DCs: the same size copies pixel for pixel, different
// sizes stretch (and mirror where exactly one of the two runs backwards).
BOOL Blit(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, int scx, int scy, DWORD rop,
          const MonoBits* mask = nullptr) {
    auto dst = DcOf(hdst);
    if (!dst) return FALSE;
    const uint8_t rop3 = uint8_t(rop >> 16);
    const bool needSrc = plat::raster::RopUsesSource(rop3) || mask;
    std::shared_ptr<Dc> src;
    if (needSrc && !(src = DcOf(hsrc))) return FALSE;
    auto target = TargetOf(*dst);
    if (!target || cx == 0 || cy == 0) return TRUE;
    plat::raster::Brush brush;
    if (plat::raster::RopUsesPattern(rop3) && !BrushFor(*dst, *target, &brush)) return TRUE;  // a null brush paints nothing
    const Region area = DrawArea(*dst, target.get());
    const plat::raster::Rect d{x + dst->origin.x, y + dst->origin.y, x + cx + dst->origin.x, y + cy + dst->origin.y};
    const uint32_t rop4 = mask ? 0xAA00u | rop3 : rop3 * 0x101u;
    if (!needSrc) {
        plat::raster::Blt op;
        op.dst = ToRect(Normalised(d));
        op.brush = &brush;
        op.rop4 = rop4;
        TransferInArea(*target, area, op);
        return TRUE;
    }
    auto sbm = TargetOf(*src);
    if (!sbm || scx == 0 || scy == 0) return TRUE;
    const plat::raster::Rect s{sx + src->origin.x, sy + src->origin.y, sx + scx + src->origin.x,
                               sy + scy + src->origin.y};
    Source source;
    if (!PrepareSource(*src, *sbm, *dst, *target, Normalised(s), &source)) return TRUE;
    const RECT sn = Normalised(s);
    if (cx == scx && cy == scy) {
        plat::raster::Blt op;
        op.dst = ToRect(Normalised(d));
        op.src = &source.pixels;
        op.srcX = sn.left + source.dx;
        op.srcY = sn.top + source.dy;
        op.map = &source.map;
        op.mask = mask ? &mask->pixels : nullptr;
        op.brush = &brush;
        op.rop4 = rop4;
        TransferInArea(*target, area, op);
    } else {
        plat::raster::Stretch op;
        op.dst = d;
        op.srcRect = plat::raster::Rect{s.left + source.dx, s.top + source.dy, s.right + source.dx, s.bottom + source.dy};
        op.src = &source.pixels;
        op.map = &source.map;
        op.mask = mask ? &mask->pixels : nullptr;
        op.brush = &brush;
        op.rop4 = rop4;
        StretchInArea(*target, area, op);
    }
    return TRUE;
}

// The picture rectangle of a source rectangle given as DIB calls take it: a
// bottom-up picture counts its rows from the bottom.
RECT PictureRect(const Dib& dib, int sx, int sy, int scx, int scy) {
    const LONG top = dib.topDown ? sy : dib.height - sy - scy;
    return RECT{sx, top, sx + scx, top + scy};
}

}  // namespace

namespace {

// Runs a raster operation once for each rectangle of an area within its destination.
template <class Op, class Run>
void InArea(Bitmap& dst, const Region& area, const Op& op, Run run) {
    const Pixels px = dst.View();
    const RECT d = Normalised(op.dst);
    for (const RECT& r : area.Rects()) {
        RECT c;
        if (!IntersectRect(&c, &d, &r)) continue;
        run(px, op, ToRect(c));
        Settle(dst, c);
    }
}

}  // namespace

void TransferInArea(Bitmap& dst, const Region& area, const plat::raster::Blt& op) {
    InArea(dst, area, op, plat::raster::BitBlt);
}

void StretchInArea(Bitmap& dst, const Region& area, const plat::raster::Stretch& op) {
    InArea(dst, area, op, plat::raster::StretchBlt);
}

void DrawDib(Bitmap& dst, const Region& area, RECT dstRect, const Dib& dib, const DibRows& rows, RECT srcRect,
             uint8_t rop3, const Dc* dc) {
    plat::raster::Brush brush;
    if (plat::raster::RopUsesPattern(rop3) && (!dc || !BrushFor(*dc, dst, &brush))) return;
    const PixelMap map = PixelMap::Colours(rows.pixels.format, DibModel(dib), dst.Format(), dst.Model());
    OffsetRect(&srcRect, 0, -rows.firstRow);
    const bool masked = rows.mask.scan0 != nullptr;
    const uint32_t rop4 = masked ? 0xAA00u | rop3 : rop3 * 0x101u;
    const LONG dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    const LONG sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
    if (dw == sw && dh == sh && dw > 0 && dh > 0) {
        plat::raster::Blt op;
        op.dst = ToRect(dstRect);
        op.src = &rows.pixels;
        op.srcX = srcRect.left;
        op.srcY = srcRect.top;
        op.map = &map;
        op.mask = masked ? &rows.mask : nullptr;
        op.maskX = srcRect.left;
        op.maskY = srcRect.top;
        op.brush = &brush;
        op.rop4 = rop4;
        TransferInArea(dst, area, op);
        return;
    }
    plat::raster::Stretch op;
    op.dst = ToRect(dstRect);
    op.srcRect = ToRect(srcRect);
    op.src = &rows.pixels;
    op.map = &map;
    op.mask = masked ? &rows.mask : nullptr;
    op.maskX = std::min(srcRect.left, srcRect.right);
    op.maskY = std::min(srcRect.top, srcRect.bottom);
    op.brush = &brush;
    op.rop4 = rop4;
    StretchInArea(dst, area, op);
}

}  // namespace plat::gdi

using plat::gdi::Dc;
using plat::gdi::Dib;
using plat::gdi::DibRows;

PLATAPI BOOL WINAPI BitBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, DWORD rop) try {
    return plat::gdi::Blit(hdst, x, y, cx, cy, hsrc, sx, sy, cx, cy, rop);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI StretchBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, int scx, int scy,
                               DWORD rop) try {
    return plat::gdi::Blit(hdst, x, y, cx, cy, hsrc, sx, sy, scx, scy, rop);
} PLAT_GUARD(FALSE)

// Raster operations that read a source have no place here.
PLATAPI BOOL WINAPI PatBlt(HDC dc, int x, int y, int cx, int cy, DWORD rop) try {
    if (plat::raster::RopUsesSource(uint8_t(rop >> 16))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return plat::gdi::Blit(dc, x, y, cx, cy, nullptr, 0, 0, cx, cy, rop);
} PLAT_GUARD(FALSE)

// The source pixels of the transparent colour (compared as colours, the
// source's own) leave the destination as it was; sizes must be positive.
PLATAPI BOOL WINAPI TransparentBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, int scx, int scy,
                                   UINT transparent) try {
    auto dst = plat::gdi::DcOf(hdst);
    auto src = dst ? plat::gdi::DcOf(hsrc) : nullptr;
    if (!dst || !src) return FALSE;
    if (cx <= 0 || cy <= 0 || scx <= 0 || scy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto sbm = plat::gdi::TargetOf(*src);
    if (!sbm) return TRUE;
    // The mask covers the source rectangle: 1 where the pixel is drawn.
    plat::gdi::MonoBits mask;
    if (!mask.Make(scx, scy)) return FALSE;
    const uint32_t key = plat::gdi::ToRaster(transparent & 0xFFFFFF);
    const auto px = sbm->View();
    const auto model = sbm->Model();
    const LONG left = sx + src->origin.x, top = sy + src->origin.y;
    for (LONG j = 0; j < scy; ++j)
        for (LONG i = 0; i < scx; ++i) {
            const LONG sxp = left + i, syp = top + j;
            if (sxp < 0 || syp < 0 || sxp >= sbm->width || syp >= sbm->height) continue;
            if (plat::raster::DecodeColour(sbm->Format(), model, plat::raster::GetPixel(px, sxp, syp)) != key)
                plat::raster::SetPixel(mask.pixels, i, j, 1);
        }
    return plat::gdi::Blit(hdst, x, y, cx, cy, hsrc, sx, sy, scx, scy, SRCCOPY, &mask);
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI SetDIBitsToDevice(HDC h, int x, int y, DWORD cx, DWORD cy, int sx, int sy, UINT start, UINT lines,
                                     const void* bits, const BITMAPINFO* info, UINT usage) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return 0;
    Dib dib;
    DibRows rows;
    if (!plat::gdi::ReadDibHeader(info, SIZE_MAX, usage, dc.get(), &dib) ||
        !plat::gdi::DibPixels(dib, bits, SIZE_MAX, start, lines, &rows))
        return 0;
    const int w = int(std::min<DWORD>(cx, DWORD(dib.width))), hgt = int(std::min<DWORD>(cy, DWORD(dib.height)));
    if (auto target = plat::gdi::TargetOf(*dc)) {
        const RECT dst{x + dc->origin.x, y + dc->origin.y, x + w + dc->origin.x, y + hgt + dc->origin.y};
        plat::gdi::DrawDib(*target, plat::gdi::DrawArea(*dc, target.get()), dst, dib, rows,
                           plat::gdi::PictureRect(dib, sx, sy, w, hgt), 0xCC, dc.get());
    }
    return rows.pixels.height;
} PLAT_GUARD(0)

PLATAPI int WINAPI StretchDIBits(HDC h, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy,
                                 const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return 0;
    Dib dib;
    DibRows rows;
    if (!plat::gdi::ReadDibHeader(info, SIZE_MAX, usage, dc.get(), &dib) ||
        !plat::gdi::DibPixels(dib, bits, SIZE_MAX, 0, UINT(dib.height), &rows))
        return 0;
    if (auto target = plat::gdi::TargetOf(*dc)) {
        const RECT dst{x + dc->origin.x, y + dc->origin.y, x + cx + dc->origin.x, y + cy + dc->origin.y};
        plat::gdi::DrawDib(*target, plat::gdi::DrawArea(*dc, target.get()), dst, dib, rows,
                           plat::gdi::PictureRect(dib, sx, sy, scx, scy), uint8_t(rop >> 16), dc.get());
    }
    return scy < 0 ? -scy : scy;
} PLAT_GUARD(0)
