// Document properties outside the sheet entries and DEVMODE conversion. A conversion
// that hands out the driver's defaults, or converts a DEVMODE for a printer whose
// settings folder is set up, is also where the printer is set up or brought up to date
// (the set-up services do the work); the printer-setup flag is clear whenever a call
// here returns.
#include "ui/engine/ui_docprops.h"

#include <cstring>
#include <string_view>

#include "common/persist/persist.h"
#include "common/settings/stg_defaults.h"
#include "common/settings/stg_rules.h"
#include "data/item_ids.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_sheet_pages.h"
#include "ui/engine/ui_sheets.h"
#include "ui/setup/inst_batch_keys.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/jc_session.h"
#include "ui/setup/rcf_server.h"
#include "ui/setup/ui_build.h"

namespace {

// fMode of the advanced sheet: DM_IN_PROMPT, DM_ADVANCED and DM_OUT_BUFFER.
constexpr DWORD kAdvancedMode = DM_IN_PROMPT | DM_ADVANCED | DM_OUT_BUFFER;
// The public part of a Windows NT 3.51 DEVMODE and its versions.
constexpr DWORD kPublicSize351 = 188;
constexpr WORD kSpecVersion351 = 0x320;
constexpr WORD kDriverVersion351 = 0x350;
// Open flags of the conversion's own contexts.
constexpr DWORD kDefaultsOpenFlags = STG_OPEN_NO_MUTEX | STG_OPEN_SKIP_ADMIN | STG_OPEN_REUSE_CACHED | STG_OPEN_ANY_HANDLE;
constexpr DWORD kConvertOpenFlags = STG_OPEN_NO_MUTEX | STG_OPEN_SKIP_ADMIN;
// Install-stamp modes.
constexpr DWORD kStampForeign = 1;
constexpr DWORD kStampUpdate = 2;
constexpr DWORD kStampBatch = 3;
constexpr DWORD kSaveFlags = 0x80000004;
constexpr DWORD kInstallFiles = 4096;
constexpr DWORD kApplySetup = UI_APPLY_SETUP | DM_IN_BUFFER;

constexpr DWORD kPathChars = 260;

LONG DevmodeSize() { return LONG(DmGetDevmodeSize()); }

// A settings context closed (offered to the cache) when the holder goes.
class ContextHold {
public:
    explicit ContextHold(SettingsContext* ctx = nullptr) : ctx_(ctx) {}
    ~ContextHold() { Close(); }
    ContextHold(const ContextHold&) = delete;
    ContextHold& operator=(const ContextHold&) = delete;
    SettingsContext* get() const { return ctx_; }
    void Close() {
        if (ctx_) StgCloseSettingsContext(ctx_);
        ctx_ = nullptr;
    }

private:
    SettingsContext* ctx_;
};

// A block of a whole DEVMODE from the settings heap (null when none is left), freed
// when the holder goes.
struct DevmodeBlock {
    DevmodeBlock() = default;
    ~DevmodeBlock() { StgFree(block); }
    DevmodeBlock(const DevmodeBlock&) = delete;
    DevmodeBlock& operator=(const DevmodeBlock&) = delete;
    void* block = StgAllocZero(DmGetDevmodeSize());
};

void CopyContextDevmode(SettingsContext* ctx, void* out) {
    if (const BYTE* own = DmGetContextDevmode(ctx)) std::memcpy(out, own, DmGetDevmodeSize());
}

// The served printer's DEVMODE taken into the output when the remote configuration
// hands one over: converted and upgraded when it is of an older layout, as it stands
// when it is of the same, left alone otherwise.
void TakeServerDevmode(HANDLE printer, LPCWSTR printerName, DEVMODEW* out, BYTE* serverType) {
    DevmodeBlock fetched;
    if (!fetched.block) return;
    ContextHold ctx(UiCreateSettingsContext(printer, printer, nullptr, kConvertOpenFlags, STG_MODE_UI));
    if (!ctx.get() || !RcfFetchServerDevmode(ctx.get(), fetched.block, serverType)) return;
    switch (DmCheckPrivateVersion(fetched.block)) {
    case 1: {
        auto* own = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx.get()));
        LONG size = DevmodeSize();
        if (!own || UiConvertDevmodeWorker(printerName, static_cast<const DEVMODEW*>(fetched.block), own, &size,
                                           CDM_CONVERT) != 1)
            return;
        DmUpgradePrivateDevmode(fetched.block, ctx.get());
        UiApplyDevmode(ctx.get(), nullptr, kApplySetup);
        CopyContextDevmode(ctx.get(), out);
        break;
    }
    case 0:
        std::memcpy(out, fetched.block, DmGetDevmodeSize());
        break;
    default:
        break;
    }
}

