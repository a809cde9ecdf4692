// The install state of a printer for this machine and this user: the install stamps
// in the shared and per-user driver INI, their comparison and the renewal of a user's
// copy on a terminal server, the client copy of a served printer's settings, and the
// renewal of the shared settings after the printer was renamed.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/persist/jc_bridge.h"
#include "common/persist/persist.h"
#include "common/settings/stg_defaults.h"
#include "common/settings/stg_rules.h"
#include "ui/setup/inst_batch_keys.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/inst_safety.h"
#include "ui/setup/inst_state.h"
#include "ui/setup/jc_session.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_language.h"

namespace {

constexpr DWORD kPathCch = CMN_PATH_CCH;
constexpr DWORD kNameCch = STG_PRINTER_NAME_CCH;
constexpr DWORD kStampCch = 32;
constexpr size_t kStampDigits = 14;
// "VDLXPrinterName" and "ClientName" are read in 520 bytes.
constexpr DWORD kNameValueBytes = 520;

constexpr DWORD kInstallTypeConversion = 2;
constexpr DWORD kInstallFilesKeep = 0x1000;
constexpr DWORD kStampShared = 0, kStampUser = 1;
constexpr DWORD kPackageAfterRename = 16;
constexpr DWORD kVersionMissing = 0xffff;
// The server type of a client's printer, and the install types.
constexpr BYTE kClientServerType = 17;
constexpr DWORD kInstallClient = 0;
constexpr DWORD kInstallLocal = 2;

// A settings context of the set-up's renewals, released whichever way they end.
struct ReleaseContext {
    void operator()(SettingsContext* ctx) const { UiReleaseSettingsContext(ctx, STG_RELEASE_DESTROY); }
};
using ContextHolder = std::unique_ptr<SettingsContext, ReleaseContext>;

ContextHolder OpenRenewalContext(HANDLE printer, DWORD options) {
    return ContextHolder(UiCreateSettingsContext(printer, printer, nullptr, options, STG_MODE_UI));
}

// The printer's information (level 2): the caller's, or fetched and freed with the holder.
class InfoHolder {
public:
    InfoHolder(HANDLE printer, const PRINTER_INFO_2W* given)
        : own_(given ? nullptr : static_cast<PRINTER_INFO_2W*>(CmnAllocPrinterInfo(printer, 2))),
          info_(given ? given : own_) {}
    ~InfoHolder() {
        if (own_) GlobalFree(own_);
    }
    InfoHolder(const InfoHolder&) = delete;
    InfoHolder& operator=(const InfoHolder&) = delete;
    const PRINTER_INFO_2W* get() const { return info_; }
    LPCWSTR name() const { return info_ && info_->pPrinterName ? info_->pPrinterName : nullptr; }

private:
    PRINTER_INFO_2W* own_;
    const PRINTER_INFO_2W* info_;
};

LPCWSTR DriverVersion() {
    const ModelRecord* record = TblModelRecord();
    return record && record->modelFileVersion ? record->modelFileVersion : u"";
}

DWORD SettingsFileVersion() {
    const ModelRecord* record = TblModelRecord();
    return record ? DWORD(record->settingsFileVersion) : 0;
}

// The shared (mode 0) or per-user (mode 1) driver INI of the printer.
bool DriverIni(LPWSTR path, int mode, HANDLE printer, const PRINTER_INFO_2W* info) {
    path[0] = 0;
    return UiGetDriverIniPath(path, nullptr, mode, printer, info) && path[0];
}

// A decimal "major.minor" text; a missing part counts as 0, digits stop at the first
// other character, and a number too large for 32 bits stays at its largest.
void ParseVersion(std::u16string_view text, DWORD* major, DWORD* minor) {
    auto number = [](std::u16string_view part) {
        uint64_t n = 0;
        for (char16_t c : part) {
            if (c < u'0' || c > u'9') break;
            n = n * 10 + DWORD(c - u'0');
            if (n > 0xffffffffu) return DWORD(0xffffffffu);
        }
        return DWORD(n);
    };
    size_t dot = text.find(u'.');
    *major = number(text.substr(0, dot));
    *minor = dot == std::u16string_view::npos ? 0 : number(text.substr(dot + 1));
}

// The first 14 characters of a compared with those of b: <0, 0 or >0.
int CompareStamps(std::u16string_view a, std::u16string_view b) {
    return a.substr(0, kStampDigits).compare(b.substr(0, kStampDigits));
}

// The per-user copy of the stamps compared with the shared one, under the named mutex.
bool CompareUnderMutex(HANDLE printer, LPCWSTR userIni, LPCWSTR name, const PRINTER_INFO_2W* info, WORD* code) {
    CmnGlobalMutexHold mutex(nullptr);
    WCHAR user[kStampCch] = {}, shared[kStampCch] = {};
    CmnIniGetString(name, u"DrvInstTime", u"", user, kStampCch, userIni);
    WCHAR sharedIni[kPathCch];
    if (!DriverIni(sharedIni, 0, printer, info)) {
        *code = 0;
        return true;
    }
    CmnIniGetString(name, u"DrvInstTime", u"", shared, kStampCch, sharedIni);
    if (!user[0]) {
        *code = shared[0] ? 4 : 2;
        return true;
    }
    if (CompareStamps(shared, user) <= 0) {
        *code = 0;
        return true;
    }
    DWORD adminChange = 0;
    WCHAR first[kStampCch] = {};
    CmnIniGetString(name, u"DrvFirstInstTime", u"", first, kStampCch, sharedIni);
    UINT type = CmnIniGetInt(name, u"DrvInstType", 0, sharedIni);
    if (UiGetAdminChange(printer, &adminChange) || CompareStamps(first, user) > 0 || type != kInstallTypeConversion) {
        *code = 3;
        return true;
    }
    // A conversion-installed printer: only a per-user copy of an older driver is renewed.
    WCHAR version[kStampCch] = {};
    CmnIniGetString(name, u"DrvInstVersion", u"", version, kStampCch, userIni);
    *code = InstCompareDriverVersions(version, DriverVersion()) < 0 ? 2 : 0;
    return true;
}

// A folder and every missing folder above it; a level that exists is no error.
bool CreateFolderChain(LPCWSTR folder) {
    WCHAR path[kPathCch];
    size_t length = std::u16string_view(folder).size();
    if (length == 0 || length >= kPathCch) return false;
    std::memcpy(path, folder, (length + 1) * sizeof(WCHAR));
    // Skip the drive ("C:\") or the server and share ("\\server\share\").
    size_t start = 0;
    if (length >= 3 && path[1] == u':') {
        start = 3;
    } else if (length > 2 && path[0] == u'\\' && path[1] == u'\\') {
        size_t server = std::u16string_view(path).find(u'\\', 2);
        size_t share = server == std::u16string_view::npos ? server : std::u16string_view(path).find(u'\\', server + 1);
        start = share == std::u16string_view::npos ? length : share + 1;
    }
    for (size_t i = start; i <= length; ++i) {
        if (path[i] != u'\\' && path[i] != 0) continue;
        WCHAR keep = path[i];
        path[i] = 0;
        bool made = InstCreateDirectory(path) != 0;
        path[i] = keep;
        if (!made) return false;
    }
    return true;
}

// The per-user settings folder: the folder of the per-user driver INI; on systems
// before Windows 2000 the system folder's "quarn\_vdlx\<profile folder name>".
bool CreateUserFolder(LPCWSTR userIni, LPWSTR folder) {
    if (CmnIsNt5OrLater()) {
        std::u16string_view path = userIni;
        size_t slash = path.rfind(u'\\');
        if (slash == std::u16string_view::npos) return false;
        path.substr(0, slash).copy(folder, slash);
        folder[slash] = 0;
        return CreateFolderChain(folder);
    }
    WCHAR system[kPathCch], profile[kPathCch];
    UINT n = GetSystemDirectoryW(system, kPathCch);
    if (n == 0 || n >= kPathCch || !CmnGetUserProfileDir(profile, kPathCch)) return false;
    std::u16string_view last = profile;
    while (!last.empty() && last.back() == u'\\') last.remove_suffix(1);
    last = last.substr(last.rfind(u'\\') == std::u16string_view::npos ? 0 : last.rfind(u'\\') + 1);
    // The user's folder is named by the profile's: made safe like every name set-up
    // turns into a folder.
    WCHAR user[kPathCch];
    if (last.size() >= kPathCch) return false;
    last.copy(user, last.size());
    user[last.size()] = 0;
    LPCWSTR why = nullptr;
    if (!InstMakeSafeFileName(user, kPathCch, &why)) {
        InstReportUnsafeName(profile, why);
        return false;
    }
    last = user;
    // Composed in the caller's buffer: nothing here may throw on the way to an export.
    constexpr std::u16string_view kMiddle = u"\\quarn\\_vdlx\\";
    const size_t size = n + kMiddle.size() + last.size();
    if (size >= kPathCch || last.empty()) return false;
    std::memcpy(folder, system, n * sizeof(WCHAR));
    kMiddle.copy(folder + n, kMiddle.size());
    last.copy(folder + n + kMiddle.size(), last.size());
    folder[size] = 0;
    return CreateFolderChain(folder);
}

// The entries "<key><n>" below the count: each path moved into the per-user folder in
// the per-user INI, and its file copied there.
void CopyListEntries(LPCWSTR name, LPCWSTR countKey, LPCWSTR keyPrefix, LPCWSTR sharedIni, LPCWSTR userIni,
                     LPCWSTR folder) {
    UINT count = CmnIniGetInt(name, countKey, 0, sharedIni);
    for (UINT n = 0; n < count; ++n) {
        WCHAR key[32];
        wsprintfW(key, u"%s%u", keyPrefix, n);
        WCHAR source[kPathCch] = {};
        if (!CmnIniGetString(name, key, u"", source, kPathCch, sharedIni) || !source[0]) continue;
        std::u16string_view path = source;
        size_t slash = path.rfind(u'\\');
        std::u16string_view file = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
        std::u16string_view base = folder;
        if (base.size() + 1 + file.size() >= kPathCch) continue;
        WCHAR target[kPathCch];
        base.copy(target, base.size());
        target[base.size()] = u'\\';
        file.copy(target + base.size() + 1, file.size());
        target[base.size() + 1 + file.size()] = 0;
        CmnIniWriteString(name, key, target, userIni);
        InstCopyFileIfChanged(target, source, 2);
    }
}

// The driver's settings-file version and driver version into the client's section.
int WriteClientVersions(LPCWSTR ini, LPCWSTR section, SettingsContext* ctx) {
    WCHAR text[16];
    wsprintfW(text, u"%u", unsigned(SettingsFileVersion()));
    CmnIniWriteString(section, u"QstVersion", text, ini);
    CmnIniWriteString(section, u"DrvInstVersion", DriverVersion(), ini);
    if (ctx) InstSecureSettingsFiles(ctx);
    return 1;
}

// The defaults image is rebuilt when the administrator locked the defaults.
void RefreshLockedDefaults(SettingsContext* ctx) {
    if (StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && UiGetLockInfo(ctx) != 0 && CndIsDefaultLocked(ctx))
        StgRefreshDefaultsImage(ctx);
}

// A served printer's shared settings brought to this driver: reinstalled when they
// were set up by a batch install of another driver version, else set up as a check.
void UpdateServedPrinter(HANDLE printer, const PRINTER_INFO_2W* info) {
    WCHAR ini[kPathCch];
    LPCWSTR name = info ? info->pPrinterName : nullptr;
    if (!DriverIni(ini, 0, printer, info) || !name || !name[0]) return;
    if (CmnIniGetInt(name, InstGetBatchInstallSectionName(), 0, ini) != 0) {
        WCHAR version[kStampCch] = {};
        CmnIniGetString(name, u"DrvInstVersion", u"", version, kStampCch, ini);
        if (lstrcmpiW(version, DriverVersion()) == 0) return;
        if (ContextHolder ctx = OpenRenewalContext(printer, STG_OPEN_SKIP_ADMIN)) {
            InstInstallDefaultFiles(ctx.get(), kInstallFilesKeep);
            InstRefreshUserLists(printer, ctx.get());
            InstSecureSettingsFiles(ctx.get());
        }
        CmnIniWriteString(name, u"DrvInstVersion", DriverVersion(), ini);
        return;
    }
    UiSetPrinterSetupFlag(TRUE);
    InstInitializePrinter(printer, nullptr, INST_SETUP_CHECK);
    UiSetPrinterSetupFlag(FALSE);
    InstWriteInstallStamp(printer, 1, kStampShared);
    CmnIniWriteString(name, u"DrvInstVersion", DriverVersion(), ini);
}

// A local printer whose set-up began and did not run to its end (its add was ended half
// way), or never began (its add ended before the driver was asked), is set up as the
// spooler's INITIALIZE sets up a new printer, and stamped as a new printer is once its
// defaults are made. A printer never set up is left as its INITIALIZE leaves it when a
// batch install set it up or a batch description waits for its first DEVMODE
// conversion. By a handle that may change the printer, under the set-up mutex and only
// while the set-up is still missing, so that two uses at once set it up once; a use
// while this process sets a printer up leaves it to that set-up.
void FinishLocalSetup(LPCWSTR name, HANDLE printer) {
    if (!name || !name[0] || UiIsPrinterSetupFlagSet() || InstGetSetupState(printer) == INST_SETUP_DONE) return;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE admin = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(name), &admin, &all)) return;
    bool again = false;
    {
        CmnGlobalMutexHold mutex(nullptr);
        const int state = InstGetSetupState(admin);
        again = state == INST_SETUP_UNFINISHED ||
                (state == INST_SETUP_NEVER && !InstIsBatchInstallDone(admin) &&
                 !(CmnIsNt5OrLater() && InstSystemIniHasPrinterSection(admin)));
        if (again) {
            UiSetPrinterSetupFlag(TRUE);
            InstInitializePrinter(admin, nullptr, INST_SETUP_INITIALIZE);
            UiSetPrinterSetupFlag(FALSE);
        }
    }
    if (again) InstWriteInstallStamp(admin, 1, InstGetInstallType(name, 0));
    ClosePrinter(admin);
}

