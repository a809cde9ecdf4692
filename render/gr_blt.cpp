// The raster calls: bitmaps go to the device as image records with a
// destination rectangle and the device scales them; what the record cannot carry
// (parts of bitmaps, 16- and 32-bit pixels, mirrored destinations, masks) the
// engine first copies into a temporary bitmap. Raster operations without a
// source become filled rectangles. In banded mode the engine draws into the band.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "render/gr_draw.h"
#include "render/gr_raster.h"

namespace {

constexpr uint32_t kFlagTransfer = 0x80;
constexpr uint32_t kFlagHostMatched = 0x0800;
constexpr uint32_t kFlagReduced = 0x20000;
constexpr uint64_t kHalvingLimit = 0xA00000;

bool Carried(ULONG format) {
    return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP || format == BMF_24BPP;
}
bool Indexed(ULONG format) { return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP; }

// The image record's format code and the format of a temporary copy.
uint32_t FormatCode(ULONG format) {
    switch (format) {
    case BMF_1BPP: return 0;
    case BMF_4BPP: return 1;
    case BMF_8BPP: return 2;
    default: return 4;
    }
}
ULONG TempFormat(ULONG format) { return Carried(format) ? format : BMF_24BPP; }

uint32_t PaletteEntries(ULONG format) { return format == BMF_1BPP ? 2 : format == BMF_4BPP ? 16 : 256; }

// The record's rows are read at the bitmap's own row step, so a bitmap whose
// rows are laid out otherwise goes through a copy.
bool RowsFit(const SURFOBJ* so) {
    return so->pvScan0 && std::abs(static_cast<int64_t>(so->lDelta)) == GrRowBytes(so->iBitmapFormat, so->sizlBitmap.cx);
}

// A translation of an indexed format whose entry i is the grey i * 255 / (n - 1).
bool GreyRamp(XLATEOBJ* xlate, ULONG format) {
    if (!xlate || !xlate->pulXlate || !Indexed(format)) return false;
    const uint32_t n = PaletteEntries(format);
    if (xlate->cEntries != n) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t g = i * 255 / (n - 1);
        if (xlate->pulXlate[i] != (g << 16 | g << 8 | g)) return false;
    }
    return true;
}

// The record's palette (blue, green, red of every entry) for an indexed image
// with a translation that is not the grey ramp; null otherwise.
const uint8_t* Palette(XLATEOBJ* xlate, ULONG format, bool grey, uint8_t* out) {
    if (!xlate || !Indexed(format) || grey) return nullptr;
    const uint32_t n = PaletteEntries(format);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = GrXlateEntry(xlate, i);
        out[3 * i] = static_cast<uint8_t>(c);
        out[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(c >> 16);
    }
    return out;
}

uint32_t HostMatched(XLATEOBJ* xlate) { return (xlate && (xlate->flXlate & XO_HOST_ICM)) ? kFlagHostMatched : 0; }

// An image record of a whole bitmap onto the destination.
GrImage ImageOf(const SURFOBJ* so, LONG left, LONG top, LONG width, LONG height, POINTL origin, uint32_t flags,
                const uint8_t* palette) {
    GrImage im{};
    im.left = left;
    im.top = top;
    im.width = width;
    im.height = height;
    im.srcX = origin.x;
    im.srcY = origin.y;
    im.pixels = static_cast<uint32_t>(so->sizlBitmap.cx);
    im.rows = static_cast<uint32_t>(so->sizlBitmap.cy);
    im.flags = flags;
    im.bits = static_cast<const uint8_t*>(so->pvScan0);
    im.palette = palette;
    im.bottomUp = so->lDelta < 0 ? 1 : 0;
    return im;
}

// The record through the writer in pieces, else row by row; FALSE when neither
// could write it.
BOOL WriteRecord(Pdev* pdev, const GrImage& im) {
    if (GrWriteImage(&pdev->stream, &im)) return TRUE;
    if (pdev->flags & kGrPdevAborted) return FALSE;
    return GrWriteImageRows(&pdev->stream, &im, nullptr, nullptr) ? TRUE : FALSE;
}

