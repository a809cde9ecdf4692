// The DRVFN table of the module and the entries behind it. Every entry checks
// the PDEV's guards first; a bad PDEV gives the entry's failure value with
// ERROR_INVALID_PARAMETER.
#include "render/gr_ddi.h"

#include "common/modeldata/modeldata.h"

namespace {

HMODULE g_module = nullptr;

template <class T>
T Fail(T value, DWORD error) {
    SetLastError(error);
    return value;
}

Pdev* PdevOf(DHPDEV dhpdev) { return static_cast<Pdev*>(dhpdev); }
Pdev* PdevOf(SURFOBJ* so) { return so ? PdevOf(so->dhpdev) : nullptr; }

// An entry this module does not carry out: the failure value with
// ERROR_CALL_NOT_IMPLEMENTED once the PDEV is known good.
template <class T, class P>
T NotImplemented(P pdevOrSurface, T failure) {
    if (!GrCheckPdev(PdevOf(pdevOrSurface))) return Fail(failure, ERROR_INVALID_PARAMETER);
    return Fail(failure, ERROR_CALL_NOT_IMPLEMENTED);
}

DHPDEV APIENTRY EnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                           GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV, LPWSTR, HANDLE printer) {
    return GrEnablePdev(devmode, patternCount, patterns, gdiInfoSize, gdiInfo, devInfoSize, devInfo, printer);
}
void APIENTRY CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    Pdev* pdev = PdevOf(dhpdev);
    if (!GrCheckPdev(pdev)) return (void)Fail(0, ERROR_INVALID_PARAMETER);
    pdev->engineDevice = hdev;
}
BOOL APIENTRY ResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
    if (!GrCheckPdev(PdevOf(oldPdev)) || !GrCheckPdev(PdevOf(newPdev))) return Fail(FALSE, ERROR_INVALID_PARAMETER);
    return GrResetPdev(PdevOf(oldPdev), PdevOf(newPdev));
}
void APIENTRY DisablePDEV(DHPDEV dhpdev) {
    Pdev* pdev = PdevOf(dhpdev);
    if (!GrCheckPdev(pdev)) return (void)Fail(0, ERROR_INVALID_PARAMETER);
    GrDisablePdev(pdev);
}
HSURF APIENTRY EnableSurface(DHPDEV dhpdev) { return NotImplemented<HSURF>(dhpdev, nullptr); }
void APIENTRY DisableSurface(DHPDEV dhpdev) { NotImplemented(dhpdev, 0); }
BOOL APIENTRY StartPage(SURFOBJ* so) { return NotImplemented<BOOL>(so, FALSE); }
BOOL APIENTRY SendPage(SURFOBJ* so) { return NotImplemented<BOOL>(so, FALSE); }
BOOL APIENTRY StartDoc(SURFOBJ* so, LPWSTR, DWORD) { return NotImplemented<BOOL>(so, FALSE); }
BOOL APIENTRY EndDoc(SURFOBJ* so, FLONG) { return NotImplemented<BOOL>(so, FALSE); }
BOOL APIENTRY StartBanding(SURFOBJ* so, POINTL*) { return NotImplemented<BOOL>(so, FALSE); }
BOOL APIENTRY NextBand(SURFOBJ* so, POINTL*) { return NotImplemented<BOOL>(so, FALSE); }
BOOL APIENTRY BitBlt(SURFOBJ* so, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                     POINTL*, ROP4) {
    return NotImplemented<BOOL>(so, FALSE);
}
BOOL APIENTRY StretchBlt(SURFOBJ* so, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                         RECTL*, POINTL*, ULONG) {
    return NotImplemented<BOOL>(so, FALSE);
}
BOOL APIENTRY StrokePath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
    return NotImplemented<BOOL>(so, static_cast<BOOL>(DDI_ERROR));
}
BOOL APIENTRY FillPath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return NotImplemented<BOOL>(so, static_cast<BOOL>(DDI_ERROR));
}
BOOL APIENTRY StrokeAndFillPath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*,
                                MIX, FLONG) {
    return NotImplemented<BOOL>(so, static_cast<BOOL>(DDI_ERROR));
}
BOOL APIENTRY RealizeBrush(BRUSHOBJ*, SURFOBJ* so, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    return NotImplemented<BOOL>(so, FALSE);
}
ULONG APIENTRY Escape(SURFOBJ* so, ULONG, ULONG, PVOID, ULONG, PVOID) { return NotImplemented<ULONG>(so, 0); }
ULONG APIENTRY GetGlyphMode(DHPDEV dhpdev, FONTOBJ*) {
    if (!GrCheckPdev(PdevOf(dhpdev))) return Fail<ULONG>(0, ERROR_INVALID_PARAMETER);
    return FO_GLYPHBITS;
}
ULONG APIENTRY DitherColor(DHPDEV dhpdev, ULONG, ULONG, ULONG*) { return NotImplemented<ULONG>(dhpdev, 0); }
BOOL APIENTRY CopyBits(SURFOBJ* so, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
    return NotImplemented<BOOL>(so, FALSE);
}
// The module has no resident fonts: the font queries answer for none.
PIFIMETRICS APIENTRY QueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR* id) {
    if (!GrCheckPdev(PdevOf(dhpdev))) return Fail<PIFIMETRICS>(nullptr, ERROR_INVALID_PARAMETER);
    if (id) *id = 0;
    return Fail<PIFIMETRICS>(nullptr, ERROR_INVALID_PARAMETER);
}
LONG APIENTRY QueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
    // A bad PDEV and a good one get the same answer.
    return Fail(static_cast<LONG>(FD_ERROR), ERROR_INVALID_PARAMETER);
}
PVOID APIENTRY QueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG mode, ULONG_PTR* id) {
    static const FD_KERNINGPAIR kNoKerningPairs[1] = {};
    if (!GrCheckPdev(PdevOf(dhpdev))) return Fail<PVOID>(nullptr, ERROR_INVALID_PARAMETER);
    if (id) *id = 0;
    if (mode == QFT_KERNPAIRS) return const_cast<FD_KERNINGPAIR*>(kNoKerningPairs);
    if (mode == QFT_GLYPHSET) return nullptr;
    return Fail<PVOID>(nullptr, ERROR_INVALID_PARAMETER);
}
HANDLE APIENTRY IcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG,
                                        DWORD) {
    return NotImplemented<HANDLE>(dhpdev, nullptr);
}
BOOL APIENTRY IcmDeleteColorTransform(DHPDEV dhpdev, HANDLE) { return NotImplemented<BOOL>(dhpdev, FALSE); }
BOOL APIENTRY StretchBltROP(SURFOBJ* so, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                            RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4) {
    return NotImplemented<BOOL>(so, FALSE);
}
BOOL APIENTRY QueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG mode, HGLYPH*, PVOID, ULONG glyphs) {
    if (!GrCheckPdev(PdevOf(dhpdev))) return Fail(FALSE, ERROR_INVALID_PARAMETER);
    if ((mode == QAW_GETWIDTHS || mode == QAW_GETEASYWIDTHS) && glyphs == 0) return TRUE;
    return Fail(FALSE, ERROR_INVALID_PARAMETER);
}
BOOL APIENTRY TextOut(SURFOBJ* so, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return NotImplemented<BOOL>(so, FALSE);
}

