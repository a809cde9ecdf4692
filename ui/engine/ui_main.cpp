// Entry point of the printer-interface module. The common library's locks and
// mutex are created on first use here, so attach only turns off thread notices.
#include "platform/win32.h"

namespace {

BOOL UiDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(UiDllMain)
