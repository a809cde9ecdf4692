// A recording printer graphics module for the front end's tests.
#include "tests/host/print/recdriver/recdriver.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/win32.h"

namespace {

// Hands the engine a table of callbacks through DrvEnableDriver and writes a log line for each
// callback it receives. EnablePDEV reads the configuration into a Pdev, CompletePDEV adds the
// engine's handle, and EnableSurface needs both to make the surface; later calls find the Pdev
// again through the surface's dhpdev. On a banded device StartBanding makes a page picture and
// NextBand copies one band after another into it, while BitBlt, StretchBlt and TextOut go on to
// the engine to draw in the band. On a vector device those calls are recorded and reported as done
// without drawing.
SURFOBJ* g_page = nullptr;
// Owns the page picture, of which g_page is the locked view. Both belong to the module and not to
// a Pdev, so the picture can still be read after the surface and the PDEV are gone; the next
// StartBanding replaces it.
HSURF g_pageSurface = nullptr;

// State of one device, allocated in EnablePDEV and freed in DisablePDEV. The engine holds it as an
// opaque DHPDEV and passes it back.
struct Pdev {
    RecConfig config;
    // Null until CompletePDEV; EnableSurface passes it to EngAssociateSurface, so it must be set
    // by then.
    HDEV hdev = nullptr;
    HSURF surface = nullptr;
    HPALETTE palette = nullptr;
    // Top left of the current band on the page, or -1,-1 once NextBand has passed the last one.
    POINTL band{0, 0};
};

// The format attribute makes the compiler check the arguments against the format. It stands on a
// separate declaration because GCC does not take it after the parameter list of a definition.
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // A line longer than 511 characters is cut, still with its terminating zero; long path or
    // table texts can reach that.
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    plat::eng::LogCall("module", buf);
}

// Callers that read the config through the result do not test for null, so they need a surface of
// this device.
Pdev* PdevOf(SURFOBJ* so) { return so ? static_cast<Pdev*>(so->dhpdev) : nullptr; }

const char* Complexity(CLIPOBJ* co) {
    if (!co) return "none";
    switch (co->iDComplexity) {
        case DC_TRIVIAL: return "trivial";
        case DC_RECT: return "rect";
        case DC_COMPLEX: return "complex";
        default: return "other";
    }
}

// The clip as the module sees it: complexity, id and bounds.
std::string ClipWords(CLIPOBJ* co) {
    char buf[128];
    if (!co) return "clip=none";
    snprintf(buf, sizeof buf, "clip=%s uniq=%u bounds=%d,%d,%d,%d", Complexity(co), co->iUniq, co->rclBounds.left,
             co->rclBounds.top, co->rclBounds.right, co->rclBounds.bottom);
    return buf;
}

// A brush as solid(colour) or pattern, realised through the engine.
std::string BrushWords(BRUSHOBJ* bo) {
    char buf[64];
    if (!bo) return "none";
    // 0xFFFFFFFF marks a brush that has no single colour; any other value is the colour itself, or
    // a palette index on an indexed device.
    if (bo->iSolidColor != 0xFFFFFFFF) {
        snprintf(buf, sizeof buf, "solid(0x%06X)", bo->iSolidColor);
        return buf;
    }
    // Asking for the realisation can make the engine call RealizeBrush at once. Callers build
    // their words before they log, so the DrvRealizeBrush line comes before the line of the
    // drawing call that needed it.
    void* rb = BRUSHOBJ_pvGetRbrush(bo);
    snprintf(buf, sizeof buf, "pattern(%s)", rb ? "realised" : "unrealised");
    return buf;
}

// The path's batches: flags and point counts, and the first point.
std::string PathWords(PATHOBJ* po) {
    std::string s = "batches=";
    // Rewinds the enumeration, so the batches are read from the first one whatever was read
    // before.
    PATHOBJ_vEnumStart(po);
    PATHDATA pd;
    BOOL more;
    bool first = true;
    char buf[64];
    do {
        // The last batch arrives together with FALSE, so it has to be written before the loop
        // tests the result. A batch without points ends the list, which also keeps pptfx[0] from
        // being read when there is none.
        more = PATHOBJ_bEnum(po, &pd);
        if (!pd.count) break;
        snprintf(buf, sizeof buf, "%s%X:%u", first ? "" : ",", pd.flags, pd.count);
        s += buf;
        if (first) {
            // Path points are fixed point with four fraction bits, so the shift gives the pixel,
            // rounded down: 37 (2.3125) gives 2 and -1 gives -1.
            snprintf(buf, sizeof buf, "@%d,%d", pd.pptfx[0].x >> 4, pd.pptfx[0].y >> 4);
            s += buf;
        }
        first = false;
    } while (more);
    return s;
}

