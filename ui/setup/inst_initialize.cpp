// The printer set-up: one pass over every set-up step for a new local printer, an
// added connection, a driver-default request of a printer not set up yet, and the
// renewals the install-state check asks for. A failed step leaves its own values as
// they were and the pass goes on; only a context that cannot be opened stops it.
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "common/persist/jc_bridge.h"
#include "common/persist/persist.h"
#include "common/system/cmn_delete_tree.h"
#include "data/item_ids.h"
#include "ui/setup/dev_query.h"
#include "ui/setup/inst_batch_keys.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_internal.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/jc_session.h"
#include "ui/setup/rcf_server.h"
#include "ui/setup/ui_build.h"

namespace {

constexpr DWORD kOpenKindInitialize = 3;
constexpr DWORD kOpenKindOther = 1;
constexpr DWORD kReleaseDestroy = 1;

constexpr WORD kCustomFunc1 = 1462;
constexpr WORD kHiddenFunc7 = 454;
constexpr DWORD kCustomFuncFlag = 4;
constexpr int kPrinterDataBlock = 2;
constexpr DWORD kRegistryFolderBytes = 2050;

constexpr WORD kLockGroup0First = 10418, kLockGroup0Last = 10425;
constexpr WORD kLockGroup1First = 10426, kLockGroup1Last = 10433;
constexpr WORD kLockDstResolutionBoth = 10434;

// Event 49: a feature module sets the answer to 1 to ask for the registration.
struct RegistrationQuery {
    int64_t eventType;
    int64_t answer;
};

// The context of the pass is released (destroyed) whichever way the pass ends.
struct ReleaseSetupContext {
    void operator()(SettingsContext* ctx) const { UiReleaseSettingsContext(ctx, kReleaseDestroy); }
};

// A folder path made whole and without a trailing "\".
bool ResolvedFolder(LPCWSTR path, LPWSTR out) {
    DWORD n = GetFullPathNameW(path, CMN_PATH_CCH, out, nullptr);
    if (n == 0 || n >= CMN_PATH_CCH) return false;
    while (n > 3 && out[n - 1] == u'\\') out[--n] = 0;
    return true;
}

// The folder above a resolved path, in place; false at a drive root ("C:\") or a
// share ("\\server\share").
bool ToParent(LPWSTR path) {
    std::u16string_view view(path);
    size_t root = 3;
    if (view.substr(0, 2) == u"\\\\") {
        size_t server = view.find(u'\\', 2);
        size_t share = server == std::u16string_view::npos ? server : view.find(u'\\', server + 1);
        if (share == std::u16string_view::npos) return false;
        root = share;
    }
    size_t slash = view.rfind(u'\\');
    if (slash == std::u16string_view::npos || slash + 1 >= view.size() || view.size() <= root) return false;
    path[slash < root ? root : slash] = 0;
    return true;
}

// A folder's identity: its volume and file id, wherever its name leads.
struct FolderIdentity {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FolderIdentity& o) const { return volume == o.volume && high == o.high && low == o.low; }
};