// Whether a handle may change the printer's data: the value "VDLXPrinterName" written
// again as it stands (empty when it cannot be read), which the spooler refuses to a
// caller without the right.
bool MayWritePrinterData(HANDLE printer, WCHAR* stored, bool read) {
    if (!read) stored[0] = 0;
    DWORD bytes = DWORD((std::u16string_view(stored).size() + 1) * sizeof(WCHAR));
    return SetPrinterDataW(printer, const_cast<LPWSTR>(u"VDLXPrinterName"), REG_SZ, reinterpret_cast<LPBYTE>(stored),
                           bytes) == ERROR_SUCCESS;
}

// The files of the settings folder besides the settings INI that keep a section for
// each printer under its name: the install-time display defaults and the settings that
// wait to be imported.
constexpr LPCWSTR kPrinterSectionFiles[] = {u"Vinsk.ini", u"Orbek.ini"};
// The lists of the printer's section whose entries name settings files (favourites and
// qualities), which keep their settings under the printer's name as well: the count's
// key and the entries' key.
constexpr LPCWSTR kListKeys[][2] = {{u"Count", u"PresetList"}, {u"QualityCount", u"QualityList"}};
// No list is read beyond this many entries, whatever its count says.
constexpr UINT kMostListEntries = 65534;

// Every section the printer keeps under its old name goes to its new name: in the
// settings INI, in each settings file its lists name (there only a file of its
// settings folders) and in the other files of the folder, a file at a time in one
// rewrite each. A use ended half way leaves each file with the section under one
// name, and the next use carries the rest. False (the last error set) when a file
// could not be rewritten as itself; *carried tells whether any section moved.
bool CarryPrinterSections(LPCWSTR oldName, LPCWSTR newName, LPCWSTR settingsIni, SettingsContext* ctx,
                          bool* carried) {
    *carried = false;
    auto carry = [&](LPCWSTR path) {
        BOOL moved = FALSE;
        if (!path || !path[0]) return true;
        if (!CmnIniFileMoveSection(ctx, path, oldName, newName, &moved)) return false;
        *carried = *carried || moved;
        return true;
    };
    if (!carry(settingsIni)) return false;
    for (const auto& list : kListKeys) {
        const UINT count = std::min(CmnIniGetInt(newName, list[0], 0, settingsIni), kMostListEntries);
        for (UINT n = 0; n < count; ++n) {
            WCHAR key[32], file[kPathCch] = {};
            wsprintfW(key, u"%s%u", list[1], n);
            if (CmnIniGetString(newName, key, u"", file, kPathCch, settingsIni) && PrsIsListPathAllowed(ctx, file) &&
                !carry(file))
                return false;
        }
    }
    for (LPCWSTR name : kPrinterSectionFiles) {
        WCHAR path[kPathCch] = {};
        if (CmnBuildSettingsPath(path, kPathCch, name, ctx) && !carry(path)) return false;
    }
    return true;
}

