// Steps of the printer set-up whose own work is done elsewhere in the set-up; each
// answers as a printer without that configuration would.
#include "common/persist/jc_bridge.h"
#include "common/persist/jc_module.h"
#include "ui/setup/inst_batch.h"

DWORD JcResetUserCodeSource(SettingsContext* ctx) {
    if (ctx && StgConstTrue()) JcDispatchEvent(ctx, JC_EVENT_CLEAR_USER_CODE, 0);
    return 0;
}

DWORD JcClearItems(SettingsContext* ctx, DWORD mask) {
    return ctx && StgConstTrue() ? JcDispatchEvent(ctx, JC_EVENT_CLEAR, mask) : 0;
}

int RcfRefresh(SettingsContext*) { return 0; }

int RcfRefreshLegacy(SettingsContext*) { return 0; }

int RcfClearServerInformation(SettingsContext*) { return 0; }

DWORD JcWriteItems(SettingsContext* ctx, DWORD mask) { return ctx ? JcDispatchEvent(ctx, JC_EVENT_WRITE, mask) : 0; }

DWORD JcSaveInfoItems(SettingsContext* ctx, DWORD mask) {
    if (!ctx) return 0;
    for (DWORD type = 1; type <= 11; ++type) {
        const jc::TypeRow* row = jc::FindRow(type);
        if (row && row->item && (row->bit & mask)) InstWriteItemByAltName(ctx->printer, ctx, StgFindItem(ctx, row->item));
    }
    return 0;
}