bool IdentityOf(LPCWSTR folder, FolderIdentity* id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!CmnGetFileIdentity(folder, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    *id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// Whether a resolved folder is the folder of that identity or lies inside it; a
// level whose identity cannot be read counts as inside (nothing is removed then).
bool IsWithin(LPCWSTR folder, const FolderIdentity& outer) {
    WCHAR path[CMN_PATH_CCH];
    lstrcpynW(path, folder, CMN_PATH_CCH);
    do {
        FolderIdentity id;
        if (!IdentityOf(path, &id) || id == outer) return true;
    } while (ToParent(path));
    return false;
}

// A resolved folder that is a real folder at every level: no link on the way to it.
bool ReachedWithoutLinks(LPCWSTR folder) {
    WCHAR path[CMN_PATH_CCH];
    lstrcpynW(path, folder, CMN_PATH_CCH);
    do {
        DWORD attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return false;
    } while (ToParent(path));
    return true;
}

// Holds a folder of the pass (made when make allows) for the whole pass, so that
// every step's files land in the folder reached now. False only when a link stands
// on the way (left, reported): every later step keeps files there.
bool HoldForPass(LPCWSTR folder, DWORD make, CmnFolderHold* hold) {
    return !folder || !folder[0] || hold->Hold(folder, make) || GetLastError() != ERROR_STOPPED_ON_SYMLINK;
}

// The folder of a file, into a buffer of CMN_PATH_CCH; empty when it has none.
LPCWSTR FolderOfFile(LPCWSTR file, LPWSTR folder) {
    folder[0] = 0;
    LPCWSTR name = file ? CmnGetFileNamePart(file) : nullptr;
    if (name && name != file && DWORD(name - file) < CMN_PATH_CCH) lstrcpynW(folder, file, int(name - file) + 1);
    return folder;
}

// Step 25: the printer-data values of a local set-up.
void WriteLocalPrinterData(HANDLE printer, SettingsContext* ctx, DWORD type, bool renewal) {
    if (StgIsFeatureOn(ctx, STG_FEATURE_DRIVER_API_IDS, 0)) StgReadPrintNotificationCaps(ctx, 0);
    JcClearInfoItems(ctx, JC_MASK_JOB_INFO);

    // A printer whose settings come from elsewhere (a renewal, or a served printer's
    // configuration) keeps its items; the font lists are the model's either way.
    bool fontsOnly;
    if (StgIsGlobalFeatureOn(7))
        fontsOnly = (type == INST_SETUP_INITIALIZE && renewal) || BidRemoteLinkState(ctx) == 1;
    else
        fontsOnly = StgIsGlobalFeatureOn(0) && BidRemoteLinkState(ctx) == 1;
    if (fontsOnly)
        InstWriteModelFontLists(printer, ctx);
    else
        InstSaveItemsAndFontLists(printer, ctx);

    if (StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && UiGetLockInfo(ctx) != 0 && CndIsDefaultLocked(ctx) &&
        ctx->state && ctx->state->defaults && ctx->buffer) {
        std::memcpy(ctx->state->defaults, ctx->buffer, StgGetDriverDevmodeSize());
        InstWriteLockDefaultData(printer, ctx);
    }
    InstWriteDriverFileNames(printer, ctx);
    BidWriteBidiFlag(printer, 0, ctx);
    DevWriteBidiExFlag(printer, 0, ctx);
    BidWriteBidiFunc(printer, 0, ctx);
}

// Whether the printer's folder of the remote configuration is refused for a link.
bool PrinterFolderRefused(SettingsContext* ctx) {
    WCHAR folder[RCF_PATH_CCH];
    return RcfGetPrinterFolder(folder, ctx) && InstIsFolderRefused(folder);
}

// Step 30: a served printer's administrator locks as its server keeps them.
void LoadServedLocks(HANDLE printer, SettingsContext* ctx) {
    PrsLoadLockItemGroup(printer, ctx, StgFindItem(ctx, kLockGroup0First), PRS_SOURCE_PRINTER_DATA, IVT_U8,
                         u"qdmLock000InfoBit", kLockGroup0First, kLockGroup0Last);
    PrsLoadLockItemGroup(printer, ctx, StgFindItem(ctx, kLockGroup1First), PRS_SOURCE_PRINTER_DATA, IVT_U8,
                         u"qdmLock001InfoBit", kLockGroup1First, kLockGroup1Last);
    if (ItemDescriptor* both = StgFindItem(ctx, kLockDstResolutionBoth))
        PrsReadPrinterDataItem(printer, ctx, both, 0, nullptr);
    CmnApplyLockData(printer, ctx);
    StgBroadcastEvent(ctx, EXT_EVENT_LOCK_QUALITY_LISTS, nullptr);
    StgBroadcastEvent(ctx, EXT_EVENT_LOCK_PRESETS, nullptr);
}

}  // namespace

// Only then may the default folder go: no printer uses it any more. The folders are
// compared as what they are, not by name: the configured folder is a real folder
// reached without a link, is not the default folder and neither lies inside the
// other, so that the removal never takes the settings that are in use.
bool InstRegistryFolderReplacesDefault(void) {
    WCHAR configured[kRegistryFolderBytes / sizeof(WCHAR)] = {};
    if (!CmnRegReadDrvValue(u"_VDLXDirectory", configured, sizeof configured - sizeof(WCHAR))) return false;
    if (!configured[0]) return false;
    WCHAR folder[CMN_PATH_CCH], a[CMN_PATH_CCH], b[CMN_PATH_CCH];
    if (!InstGetSystemDriveFolder(folder, CMN_PATH_CCH)) return false;
    if (!ResolvedFolder(configured, a) || !ResolvedFolder(folder, b) || !ReachedWithoutLinks(a)) return false;
    FolderIdentity configuredId, defaultId;
    if (!IdentityOf(a, &configuredId) || !IdentityOf(b, &defaultId)) return false;
    return !IsWithin(a, defaultId) && !IsWithin(b, configuredId);
}

BOOL InstInitializePrinter(HANDLE printer, void* devmode, DWORD eventType) {
    // Renewals run as the set-up they renew, with their marks kept.
    const bool renewal = eventType == INST_SETUP_RENEWAL;
    const bool check = eventType == INST_SETUP_CHECK;
    DWORD type = renewal ? INST_SETUP_INITIALIZE : check ? INST_SETUP_CONNECTION : eventType;

    // A step that a refused folder or file kept from its work leaves the set-up
    // unfinished, whichever step it is: the next use does it again once it can.
    const DWORD refusals = CmnFileRefusals();
    DWORD openFlags = (type == INST_SETUP_INITIALIZE ? kOpenKindInitialize : kOpenKindOther) | STG_OPEN_NO_MUTEX |
                      STG_OPEN_SKIP_ADMIN | (type == INST_SETUP_BATCH ? STG_OPEN_LOAD_PRINTER : 0);
    std::unique_ptr<SettingsContext, ReleaseSetupContext> holder(
        UiCreateSettingsContext(printer, printer, nullptr, openFlags, STG_MODE_UI));
    SettingsContext* ctx = holder.get();
    if (!ctx) return FALSE;
    // A local set-up is unfinished from its first step to its last: one ended half way
    // (its printer added by a process that was killed) is run again at the next use.
    const bool marked =
        type == INST_SETUP_DEFAULTS || type == INST_SETUP_BATCH || (type == INST_SETUP_INITIALIZE && !renewal);
    if (marked) InstWriteSetupDone(printer, 0);
    if (type == INST_SETUP_BATCH) type = INST_SETUP_DEFAULTS;
    const bool local = type == INST_SETUP_DEFAULTS || type == INST_SETUP_INITIALIZE;
    const bool connection = type == INST_SETUP_CONNECTION;
    const bool nt5 = CmnIsNt5OrLater() != FALSE;
    LPCWSTR name = CmnGetPrinterName(ctx);

    // Folders: where the settings live, and the common folder with its rights. The
    // common folder and the settings INI's are held for the pass. A link on the way to
    // either is not used: every later step keeps files there, so the set-up fails and
    // the link stays for an administrator.
    InstApplyModelIniFolderSettings(printer, name, ctx);
    InstApplySystemIniFolderSettings(printer, name);
    // A pass that refuses leaves the printer as no set-up had run, and it is not set up
    // again at every use.
    auto refuse = [&] {
        if (marked) InstClearSetupDone(printer);
        // The caller is told a link (or no plain file) stands where the driver's files go.
        SetLastError(ERROR_CANT_RESOLVE_FILENAME);
        return FALSE;
    };
    WCHAR folder[CMN_PATH_CCH] = {};
    CmnFolderHold common, settings;
    if (nt5 && InstGetCommonFolderForInfo(folder, CMN_PATH_CCH, printer, nullptr) &&
        !HoldForPass(folder, CMN_HOLD_MAKE_LAST, &common))
        return refuse();
    if (nt5) InstCreateCommonFolder(printer);
    LPCWSTR settingsIni = CmnGetSettingsIniPath(ctx);
    if (!HoldForPass(FolderOfFile(settingsIni, folder), CMN_HOLD_MAKE_NONE, &settings)) return refuse();
    // Nor is a settings INI used that is no plain file (a link to another file, a file
    // of several names, a FIFO): every step reads and writes it.
    if (settingsIni && !CmnFileIsUsable(settingsIni)) return refuse();

    // The custom functions as the model sets them.
    StgSetItemValue(ctx, kCustomFunc1, MdlGetNodeDefault(kCustomFunc1, ctx));
    PrsSaveItems(printer, ctx, kPrinterDataBlock, kCustomFuncFlag);

    // The default common folder goes once the driver's registry names another that
    // exists; a connection leaves it, since other printers of the machine use it.
    if (nt5 && type == INST_SETUP_DEFAULTS &&
        (StgGetCustomFuncValue(ctx, kCustomFunc1) || StgGetItemValue(ctx, kHiddenFunc7, nullptr)) &&
        InstRegistryFolderReplacesDefault())
        InstRemoveSystemDriveFolder(printer);

    bool pack = InstSystemIniHasSection(name) != 0;
    InstRunExpandPrograms(ctx);
    if (nt5)
        DmSetOsKindNt5(ctx);
    else
        DmSetOsKindNt4(ctx);
    if (!connection) InstWriteHelpFileName(ctx);
    InstLoadDisplayDefaults(nullptr, ctx);
    InstApplyPrinterInformation(printer, nullptr, 0, ctx);
    if (!connection) {
        InstWritePrinterName(printer);
        InstWriteDriverName(printer);
        InstWriteDefaultFontTable(printer, ctx);
    }
    BidDeleteIniSection(ctx);

    // The shipped files, then what depends on them: job control, the batch install,
    // the install keys, the markers and the status-database registration.
    bool sessionOpen = false;
    if (InstInstallDefaultFiles(ctx, 0)) {
        JcResetUserCodeSource(ctx);
        JcWriteItemsOnce(ctx, JC_MASK_DEVICE_TYPES);
        if (connection) {
            JcBeginSession(ctx);
            JcClearItems(ctx, StgIsFeatureOn(ctx, STG_FEATURE_USER_AUTHENTICATION, 0) ? JC_MASK_JOB_TYPES
                                                                                      : JC_MASK_JOB_SETTINGS);
            JcEndSession(ctx);
        }
        if (InstSystemIniHasBatchKeys(ctx)) {
            JcBeginSession(ctx);
            sessionOpen = true;
        }
        // The markers and keys that the default package and the install keys put into
        // the printer's section of the settings INI (a section for every printer) go in
        // with one rewrite of the file.
        std::optional<CmnIniKeyWrites> keys;
        auto gather = [&] {
            if (!keys) keys.emplace(CmnGetPrinterName(ctx), CmnGetSettingsIniPath(ctx));
        };
        if (!InstApplyBatchDefaults(ctx) || !InstApplyBatchSettingsFile(0, ctx, renewal ? 1 : 0)) {
            gather();
            InstApplyDefaultPackage(0, int32_t(type), ctx);
            pack = false;
        }
        gather();
        InstWriteInstallKeys(ctx, 0, nullptr);
        LPCWSTR ini = CmnGetSettingsIniPath(ctx);
        if (ini && ini[0] && name) {
            if (pack) CmnIniWriteString(name, u"PackInstallDone", u"1", ini);
            if (connection && ctx->modelRecord && ctx->modelRecord->modelFileVersion)
                CmnIniWriteString(name, u"DrvInstVersion", ctx->modelRecord->modelFileVersion, ini);
        }
        keys.reset();
        bool registration = local;
        if (connection) {
            RegistrationQuery query{int64_t(type), 0};
            StgBroadcastEvent(ctx, EXT_EVENT_REGISTRATION, &query);
            registration = query.answer == 1;
        }
        if (registration) InstRegisterStatusDb(ctx);
    }
    if (sessionOpen) JcEndSession(ctx);

    InstRepairUserLists(ctx);
    StgBroadcastEvent(ctx, EXT_EVENT_SETUP_DONE, nullptr);
    if (local) WriteLocalPrinterData(printer, ctx, type, renewal);
    InstWriteLogSettings(connection ? 0 : 1, ctx);
    if (type == INST_SETUP_DEFAULTS && devmode) {
        UiInitStateFlags(ctx);
        if (const BYTE* own = DmGetContextDevmode(ctx)) std::memcpy(devmode, own, DmGetDevmodeSize());
    }
    InstSecureSettingsFiles(ctx);

    // The served printer's remote configuration.
    if (StgIsGlobalFeatureOn(7)) {
        if (type == INST_SETUP_INITIALIZE && !renewal) RcfRefresh(ctx);
        if (connection && !check && BidRemoteLinkState(ctx) == 1) RcfClearServerInformation(ctx);
    } else if (StgIsGlobalFeatureOn(0) && connection && !check) {
        RcfRefreshLegacy(ctx);
    }
    if (StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && connection && StgIsServedPrinter(ctx))
        LoadServedLocks(printer, ctx);
    // A remote configuration still to be fetched that a link keeps from the printer's
    // folder leaves the set-up unfinished (whichever pass this is), so that the next use
    // fetches it once the link is gone.
    const bool unfinished =
        (StgIsGlobalFeatureOn(7) && local && BidRemoteLinkState(ctx) == 2 && PrinterFolderRefused(ctx)) ||
        CmnFileRefusals() != refusals;
    if (marked && !unfinished) InstWriteSetupDone(printer, 1);
    return TRUE;
}
