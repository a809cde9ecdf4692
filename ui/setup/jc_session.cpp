// The job-control bridge of the interface module: the dispatcher events its sheets,
// printer events and set-up send, the calls of an open session, the printer-data
// copies of the information items, the user-code synchronisation at set-up, the
// device capability test of the document sheet and the document start's exchange.
#include "ui/setup/jc_session.h"

#include "common/persist/jc_bridge.h"
#include "common/persist/jc_module.h"
#include "data/item_ids.h"
#include "ui/setup/inst_printer_data.h"

namespace {

// Sessions of interfaces up to this version have no modes and no values.
constexpr WORD kLastVersionWithoutModes = 516;
// The bit of the device word that tells a device with card authentication.
constexpr DWORD kCardAuthenticationBit = 0x100;
constexpr DWORD kTelLineType = 7;
// The language record's information code.
constexpr DWORD kLanguageInfo = 1;
// The query the document start sends to a device with card authentication.
constexpr DWORD kDocumentQueryCode = 9, kDocumentQuerySubCode = 1;

bool SwitchOn() { return StgConstTrue() != FALSE; }

// A dispatcher event behind the job-control switch.
DWORD Dispatch(SettingsContext* ctx, DWORD event, DWORD mask) {
    return ctx && SwitchOn() ? JcDispatchEvent(ctx, event, mask) : 0;
}

// The link of the context's open session whose interface has modes and values, or null.
JcLink* ModeLink(SettingsContext* ctx) {
    JcLink* link = ctx ? JcGetLink(ctx) : nullptr;
    if (!link || !link->session || !link->table || link->version <= kLastVersionWithoutModes) return nullptr;
    return link;
}

// The device word between the two mode switches, a failed read counting as 0.
DWORD SessionDeviceWord(SettingsContext* ctx) {
    JcSetSessionMode(ctx, 2, 0);
    DWORD word = 0;
    if (JcGetSessionValue(ctx, JC_VALUE_DEVICE_WORD, &word) != 0) word = 0;
    JcSetSessionMode(ctx, 0, 2);
    return word;
}

}  // namespace

// ---- Dispatcher events ----

DWORD JcResetUserCodeSource(SettingsContext* ctx) {
    Dispatch(ctx, JC_EVENT_CLEAR_USER_CODE, 0);
    return 0;
}

DWORD JcBeginSession(SettingsContext* ctx) { return Dispatch(ctx, JC_EVENT_BEGIN, 0); }

DWORD JcEndSession(SettingsContext* ctx) { return Dispatch(ctx, JC_EVENT_END, 0); }

DWORD JcReadItems(SettingsContext* ctx, DWORD mask) { return Dispatch(ctx, JC_EVENT_READ, mask); }

DWORD JcWriteItems(SettingsContext* ctx, DWORD mask) { return Dispatch(ctx, JC_EVENT_WRITE, mask); }

DWORD JcClearItems(SettingsContext* ctx, DWORD mask) { return Dispatch(ctx, JC_EVENT_CLEAR, mask); }

DWORD JcReadItemsOnce(SettingsContext* ctx, DWORD mask) { return Dispatch(ctx, JC_EVENT_JOB_COMMANDS, mask); }

// ---- Calls of the open session ----

DWORD JcSendEvent(SettingsContext* ctx, DWORD code) {
    JcLink* link = ctx ? JcGetLink(ctx) : nullptr;
    if (!link || !link->session || !link->table || !link->table->sendEvent) return 0;
    return link->table->sendEvent(link->session, code);
}

DWORD JcSendLanguage(SettingsContext* ctx) {
    if (!ctx || !SwitchOn()) return 0;
    JcLink* link = JcGetLink(ctx);
    if (!link || !link->session || !link->table || !link->table->sendLanguage) return 0;
    WORD sublanguage = 0;
    BYTE primary = StgGetLanguageLangId(BYTE(StgGetValueCode(ctx, QDV_qdmLanguageID, nullptr)), &sublanguage);
    JcLanguageRecord record{sizeof(JcLanguageRecord), WORD(primary), sublanguage};
    return link->table->sendLanguage(link->session, kLanguageInfo, &record);
}