// Whether the section of the INI holds the key (an empty value counts).
bool HasKey(LPCWSTR ini, LPCWSTR section, LPCWSTR key) {
    if (!ini || !ini[0]) return false;
    WCHAR value[4] = {};
    CmnIniGetString(section, key, u"*", value, 4, ini);
    return lstrcmpW(value, u"*") != 0;
}

// Whether the INI has a section of the name with any key in it.
bool HasSection(LPCWSTR ini, LPCWSTR section) {
    WCHAR keys[4] = {};
    return ini && ini[0] && CmnIniGetString(section, nullptr, u"", keys, 4, ini) > 0;
}

// The context's mode for a scope, put back on every path.
class ModeFor {
public:
    ModeFor(SettingsState* state, DWORD mode) : state_(state), kept_(state->mode) { state->mode = mode; }
    ~ModeFor() { state_->mode = kept_; }
    ModeFor(const ModeFor&) = delete;
    ModeFor& operator=(const ModeFor&) = delete;

private:
    SettingsState* state_;
    DWORD kept_;
};

}  // namespace

int InstCompareDriverVersions(LPCWSTR a, LPCWSTR b) {
    DWORD aMajor = 0, aMinor = 0, bMajor = 0, bMinor = 0;
    ParseVersion(a ? a : u"", &aMajor, &aMinor);
    ParseVersion(b ? b : u"", &bMajor, &bMinor);
    if (aMajor != bMajor) return aMajor < bMajor ? -1 : 1;
    if (aMinor != bMinor) return aMinor < bMinor ? -1 : 1;
    return 0;
}

