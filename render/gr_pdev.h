// The physical device (PDEV) of the printer-graphics module: everything one
// device context prints with, read once from its settings when it is enabled.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "platform/win32_ddi.h"
#include "render/gr_stream.h"

constexpr uint32_t kGrPdevGuard = 0x19651013;

// Pdev flags.
enum : uint32_t {
    kGrPdevDocStarted = 0x4,
    kGrPdevAborted = 0x8,
    kGrPdevPageOpen = 0x8000,
    kGrPdevReset = 0x100000,
};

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
    void* clipCache;
    OutputStream stream;
    // Banding.
    int32_t bandX, bandY, bandCounter;
    int32_t bandPageWidth, bandPageHeight;
    const WCHAR* consumerName;
    HANDLE colourTransform;
    HANDLE destinationProfile;
    uint8_t colourMatching;
    uint8_t icmType;
    uint32_t glyphDownload;
    uint16_t glyphGeneration;
    uint32_t printMethod;
    DEVMODEW* devmode;
    uint32_t jobId;
    int32_t bandingPageStarted;
    uint32_t apiUse;
    uint32_t printMethod7;
    OSVERSIONINFOW osVersion;
    uint32_t guardEnd;
};

// 1 when the pointer is a PDEV with both guards intact.
[[nodiscard]] int GrCheckPdev(const Pdev* pdev);
