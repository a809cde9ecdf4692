// Brushes with lazy realisation through the module, colour translations and
// transforms.
#include <cmath>
#include <cstdlib>

#include "platform/ddi/ddi_internal.h"

namespace plat::eng {

namespace {

// Keeps brushes, colour translations and transforms as registered objects, and answers the
// module's calls about them. The creators copy a request into an object, add it to its registry
// and return the public part, through which the entry points later find the object again. Asking
// for a pattern brush's realisation calls the module's realise function, which is expected to call
// back for memory; that block then sits in pvRbrush and serves later requests. Translations and
// transforms are answered straight from the stored request.
const uint8_t kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
};

// Palettes report their colours red first, as they were given.
ULONG ToRgbOrder(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The hatch of a brush as the module receives it: a 1-bit pattern whose 1 bits
// are the hatch lines, with a translation {background, foreground}.
bool PrepareHatch(Brush* b) {
    // The surface and translation are built once and kept on the brush, so a second realisation
    // reuses them.
    if (b->hatchSurface) return true;
    b->hatchSurface = CreateBitmap(SIZEL{8, 8}, BMF_1BPP, true);
    if (!b->hatchSurface) return false;
    uint8_t* row = static_cast<uint8_t*>(b->hatchSurface->pvScan0);
    for (int y = 0; y < 8; ++y, row += b->hatchSurface->lDelta) row[0] = kHatchRows[b->req.hatch][y];
    XlateRequest x;
    x.flags = XO_TABLE;
    x.srcType = PAL_INDEXED;
    x.dstType = PAL_BGR;
    // Order matters: bit 0 of the pattern looks up entry 0, the background, and bit 1 looks up
    // entry 1, the foreground.
    x.table = {b->req.background, b->req.foreground};
    b->hatchXlate = CreateXlate(x);
    return true;
}

}  // namespace

XLATEOBJ* CreateXlate(const XlateRequest& req) {
    auto x = std::make_unique<Xlate>();
    x->req = req;
    x->pub.flXlate = req.flags | (req.table.empty() ? 0 : XO_TABLE);
    x->pub.iSrcType = req.srcType;
    x->pub.iDstType = req.dstType;
    x->pub.cEntries = ULONG(req.table.size());
    // The pointer must refer to the object's own copy of the table, because the caller's request
    // may be gone by the time a lookup runs.
    x->pub.pulXlate = x->req.table.empty() ? nullptr : x->req.table.data();
    return &Xlates().Add(std::move(x))->pub;
}

void DeleteXlate(XLATEOBJ* xlate) { Xlates().Remove(xlate); }

BRUSHOBJ* CreateBrush(const BrushRequest& req) {
    auto b = std::make_unique<Brush>();
    b->req = req;
    // 0xFFFFFFFF marks a brush that has no single colour; BRUSHOBJ_pvGetRbrush tests for this
    // value before it realises anything.
    b->pub.iSolidColor = req.pattern ? 0xFFFFFFFF : req.solid;
    b->pub.flColorType = req.colorType;
    return &Brushes().Add(std::move(b))->pub;
}

void DeleteBrush(BRUSHOBJ* brush) { Brushes().Remove(brush); }

int RealizeCount(BRUSHOBJ* brush) {
    Brush* b = Brushes().Find(brush);
    return b ? b->realizeCount : 0;
}

XFORMOBJ* CreateXform(const XFORML& xform) {
    auto x = std::make_unique<Xform>();
    x->m = xform;
    return &Xforms().Add(std::move(x))->pub;
}

void DeleteXform(XFORMOBJ* xform) { Xforms().Remove(xform); }

}  // namespace plat::eng

using namespace plat::eng;
namespace raster = plat::raster;

