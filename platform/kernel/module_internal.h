// Helpers shared by the loader, the built-in system modules and the other
// kernel objects of this area. Only platform/ includes this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/internal.h"

namespace plat {

// Drops the entry point registered for an image that is no longer mapped, so
// that a later image at the same address is not taken for it.
void ForgetDllEntry(const void* base);

// One export of an in-process module.
struct ModuleExportEntry {
    std::string name;
    WORD ordinal = 0;  // 0 = by name only
    void* address = nullptr;
};

// A system module built into the platform ("userenv.dll", "shell32.dll",
// "ole32.dll"); it lives in the system folder.
struct BuiltinModule {
    const char16_t* fileName;
    std::vector<ModuleExportEntry> exports;
};
// The built-in module of that file name (compared without regard to case), or
// null; a module a test made missing is not found.
const BuiltinModule* FindBuiltinModule(std::u16string_view fileName);
// The modules of the window system ("compstui.dll", "comctl32.dll", "uxtheme.dll").
std::vector<BuiltinModule> WindowSystemModules();

}  // namespace plat
