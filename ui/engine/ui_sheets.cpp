// The module's entry, its two property sheets and the printer-properties call: each
// sheet keeps one settings context from INIT to DESTROY, prepared here, and the
// document sheet's result reaches the caller's output DEVMODE.
#include "ui/engine/ui_sheets.h"

#include "common/persist/jc_bridge.h"
#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_sheet_pages.h"
#include "ui/setup/dev_query.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/jc_session.h"
#include "ui/setup/plg_background.h"
#include "ui/setup/rcf_server.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_messages.h"

namespace {

HINSTANCE g_module = nullptr;

// Items and values the sheets set.
constexpr ULONG_PTR kHeaderIcon = 64082;  // one of the common property-sheet UI's own icons
constexpr WORD kHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;

// Apply flags of the sheets' DEVMODE merges.
constexpr DWORD kDeviceSheetApply = UI_APPLY_SETUP | UI_APPLY_DEVICE_SHEET | DM_IN_BUFFER;
constexpr DWORD kSilentApply = UI_APPLY_SILENT | UI_APPLY_DOCUMENT | DM_IN_BUFFER;

// Export flag of a settings text written without a file.
constexpr DWORD kExportDefaultFile = 8;

constexpr DWORD kOpenMode = STG_MODE_UI;
constexpr int kInstallDone = 1;

// The two facts a document sheet keeps about the bidirectional channel.
struct BidiFacts {
    bool extended;  // the extended flag is set
    bool used;      // bidirectional use is on
};

BidiFacts ReadBidiFacts(SettingsContext* ctx) {
    BidiFacts facts{};
    facts.extended = DevIsBidiExFlagSet(ctx) != 0;
    if (DmGetServedPrinter(ctx) == 1 || !BidIniHasFlag(ctx))
        facts.used = BidPrinterFlagOn(ctx->printer, ctx) != 0;
    else
        facts.used = BidIniFlagOn(ctx) != 0;
    return facts;
}

bool KeepsSavedImage(const BidiFacts& facts) { return !facts.extended && facts.used; }

void FreeSavedImage(SettingsContext* ctx) {
    if (!ctx->state->savedImage) return;
    StgFree(ctx->state->savedImage);
    ctx->state->savedImage = nullptr;
}

// The sheet's fields are cleared before the context goes back to the cache.
void CloseContext(SettingsContext* ctx) {
    FreeSavedImage(ctx);
    SettingsState* state = ctx->state;
    state->comPropSheet = nullptr;
    state->comPropSheetHandle = nullptr;
    state->sheetKind = UI_SHEET_NONE;
    state->uiDevmodeIn = nullptr;
    state->uiDevmodeOut = nullptr;
    StgCloseSettingsContext(ctx);
}

LONG ReportResult(PPROPSHEETUI_INFO info, LONG result) {
    info->Result = ULONG_PTR(result);
    if (result == CPSUI_OK && info->pfnComPropSheet)
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
    return 1;
}

// A context DEVMODE of another size, or a private part that is neither current nor an
// older layout of this model, is rebuilt from the defaults; an older layout is upgraded.
void RepairContextDevmode(SettingsContext* ctx) {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(DmGetContextDevmode(ctx));
    if (!dm) return;
    bool sizeOk = DWORD(dm->dmSize) + dm->dmDriverExtra == DmGetDevmodeSize();
    if (sizeOk && DmIsPrivateCurrent(dm, 0)) return;
    if (sizeOk && DmCheckPrivateVersion(dm) == 1) {
        DmUpgradePrivateDevmode(dm, ctx);
        return;
    }
    StgInitDefaultSettings(ctx);
    PrsFreeFontLists(ctx);
    PrsLoadPrinterSettings(ctx);
}

// The display language chosen at install time: "VdlxInstDone" 1 in the printer's
// section of "Vinsk.ini" takes the low byte of "DispLang", 0 loads the display defaults.
void ApplyInstallLanguage(SettingsContext* ctx) {
    WCHAR path[CMN_PATH_CCH] = {};
    if (!CmnBuildSettingsPath(path, CMN_PATH_CCH, u"Vinsk.ini", ctx) || !path[0]) return;
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return;
    LPCWSTR section = CmnGetPrinterName(ctx);
    int done = int(CmnIniGetInt(section, u"VdlxInstDone", -1, path));
    if (done == 1) {
        UINT language = CmnIniGetInt(section, u"DispLang", 0, path);
        StgSetItemValue(ctx, QDV_qdmLanguageID, language & 0xFF);
    } else if (done == 0) {
        InstLoadDisplayDefaults(section, ctx);
    }
}

void PutInstalledComponents(SettingsContext* ctx, LONG jobBinder, LONG preview) {
    DmPutJobBinderInstalled(ctx, jobBinder);
    DmPutPreviewInstalled(ctx, preview);
}

void PutDllUserCode(SettingsContext* ctx, LONG on) {
    DmPutDllUserCode(ctx, on ? 1 : 0);
    DmPutDllUserCode2(ctx, on ? 1 : 0);
}

LONG NoPermission(SettingsContext* ctx) { return DmReadNoPermission(DmGetContextDevmode(ctx)); }

// The user-default mode of a document request by the system and the caller's fMode.
void PutDocumentUserDefault(SettingsContext* ctx, DWORD fMode) {
    if (UiIsWin2000BeforeSp4()) {
        DmPutUserDefaultMode(ctx, 1);
        DmPutOsKind(ctx, 2);
        return;
    }
    LONG mode = 0;
    if (fMode & DM_USER_DEFAULT) mode = (UiIsWin2000Sp4() && !InstIsExplorerHost()) ? 0 : 1;
    DmPutUserDefaultMode(ctx, mode);
    DmPutOsKind(ctx, CmnIsNt5OrLater() ? 2 : 1);
}

// What the preparation hands on: the context and the apply flag it added.
struct Prepared {
    SettingsContext* ctx = nullptr;
    DWORD notifyFlag = 0;
};

// The settings context of a sheet, prepared for its kind; null on failure (the
// context closed). header is the DEVICEPROPERTYHEADER or DOCUMENTPROPERTYHEADER.
Prepared PrepareSheetContext(HANDLE printer, WORD kind, const void* header) {
    Prepared out;
    SettingsContext* ctx = StgOpenSettingsContext(printer, printer, nullptr, kOpenMode);
    if (!ctx) return out;
    if (!ctx->model || !ctx->state) {
        StgCloseSettingsContext(ctx);
        return out;
    }
    ctx->state->savedImage = nullptr;
    bool document = kind == UI_SHEET_DOCUMENT;
    const auto* doc = static_cast<const DOCUMENTPROPERTYHEADER*>(header);
    const auto* dev = static_cast<const DEVICEPROPERTYHEADER*>(header);

    RepairContextDevmode(ctx);
    // A renamed printer whose settings cannot be brought to its new name has no sheet.
    if (InstHandlePrinterRename(ctx) < 0) {
        const DWORD error = GetLastError();
        StgCloseSettingsContext(ctx);
        SetLastError(error);
        return out;
    }
    if (document && StgIsGlobalFeatureOn(7)) RcfSyncServerFiles(ctx);
    ApplyInstallLanguage(ctx);
    DmPutTerminalServer(ctx, CmnIsTerminalServer(ctx->printer) ? 1 : 0);
    DmPutAdministrator(ctx, CmnIsAdminCtx(ctx) ? 1 : 0);

    // The bidirectional state.
    if (document && StgIsFeatureOn(ctx, STG_FEATURE_DRIVER_API_IDS, 0) && DmGetUiModeChange(ctx) == 0) {
        StgReadPrintNotificationCaps(ctx, 1);
        out.notifyFlag = UI_APPLY_KEEP_NOTIFICATIONS;
    }
    if (DmGetServedPrinter(ctx) != 1 && BidIniFlagOn(ctx)) BidImportIniSettings(ctx);
    if (!document) {
        DevSendBidiEvent(ctx, nullptr);
    } else {
        DevRefreshBidiState(ctx, nullptr);
        if (KeepsSavedImage(ReadBidiFacts(ctx))) {
            DevApplyStoredDeviceValues(ctx);
            ctx->state->savedImage = static_cast<BYTE*>(StgAllocZero(StgGetDriverDevmodeSize()));
            if (!ctx->state->savedImage) {
                CloseContext(ctx);
                return out;
            }
        }
    }

    // The private state bytes.
    LONG jobBinder = CmnIsZavudoziRozInstalled(2, ctx) ? 1 : 0;
    LONG preview = CmnIsZavudoziRozInstalled(8, ctx) ? 1 : 0;
    if (!document) {
        DmPutOsKind(ctx, CmnIsNt5OrLater() ? 2 : 1);
        DmPutUserDefaultMode(ctx, 1);
        DmPutFlag1231(ctx, 1);
        DmPutNoPermission(ctx, (dev->Flags & DPS_NOPERMISSION) ? 1 : 0);
    } else {
        PutDocumentUserDefault(ctx, doc->fMode);
        DmPutFlag1231(ctx, 0);
        DmPutNoPermission(ctx, (doc->fMode & DM_NOPERMISSION) ? 1 : 0);
    }
    PutInstalledComponents(ctx, jobBinder, preview);
    UcdRefreshProviderCode(ctx);

    // Presets and the merge of the caller's DEVMODE.
    if (!document) {
        if (StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0)) JcReadItemsOnce(ctx, JC_MASK_NETWORK_KEY);
        if (!NoPermission(ctx) && !DmGetBidiActive(ctx)) InstRefreshPresets(ctx, 2);
        if (!UiApplyDevmode(ctx, nullptr, kDeviceSheetApply)) {
            CloseContext(ctx);
            return out;
        }
    } else {
        LONG userCode = DmGetDllUserCode(ctx);
        if (UiIsWin2000BeforeSp4()) {
            if (!NoPermission(ctx) &&
                PrsWritePrinterDataItem(ctx->printer, ctx, StgFindItem(ctx, QDV_qdmSourceOptionTypeDuplex)))
                InstRefreshPresets(ctx, 0);
        } else if (DmGetUserDefaultMode(ctx) == 1 && !NoPermission(ctx)) {
            InstRefreshPresets(ctx, 0);
        }
        if (!UiApplyDevmode(ctx, doc->pdmIn, UI_APPLY_DOCUMENT | out.notifyFlag | doc->fMode)) {
            CloseContext(ctx);
            return out;
        }
        PutInstalledComponents(ctx, jobBinder, preview);
        PutDllUserCode(ctx, userCode == 1);
    }
    out.ctx = ctx;
    return out;
}

