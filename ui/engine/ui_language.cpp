// The language of the interface module's resources and of the user's locale.
#include "ui/engine/ui_language.h"

WORD UiGetResourceLanguageIndex(SettingsContext* ctx) { return StgGetDriverHelpLanguageId(ctx); }

WORD UiGetUserDefaultLanguage(void) { return UiLanguageFromLcid(GetUserDefaultLCID()); }

WORD UiLanguageFromLcid(LCID lcid) {
    // The language is the low word of the locale: 0x0409 splits into primary 0x09 and sublanguage
    // 0x01.
    LANGID lang = LANGIDFROMLCID(lcid);
    return UiLanguageFromLangId(PRIMARYLANGID(lang), SUBLANGID(lang));
}

WORD UiLanguageFromLangId(WORD primary, WORD sublanguage) {
    const LanguageRow* row = StgGetLanguageTable();
    for (; row && row->id != kLanguageEnd; ++row) {
        if (row->primary != primary) continue;
        // The first match wins, so a row with sublanguage 0 hides later rows of the same primary
        // language; specific rows must stand before it.
        if (row->sublang == 0 || sublanguage == 0 || row->sublang == sublanguage) return row->id;
    }
    // Also reached when there is no table.
    return UI_LANGUAGE_UNKNOWN;
}
