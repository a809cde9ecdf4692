// The PDEV's life: enabled with the printer's settings context and the caller's
// DEVMODE merged into it, its settings, page geometry, GDIINFO and DEVINFO; a
// reset that hands the running job to a new PDEV; and its end, which gives the
// settings context back to the context cache and frees the pool in one pass.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "render/gr_bytes.h"
#include "render/gr_ddi.h"
#include "render/gr_pdev.h"
#include "render/gr_raster.h"
#include "render/gr_settings.h"
#include "data/item_ids.h"

namespace {

constexpr uint16_t kDefaultResolution = 600;

// The job strings a reset carries to a banded PDEV, and the authentication
// strings with them when user authentication is built in.
constexpr WORD kJobStrings[] = {203, 204, 207, 202, 206, 231, 232, 208};
constexpr WORD kAuthStrings[] = {1112, 1114, 1113};

// Secrets never left in a context that goes back to the cache: the job and
// stored passwords, the authentication user name, password and network key,
// and the check copies of the last two.
constexpr WORD kSecretItems[] = {207, 208, 1112, 1113, 1114, 1115, 1116};

// Character sets and the Windows code pages they use.
constexpr UINT kCharsetCodePages[][2] = {
    {0, 1252},   {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {177, 1255},
    {178, 1256}, {161, 1253}, {162, 1254}, {186, 1257}, {238, 1250}, {204, 1251}, {222, 874},
};

// Dither cell of the banded monochrome surface by halftone pattern size.
constexpr USHORT kDitherCells[16] = {2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14, 16, 16};

// The device's colours for the engine's halftoning, in LDECI4 units.
constexpr COLORINFO kDeviceColours = {
    {6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0},  {2000, 2450, 0}, {5210, 2100, 0},
    {4750, 5100, 0}, {3127, 3290, 0}, 12500,           12500,           12500,
    585,             120,             0,               0,               0,
    10000,
};

// "明朝", the device's default face.
constexpr char16_t kDefaultFace[] = u"\u660E\u671D";

// DEVINFO.lfDefaultFont for the vector PDEV with device fonts.
constexpr BYTE kOutStringPrecision = 1;
constexpr BYTE kClipStrokePrecision = 2;

uint64_t Item(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

bool BandedMonochrome(const Pdev* pdev) { return pdev->banded && pdev->colourProcess == 1 && pdev->colourJob == 1; }

// The surface the engine halftones to one bit: the banded monochrome one, or the
// vector one when the monochrome vector surface is asked for.
bool MonochromeSurface(const Pdev* pdev) {
    return pdev->colourProcess == 1 && pdev->colourJob == 1 && (pdev->banded || pdev->monoVectorSurface);
}

// Undoes an enable that failed part-way; the caller learns why from the last
// error of the step that failed, not of the clean-up.
Pdev* Abandon(Pdev* pdev) {
    const DWORD error = GetLastError();
    GrFreePdev(pdev);
    SetLastError(error);
    return nullptr;
}

// The engine's copy of a record: up to the size it gives, never beyond the record.
template <class Record>
void CopyOut(const Record& record, Record* out, ULONG size) {
    if (out) std::memcpy(out, &record, std::min<size_t>(size, sizeof record));
}

}  // namespace

// ---- The DEVMODE and the settings context ----

DEVMODEW* GrCopyDevmode(GrPool* pool, const DEVMODEW* devmode, int* refused) {
    *refused = 0;
    if (!devmode) return nullptr;
    constexpr DWORD kSizesEnd = offsetof(DEVMODEW, dmFields);
    const DWORD publicSize = devmode->dmSize, privateSize = devmode->dmDriverExtra;
    if (publicSize < kSizesEnd) {
        *refused = 1;
        return nullptr;
    }
    const DWORD publicBytes = std::min(publicSize, DmGetPublicSize());
    const DWORD privateBytes = std::min(privateSize, DmGetPrivateSize());
    auto* copy = static_cast<uint8_t*>(GrPoolAlloc(pool, publicBytes + privateBytes));
    if (!copy) return nullptr;
    const auto* source = reinterpret_cast<const uint8_t*>(devmode);
    std::memcpy(copy, source, publicBytes);
    if (privateBytes) std::memcpy(copy + publicBytes, source + publicSize, privateBytes);
    GrPut16(copy + offsetof(DEVMODEW, dmSize), publicBytes);
    GrPut16(copy + offsetof(DEVMODEW, dmDriverExtra), privateBytes);
    return reinterpret_cast<DEVMODEW*>(copy);
}

void GrClearContextSecrets(SettingsContext* ctx) {
    if (!ctx) return;
    auto clear = [ctx](SettingsBuffer* image) {
        StgClearItemsIn(ctx, image, kSecretItems, sizeof kSecretItems / sizeof kSecretItems[0]);
    };
    clear(ctx->buffer);
    if (SettingsState* state = ctx->state) {
        clear(state->baseline);
        clear(state->defaults);
        for (SettingsBuffer* step : state->history) clear(step);
    }
}

// ---- Settings and geometry ----

void GrLoadPageGeometry(Pdev* pdev) {
    SettingsContext* ctx = pdev->settings;
    pdev->paperSize = uint32_t(Item(ctx, QDV_dmPaperSize));
    pdev->paperWidthPx = int32_t(Item(ctx, QDV_qdmSrcPaperWidthDot));
    pdev->paperLengthPx = int32_t(Item(ctx, QDV_qdmSrcPaperLengthDot));
    pdev->printableWidthPx = int32_t(Item(ctx, QDV_qdmSrcPaperPrnWidthDot));
    pdev->printableLengthPx = int32_t(Item(ctx, QDV_qdmSrcPaperPrnLengthDot));
    LONG dims[2] = {0, 0};
    if (!MdlGetPageSizeDims(ctx, dims)) dims[0] = dims[1] = 0;
    pdev->pageWidth = dims[0];
    pdev->pageLength = dims[1];
    // Pixel counts come from the caller's DEVMODE: 64-bit arithmetic keeps any
    // value from overflowing.
    if (pdev->resolution) {
        pdev->printableWidthMm10 = int32_t(int64_t(pdev->printableWidthPx) * 254 / pdev->resolution);
        pdev->printableLengthMm10 = int32_t(int64_t(pdev->printableLengthPx) * 254 / pdev->resolution);
    }
    pdev->offsetX = int32_t(Item(ctx, QDV_qdmSrcXOffset));
    pdev->offsetY = int32_t(Item(ctx, QDV_qdmSrcYOffset));
}

void GrLoadPdevSettings(Pdev* pdev) {
    SettingsContext* ctx = pdev->settings;
    pdev->flags = 0;
    pdev->pageCounter = 0;
    pdev->copies = int16_t(Item(ctx, QDV_dmCopies));
    pdev->jobBinder = uint16_t(Item(ctx, QDV_qdmJobBinder) & 1);
    pdev->banded = pdev->jobBinder ? 0 : int16_t(Item(ctx, QDV_qdmImagePrint));
    pdev->colourProcess = int16_t(Item(ctx, QDV_qdmColorProcess));
    if (!pdev->banded && pdev->colourProcess == 0 && Item(ctx, QDV_qdmHidden2Func9) != 0) pdev->colourProcess = 2;
    pdev->orientation = int16_t(int16_t(Item(ctx, QDV_dmOrientation)) - 1);
    const auto resolution = uint16_t(Item(ctx, QDV_dmPrintQuality));
    pdev->resolution = resolution ? resolution : kDefaultResolution;
    pdev->language = int16_t(Item(ctx, QDV_qdmLanguageID));
    pdev->colourDevice = uint32_t(Item(ctx, QDV_qdmMachineTypeColor));
    pdev->spoolEmf = uint32_t(Item(ctx, QDV_qdmExtOutputEMFSpool));
    pdev->colourJob = uint32_t(Item(ctx, QDV_dmColor));
    pdev->extendedPrintArea = int16_t(Item(ctx, QDV_qdmExtPrintArea));
    pdev->deviceFonts = uint32_t(Item(ctx, QDV_qdmHiddenFunc4));
    pdev->eudc = Item(ctx, QDV_qdmHiddenFunc15) != 0 || (Item(ctx, QDV_qdmFrontFunc) & 0x80) != 0;
    pdev->skipDrawing = uint32_t(Item(ctx, QDV_qdmHiddenFunc18));
    pdev->monoVectorSurface = int16_t(Item(ctx, QDV_qdmHiddenFunc30));
    pdev->noStretchBltRopHook = int16_t(Item(ctx, QDV_qdmHiddenFunc5));
    pdev->colourMatching = uint8_t(Item(ctx, QDV_qdmColorMatching));
    pdev->icmType = uint8_t(Item(ctx, QDV_qdmICMType));
    const uint64_t download =
        Item(ctx, QDV_qdmQualityFuncTextBitmapSupport) != 0 ? Item(ctx, QDV_qdmQualityFuncTextBitmap) : Item(ctx, QDV_qdmHiddenFunc26);
    pdev->glyphDownload = download != 0;
    pdev->printMethod = uint32_t(Item(ctx, QDV_qdmPrnMethod));
    pdev->printMethod7 = pdev->printMethod == 7;
    GrLoadPageGeometry(pdev);
    pdev->consumerName = ctx->modelRecord ? ctx->modelRecord->resourceModule : nullptr;
    pdev->stream.owner = pdev;
    GrStreamReset(&pdev->stream);
}

// ---- What the engine is told of the device ----

ULONG GrHalftonePatternSize(ULONG dpiX, ULONG dpiY) {
    const ULONG d = std::min(dpiX, dpiY);
    if (d >= 2400) return HT_PATSIZE_16x16_M;
    if (d >= 1800) return HT_PATSIZE_14x14_M;
    if (d >= 1200) return HT_PATSIZE_12x12_M;
    if (d >= 900) return HT_PATSIZE_10x10_M;
    if (d >= 400) return HT_PATSIZE_8x8_M;
    if (d < 180) return HT_PATSIZE_4x4_M;
    return HT_PATSIZE_6x6_M;
}

int GrCharsetCodePage(UINT value, UINT out[2], int direction) {
    if (direction != kGrLookUpCharset && direction != kGrLookUpCodePage) return 0;
    for (const auto& row : kCharsetCodePages) {
        if (row[direction - 1] != value) continue;
        out[0] = row[0];
        out[1] = row[1];
        return 1;
    }
    return 0;
}

void GrFillGdiInfo(Pdev* pdev, GDIINFO* out, ULONG size) {
    GDIINFO g{};
    const ULONG dpi = pdev->resolution;
    g.ulVersion = 0x500;
    g.ulTechnology = DT_RASPRINTER;
    // Millimetres with the extended print area, else negative micrometres.
    if (pdev->extendedPrintArea == 2) {
        g.ulHorzSize = ULONG(pdev->printableWidthMm10 / 10);
        g.ulVertSize = ULONG(pdev->printableLengthMm10 / 10);
    } else {
        g.ulHorzSize = ULONG(-int64_t(pdev->printableWidthMm10) * 100);
        g.ulVertSize = ULONG(-int64_t(pdev->printableLengthMm10) * 100);
    }
    g.ulHorzRes = ULONG(pdev->printableWidthPx);
    g.ulVertRes = ULONG(pdev->printableLengthPx);
    pdev->bandPageWidth = pdev->printableWidthPx;
    pdev->bandPageHeight = pdev->printableLengthPx;

    // Colour depth of the surface.
    struct Depth {
        ULONG bits, planes, colours, registers;
    };
    constexpr Depth kMono{1, 1, 2, 2}, kEight{1, 1, 8, 20}, kPlanes{8, 3, 0xFFFFFF, 0xFFFFFF},
        kTrue{24, 1, 0xFFFFFF, 0xFFFFFF};
    Depth depth = kPlanes;
    if (pdev->banded) {
        if (BandedMonochrome(pdev)) depth = kMono;
    } else if (pdev->colourProcess == 1) {
        depth = pdev->colourJob == 2 ? kEight : kMono;
    } else if (pdev->colourProcess == 2) {
        depth = kTrue;
    }
    g.cBitsPixel = depth.bits;
    g.cPlanes = depth.planes;
    g.ulNumColors = depth.colours;
    g.ulNumPalReg = depth.registers;

    g.flRaster = 0;
    g.ulLogPixelsX = g.ulLogPixelsY = dpi;
    g.flTextCaps = TC_OP_CHARACTER | TC_OP_STROKE | TC_CP_STROKE | TC_CR_90 | TC_CR_ANY | TC_UA_ABLE | TC_SO_ABLE |
                   TC_VA_ABLE;
    g.ulAspectX = g.ulAspectY = dpi;
    g.ulAspectXY = dpi * 1414 / 1000;
    g.xStyleStep = g.yStyleStep = 1;
    g.denStyleStep = LONG(dpi / 25);
    g.ptlPhysOffset = POINTL{pdev->offsetX, pdev->offsetY};
    g.szlPhysSize = SIZEL{pdev->paperWidthPx, pdev->paperLengthPx};
    g.ciDevice = kDeviceColours;
    g.ulPrimaryOrder = PRIMARY_ORDER_CBA;
    g.ulHTPatternSize = GrHalftonePatternSize(dpi, dpi);
    g.ulHTOutputFormat = MonochromeSurface(pdev) ? HT_FORMAT_1BPP : HT_FORMAT_24BPP;
    g.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    CopyOut(g, out, size);
}

int GrFillDevInfo(Pdev* pdev, DEVINFO* out, ULONG size) {
    DEVINFO d{};
    const bool bandedMono = BandedMonochrome(pdev);
    d.flGraphicsCaps = pdev->banded ? GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER
                                    : GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                                          GCAPS_WINDINGFILL | GCAPS_HALFTONE;
    if (!pdev->spoolEmf) d.flGraphicsCaps |= GCAPS_DONTJOURNAL;
    if (pdev->colourJob == 2 && pdev->colourMatching == 1 && pdev->icmType == 1) d.flGraphicsCaps |= GCAPS_ICM;
    if (bandedMono) d.flGraphicsCaps |= GCAPS_FORCEDITHER;

    // The device's own face for vector pages in the first language.
    if (!pdev->banded && pdev->language == 0 && pdev->deviceFonts) {
        LOGFONTW& f = d.lfDefaultFont;
        const LONG dpi = pdev->resolution;
        f.lfHeight = (dpi * 10 + dpi / 2) / 72;
        f.lfWidth = f.lfHeight / 2;
        f.lfWeight = FW_NORMAL;
        f.lfOutPrecision = kOutStringPrecision;
        f.lfClipPrecision = kClipStrokePrecision;
        f.lfPitchAndFamily = FIXED_PITCH | FF_ROMAN;
        std::copy(std::begin(kDefaultFace), std::end(kDefaultFace), f.lfFaceName);
    }
    d.lfAnsiVarFont = d.lfAnsiFixFont = d.lfDefaultFont;
    d.lfAnsiVarFont.lfCharSet = d.lfAnsiFixFont.lfCharSet = ANSI_CHARSET;
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    UINT pair[2] = {0, 0};
    d.lfDefaultFont.lfCharSet = GrCharsetCodePage(ansi, pair, kGrLookUpCodePage) ? BYTE(pair[0]) : ANSI_CHARSET;
    d.cFonts = 0;

    if (bandedMono) {
        d.iDitherFormat = BMF_1BPP;
        d.cxDither = d.cyDither = kDitherCells[GrHalftonePatternSize(pdev->resolution, pdev->resolution) & 15];
    } else {
        d.iDitherFormat = BMF_24BPP;
    }

    if (pdev->defaultPalette) EngDeletePalette(pdev->defaultPalette);
    pdev->defaultPalette = nullptr;
    HPALETTE palette = nullptr;
    if (bandedMono) {
        auto* entries = static_cast<ULONG*>(GrPoolAlloc(pdev->pool, 2 * sizeof(ULONG)));
        if (!entries) return 0;
        entries[0] = 0x000000;
        entries[1] = 0xFFFFFF;
        palette = EngCreatePalette(PAL_INDEXED, 2, entries, 0, 0, 0);
        GrPoolFree(pdev->pool, entries);
    } else {
        palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    }
    if (!palette) return 0;
    pdev->defaultPalette = d.hpalDefault = palette;
    CopyOut(d, out, size);
    return 1;
}

// ---- Life cycle ----

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* devmode, LPWSTR, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                              GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV, LPWSTR, HANDLE printer) {
    GrPool* pool = GrPoolCreate();
    if (!pool) return nullptr;
    auto* pdev = static_cast<Pdev*>(GrPoolAlloc(pool, sizeof(Pdev)));
    if (!pdev) {
        GrPoolDestroy(pool);
        return nullptr;
    }
    std::memset(static_cast<void*>(pdev), 0, sizeof *pdev);
    pdev->pool = pool;
    pdev->guard = pdev->guardEnd = kGrPdevGuard;
    pdev->printer = pdev->stream.printer = printer;
    pdev->stream.owner = pdev;
    // Without the module's own handle the module was never told of the process.
    pdev->module = GrModuleHandle();
    if (!pdev->module) {
        GrPoolDestroy(pool);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }

    // The settings context with the caller's DEVMODE merged, read through the
    // PDEV's own bounded copy of it.
    pdev->refusals = CmnFileRefusals();
    pdev->settings = StgOpenSettingsContext(printer, printer, nullptr, STG_MODE_PDEV_REQUEST);
    if (!pdev->settings) return Abandon(pdev);
    // A model without its job header would print a stream no printer reads.
    if (!MdlHasPrintGroups(MdlImageHeader(pdev->settings->model))) {
        SetLastError(ERROR_INVALID_DATA);
        return Abandon(pdev);
    }
    int refused = 0;
    pdev->devmode = GrCopyDevmode(pool, devmode, &refused);
    if (devmode && !pdev->devmode && !refused) return Abandon(pdev);
    if (!GrMergeDevmodeIntoContext(pdev->settings, pdev->devmode, kGrMergeAtEnable)) return Abandon(pdev);

    if (!GrClipCacheCreate(pdev)) return Abandon(pdev);

    GrLoadPdevSettings(pdev);
    GrFillGdiInfo(pdev, gdiInfo, gdiInfoSize);
    if (!GrFillDevInfo(pdev, devInfo, devInfoSize)) return Abandon(pdev);
    if (patterns) std::fill(patterns, patterns + patternCount, nullptr);
    pdev->osVersion.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    GetVersionExW(&pdev->osVersion);
    return pdev;
}

BOOL APIENTRY DrvResetPDEV(DHPDEV oldHandle, DHPDEV newHandle) {
    Pdev* oldPdev = GrPdevOf(oldHandle);
    Pdev* newPdev = GrPdevOf(newHandle);
    if (!GrCheckPdev(oldPdev) || !GrCheckPdev(newPdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    if (!(oldPdev->flags & kGrPdevDocStarted)) return TRUE;
    newPdev->pageCounter = oldPdev->pageCounter;
    oldPdev->flags |= kGrPdevReset;
    newPdev->flags |= kGrPdevReset | kGrPdevDocStarted;
    newPdev->jobId = oldPdev->jobId;
    if (!GrFlushStream(&oldPdev->stream)) return FALSE;

    // The job name first: a shortage fails the reset before the job moves.
    if (oldPdev->jobName && oldPdev->jobNameLength > 0) {
        const auto length = size_t(oldPdev->jobNameLength);
        auto* name = static_cast<char*>(GrPoolAlloc(newPdev->pool, length + 1));
        if (!name) return FALSE;
        std::memcpy(name, oldPdev->jobName, length);
        name[length] = 0;
        newPdev->jobName = name;
        newPdev->jobNameLength = oldPdev->jobNameLength;
    }
    // The colour transforms go on with the job; the old PDEV would delete them.
    if (!GrIcmMoveAll(oldPdev, newPdev)) return FALSE;
    // The consumer binding moves: one PDEV at a time writes to the job.
    OutputStream& from = oldPdev->stream;
    OutputStream& to = newPdev->stream;
    to.consumer = from.consumer;
    to.spool = from.spool;
    to.write = from.write;
    from.consumer = nullptr;
    from.spool = nullptr;
    from.write = nullptr;

    if (newPdev->banded) {
        auto carry = [oldPdev, newPdev](WORD id) {
            const uint64_t value = StgGetItemValue(oldPdev->settings, id, nullptr);
            if (ItemDescriptor* item = StgFindItem(newPdev->settings, id)) StgWriteItem(newPdev->settings, item, value);
        };
        for (WORD id : kJobStrings) carry(id);
        if (StgIsFeatureOn(newPdev->settings, STG_FEATURE_USER_AUTHENTICATION, 0))
            for (WORD id : kAuthStrings) carry(id);
    }
    // The glyphs the device holds belong to the old PDEV's fonts: its cache
    // goes, and the new one goes on from the next generation.
    GrGlyphCacheFlush(oldPdev);
    newPdev->glyphGeneration = oldPdev->glyphGeneration;
    return TRUE;
}

void APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
    Pdev* pdev = GrPdevOf(dhpdev);
    if (!GrCheckPdev(pdev)) return (void)GrFail(0, ERROR_INVALID_PARAMETER);
    GrClipCacheFree(pdev);
    // A document never ended still holds the consumer module.
    if (pdev->stream.consumer) FreeLibrary(pdev->stream.consumer);
    pdev->stream.consumer = nullptr;
    GrIcmDeleteAll(pdev);
    if (pdev->defaultPalette) EngDeletePalette(pdev->defaultPalette);
    pdev->defaultPalette = nullptr;
    GrFreePdev(pdev);
}

void GrFreePdev(Pdev* pdev) {
    if (!pdev) return;
    GrPool* pool = pdev->pool;
    if (pdev->devmode) GrPoolFree(pool, pdev->devmode);
    pdev->devmode = nullptr;
    pdev->module = nullptr;
    if (pdev->settings) {
        GrClearContextSecrets(pdev->settings);
        StgCloseSettingsContext(pdev->settings);
        pdev->settings = nullptr;
    }
    GrPoolDestroy(pool);
}