#define GR_ENTRY(name) {INDEX_Drv##name, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&name))}
const DRVFN kTable[kGrDrvfnCount] = {
    GR_ENTRY(EnablePDEV),   GR_ENTRY(DisablePDEV),       GR_ENTRY(CompletePDEV),
    GR_ENTRY(ResetPDEV),    GR_ENTRY(EnableSurface),     GR_ENTRY(DisableSurface),
    GR_ENTRY(StartPage),    GR_ENTRY(SendPage),          GR_ENTRY(StartDoc),
    GR_ENTRY(EndDoc),       GR_ENTRY(StartBanding),      GR_ENTRY(NextBand),
    GR_ENTRY(BitBlt),       GR_ENTRY(StretchBlt),        GR_ENTRY(StrokePath),
    GR_ENTRY(FillPath),     GR_ENTRY(StrokeAndFillPath), GR_ENTRY(RealizeBrush),
    GR_ENTRY(Escape),       GR_ENTRY(GetGlyphMode),      GR_ENTRY(DitherColor),
    GR_ENTRY(CopyBits),     GR_ENTRY(QueryFont),         GR_ENTRY(QueryFontData),
    GR_ENTRY(QueryFontTree), GR_ENTRY(IcmCreateColorTransform), GR_ENTRY(IcmDeleteColorTransform),
    GR_ENTRY(StretchBltROP), GR_ENTRY(QueryAdvanceWidths), GR_ENTRY(TextOut),
};
#undef GR_ENTRY

}  // namespace

int GrCheckPdev(const Pdev* pdev) { return pdev && pdev->guard == kGrPdevGuard && pdev->guardEnd == kGrPdevGuard; }

void GrSetModuleHandle(HMODULE module) { g_module = module; }
HMODULE GrModuleHandle() { return g_module; }

BOOL GrEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
    if (engineVersion <= 0x2FFFF) return Fail(FALSE, ERROR_BAD_DRIVER_LEVEL);
    if (size <= 15 || !data) return Fail(FALSE, ERROR_INVALID_PARAMETER);
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
    data->c = kGrDrvfnCount;
    data->pdrvfn = const_cast<DRVFN*>(kTable);
    GrEnsureProcessLocks();
    return TRUE;
}

BOOL GrQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
    if (mode != DRVQUERY_USERMODE) return Fail(FALSE, ERROR_INVALID_PARAMETER);
    if (needed) *needed = sizeof(DWORD);
    if (!buffer || size < sizeof(DWORD)) return Fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    *static_cast<DWORD*>(buffer) = 1;
    return TRUE;
}

namespace {
bool g_processLocks = false;
}  // namespace

void GrEnsureProcessLocks() {
    if (g_processLocks) return;
    CmnInitProcessLocks();
    g_processLocks = true;
}

void GrForgetProcessLocks() { g_processLocks = false; }