// The sheet state every sheet records at INIT.
void RecordSheet(SettingsContext* ctx, PPROPSHEETUI_INFO info, WORD kind) {
    SettingsState* state = ctx->state;
    state->comPropSheet = info->pfnComPropSheet;
    state->comPropSheetHandle = info->hComPropSheet;
    state->sheetApplied = 0;
    state->sheetKind = kind;
    state->ownerDialog = 0;
}

LONG GetInfoHeader(LPARAM parameter, LPWSTR printerName) {
    auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(parameter);
    if (!header) return -1;
    header->Flags = kHeaderFlags;
    header->pTitle = printerName;
    header->hInst = g_module;
    header->IconID = kHeaderIcon;
    return 1;
}

// The common reasons after INIT and DESTROY.
LONG OtherReason(PPROPSHEETUI_INFO info, LPARAM parameter, LPWSTR printerName) {
    switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
        return GetInfoHeader(parameter, printerName);
    case PROPSHEETUI_REASON_SET_RESULT:
        if (auto* result = reinterpret_cast<PSETRESULT_INFO>(parameter)) info->Result = ULONG_PTR(result->Result);
        return 1;
    case PROPSHEETUI_REASON_GET_ICON:
        return -1;
    default:
        return 1;
    }
}

void PublishPrinterUpdate(HANDLE printer) {
    PRINTER_INFO_7W info7{nullptr, DSPRINT_UPDATE};
    SetPrinterW(printer, 7, reinterpret_cast<LPBYTE>(&info7), 0);
}

