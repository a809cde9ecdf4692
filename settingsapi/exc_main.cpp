// Entry point of the settings module for outside programs.
#include "platform/win32.h"

namespace {

BOOL ExcDllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

}  // namespace

VDLX_DLL_ENTRY(ExcDllMain)