DWORD JcSetSessionMode(SettingsContext* ctx, DWORD a, DWORD b) {
    JcLink* link = ModeLink(ctx);
    return link ? JcCallSetMode(link->table, link->session, a, b) : 0;
}

DWORD JcGetSessionValue(SettingsContext* ctx, DWORD code, void* buffer) {
    JcLink* link = ModeLink(ctx);
    return link && buffer ? JcCallGetValue(link->table, link->session, code, buffer) : 0;
}

// ---- Printer-data copies of the information items ----

void JcSaveInfoItems(SettingsContext* ctx, DWORD mask) {
    jc::ForMaskedInfoItems(ctx, mask, [](SettingsContext* c, const jc::TypeRow&, ItemDescriptor* item) {
        InstWriteItemByAltName(c->printer, c, item);
    });
}

void JcClearInfoItems(SettingsContext* ctx, DWORD mask) {
    if (!SwitchOn()) return;
    jc::ForMaskedInfoItems(ctx, mask, [](SettingsContext* c, const jc::TypeRow& row, ItemDescriptor* item) {
        if (row.type == kTelLineType)
            StgWriteItem(c, item, 0);
        else
            StgWriteItemText(c, item, u"");
    });
}

// ---- User code and capability ----

int JcCanOpenSession(SettingsContext* ctx) {
    if (!SwitchOn()) return 1;
    if (!ctx) return 0;
    // The link and the session, each closed again at once: only whether they open counts.
    DWORD rc = JcDispatchEvent(ctx, JC_EVENT_BEGIN, 0);
    JcDispatchEvent(ctx, JC_EVENT_END, 0);
    return rc == 0 ? 1 : 0;
}

int JcAdoptLogCode(SettingsContext* ctx) {
    if (!ctx) return 1;
    if (!UcdReadLocalUserCode(ctx) || !(StgGetItemValue(ctx, QDV_qdmLogCodeUse, nullptr) & 0xFF)) return 1;
    ItemDescriptor* logCode = StgFindItem(ctx, QDV_qdmLogCode);
    ItemDescriptor* userCode = StgFindItem(ctx, QDV_qdmUserCode);
    if (!logCode || !userCode) return 1;
    jc::WorkBuffer text((STG_TYPE_LENGTH(logCode->typeWord) + 1) * sizeof(WCHAR));
    if (!text.data) return 1;
    StgReadItemText(ctx, logCode, text.Text());
    if (text.Text()[0]) {
        StgWriteItemText(ctx, userCode, text.Text());
        JcWriteItemsOnce(ctx, JC_MASK_USER_CODE);
    }
    return 1;
}

DWORD JcSyncUserCode(SettingsContext* ctx) {
    if (!ctx) return 0;
    if (!JcCanOpenSession(ctx)) {
        JcResetUserCodeSource(ctx);
        JcAdoptLogCode(ctx);
    }
    return JcWriteItemsOnce(ctx, JC_MASK_DEVICE_TYPES);
}

int JcTestCapabilityBit(SettingsContext* ctx) {
    if (!ctx || !SwitchOn() || !StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0)) return 0;
    JcBeginSession(ctx);
    DWORD word = ModeLink(ctx) ? SessionDeviceWord(ctx) : 0;
    JcEndSession(ctx);
    return (word & kCardAuthenticationBit) ? 1 : 0;
}

// ---- Start of a document ----

void JcPrepareDocument(HANDLE printer) {
    if (!SwitchOn() || !StgIsFeatureOn(nullptr, STG_FEATURE_USER_AUTHENTICATION, 0)) return;
    // The load of its own releases session, table, module and printer information on
    // every way out.
    jc::OneShot q;
    if (!jc::LoadOneShot(&q, printer) || q.version <= kLastVersionWithoutModes) return;
    auto* info = static_cast<PRINTER_INFO_2W*>(q.printerInfo);
    HANDLE session = nullptr;
    if (q.table->open(info->pPrinterName ? info->pPrinterName : u"", &session) != 0) return;
    q.session = session;
    if (!(JcQueryDeviceWord(q.table, session) & kCardAuthenticationBit)) return;
    JcCallSetMode(q.table, session, 3, 0);
    DWORD needed = 0;
    q.table->get(session, kDocumentQueryCode, kDocumentQuerySubCode, nullptr, 0, &needed);
    JcCallSetMode(q.table, session, 0, 3);
}