// A temporary bitmap for the call, deleted with its holder.
class Temp {
public:
    Temp() = default;
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
    ~Temp() { Reset(nullptr); }
    void Reset(SURFOBJ* so) {
        if (so_) GrDeleteTempSurface(so_);
        so_ = so;
    }
    SURFOBJ* get() const { return so_; }

private:
    SURFOBJ* so_ = nullptr;
};

const COLORADJUSTMENT kDefaultAdjustment = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

// Source pixels read straight from a bitmap for the row-by-row writers.
struct RowSource {
    Pdev* pdev;
    SURFOBJ* source;
    LONG left, top, width;  // of the source rectangle
    uint32_t bytesPerPixel;
    // 32-bit sources: the one-row 24-bit bitmap and what the engine gets.
    SURFOBJ* row;
    XLATEOBJ* xlate;
    COLORADJUSTMENT* ca;
    POINTL* htOrigin;
    LONG step;  // source rows per record row
};

int CopyRow(void* context, uint32_t row, uint8_t* out, uint32_t rowBytes) {
    auto* rs = static_cast<RowSource*>(context);
    const auto* src = static_cast<const uint8_t*>(rs->source->pvScan0) +
                      static_cast<ptrdiff_t>(rs->top + static_cast<LONG>(row)) * rs->source->lDelta;
    const uint32_t used = static_cast<uint32_t>(rs->width) * rs->bytesPerPixel;
    memcpy(out, src + static_cast<size_t>(rs->left) * rs->bytesPerPixel, used);
    memset(out + used, 0, rowBytes - used);
    return 1;
}

int StretchRow(void* context, uint32_t row, uint8_t* out, uint32_t rowBytes) {
    auto* rs = static_cast<RowSource*>(context);
    const LONG y = rs->top + static_cast<LONG>(row) * rs->step;
    RECTL dst{0, 0, rs->row->sizlBitmap.cx, 1};
    RECTL src{rs->left, y, rs->left + rs->width, y + rs->step};
    if (!EngStretchBlt(rs->row, rs->source, nullptr, nullptr, rs->xlate, rs->ca, rs->htOrigin, &dst, &src, nullptr,
                       COLORONCOLOR))
        return 0;
    const uint32_t used = static_cast<uint32_t>(rs->row->sizlBitmap.cx) * 3;
    memcpy(out, rs->row->pvScan0, used);
    memset(out + used, 0, rowBytes - used);
    return 1;
}

// A source too big for a temporary bitmap, written row by row: 24- and 8-bit
// rows as they are, 32-bit rows converted to 24 bits by the engine (halved when
// the destination is smaller or the image would be very large).
BOOL GrWriteImageByRows(Pdev* pdev, SURFOBJ* source, const RECTL& src, const RECTL& dst, XLATEOBJ* xlate,
                        COLORADJUSTMENT* ca, POINTL* htOrigin) {
    const ULONG format = source->iBitmapFormat;
    if (format != BMF_24BPP && format != BMF_8BPP && format != BMF_32BPP) return FALSE;
    RowSource rs{pdev, source, std::min(src.left, src.right), std::min(src.top, src.bottom),
                 std::abs(src.right - src.left), 0, nullptr, xlate, ca, htOrigin, 1};
    LONG rows = std::abs(src.bottom - src.top);
    const LONG dstWidth = std::abs(dst.right - dst.left), dstHeight = std::abs(dst.bottom - dst.top);
    uint32_t flags = format == BMF_8BPP ? 2 : 4;
    uint8_t palette[768];
    const uint8_t* pal = nullptr;
    LONG pixels = rs.width;
    Temp row;
    if (format == BMF_32BPP) {
        if ((dstWidth < rs.width && dstHeight < rows) || static_cast<uint64_t>(rs.width) * rows * 3 > kHalvingLimit) {
            pixels = rs.width / 2;
            rows /= 2;
            rs.step = 2;
            flags |= kFlagReduced;
            if (!pixels || !rows) return FALSE;
        }
        row.Reset(GrCreateTempSurface(pdev, pixels, 1, BMF_24BPP));
        if (!row.get()) return FALSE;
        rs.row = row.get();
    } else {
        rs.bytesPerPixel = format == BMF_8BPP ? 1 : 3;
        pal = Palette(xlate, format, GreyRamp(xlate, format), palette);
    }
    GrImage im{};
    im.left = std::min(dst.left, dst.right);
    im.top = std::min(dst.top, dst.bottom);
    im.width = dstWidth;
    im.height = dstHeight;
    im.srcX = rs.left;
    im.srcY = rs.top;
    im.pixels = static_cast<uint32_t>(pixels);
    im.rows = static_cast<uint32_t>(rows);
    im.flags = flags | HostMatched(xlate);
    im.palette = pal;
    return GrWriteImageRows(&pdev->stream, &im, format == BMF_32BPP ? StretchRow : CopyRow, &rs) ? TRUE : FALSE;
}

