// Locales: the user and system defaults from the machine profile, and GetLocaleInfo
// over a table of the languages the driver meets.
#include <atomic>
#include <cstring>

#include "platform/kernel/nls_internal.h"
#include "platform/testing.h"

namespace {

// Answers locale queries from a fixed table: a locale id is cut to its language id, default
// aliases are swapped for the profile's locale, and the matching row is turned into text or a
// number. GetLocaleInfoW and GetLocaleInfoA share Lookup, which checks the arguments, finds the
// row and calls Query; each then does its own sizing and copying. The default getters read the
// profile on each call and do not touch the table. The one piece of changeable state here is a
// test switch that makes queries fail until it is cleared or the root changes.
struct LocaleRow {
    LANGID lang;
    const char* iso639;
    const char* iso3166;
    const char16_t* englishLanguage;
    const char* englishCountry;
    const char* abbrevLanguage;
    const char* abbrevCountry;
    DWORD country;  // international dialling code
    UINT ansiCodePage;
    UINT oemCodePage;
};

// The first row of a primary language is its default (a neutral sublanguage finds it).
const LocaleRow kLocales[] = {
    {0x0405, "cs", "CZ", u"Czech", "Czechia", "CSY", "CZE", 420, 1250, 852},
    {0x0406, "da", "DK", u"Danish", "Denmark", "DAN", "DNK", 45, 1252, 850},
    {0x0407, "de", "DE", u"German", "Germany", "DEU", "DEU", 49, 1252, 850},
    {0x0408, "el", "GR", u"Greek", "Greece", "ELL", "GRC", 30, 1253, 737},
    {0x0409, "en", "US", u"English", "United States", "ENU", "USA", 1, 1252, 437},
    {0x0809, "en", "GB", u"English", "United Kingdom", "ENG", "GBR", 44, 1252, 850},
    {0x1009, "en", "CA", u"English", "Canada", "ENC", "CAN", 2, 1252, 850},
    {0x0C0A, "es", "ES", u"Spanish", "Spain", "ESN", "ESP", 34, 1252, 850},
    {0x040A, "es", "ES", u"Spanish", "Spain", "ESP", "ESP", 34, 1252, 850},
    {0x080A, "es", "MX", u"Spanish", "Mexico", "ESM", "MEX", 52, 1252, 850},
    {0x040B, "fi", "FI", u"Finnish", "Finland", "FIN", "FIN", 358, 1252, 850},
    {0x040C, "fr", "FR", u"French", "France", "FRA", "FRA", 33, 1252, 850},
    {0x0C0C, "fr", "CA", u"French", "Canada", "FRC", "CAN", 2, 1252, 850},
    {0x040D, "he", "IL", u"Hebrew", "Israel", "HEB", "ISR", 972, 1255, 862},
    {0x040E, "hu", "HU", u"Hungarian", "Hungary", "HUN", "HUN", 36, 1250, 852},
    {0x0410, "it", "IT", u"Italian", "Italy", "ITA", "ITA", 39, 1252, 850},
    {0x0411, "ja", "JP", u"Japanese", "Japan", "JPN", "JPN", 81, 932, 932},
    {0x0412, "ko", "KR", u"Korean", "Korea", "KOR", "KOR", 82, 949, 949},
    {0x0413, "nl", "NL", u"Dutch", "Netherlands", "NLD", "NLD", 31, 1252, 850},
    {0x0414, "nb", "NO", u"Norwegian Bokm\u00E5l", "Norway", "NOR", "NOR", 47, 1252, 850},
    {0x0415, "pl", "PL", u"Polish", "Poland", "PLK", "POL", 48, 1250, 852},
    {0x0416, "pt", "BR", u"Portuguese", "Brazil", "PTB", "BRA", 55, 1252, 850},
    {0x0816, "pt", "PT", u"Portuguese", "Portugal", "PTG", "PRT", 351, 1252, 850},
    {0x0419, "ru", "RU", u"Russian", "Russia", "RUS", "RUS", 7, 1251, 866},
    {0x041D, "sv", "SE", u"Swedish", "Sweden", "SVE", "SWE", 46, 1252, 850},
    {0x041E, "th", "TH", u"Thai", "Thailand", "THA", "THA", 66, 874, 874},
    {0x041F, "tr", "TR", u"Turkish", "Turkey", "TRK", "TUR", 90, 1254, 857},
    {0x0401, "ar", "SA", u"Arabic", "Saudi Arabia", "ARA", "SAU", 966, 1256, 720},
    {0x0425, "et", "EE", u"Estonian", "Estonia", "ETI", "EST", 372, 1257, 775},
    {0x0426, "lv", "LV", u"Latvian", "Latvia", "LVI", "LVA", 371, 1257, 775},
    {0x0427, "lt", "LT", u"Lithuanian", "Lithuania", "LTH", "LTU", 370, 1257, 775},
    {0x042A, "vi", "VN", u"Vietnamese", "Vietnam", "VIT", "VNM", 84, 1258, 1258},
    {0x0804, "zh", "CN", u"Chinese", "China", "CHS", "CHN", 86, 936, 936},
    {0x0404, "zh", "TW", u"Chinese", "Taiwan", "CHT", "TWN", 886, 950, 950},
    {0x007F, "iv", "IV", u"Invariant Language", "Invariant Country", "IVL", "IVC", 1, 1252, 437},
};

// While set, Lookup refuses each query, even a valid one. It is atomic because a test may flip it
// while another thread is asking.
std::atomic<bool> g_failQueries{false};

// These ids name a choice, not a language, so they have to be replaced before the table is
// searched.
bool IsDefaultAlias(LANGID lang) {
    return lang == LOCALE_NEUTRAL || lang == LOCALE_USER_DEFAULT || lang == LOCALE_SYSTEM_DEFAULT ||
           lang == LOCALE_CUSTOM_DEFAULT || lang == LOCALE_CUSTOM_UNSPECIFIED || lang == LOCALE_CUSTOM_UI_DEFAULT;
}

// An exact match wins over the neutral fallback, so the search runs twice. 0x0009 has no row and
// falls back to the first English one, 0x0409; 0x007F also has a neutral sublanguage but is found
// by its own row in the first pass.
const LocaleRow* FindLanguage(LANGID lang) {
    for (auto& r : kLocales)
        if (r.lang == lang) return &r;
    // Only a neutral id may fall back. An unlisted region such as 0x0C09 gives null instead of the
    // answers of another country.
    if (SUBLANGID(lang) == SUBLANG_NEUTRAL)
        for (auto& r : kLocales)
            if (PRIMARYLANGID(r.lang) == PRIMARYLANGID(lang)) return &r;
    return nullptr;
}

// The row of a locale id; the defaults resolve through the machine profile.
const LocaleRow* FindLocale(LCID lcid) {
    // The sort order in the upper bits is dropped: 0x00010407 is looked up as 0x0407.
    LANGID lang = LANGIDFROMLCID(lcid);
    if (IsDefaultAlias(lang)) {
        lang = LANGIDFROMLCID(plat::SharedProfile()->lcid);
        // The profile may itself hold an alias. US English ends the chain there, so the lookup
        // cannot go round in circles or search for an alias.
        if (IsDefaultAlias(lang)) lang = 0x0409;
    }
    return FindLanguage(lang);
}

// Widens char by char without a code page, so it is right for 7-bit text only. That is why
// englishLanguage, which holds an å, is stored as UTF-16 in the table.
std::u16string Ascii(const char* s) { return std::u16string(s, s + strlen(s)); }

// No padding: country 1 gives "1" and code page 437 gives "437".
std::u16string Decimal(DWORD v) { return Ascii(std::to_string(v).c_str()); }

// Language ids are written as four lower-case hex digits with leading zeros: 0x0409 gives "0409"
// and 0x0C0A gives "0c0a". The mask keeps the result at four digits, which fits the buffer with
// its terminator.
std::u16string Hex4(DWORD v) {
    char buf[8];
    snprintf(buf, sizeof buf, "%04x", unsigned(v & 0xFFFF));
    return Ascii(buf);
}

// What a query answers: text, or a number for the numeric kinds. False with the
// last error set when the kind is unknown or cannot be a number.
bool Query(const LocaleRow& r, LCTYPE type, std::u16string* text, DWORD* number, bool* isNumber) {
    // The option bits travel in the same word as the kind and must be stripped, or no case label
    // would match. The full type is still needed below to see LOCALE_RETURN_NUMBER.
    LCTYPE kind = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
    *isNumber = true;
    // Numeric kinds fill both forms, since the caller picks one by LOCALE_RETURN_NUMBER only after
    // this returns.
    switch (kind) {
        case LOCALE_ILANGUAGE:
        case LOCALE_IDEFAULTLANGUAGE:
            *number = r.lang;
            *text = Hex4(r.lang);
            break;
        case LOCALE_ICOUNTRY:
        case LOCALE_IDEFAULTCOUNTRY:
            *number = r.country;
            *text = Decimal(r.country);
            break;
        // This kind is the OEM page, not the ANSI one: for 0x0409 it answers 437, while
        // LOCALE_IDEFAULTANSICODEPAGE answers 1252.
        case LOCALE_IDEFAULTCODEPAGE:
            *number = r.oemCodePage;
            *text = Decimal(r.oemCodePage);
            break;
        case LOCALE_IDEFAULTANSICODEPAGE:
            *number = r.ansiCodePage;
            *text = Decimal(r.ansiCodePage);
            break;
        default:
            *isNumber = false;
            break;
    }
    if (!*isNumber) {
        switch (kind) {
            // Built from two columns: 0x0409 gives "English (United States)", 23 units before the
            // terminator.
            case LOCALE_SLANGUAGE:
                *text = std::u16string(r.englishLanguage) + u" (" + Ascii(r.englishCountry) + u")";
                break;
            case LOCALE_SABBREVLANGNAME:
                *text = Ascii(r.abbrevLanguage);
                break;
            case LOCALE_SABBREVCTRYNAME:
                *text = Ascii(r.abbrevCountry);
                break;
            case LOCALE_SENGLISHLANGUAGENAME:
                *text = r.englishLanguage;
                break;
            case LOCALE_SENGLISHCOUNTRYNAME:
                *text = Ascii(r.englishCountry);
                break;
            case LOCALE_SISO639LANGNAME:
                *text = Ascii(r.iso639);
                break;
            case LOCALE_SISO3166CTRYNAME:
                *text = Ascii(r.iso3166);
                break;
            case LOCALE_SNAME:
                *text = Ascii(r.iso639) + u"-" + Ascii(r.iso3166);
                break;
            default:
                SetLastError(ERROR_INVALID_FLAGS);
                return false;
        }
        // A text kind has no number to return, so asking for one fails here, before the caller
        // could copy out the untouched zero.
        if (type & LOCALE_RETURN_NUMBER) {
            SetLastError(ERROR_INVALID_FLAGS);
            return false;
        }
    }
    return true;
}

// Common front of the W and A forms: argument checks and the lookup.
bool Lookup(LCID locale, LCTYPE type, const void* data, int cchData, const LocaleRow** row, std::u16string* text,
            DWORD* number, bool* isNumber) {
    // A null buffer is accepted only with size 0, which asks for the needed size. Later code
    // relies on this check: it writes to data without testing it again.
    if (cchData < 0 || (cchData > 0 && !data) || g_failQueries.load()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *row = FindLocale(locale);
    // Reached for a language without a row, including a profile locale the table does not list.
    // Query takes a reference, so null must stop here.
    if (!*row) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return Query(**row, type, text, number, isNumber);
}

// Runs during static initialisation to register the reset, so a failure switched on by one test
// does not carry over to the next root. The bool exists only to give the registration a place to
// run.
const bool g_hooked = [] {
    plat::OnRootChange([] { g_failQueries = false; });
    return true;
}();

}  // namespace

// The user, system and thread locales are one and the same here: all of these getters read the
// profile's lcid, and the LANGID forms take its low 16 bits.
PLATAPI LCID WINAPI GetUserDefaultLCID(void) try { return plat::SharedProfile()->lcid; } PLAT_GUARD(0)
PLATAPI LANGID WINAPI GetUserDefaultLangID(void) try { return LANGIDFROMLCID(GetUserDefaultLCID()); } PLAT_GUARD(0)
PLATAPI LCID WINAPI GetSystemDefaultLCID(void) try { return plat::SharedProfile()->lcid; } PLAT_GUARD(0)
PLATAPI LANGID WINAPI GetSystemDefaultLangID(void) try { return LANGIDFROMLCID(GetSystemDefaultLCID()); } PLAT_GUARD(0)
PLATAPI LCID WINAPI GetThreadLocale(void) try { return plat::SharedProfile()->lcid; } PLAT_GUARD(0)

PLATAPI int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData) try {
    const LocaleRow* row = nullptr;
    std::u16string text;
    DWORD number = 0;
    bool isNumber = false;
    if (!Lookup(locale, type, data, cchData, &row, &text, &number, &isNumber)) return 0;
    if (type & LOCALE_RETURN_NUMBER) {
        // The size is counted in WCHARs even for a number: a 4-byte DWORD takes 2 units of 2
        // bytes, so a buffer of 1 is too small.
        constexpr int kUnits = sizeof(DWORD) / sizeof(WCHAR);
        if (cchData == 0) return kUnits;
        if (cchData < kUnits) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        // Copied as bytes because the caller's buffer is typed as characters and need not be
        // aligned for a DWORD.
        memcpy(data, &number, sizeof number);
        return kUnits;
    }
    // The terminator counts in both the size query and the returned length: "English" needs 8.
    int needed = int(text.size()) + 1;
    if (cchData == 0) return needed;
    // A short buffer is left untouched; nothing is cut to fit.
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(data, text.c_str(), size_t(needed) * sizeof(WCHAR));
    return needed;
} PLAT_GUARD(0)

