// Opening a settings context: taken from the cache, or built from the static template
// with its model image, settings buffer and state; and destroying one.
#include <atomic>

#include "common/persist/jc_bridge.h"
#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "common/settings/stg_install_marker.h"
#include "common/system/system.h"
#include "data/item_ids.h"

namespace {

// The interface module's conversion switch: contexts made while it is 1 keep the
// common settings folder on a terminal server.
std::atomic<DWORD> g_conversion{0};

// The interface module's kind-0 step: a pending batch install of the printer (its
// section of the system "VDLX.ini") restores the job-control information items and
// hands them to the job-control module once; the secrets among them leave printer
// data as soon as they were handed over.
void RunInstallMarkerStep(SettingsContext* ctx) {
    LPCWSTR ini = InstGetSystemIniPath(ctx);
    LPCWSTR section = CmnGetPrinterName(ctx);
    if (!InstGetDrvInstSet(ini, section)) return;
    JcRestoreInfoItems(ctx, JC_MASK_JOB_SETTINGS);
    JcWriteItemsOnce(ctx, JC_MASK_JOB_SETTINGS);
    if (CmnReadItemByAltName(ctx->printer, ctx, StgFindItem(ctx, QDV_qdmUserCode))) JcWriteItemsOnce(ctx, 1);
    InstDeleteHandedOverSecrets(ctx);
    InstSetDrvInstSet(ini, section, 0);
}

SettingsBuffer* NewImage() { return static_cast<SettingsBuffer*>(StgAllocZero(sizeof(SettingsBuffer))); }

// The per-use fields of a state copied from the template.
bool ResetState(SettingsContext* ctx, DWORD openFlags, DWORD mode, DWORD requestWord, const void* printerInfo2) {
    SettingsState* state = ctx->state;
    state->jcLink = nullptr;
    state->servedCache = 0;
    state->attributesCached = 0;
    state->attributes = 0;
    StgCachePrinterInfo(printerInfo2, ctx);
    for (SettingsBuffer*& history : state->history) {
        history = NewImage();
        if (!history) return false;
    }
    state->uiDeviceContexts[0] = state->uiDeviceContexts[1] = nullptr;
    state->uiDrawObjects[0] = state->uiDrawObjects[1] = nullptr;
    state->uiDevmodeIn = state->uiDevmodeOut = nullptr;
    state->mutexSwitch = (openFlags & STG_OPEN_NO_MUTEX) ? 0 : 1;
    state->adminSwitch = (openFlags & STG_OPEN_SKIP_ADMIN) ? 0 : 1;
    state->kind = WORD(openFlags & STG_OPEN_KIND_MASK);
    state->mode = mode;
    state->requestWord = requestWord;
    if (state->kind == 0 || state->kind == 1 || state->kind == 3) CmnGetDriverName(ctx);
    state->modelFeatureMask = stg::ModelListMask(StgFindModelListEntry(ctx, state->driverName));
    CmnGetHelpLanguageCode(ctx);
    state->perUse[0] = state->perUse[1] = 0;
    state->itemSide[0] = state->itemSide[1] = nullptr;
    state->baseline = NewImage();
    if (!state->baseline) return false;
    if (StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0)) {
        state->defaults = NewImage();
        if (!state->defaults) return false;
    }
    StgCreateFeatureModules(ctx);
    return true;
}

}  // namespace

void StgSetConversionSwitch(DWORD on) { g_conversion.store(on ? 1 : 0); }

DWORD StgGetConversionSwitch(void) { return g_conversion.load(); }