DHPDEV APIENTRY EnablePDEV(DEVMODEW* dm, LPWSTR, ULONG cPatterns, HSURF* patterns, ULONG cjGdiInfo, GDIINFO* gdi,
                           ULONG cjDevInfo, DEVINFO* devinfo, HDEV, LPWSTR device, HANDLE printer) {
    Log("DrvEnablePDEV devmode=%s color=%d patterns=%u gdiinfo=%u devinfo=%u printer=%s device=%s",
        dm ? "yes" : "none", dm ? dm->dmColor : 0, cPatterns, cjGdiInfo, cjDevInfo, printer ? "yes" : "none",
        device ? "yes" : "none");
    auto* pdev = new Pdev;
    DWORD type = 0, needed = 0;
    // Data shorter than RecConfig leaves the defaults in the fields it does not reach. A failed
    // read, such as a missing value or one larger than the struct, puts back the defaults for the
    // whole config.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"RecConfig"), &type, reinterpret_cast<LPBYTE>(&pdev->config),
                        sizeof(RecConfig), &needed) != ERROR_SUCCESS)
        pdev->config = RecConfig{};
    const RecConfig& c = pdev->config;
    for (ULONG i = 0; i < cPatterns; ++i) patterns[i] = nullptr;
    GDIINFO g{};
    g.ulVersion = 0x500;
    g.ulTechnology = DT_RASPRINTER;
    g.ulHorzRes = ULONG(c.width);
    g.ulVertRes = ULONG(c.height);
    // A negative size tells GDI that the unit is micrometres instead of millimetres. The division
    // comes before the sign: 200 pixels at 600 dpi give 200 * 25400 / 600 = 8466, stored as -8466.
    g.ulHorzSize = ULONG(-LONG(c.width * 25400 / c.dpi));
    g.ulVertSize = ULONG(-LONG(c.height * 25400 / c.dpi));
    g.cBitsPixel = c.format == BMF_1BPP ? 1 : 24;
    g.cPlanes = 1;
    g.ulLogPixelsX = g.ulLogPixelsY = c.dpi;
    // The sheet is 20 pixels larger each way than the printable area, which starts at 10,10: the
    // default 200 x 100 lies on 220 x 120 with a margin of 10 on each side.
    g.szlPhysSize = SIZEL{c.width + 20, c.height + 20};
    g.ptlPhysOffset = POINTL{10, 10};
    g.ulHTPatternSize = c.htPatternSize;
    // The caller's buffer may be smaller or larger than this struct, so the shorter length is
    // copied. The same holds for DEVINFO below.
    std::memcpy(gdi, &g, std::min<size_t>(cjGdiInfo, sizeof g));
    DEVINFO d{};
    d.flGraphicsCaps = c.banded ? 0x430 : 0x1F;
    if (c.format == BMF_1BPP) {
        // Index 0 is black and index 1 white; WhiteBand relies on this order when it sets every
        // bit.
        ULONG mono[2] = {0x000000, 0xFFFFFF};
        pdev->palette = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
        d.iDitherFormat = BMF_1BPP;
    } else {
        pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
        d.iDitherFormat = BMF_24BPP;
    }
    d.hpalDefault = pdev->palette;
    std::memcpy(devinfo, &d, std::min<size_t>(cjDevInfo, sizeof d));
    return pdev;
}

void APIENTRY CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    Log("DrvCompletePDEV");
    static_cast<Pdev*>(dhpdev)->hdev = hdev;
}

// Nothing is carried over from the old device to the new one, which read its own config in
// EnablePDEV.
BOOL APIENTRY ResetPDEV(DHPDEV, DHPDEV) {
    Log("DrvResetPDEV");
    return TRUE;
}

