// Entry points of the printer-graphics module: the module entry and the three
// driver exports the graphics engine calls by name.
#include "common/modeldata/modeldata.h"
#include "platform/win32.h"
#include "render/gr_ddi.h"
#include "render/vdlxgr_api.h"

namespace {

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        GrSetModuleHandle(reinterpret_cast<HMODULE>(module));
        // DrvEnableDriver makes the same call, so it has to tolerate locks that already exist.
        GrEnsureProcessLocks();
    } else if (reason == DLL_PROCESS_DETACH) {
        CmnProcessDetach();
        GrForgetProcessLocks();
    }
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(DllMain)

GRAPI BOOL APIENTRY DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) noexcept {
    if (engineVersion <= 0x2FFFF) return GrFail(FALSE, ERROR_BAD_DRIVER_LEVEL);
    // Two ULONGs and a 64-bit pointer take 16 bytes, so a size of 15 is refused and 16 passes.
    if (size <= 15 || !data) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5_01_SP1;
    data->c = kGrDrvfnCount;
    // The engine receives the module's own table, not a copy; the cast only fits the field's
    // non-const type.
    data->pdrvfn = const_cast<DRVFN*>(kGrDrvfn);
    GrEnsureProcessLocks();
    return TRUE;
}

GRAPI BOOL APIENTRY DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) noexcept {
    if (mode != DRVQUERY_USERMODE) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    // Set before the buffer check, so a call with a null buffer fails but still learns that 4
    // bytes are needed.
    if (needed) *needed = sizeof(DWORD);
    if (!buffer || size < sizeof(DWORD)) return GrFail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    *static_cast<DWORD*>(buffer) = 1;
    return TRUE;
}

// Nothing is released here; the locks last until process detach.
GRAPI void APIENTRY DrvDisableDriver(void) noexcept {}