// A 24-bit part of a bitmap copied straight into the record, when the bitmap
// holds all of it; 0 when it does not apply or could not be written.
int GrWriteImage24Direct(Pdev* pdev, SURFOBJ* source, POINTL* point, LONG left, LONG top, LONG width,
                         LONG height) {
    const LONG x = point ? point->x : 0, y = point ? point->y : 0;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > source->sizlBitmap.cx - width ||
        y > source->sizlBitmap.cy - height)
        return 0;
    RowSource rs{pdev, source, x, y, width, 3, nullptr, nullptr, nullptr, nullptr, 1};
    GrImage im{};
    im.left = left;
    im.top = top;
    im.width = width;
    im.height = height;
    im.pixels = static_cast<uint32_t>(width);
    im.rows = static_cast<uint32_t>(height);
    im.flags = 4;
    return GrWriteImageRows(&pdev->stream, &im, CopyRow, &rs) != nullptr;
}

// What every raster call does first: 1 to go on, else 0 with the call's result.
int Start(Pdev* pdev, BOOL* result) {
    if (pdev->skipDrawing) {
        *result = TRUE;
        return 0;
    }
    if (pdev->flags & kGrPdevAborted) {
        *result = FALSE;
        return 0;
    }
    return 1;
}

bool MonochromeHalftone(const Pdev* pdev) { return pdev->colourProcess == 1 && pdev->colourJob == 1; }

