// The PDEV's surface and the band loop. A vector PDEV draws on a device
// surface whose hooked calls become records; a banded PDEV has a band bitmap
// that the engine renders into band after band, each finished band going out
// as an image record before the band is cleared to white.
#include <cstring>

#include "render/gr_document.h"
#include "render/gr_draw.h"
#include "render/gr_raster.h"

namespace {

// One band holds this many bytes of 1-bit rows; a 24-bit band has as many rows.
constexpr LONG kBandBytes = 307200;
constexpr FLONG kBandHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
constexpr FLONG kVectorHooks =
    HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
constexpr uint32_t kSourceCopy = 0xCC;

bool Monochrome(const Pdev* pdev) { return pdev->colourProcess == 1 && pdev->colourJob == 1; }

void ClearBand(SURFOBJ* band) {
    if (band && band->pvBits) memset(band->pvBits, 0xFF, band->cjBits);
}

// The band just rendered, as one image record at its place on the page.
bool EmitBand(Pdev* pdev, SURFOBJ* band) {
    if (!band) return false;
    POINTL from{0, 0};
    RECTL onPage{pdev->bandX, pdev->bandY, pdev->bandX + band->sizlBitmap.cx, pdev->bandY + band->sizlBitmap.cy};
    return GrCopyImage(pdev, nullptr, band, &from, &onPage) != FALSE;
}

}  // namespace

LONG GrBandHeight(LONG width, LONG pageHeight) {
    const LONG rowBytes = (width + 31) / 32 * 4;
    if (rowBytes <= 0) return 0;
    const LONG rows = kBandBytes / rowBytes / 32 * 32 + 32;
    return rows < pageHeight ? rows : pageHeight;
}

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
    Pdev* pdev = GrPdevOf(dhpdev);
    if (!GrCheckPdev(pdev)) return GrFail<HSURF>(nullptr, ERROR_INVALID_PARAMETER);
    HSURF surface = nullptr;
    FLONG hooks = 0;
    if (pdev->banded) {
        if (pdev->bandPageWidth <= 0 || pdev->bandPageHeight <= 0) return nullptr;
        const ULONG format = Monochrome(pdev) ? BMF_1BPP : BMF_24BPP;
        const LONG height = GrBandHeight(pdev->bandPageWidth, pdev->bandPageHeight);
        const SIZEL size{pdev->bandPageWidth, height};
        surface = reinterpret_cast<HSURF>(
            EngCreateBitmap(size, GrRowBytes(format, size.cx), format, BMF_TOPDOWN, nullptr));
        if (!surface) return nullptr;
        EngMarkBandingSurface(surface);
        pdev->bandHeight = height;
        hooks = kBandHooks;
    } else {
        const ULONG format = pdev->monoVectorSurface && Monochrome(pdev) ? BMF_1BPP : BMF_24BPP;
        const SIZEL size{pdev->printableWidthPx, pdev->printableLengthPx};
        surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, format);
        if (!surface) return nullptr;
        hooks = pdev->noStretchBltRopHook ? kVectorHooks : kVectorHooks | HOOK_STRETCHBLTROP;
    }
    if (!EngAssociateSurface(surface, pdev->engineDevice, hooks)) {
        EngDeleteSurface(surface);
        pdev->surface = nullptr;
        return nullptr;
    }
    if (pdev->banded && !(pdev->bandBitmap = EngLockSurface(surface))) {
        EngDeleteSurface(surface);
        pdev->surface = nullptr;
        return nullptr;
    }
    pdev->surface = surface;
    return surface;
}

void APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
    Pdev* pdev = GrPdevOf(dhpdev);
    if (!GrCheckPdev(pdev)) return;
    if (pdev->bandBitmap) EngUnlockSurface(pdev->bandBitmap);
    pdev->bandBitmap = nullptr;
    if (pdev->surface) EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
}

BOOL APIENTRY DrvStartBanding(SURFOBJ* surface, POINTL* origin) {
    Pdev* pdev = GrPdevOf(surface);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    // A job spooled as EMF plays into the bands without a page start of the engine.
    if (pdev->spoolEmf && !pdev->bandingPageStarted) {
        if (!DrvStartPage(surface)) return FALSE;
        pdev->bandingPageStarted = 0;
    }
    pdev->bandX = pdev->bandY = 0;
    if (origin) *origin = POINTL{0, 0};
    pdev->bandCounter = 0;
    // Bands are copied onto the page as they are: no clip, source copy.
    if (GrSetClip(pdev, nullptr) == kGrClipFailed || !GrSetRop(pdev, kSourceCopy)) return FALSE;
    ClearBand(pdev->bandBitmap);
    return TRUE;
}

BOOL APIENTRY DrvNextBand(SURFOBJ* surface, POINTL* origin) {
    Pdev* pdev = GrPdevOf(surface);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    pdev->bandCounter += 1;
    // The last band may reach below the page; it still goes out whole.
    POINTL next{pdev->bandX, pdev->bandY + pdev->bandHeight};
    if (pdev->bandPageHeight < next.y) next = POINTL{-1, -1};
    if (origin) *origin = next;
    const bool emitted = EmitBand(pdev, pdev->bandBitmap);
    ClearBand(pdev->bandBitmap);
    pdev->bandX = next.x;
    pdev->bandY = next.y;
    if (!emitted) {
        // The page cannot be whole: it fails, and the document with it.
        pdev->flags |= kGrPdevAborted;
        if (origin) *origin = POINTL{-1, -1};
        return FALSE;
    }
    if (next.x == -1 && next.y == -1) return DrvSendPage(surface);
    return TRUE;
}
