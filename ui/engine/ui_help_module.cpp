// The help resource module and its strings.
#include "ui/engine/ui_help_module.h"

#include <string_view>

#include "common/system/system.h"
#include "ui/setup/inst_printer_data.h"

namespace {

constexpr std::u16string_view kModuleExtension = u"dll";

// A name that stays inside the folder it is appended to.
bool IsBareFileName(std::u16string_view name) {
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string_view::npos) return false;
    return name.find(u"..") == std::u16string_view::npos;
}

size_t Length(const WCHAR* text, size_t most) {
    size_t n = 0;
    while (n < most && text[n]) ++n;
    return n;
}

}  // namespace

HMODULE UiLoadHelpResourceModule(HANDLE printer, HMODULE* module) {
    if (!module) return nullptr;
    if (*module) return *module;
    WCHAR path[CMN_PATH_CCH] = {};
    CmnGetDriverDirForPrinter(printer, path, CMN_PATH_CCH);
    const size_t folder = Length(path, CMN_PATH_CCH);
    if (folder == 0 || folder >= CMN_PATH_CCH - 1) return nullptr;

    // The value is read with the room the folder leaves, into a buffer one
    // character longer, so that a value without its terminator still ends.
    WCHAR name[CMN_PATH_CCH + 1] = {};
    const DWORD room = DWORD(CMN_PATH_CCH - folder) * sizeof(WCHAR);
    if (!InstGetHelpFileName(name, room, printer)) return nullptr;
    std::u16string_view file(name, Length(name, CMN_PATH_CCH));
    if (!IsBareFileName(file)) return nullptr;

    // The extension after the last '.' becomes "dll" (a name without one gets it).
    const size_t dot = file.rfind(u'.');
    std::u16string_view stem = dot == std::u16string_view::npos ? file : file.substr(0, dot);
    if (stem.empty() || folder + stem.size() + 1 + kModuleExtension.size() >= CMN_PATH_CCH) return nullptr;
    WCHAR* end = path + folder;
    end = stem.copy(end, stem.size()) + end;
    *end++ = u'.';
    end = kModuleExtension.copy(end, kModuleExtension.size()) + end;
    *end = 0;
    *module = LoadLibraryW(path);
    return *module;
}

int UiLoadHelpResourceString(HANDLE printer, HMODULE* module, UINT id, LPWSTR buffer, int cch) {
    if (!buffer || cch <= 0) return 0;
    buffer[0] = 0;
    HMODULE help = UiLoadHelpResourceModule(printer, module);
    if (!help) return 0;
    const int copied = LoadStringW(help, id, buffer, cch);
    buffer[cch - 1] = 0;
    return copied > 0 ? copied : 0;
}
