// The values the driver API keeps with the job-control module (user code, names,
// passwords, document and telephone data): through the common bridge on the NT
// platform, value by value through the printer's module on Windows 9x.
#include <cstring>

#include "common/persist/jc_bridge.h"
#include "settingsapi/api.h"

namespace {

constexpr DWORD kAuthenticationBits = 0x3800u;
constexpr DWORD kTelLineCode = 7;
constexpr DWORD kQueryBytes = 130;  // the largest buffer a one-shot query fills

// A mask bit, its value code and the item the value lives in.
struct JcValue {
    DWORD bit;
    DWORD code;
    WORD item;
    bool written;  // Windows 9x writes these bits only
};
constexpr JcValue kValues[] = {
    {0x1, 1, 203, true},    {0x2, 2, 204, true},    {0x4, 3, 207, true},    {0x8, 4, 202, true},
    {0x10, 5, 206, true},   {0x20, 6, 231, false},  {0x40, 7, 232, false},  {0x80, 8, 208, true},
    {0x800, 9, 1112, true}, {0x1000, 10, 1113, true}, {0x2000, 11, 1114, true},
};

// A number at the start of a text, as the telephone line is kept.
uint64_t NumberOf(LPCWSTR text) {
    uint64_t n = 0;
    for (LPCWSTR p = text; *p >= u'0' && *p <= u'9' && n < 0xffffffffu; ++p) n = n * 10 + uint64_t(*p - u'0');
    return n;
}

// Windows 9x: each value of the mask queried once; a value the module does not give
// leaves its item as it was. The authentication values are not read here: the one-shot
// query carries no more than the terminator of a user name, which would empty it.
void ReadEachValue(SettingsContext* ctx, DWORD mask) {
    for (const JcValue& v : kValues) {
        if (!(mask & v.bit) || (v.bit & kAuthenticationBits)) continue;
        ItemDescriptor* item = StgFindItem(ctx, v.item);
        if (!item) continue;
        WCHAR text[kQueryBytes / sizeof(WCHAR) + 1] = {};
        if (!JcQueryPrinterValue(ctx->printer, v.code, JC_KIND_TEXT, text)) continue;
        if (v.code == kTelLineCode)
            StgWriteItem(ctx, item, NumberOf(text));
        else
            StgWriteItemText(ctx, item, text);  // cut to the item's ANSI length
    }
}

}  // namespace

void ApiReadJobControlValues(SettingsContext* ctx, DWORD mask) {
    if (!ctx) return;
    if (!StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0)) mask &= ~kAuthenticationBits;
    if (CmnIsWin9x())
        ReadEachValue(ctx, mask);
    else
        JcSendJobCommandsIfEnabled(ctx, mask);
}

DWORD ApiWriteJobControlValue(SettingsContext* ctx, DWORD bit) {
    if (!ctx) return bit;
    if (!CmnIsWin9x()) return JcSendExtendedCommandsIfEnabled(ctx, bit);
    for (const JcValue& v : kValues) {
        if (v.bit != bit || !v.written) continue;
        ItemDescriptor* item = StgFindItem(ctx, v.item);
        if (!item) return 0;
        // The item's text in wide characters: twice the item's bytes, its terminator
        // within them.
        const DWORD length = STG_TYPE_LENGTH(item->typeWord);
        auto* text = static_cast<LPWSTR>(StgAllocZero((length + 1) * sizeof(WCHAR)));
        if (!text) return 0;
        StgReadItemText(ctx, item, text);
        text[length ? length - 1 : 0] = 0;
        const BOOL set = ApiJobControlSetValue(ctx->printer, v.code, JC_KIND_TEXT, text, length * sizeof(WCHAR));
        StgFree(text);
        return set;
    }
    return bit;
}

BOOL ApiJobControlSetValue(HANDLE printer, DWORD code, DWORD kind, LPCWSTR value, DWORD bytes) {
    return JcSetPrinterValue(printer, code, kind, value, bytes);
}