// The device sheet's end with accepted settings: the network key and the printer's
// defaults written back.
void CommitDeviceSheet(SettingsContext* ctx) {
    if (StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0)) InstSaveNetworkKey(ctx);
    InstReloadPrinterDefaultsMode3(ctx);
    if (InstIsSaveDeviceSetup(ctx)) {
        InstSaveOptionItemsToDefaultFile(ctx);
        PrsExportSettingsText(nullptr, kExportDefaultFile, ctx);
    }
    InstRefreshPresets(ctx, 1);
    if (BidHasPrinterFlag(ctx)) BidDeleteIniSection(ctx);
}

// The document sheet's end with accepted settings: job control told, the output
// DEVMODE written.
void CommitDocumentSheet(SettingsContext* ctx, const BidiFacts& facts) {
    JcBeginSession(ctx);
    if (StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0)) {
        JcSendExtendedCommandsIfEnabled(ctx, JC_MASK_JOB_TYPES);
        DWORD mask = UiGetAuthenticationFieldMask(ctx, 3);
        if (!(mask & 1)) {
            JcSendEvent(ctx, JC_TYPE_AUTH_USER_NAME);
            StgWriteItemText(ctx, StgFindItem(ctx, QDV_wdmAuthenticationUserName), u"");
        }
        if (!(mask & 2)) {
            StgWriteItemText(ctx, StgFindItem(ctx, QDV_wdmAuthenticationPassword), u"");
            JcSendExtendedCommandsIfEnabled(ctx, JC_MASK_AUTH_PASSWORD);
        }
    } else {
        JcSendExtendedCommandsIfEnabled(ctx, JC_MASK_JOB_SETTINGS);
    }
    JcSendJobCommandsIfEnabled(ctx, JC_MASK_USER_CODE);
    JcEndSession(ctx);
    if (ctx->state->requestWord & (DM_OUT_DEFAULT | DM_OUT_BUFFER)) InstRefreshAfterApplyMode3(ctx);
    if (KeepsSavedImage(facts)) DevSetBidiExFlag(ctx);
    if (InstIsSaveDeviceSetup(ctx)) {
        InstSaveOptionItemsToDefaultFile(ctx);
        PrsExportSettingsText(nullptr, kExportDefaultFile, ctx);
    }
}

