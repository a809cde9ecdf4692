// Module-wide state of the library: its module handle and the language of texts.
#include <atomic>

#include "statusdata/nol_internal.h"

namespace nol {

namespace {

std::atomic<HMODULE> g_module{nullptr};
// The user's default language until NolSetLocale picks one.
std::atomic<LANGID> g_language{LANG_USER_DEFAULT};

}  // namespace

HMODULE ModuleHandle() { return g_module.load(); }
void SetModuleHandle(HMODULE module) { g_module.store(module); }
LANGID ModuleLanguage() { return g_language.load(); }
void SetModuleLanguage(LANGID language) { g_language.store(language); }

const LanguageRow kLanguages[15] = {
    {"EN", 0x09, 0x01}, {"DE", 0x07, 0x01}, {"FR", 0x0C, 0x01}, {"IT", 0x10, 0x01}, {"ES", 0x0A, 0x01},
    {"NL", 0x13, 0x01}, {"SV", 0x1D, 0x01}, {"DA", 0x06, 0x01}, {"NO", 0x14, 0x01}, {"CS", 0x05, 0x01},
    {"HU", 0x0E, 0x01}, {"PT", 0x16, 0x01}, {"PL", 0x15, 0x01}, {"FI", 0x0B, 0x01}, {"JP", 0x11, 0x01},
};

bool IsFunctionType(DWORD functionType) {
    switch (functionType & 0xFFFF) {
        case NOL_FUNC_PRINTER:
        case NOL_FUNC_SCANNER:
        case NOL_FUNC_FAX:
        case NOL_FUNC_COPIER:
        case NOL_FUNC_DEVICE:
            return true;
        default:
            return false;
    }
}

}  // namespace nol
