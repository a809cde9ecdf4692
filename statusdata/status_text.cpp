// Localised status texts and device names: string tables of the selected language
// converted to its ANSI code page, the maps from statuses to texts, and the
// composition of the status text the monitor shows.
#include "statusdata/status_text_internal.h"

#include <cstring>

namespace nol {

namespace {

bool IsLibraryLanguage(LANGID language) {
    for (const LanguageRow& row : kLanguages)
        if (MAKELANGID(row.primary, row.sublanguage) == language) return true;
    return false;
}

// Long texts of these codes are followed by the names of the trays, bins or toners
// of every ranked entry.
constexpr LONG kListCodes[] = {10070, 30010, 1030130, 1040010, 1040130, 40140, 40150,
                               30400, 30990, 40720,   30330, 13000,   12001,   30720};
// Service calls: the long text is followed by the call's own text.
constexpr LONG kServiceCodes[] = {40800, 40801, 40802, 50199};

constexpr size_t kItemNameSize = 30;  // at most 29 bytes of a name
constexpr size_t kSeparatorSize = 3;

DWORD Fail(char* buffer, DWORD error) {
    buffer[0] = 0;
    return error;
}

}  // namespace

const TextMapRow* FindTextMap(DWORD key, DWORD kind) {
    if (key == kStatusTextKey && kind == kTextShort) return kShortTexts;
    if (key == kStatusTextKey && kind == kTextLong) return kLongTexts;
    if (key == kDetailTextKey && kind == kTextLong) return kDetailTexts;
    if (key == kItemNameKey && kind == kTextLong) return kItemNames;
    return nullptr;
}

LANGID TextLanguage() {
    LANGID language = ModuleLanguage();
    if (language != LANG_USER_DEFAULT) return language;
    // The tables carry specific languages only, so the user's default stands in for
    // it, and English when the library does not have that language.
    language = GetUserDefaultLangID();
    return IsLibraryLanguage(language) ? language : LANGID(MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT));
}

DWORD LanguageCodePage(LANGID language, UINT* codePage) {
    WCHAR text[8] = {};
    int n = GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, text, 8);
    if (n < 2) return NOL_ERROR_LANGUAGE;
    UINT value = 0;
    for (int i = 0; i < n - 1; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return NOL_ERROR_LANGUAGE;
        value = value * 10 + UINT(text[i] - u'0');
    }
    // A language without an ANSI page answers 0.
    if (value == 0) return NOL_ERROR_LANGUAGE;
    *codePage = value;
    return NO_ERROR;
}

bool FindCountedString(const BYTE* block, size_t size, UINT index, const BYTE** text, size_t* length) {
    size_t at = 0;
    for (UINT i = 0;; ++i) {
        if (size - at < 2) return false;
        const size_t n = size_t(block[at]) | size_t(block[at + 1]) << 8;
        at += 2;
        if (size - at < n * 2) return false;
        if (i == index) {
            *text = block + at;
            *length = n;
            return true;
        }
        at += n * 2;
    }
}

DWORD LoadText(UINT id, char* buffer, size_t size, bool* cut) {
    if (cut) *cut = false;
    if (!buffer || size == 0) return NOL_ERROR_NOT_FOUND;
    buffer[0] = 0;
    const LANGID language = TextLanguage();
    UINT codePage = 0;
    if (DWORD error = LanguageCodePage(language, &codePage)) return error;
    if (id / 16 + 1 > 0xFFFF) return NOL_ERROR_NOT_FOUND;

    HMODULE module = ModuleHandle();
    HRSRC resource = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
    if (!resource) return NOL_ERROR_NOT_FOUND;
    HGLOBAL loaded = LoadResource(module, resource);
    const auto* block = static_cast<const BYTE*>(loaded ? LockResource(loaded) : nullptr);
    const DWORD blockSize = SizeofResource(module, resource);
    const BYTE* text = nullptr;
    size_t length = 0;
    if (!block || !FindCountedString(block, blockSize, id % 16, &text, &length)) return NOL_ERROR_NOT_FOUND;

    // Character by character, so that a text too long for the buffer ends on a
    // whole character of the code page.
    size_t used = 0;
    for (size_t i = 0; i < length;) {
        char16_t units[2];
        std::memcpy(&units[0], text + 2 * i, 2);
        int count = 1;
        if (units[0] >= 0xD800 && units[0] < 0xDC00 && i + 1 < length) {
            std::memcpy(&units[1], text + 2 * (i + 1), 2);
            if (units[1] >= 0xDC00 && units[1] < 0xE000) count = 2;
        }
        char bytes[8];
        int n = WideCharToMultiByte(codePage, 0, units, count, bytes, sizeof bytes, nullptr, nullptr);
        if (n <= 0) return Fail(buffer, NOL_ERROR_LANGUAGE);
        if (size_t(n) > size - 1 - used) {
            if (cut) *cut = true;
            break;
        }
        std::memcpy(buffer + used, bytes, size_t(n));
        used += size_t(n);
        i += size_t(count);
    }
    buffer[used] = 0;
    return NO_ERROR;
}

