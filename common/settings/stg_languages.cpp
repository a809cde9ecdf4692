// The language table: language ids, their two-letter codes and Windows language ids,
// and the languages named by file names and by the display-language item.
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

// This id and the code below are the answers of failed lookups and are given without consulting
// the table, so a change to one needs the matching change to the other.
constexpr WORD kDefaultLanguage = 1;
constexpr char16_t kDefaultCode[] = u"us";
constexpr size_t kHelpNameCch = 1025;

// Only A to Z are folded, so matching does not depend on the user's locale.
WCHAR FoldAscii(WCHAR c) { return c >= u'A' && c <= u'Z' ? WCHAR(c + (u'a' - u'A')) : c; }

bool SameCode(LPCWSTR a, LPCWSTR b) {
    for (; *a && *b; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b)) return false;
    }
    // The loop stops as soon as either string ends. Both must be at their terminator here, so "k"
    // does not match "kr".
    return *a == *b;
}

const LanguageRow* RowOfCode(LPCWSTR code) {
    if (!code) return nullptr;
    // The table has no count: the row with id kLanguageEnd closes it and is itself never compared.
    // When a code occurs twice, the first row wins.
    for (const LanguageRow* row = TblLanguages(); row->id != kLanguageEnd; ++row) {
        if (SameCode(row->code, code)) return row;
    }
    return nullptr;
}

const LanguageRow* RowOfId(int id) {
    for (const LanguageRow* row = TblLanguages(); row->id != kLanguageEnd; ++row) {
        if (row->id == id) return row;
    }
    return nullptr;
}

// The two characters in front of the extension's ".", or false when the file name
// has no extension or fewer than two characters in front of it.
bool CodeOfFileName(LPCWSTR fileName, WCHAR code[3]) {
    if (!fileName) return false;
    int extLength = 0;
    LPCWSTR ext = CmnGetFileExtension(fileName, &extLength);
    LPCWSTR part = CmnGetFileNamePart(fileName);
    // The order matters: ext must lie beyond part before ext[-1] may be read. For "HLP0001kr.dll"
    // ext is at index 10, nine characters stand in front of the dot, and indexes 7 and 8 give
    // "kr".
    if (!ext || !part || ext <= part || ext[-1] != u'.' || ext - 1 - part < 2) return false;
    code[0] = ext[-3];
    code[1] = ext[-2];
    code[2] = 0;
    return true;
}

}  // namespace

WORD StgLanguageIdFromCode(LPCWSTR code) {
    const LanguageRow* row = RowOfCode(code);
    return row ? row->id : kDefaultLanguage;
}

LPCWSTR StgLanguageCodeFromId(int id) {
    const LanguageRow* row = RowOfId(id);
    return row ? row->code : kDefaultCode;
}

LPCWSTR StgNormalizeLanguageCode(LPCWSTR code) {
    const LanguageRow* row = RowOfCode(code);
    return row ? row->code : kDefaultCode;
}

int StgIsKnownLanguageId(int id) { return RowOfId(id) ? 1 : 0; }

BYTE StgGetLanguageLangId(BYTE id, WORD* sublanguage) {
    if (sublanguage) *sublanguage = 0;
    const LanguageRow* row = RowOfId(id);
    if (!row) return 0;
    // A row without a sublanguage leaves the 0 written above, the same value an unknown id gives.
    if (sublanguage && row->sublang) *sublanguage = row->sublang;
    return BYTE(row->primary);
}

WORD StgLanguageIdFromFileName(LPCWSTR fileName, SettingsContext*) {
    WCHAR code[3];
    // Two characters that match no row, such as the "01" of "HLP01.dll" when the table lacks that
    // code, also end in the default, through StgLanguageIdFromCode.
    return CodeOfFileName(fileName, code) ? StgLanguageIdFromCode(code) : kDefaultLanguage;
}

LPCWSTR StgLanguageCodeFromFileName(LPCWSTR fileName, SettingsContext*) {
    WCHAR code[3];
    // The answer points to a table row's code or to kDefaultCode, not into the local array, so it
    // stays usable after the return.
    return CodeOfFileName(fileName, code) ? StgNormalizeLanguageCode(code) : kDefaultCode;
}

WORD StgGetResourceLanguageId(SettingsContext* ctx) {
    WCHAR name[kHelpNameCch] = {};  // the last character stays the terminator
    // The size is passed in bytes: 1025 characters less one are 2048 bytes, and the zeroed last
    // character ends even a name that fills them.
    if (!CmnGetHelpFileName(name, sizeof name - sizeof(WCHAR), ctx)) return kDefaultLanguage;
    return StgLanguageIdFromFileName(name, ctx);
}

LPCWSTR StgGetResourceLanguageCode(SettingsContext* ctx) {
    WCHAR name[kHelpNameCch] = {};  // the last character stays the terminator
    if (!CmnGetHelpFileName(name, sizeof name - sizeof(WCHAR), ctx)) return kDefaultCode;
    return StgLanguageCodeFromFileName(name, ctx);
}

LPCWSTR StgGetItemLanguageCode(SettingsContext* ctx) {
    return StgLanguageCodeFromId(int(StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr)));
}

int CndIsDecimalCommaLanguage(SettingsContext* ctx) {
    uint64_t id = StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr);
    // Both ends belong to the range: 2 and 15 answer 1, while 1 and 16 answer 0.
    return id >= 2 && id <= 15 ? 1 : 0;
}

WORD StgGetDriverHelpLanguageId(SettingsContext* ctx) {
    if (!ctx) return kDefaultLanguage;
    auto* info = static_cast<DRIVER_INFO_3W*>(StgGetPrinterDriverInfo(ctx->printer, 3));
    if (!info) return kDefaultLanguage;
    WORD language = kDefaultLanguage;
    if (LPCWSTR path = info->pHelpFile) {
        LPCWSTR name = path;
        // After the walk name stands behind the last backslash, or at the start of the path when
        // it has none.
        for (LPCWSTR at = path; *at; ++at)
            if (*at == u'\\') name = at + 1;
        // The help file string lies inside the fetched block, so the id must be worked out before
        // StgFree.
        language = StgLanguageIdFromFileName(name, ctx);
    }
    StgFree(info);
    return language;
}
