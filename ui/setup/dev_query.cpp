// The device query of the interface module: whether a document sheet queries the device
// or takes the stored answers, the query behind the waiting dialog, the device's default
// trays carried into the document settings once, and the "BidiExFlag" that records it.
#include <cstdint>

#include "common/persist/bid_query.h"
#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/setup/dev_query.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr LPCWSTR kBidiExFlag = u"BidiExFlag";
constexpr LPCWSTR kBidiFunc = u"BidiFunc";
constexpr LPCWSTR kOrbekIni = u"Orbek.ini";
// An Orbek.ini value of 7 counts as absent.
constexpr int kIniAbsent = 7;
constexpr UINT kQueryWaitMessage = 7001, kUnreachableMessage = 7002;

// The device's default trays and the document items that take them (low 16 bits).
struct DefaultTrayRow {
    WORD from;
    WORD to[2];  // 0: none
};
constexpr DefaultTrayRow kDefaultTrays[] = {
    {QDV_qdmCoverDefTray, {QDV_qdmCoverInputTray, QDV_qdmBackCoverInputTray}},
    {QDV_qdmMPDefTray, {QDV_qdmMPInputTray, 0}},
    {QDV_qdmReverseCoverDefTray, {QDV_qdmReverseCoverInputTray, 0}},
};

// The printer's "BidiExFlag" of Orbek.ini read with the default given; the default
// itself when the file has no path.
int IniBidiExFlag(SettingsContext* ctx, int defaultValue) {
    WCHAR path[CMN_PATH_CCH] = {};
    if (!CmnBuildSettingsPath(path, CMN_PATH_CCH, kOrbekIni, ctx) || !path[0]) return defaultValue;
    return int(CmnIniGetInt(CmnGetPrinterName(ctx), kBidiExFlag, defaultValue, path));
}

// Orbek.ini speaks for a printer only when it is not served by another machine.
bool ConsultsIni(SettingsContext* ctx) { return DmGetServedPrinter(ctx) != 1; }

bool BidiExFlagOn(SettingsContext* ctx) {
    if (ConsultsIni(ctx) && DevIniHasBidiExFlag(ctx)) return DevIniBidiExFlagOn(ctx) != 0;
    return DevPrinterBidiExFlagOn(ctx->printer, ctx) != 0;
}

// A zeroed block of the byte length of a text item, freed when the holder goes.
struct ItemBuffer {
    void* block = nullptr;
    explicit ItemBuffer(SettingsContext* ctx, WORD id) {
        ItemDescriptor* item = StgFindItem(ctx, id);
        uint32_t length = item ? STG_TYPE_LENGTH(item->typeWord) : 0;
        if (length) block = StgAllocZero(length);
    }
    ~ItemBuffer() {
        if (block) StgFree(block);
    }
    ItemBuffer(const ItemBuffer&) = delete;
    ItemBuffer& operator=(const ItemBuffer&) = delete;
};

}  // namespace

int DevRefreshBidiState(SettingsContext* ctx, HWND owner) {
    if (!ctx || !ctx->state) return 0;
    if (!BidIsModelSupported(ctx)) return 1;
    if (ConsultsIni(ctx) && BidIniHasFlag(ctx)) {
        if (BidIniFlagOn(ctx)) return BidUpdateSupportFlag(ctx);
        return int(DevSendBidiEvent(ctx, owner));
    }
    if (!BidPrinterFlagOn(ctx->printer, ctx) || DevAskFreshQuery(ctx)) return int(DevSendBidiEvent(ctx, owner));
    int result = BidUpdateSupportFlag(ctx);
    DmPutBidiFunc(ctx, LONG(DevReadBidiFunc(ctx->printer, ctx)));
    return result;
}

int DevQueryDeviceWithWait(SettingsContext* ctx, HWND owner) {
    if (!ctx || !ctx->state) return 0;
    ItemBuffer system(ctx, QDV_qdmSystemVersion), emulation(ctx, QDV_qdmEmulationVersion);
    if (!system.block || !emulation.block) return 0;
    if (!BidIsModelSupported(ctx)) return 1;
    int result = 0;
    if (StgIsBidiEnabledPrinter(ctx) && BidProbeApiProvider(ctx, BID_FLAG_VERSIONS_ONLY)) {
        HWND wait = DevShowQueryWait(ctx, owner);
        result = BidRunDeviceQuery(DWORD(DmGetOsKind(ctx)), BID_FLAG_VERSIONS_ONLY, ctx);
        DevCloseQueryWait(owner, wait);
    }
    if (result == 0) {
        StgSetItemValue(ctx, QDV_qdmSystemVersion, uint64_t(uintptr_t(system.block)));
        StgSetItemValue(ctx, QDV_qdmEmulationVersion, uint64_t(uintptr_t(emulation.block)));
    }
    return result ? 1 : 0;
}

