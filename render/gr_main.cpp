// Entry point of the printer-graphics module.
#include "common/modeldata/modeldata.h"
#include "platform/win32.h"

namespace {

BOOL GrDllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        CmnProcessAttach();
    } else if (reason == DLL_PROCESS_DETACH) {
        CmnProcessDetach();
    }
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(GrDllMain)