int InstCheckInstallState(HANDLE printer) { return InstUpdateInstallState(printer, 1, nullptr); }

DWORD InstGetInstallType(LPCWSTR printerName, BYTE serverType) {
    bool client = printerName && std::u16string_view(printerName).find(u"\\Client") != std::u16string_view::npos;
    return client || serverType == kClientServerType ? kInstallClient : kInstallLocal;
}

int InstUpdateInstallState(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* given) {
    InfoHolder info(printer, given);
    if ((flags & 1) && UiInfoNamesServer(info.get())) {
        UpdateServedPrinter(printer, info.get());
    } else if (flags & 1) {
        FinishLocalSetup(info.name(), printer);
    }
    if (CmnIsTerminalServerCached(printer)) {
        WORD code = 0;
        if (!InstCompareInstallStamps(printer, &code, info.get())) return 0;
        if (code == 0) return 1;
        return code == 1 ? InstCopySharedSettingsToUser(printer) : InstRenewUserSettings(printer, code);
    }
    return InstCheckClientFolder(printer, info.get());
}

int InstCompareInstallStamps(HANDLE printer, WORD* code, const PRINTER_INFO_2W* info) {
    if (!code) return 0;
    *code = 0;
    WCHAR userIni[kPathCch];
    if (!DriverIni(userIni, 1, printer, info)) return 1;
    if (!CmnFileExists(userIni)) {
        *code = 1;
        return 1;
    }
    WCHAR name[kNameCch] = {};
    if (info && info->pPrinterName)
        lstrcpynW(name, info->pPrinterName, kNameCch);
    else
        UiQueryPrinterName(printer, name, kNameCch);
    return CompareUnderMutex(printer, userIni, name, info, code) ? 1 : 0;
}

