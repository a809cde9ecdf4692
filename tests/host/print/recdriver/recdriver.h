// A printer graphics module for tests: it exports the DRVFN entries, records
// every call it receives in the engine's call log (as calls named "module"),
// and draws banded pages through the engine into a page picture the test can
// read. What a PDEV is made with comes from the printer data "RecConfig".
#pragma once

#include "platform/win32_ddi.h"

#define RECAPI extern "C" __attribute__((visibility("default")))

struct RecConfig {
    int banded = 0;             // a band bitmap (1) or a device surface (0)
    ULONG format = BMF_24BPP;   // BMF_1BPP: a monochrome device with the palette {black, white}
    LONG width = 200;           // printable pixels
    LONG height = 100;
    LONG bandHeight = 32;
    ULONG dpi = 600;
    FLONG hooks = 0x24EB;       // the hooks of the surface
    int refuseWideLines = 0;    // DrvStrokePath leaves geometric lines to the engine
    int failStartDoc = 0;
    ULONG htPatternSize = HT_PATSIZE_8x8_M;  // the halftone pattern the engine dithers with
};

// The last banded page as the bands drew it (top-down, the device's format).
RECAPI SURFOBJ* RecPage();
typedef SURFOBJ* (*PFN_RecPage)();