// CDM_DRIVER_DEFAULT with room in the output: the defaults of a printer that is set up
// already, else the printer set up under the global mutex with its fresh defaults.
BOOL DriverDefault(LPWSTR printerName, DEVMODEW* out) {
    UiPrinterByName printer(printerName, {PRINTER_READ});
    if (!printer.get()) return FALSE;
    bool served = UiIsServerPrinter(printer.get()) != FALSE;
    if (!served && !printer.Reopen(printerName, PRINTER_ALL_ACCESS)) return FALSE;
    UiPrinterSetupScope setup;
    if (served || (InstIsBatchInstallDone(printer.get()) && InstHasPrinterDevmode(printer.get()))) {
        ContextHold ctx(UiCreateSettingsContext(printer.get(), printer.get(), nullptr, kDefaultsOpenFlags, STG_MODE_UI));
        if (!ctx.get()) return FALSE;
        StgInitDefaultSettings(ctx.get());
        CopyContextDevmode(ctx.get(), out);
        return TRUE;
    }
    {
        UiSetupMutex mutex;
        if (!InstInitializePrinter(printer.get(), out, INST_SETUP_DEFAULTS)) return FALSE;
    }
    setup.Clear();
    BYTE serverType = 0;
    if (StgIsGlobalFeatureOn(7)) TakeServerDevmode(printer.get(), printerName, out, &serverType);
    return InstWriteInstallStamp(printer.get(), 1, InstGetInstallType(printerName, serverType)) ? TRUE : FALSE;
}

// The output of CDM_CONVERT keeps the version its caller gave it: the printer's
// initialisation writes a whole DEVMODE, which reaches an output of other sizes by
// those sizes only.
BOOL InitializeInto(HANDLE printer, DEVMODEW* out, DWORD eventType) {
    if (!out || DWORD(out->dmSize) + out->dmDriverExtra >= DmGetDevmodeSize())
        return InstInitializePrinter(printer, out, eventType);
    DevmodeBlock whole;
    if (!whole.block || !InstInitializePrinter(printer, whole.block, eventType)) return FALSE;
    if (static_cast<const DEVMODEW*>(whole.block)->dmSize) DmCopyDevmode(whole.block, out);
    return TRUE;
}

// CDM_CONVERT after the copy: a printer whose settings folder holds its driver INI is
// brought up to date by the layout of the caller's DEVMODE.
BOOL ConvertAndUpdate(LPWSTR printerName, const DEVMODEW* in, DEVMODEW* out) {
    int version = DmCheckPrivateVersion(in);
    UiPrinterByName printer(printerName, {UiIsServerPrinterName(printerName) ? DWORD(PRINTER_READ)
                                                                             : DWORD(PRINTER_ALL_ACCESS)});
    if (!printer.get()) return FALSE;
    WCHAR iniPath[kPathChars] = {};
    if (CmnGetIniFileNameForApi(iniPath, kPathChars, 0, printer.get()) && !CmnFileExists(iniPath)) return TRUE;

    UiPrinterSetupScope setup;
    ContextHold ctx(UiCreateSettingsContext(printer.get(), printer.get(), nullptr, kConvertOpenFlags, STG_MODE_UI));
    if (!ctx.get()) return FALSE;
    SettingsContext* c = ctx.get();
    JcSyncUserCode(c);
    InstWritePrinterName(printer.get());

    // A batch install named for the printer sets it up; otherwise the layout of the
    // caller's DEVMODE says how the printer is brought up to date.
    DWORD stampMode = kStampUpdate;
    LPCWSTR section = CmnGetPrinterName(c);
    if (InstSystemIniHasSection(section) || InstDriverIniHasSection(section, printer.get())) {
        if (!InitializeInto(printer.get(), out, INST_SETUP_BATCH)) return FALSE;
        stampMode = kStampBatch;
    } else if (version == 1) {
        InstUpdateStatusDbEntry(c);
        if (out) DmCopyDevmode(out, DmGetContextDevmode(c));
        InstInstallDefaultFiles(c, kInstallFiles);
        StgEnsureModulesLoaded(c);
        StgSetItemValue(c, QDV_wdmCustomFunc1, MdlGetNodeDefault(QDV_wdmCustomFunc1, c));
        PrsSaveItems(printer.get(), c, 2, kSaveFlags);
        DmUpgradePrivateDevmode(in, c);
        if (StgIsFeatureOn(c, STG_FEATURE_DRIVER_API_IDS, 0)) StgReadPrintNotificationCaps(c, 1);
        UiApplyDevmode(c, nullptr, kApplySetup);
        InstRefreshUserLists(printer.get(), c);
        if (out) DmCopyDevmode(DmGetContextDevmode(c), out);
        InstApplyPrinterInformation(printer.get(), nullptr, 1, c);
        InstSecureSettingsFiles(c);
        if (StgIsFeatureOn(c, STG_FEATURE_ADMIN_LOCKS, 0) && UiGetLockInfo(c) != 0 && CndIsDefaultLocked(c))
            StgRefreshDefaultsImage(c);
    } else if (version == 2) {
        if (!InitializeInto(printer.get(), out, INST_SETUP_INITIALIZE)) return FALSE;
        if (out) {
            StgInitDefaultSettings(c);
            if (StgIsFeatureOn(c, STG_FEATURE_DRIVER_API_IDS, 0)) StgReadPrintNotificationCaps(c, 0);
            DmCopyDevmode(DmGetContextDevmode(c), out);
        }
        stampMode = kStampForeign;
    } else if (version == 0) {
        InstUpdateStatusDbEntry(c);
        InstInstallDefaultFiles(c, kInstallFiles);
        InstApplyPrinterInformation(printer.get(), nullptr, 1, c);
        StgSetItemValue(c, QDV_wdmCustomFunc1, MdlGetNodeDefault(QDV_wdmCustomFunc1, c));
        PrsSaveItems(printer.get(), c, 2, kSaveFlags);
        InstSecureSettingsFiles(c);
    }
    setup.Clear();
    return InstWriteInstallStamp(printer.get(), stampMode, 0) ? TRUE : FALSE;
}

