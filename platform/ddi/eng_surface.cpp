// Surfaces and palettes: engine bitmaps, device surfaces, their association with
// a device, locking, erasing and deletion.
#include <cstdlib>
#include <cstring>

#include "platform/ddi/ddi_internal.h"

namespace plat::eng {

namespace {

// Creates surfaces and palettes and hands them out by handle. A surface is a heap object whose
// public SURFOBJ is filled in first, then given to the Surfaces() registry, and only then gets its
// handle, stored back in hsurf. The Eng calls look a surface up by handle or by SURFOBJ pointer
// before they use its fields, and deletion takes the handle out before the object.
// EngAssociateSurface ties a surface to a device; until then SurfacePalette has no palette to give
// for it.
bool KnownFormat(ULONG format) { return format >= BMF_1BPP && format <= BMF_32BPP; }

// Colours of a PAL_INDEXED palette arrive red first (red in the low byte).
uint32_t FromRgbOrder(ULONG c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

}  // namespace

// Anything but a bitmap with rows gives an empty Pixels, so callers test scan0 rather than the
// surface type. The height stays positive for bottom-up bitmaps too; only the sign of delta tells
// the direction.
raster::Pixels PixelsOf(const SURFOBJ* so) {
    raster::Pixels px;
    if (!so || so->iType != STYPE_BITMAP || !so->pvScan0) return px;
    px.scan0 = static_cast<uint8_t*>(so->pvScan0);
    px.delta = so->lDelta;
    px.width = so->sizlBitmap.cx;
    px.height = so->sizlBitmap.cy;
    px.format = so->iBitmapFormat;
    return px;
}

raster::Pixels SurfacePixels(const SURFOBJ* so) { return PixelsOf(so); }

// For an indexed palette the model points into palette.colours, so the PaletteInfo must outlive
// the model and its colours must not be resized meanwhile.
raster::ColourModel ModelOf(const PaletteInfo& palette) {
    raster::ColourModel m;
    switch (palette.mode) {
        case PAL_INDEXED:
            m.palette = palette.colours.data();
            m.count = uint32_t(palette.colours.size());
            break;
        case PAL_BITFIELDS:
            m.red = palette.red, m.green = palette.green, m.blue = palette.blue;
            break;
        case PAL_RGB:
            // The masks describe red in the low byte, the reverse of the default order below.
            m.red = 0x0000FF, m.green = 0x00FF00, m.blue = 0xFF0000;
            break;
        default:  // PAL_BGR: blue in the low byte, the standard order
            break;
    }
    return m;
}

bool SurfacePalette(const SURFOBJ* so, PaletteInfo* out) {
    Surface* s = SurfaceOf(so);
    Device dev;
    // A surface has no palette of its own: it is found through the device, so this is false before
    // the surface is associated and also when the device has no default palette.
    if (!s || !s->hdev || !DeviceOf(s->hdev, &dev) || !dev.palette) return false;
    return PaletteOf(dev.palette, out);
}

SURFOBJ* CreateBitmap(SIZEL size, ULONG format, bool topDown, void* bits) {
    if (size.cx <= 0 || size.cy <= 0 || !KnownFormat(format)) return nullptr;
    auto s = std::make_unique<Surface>();
    const size_t stride = raster::RowBytes(format, size.cx, 4);
    uint8_t* base = static_cast<uint8_t*>(bits);
    if (!base) {
        // storage is set only when the rows are allocated here. With the caller's bits it stays
        // null, which keeps the two kinds of ownership apart.
        s->storage = static_cast<uint8_t*>(calloc(stride * size_t(size.cy), 1));
        if (!s->storage) return nullptr;
        base = s->storage;
    }
    SURFOBJ& so = s->pub;
    so.sizlBitmap = size;
    so.cjBits = ULONG(stride * size_t(size.cy));
    so.pvBits = base;
    // pvScan0 is the top row of the picture. Bottom-up rows are stored last row first, so the top
    // one lies at the end: with a stride of 8 and 3 rows it is base + 16 and lDelta is -8.
    so.pvScan0 = topDown ? base : base + stride * size_t(size.cy - 1);
    so.lDelta = topDown ? LONG(stride) : -LONG(stride);
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = topDown ? BMF_TOPDOWN : 0;
    // Moving the unique_ptr does not move the Surface, so the pointers set above stay good. The
    // handle is made from the SURFOBJ's final address, hence after Add.
    SURFOBJ* pub = &Surfaces().Add(std::move(s))->pub;
    pub->hsurf = AddSurfaceHandle(pub);
    return pub;
}

void DeleteBitmap(SURFOBJ* so) {
    // The surface is freed only if its handle was still known, and the handle goes first so that
    // no lookup by it can reach a freed object.
    if (RemoveSurfaceHandle(so->hsurf)) Surfaces().Remove(so);
}

}  // namespace plat::eng

using namespace plat::eng;
namespace raster = plat::raster;

ENGAPI HBITMAP WINAPI EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits) try {
    if (RecordingCalls()) {
        Args args;
        args.Add("cx", size.cx).Add("cy", size.cy).Add("width", width).Add("format", format).Hex("flags", flags);
        args.Add("bits", bits ? "caller" : "engine");
        LogCall("EngCreateBitmap", args.str());
    }
    // The engine logs no error code for this call.
    if (size.cx <= 0 || size.cy <= 0 || !KnownFormat(format) || width < 0) return nullptr;
    // The least stride is an unpadded row and the default one is padded to 4 bytes: 5 pixels of 24
    // bits need 15 bytes and get 16. A width of 0 asks for the default; a given width is taken as
    // it is if it holds a row.
    const size_t least = plat::raster::RowBytes(format, size.cx, 1);
    size_t stride = width ? size_t(width) : plat::raster::RowBytes(format, size.cx, 4);
    // The stride must fit the signed lDelta, which holds it negated for bottom-up bitmaps.
    if (stride < least || stride > 0x7FFFFFFF) return nullptr;
    size_t total;
    // The total must fit cjBits, a 32-bit count. A stride of 40000 with 200000 rows makes
    // 8000000000 bytes and is refused rather than cut short.
    if (__builtin_mul_overflow(stride, size_t(size.cy), &total) || total > 0xFFFFFFFFu) return nullptr;
    if (ShouldFail("EngCreateBitmap")) return nullptr;

    auto s = std::unique_ptr<Surface>(new (std::nothrow) Surface);
    if (!s) return nullptr;
    uint8_t* base = static_cast<uint8_t*>(bits);
    if (!base) {
        // With BMF_NOZEROINIT the rows start with undefined contents, so the module must draw
        // every pixel it later reads.
        s->storage = static_cast<uint8_t*>((flags & BMF_NOZEROINIT) ? malloc(total) : calloc(total, 1));
        if (!s->storage) return nullptr;
        base = s->storage;
    }
    SURFOBJ& so = s->pub;
    so.sizlBitmap = size;
    so.cjBits = ULONG(total);
    so.pvBits = base;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    // Only these four flags are kept in the surface; other bits are dropped without an error.
    so.fjBitmap = USHORT(flags & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE | BMF_USERMEM));
    if (flags & BMF_TOPDOWN) {
        so.pvScan0 = base;
        so.lDelta = LONG(stride);
    } else {
        so.pvScan0 = base + stride * size_t(size.cy - 1);
        so.lDelta = -LONG(stride);
    }
    SURFOBJ* pub = &Surfaces().Add(std::move(s))->pub;
    pub->hsurf = AddSurfaceHandle(pub);
    return static_cast<HBITMAP>(pub->hsurf);
} PLAT_GUARD(nullptr)