LONG DocumentDestroy(PPROPSHEETUI_INFO info, SettingsContext* ctx) {
    SettingsState* state = ctx->state;
    BidiFacts facts = ReadBidiFacts(ctx);
    LONG result;
    if (state->uiSheetChanged == 1) {
        CommitDocumentSheet(ctx, facts);
        result = ReportResult(info, CPSUI_OK);
    } else if (CmnIsNt5OrLater() && state->sheetApplied) {
        if (KeepsSavedImage(facts)) DevSetBidiExFlag(ctx);
        result = ReportResult(info, CPSUI_OK);
    } else if (!KeepsSavedImage(facts)) {
        result = ReportResult(info, CPSUI_CANCEL);
    } else {
        // A cancelled sheet that applied the device's stored values: the settings as
        // they were before the sheet.
        if (state->savedImage) {
            if (BYTE* buffer = DmGetContextDevmode(ctx))
                memcpy(buffer, state->savedImage, StgGetDriverDevmodeSize());
            FreeSavedImage(ctx);
            InstRefreshAfterApplyMode3(ctx);
        }
        DevSetBidiExFlag(ctx);
        result = ReportResult(info, CPSUI_OK);
    }
    // The sheet that met a refused folder or file, opening or closing, says so once.
    UiTellRefusals(ctx, nullptr, 0);
    CloseContext(ctx);
    info->UserData = 0;
    return result;
}

