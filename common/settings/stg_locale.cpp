// Locale defaults, the model INI's model name and driver id, and the charset of
// authentication texts.
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

constexpr WORD kPaperLetter = 1;
constexpr WORD kPaperA4 = 9;

bool IsDriveLetter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

// Only the first digit counts: the Americas (1), Canada (2) and the codes 5x of
// Latin America print on Letter.
WORD StgGetLocaleCountry(SettingsContext*) {
    WCHAR country[16] = {};
    if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, country, 16) <= 0) return 0;
    // A country code of 52 gives 5 and one of 49 gives 0; a failed query gives 0 as well, which
    // callers cannot tell from a country outside the three groups.
    switch (country[0]) {
        case u'1':
            return 1;
        case u'2':
            return 2;
        case u'5':
            return 5;
        default:
            return 0;
    }
}

uint64_t StgApplyLocaleDefaults(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    SettingsState* state = ctx->state;
    WORD country = StgGetLocaleCountry(ctx);
    state->localeCountry = country;
    // Any country other than 0 counts as a Letter country: 5 stores flag 1 and paper 1, while 0
    // stores flag 0 and paper 9.
    state->letterLocale = country ? 1 : 0;
    state->localeDefaultPaper = country ? kPaperLetter : kPaperA4;
    return StgSetItemValue(ctx, QDV_qdmLocaleID, country);
}

LPCWSTR StgReadModelsKey(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return nullptr;
    LPWSTR name = ctx->state->modelName;
    // The name is emptied before the checks, so a failure does not leave the name of an earlier
    // call in the state. The pointer answered refers to this buffer and its text changes with the
    // next call.
    name[0] = 0;
    LPCWSTR driver = CmnGetDriverName(ctx);
    LPCWSTR ini = CmnGetModelIniPath(ctx);
    if (!driver || !ini) return nullptr;
    CmnIniGetString(u"Models", driver, u"", name, STG_MODEL_NAME_CCH, ini);
    // The empty default given to the read makes a missing entry and an empty one look alike; both
    // answer null.
    return name[0] ? name : nullptr;
}

uint64_t StgLoadDriverId(SettingsContext* ctx) {
    LPCWSTR ini = CmnGetModelIniPath(ctx);
    LPCWSTR driver = CmnGetDriverName(ctx);
    UINT id = 0;
    // A path such as "C:\x.ini" is read, while a path starting with two backslashes leaves the id
    // at 0. The 0 is still written to the item, replacing an older id.
    if (ini && driver && IsDriveLetter(ini[0]) && ini[1] == u':') id = CmnIniGetInt(driver, u"DriverID", 0, ini);
    return StgSetItemValue(ctx, QDV_qdmDriverID, id);
}

WORD StgGetAnsiCharsetCode(void) {
    CHARSETINFO info{};
    // With TCI_SRCCODEPAGE the function expects the code page number itself in the pointer
    // argument, not the address of a variable holding it.
    auto codePage = reinterpret_cast<DWORD*>(uintptr_t(GetACP()));
    if (!TranslateCharsetInfo(codePage, &info, TCI_SRCCODEPAGE)) return 0;
    const CharsetCode* table = TblCharsetCodes();
    for (int i = 0; i < TblCharsetCodeCount(); ++i) {
        if (table[i].charset == info.ciCharset) return table[i].code;
    }
    return 0;
}

uint64_t StgSetItemToAnsiCharset(SettingsContext* ctx, WORD itemId) {
    return StgSetItemValue(ctx, itemId, StgGetAnsiCharsetCode());
}

void StgSetAuthCharsets(SettingsContext* ctx, DWORD flags) {
    if (flags & 1) StgSetItemToAnsiCharset(ctx, QDV_qdmAuthUserNameCharSet);
    if (flags & 2) StgSetItemToAnsiCharset(ctx, QDV_qdmAuthPasswordCharSet);
}