int InstCompareInstallStampsForPrinter(HANDLE printer, WORD* code) {
    InfoHolder info(printer, nullptr);
    if (!info.get()) return 0;
    return InstCompareInstallStamps(printer, code, info.get());
}

int InstCopySharedSettingsToUser(HANDLE printer) {
    WCHAR userIni[kPathCch], sharedIni[kPathCch], folder[kPathCch], name[kNameCch] = {};
    if (!DriverIni(userIni, 1, printer, nullptr) || !DriverIni(sharedIni, 0, printer, nullptr)) return 0;
    if (!UiQueryPrinterName(printer, name, kNameCch) || !name[0]) return 0;
    if (!CreateUserFolder(userIni, folder)) return 0;
    InstCopyFileIfChanged(userIni, sharedIni, 2);
    CmnGlobalMutexHold mutex(nullptr);
    CopyListEntries(name, u"Count", u"PresetList", sharedIni, userIni, folder);
    CopyListEntries(name, u"QualityCount", u"QualityList", sharedIni, userIni, folder);
    InstWriteDefaultWorkFolders(printer);
    return 1;
}

int InstRenewUserSettings(HANDLE printer, WORD code) {
    ContextHolder holder = OpenRenewalContext(printer, STG_OPEN_NO_MUTEX | STG_OPEN_SKIP_ADMIN);
    SettingsContext* ctx = holder.get();
    if (!ctx) return 0;

    // An older per-user copy of the same driver is brought up to date; anything else is
    // set up again.
    int comparison = 2;
    if (code == 2) {
        WCHAR userIni[kPathCch], sharedIni[kPathCch];
        LPCWSTR language = CmnGetUiLanguageCode(ctx);
        if (!language || !DriverIni(userIni, 1, printer, nullptr) || !DriverIni(sharedIni, 0, printer, nullptr))
            return 1;
        CmnGlobalMutexHold mutex(nullptr);
        UINT user = CmnIniGetInt(language, u"QstVersion", int(kVersionMissing), userIni);
        UINT shared = CmnIniGetInt(language, u"QstVersion", int(kVersionMissing), sharedIni);
        if (user == kVersionMissing || shared == kVersionMissing) return 1;
        comparison = DmCompareVersions(user, shared);
    }
    JcSyncUserCode(ctx);
    if (StgIsFeatureOn(ctx, STG_FEATURE_DRIVER_API_IDS, 0)) StgReadPrintNotificationCaps(ctx, 1);
    if (comparison == 1) {
        InstInstallDefaultFiles(ctx, kInstallFilesKeep);
        InstRefreshUserLists(printer, ctx);
        InstApplyPrinterInformation(printer, nullptr, 1, ctx);
        RefreshLockedDefaults(ctx);
    } else if (comparison == 0) {
        InstInstallDefaultFiles(ctx, kInstallFilesKeep);
        InstApplyPrinterInformation(printer, nullptr, 1, ctx);
    } else if (!InstInitializePrinter(printer, nullptr, INST_SETUP_RENEWAL)) {
        return 0;
    }
    InstWriteDefaultWorkFolders(printer);
    if (!InstWriteInstallStamp(printer, 1, kStampUser)) return 0;
    InstSecureSettingsFiles(ctx);
    return 1;
}

