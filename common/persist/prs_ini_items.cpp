// One item in an INI file or section text by its INI key, in the text form of its
// value type.
#include "common/persist/persist.h"
#include "common/persist/prs_internal.h"

namespace {

constexpr DWORD kNumberCch = 16;
constexpr DWORD kMostNamesCch = 1u << 20;

bool IsDrivePath(LPCWSTR path) { return path && path[0] && path[1] == u':'; }

// A line with nothing behind "=" clears these items; only a missing key leaves them.
bool IsEmptyValueItem(const ItemDescriptor* item) { return ExtIsEmptyValueItem(WORD(item->id)) != FALSE; }

// Leading blanks, a sign and digits; anything else ends the number. Unsigned 32-bit
// values keep their full range.
uint32_t ParseUnsigned(LPCWSTR text) {
    while (*text == u' ' || *text == u'\t') ++text;
    bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+') ++text;
    uint64_t value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + uint64_t(*text - u'0');
        if (value > UINT32_MAX) value = UINT32_MAX;
    }
    return negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
}

// The stored value of a number or bit item from its text.
uint64_t ParseValue(const ItemDescriptor* item, LPCWSTR text) {
    uint32_t type = STG_TYPE_VALUE(item->typeWord);
    switch (type) {
        case IVT_I8:
            return uint32_t(int32_t(int8_t(_wtoi(text))));
        case IVT_U8:
            return uint8_t(_wtoi(text));
        case IVT_I16:
            return uint32_t(int32_t(int16_t(_wtoi(text))));
        case IVT_U16:
            return uint16_t(_wtoi(text));
        case IVT_I32:
            return uint32_t(_wtol(text));
        case IVT_U32:
            return ParseUnsigned(text);
        default:
            break;
    }
    // A bit: the number cut to the item's byte length decides it.
    switch (STG_TYPE_LENGTH(item->typeWord)) {
        case 1:
            return uint8_t(_wtoi(text)) != 0;
        case 2:
            return uint16_t(_wtoi(text)) != 0;
        default:
            return _wtol(text) != 0;
    }
}

}  // namespace

void PrsFormatItemNumber(SettingsContext* ctx, const ItemDescriptor* item, LPWSTR out) {
    uint64_t value = StgReadItem(ctx, item);
    switch (STG_TYPE_VALUE(item->typeWord)) {
        case IVT_I8:
        case IVT_I16:
        case IVT_I32:
            wsprintfW(out, u"%d", int32_t(uint32_t(value)));
            return;
        case IVT_U8:
        case IVT_U16:
        case IVT_U32:
            wsprintfW(out, u"%u", uint32_t(value));
            return;
        default:
            wsprintfW(out, u"%d", value ? 1 : 0);
            return;
    }
}

namespace {

// Reads from the image section when there is one, else from the file.
DWORD ReadValue(LPCWSTR path, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR dst, DWORD capacity,
                LPCSTR image, DWORD* position) {
    if (image) return CmnIniImageGetString(key, defaultValue, dst, capacity, image, position);
    return CmnIniGetString(section, key, defaultValue, dst, capacity, path);
}

}  // namespace

BOOL PrsReadIniItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, LPCSTR image, DWORD* position) {
    if (!IsDrivePath(path) || !item || !item->iniKey) return TRUE;
    if (!ctx || !ctx->state) return FALSE;
    LPCWSTR section = item->iniSection ? item->iniSection : CmnGetPrinterName(ctx);
    LPWSTR text = ctx->state->text;
    uint32_t type = STG_TYPE_VALUE(item->typeWord);
    if (StgIsTextValueType(type)) {
        WCHAR unset[STG_TEXT_CCH] = {};
        if (IsEmptyValueItem(item)) {
            // A default no stored value can equal: the item's length and nine more
            // asterisks.
            DWORD stars = STG_TYPE_LENGTH(item->typeWord) + 9;
            for (DWORD i = 0; i < stars && i + 1 < STG_TEXT_CCH; ++i) unset[i] = u'*';
        }
        ReadValue(path, section, item->iniKey, unset, text, STG_TEXT_CCH, image, position);
        bool taken = IsEmptyValueItem(item) ? lstrcmpW(text, unset) != 0 : text[0] != 0;
        if (!taken) return FALSE;
        return StgWriteItemText(ctx, item, text) ? TRUE : FALSE;
    }
    WCHAR number[kNumberCch] = {};
    ReadValue(path, section, item->iniKey, u"", number, kNumberCch, image, position);
    if (!number[0]) return FALSE;
    StgWriteItem(ctx, item, ParseValue(item, number));
    return TRUE;
}

BOOL PrsWriteIniItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, CmnIniText* text, DWORD* position) {
    if (!IsDrivePath(path) || !item || !item->iniKey) return TRUE;
    if (!ctx || !ctx->state) return FALSE;
    LPCWSTR section = item->iniSection ? item->iniSection : CmnGetPrinterName(ctx);
    LPWSTR value = ctx->state->text;
    if (StgIsTextValueType(STG_TYPE_VALUE(item->typeWord))) {
        value[0] = 0;
        if (STG_TYPE_LENGTH(item->typeWord) >= STG_TEXT_CCH || !StgReadItemText(ctx, item, value)) return FALSE;
    } else {
        PrsFormatItemNumber(ctx, item, value);
    }
    if (text) return CmnIniImageAddKey(position, item->iniKey, value, text);
    return CmnIniWriteString(section, item->iniKey, value, path);
}

namespace {

// Blanks and control characters at a key's ends: the profile may trim them.
bool IsBlankUnit(char16_t c) { return c <= u' '; }

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// False only when the two names surely differ: past ASCII the profile's own case
// rules decide, so such a pair may be one name.
bool MayBeSameName(LPCWSTR a, LPCWSTR b) {
    for (;; ++a, ++b) {
        if (*a >= 0x80 || *b >= 0x80) return true;
        if (FoldAscii(*a) != FoldAscii(*b)) return false;
        if (!*a) return true;
    }
}

}  // namespace

namespace prs {

void IniKeys::Forget() {
    if (names_ && names_ != first_) StgFree(names_);
    names_ = nullptr;
    read_ = false;
    whole_ = false;
}

bool IniKeys::MayHold(const ItemDescriptor* item) {
    // Another section, another file or a key with blanks at its ends is read as it stands.
    if (!item || !item->iniKey || item->iniSection || !IsDrivePath(path_) || !ctx_ || !ctx_->state) return true;
    LPCWSTR key = item->iniKey;
    if (!key[0] || IsBlankUnit(key[0]) || IsBlankUnit(key[lstrlenW(key) - 1])) return true;
    if (!read_) {
        read_ = true;
        LPCWSTR section = CmnGetPrinterName(ctx_);
        for (DWORD cch = kFirstNamesCch; cch <= kMostNamesCch; cch *= 2) {
            names_ = cch == kFirstNamesCch ? first_ : static_cast<LPWSTR>(StgAllocZero(cch * sizeof(WCHAR)));
            if (!names_) return true;
            names_[0] = 0;
            // A list that does not fit comes back cut, two short of the buffer.
            if (CmnIniGetString(section, nullptr, u"", names_, cch, path_) + 2 < cch) {
                whole_ = true;
                break;
            }
            Forget();
            read_ = true;
        }
    }
    if (!whole_) return true;
    for (LPCWSTR name = names_; *name; name += lstrlenW(name) + 1) {
        if (MayBeSameName(name, key)) return true;
    }
    return false;
}

}  // namespace prs
