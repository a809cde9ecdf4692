// The set-up services of the interface module.
#include "ui/setup/inst_services.h"

#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/engine/ui_build.h"
#include "ui/engine/ui_choice_block.h"
#include "ui/engine/ui_devmode.h"

namespace {

// Collate of a DEVMODE by the model and item 61: on with the item's value, or off.
void SetCollate(SettingsContext* ctx, DEVMODEW* dm) {
    if (CndIsCollateSupported(ctx)) {
        dm->dmFields |= DM_COLLATE;
        dm->dmCollate = StgGetItemValue(ctx, QDV_qdmFuncSelectSort, nullptr) ? 1 : 0;
    } else {
        dm->dmFields &= ~DWORD(DM_COLLATE);
        dm->dmCollate = 0;
    }
}

// The context's DEVMODE merged into the caller's output, whose collate fields the
// model and item 61 decide unless the caller's input asked for collate on a system
// that keeps it, or for settings other than the user's defaults.
void MergeIntoOutput(SettingsContext* ctx, const DEVMODEW* in, DEVMODEW* out) {
    UiMergeDevmodeBySize(DmGetContextDevmode(ctx), in, out);
    if (CndIsCollateSupported(ctx) && in && (in->dmFields & DM_COLLATE) &&
        (UiIsWin2000BeforeSp4() || DmGetUserDefaultMode(ctx) != 1))
        return;
    SetCollate(ctx, out);
}

}  // namespace

int InstWriteOutputDevmode(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 1;
    SettingsState* state = ctx->state;
    DWORD word = state->requestWord;
    if (!(word & (DM_UPDATE | DM_COPY))) return 1;
    if (word & DM_COPY) UiBuildCompactChoiceBlock(ctx);
    JcClearInfoItems(ctx, INST_JOB_INFO_MASK);
    const auto* in = static_cast<const DEVMODEW*>(state->uiDevmodeIn);
    auto* out = static_cast<DEVMODEW*>(state->uiDevmodeOut);
    if ((word & DM_COPY) || (state->mode & STG_MODE_DOCPROP_SILENT)) {
        if (out) MergeIntoOutput(ctx, in, out);
        return 1;
    }
    if (out) MergeIntoOutput(ctx, in, out);
    if (auto* own = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx))) SetCollate(ctx, own);
    return 1;
}

int InstCommitPrinterSettings(SettingsContext* ctx) { return InstWriteOutputDevmode(ctx); }


int InstReloadPrinterDefaultsMode3(SettingsContext*) { return 1; }

int InstRefreshAfterApply(SettingsContext* ctx, DWORD mode) {
    if (!ctx) return 1;
    DmSyncDevmodeAndItems(DmGetContextDevmode(ctx), ctx, int(mode));
    return InstWriteOutputAndSave(ctx);
}

int InstRefreshAfterApplyMode3(SettingsContext* ctx) { return InstRefreshAfterApply(ctx, 3); }

int InstWriteOutputAndSave(SettingsContext* ctx) {
    InstWriteOutputDevmode(ctx);
    if (ctx) PrsSaveAllItems(ctx->printer, ctx);
    return 1;
}