int InstCheckClientFolder(HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!CmnIsNt5OrLater() || !UiInfoNamesServer(info)) return 1;
    switch (CmnGetPrinterDataFolder(printer, u"_VDLXDirectoryClient", nullptr, 0)) {
    case -1:
        return 0;
    case 0:
        return 1;
    default:
        return InstUpdateClientSettings(printer, nullptr, nullptr);
    }
}

int InstUpdateClientSettings(HANDLE printer, LPCWSTR iniPath, LPCWSTR sectionName) {
    WCHAR ini[kPathCch], name[kNameCch] = {};
    if (iniPath) {
        lstrcpynW(ini, iniPath, kPathCch);
    } else if (!DriverIni(ini, 0, printer, nullptr)) {
        return 0;
    }
    if (sectionName)
        lstrcpynW(name, sectionName, kNameCch);
    else if (!UiQueryPrinterName(printer, name, kNameCch) || !name[0])
        return 0;

    UINT stored = CmnIniGetInt(name, u"QstVersion", int(kVersionMissing), ini);
    int comparison = stored == kVersionMissing ? 2 : DmCompareVersions(stored, SettingsFileVersion());
    if (comparison == 0) {
        WCHAR version[kStampCch] = {};
        CmnIniGetString(name, u"DrvInstVersion", u"", version, kStampCch, ini);
        if (lstrcmpiW(version, DriverVersion()) == 0) return 1;
    }
    if (comparison == 2) {
        if (!InstInitializePrinter(printer, nullptr, INST_SETUP_CONNECTION)) return 0;
        ContextHolder ctx = OpenRenewalContext(printer, STG_OPEN_NO_MUTEX | STG_OPEN_SKIP_ADMIN);
        if (ctx) JcSyncUserCode(ctx.get());
        return WriteClientVersions(ini, name, ctx.get());
    }
    ContextHolder ctx = OpenRenewalContext(printer, STG_OPEN_NO_MUTEX | STG_OPEN_SKIP_ADMIN);
    if (ctx) {
        JcSyncUserCode(ctx.get());
        InstInstallDefaultFiles(ctx.get(), kInstallFilesKeep);
        if (comparison == 1) InstRefreshUserLists(printer, ctx.get());
        InstApplyPrinterInformation(printer, nullptr, 1, ctx.get());
        if (comparison == 1) RefreshLockedDefaults(ctx.get());
    }
    return WriteClientVersions(ini, name, ctx.get());
}

