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

// A mapped image kept for loading again: its writable pages as the dynamic linker
// left them before the first of its constructors ran, its initialisers and
// finalisers.
struct KeptImage;
struct KeptImageDeleter {
    void operator()(KeptImage* image) const;
};
using KeptImagePtr = std::unique_ptr<KeptImage, KeptImageDeleter>;
// Makes the state of a newly mapped image before its constructors ran from `file`,
// open on the image file that was mapped: its writable pages as the file holds them,
// relocated again as the dynamic linker relocated them. Null when that state cannot
// be had (headers that cannot be read, a relocation it cannot redo): such an image is
// not kept, and each load maps it afresh.
KeptImagePtr CaptureImage(void* dl, int file);
// Runs the image's static destructors, as an unload would; the unloader then
// finds nothing more to run in it.
void FinishImage(KeptImage& image);
// Points the unloader at nothing to run in a finished image: again before it is
// unloaded, since writing its file over takes the written pages of the mapping
// with it.
void DisarmImage(KeptImage& image);
// Whether the image can start afresh in place: one with thread-local data cannot
// while other threads hold blocks of it, and one whose thread-local objects register
// their destruction never can.
bool ImageRestartable(const KeptImage& image);
// Whether the image has thread-local data: such an image that the dynamic linker
// keeps mapped after its last reference went cannot be handed out again as fresh.
bool ImageHasThreadLocals(void* dl);
// Puts the writable pages back as before the constructors first ran and this
// thread's thread-local data as the image starts it, and runs the static
// initialisers again.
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
