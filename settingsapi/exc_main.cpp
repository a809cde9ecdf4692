// Entry point of the settings module for outside programs.
#include "common/modeldata/modeldata.h"
#include "platform/win32.h"

namespace {

BOOL ExcDllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        CmnProcessAttach();
    } else if (reason == DLL_PROCESS_DETACH) {
        CmnProcessDetach();
    }
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(ExcDllMain)