int InstWriteInstallStamp(HANDLE printer, DWORD installType, DWORD stampMode) {
    if (!CmnIsTerminalServerCached(printer)) return 1;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    WCHAR stamp[kStampCch], type[8];
    wsprintfW(stamp, u"%04u%02u%02u%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
              now.wSecond);
    wsprintfW(type, u"%u", unsigned(WORD(installType)));

    CmnGlobalMutexHold mutex(nullptr);
    WCHAR ini[kPathCch], name[kNameCch] = {};
    if (!DriverIni(ini, stampMode == kStampUser ? 1 : 0, printer, nullptr)) return 0;
    if (!UiQueryPrinterName(printer, name, kNameCch) || !name[0]) return 0;
    if (!CmnIniWriteString(name, u"DrvInstTime", stamp, ini)) return 0;
    if (stampMode == 2) CmnIniWriteString(name, u"DrvFirstInstTime", stamp, ini);
    CmnIniWriteString(name, u"DrvInstType", type, ini);
    CmnIniWriteString(name, u"DrvInstVersion", DriverVersion(), ini);
    return 1;
}

int InstIsClientView(SettingsContext* ctx) {
    if (!ctx) return 0;
    WCHAR client[kNameValueBytes / sizeof(WCHAR) + 1] = {};
    return CmnGetPrinterData(ctx->printer, client, kNameValueBytes, u"ClientName") && client[0] ? 1 : 0;
}

