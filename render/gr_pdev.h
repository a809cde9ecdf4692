// The physical device (PDEV) of the printer-graphics module: everything one
// device context prints with, read once from its settings when it is enabled.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "platform/win32_ddi.h"
#include "render/gr_draw.h"
#include "render/gr_glyphs.h"
#include "render/gr_stream.h"

constexpr uint32_t kGrPdevGuard = 0x19651013;

// Pdev flags.
enum : uint32_t {
    kGrPdevDocStarted = 0x4,
    kGrPdevAborted = 0x8,
    kGrPdevPageOpen = 0x8000,
    kGrPdevReset = 0x100000,
};

struct GrColourTransform;
struct GrStamp;

struct Pdev {
    uint32_t guard;
    SettingsContext* settings;
    GrPool* pool;
    HANDLE printer;
    HDEV engineDevice;
    HSURF surface;
    HPALETTE defaultPalette;
    uint32_t flags;
    // Page geometry.
    int32_t pageWidth, pageLength;
    int32_t paperWidthPx, paperLengthPx;
    int32_t printableWidthPx, printableLengthPx;
    int32_t printableWidthMm10, printableLengthMm10;
    uint32_t paperSize;
    int32_t offsetX, offsetY;
    int32_t pageCounter;
    uint32_t residentFontCount;
    HMODULE module;
    // Settings read once at enable.
    int16_t copies;
    int16_t banded;
    int16_t colourProcess;
    int16_t orientation;
    uint16_t resolution;
    int16_t language;
    uint16_t jobBinder;
    uint32_t colourDevice;
    uint32_t spoolEmf;
    uint32_t colourJob;
    int16_t extendedPrintArea;
    uint32_t deviceFonts;
    uint32_t eudc;
    uint32_t skipDrawing;
    int16_t monoVectorSurface;
    int16_t noStretchBltRopHook;
    char* jobName;
    int16_t jobNameLength;
    void* residentFonts;
    ClipCache* clipCache;
    OutputStream stream;
    // Drawing state last written on the page, and the brush that solid-colour
    // drawing calls paint with.
    GrDrawCache drawCache;
    RealizedBrush scratchBrush;
    // Banding.
    int32_t bandX, bandY, bandCounter;
    int32_t bandPageWidth, bandPageHeight;
    const WCHAR* consumerName;
    uint8_t colourMatching;
    uint8_t icmType;
    uint32_t glyphDownload;
    uint16_t glyphGeneration;
    GrGlyphCache glyphCache;
    // Font-select cache of the page.
    uint16_t fontSelectValid;
    uint32_t fontSelectId;
    uint8_t fontSelectTextKind;
    uint32_t printMethod;
    DEVMODEW* devmode;
    uint32_t jobId;
    int32_t bandingPageStarted;
    uint32_t apiUse;
    uint32_t printMethod7;
    OSVERSIONINFOW osVersion;
    // Surfaces and banding: the band bitmap, locked while the surface lives,
    // and the height of one band in rows.
    SURFOBJ* bandBitmap;
    int32_t bandHeight;
    // Brushes, colour transforms and raster transfers: the colour transforms
    // made for the engine, newest first.
    GrColourTransform* colourTransforms;
    // The stamp printed over the document's pages, from its pool; null without one.
    GrStamp* stamp;
    // The thread's count of refused folders and files of the settings when the PDEV
    // was made (CmnFileRefusals): a job whose settings met one is not started.
    DWORD refusals;
    uint32_t guardEnd;
};

// 1 when the pointer is a PDEV with both guards intact.
[[nodiscard]] int GrCheckPdev(const Pdev* pdev);

// The PDEV behind a DDI entry's device handle or surface (null without a
// surface). Every entry checks it with GrCheckPdev before anything else.
inline Pdev* GrPdevOf(DHPDEV dhpdev) { return static_cast<Pdev*>(dhpdev); }
inline Pdev* GrPdevOf(const SURFOBJ* surface) { return surface ? GrPdevOf(surface->dhpdev) : nullptr; }
// An entry's failure value, with the last error it leaves.
template <class T>
T GrFail(T value, DWORD error) {
    SetLastError(error);
    return value;
}

// ---- PDEV life cycle ----
// The DDI entries that create, reset and destroy a PDEV; the engine reaches
// them through the DRVFN table.
[[nodiscard]] DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount,
                                            HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize,
                                            DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName, HANDLE printer);
[[nodiscard]] BOOL APIENTRY DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
void APIENTRY DrvDisablePDEV(DHPDEV dhpdev);
// Frees the DEVMODE copy, clears the module-handle copy, gives the settings
// context back to the context cache without its secrets, and destroys the pool
// with the PDEV in it.
void GrFreePdev(Pdev* pdev);
// The settings read once into the PDEV's fields, with the page geometry.
void GrLoadPdevSettings(Pdev* pdev);
void GrLoadPageGeometry(Pdev* pdev);
// GDIINFO and DEVINFO of the PDEV, copied into the engine's buffers up to the
// smaller of the size the engine gives and the record's. The DEVINFO answers 0
// when the default palette cannot be made.
void GrFillGdiInfo(Pdev* pdev, GDIINFO* out, ULONG size);
[[nodiscard]] int GrFillDevInfo(Pdev* pdev, DEVINFO* out, ULONG size);
// The engine's halftone pattern size (HT_PATSIZE_*) for a device resolution.
ULONG GrHalftonePatternSize(ULONG dpiX, ULONG dpiY);
// Character sets and Windows code pages. Direction 1 looks up a character set,
// direction 2 a code page; the found pair goes to out[0] (character set) and
// out[1] (code page). 0 when the value is not in the table.
enum : int { kGrLookUpCharset = 1, kGrLookUpCodePage = 2 };
[[nodiscard]] int GrCharsetCodePage(UINT value, UINT out[2], int direction);
// The copy of the caller's DEVMODE that the PDEV keeps, in its pool, or null.
// Only the DEVMODE's own dmSize + dmDriverExtra bytes are read, and no more than
// a DEVMODE of this driver holds: a public part beyond this driver's is left out
// (dmSize becomes the driver's), and of a private part larger than this driver's
// the first bytes up to this driver's size are kept (dmDriverExtra becomes the
// driver's). A DEVMODE too short for its own size fields gives no copy. *refused
// tells that case apart from a shortage of memory.
[[nodiscard]] DEVMODEW* GrCopyDevmode(GrPool* pool, const DEVMODEW* devmode, int* refused);
// Zeroes the passwords, the authentication user name and the network key in every
// settings image the context keeps, before the context goes back to the cache.
void GrClearContextSecrets(SettingsContext* ctx);