// Must follow DisableSurface and the last drawing call, because the surface's dhpdev points at the
// Pdev freed here.
void APIENTRY DisablePDEV(DHPDEV dhpdev) {
    Log("DrvDisablePDEV");
    auto* pdev = static_cast<Pdev*>(dhpdev);
    EngDeletePalette(pdev->palette);
    delete pdev;
}

HSURF APIENTRY EnableSurface(DHPDEV dhpdev) {
    auto* pdev = static_cast<Pdev*>(dhpdev);
    const RecConfig& c = pdev->config;
    HSURF s;
    if (c.banded) {
        // The null bits pointer makes the engine allocate the band's memory, which WhiteBand and
        // the engine's drawing then use.
        s = EngCreateBitmap(SIZEL{c.width, c.bandHeight}, 0, c.format, BMF_TOPDOWN, nullptr);
        if (s) EngMarkBandingSurface(s);
    } else {
        s = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), SIZEL{c.width, c.height}, c.format);
    }
    // Ties the surface to the device and tells the engine which drawing calls to send here. If
    // that fails the surface is deleted, and the null result reports the failure to the engine.
    if (s && !EngAssociateSurface(s, pdev->hdev, c.hooks)) {
        EngDeleteSurface(s);
        s = nullptr;
    }
    Log("DrvEnableSurface %s", s ? (c.banded ? "banded" : "vector") : "failed");
    pdev->surface = s;
    return s;
}

void APIENTRY DisableSurface(DHPDEV dhpdev) {
    Log("DrvDisableSurface");
    auto* pdev = static_cast<Pdev*>(dhpdev);
    if (pdev->surface) EngDeleteSurface(pdev->surface);
    // Cleared so that a second call does not delete the surface again.
    pdev->surface = nullptr;
}

BOOL APIENTRY StartDoc(SURFOBJ* so, LPWSTR name, DWORD job) {
    std::string ascii;
    for (const char16_t* p = name; p && *p; ++p) ascii += char(*p < 0x80 ? *p : '?');
    Log("DrvStartDoc name=%s job=%u", ascii.c_str(), job);
    return PdevOf(so)->config.failStartDoc ? FALSE : TRUE;
}

BOOL APIENTRY EndDoc(SURFOBJ*, FLONG flags) {
    Log("DrvEndDoc flags=%u", flags);
    return TRUE;
}

BOOL APIENTRY StartPage(SURFOBJ*) {
    Log("DrvStartPage");
    return TRUE;
}

BOOL APIENTRY SendPage(SURFOBJ*) {
    Log("DrvSendPage");
    return TRUE;
}

// All bits set is white in both formats: FF FF FF for a 24-bit pixel, palette index 1 for a
// monochrome one. cjBits covers the whole bitmap, including row padding.
void WhiteBand(SURFOBJ* so) { std::memset(so->pvBits, 0xFF, so->cjBits); }

BOOL APIENTRY StartBanding(SURFOBJ* so, POINTL* origin) {
    Log("DrvStartBanding");
    Pdev* pdev = PdevOf(so);
    // Sets the module's position and the engine's together; NextBand takes the place of the
    // finished band from pdev->band, not from its origin argument.
    pdev->band = *origin = POINTL{0, 0};
    WhiteBand(so);
    // A new page picture for the bands to fill.
    if (g_pageSurface) EngDeleteSurface(g_pageSurface);
    // As large as the whole page and in the band's format, so NextBand can copy without a colour
    // translation. If it cannot be made, g_page is null and the bands are printed without being
    // collected.
    g_pageSurface = EngCreateBitmap(SIZEL{pdev->config.width, pdev->config.height}, 0, pdev->config.format,
                                    BMF_TOPDOWN, nullptr);
    g_page = g_pageSurface ? EngLockSurface(g_pageSurface) : nullptr;
    return TRUE;
}

