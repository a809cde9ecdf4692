// Pictures: device-independent bitmaps copied or stretched onto the page through
// a colour translation to the device's palette.
#include <algorithm>
#include <cstring>

#include "host/print/dc_internal.h"

namespace host::print {

namespace {

// 0 stands for a depth that is not supported; ImageOf and MakePicture both refuse a picture on it.
ULONG FormatOf(WORD bits) {
    switch (bits) {
        case 1: return BMF_1BPP;
        case 4: return BMF_4BPP;
        case 8: return BMF_8BPP;
        case 16: return BMF_16BPP;
        case 24: return BMF_24BPP;
        case 32: return BMF_32BPP;
        default: return 0;
    }
}

// Rows are padded to whole 32-bit words. Ten pixels of 24 bits are 240 bits, and (240 + 31) / 32 *
// 4 gives 32 bytes for 30 bytes of colour.
size_t StrideOf(LONG width, WORD bits) { return (size_t(width) * bits + 31) / 32 * 4; }

// The colour table entries a header announces (bit fields: three masks).
size_t TableEntries(const BITMAPINFOHEADER& h) {
    if (h.biCompression == BI_BITFIELDS) return 3;
    if (h.biBitCount > 8) return 0;
    // A biClrUsed of 0, or one beyond what the depth can index, means the full table: at 8 bits
    // both 0 and 300 give 256, while 16 gives 16.
    const size_t most = size_t(1) << h.biBitCount;
    return h.biClrUsed && h.biClrUsed < most ? h.biClrUsed : most;
}

// A picture's header and colours from a caller's BITMAPINFO, and the size of its
// rows; false when the header does not describe a picture the bits can hold.
bool ImageOf(const BITMAPINFO* info, const void* bits, Image* out, size_t* total) {
    // A height of INT32_MIN is refused below because its positive value does not fit a LONG, and
    // later code takes std::abs of the height.
    if (!info || !bits) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biPlanes != 1 || !FormatOf(h.biBitCount))
        return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
        return false;
    // A negative height marks a top-down picture; the row count is its magnitude, widened first so
    // that the negation cannot overflow.
    const size_t rows = size_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    if (__builtin_mul_overflow(StrideOf(h.biWidth, h.biBitCount), rows, total) || *total > (size_t(1) << 31))
        return false;
    out->header = h;
    // Only the basic header is kept, so its size is set to match; InfoOf relies on this when it
    // writes the colours straight after the header.
    out->header.biSize = sizeof(BITMAPINFOHEADER);
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    out->colours.assign(table, table + TableEntries(h));
    return true;
}

// With bit fields the first three table entries are not colours but the red, green and blue masks,
// so their bytes are read as whole 32-bit values. ImageOf stores three entries for such a picture.
uint32_t Mask(const Image& img, int i) {
    uint32_t m;
    std::memcpy(&m, &img.colours[size_t(i)], 4);
    return m;
}

// One picture call, held as a command so that it can be drawn more than once with different
// offsets. It shares ownership of the picture and the brush, which therefore live as long as the
// command does.
struct ImageCommand : Command {
    enum Kind { Stretch, Copy } kind = Stretch;
    std::shared_ptr<Picture> picture;
    RECTL dst{}, src{};  // as the caller gave them; a reversed side mirrors
    DWORD rop = 0x00CC0020;
    int mode = COLORONCOLOR;
    std::shared_ptr<BrushObject> brush;

    // dx and dy shift the page's coordinates to those of the surface. The clip needs a rectangle
    // with its sides in order, while the transfer needs the caller's direction to mirror: a
    // destination from 300 to 100 is clipped as 100 to 300 but passed on reversed.
    bool Draw(Dc& dc, LONG dx, LONG dy) override {
        RECTL d{dst.left + dx, dst.top + dy, dst.right + dx, dst.bottom + dy};
        const RECTL ordered{std::min(d.left, d.right), std::min(d.top, d.bottom), std::max(d.left, d.right),
                            std::max(d.top, d.bottom)};
        bool visible = false;
        CLIPOBJ* clip = dc.MakeClip(*this, ordered, dx, dy, &visible);
        // Nothing of the picture falls in the clipped area, which is a success and not a failed
        // draw.
        if (!visible) return true;
        XLATEOBJ* xlate = PictureXlate(dc, *picture);
        const bool ok = Transfer(dc, clip, xlate, &d, ordered, dx, dy);
        plat::eng::DeleteXlate(xlate);
        plat::eng::DeleteClip(clip);
        return ok;
    }