// The stretch core: clamps the source rectangle to the bitmap and lets the
// engine crop, mirror or convert into a temporary bitmap when the record cannot
// carry the source as it is.
BOOL GrStretchImage(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* ca, POINTL* htOrigin,
                    const RECTL* dstRect, const RECTL* srcRect) {
    const LONG cx = source->sizlBitmap.cx, cy = source->sizlBitmap.cy;
    const RECTL src{std::clamp(srcRect->left, 0, cx), std::clamp(srcRect->top, 0, cy), std::clamp(srcRect->right, 0, cx),
                    std::clamp(srcRect->bottom, 0, cy)};
    const LONG left = std::min(dstRect->left, dstRect->right), top = std::min(dstRect->top, dstRect->bottom);
    const LONG width = dstRect->right - dstRect->left, height = dstRect->bottom - dstRect->top;
    const ULONG format = source->iBitmapFormat;
    const bool whole = src.left == 0 && src.top == 0 && src.right == cx && src.bottom == cy;
    const bool copy = !Carried(format) || !RowsFit(source) || !whole || width < 0 || height < 0;
    const bool grey = GreyRamp(xlate, format);
    SURFOBJ* image = source;
    Temp temp;
    uint32_t flags = FormatCode(format) | HostMatched(xlate);
    if (copy) {
        const LONG tw = std::abs(src.right - src.left), th = std::abs(src.bottom - src.top);
        if (!tw || !th) return TRUE;  // nothing of the source lies on the bitmap
        RECTL into{0, 0, tw, th};
        if (width < 0) std::swap(into.left, into.right);
        if (height < 0) std::swap(into.top, into.bottom);
        const ULONG tempFormat = TempFormat(format);
        temp.Reset(GrCreateTempSurface(pdev, tw, th, tempFormat));
        if (!temp.get()) {
            if (format == BMF_24BPP || format == BMF_32BPP || format == BMF_8BPP)
                return GrWriteImageByRows(pdev, source, src, *dstRect, xlate, ca, htOrigin);
            for (LONG d = 2; d <= 5 && !temp.get(); ++d) {
                if (tw / d == 0 || th / d == 0) return FALSE;
                temp.Reset(GrCreateTempSurface(pdev, tw / d, th / d, tempFormat));
                if (temp.get()) into = RECTL{into.left / d, into.top / d, into.right / d, into.bottom / d};
            }
            if (!temp.get()) return FALSE;
            flags |= kFlagReduced;
        }
        RECTL from = src;
        if (!EngStretchBlt(temp.get(), source, nullptr, nullptr, tempFormat != format ? xlate : nullptr, nullptr,
                           nullptr, &into, &from, nullptr, COLORONCOLOR))
            return FALSE;
        image = temp.get();
    }
    uint8_t palette[768];
    const GrImage im = ImageOf(image, left, top, std::abs(width), std::abs(height), POINTL{0, 0}, flags,
                               Palette(xlate, image->iBitmapFormat, grey, palette));
    return WriteRecord(pdev, im);
}

// The transfer core of DrvBitBlt: the source from the source point onto the
// target rectangle, without scaling; with the mask of ROP4 0xAACC it ORs the
// mask image onto the page and then ANDs a copy of the source that is white
// outside the mask.
BOOL GrBlitImage(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const RECTL* rect, POINTL* point, SURFOBJ* mask,
                 POINTL* maskPoint, ROP4 rop4) {
    if (!source || !point || source->iType != STYPE_BITMAP || !source->pvScan0) return FALSE;
    const LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
    const LONG w = std::abs(width), h = std::abs(height);
    const ULONG format = source->iBitmapFormat;
    const bool masked = rop4 == 0xAACC && mask;
    POINTL maskAt = maskPoint ? *maskPoint : POINTL{0, 0};
    const bool copy = !Carried(format) || !RowsFit(source) || width != source->sizlBitmap.cx ||
                      height != source->sizlBitmap.cy || masked;
    const bool grey = GreyRamp(xlate, format);
    RECTL into{0, 0, w, h};
    if (masked) {
        Temp maskCopy;
        maskCopy.Reset(GrCreateTempSurface(pdev, w, h, BMF_1BPP));
        if (!maskCopy.get() || !EngBitBlt(maskCopy.get(), mask, nullptr, nullptr, nullptr, &into, &maskAt, nullptr,
                                          nullptr, nullptr, 0xCCCC))
            return FALSE;
        if (!GrSetRop(pdev, 0xEE) ||
            !WriteRecord(pdev, ImageOf(maskCopy.get(), rect->left, rect->top, w, h, POINTL{0, 0}, kFlagTransfer, nullptr)) ||
            !GrSetRop(pdev, 0x88))
            return FALSE;
    }
    SURFOBJ* image = source;
    POINTL origin = *point;
    Temp temp;
    if (copy) {
        const ULONG tempFormat = TempFormat(format);
        temp.Reset(GrCreateTempSurface(pdev, w, h, tempFormat));
        if (!temp.get()) return FALSE;
        XLATEOBJ* through = tempFormat != format ? xlate : nullptr;
        const BOOL done = masked ? EngEraseSurface(temp.get(), &into, 0xFFFFFF) &&
                                       EngBitBlt(temp.get(), source, mask, nullptr, through, &into, point, &maskAt,
                                                 nullptr, nullptr, 0xAACC)
                                 : EngBitBlt(temp.get(), source, nullptr, nullptr, through, &into, point, nullptr,
                                             nullptr, nullptr, 0xCCCC);
        if (!done) return FALSE;
        image = temp.get();
        origin = POINTL{0, 0};
    }
    uint8_t palette[768];
    const GrImage im = ImageOf(image, rect->left, rect->top, w, h, origin,
                               FormatCode(format) | kFlagTransfer | HostMatched(xlate),
                               Palette(xlate, image->iBitmapFormat, grey, palette));
    return WriteRecord(pdev, im);
}