// Called when a band is finished. With height 100 and bandHeight 32 the bands start at 0, 32, 64
// and 96; the last is copied as 4 rows (96 to 100), and the next start, 128, lies past the page.
BOOL APIENTRY NextBand(SURFOBJ* so, POINTL* origin) {
    Pdev* pdev = PdevOf(so);
    const RecConfig& c = pdev->config;
    Log("DrvNextBand band=%d,%d", pdev->band.x, pdev->band.y);
    // The band goes into the page picture, then the band is white again.
    RECTL onPage{pdev->band.x, pdev->band.y, pdev->band.x + c.width,
                 std::min(pdev->band.y + c.bandHeight, c.height)};
    POINTL zero{0, 0};
    if (g_page && onPage.top < onPage.bottom) EngCopyBits(g_page, so, nullptr, nullptr, &onPage, &zero);
    // Must come after the copy, which would otherwise take a blank band; without it, this band's
    // marks would show up again in the next one.
    WhiteBand(so);
    const LONG next = pdev->band.y + c.bandHeight;
    // The origin -1,-1 tells the engine that the page has no more bands.
    pdev->band = next >= c.height ? POINTL{-1, -1} : POINTL{0, next};
    *origin = pdev->band;
    return TRUE;
}

BOOL APIENTRY StrokePath(SURFOBJ* so, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ*, BRUSHOBJ* bo, POINTL*, LINEATTRS* la,
                         MIX mix) {
    // Missing line attributes count as a cosmetic line, which refuseWideLines does not affect.
    const bool geometric = la && (la->fl & LA_GEOMETRIC);
    Log("DrvStrokePath %s %s pen=%s mix=0x%X geometric=%d", PathWords(po).c_str(), ClipWords(co).c_str(),
        BrushWords(bo).c_str(), mix, geometric ? 1 : 0);
    // FALSE makes the engine break the wide line down into simpler calls. The refused call has
    // been logged already, so the log shows it ahead of what replaces it.
    return geometric && PdevOf(so)->config.refuseWideLines ? FALSE : TRUE;
}

BOOL APIENTRY FillPath(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, BRUSHOBJ* bo, POINTL* org, MIX mix, FLONG options) {
    Log("DrvFillPath %s %s brush=%s mix=0x%X mode=%u org=%d,%d", PathWords(po).c_str(), ClipWords(co).c_str(),
        BrushWords(bo).c_str(), mix, options, org ? org->x : 0, org ? org->y : 0);
    return TRUE;
}

BOOL APIENTRY StrokeAndFillPath(SURFOBJ*, PATHOBJ* po, CLIPOBJ* co, XFORMOBJ*, BRUSHOBJ* pen, LINEATTRS*,
                                BRUSHOBJ* fill, POINTL*, MIX mix, FLONG options) {
    // C++ leaves the order of argument evaluation open, so when both brushes need realising, their
    // two DrvRealizeBrush lines may come in either order.
    Log("DrvStrokeAndFillPath %s %s pen=%s brush=%s mix=0x%X mode=%u", PathWords(po).c_str(), ClipWords(co).c_str(),
        BrushWords(pen).c_str(), BrushWords(fill).c_str(), mix, options);
    return TRUE;
}

BOOL APIENTRY BitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlo, RECTL* rect,
                     POINTL* srcPt, POINTL* maskPt, BRUSHOBJ* bo, POINTL* org, ROP4 rop4) {
    Log("DrvBitBlt rop4=0x%X rect=%d,%d,%d,%d src=%s xlate=%s brush=%s %s", rop4, rect->left, rect->top, rect->right,
        rect->bottom, src ? "yes" : "none", xlo ? (xlo->flXlate & XO_TRIVIAL ? "trivial" : "table") : "none",
        BrushWords(bo).c_str(), ClipWords(co).c_str());
    // A band is a bitmap the engine can draw in, so the work is passed on after logging. A device
    // surface has no bits here, and TRUE reports the call as done.
    if (PdevOf(dst)->config.banded) return EngBitBlt(dst, src, mask, co, xlo, rect, srcPt, maskPt, bo, org, rop4);
    return TRUE;
}

BOOL APIENTRY CopyBits(SURFOBJ*, SURFOBJ* src, CLIPOBJ* co, XLATEOBJ* xlo, RECTL* rect, POINTL* srcPt) {
    Log("DrvCopyBits rect=%d,%d,%d,%d src=%d,%d format=%u xlate=%s %s", rect->left, rect->top, rect->right,
        rect->bottom, srcPt->x, srcPt->y, src->iBitmapFormat, xlo ? "yes" : "none", ClipWords(co).c_str());
    return TRUE;
}

