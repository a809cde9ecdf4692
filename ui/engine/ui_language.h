// The language of the interface module's resources and of the user's locale.
#pragma once

#include "common/settings/settings.h"

// Answer of the user-locale lookups when no row of the language table matches.
#define UI_LANGUAGE_UNKNOWN 0xffffu

// The language index of the help file named in the printer's driver information (the
// two letters in front of its extension); 1 when it cannot be read or names no
// language of the table.
WORD UiGetResourceLanguageIndex(SettingsContext* ctx);
// The language index of the user's default locale; UI_LANGUAGE_UNKNOWN when the table
// has no row for it.
WORD UiGetUserDefaultLanguage(void);
// The index of the first row of the language table for the locale's primary language
// and sublanguage; UI_LANGUAGE_UNKNOWN when none matches.
WORD UiLanguageFromLcid(LCID lcid);
// A row whose sublanguage is 0 stands for every sublanguage of its primary language,
// a neutral sublanguage (0) for every row of it; otherwise only the same sublanguage
// matches.
WORD UiLanguageFromLangId(WORD primary, WORD sublanguage);
