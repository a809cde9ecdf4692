// The job-control session of the interface module and the document start's
// preparation of the job-control module.
#include "common/persist/jc_bridge.h"
#include "ui/setup/inst_services.h"

DWORD JcBeginSession(SettingsContext* ctx) { return ctx ? JcDispatchEvent(ctx, JC_EVENT_BEGIN, 0) : 0; }

DWORD JcEndSession(SettingsContext* ctx) { return ctx ? JcDispatchEvent(ctx, JC_EVENT_END, 0) : 0; }

DWORD JcReadItemsOnce(SettingsContext*, DWORD) { return 0; }

DWORD JcReadItems(SettingsContext* ctx, DWORD mask) {
    return ctx && StgConstTrue() ? JcDispatchEvent(ctx, JC_EVENT_READ, mask) : 0;
}

DWORD JcWriteItems(SettingsContext* ctx, DWORD mask) {
    return ctx && StgConstTrue() ? JcDispatchEvent(ctx, JC_EVENT_WRITE, mask) : 0;
}

// Sent only inside an open session; without one nothing is sent and 0 answers.
DWORD JcSendEvent(SettingsContext* ctx, DWORD code) {
    JcLink* link = ctx ? JcGetLink(ctx) : nullptr;
    if (!link || !link->session || !link->table || !link->table->sendEvent) return 0;
    return link->table->sendEvent(link->session, code);
}

DWORD JcSendLanguage(SettingsContext*) { return 0; }

DWORD JcSyncUserCode(SettingsContext*) { return 0; }

void JcPrepareDocument(HANDLE) {}