BOOL APIENTRY StretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* co, XLATEOBJ* xlo, COLORADJUSTMENT* ca,
                         POINTL* ht, RECTL* d, RECTL* s, POINTL* maskPt, ULONG mode) {
    Log("DrvStretchBlt dst=%d,%d,%d,%d src=%d,%d,%d,%d mode=%u ca=%s", d->left, d->top, d->right, d->bottom,
        s->left, s->top, s->right, s->bottom, mode, ca ? "yes" : "none");
    if (PdevOf(dst)->config.banded) return EngStretchBlt(dst, src, mask, co, xlo, ca, ht, d, s, maskPt, mode);
    return TRUE;
}

BOOL APIENTRY StretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL* d,
                            RECTL*, POINTL*, ULONG mode, BRUSHOBJ* bo, DWORD rop4) {
    Log("DrvStretchBltROP dst=%d,%d,%d,%d mode=%u rop4=0x%X brush=%s", d->left, d->top, d->right, d->bottom, mode,
        rop4, BrushWords(bo).c_str());
    return TRUE;
}

BOOL APIENTRY TextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* fo, CLIPOBJ* co, RECTL* extra, RECTL* opaque,
                      BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix) {
    const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    std::string family;
    // dpwszFamilyName is an offset in bytes from the start of the metrics, hence the step through
    // a BYTE pointer before the name is read as UTF-16.
    if (ifi)
        for (const char16_t* p = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) +
                                                                   ifi->dpwszFamilyName);
             *p; ++p)
            family += char(*p < 0x80 ? *p : '?');
    // pgp can be null when the glyphs have to be enumerated instead; the first position is then
    // logged as -1,-1.
    Log("DrvTextOut glyphs=%u first=%d,%d accel=0x%X family=%s opaque=%s extra=%s fore=%s mix=0x%X %s", str->cGlyphs,
        str->pgp ? str->pgp[0].ptl.x : -1, str->pgp ? str->pgp[0].ptl.y : -1, str->flAccel, family.c_str(),
        opaque ? "yes" : "none", extra ? "yes" : "none", BrushWords(fore).c_str(), mix, ClipWords(co).c_str());
    if (PdevOf(so)->config.banded) {
        POINTL zero{0, 0};
        return EngTextOut(so, str, fo, co, extra, opaque, fore, back, org ? org : &zero, mix);
    }
    return TRUE;
}

BOOL APIENTRY RealizeBrush(BRUSHOBJ* bo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo, ULONG hatch) {
    Log("DrvRealizeBrush hatch=%u pattern=%dx%d format=%u xlate=%u", hatch, pattern ? pattern->sizlBitmap.cx : 0,
        pattern ? pattern->sizlBitmap.cy : 0, pattern ? pattern->iBitmapFormat : 0, xlo ? xlo->cEntries : 0);
    // The 16 bytes stay unfilled: BrushWords tests just whether the pointer is null. FALSE reports
    // a failed allocation, which it then logs as "unrealised".
    return BRUSHOBJ_pvAllocRbrush(bo, 16) ? TRUE : FALSE;
}

// The rows of a table of texts (escape 122) up to its zero row, as "key:text|..."
// with the texts' ASCII characters.
std::string TableRows(const BYTE* in, ULONG size) {
    // A row has a two-byte key, two bytes that are skipped, and room for 261 UTF-16 units from
    // byte 4 on: 4 + 261 * 2 = 526. A partial row at the end is ignored.
    constexpr ULONG kRow = 526;
    std::string rows;
    for (ULONG at = 0; at + kRow <= size; at += kRow) {
        // The key is little-endian, so the bytes 07 01 give 0x107, or 263.
        const unsigned key = in[at] | in[at + 1] << 8;
        if (!key) break;
        rows += (rows.empty() ? "" : "|") + std::to_string(key) + ":";
        // The text ends at a zero unit or at the row's end, so a full row needs no terminator. The
        // low byte of each unit is kept.
        for (ULONG c = at + 4; c + 1 < at + kRow && (in[c] || in[c + 1]); c += 2) rows += char(in[c]);
    }
    return rows;
}

