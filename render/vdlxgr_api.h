// The exports of the printer-graphics module (vdlxgr.dll), as the graphics engine
// calls them by name: the module's definitions are compiled against these
// declarations, which answer to the engine's types of them (platform/win32_ddi.h).
// It needs no library. No C++ exception leaves an export.
#pragma once

#include <type_traits>

#include "platform/win32.h"
#include "platform/win32_ddi.h"

#define GRAPI extern "C" __attribute__((visibility("default")))

// Hands the engine the module's DRVFN table.
GRAPI BOOL APIENTRY DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) noexcept;
// Answers that the module runs in user mode.
GRAPI BOOL APIENTRY DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) noexcept;
GRAPI void APIENTRY DrvDisableDriver(void) noexcept;

static_assert(std::is_convertible_v<decltype(&DrvEnableDriver), PFN_DrvEnableDriver> &&
              std::is_convertible_v<decltype(&DrvQueryDriverInfo), PFN_DrvQueryDriverInfo> &&
              std::is_convertible_v<decltype(&DrvDisableDriver), PFN_DrvDisableDriver>);