SettingsContext* SheetContext(PPROPSHEETUI_INFO info) { return reinterpret_cast<SettingsContext*>(info->UserData); }

}  // namespace

BOOL UiDllMainBody(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        CmnProcessAttach();
    } else if (reason == DLL_PROCESS_DETACH) {
        CmnProcessDetach();
    }
    return 1;
}

HINSTANCE UiGetModuleInstance(void) { return g_module; }

LONG UiDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM parameter) {
    if (!info || !info->lParamInit) return -1;
    CmnReadRun reads;  // what this step of the sheet reads of the settings folders
    // What the sheet meets from its first step on is told when it closes.
    const DWORD refusals = CmnFileRefusals();
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    if (info->Reason != PROPSHEETUI_REASON_DESTROY && InstCheckInstallState(header->hPrinter) != kInstallDone)
        return -1;
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        SettingsContext* ctx = PrepareSheetContext(header->hPrinter, UI_SHEET_DEVICE, header).ctx;
        if (!ctx) return -1;
        ctx->state->refusalsTold = refusals;
        info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
        PublishPrinterUpdate(ctx->printer);
        StgApplyLocaleDefaults(ctx);
        DmPutUserDefaultMode(ctx, 1);
        DmPutFlag1231(ctx, 1);
        LONG noPermission = (header->Flags & DPS_NOPERMISSION) ? 1 : 0;
        DmPutNoPermission(ctx, noPermission);
        RecordSheet(ctx, info, UI_SHEET_DEVICE);
        ctx->state->sheetEditable = noPermission ? 0 : 1;
        UiAddSheetPages(ctx, UI_SHEET_DEVICE);
        if (StgIsGlobalFeatureOn(8) && StgIsFeatureOn(ctx, STG_FEATURE_BACKGROUND_PLUGIN, 0)) PlgAddBackgroundPage(ctx);
        return 1;
    }
    SettingsContext* ctx = SheetContext(info);
    if (!ctx) return -1;
    PublishPrinterUpdate(ctx->printer);
    if (info->Reason != PROPSHEETUI_REASON_DESTROY) return OtherReason(info, parameter, header->pszPrinterName);
    if (StgIsGlobalFeatureOn(8) && StgIsFeatureOn(ctx, STG_FEATURE_BACKGROUND_PLUGIN, 0)) PlgUnloadBackgroundPage(ctx);
    LONG result = CPSUI_CANCEL;
    if (ctx->state->uiSheetChanged == 1) {
        CommitDeviceSheet(ctx);
        result = CPSUI_OK;
    }
    // The sheet that met a refused folder or file, opening or closing, says so once.
    UiTellRefusals(ctx, nullptr, 0);
    ReportResult(info, result);
    CloseContext(ctx);
    info->UserData = 0;
    return 1;
}

LONG UiDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM parameter) {
    CmnReadRun reads;  // what this step of the sheet reads of the settings folders
    if (!info) return UiSilentDocumentMerge(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(parameter));
    if (!info->lParamInit) return -1;
    const DWORD refusals = CmnFileRefusals();
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
    if (InstCheckInstallState(header->hPrinter) != kInstallDone) return -1;
    if (info->Reason == PROPSHEETUI_REASON_INIT) {
        Prepared prepared = PrepareSheetContext(header->hPrinter, UI_SHEET_DOCUMENT, header);
        SettingsContext* ctx = prepared.ctx;
        if (!ctx) return -1;
        ctx->state->refusalsTold = refusals;
        info->UserData = reinterpret_cast<ULONG_PTR>(ctx);
        StgApplyLocaleDefaults(ctx);
        SettingsState* state = ctx->state;
        if (KeepsSavedImage(ReadBidiFacts(ctx)) && state->savedImage) {
            DevApplyStoredDeviceValues(ctx);
            memcpy(state->savedImage, DmGetContextDevmode(ctx), StgGetDriverDevmodeSize());
        } else {
            FreeSavedImage(ctx);
        }
        state->uiDevmodeIn = header->pdmIn;
        state->uiDevmodeOut = header->pdmOut;
        state->requestWord = header->fMode;
        RecordSheet(ctx, info, UI_SHEET_DOCUMENT);
        UiAddSheetPages(ctx, UI_SHEET_DOCUMENT);
        return 1;
    }
    SettingsContext* ctx = SheetContext(info);
    if (!ctx) return -1;
    if (info->Reason == PROPSHEETUI_REASON_DESTROY) return DocumentDestroy(info, ctx);
    return OtherReason(info, parameter, header->pszPrinterName);
}