uint8_t BackgroundModeOf(ROP4 rop4) { return ((rop4 >> 8) & 0xFF) == 0xAA ? kGrTransparent : kGrOpaque; }

// Colours of a transfer with a source (drawing kind 4), red first; the brush's
// colours, white without a brush.
DrawColourState TransferColours(const RealizedBrush* brush, uint8_t backgroundMode) {
    DrawColourState c{};
    c.backgroundMode = backgroundMode;
    c.firstColour = brush ? brush->foreground : 0xFFFFFF;
    c.secondColour = brush ? brush->background : 0xFFFFFF;
    c.drawingKind = kGrDrawRaster;
    c.hostMatched = brush ? brush->hostMatched : 0;
    GrSwapStateColours(&c);
    return c;
}

// Brush pattern and colours of a transfer with a source; false when the
// brush's pattern record could not be written.
bool TransferState(Pdev* pdev, SURFOBJ* target, BRUSHOBJ* brush, POINTL* brushOrigin, uint8_t backgroundMode,
                   DrawColourState* colours) {
    const RealizedBrush* rb = GrResolveBrush(pdev, target, brush, brushOrigin);
    if (rb && !GrSetBrushPattern(pdev, rb)) return false;
    *colours = TransferColours(rb, backgroundMode);
    return true;
}

// A raster operation without a source: a filled rectangle with the brush (or
// black or white for the two constant operations).
BOOL FillRectangle(Pdev* pdev, SURFOBJ* target, CLIPOBJ* clip, RECTL* rect, BRUSHOBJ* brush, POINTL* brushOrigin,
                   ROP4 rop4) {
    const auto low = static_cast<uint8_t>(rop4);
    BRUSHOBJ constant{};
    constant.iSolidColor = low == 0x00 ? 0 : 0xFFFFFF;
    const bool constantRop = low == 0x00 || low == 0xFF;
    const RealizedBrush* rb = GrResolveBrush(pdev, target, constantRop ? &constant : brush, brushOrigin);
    if (!GrSetBrushPattern(pdev, rb)) return FALSE;
    DrawColourState c{};
    GrSplitMix(pdev, GrRop3ToMix(rop4), &c, 0);
    c.firstColour = rb->foreground;
    c.secondColour = rb->background;
    c.drawingKind = kGrDrawFill;
    c.hostMatched = rb->hostMatched;
    GrSwapStateColours(&c);
    if (!GrSetDrawColours(pdev, &c) || !GrSetBackgroundMode(pdev, c.backgroundMode) ||
        !GrSetRop(pdev, GrMixToRop3(c.foregroundMix)) || GrSetClip(pdev, clip) == kGrClipFailed)
        return FALSE;
    return GrRecRectangle(&pdev->stream, rect, rect, 1) ? TRUE : FALSE;
}

}  // namespace

