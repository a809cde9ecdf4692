// The engine tests run on a fresh root each: an empty call log, no failures set.
#pragma once

#include "tests/support/ddikit.h"
#include "tests/support/testkit.h"

namespace dditest {

class EngineTest : public testkit::RootTest {};

// A device whose PDEV is `dhpdev`, realising brushes with `realize`, with a
// default palette and a halftone pattern size (HT_PATSIZE_).
inline HDEV MakeDevice(DHPDEV dhpdev, PFN_DrvRealizeBrush realize = nullptr, HPALETTE palette = nullptr,
                       ULONG htPatternSize = plat::eng::Device{}.htPatternSize) {
    HDEV hdev = plat::eng::CreateDevice();
    plat::eng::Device dev;
    dev.dhpdev = dhpdev;
    dev.realizeBrush = realize;
    dev.palette = palette;
    dev.htPatternSize = htPatternSize;
    plat::eng::SetDevice(hdev, dev);
    return hdev;
}

}  // namespace dditest