BOOL UiPrinterProperties(HWND window, HANDLE printer) {
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    DWORD permission = 1;
    if (!InstWritePermission(printer, &permission, sizeof permission)) header.Flags |= DPS_NOPERMISSION;
    DWORD result = 1;
    UiCallCommonPropertySheet(window, UiDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    return result != 0 ? TRUE : FALSE;
}

LONG UiSilentDocumentMerge(DOCUMENTPROPERTYHEADER* header) {
    if (!header) return -1;
    if (header->fMode == 0 || !header->pdmOut) {
        header->cbOut = DmGetDevmodeSize();
        return LONG(DmGetDevmodeSize());
    }
    // The caller's buffer must hold the whole DEVMODE before anything is written to it.
    if (header->cbOut < DmGetDevmodeSize()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return -1;
    }
    header->cbOut = DmGetDevmodeSize();
    if (InstCheckInstallState(header->hPrinter) != kInstallDone) return -1;
    SettingsContext* ctx = UiCreateSettingsContextForCaller(header->hPrinter, header->hPrinter, 0,
                                                            STG_MODE_DOCPROP_SILENT, header->fMode);
    if (!ctx) return -1;
    if (!ctx->model || !ctx->state) {
        StgCloseSettingsContext(ctx);
        return -1;
    }
    RepairContextDevmode(ctx);
    SettingsState* state = ctx->state;
    state->uiDevmodeIn = header->pdmIn;
    state->uiDevmodeOut = header->pdmOut;
    state->requestWord = header->fMode;
    // A renamed printer whose settings cannot be brought to its new name answers no
    // DEVMODE: the caller learns the rename was not carried through.
    if (InstHandlePrinterRename(ctx) < 0) {
        const DWORD error = GetLastError();
        CloseContext(ctx);
        SetLastError(error);
        return -1;
    }
    if (StgIsGlobalFeatureOn(7)) RcfSyncServerFiles(ctx);

    LONG jobBinder = CmnIsZavudoziRozInstalled(2, ctx) ? 1 : 0;
    LONG preview = CmnIsZavudoziRozInstalled(8, ctx) ? 1 : 0;
    PutDocumentUserDefault(ctx, header->fMode);
    DmPutNoPermission(ctx, (header->fMode & DM_NOPERMISSION) ? 1 : 0);
    DmPutServedPrinter(ctx, StgIsServedPrinter(ctx) ? 1 : 0);
    PutInstalledComponents(ctx, jobBinder, preview);
    UcdRefreshProviderCode(ctx);
    LONG userCode = DmGetDllUserCode(ctx);

    if ((header->fMode & DM_IN_BUFFER) && header->pdmIn) {
        if (!UiApplyDevmode(ctx, header->pdmIn, header->fMode | kSilentApply)) {
            CloseContext(ctx);
            return -1;
        }
        PutInstalledComponents(ctx, jobBinder, preview);
        PutDllUserCode(ctx, userCode == 1);
    }
    if (header->fMode & (DM_OUT_DEFAULT | DM_OUT_BUFFER)) InstWriteOutputDevmode(ctx);
    CloseContext(ctx);
    return 1;
}
