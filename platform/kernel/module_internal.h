// Helpers shared by the loader, the built-in system modules and the other
// kernel objects of this area. Only platform/ includes this.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal.h"

namespace plat {

// Drops the entry point registered for an image that is no longer mapped, so
// that a later image at the same address is not taken for it.
void ForgetDllEntry(const void* base);
// Drops what the resource directory keeps of an image that is no longer mapped.
void ForgetResourceImages(const void* base);

// A mapped image kept for loading again: its writable pages as after its first
// mapping, its initialisers and finalisers.
struct KeptImage;
struct KeptImageDeleter {
    void operator()(KeptImage* image) const;
};
using KeptImagePtr = std::unique_ptr<KeptImage, KeptImageDeleter>;
// Takes the image's state now, before its entry point first runs; null when the
// image's headers cannot be read (such an image is not kept).
KeptImagePtr CaptureImage(void* dl);
// Runs the image's static destructors, as an unload would; the unloader then
// finds nothing more to run in it.
void FinishImage(KeptImage& image);
// Points the unloader at nothing to run in a finished image: again before it is
// unloaded, since writing its file over takes the written pages of the mapping
// with it.
void DisarmImage(KeptImage& image);
// Whether the image can start afresh in place: one with thread-local data cannot
// while other threads hold blocks of it.
bool ImageRestartable(const KeptImage& image);
// Puts the writable pages and this thread's thread-local data back as after the
// first mapping and runs the static initialisers again.
void RestartImage(KeptImage& image);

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