LONG GrRowBytes(ULONG format, LONG width) {
    const int64_t w = width;
    int64_t bytes;
    switch (format) {
    case BMF_1BPP: bytes = (w + 7) / 8; break;
    case BMF_4BPP: bytes = (4 * w + 7) / 8; break;
    case BMF_8BPP: bytes = w; break;
    case BMF_16BPP: bytes = 2 * w; break;
    case BMF_24BPP: bytes = 3 * w; break;
    case BMF_32BPP: return static_cast<LONG>(4 * w);
    default: return 0;
    }
    return static_cast<LONG>((bytes + 3) & ~int64_t{3});
}

SURFOBJ* GrCreateTempSurface(Pdev* pdev, LONG width, LONG height, ULONG format) {
    const int64_t row = GrRowBytes(format, width);
    if (width <= 0 || height <= 0 || row <= 0 || row > 0x7FFFFFFF) return nullptr;
    HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, static_cast<LONG>(row), format, BMF_TOPDOWN | BMF_NOZEROINIT,
                                     nullptr);
    if (!bitmap) return nullptr;
    SURFOBJ* so = nullptr;
    if (EngAssociateSurface(reinterpret_cast<HSURF>(bitmap), pdev->engineDevice, 0))
        so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    if (!so) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    return so;
}

void GrDeleteTempSurface(SURFOBJ* surface) {
    if (!surface) return;
    HSURF handle = surface->hsurf;
    EngUnlockSurface(surface);
    EngDeleteSurface(handle);
}

int GrHasAlpha(const SURFOBJ* surface) {
    if (!surface || surface->iBitmapFormat != BMF_32BPP || !surface->pvBits) return 0;
    const auto* p = static_cast<const uint8_t*>(surface->pvBits);
    for (ULONG i = 3; i < surface->cjBits; i += 4)
        if (p[i] != 0xFF) return 1;
    return 0;
}

BOOL GrCopyImage(Pdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, POINTL* sourcePoint, RECTL* destination) {
    if (!source || !destination || source->iType != STYPE_BITMAP || !source->pvScan0) return FALSE;
    const LONG left = std::min(destination->left, destination->right);
    const LONG top = std::min(destination->top, destination->bottom);
    const LONG width = std::abs(destination->right - destination->left);
    const LONG height = std::abs(destination->bottom - destination->top);
    const ULONG format = source->iBitmapFormat;
    bool copy = !Carried(format) || !RowsFit(source);
    if (width != source->sizlBitmap.cx || height != source->sizlBitmap.cy) {
        if (format == BMF_24BPP && GrWriteImage24Direct(pdev, source, sourcePoint, left, top, width, height))
            return TRUE;
        copy = true;
    }
    const bool grey = GreyRamp(xlate, format);
    SURFOBJ* image = source;
    Temp temp;
    if (copy) {
        const ULONG tempFormat = TempFormat(format);
        temp.Reset(GrCreateTempSurface(pdev, width, height, tempFormat));
        RECTL into{0, 0, width, height};
        if (!temp.get() || !EngCopyBits(temp.get(), source, nullptr, tempFormat != format ? xlate : nullptr, &into,
                                        sourcePoint))
            return FALSE;
        image = temp.get();
    }
    uint8_t palette[768];
    const GrImage im = ImageOf(image, left, top, width, height, POINTL{0, 0}, FormatCode(format) | HostMatched(xlate),
                               Palette(xlate, image->iBitmapFormat, grey, palette));
    return WriteRecord(pdev, im);
}

BOOL APIENTRY DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                       RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                       ROP4 rop4) {
    Pdev* pdev = GrPdevOf(target);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    BOOL result;
    if (!Start(pdev, &result)) return result;
    if (pdev->banded)
        return EngBitBlt(target, source, mask, clip, xlate, targetRect, sourcePoint, maskPoint, brush, brushOrigin,
                         rop4);
    if (!targetRect) return FALSE;
    const auto low = static_cast<uint8_t>(rop4);
    if (!source || low == 0x00 || low == 0xFF)
        return FillRectangle(pdev, target, clip, targetRect, brush, brushOrigin, rop4);
    DrawColourState colours;
    const uint8_t mode = BackgroundModeOf(rop4);
    if (!TransferState(pdev, target, brush, brushOrigin, mode, &colours) || !GrSetBackgroundMode(pdev, mode) ||
        !GrSetRop(pdev, low) || !GrSetDrawColours(pdev, &colours) || GrSetClip(pdev, clip) == kGrClipFailed)
        return FALSE;
    return GrBlitImage(pdev, xlate, source, targetRect, sourcePoint, mask, maskPoint, rop4);
}