int InstHandlePrinterRename(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    HANDLE printer = ctx->printer;
    if (StgIsServedPrinter(ctx) || InstIsClientView(ctx)) return 0;
    LPCWSTR name = CmnGetPrinterName(ctx);
    if (!name || !name[0]) return 0;
    WCHAR stored[kNameValueBytes / sizeof(WCHAR) + 1] = {};
    bool read = InstReadPrinterName(printer, stored, nullptr) != 0;
    if (read && lstrcmpiW(stored, name) == 0) return 0;
    // Only a caller who may change the printer's data finishes the rename; any caller
    // brings the printer's settings files to the new name first, so that every use
    // shows what the printer had and keeps what is saved then.
    const bool finish = MayWritePrinterData(printer, stored, read);
    SettingsState* state = ctx->state;
    const DWORD mode = state->mode;
    // The settings INI is judged once and held until the renewal ends, so that every
    // write of it lands in the file judged. A file refused (a link or a second name put
    // there, no file to be had) leaves the rename pending: the old name stays stored,
    // and the next use carries what is not carried yet, each file's section whole under
    // one name or the other. The shared settings files are the ones renewed; only a
    // caller who finishes the rename makes a missing settings INI.
    ModeFor shared(state, mode | STG_MODE_CONVERSION);
    WCHAR settingsIni[kPathCch] = {};
    if (LPCWSTR path = CmnGetSettingsIniPath(ctx)) lstrcpynW(settingsIni, path, kPathCch);
    CmnFolderHold hold;
    if (settingsIni[0] && (!CmnHoldFolderOf(settingsIni, &hold, false) || !CmnFileIsHeldForWrite(settingsIni, finish)))
        return -1;
    const DWORD refusals = CmnFileRefusals();
    // A file replaced whole is judged again at its next use: a link put there meanwhile
    // refuses the writes that follow. The new name is then not taken as handled: the
    // old one stays stored, and the caller hears why.
    auto refused = [&] {
        DWORD why = 0;
        if (CmnFileRefusals(&why) == refusals) return false;
        SetLastError(why ? why : DWORD(ERROR_ACCESS_DENIED));
        return true;
    };

    bool carried = false;
    if (read && stored[0] && !CarryPrinterSections(stored, name, settingsIni, ctx, &carried)) return -1;
    if (carried) {
        // The context was filled before its settings came: it takes them now, as read in
        // the caller's own files.
        ModeFor own(state, mode);
        PrsLoadPrinterSettings(ctx);
        StgCaptureBaseline(ctx);
    }
    if (refused()) return -1;
    if (!finish) return 0;

    // The rest of the renewal writes over nothing the printer brought along: the default
    // package goes only into a section that never had one (its marker is there once it
    // ran), and the display defaults only where none came.
    InstWriteInstallKeys(ctx, 0, nullptr);
    if (!HasKey(settingsIni, name, u"BatchInstallDone")) InstApplyDefaultPackage(kPackageAfterRename, -1, ctx);
    InstRepairUserLists(ctx);
    WCHAR vinsk[kPathCch] = {};
    if (!CmnBuildSettingsPath(vinsk, kPathCch, kPrinterSectionFiles[0], ctx) || !HasSection(vinsk, name))
        InstWriteDisplayDefaults(nullptr, ctx);
    if (!InstWriteInstallStamp(printer, 1, kStampShared)) return 0;
    if (refused()) return -1;
    InstWritePrinterName(printer);
    InstWriteDriverName(printer);
    return 1;
}
