// The write-back of a sheet's settings: the device sheet's apply with its network key,
// the printer data and font lists, the job-control values of the other sheets, and the
// DEVMODE the caller of a sheet or of a silent request receives.
#include "common/persist/jc_bridge.h"
#include "common/persist/persist.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/setup/inst_engine_calls.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/jc_session.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_devmode.h"

namespace {
constexpr DWORD kNetworkKeyField = 4;   // of UiGetAuthenticationFieldMask
// The job-control types a sheet hands over with user authentication: the job's own
// types and the authentication user and password (without it JC_MASK_JOB_SETTINGS).
constexpr DWORD kSheetMaskAuthentication = JC_MASK_JOB_TYPES | JC_MASK_AUTH_USER_NAME | JC_MASK_AUTH_PASSWORD;
constexpr DWORD kApplyRefreshMode = 4;
constexpr int kSyncMode3 = 3;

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

// The network-key box of the advanced dialog emptied, when the dialog is open.
void EmptyNetworkKeyBox(SettingsContext* ctx) {
    DialogRecord* dialog = StgFindDialog(ctx, DLGID_ADVANCED);
    if (!dialog) return;
    for (int i = 0; i < dialog->controlCount; ++i)
        if (dialog->controls[i].controlId == CTLID_wdmAuthenticationNetworkKey && dialog->controls[i].window)
            SetWindowTextW(static_cast<HWND>(dialog->controls[i].window), u"");
}

bool IsDeviceSheet(const SettingsState* state) { return state->sheetKind == UI_SHEET_DEVICE; }

}  // namespace

void InstSaveNetworkKey(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    DWORD fields = UiGetAuthenticationFieldMask(ctx, kNetworkKeyField);
    JcBeginSession(ctx);
    if (!(fields & kNetworkKeyField)) {
        // No key typed: none stays behind in the item, the session or the dialog.
        StgWriteItemText(ctx, StgFindItem(ctx, QDV_wdmAuthenticationNetworkKey), u"");
        JcWriteItems(ctx, JC_MASK_NETWORK_KEY);
        ctx->state->text[0] = 0;
        EmptyNetworkKeyBox(ctx);
    } else {
        JcWriteItems(ctx, JC_MASK_NETWORK_KEY);
    }
    if (StgGetItemValue(ctx, QDV_qdmPrnFuncAuthenticationMode, nullptr) == 0) StgSetItemValue(ctx, QDV_qdmPrnFuncAuthenticationSecureMode, 0);
    JcEndSession(ctx);
}

int InstReloadPrinterDefaults(SettingsContext* ctx, DWORD mode) {
    if (!ctx) return 1;
    DmSyncDevmodeAndItems(DmGetContextDevmode(ctx), ctx, int(mode));
    InstSaveItemsAndChangedFontLists(ctx->printer, ctx);
    return 1;
}

int InstReloadPrinterDefaultsMode3(SettingsContext* ctx) { return InstReloadPrinterDefaults(ctx, kSyncMode3); }

int InstSaveDeviceSheet(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 1;
    if (IsDeviceSheet(ctx->state)) {
        if (StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0)) InstSaveNetworkKey(ctx);
        InstRefreshPresets(ctx, 1);
        return InstReloadPrinterDefaultsMode3(ctx);
    }
    JcBeginSession(ctx);
    JcWriteItems(
        ctx, StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0) ? kSheetMaskAuthentication : JC_MASK_JOB_SETTINGS);
    JcReadItems(ctx, JC_MASK_USER_CODE);
    JcEndSession(ctx);
    return InstRefreshAfterApply(ctx, kApplyRefreshMode);
}

int InstCommitPrinterSettings(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 1;
    SettingsState* state = ctx->state;
    LONG modeChange = DmGetUiModeChange(ctx);
    state->sheetApplied = 1;
    int result = InstSaveDeviceSheet(ctx);

    // What was saved is the new baseline: a later save writes only later changes.
    StgFreeBaselineCopies(ctx);
    StgCaptureBaseline(ctx);
    JcReadItemsOnce(ctx, JC_MASK_JOB_INFO);
    DmPutUiModeChange(ctx, modeChange);

    if (state->comPropSheet) {
        bool report = true;
        if (IsDeviceSheet(state)) {
            PRINTER_INFO_7W update{nullptr, DSPRINT_UPDATE};
            SetPrinterW(ctx->printer, 7, reinterpret_cast<LPBYTE>(&update), 0);
        } else {
            report = (state->requestWord & (DM_UPDATE | DM_COPY)) != 0;
        }
        if (report) state->comPropSheet(state->comPropSheetHandle, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    }
    return result;
}

int InstWriteOutputDevmode(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 1;
    SettingsState* state = ctx->state;
    DWORD word = state->requestWord;
    if (!(word & (DM_UPDATE | DM_COPY))) return 1;
    if (word & DM_COPY) InstGetEngineCalls().buildCompactChoiceBlock(ctx);
    // No user code, password or authentication value leaves in the DEVMODE.
    JcClearInfoItems(ctx, JC_MASK_JOB_INFO);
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

int InstRefreshAfterApply(SettingsContext* ctx, DWORD mode) {
    if (!ctx) return 1;
    DmSyncDevmodeAndItems(DmGetContextDevmode(ctx), ctx, int(mode));
    return InstWriteOutputAndSave(ctx);
}

int InstRefreshAfterApplyMode3(SettingsContext* ctx) { return InstRefreshAfterApply(ctx, kSyncMode3); }

int InstWriteOutputAndSave(SettingsContext* ctx) {
    InstWriteOutputDevmode(ctx);
    if (ctx) PrsSaveAllItems(ctx->printer, ctx);
    return 1;
}
