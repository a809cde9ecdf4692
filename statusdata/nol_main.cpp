// Entry point of the device-status data library.
#include "platform/win32.h"

namespace {

BOOL NolDllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // namespace

VDLX_DLL_ENTRY(NolDllMain)
