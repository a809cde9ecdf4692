// One item in an INI file or section text by its INI key, in the text form of its
// value type.
#include "common/persist/persist.h"

namespace {

constexpr DWORD kNumberCch = 16;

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