ENGAPI PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush) try {
    Brush* b = Brushes().Find(brush);
    if (!b) {
        LogCall("BRUSHOBJ_pvGetRbrush", "unknown");
        return brush ? brush->pvRbrush : nullptr;
    }
    // An existing realisation is returned as it is, and a solid brush has nothing to realise, so
    // its pvRbrush goes back even when null.
    if (brush->pvRbrush || brush->iSolidColor != 0xFFFFFFFF) {
        LogCall("BRUSHOBJ_pvGetRbrush", "realize=no");
        return brush->pvRbrush;
    }
    // The module realises the brush for the surface it draws on, once.
    PFN_DrvRealizeBrush realize = b->req.realize;
    Device dev;
    // The brush's own function wins; the one of the target surface's device is a fallback.
    if (!realize && b->req.target && b->req.target->hdev && DeviceOf(b->req.target->hdev, &dev))
        realize = dev.realizeBrush;
    LogCall("BRUSHOBJ_pvGetRbrush", realize ? "realize=yes" : "realize=none");
    if (!realize) return nullptr;
    SURFOBJ* pattern = b->req.patternSurface;
    XLATEOBJ* xlate = b->req.xlate;
    ULONG hatch = b->req.hatch;
    if (hatch < HS_DDI_MAX) {
        if (!PrepareHatch(b)) return nullptr;
        pattern = b->hatchSurface;
        xlate = b->hatchXlate;
    } else {
        hatch = HS_DDI_MAX;  // not a hatch: the pattern surface describes the brush
    }
    // Counted before the call, so failed attempts are included in RealizeCount.
    ++b->realizeCount;
    // The module allocates through BRUSHOBJ_pvAllocRbrush, which sets pvRbrush during this call.
    // On failure the block is freed and both pointers are cleared, so the next request tries again
    // instead of returning a half-built realisation.
    if (!realize(brush, b->req.target, pattern, nullptr, xlate, hatch)) {
        free(b->realized);
        b->realized = nullptr;
        brush->pvRbrush = nullptr;
        return nullptr;
    }
    return brush->pvRbrush;
} PLAT_GUARD(nullptr)

ENGAPI PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size) try {
    LogCall("BRUSHOBJ_pvAllocRbrush", [&] { return Args().Add("size", size).str(); });
    Brush* b = Brushes().Find(brush);
    if (!b || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (ShouldFail("BRUSHOBJ_pvAllocRbrush")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* mem = calloc(size, 1);
    if (!mem) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The old block goes only after the new one exists, so a failed allocation leaves the earlier
    // realisation usable. A brush owns one block at a time.
    free(b->realized);
    b->realized = mem;
    brush->pvRbrush = mem;
    return mem;
} PLAT_GUARD(nullptr)

ENGAPI ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out) try {
    Xform* x = Xforms().Find(xform);
    if (!x) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return DDI_ERROR;
    }
    if (out) *out = x->m;
    const XFORML& m = x->m;
    // Tested from the most general form down: a matrix with eM11 = 2 and an offset is reported as
    // GX_SCALE, not GX_OFFSET.
    if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
    if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
    return (m.eDx != 0 || m.eDy != 0) ? GX_OFFSET : GX_IDENTITY;
} PLAT_GUARD(0)

ENGAPI ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG index) try {
    if (!xlate || (xlate->flXlate & XO_TRIVIAL)) return index;
    // With a table of two entries, index 1 gives the second entry and index 2 gives 0xFFFFFFFF.
    if (xlate->pulXlate && xlate->cEntries) return index < xlate->cEntries ? xlate->pulXlate[index] : 0xFFFFFFFF;
    Xlate* x = Xlates().Find(xlate);
    if (!x) return 0xFFFFFFFF;
    // A direct colour read through the source palette, written through the destination's.
    const uint32_t colour = plat::raster::DecodeColour(plat::raster::kBpp32, ModelOf(x->req.src), index);
    const uint32_t dstFormat = x->req.dst.mode == PAL_INDEXED ? plat::raster::kBpp8 : plat::raster::kBpp32;
    return plat::raster::EncodeColour(dstFormat, ModelOf(x->req.dst), colour);
} PLAT_GUARD(0)

ENGAPI ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* xlate, ULONG which, ULONG count, ULONG* palette) try {
    Xlate* x = Xlates().Find(xlate);
    if (!x) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const PaletteInfo& p = (which == XO_SRCPALETTE || which == XO_SRCBITFIELDS) ? x->req.src : x->req.dst;
    std::vector<ULONG> entries;
    if (which == XO_SRCBITFIELDS || which == XO_DESTBITFIELDS) {
        if (p.mode != PAL_BITFIELDS) return 0;
        entries = {p.red, p.green, p.blue};
    } else if (which == XO_SRCPALETTE || which == XO_DESTPALETTE) {
        // Swaps the outer bytes, so 0x112233 is reported as 0x332211.
        for (uint32_t c : p.colours) entries.push_back(ToRgbOrder(c));
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A null buffer asks for the number of entries; otherwise at most count entries are written
    // and that number is returned.
    if (!palette) return ULONG(entries.size());
    const ULONG n = count < entries.size() ? count : ULONG(entries.size());
    for (ULONG i = 0; i < n; ++i) palette[i] = entries[i];
    return n;
} PLAT_GUARD(0)