void DevApplyStoredDeviceValues(SettingsContext* ctx) {
    if (!ctx || !ctx->state || DevIsBidiExFlagSet(ctx)) return;
    for (const DefaultTrayRow& row : kDefaultTrays) {
        uint64_t tray = StgGetItemValue(ctx, row.from, nullptr) & 0xffffu;
        for (WORD to : row.to)
            if (to) DevSetItemUnlessBidiEx(to, tray, ctx);
    }
    // The chapter tray is kept in the settings INI as well, under the item's key.
    uint32_t chapter = uint32_t(StgGetItemValue(ctx, QDV_qdmChapterDefTray1, nullptr));
    StgSetItemValue(ctx, QDV_wdmChapterTray, chapter);
    LPCWSTR key = StgGetItemKeyName(ctx, QDV_wdmChapterTray);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (key && key[0] && ini && ini[0]) {
        WCHAR text[16];
        wsprintfW(text, u"%u", chapter);
        CmnIniWriteString(CmnGetPrinterName(ctx), key, text, ini);
    }
}

int DevIsBidiExFlagSet(SettingsContext* ctx) {
    if (!ctx) return 1;
    if (BidiExFlagOn(ctx)) return 1;
    // A user who may not write printer data keeps the trays as they are.
    return BidHasPrinterFlag(ctx) ? 0 : 1;
}

int DevSetBidiExFlag(SettingsContext* ctx) {
    if (!ctx) return 0;
    if (ConsultsIni(ctx) && DevIniHasBidiExFlag(ctx)) return DevWriteIniBidiExFlag(ctx, TRUE) ? 1 : 0;
    return DevWriteBidiExFlag(ctx->printer, 1, ctx);
}

void DevSetItemUnlessBidiEx(WORD itemId, uint64_t value, SettingsContext* ctx) {
    if (!ctx || BidiExFlagOn(ctx)) return;
    StgSetItemValue(ctx, itemId, value);
}

DWORD DevSendBidiEvent(SettingsContext* ctx, HWND owner) {
    if (!ctx) return 0;
    ExtDeviceQuery query{owner, 0};
    StgBroadcastEvent(ctx, EXT_EVENT_DEVICE_QUERY, &query);
    return DWORD(uint64_t(query.result));
}

DWORD DevAskFreshQuery(SettingsContext* ctx) {
    if (!ctx) return 0;
    ExtWideAnswer answer{0};
    StgBroadcastEvent(ctx, EXT_EVENT_FRESH_QUERY_WANTED, &answer);
    return DWORD(uint64_t(answer.answer));
}

HWND DevShowQueryWait(SettingsContext* ctx, HWND owner) {
    return ctx ? UiShowWaitDialog(ctx, owner, kQueryWaitMessage) : nullptr;
}

void DevCloseQueryWait(HWND, HWND dialog) {
    if (dialog) UiCloseWaitDialog(nullptr, dialog);
}

void DevWarnDeviceUnreachable(SettingsContext* ctx, HWND owner) {
    if (ctx) UiShowWarningBox(ctx, owner, kUnreachableMessage, 0);
}

// ---- Stores ----

BYTE DevReadBidiFunc(HANDLE printer, SettingsContext*) {
    BYTE value = 0;
    return CmnGetPrinterData(printer, &value, 1, kBidiFunc) ? value : 0;
}

DWORD DevReadBidiExFlag(HANDLE printer, SettingsContext*) {
    BYTE bytes[4] = {};
    if (!CmnGetPrinterData(printer, bytes, sizeof bytes, kBidiExFlag)) return 0;
    return DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
}

int DevPrinterBidiExFlagOn(HANDLE printer, SettingsContext* ctx) { return (DevReadBidiExFlag(printer, ctx) & 1) ? 1 : 0; }

int DevWriteBidiExFlag(HANDLE printer, DWORD value, SettingsContext*) {
    BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    return CmnSetPrinterDataBinary(printer, bytes, sizeof bytes, kBidiExFlag) ? 1 : 0;
}

int DevIniHasBidiExFlag(SettingsContext* ctx) { return ctx && IniBidiExFlag(ctx, kIniAbsent) != kIniAbsent ? 1 : 0; }

int DevIniBidiExFlagOn(SettingsContext* ctx) { return ctx && IniBidiExFlag(ctx, 0) != 0 ? 1 : 0; }
