// Entry point of the device-status data library.
#include "statusdata/nol_internal.h"

namespace {

// Keeps the module handle for string, version and bitmap loading; nothing else.
BOOL NolDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) nol::SetModuleHandle(instance);
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(NolDllMain)