// Builds the header of a document-properties call and runs the prompted sheet or the
// silent merge: the sheet's result word or the merge's answer (negative: failure).
LONG RunDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD fMode) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = deviceName;
    header.pdmIn = in;
    header.pdmOut = out;
    // The caller's buffer holds what the size query answered.
    header.cbOut = DmGetDevmodeSize();
    header.fMode = fMode;
    if (!(fMode & DM_IN_PROMPT)) return UiSilentDocumentMerge(&header);
    DWORD result = CPSUI_CANCEL;
    if (UiCallCommonPropertySheet(window, UiDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result) < 0) return -1;
    return LONG(result);
}

}  // namespace

// ---- Helpers ----

UiPrinterByName::UiPrinterByName(LPCWSTR printerName, std::initializer_list<DWORD> accesses) {
    for (DWORD access : accesses)
        if (Reopen(printerName, access)) break;
}

bool UiPrinterByName::Reopen(LPCWSTR printerName, DWORD access) {
    Close();
    if (!printerName) return false;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return false;
    printer_ = printer;
    return true;
}

void UiPrinterByName::Close() {
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
}

UiSetupMutex::UiSetupMutex(bool take) : held_(take) {
    if (held_) CmnAcquireGlobalMutex(nullptr);
}

void UiSetupMutex::Release() {
    if (held_) CmnReleaseGlobalMutex(nullptr);
    held_ = false;
}

UiPrinterSetupScope::UiPrinterSetupScope() { UiSetPrinterSetupFlag(TRUE); }

void UiPrinterSetupScope::Clear() { UiSetPrinterSetupFlag(FALSE); }

HANDLE UiRevertToPrinterSelf(void) { return RevertToPrinterSelf(); }

BOOL UiImpersonatePrinterClient(HANDLE token) { return token ? ImpersonatePrinterClient(token) : FALSE; }

BOOL UiIsServerPrinterName(LPCWSTR printerName) {
    if (!printerName) return FALSE;
    UiPrinterByName printer(printerName, {PRINTER_READ});
    return printer.get() && UiIsServerPrinter(printer.get()) ? TRUE : FALSE;
}

// ---- Document properties ----

LONG UiDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD fMode) {
    if (fMode == 0 || !out) return DevmodeSize();
    InstCheckInstallState(printer);
    LONG result = RunDocumentProperties(window, printer, deviceName, out, in, fMode);
    if (result > 0) return IDOK;
    return result < 0 ? result : IDCANCEL;
}

LONG UiAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in) {
    if (!out) return DevmodeSize();
    InstCheckInstallState(printer);
    return RunDocumentProperties(window, printer, deviceName, out, in, kAdvancedMode) > 0 ? 1 : 0;
}

// ---- Conversion ----

int UiConvertDevmodeWorker(LPCWSTR, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    switch (mode) {
    case CDM_CONVERT: {
        if (out && *size >= 0 && DWORD(*size) >= DWORD(out->dmSize) + out->dmDriverExtra &&
            DmCopyDevmode(in, out) >= 0) {
            *size = LONG(out->dmSize) + out->dmDriverExtra;
            return 1;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    case CDM_CONVERT351: {
        LONG needed = LONG(DmGetPrivateSize() + kPublicSize351);
        if (!out || *size < needed) {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        out->dmSpecVersion = kSpecVersion351;
        out->dmSize = WORD(kPublicSize351);
        out->dmDriverVersion = kDriverVersion351;
        out->dmDriverExtra = WORD(DmGetPrivateSize());
        if (DmCopyDevmode(in, out) < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        *size = needed;
        return 1;
    }
    case CDM_DRIVER_DEFAULT: {
        LONG needed = DevmodeSize();
        bool room = out && *size >= needed;
        *size = needed;
        if (room) return 2;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    default:
        return 2;
    }
}

BOOL UiConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode) {
    int worker = UiConvertDevmodeWorker(printerName, in, out, size, mode);
    BOOL result;
    if (worker == 2 && mode == CDM_DRIVER_DEFAULT)
        result = DriverDefault(printerName, out);
    else if (worker == 1 && mode == CDM_CONVERT)
        result = ConvertAndUpdate(printerName, in, out);
    else if (worker == 2) {
        // A mode the driver does not know fails with the reason.
        SetLastError(ERROR_INVALID_PARAMETER);
        result = FALSE;
    } else
        result = worker == 1 ? TRUE : FALSE;
    UiSetPrinterSetupFlag(FALSE);
    return result;
}