ULONG APIENTRY Escape(SURFOBJ*, ULONG escape, ULONG cjIn, PVOID in, ULONG cjOut, PVOID out) {
    // Input shorter than one row falls through to the general form below, even for escape 122.
    if (escape == 122 && in && cjIn >= 526) {
        Log("DrvEscape escape=122 in=%u rows=%s", cjIn, TableRows(static_cast<BYTE*>(in), cjIn).c_str());
        return 1;
    }
    Log("DrvEscape escape=%u in=%u first=%d out=%u", escape, cjIn, cjIn ? static_cast<BYTE*>(in)[0] : -1, cjOut);
    // A fixed fill and a result that depends on the input size let a caller see that both came
    // back: 4 bytes in return 5. The result is above zero even for empty input, so no escape
    // reports failure.
    if (out && cjOut) std::memset(out, 0x5A, cjOut);
    return cjIn + 1;
}

// A DRVFN entry of a typed function.
template <class F>
PFN Entry(F fn) {
    // The step through void (*)() keeps GCC's function cast warning quiet. The cast drops all type
    // checking, so each function's signature must match what the engine calls under its index.
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn));
}

// The engine looks entries up by index, so their order is free. The table is static because
// DrvEnableDriver hands out a pointer to it, not a copy.
DRVFN g_table[] = {
    {INDEX_DrvEnablePDEV, Entry(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, Entry(&CompletePDEV)},
    {INDEX_DrvResetPDEV, Entry(&ResetPDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&EnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DisableSurface)},
    {INDEX_DrvStartDoc, Entry(&StartDoc)},
    {INDEX_DrvEndDoc, Entry(&EndDoc)},
    {INDEX_DrvStartPage, Entry(&StartPage)},
    {INDEX_DrvSendPage, Entry(&SendPage)},
    {INDEX_DrvStartBanding, Entry(&StartBanding)},
    {INDEX_DrvNextBand, Entry(&NextBand)},
    {INDEX_DrvStrokePath, Entry(&StrokePath)},
    {INDEX_DrvFillPath, Entry(&FillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&StrokeAndFillPath)},
    {INDEX_DrvBitBlt, Entry(&BitBlt)},
    {INDEX_DrvCopyBits, Entry(&CopyBits)},
    {INDEX_DrvStretchBlt, Entry(&StretchBlt)},
    {INDEX_DrvStretchBltROP, Entry(&StretchBltROP)},
    {INDEX_DrvTextOut, Entry(&TextOut)},
    {INDEX_DrvRealizeBrush, Entry(&RealizeBrush)},
    {INDEX_DrvEscape, Entry(&Escape)},
};

BOOL RecDllMain(HINSTANCE, DWORD reason, LPVOID) {
    Log("DllMain reason=%u", reason);
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(RecDllMain)

RECAPI BOOL APIENTRY DrvEnableDriver(ULONG version, ULONG cj, DRVENABLEDATA* ded) {
    Log("DrvEnableDriver version=0x%X size=%u", version, cj);
    // Checked before any write, so a caller with a smaller struct is refused and its memory left
    // alone.
    if (cj < sizeof(DRVENABLEDATA) || !ded) return FALSE;
    ded->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
    ded->c = sizeof g_table / sizeof g_table[0];
    ded->pdrvfn = g_table;
    return TRUE;
}

RECAPI BOOL APIENTRY DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
    if (mode != DRVQUERY_USERMODE) return FALSE;
    *needed = sizeof(DWORD);
    // The size is stored first, so a caller can ask with a null buffer, get FALSE and the 4 bytes
    // needed, and call again. The value 1 then says the module runs in user mode.
    if (!buffer || size < sizeof(DWORD)) return FALSE;
    *static_cast<DWORD*>(buffer) = 1;
    return TRUE;
}

RECAPI void APIENTRY DrvDisableDriver() { Log("DrvDisableDriver"); }

// Null before the first banded page. The module keeps ownership, and the pointer holds until the
// next StartBanding deletes that picture.
RECAPI SURFOBJ* RecPage() { return g_page; }