// When the engine reads the page back, the device surface is the source.
BOOL APIENTRY DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                          POINTL* sourcePoint) {
    Pdev* pdev = GrCheckPdev(GrPdevOf(target)) ? GrPdevOf(target) : GrPdevOf(source);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    BOOL result;
    if (!Start(pdev, &result)) return result;
    if (!source || !target || !targetRect) return FALSE;
    // The engine reads the page back: the device keeps it, the engine sees white.
    if (source->iType != STYPE_BITMAP) return EngEraseSurface(target, targetRect, 0xFFFFFFFF);
    if (pdev->banded) return EngCopyBits(target, source, clip, xlate, targetRect, sourcePoint);
    if (target->iType != STYPE_DEVICE) return FALSE;
    if (!GrSetRop(pdev, GrHasAlpha(source) ? 0x88 : 0xCC) || GrSetClip(pdev, clip) == kGrClipFailed) return FALSE;
    return GrCopyImage(pdev, xlate, source, sourcePoint, targetRect);
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                           COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* targetRect, RECTL* sourceRect,
                           POINTL* maskPoint, ULONG mode) {
    Pdev* pdev = GrPdevOf(target);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    BOOL result;
    if (!Start(pdev, &result)) return result;
    if (pdev->banded) {
        if (MonochromeHalftone(pdev)) mode = HALFTONE;
        return EngStretchBlt(target, source, mask, clip, xlate, ca, htOrigin, targetRect, sourceRect, maskPoint, mode);
    }
    if (!source || source->iType != STYPE_BITMAP || !source->pvScan0 || !targetRect || !sourceRect) return FALSE;
    if (pdev->monoVectorSurface && MonochromeHalftone(pdev)) {
        COLORADJUSTMENT adjustment = kDefaultAdjustment;
        return EngStretchBlt(target, source, mask, clip, xlate, ca ? ca : &adjustment, htOrigin, targetRect,
                             sourceRect, maskPoint, HALFTONE);
    }
    if (GrSetClip(pdev, clip) == kGrClipFailed || !GrSetRop(pdev, 0xCC)) return FALSE;
    return GrStretchImage(pdev, xlate, source, ca, htOrigin, targetRect, sourceRect);
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                              COLORADJUSTMENT* ca, POINTL* htOrigin, RECTL* targetRect, RECTL* sourceRect,
                              POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4) {
    Pdev* pdev = GrPdevOf(target);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    BOOL result;
    if (!Start(pdev, &result)) return result;
    if (pdev->banded)
        return EngStretchBltROP(target, source, mask, clip, xlate, ca, htOrigin, targetRect, sourceRect, maskPoint,
                                mode, brush, rop4);
    // The mask and the stretch mode are not used: the device scales.
    if (!source || source->iType != STYPE_BITMAP || !source->pvScan0 || !targetRect || !sourceRect) return FALSE;
    const uint8_t background = BackgroundModeOf(rop4);
    DrawColourState colours;
    if (!GrSetBackgroundMode(pdev, background) || !TransferState(pdev, target, brush, nullptr, background, &colours) ||
        !GrSetDrawColours(pdev, &colours) || !GrSetRop(pdev, static_cast<uint8_t>(rop4)) ||
        GrSetClip(pdev, clip) == kGrClipFailed)
        return FALSE;
    return GrStretchImage(pdev, xlate, source, ca, htOrigin, targetRect, sourceRect);
}
