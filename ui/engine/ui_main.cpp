// Entry point of the printer-interface module.
#include "platform/win32.h"

namespace {

BOOL UiDllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // namespace

VDLX_DLL_ENTRY(UiDllMain)