DWORD TextByCode(const TextMapRow* map, LONG code, char* buffer, size_t size, bool* cut) {
    if (cut) *cut = false;
    if (!buffer || size == 0) return NOL_ERROR_NOT_FOUND;
    buffer[0] = 0;
    if (!map) return NOL_ERROR_NOT_FOUND;
    for (const TextMapRow* row = map; row->code != -1; ++row)
        if (row->code == code) return LoadText(row->stringId, buffer, size, cut);
    return NOL_ERROR_NOT_FOUND;
}

bool AppendText(char* buffer, size_t size, size_t* used, const char* text, size_t length, UINT codePage) {
    if (!buffer || size == 0 || *used >= size) return false;
    size_t n = *used;
    bool whole = true;
    for (size_t i = 0; i < length && text[i];) {
        size_t step = 1;
        if (IsDBCSLeadByteEx(codePage, BYTE(text[i]))) {
            if (i + 1 >= length || text[i + 1] == 0) break;  // a lead byte without its trail byte
            step = 2;
        }
        if (step > size - 1 - n) {
            whole = false;
            break;
        }
        std::memcpy(buffer + n, text + i, step);
        n += step;
        i += step;
    }
    buffer[n] = 0;
    *used = n;
    return whole;
}

DWORD ComposeStatusText(DWORD functionType, const PrnInfoEx* work, DWORD textKind, char* buffer, size_t size) {
    if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
    buffer[0] = 0;
    if (!IsFunctionType(functionType) || !work || work->version < NOL_PRNINFOEX_VERSION)
        return ERROR_INVALID_PARAMETER;

    // A function type without a priority table ranks nothing: an empty text.
    StatusEntry entries[kRankForText];
    size_t count = 0;
    RankStatuses(functionType, work, entries, kRankForText, &count);
    if (count == 0) return NO_ERROR;

    const LONG code = LONG(entries[0].code);
    const bool detail = (functionType & NOL_FUNC_DETAIL) != 0;
    if (detail && code == 10001) return NO_ERROR;
    const DWORD kind = textKind & 0xFF;
    const TextMapRow* map = FindTextMap(kStatusTextKey, kind);
    if (!map) return NOL_ERROR_NOT_FOUND;

    DWORD error = NOL_ERROR_NOT_FOUND;
    bool cut = false;
    if (detail && kind == kTextLong)
        error = TextByCode(FindTextMap(kDetailTextKey, kTextLong), code, buffer, size, &cut);
    if (error != NO_ERROR) error = TextByCode(map, code, buffer, size, &cut);
    if (error != NO_ERROR || kind == kTextShort) return error;

    // The rest is appended as long as it fits: the text ends on a whole character
    // at the end of the buffer, and nothing follows a cut.
    UINT codePage = 0;
    if (DWORD e = LanguageCodePage(TextLanguage(), &codePage)) return Fail(buffer, e);
    size_t used = std::strlen(buffer);
    bool room = !cut;

    if (Contains(kListCodes, code)) {
        char separator[kSeparatorSize];
        if (DWORD e = LoadText(411, separator, sizeof separator)) return Fail(buffer, e);
        const TextMapRow* items = FindTextMap(kItemNameKey, kTextLong);
        for (size_t i = 0; i < count; ++i) {
            char name[kItemNameSize];
            if (DWORD e = TextByCode(items, LONG(entries[i].subValue), name, sizeof name)) return Fail(buffer, e);
            if (i > 0 && room) room = AppendText(buffer, size, &used, separator, sizeof separator, codePage);
            if (room) room = AppendText(buffer, size, &used, name, sizeof name, codePage);
        }
    }
    if (Contains(kServiceCodes, code) && room) {
        const StatusEntry& first = entries[0];
        AppendText(buffer, size, &used, first.text, sizeof first.text, codePage);
    }
    return NO_ERROR;
}

DWORD DeviceName(DWORD nameKind, const void* key, DWORD check, char* buffer, size_t size) {
    if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
    buffer[0] = 0;
    const BYTE checkByte = BYTE(check);
    const DeviceNameRow* row = nullptr;
    if ((nameKind == 1 || nameKind == 2) && checkByte == 0x97 && key) {
        row = FindTrayName(NameKind(nameKind), static_cast<const char*>(key));
    } else if (nameKind == 3 && checkByte == 0x96 && key) {
        DWORD code = 0;
        std::memcpy(&code, key, sizeof code);
        row = FindOption(code);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    if (!row || row->stringId == 0) return ERROR_INVALID_PARAMETER;
    return LoadText(row->stringId, buffer, size);
}

}  // namespace nol
