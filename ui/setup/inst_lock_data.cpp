// The administrator's lock data in the printer data: the locked values of the
// locked settings, the locked default settings and the authentication mode.
#include "common/system/system.h"
#include "data/item_ids.h"
#include "ui/setup/inst_printer_data.h"

namespace {

struct LockValue {
    BOOL (*locked)(SettingsContext* ctx);
    WORD item;
    LPCWSTR valueName;
};

// In the order they are written; the N-up lock writes its kind, then its type.
constexpr LockValue kLockValues[] = {
    {CndIsTrayLocked, QDV_dmDefaultSource, u"LockTrayData"},
    {CndIsMediaLocked, QDV_qdmMediaType, u"LockMediaData"},
    {CndIsPrintTypeLocked, QDV_qdmLockPrnMethod, u"LockPrnMethodData"},
    {CndIsColorLocked, QDV_dmColor, u"LockColorData"},
    {CndIsNupKindLocked, QDV_qdmNUPPOSTKind, u"LockNUPPOSTKindData"},
    {CndIsNupKindLocked, QDV_qdmNUPType, u"LockNUPTypeData"},
    {CndIsDuplexLocked, QDV_qdmDuplexType, u"LockDuplexTypeData"},
};

// The defaults block of the context and its image size; null when the context has
// none or the image would not fit it.
BYTE* DefaultsBlock(SettingsContext* ctx, DWORD* size) {
    if (!ctx || !ctx->state || !ctx->state->defaults) return nullptr;
    *size = StgGetDriverDevmodeSize();
    if (*size == 0 || *size > sizeof ctx->state->defaults->bytes) return nullptr;
    return ctx->state->defaults->bytes;
}

}  // namespace

int InstWriteLockValues(HANDLE printer, SettingsContext* ctx) {
    if (!ctx) return 0;
    for (const LockValue& lock : kLockValues) {
        if (!lock.locked(ctx)) continue;
        LONG value = StgGetItemValue(ctx, lock.item, nullptr);
        BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
        // What was written before a failure stays.
        if (!CmnSetPrinterDataBinary(printer, bytes, sizeof bytes, lock.valueName)) return 0;
    }
    return 1;
}

int InstWriteLockDefaultData(HANDLE printer, SettingsContext* ctx) {
    DWORD size = 0;
    BYTE* block = DefaultsBlock(ctx, &size);
    if (!block) return 0;
    return CmnSetPrinterDataBinary(printer, block, size, u"LockDefaultData") ? 1 : 0;
}

int InstReadLockDefaultData(HANDLE printer, SettingsContext* ctx) {
    DWORD size = 0;
    BYTE* block = DefaultsBlock(ctx, &size);
    if (!block) return 0;
    return CmnGetPrinterData(printer, block, size, u"LockDefaultData") ? 1 : 0;
}

int InstReadAuthenticationMode(HANDLE printer, void* buffer) {
    return buffer && CmnGetPrinterData(printer, buffer, 4, u"AuthenticationMode") ? 1 : 0;
}
