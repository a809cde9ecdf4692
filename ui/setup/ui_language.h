// The language of the interface module's resources and of the user's locale.
#pragma once

#include "common/settings/settings.h"

// Answer of the user-locale lookups when no row of the language table matches.
#define UI_LANGUAGE_UNKNOWN 0xffffu

// The language index of the help file named in the printer's driver information (the
// two letters in front of its extension, in any case); 1 when it cannot be read or
// names no language of the table.
WORD UiGetResourceLanguageIndex(SettingsContext* ctx);
// The two-letter code of the same language; "us" when there is none.
LPCWSTR UiGetResourceLanguageCode(SettingsContext* ctx);
// The language index of the user's default locale; UI_LANGUAGE_UNKNOWN when the table
// has no row for it (the caller then takes the help file's language).
WORD UiGetUserDefaultLanguage(void);
// The index of the first row of the language table for the locale's primary language
// and sublanguage; UI_LANGUAGE_UNKNOWN when none matches.
WORD UiLanguageFromLcid(LCID lcid);
// A neutral sublanguage (0) matches every row of its primary language; any other
// sublanguage matches only a row of that same sublanguage, never a row of
// sublanguage 0.
WORD UiLanguageFromLangId(WORD primary, WORD sublanguage);
// The primary language id of a language index; 0 for an unknown index.
WORD UiGetLanguagePrimaryId(WORD language);