PLATAPI int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int cchData) try {
    const LocaleRow* row = nullptr;
    std::u16string text;
    DWORD number = 0;
    bool isNumber = false;
    if (!Lookup(locale, type, data, cchData, &row, &text, &number, &isNumber)) return 0;
    if (type & LOCALE_RETURN_NUMBER) {
        // In this form the size is in bytes, so a number takes 4 where the W form reports 2.
        constexpr int kBytes = sizeof(DWORD);
        if (cchData == 0) return kBytes;
        if (cchData < kBytes) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        memcpy(data, &number, sizeof number);
        return kBytes;
    }
    // Text comes in the locale's own ANSI page unless the caller asks for the system's.
    UINT cp = (type & LOCALE_USE_CP_ACP) ? UINT(CP_ACP) : row->ansiCodePage;
    std::string bytes = plat::WideToAnsi(cp, text);
    // Measured after conversion, because a character may take more than one byte in a multibyte
    // page. "Norwegian Bokmål" in page 1252 is 16 bytes, so 17 are needed.
    int needed = int(bytes.size()) + 1;
    if (cchData == 0) return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(data, bytes.c_str(), size_t(needed));
    return needed;
} PLAT_GUARD(0)

namespace plattest {

// Stays in force until called with false or until the root changes. Failed queries report
// ERROR_INVALID_PARAMETER.
PLATTEST void FailLocaleQueries(bool fail) { g_failQueries = fail; }

}  // namespace plattest