ENGAPI HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG formatCompat) try {
    if (RecordingCalls()) {
        Args args;
        args.Add("cx", size.cx).Add("cy", size.cy).Add("format", formatCompat);
        LogCall("EngCreateDeviceSurface", args.str());
    }
    if (size.cx <= 0 || size.cy <= 0 || !KnownFormat(formatCompat)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (ShouldFail("EngCreateDeviceSurface")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto s = std::unique_ptr<Surface>(new (std::nothrow) Surface);
    if (!s) return nullptr;
    SURFOBJ& so = s->pub;
    // dhsurf is the module's own handle and is stored without being looked at. No pvBits or
    // pvScan0 is set, so PixelsOf gives nothing for this surface and EngEraseSurface refuses it.
    so.dhsurf = dhsurf;
    so.sizlBitmap = size;
    so.iBitmapFormat = formatCompat;
    so.iType = STYPE_DEVICE;
    SURFOBJ* pub = &Surfaces().Add(std::move(s))->pub;
    pub->hsurf = AddSurfaceHandle(pub);
    return pub->hsurf;
} PLAT_GUARD(nullptr)

ENGAPI BOOL WINAPI EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks) try {
    if (RecordingCalls()) {
        Args args;
        args.Hex("hooks", hooks);
        LogCall("EngAssociateSurface", args.str());
    }
    Surface* s = SurfaceOf(surface);
    Device dev;
    // Hook bits outside HOOK_FLAGS are refused. All checks come before the first store, so a
    // failed call leaves an earlier association as it was.
    if (!s || !DeviceOf(device, &dev) || (hooks & ~FLONG(HOOK_FLAGS))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (ShouldFail("EngAssociateSurface")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // The device is stored twice: SurfacePalette reads the copy in the Surface, the module sees
    // the one in the SURFOBJ. The two must change together.
    s->hdev = device;
    s->hooks = hooks;
    s->pub.hdev = device;
    s->pub.dhpdev = dev.dhpdev;
    return TRUE;
} PLAT_GUARD(FALSE)

ENGAPI BOOL WINAPI EngMarkBandingSurface(HSURF surface) try {
    LogCall("EngMarkBandingSurface", "");
    Surface* s = SurfaceOf(surface);
    // Only engine bitmaps can be banding surfaces; a device surface gives FALSE with no error code
    // set.
    if (!s || s->pub.iType != STYPE_BITMAP) return FALSE;
    s->banding = true;
    return TRUE;
} PLAT_GUARD(FALSE)

ENGAPI BOOL WINAPI EngDeleteSurface(HSURF surface) try {
    LogCall("EngDeleteSurface", "");
    // Removing the handle also yields the object, so a second deletion with the same handle finds
    // nothing and reports ERROR_INVALID_HANDLE. SURFOBJ pointers got from EngLockSurface end with
    // the surface.
    SURFOBJ* so = RemoveSurfaceHandle(surface);
    if (!so) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Surfaces().Remove(so);
    return TRUE;
} PLAT_GUARD(FALSE)

ENGAPI SURFOBJ* WINAPI EngLockSurface(HSURF surface) try {
    LogCall("EngLockSurface", "");
    Surface* s = SurfaceOf(surface);
    // Locking is a plain lookup with no count kept: repeated locks give the same pointer, and
    // EngUnlockSurface only logs.
    return s ? &s->pub : nullptr;
} PLAT_GUARD(nullptr)

ENGAPI void WINAPI EngUnlockSurface(SURFOBJ* surface) try {
    if (RecordingCalls()) LogCall("EngUnlockSurface", surface && SurfaceOf(surface) ? "" : "unknown");
} PLAT_GUARD()

ENGAPI BOOL WINAPI EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG colour) try {
    if (RecordingCalls()) {
        Args args;
        args.Rect("rect", rect).Hex("colour", colour);
        LogCall("EngEraseSurface", args.str());
    }
    // The pointer is looked up before PixelsOf reads through it, so an unknown one ends in the
    // same error as a device surface.
    const plat::raster::Pixels px = PixelsOf(SurfaceOf(surface) ? surface : nullptr);
    if (!px.scan0 || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The colour is passed on as given, with no translation through a palette here.
    return plat::raster::Fill(px, plat::raster::Rect{rect->left, rect->top, rect->right, rect->bottom}, colour);
} PLAT_GUARD(FALSE)

ENGAPI HPALETTE WINAPI EngCreatePalette(ULONG mode, ULONG count, ULONG* colours, FLONG red, FLONG green, FLONG blue) try {
    if (RecordingCalls()) {
        Args args;
        args.Add("mode", mode).Add("count", count);
        LogCall("EngCreatePalette", args.str());
    }
    PaletteInfo info;
    info.mode = mode;
    switch (mode) {
        case PAL_INDEXED:
            // An indexed palette needs from 1 to 65536 colours.
            if (!count || !colours || count > 0x10000) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            // Colours are turned to blue-low order as they are stored: 0x00332211 becomes
            // 0x00112233.
            for (ULONG i = 0; i < count; ++i) info.colours.push_back(FromRgbOrder(colours[i]));
            break;
        case PAL_BITFIELDS:
            // Each mask must be non-zero and share no bit with the others. 0xF800, 0x07E0 and
            // 0x001F pass; widening green to 0x0FE0 would overlap red and fail.
            if (!red || !green || !blue || (red & green) || (red & blue) || (green & blue)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            info.red = red, info.green = green, info.blue = blue;
            break;
        case PAL_RGB:
        case PAL_BGR:
        // These modes carry no data of their own, so colours and masks passed with them are
        // ignored.
        case PAL_CMYK:
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
    if (ShouldFail("EngCreatePalette")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return AddPalette(std::move(info));
} PLAT_GUARD(nullptr)

ENGAPI BOOL WINAPI EngDeletePalette(HPALETTE palette) try {
    LogCall("EngDeletePalette", "");
    if (!RemovePalette(palette)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)
