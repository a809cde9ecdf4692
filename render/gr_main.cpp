// Entry points of the printer-graphics module: the module entry and the three
// driver exports the graphics engine calls by name.
#include "common/modeldata/modeldata.h"
#include "platform/win32.h"
#include "render/gr_ddi.h"

#define GRAPI extern "C" __attribute__((visibility("default")))

namespace {

BOOL GrDllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        GrSetModuleHandle(reinterpret_cast<HMODULE>(module));
        GrEnsureProcessLocks();
    } else if (reason == DLL_PROCESS_DETACH) {
        CmnProcessDetach();
        GrForgetProcessLocks();
    }
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(GrDllMain)

GRAPI BOOL APIENTRY DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
    return GrEnableDriver(engineVersion, size, data);
}

GRAPI BOOL APIENTRY DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
    return GrQueryDriverInfo(mode, buffer, size, needed);
}

GRAPI void APIENTRY DrvDisableDriver(void) {}
