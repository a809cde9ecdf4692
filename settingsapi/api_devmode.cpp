// Whole DEVMODEs for outside programs, the per-handle quality data and the capability
// dispatcher.
#include <cstring>
#include <initializer_list>

#include "common/persist/bid_query.h"
#include "settingsapi/api.h"
#include "data/item_ids.h"

namespace {

// Serves DEVMODE requests, per-handle quality data and capability queries on a settings context.
// The DEVMODE requests change the context in place and copy its DEVMODE out as the last step, so
// the context keeps the outcome after the call. Quality data is a byte image of the settings
// buffer held by the handle; a restore reads items by pointing ctx->buffer at that image for a
// moment and then writes them to the live buffer, so a save belongs before a restore. Capability
// queries find a table record, pass its gates and run its handler.
constexpr uint64_t kQualityClasses = 0x30;  // state bits 4-5 of a descriptor
constexpr int kQualitySlot = 128;

uint64_t Get(SettingsContext* ctx, WORD item) { return StgGetItemValue(ctx, item, nullptr); }

// The extras that flags add to a DEVMODE request, in their order.
void RunExtras(SettingsContext* ctx, DWORD flags, bool deviceQuery) {
    // The fixed-resolution form passes deviceQuery as false, which shuts out this step alone; the
    // two extras below still follow their flags.
    if (deviceQuery && (flags & API_DM_QUERY_DEVICE) && BidIniFlagOn(ctx)) {
        BidImportIniSettings(ctx);
        BidQueryDeviceQuiet(ctx);
    }
    // A flag whose level is not reached is passed over without an error: at active level 10 this
    // read can run, while the presets step, which needs 11, cannot.
    if ((flags & API_DM_NOTIFY_CAPS) && ApiGetActiveLevel() >= 10) StgReadPrintNotificationCaps(ctx, 1);
    if ((flags & API_DM_DEFAULT_PRESETS) && ApiGetActiveLevel() >= 11) PrsInstallDefaultPresets(ctx, 0);
}

void Defaults(SettingsContext* ctx, DWORD flags) {
    ApiSetLastError(ctx, API_ERROR_NONE);
    // With locked defaults the stored defaults image is refreshed and only the extras follow; the
    // rebuilding of defaults, the item preparation and the printer data load below are all left
    // out.
    const bool locked = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && CndIsDefaultLocked(ctx);
    if (locked) {
        StgRefreshDefaultsImage(ctx);
        RunExtras(ctx, flags, true);
        return;
    }
    StgInitDefaultSettings(ctx);
    ApiPrepareDefaultsImage(ctx);
    ApiPrepareDevmodeItems(ctx, flags);
    PrsFreeFontLists(ctx);
    PrsLoadPrinterSettings(ctx);
    RunExtras(ctx, flags, true);
    PrsLoadPrinterData(ctx->printer, 1, ctx);
    ApiReadJobControlValues(ctx, API_JC_READ_MASK);
    StgApplyLocaleDefaults(ctx);
    if (ctx->modelRecord && ctx->modelRecord->modelVariant == 1 && ctx->state)
        StgSetItemValue(ctx, QDV_dmPaperSize, ctx->state->localeDefaultPaper);
    // A null DEVMODE makes the refresh work from a copy of the context's own one, so it has to
    // come after the steps that change that DEVMODE.
    ApiRefreshFromDevmode(ctx, nullptr);
}

// The current settings as a fresh DEVMODE; false when the new buffer cannot be had.
bool Current(SettingsContext* ctx, DWORD flags) {
    ApiSetLastError(ctx, API_ERROR_NONE);
    PrsFreeFontLists(ctx);
    // Built before the old buffer is freed, so a failed build leaves ctx->buffer valid and still
    // owned by the context.
    SettingsBuffer* fresh = StgBuildDefaultSettings(ctx, 0);
    if (!fresh) return false;
    StgFree(ctx->buffer);
    ctx->buffer = fresh;
    PrsLoadPrinterSettings(ctx);
    ApiPrepareDevmodeItems(ctx, flags);
    RunExtras(ctx, flags, true);
    ApiResetShiftItems(ctx);
    // Runs after ApiResetShiftItems, which acts only when the model gives no shift margin range;
    // here a switched-off margin function clears the margin items whatever the model says.
    if (Get(ctx, QDV_qdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
    ApiReadJobControlValues(ctx, API_JC_READ_MASK);
    DmPutTerminalServer(ctx, CmnIsTerminalServer(ctx->printer) ? 1 : 0);
    DmPutAdministrator(ctx, CmnIsAdministrator() ? 1 : 0);
    ApiRefreshFromDevmode(ctx, nullptr);
    return true;
}

// Works on the settings as they stand, without loading defaults or printer settings. The
// resolution actions come before the form check because that check reads the resolution items.
void FixedResolution(SettingsContext* ctx, DWORD flags) {
    ApiPrepareDevmodeItems(ctx, flags);
    RunExtras(ctx, flags, false);
    if (ApiGetResolutionKind(ctx) == 1) ApiRunResolutionActions(ctx);
    if (ApiIsFixedResolutionForm(ctx)) ApiApplyFixedResolution(ctx);
    ApiRefreshFromDevmode(ctx, nullptr);
    // The list is saved under index 128, outside the indexes 0 to 7 that ApiRestoreMacroColour
    // applies.
    if (ApiIsUserMacroColour(ctx)) PrsSaveQualityListByIndex(ctx, kQualitySlot);
}

// The output must have room for DmGetDevmodeSize() bytes. With a null output only the size is
// returned, but the request has already run in full on the context by then.
LONG HandOut(SettingsContext* ctx, void* output) {
    const DWORD size = DmGetDevmodeSize();
    if (output) memcpy(output, DmGetContextDevmode(ctx), size);
    return LONG(size);
}

// The settings buffer swapped for a quality-data image while an item is read from it.
class ImageView {
public:
    // While the holder lives, whatever reads settings through ctx sees the image, so its scope has
    // to stay as small as the one read. The const is cast away only to fit the type of the buffer
    // field; the image stays owned by the caller.
    ImageView(SettingsContext* ctx, const BYTE* image)
        : ctx_(ctx), live_(ctx->buffer) {
        ctx->buffer = reinterpret_cast<SettingsBuffer*>(const_cast<BYTE*>(image));
    }
    ~ImageView() { ctx_->buffer = live_; }
    ImageView(const ImageView&) = delete;
    ImageView& operator=(const ImageView&) = delete;

private:
    SettingsContext* ctx_;
    SettingsBuffer* live_;
};

// The view inside ApiReadQualityItem has ended before StgWriteItem runs, so the value goes to the
// live buffer and not back into the image.
void RestoreItem(SettingsContext* ctx, const BYTE* image, ItemDescriptor* item) {
    if (!item) return;
    uint64_t value = ApiReadQualityItem(ctx, image, item);
    StgWriteItem(ctx, item, value);
}

}  // namespace

LONG ApiGetDevmode(SettingsContext* ctx, DWORD flags, void* output) {
    if (!ctx || !ctx->state) return -1;
    ApiCallPrinter printer(ctx);
    if (!printer.ok()) {
        ApiSetLastError(ctx, API_ERROR_GENERAL);
        return -1;
    }
    // At least one form flag is required. When several are set, defaults win over current, and
    // current over fixed resolution.
    if (!(flags & (API_DM_DEFAULTS | API_DM_CURRENT | API_DM_FIXED_RES))) {
        ApiSetLastError(ctx, API_ERROR_FLAGS);
        return -1;
    }
    // ApiPrepareDevmodeItems sets this item to 0, so its value is taken before the form runs and
    // put back before the DEVMODE is copied out.
    const uint64_t uiMode = Get(ctx, QDV_qdmUIModeChange);
    ctx->state->chaptersLoaded = 0;  // printer data may be loaded again during the call
    if (flags & API_DM_DEFAULTS) {
        Defaults(ctx, flags);
    } else if (flags & API_DM_CURRENT) {
        if (!Current(ctx, flags)) {
            ApiSetLastError(ctx, API_ERROR_GENERAL);
            return -1;
        }
    } else {
        FixedResolution(ctx, flags);
    }
    StgSetItemValue(ctx, QDV_qdmUIModeChange, uiMode);
    return HandOut(ctx, output);
}

LONG ApiMergeDevmode(SettingsContext* ctx, void* output, const void* input) {
    if (!ctx || !ctx->state) return -1;
    ApiCallPrinter printer(ctx);
    if (!printer.ok()) {
        ApiSetLastError(ctx, API_ERROR_GENERAL);
        return -1;
    }
    ctx->state->chaptersLoaded = 0;
    // The input goes in first, so the UI mode kept below is the one in force after the merge. A
    // null input refreshes from the context's own DEVMODE.
    ApiRefreshFromDevmode(ctx, input);
    const uint64_t uiMode = Get(ctx, QDV_qdmUIModeChange);
    ApiPrepareDevmodeItems(ctx, API_DM_MERGE);
    ApiResetShiftItems(ctx);
    if (Get(ctx, QDV_qdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
    ApiReadJobControlValues(ctx, API_JC_READ_MASK);
    // Applies the context's DEVMODE once more, because the preparation, shift, margin and job
    // control steps have run since the first refresh.
    ApiReapplyDevmode(ctx, nullptr);
    StgSetItemValue(ctx, QDV_qdmUIModeChange, uiMode);
    return HandOut(ctx, output);
}

// The address is worked out while the image stands in for the settings buffer; the live buffer is
// back in place by the time the caller gets it.
BYTE* ApiLocateQualityItem(SettingsContext* ctx, const BYTE* image, const ItemDescriptor* item) {
    if (!ctx || !image || !item) return nullptr;
    ImageView view(ctx, image);
    return StgItemAddress(ctx, item);
}

// A missing argument gives 0, which a caller cannot tell from an item whose value is 0.
uint64_t ApiReadQualityItem(SettingsContext* ctx, const BYTE* image, const ItemDescriptor* item) {
    if (!ctx || !image || !item) return 0;
    ImageView view(ctx, image);
    return StgReadItem(ctx, item);
}

// Copies StgGetDriverDevmodeSize() bytes, so both the image and the live buffer must be at least
// that long.
BOOL ApiSaveQualityData(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->state->apiHandle || !ctx->state->apiHandle->qualityData || !ctx->buffer)
        return FALSE;
    memcpy(ctx->state->apiHandle->qualityData->bytes, ctx->buffer->bytes, StgGetDriverDevmodeSize());
    return TRUE;
}

BOOL ApiRestoreQualityData(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->state->apiHandle || !ctx->state->apiHandle->qualityData || !ctx->itemTable)
        return FALSE;
    const BYTE* image = ctx->state->apiHandle->qualityData->bytes;
    ItemTable* table = ctx->itemTable;
    for (int i = 0; i < table->count; ++i) {
        ItemDescriptor* item = &table->items[i];
        // Either of the two bits is enough: state bits 0x10, 0x20 or 0x30 restore the item, 0x40
        // alone does not.
        if (item->stateBits & kQualityClasses) RestoreItem(ctx, image, item);
    }
    // These three macro items are restored whatever their state bits say; one that the item table
    // lacks is skipped by RestoreItem.
    for (WORD id : {QDV_qdmPrintMacro, QDV_qdmBalanceMacro, QDV_qdmUseUserMacro}) RestoreItem(ctx, image, StgFindItem(ctx, id));
    return TRUE;
}

// An answer of 0 covers an unknown id, a row that is off or has no handler, and a closed gate; -1
// is a failure. The record is checked first, so an unknown id never reaches the printer.
LONG ApiQueryCapability(SettingsContext* ctx, long id, void* buffer) {
    const CapsRecord* record = ApiFindCapsRecord(id);
    if (!record || !record->on || !record->handler) return 0;
    ApiCallPrinter printer(ctx);
    if (!printer.ok()) {
        ApiSetLastError(ctx, API_ERROR_GENERAL);
        return -1;
    }
    const bool itemGated = id == 8 || id == 55 || id == 61 || id == 64 || id == 65 || id == 70 || id == 72 ||
                           id == 75 || id == 126 || (id >= 262 && id <= 269);
    if (itemGated && !ApiIsItemAvailable(ctx, WORD(record->item))) return 0;
    const bool serverGated = (id >= 49 && id <= 53) || (id >= 121 && id <= 123);
    if (serverGated && ApiIsTerminalServerSession(ctx)) return 0;
    const LONG before = ApiGetLastError(ctx);
    // The general error is set in advance, so a handler that returns -1 without naming a cause
    // still leaves one. With any other answer the earlier code is put back, for example 0 again
    // after a successful query that began with 0.
    ApiSetLastError(ctx, API_ERROR_GENERAL);
    LONG answer = record->handler(ctx, DWORD(id), buffer);
    if (answer != -1) ApiSetLastError(ctx, DWORD(before));
    return answer;
}

LONG ApiGetCaps(SettingsContext* ctx, DWORD id, void* buffer) {
    // Id 0 asks for the set of supported status ids and does not use ctx; the answer is the size
    // of the set, 32 bytes below active level 6 and 64 from there on.
    if (id == 0) return LONG(ApiGetSupportedStatusSet(static_cast<BYTE*>(buffer)));
    if (!ApiIsSupported(0, long(id))) return 0;
    return ApiQueryCapability(ctx, long(id), buffer);
}
