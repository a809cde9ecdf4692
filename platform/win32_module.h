// Modules: loading by path or name, exports, module file names and entry points.
#pragma once

#include "platform/win32_types.h"

// A module's entry point is kept hidden; the module hands it to the loader when
// its image is mapped, and LoadLibraryW calls it with the reasons Windows would.
PLATAPI void PlatRegisterDllEntry(PDLL_ENTRY entry, const void* addressInModule);

#define VDLX_DLL_ENTRY(fn)                                                            \
    static void __attribute__((constructor)) vdlx_register_dll_entry_(void) {         \
        PlatRegisterDllEntry(fn, reinterpret_cast<const void*>(&vdlx_register_dll_entry_)); \
    }
