// Opening and closing driver-API handles, and the negotiation of the driver-API level.
#include <cstdio>
#include <cstring>

#include "settingsapi/api.h"
#include "data/item_ids.h"

namespace {

constexpr UINT kStringQuality128 = 922;  // name of the quality slot of the fixed-resolution form
constexpr int kStampWork = 256;
constexpr int kQualitySlot = 128;

// Quality slot 128: a copy of quality list 0's file name with the character in
// front of the last dot made "y", and its name. 0 when the buffer cannot be had.
BOOL SetUpQualitySlot(SettingsContext* ctx) {
    auto* file = static_cast<LPWSTR>(StgAllocZero(CMN_PATH_CCH * sizeof(WCHAR)));
    if (!file) return FALSE;
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR section = PrsGetListSection(ctx);
    WCHAR key[40];
    PrsFormatQualityKey(key, 0);
    CmnIniGetString(section, key, u"", file, CMN_PATH_CCH, ini);
    LPWSTR dot = nullptr;
    for (LPWSTR p = file; *p; ++p) {
        if (*p == u'.') dot = p;
    }
    if (dot && dot > file) {
        dot[-1] = u'y';
        PrsFormatQualityKey(key, kQualitySlot);
        CmnIniWriteString(section, key, file, ini);
        WCHAR name[CMN_PATH_CCH] = {};
        StgLoadUiString(ctx, kStringQuality128, name, CMN_PATH_CCH, 0);
        size_t n = 0;
        while (key[n]) ++n;
        memcpy(key + n, u"Name", 5 * sizeof(WCHAR));
        CmnIniWriteString(section, key, name, ini);
    }
    StgFree(file);
    return TRUE;
}

// The working stamp 256 made from stamp 0 (with an empty text) when the settings INI
// has none; the live settings are put back afterwards.
void SetUpWorkStamp(SettingsContext* ctx) {
    if (ApiHasStampSection(ctx)) return;
    StgPushHistory(ctx);
    PrsApplyStamp(ctx, 0);
    if (ItemDescriptor* text = StgFindItem(ctx, QDV_wdmWmCharName)) StgWriteItemText(ctx, text, u"");
    PrsSaveStamp(ctx, kStampWork);
    StgPopHistory(ctx, 1);
}

// The handle's record and its blocks; false without memory.
bool AttachHandleRecord(SettingsContext* ctx) {
    SettingsState* state = ctx->state;
    auto* rec = static_cast<ApiHandleRecord*>(StgAllocZero(sizeof(ApiHandleRecord)));
    if (!rec) return false;
    state->apiHandle = rec;
    rec->availability = static_cast<AvailabilityMatrix*>(StgAllocZero(sizeof(AvailabilityMatrix)));
    rec->qualityData = static_cast<QualityDataBuffer*>(StgAllocZero(sizeof(QualityDataBuffer)));
    if (!rec->availability || !rec->qualityData) return false;
    memcpy(rec->qualityData->bytes, ctx->buffer->bytes, StgGetDriverDevmodeSize());
    rec->lastError = API_ERROR_NONE;
    return ExtEnsureChapterArray(ctx) != nullptr;
}

// The spooler's current DEVMODE of the printer, asked for and dropped again; false
// only when its block cannot be had.
bool AskCurrentDevmode(HANDLE printer, LPWSTR name) {
    LONG size = DocumentPropertiesW(nullptr, printer, name, nullptr, nullptr, 0);
    if (size <= 0) return true;
    auto* dm = static_cast<DEVMODEW*>(StgAllocZero(DWORD(size)));
    if (!dm) return false;
    DocumentPropertiesW(nullptr, printer, name, dm, nullptr, DM_OUT_BUFFER);
    StgFree(dm);
    return true;
}

}  // namespace

void ApiCloseContext(SettingsContext* ctx) {
    if (!ctx) return;
    ApiForgetContext(ctx);
    if (ctx->state && ctx->state->apiHandle) {
        ApiHandleRecord* rec = ctx->state->apiHandle;
        StgFree(rec->availability);
        StgFree(rec->qualityData);
        StgFree(rec);
        ctx->state->apiHandle = nullptr;
    }
    StgCloseSettingsContext(ctx);
    StgFlushContextCache(1);
}

LONG ApiCheckApiVersion(LPCSTR printerName) {
    if (!printerName || !printerName[0]) return 0;
    LONG level = ApiReadRequestedLevel(printerName);
    if (level == -1) level = 3;
    if (level > API_LEVEL_MAX) level = API_LEVEL_MAX;
    ApiSetRequestedLevel(level);
    if (level <= 3) ApiSetActiveLevel(level);
    return level;
}

ApiHandle ApiOpenHandle(LPCSTR printerName) {
    CmnReadRun reads;  // the settings the open loads
    WCHAR name[STG_PRINTER_NAME_CCH];
    CmnAnsiToWide(name, printerName, STG_PRINTER_NAME_CCH);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name, &printer, nullptr)) return 0;
    SettingsContext* ctx = nullptr;
    ApiHandle handle = 0;
    bool ok = AskCurrentDevmode(printer, name);
    if (ok) {
        ctx = StgOpenSettingsContext(printer, printer, name, STG_MODE_DRIVER_API);
        ok = ctx != nullptr;
    }
    if (ok) {
        ApiResetShiftItems(ctx);
        if (SettingsState* state = ctx->state) {
            lstrcpynW(state->printerName, name, STG_PRINTER_NAME_CCH);
            ok = AttachHandleRecord(ctx);
            if (ok) {
                state->chaptersLoaded = 0;  // printer data may be loaded again
                StgEnsureModulesLoaded(ctx);
            }
        }
    }
    if (ok) {
        DmInitPrivateState(ctx);
        ApiRecordOsKind(ctx);
        ok = SetUpQualitySlot(ctx) != FALSE;
    }
    if (ok) {
        SetUpWorkStamp(ctx);
        ApiBindGroupNode(QDV_qdmPresetNo, ctx);
        ApiMarkLoadShareOptions(ctx);
        handle = ApiRegisterContext(ctx);
        ok = handle != 0;
    }
    // The printer is opened afresh for every later call of the handle.
    ClosePrinter(printer);
    if (ctx) {
        ctx->printer = nullptr;
        ctx->printer2 = nullptr;
        if (!ok) ApiCloseContext(ctx);
    }
    return ok ? handle : 0;
}
