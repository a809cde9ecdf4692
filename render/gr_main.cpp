// Entry point of the printer-graphics module.
#include "platform/win32.h"

namespace {

BOOL GrDllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // namespace

VDLX_DLL_ENTRY(GrDllMain)