namespace stg {

// Builds a new context. Whatever cannot be allocated fails the open: nothing goes on
// with a missing table, state or buffer.
SettingsContext* BuildContext(HANDLE printer, HANDLE printer2, DWORD openFlags, DWORD mode, DWORD requestWord,
                              const void* printerInfo2) {
    auto* ctx = static_cast<SettingsContext*>(StgAllocZero(sizeof(SettingsContext)));
    if (!ctx) return nullptr;
    CmnReadRun reads;  // the printer's settings the build loads
    const SettingsContext& tmpl = TemplateContext();
    *ctx = tmpl;
    ctx->printer = printer;
    ctx->printer2 = printer2;
    ctx->itemTable = nullptr;
    ctx->dialogTable = nullptr;
    ctx->modelRecord = nullptr;
    ctx->buffer = nullptr;
    ctx->model = nullptr;
    ctx->state = nullptr;
    ctx->uiResource = ctx->uiResource2 = nullptr;
    ctx->uiResourceMissing = 0;

    ctx->itemTable = CopyItemTable();
    // The rendering module binds no pages: it keeps the template's dialog table.
    ctx->dialogTable = CmnGetFlavour() == CMN_FLAVOUR_RENDER ? tmpl.dialogTable : CopyDialogTable(tmpl.dialogTable);
    ctx->modelRecord = CopyModelRecord(tmpl.modelRecord);
    ctx->state = static_cast<SettingsState*>(StgAllocZero(sizeof(SettingsState)));
    if (!ctx->itemTable || !ctx->dialogTable || !ctx->modelRecord || !ctx->state) {
        DestroyContext(ctx, true);
        return nullptr;
    }
    *ctx->state = TemplateState();
    ctx->state->itemIndex = nullptr;  // the context's own, made when first used
    if (!ResetState(ctx, openFlags, mode, requestWord, printerInfo2)) {
        DestroyContext(ctx, true);
        return nullptr;
    }

    int kind = ctx->state->kind;
    if (kind > 3) return ctx;
    ctx->model = MdlGetCompiledModel(ctx);
    if (!ctx->model || MdlAllocEvalStack(ctx) != 0) {
        DestroyContext(ctx, true);
        return nullptr;
    }
    ctx->buffer = StgBuildDefaultSettings(ctx, kind);
    if (!ctx->buffer) {
        DestroyContext(ctx, true);
        return nullptr;
    }
    if (kind == 0 || (openFlags & STG_OPEN_LOAD_PRINTER)) PrsLoadPrinterSettings(ctx);
    if (kind == 0 && CmnGetFlavour() == CMN_FLAVOUR_UI) RunInstallMarkerStep(ctx);
    StgCaptureBaseline(ctx);
    return ctx;
}

void DestroyContext(SettingsContext* ctx, bool freeFontLists) {
    if (!ctx) return;
    SettingsState* state = ctx->state;
    StgFreeBaselineCopies(ctx);
    StgFreeRetainedFontTables(ctx);
    if (state) {
        StgFree(state->baseline);
        state->baseline = nullptr;
        StgFree(state->defaults);
        state->defaults = nullptr;
        // The brushes of the context's last binding go with it.
        if (state->buttonFaceBrush) DeleteObject(state->buttonFaceBrush);
        if (state->whiteBrush) DeleteObject(state->whiteBrush);
        state->buttonFaceBrush = nullptr;
        state->whiteBrush = nullptr;
    }
    if (freeFontLists) PrsFreeFontLists(ctx);
    // A session or link left open ends with the context: its module stays loaded otherwise.
    JcReleaseLink(ctx);
    StgUnloadUiResourceDll(ctx);
    if (ctx->model) MdlFreeEvalStack(ctx);
    FreeItemTable(ctx->itemTable);
    if (ctx->dialogTable != TemplateContext().dialogTable) FreeDialogTable(ctx->dialogTable);
    StgFree(ctx->modelRecord);
    StgFree(ctx->buffer);
    ctx->itemTable = nullptr;
    ctx->dialogTable = nullptr;
    ctx->modelRecord = nullptr;
    ctx->buffer = nullptr;
    if (state) {
        for (SettingsBuffer*& history : state->history) {
            StgFree(history);
            history = nullptr;
        }
        for (void*& side : state->itemSide) {
            StgFree(side);
            side = nullptr;
        }
    }
    StgDestroyFeatureModules(ctx);
    FreeItemIndex(state);
    StgFree(state);
    StgFree(ctx);
}

}  // namespace stg

// A request by the same handle as a cached context is matched without asking the
// spooler: the handle names the printer the cached context was built for, and its
// name is kept with it. Only a miss, or a request for any handle of the printer,
// fetches the printer's name.
SettingsContext* StgCreateSettingsContext(HANDLE printer, HANDLE printer2, void*, DWORD openFlags, DWORD mode,
                                          DWORD requestWord, const void* printerInfo2) {
    if (g_conversion.load()) mode |= STG_MODE_CONVERSION;
    if (mode == STG_MODE_PDEV_REQUEST) mode = STG_MODE_PDEV;
    StgFlushContextCache(0);
    SettingsContext* ctx = nullptr;
    if (!printerInfo2 && printer && !(openFlags & STG_OPEN_ANY_HANDLE)) {
        ctx = stg::TakeCachedContext(printer, printer2, openFlags, mode, requestWord, nullptr);
        if (ctx) return ctx;
    }
    void* fetched = nullptr;
    const void* info = printerInfo2;
    if (!info) info = fetched = StgGetPrinterInfo(printer, 2);
    LPCWSTR name = info ? static_cast<const PRINTER_INFO_2W*>(info)->pPrinterName : nullptr;
    if (name && name[0]) ctx = stg::TakeCachedContext(printer, printer2, openFlags, mode, requestWord, name);
    if (!ctx) ctx = stg::BuildContext(printer, printer2, openFlags, mode, requestWord, info);
    StgFree(fetched);
    return ctx;
}

SettingsContext* StgOpenSettingsContext(HANDLE printer, HANDLE printer2, void* reserved, DWORD mode) {
    return StgCreateSettingsContext(printer, printer2, reserved, 0, mode, 0, nullptr);
}

const SettingsContext* StgGetTemplateContext(void) { return &stg::TemplateContext(); }
