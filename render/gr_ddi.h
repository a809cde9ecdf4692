// The module's driver entry: the DRVFN table, the module handle and the
// process-wide set-up shared with the module entry.
#pragma once

#include "platform/win32.h"
#include "platform/win32_ddi.h"
#include "render/gr_pdev.h"

constexpr ULONG kGrDrvfnCount = 30;
// The DRVFN table that DrvEnableDriver hands to the engine: each entry's DDI
// index and the entry itself.
extern const DRVFN kGrDrvfn[kGrDrvfnCount];

// The module's own handle, kept from process attach to detach.
void GrSetModuleHandle(HMODULE module);
HMODULE GrModuleHandle();
// Runs the common library's process set-up unless it has run already.
void GrEnsureProcessLocks();
// Marks the common library's process state torn down (process detach).
void GrForgetProcessLocks();
