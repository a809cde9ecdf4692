// The language of the interface module's resources and of the user's locale.
#include "ui/setup/ui_language.h"

#include "common/settings/stg_rules.h"
#include "ui/setup/inst_printer_data.h"

namespace {

constexpr WORD kDefaultIndex = 1;  // "us"
constexpr DWORD kNameCch = 260;

// The file-name part of the driver's help file into name; false when it cannot be read.
bool HelpFileName(SettingsContext* ctx, WCHAR (&name)[kNameCch]) {
    name[0] = 0;
    return ctx && InstGetDriverInfoFileName(name, kNameCch, ctx) && name[0];
}

}  // namespace

WORD UiGetResourceLanguageIndex(SettingsContext* ctx) {
    WCHAR name[kNameCch];
    return HelpFileName(ctx, name) ? StgLanguageIdFromFileName(name, ctx) : kDefaultIndex;
}

LPCWSTR UiGetResourceLanguageCode(SettingsContext* ctx) {
    WCHAR name[kNameCch];
    return HelpFileName(ctx, name) ? StgLanguageCodeFromFileName(name, ctx) : StgLanguageCodeFromId(kDefaultIndex);
}

WORD UiGetUserDefaultLanguage(void) { return UiLanguageFromLcid(GetUserDefaultLCID()); }

WORD UiLanguageFromLcid(LCID lcid) {
    LANGID lang = LANGIDFROMLCID(lcid);
    return UiLanguageFromLangId(PRIMARYLANGID(lang), SUBLANGID(lang));
}

WORD UiLanguageFromLangId(WORD primary, WORD sublanguage) {
    const LanguageRow* row = StgGetLanguageTable();
    for (; row && row->id != kLanguageEnd; ++row) {
        if (row->primary != primary) continue;
        if (sublanguage == 0 || (row->sublang != 0 && row->sublang == sublanguage)) return row->id;
    }
    return UI_LANGUAGE_UNKNOWN;
}

WORD UiGetLanguagePrimaryId(WORD language) { return StgGetLanguageLangId(BYTE(language), nullptr); }
