// The DRVFN table of the module, the entries that belong to no drawing concern
// (the PDEV's completion, the glyph mode, dithering and the font queries) and
// the module's process state. Every entry, here and in the files of its
// concern, checks the PDEV's guards first; a bad PDEV gives the entry's failure
// value with ERROR_INVALID_PARAMETER.
#include "render/gr_ddi.h"

#include "common/modeldata/modeldata.h"
#include "render/gr_document.h"
#include "render/gr_escape.h"
#include "render/gr_raster.h"
#include "render/gr_text.h"

namespace {

HMODULE g_module = nullptr;

void APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    Pdev* pdev = GrPdevOf(dhpdev);
    if (!GrCheckPdev(pdev)) return (void)GrFail(0, ERROR_INVALID_PARAMETER);
    pdev->engineDevice = hdev;
}
ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ*) {
    if (!GrCheckPdev(GrPdevOf(dhpdev))) return GrFail<ULONG>(0, ERROR_INVALID_PARAMETER);
    return FO_GLYPHBITS;
}
// Solid colours are halftoned by the engine, never dithered here.
ULONG APIENTRY DrvDitherColor(DHPDEV dhpdev, ULONG, ULONG, ULONG*) {
    if (!GrCheckPdev(GrPdevOf(dhpdev))) return GrFail(ULONG{DCR_SOLID}, ERROR_INVALID_PARAMETER);
    return DCR_HALFTONE;
}
// The module has no resident fonts: the font queries answer for none.
PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR* id) {
    if (!GrCheckPdev(GrPdevOf(dhpdev))) return GrFail<PIFIMETRICS>(nullptr, ERROR_INVALID_PARAMETER);
    if (id) *id = 0;
    return GrFail<PIFIMETRICS>(nullptr, ERROR_INVALID_PARAMETER);
}
LONG APIENTRY DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
    // A bad PDEV and a good one get the same answer.
    return GrFail(static_cast<LONG>(FD_ERROR), ERROR_INVALID_PARAMETER);
}
PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG mode, ULONG_PTR* id) {
    static const FD_KERNINGPAIR kNoKerningPairs[1] = {};
    if (!GrCheckPdev(GrPdevOf(dhpdev))) return GrFail<PVOID>(nullptr, ERROR_INVALID_PARAMETER);
    if (id) *id = 0;
    if (mode == QFT_KERNPAIRS) return const_cast<FD_KERNINGPAIR*>(kNoKerningPairs);
    if (mode == QFT_GLYPHSET) return nullptr;
    return GrFail<PVOID>(nullptr, ERROR_INVALID_PARAMETER);
}
BOOL APIENTRY DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG mode, HGLYPH*, PVOID, ULONG glyphs) {
    if (!GrCheckPdev(GrPdevOf(dhpdev))) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    if ((mode == QAW_GETWIDTHS || mode == QAW_GETEASYWIDTHS) && glyphs == 0) return TRUE;
    return GrFail(FALSE, ERROR_INVALID_PARAMETER);
}

// A table entry; the entry must have the engine's own type for its index.
template <class Engine>
PFN TableEntry(Engine entry) {
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(entry));
}

bool g_processLocks = false;

}  // namespace

#define GR_ENTRY(name) {INDEX_##name, TableEntry<PFN_##name>(&name)}
const DRVFN kGrDrvfn[kGrDrvfnCount] = {
    GR_ENTRY(DrvEnablePDEV),   GR_ENTRY(DrvDisablePDEV),       GR_ENTRY(DrvCompletePDEV),
    GR_ENTRY(DrvResetPDEV),    GR_ENTRY(DrvEnableSurface),     GR_ENTRY(DrvDisableSurface),
    GR_ENTRY(DrvStartPage),    GR_ENTRY(DrvSendPage),          GR_ENTRY(DrvStartDoc),
    GR_ENTRY(DrvEndDoc),       GR_ENTRY(DrvStartBanding),      GR_ENTRY(DrvNextBand),
    GR_ENTRY(DrvBitBlt),       GR_ENTRY(DrvStretchBlt),        GR_ENTRY(DrvStrokePath),
    GR_ENTRY(DrvFillPath),     GR_ENTRY(DrvStrokeAndFillPath), GR_ENTRY(DrvRealizeBrush),
    GR_ENTRY(DrvEscape),       GR_ENTRY(DrvGetGlyphMode),      GR_ENTRY(DrvDitherColor),
    GR_ENTRY(DrvCopyBits),     GR_ENTRY(DrvQueryFont),         GR_ENTRY(DrvQueryFontData),
    GR_ENTRY(DrvQueryFontTree), GR_ENTRY(DrvIcmCreateColorTransform), GR_ENTRY(DrvIcmDeleteColorTransform),
    GR_ENTRY(DrvStretchBltROP), GR_ENTRY(DrvQueryAdvanceWidths), GR_ENTRY(DrvTextOut),
};
#undef GR_ENTRY

int GrCheckPdev(const Pdev* pdev) { return pdev && pdev->guard == kGrPdevGuard && pdev->guardEnd == kGrPdevGuard; }

void GrSetModuleHandle(HMODULE module) { g_module = module; }
HMODULE GrModuleHandle() { return g_module; }

void GrEnsureProcessLocks() {
    if (g_processLocks) return;
    CmnInitProcessLocks();
    g_processLocks = true;
}

void GrForgetProcessLocks() { g_processLocks = false; }
