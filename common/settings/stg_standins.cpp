// The least forms of operations whose owners are not linked into this library; see
// stg_standins.h.
#include <initializer_list>

#include "common/settings/settings_internal.h"
#include "common/settings/stg_standins.h"

// A zeroed buffer with the private header, so that every block is addressable.
SettingsBuffer* StgBuildDefaultSettings(SettingsContext* ctx, int) {
    if (!ctx) return nullptr;
    auto* buffer = static_cast<SettingsBuffer*>(StgAllocZero(sizeof(SettingsBuffer)));
    if (buffer) DmWritePrivateHeader(buffer->bytes, ctx);
    return buffer;
}

BOOL PrsLoadPrinterSettings(SettingsContext*) { return TRUE; }

BOOL PrsFreeFontLists(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer) return TRUE;
    for (WORD item : {WORD(10007), WORD(10009), WORD(10005)}) {
        DWORD handle = DWORD(StgGetItemValue(ctx, item, nullptr));
        if (handle) {
            StgFontListFree(handle);
            StgSetItemValue(ctx, item, 0);
        }
    }
    return TRUE;
}

void StgLoadUiString(SettingsContext*, UINT, LPWSTR buffer, int cch, int) {
    if (buffer && cch > 0) buffer[0] = 0;
}

LPCWSTR InstGetSystemIniPath(SettingsContext*) { return u""; }

int InstGetDrvInstSet(LPCWSTR, LPCWSTR) { return 0; }

void InstSetDrvInstSet(LPCWSTR, LPCWSTR, int) {}

int InstReadItemByAltName(HANDLE, SettingsContext*, ItemDescriptor*) { return 0; }

void JcRestoreInfoItems(SettingsContext*, DWORD) {}

void JcWriteItemsOnce(SettingsContext*, DWORD) {}

void StgResetItemToDefault(SettingsContext* ctx, ItemDescriptor* item) {
    if (!ctx || !item) return;
    StgWriteValueCode(ctx, item, MdlGetNodeDefault(WORD(item->id), ctx));
}

void StgApplyItemDefaults(SettingsContext*) {}

void DmLoadPrinterDevmode(SettingsContext*) {}

void StgRefreshOtherText(SettingsContext*) {}

void PrsFreeSizeSlotToItems(SettingsContext*, int) {}

void PrsFreeSizeSlotToItems2(SettingsContext*, int) {}

void PrsReapplySelectedStamp(SettingsContext*) {}

void PrsApplyQualityListByIndex(SettingsContext*, int) {}

void PrsApplyUserQualityList(SettingsContext*) {}