    // Picks the narrowest operation that fits: a copy, then a blit at equal size, then a stretch.
    // At each step the module's hooked function comes first and the engine's own second.
    bool Transfer(Dc& dc, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* d, const RECTL& ordered, LONG dx, LONG dy) {
        SURFOBJ* so = picture->so;
        RECTL s = src;
        POINTL at{src.left, src.top};
        POINTL origin{dx, dy};
        const uint8_t rop3 = uint8_t(rop >> 16);
        // The ROP3 sits in bits 16 to 23 of the caller's code. It fills both halves of the ROP4,
        // as no mask tells foreground from background: 0x00CC0020 gives 0xCC and then 0xCCCC.
        const ROP4 rop4 = ROP4(rop3) | (ROP4(rop3) << 8);
        // The brush is realised only for a ROP that reads the pattern; otherwise the module gets
        // none.
        BRUSHOBJ* bo = plat::raster::RopUsesPattern(rop3) && brush ? BrushOf(dc, *brush) : nullptr;
        // The engine can draw by itself only on a bitmap surface. On a surface of another type an
        // operation the module has not hooked ends in false.
        const bool device = dc.pso->iType == STYPE_BITMAP;
        if (kind == Copy) {
            // Without this hook, a copy to a surface that is no bitmap goes on to the blit below.
            if (dc.Hooked(HOOK_COPYBITS)) {
                LogDrv("DrvCopyBits", [&] { return plat::eng::Args().Rect("rect", d).Point("src", &at).str(); });
                return dc.Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(dc.pso, so, clip, xlate, d, &at) == TRUE;
            }
            if (device) return EngCopyBits(dc.pso, so, clip, xlate, d, &at);
        }
        // The widths and heights are compared with their signs, so a mirrored picture of equal
        // size (-200 against 200) is not the same size and goes to the stretch, which can turn it
        // round.
        const bool sameSize = d->right - d->left == s.right - s.left && d->bottom - d->top == s.bottom - s.top;
        if (kind == Copy || sameSize) {
            if (dc.Hooked(HOOK_BITBLT)) {
                LogDrv("DrvBitBlt", [&] {
                    return plat::eng::Args().Hex("rop4", rop4).Rect("rect", d).Point("src", &at).str();
                });
                return dc.Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(dc.pso, so, nullptr, clip, xlate, d, &at, nullptr, bo,
                                                             &origin, rop4) == TRUE;
            }
            return device && EngBitBlt(dc.pso, so, nullptr, clip, xlate, d, &at, nullptr, bo, &origin, rop4);
        }
        POINTL htOrigin{0, 0};
        // The first value is the structure's own size, twelve 16-bit fields. The record is passed
        // only for HALFTONE; the other mode gets a null pointer.
        COLORADJUSTMENT ca{24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
        COLORADJUSTMENT* caPtr = mode == HALFTONE ? &ca : nullptr;
        const std::string args = plat::eng::RecordingCalls()
                                     ? plat::eng::Args().Add("mode", mode).Rect("dst", d).Rect("src", &s).str()
                                     : std::string();
        // DrvStretchBlt takes no ROP, so it serves only for a plain source copy.
        if (rop3 == 0xCC) {
            if (dc.Hooked(HOOK_STRETCHBLT)) {
                LogDrv("DrvStretchBlt", args);
                return dc.Fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(dc.pso, so, nullptr, clip, xlate, caPtr, &htOrigin,
                                                                     d, &s, nullptr, ULONG(mode)) == TRUE;
            }
            return device && EngStretchBlt(dc.pso, so, nullptr, clip, xlate, caPtr, &htOrigin, d, &s, nullptr,
                                           ULONG(mode));
        }
        if (dc.Hooked(HOOK_STRETCHBLTROP)) {
            LogDrv("DrvStretchBltROP", [&] { return args + plat::eng::Args().Hex(" rop4", rop4).str(); });
            return dc.Fn<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)(dc.pso, so, nullptr, clip, xlate, caPtr,
                                                                       &htOrigin, d, &s, nullptr, ULONG(mode), bo,
                                                                       rop4) == TRUE;
        }
        // A stretch with another ROP the module does not take: stretched first in
        // the device's format, then transferred with the ROP.
        const SIZEL size{ordered.right - ordered.left, ordered.bottom - ordered.top};
        // Made in the device's format, so the stretch applies the colour translation and the
        // second transfer passes none; translating twice would spoil the colours.
        SURFOBJ* temp = plat::eng::CreateBitmap(size, dc.pso->iBitmapFormat, true);
        if (!temp) return false;
        // Moved to the bitmap's origin with its direction kept: 300 to 100 with ordered.left 100
        // becomes 200 to 0. The mirroring happens in this stretch, so the transfer after it uses
        // the ordered rectangle.
        RECTL into{d->left - ordered.left, d->top - ordered.top, d->right - ordered.left, d->bottom - ordered.top};
        bool ok = EngStretchBlt(temp, so, nullptr, nullptr, xlate, caPtr, &htOrigin, &into, &s, nullptr, ULONG(mode));
        POINTL zero{0, 0};
        RECTL target = ordered;
        if (ok && dc.Hooked(HOOK_BITBLT)) {
            LogDrv("DrvBitBlt", [&] {
                return plat::eng::Args().Hex("rop4", rop4).Rect("rect", &target).Point("src", &zero).str();
            });
            ok = dc.Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(dc.pso, temp, nullptr, clip, nullptr, &target, &zero, nullptr,
                                                       bo, &origin, rop4) == TRUE;
        } else if (ok) {
            ok = device && EngBitBlt(dc.pso, temp, nullptr, clip, nullptr, &target, &zero, nullptr, bo, &origin, rop4);
        }
        plat::eng::DeleteBitmap(temp);
        return ok;
    }
};

// Shared by both public calls. It returns the number of source rows on success and 0 on failure,
// and works out the source rectangle in top-down rows whichever way the picture is stored.
int Submit(HDC handle, ImageCommand::Kind kind, const BITMAPINFO* info, const void* bits, RECTL dst, LONG xSrc,
           LONG ySrc, LONG srcWidth, LONG srcHeight, DWORD rop) {
    Dc* dc = DcOf(handle);
    if (!dc) return 0;
    auto pic = std::make_shared<Picture>();
    // A call drawn now draws from the caller's bits in place; one kept for the
    // bands keeps a copy, as the caller may let its bits go once the call returns.
    size_t total = 0;
    if (!ImageOf(info, bits, &pic->image, &total) ||
        !MakePicture(pic->image, static_cast<const BYTE*>(bits), total, !dc->banded, pic.get())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LONG height = std::abs(pic->image.header.biHeight);
    auto cmd = std::make_unique<ImageCommand>();
    cmd->kind = kind;
    cmd->picture = pic;
    cmd->dst = dst;
    // Source rows of a bottom-up picture are counted from its bottom.
    const LONG top = pic->image.header.biHeight > 0 ? height - ySrc - srcHeight : ySrc;
    // For a picture of 100 rows, ySrc 10 and srcHeight 20 give rows 70 to 90 when it is stored
    // bottom-up, and 10 to 30 when top-down.
    cmd->src = RECTL{xSrc, top, xSrc + srcWidth, top + srcHeight};
    cmd->rop = rop;
    // Every stretch mode other than HALFTONE is drawn as COLORONCOLOR.
    cmd->mode = dc->stretchMode == HALFTONE ? HALFTONE : COLORONCOLOR;
    cmd->brush = dc->brush;
    return dc->Submit(std::move(cmd)) ? std::abs(srcHeight) : 0;
}

}  // namespace

// For an image that holds its own bits. They are copied, so the picture does not depend on the
// image afterwards.
bool MakePicture(const Image& image, Picture* out) {
    return MakePicture(image, image.bits.data(), image.bits.size(), false, out);
}

// With inPlace the bitmap uses the caller's memory, which must then stay valid and unchanged as
// long as the picture is drawn. Otherwise the rows are copied into memory of the engine's.
bool MakePicture(const Image& image, const BYTE* bits, size_t size, bool inPlace, Picture* out) {
    const BITMAPINFOHEADER& h = image.header;
    const ULONG format = FormatOf(h.biBitCount);
    if (!format || h.biWidth <= 0 || h.biHeight == 0) return false;
    const LONG rows = std::abs(h.biHeight);
    const size_t stride = StrideOf(h.biWidth, h.biBitCount);
    // Guards the copy below: ten pixels by four rows at 24 bits need 32 * 4 = 128 bytes, and a
    // shorter buffer is refused.
    if (size < stride * size_t(rows)) return false;
    // Engine rows are padded like a picture's, in the same memory order. The
    // engine only reads a picture it draws from.
    out->so = plat::eng::CreateBitmap(SIZEL{h.biWidth, rows}, format, h.biHeight < 0,
                                      inPlace ? const_cast<BYTE*>(bits) : nullptr);
    if (!out->so) return false;
    if (!inPlace) std::memcpy(out->so->pvBits, bits, stride * size_t(rows));
    // Only the header and colours are kept: the rows are the bitmap's.
    out->image.header = h;
    out->image.colours = image.colours;
    return true;
}

// Describes how the picture's pixels become device values. The caller owns the result and must
// delete it, as Draw does after each transfer.
XLATEOBJ* PictureXlate(Dc& dc, const Picture& pic) {
    const Image& img = pic.image;
    plat::eng::XlateRequest req;
    req.flags = dc.hostIcm ? XO_HOST_ICM : 0;
    req.dst = dc.palette;
    req.dstType = USHORT(dc.palette.mode);
    if (img.header.biBitCount <= 8) {
        // The table of device values, and the picture's own colours as its source palette.
        req.srcType = PAL_INDEXED;
        req.src.mode = PAL_INDEXED;
        // Both lists grow together, so a pixel value picks the same entry in either: the device
        // value in the table and the original colour in the source palette.
        for (const RGBQUAD& q : img.colours) {
            req.table.push_back(dc.DeviceColour(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)));
            req.src.colours.push_back(uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue);
        }
        return plat::eng::CreateXlate(req);
    }
    if (img.header.biCompression == BI_BITFIELDS) {
        req.src.mode = PAL_BITFIELDS;
        req.src.red = Mask(img, 0), req.src.green = Mask(img, 1), req.src.blue = Mask(img, 2);
    } else if (img.header.biBitCount == 16) {
        // An uncompressed 16-bit picture brings no masks; its pixels have five bits each for red,
        // green and blue, with the top bit unused.
        req.src.mode = PAL_BITFIELDS;
        req.src.red = 0x7C00, req.src.green = 0x03E0, req.src.blue = 0x001F;
    } else {
        req.src.mode = PAL_BGR;
        // Blue-first colours onto a blue-first device need no translation.
        if (dc.palette.mode == PAL_BGR) req.flags |= XO_TRIVIAL;
    }
    req.srcType = USHORT(req.src.mode);
    return plat::eng::CreateXlate(req);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    // With the other usage the table would hold palette indices instead of colours, which the
    // translation here does not read.
    if (usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Submit(dc, ImageCommand::Stretch, info, bits, RECTL{xDest, yDest, xDest + destWidth, yDest + destHeight},
                  xSrc, ySrc, srcWidth, srcHeight, rop);
}

// Copies without scaling, so source and destination get the same width and height. Bits delivered
// in parts are refused: the scan must start at 0 and cover the full height. The sizes arrive
// unsigned and are held to what a LONG can carry.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    // The bits hold the whole picture.
    if (usage != DIB_RGB_COLORS || !info || startScan != 0 || lines < UINT(std::abs(info->bmiHeader.biHeight)) ||
        width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Submit(dc, ImageCommand::Copy, info, bits,
                  RECTL{xDest, yDest, xDest + LONG(width), yDest + LONG(height)}, xSrc, ySrc, LONG(width),
                  LONG(height), 0x00CC0020);
}

// Rebuilds a packed BITMAPINFO: the header, then its colours or masks with no gap. With 256
// colours that is 40 + 256 * 4 = 1064 bytes; the pixels are not included.
std::vector<BYTE> InfoOf(const Image& image) {
    std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + image.colours.size() * sizeof(RGBQUAD));
    std::memcpy(out.data(), &image.header, sizeof(BITMAPINFOHEADER));
    if (!image.colours.empty())
        std::memcpy(out.data() + sizeof(BITMAPINFOHEADER), image.colours.data(), image.colours.size() * sizeof(RGBQUAD));
    return out;
}

}  // namespace host::print
