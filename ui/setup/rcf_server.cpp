// The remote-configuration client. A printer that a terminal server shows for a remote
// machine keeps its configuration there: the refresh at initialisation fetches its files
// and printer data into the printer folder, the first document sheet applies them, and
// a DEVMODE conversion at installation takes the remote DEVMODE.
//
// Printer state: printer data "NeptoConnection" (1: refreshed) and "NeptoIni" (1: files
// fetched, 2: applied), and "NeptoFlg" in section "nepto" of the copy INI in the
// printer folder ("1" fetched, "2" applied). They are written only after complete
// success, so that a failed refresh is tried again at the next initialisation.
#include "ui/setup/rcf_server.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "common/persist/prs_user_lists.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_list_rewrites.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/inst_safety.h"
#include "ui/setup/inst_state.h"

namespace {

constexpr BYTE kTypeLocal = TOL_SERVER_LOCAL;
constexpr BYTE kTypeServed = TOL_SERVER_SERVED;
constexpr BYTE kTypeClearOnly = TOL_SERVER_CLEAR_ONLY;
constexpr DWORD kValueCch = 1024;
constexpr DWORD kStampLimit = 32;
constexpr DWORD kQualityLimit = 36;
constexpr LPCWSTR kOrbekIni = u"Orbek.ini";
constexpr LPCWSTR kNeptoSection = u"nepto";
constexpr LPCWSTR kNeptoFlag = u"NeptoFlg";
constexpr LPCWSTR kNeptoIni = u"NeptoIni";
constexpr LPCWSTR kNeptoConnection = u"NeptoConnection";
constexpr LPCWSTR kPresetRefresh = u"PresetRefresh";
constexpr LPCWSTR kLegacyFolder = u"vdlx";
// The items whose keys a stamp section holds, in this order.
constexpr WORD kStampItems[] = {117, 935, 936, 937, 938, 939, 940, 941, 942, 943, 944, 118, 945, 946,
                                947, 948, 949, 950, 951, 952, 929, 930, 931, 932, 933, 1081, 1098};
constexpr WORD kFreeSizeItems[] = {915, 916, 917, 918, 919};

// The fetched files that have an import step of their own.
struct RcfFetchedFileRow {
    LPCWSTR file;
    BOOL (*import)(LPCWSTR path, RemoteConfigLink* link, SettingsContext* ctx);
};
constexpr RcfFetchedFileRow kFetchedFiles[] = {{kOrbekIni, BidAdoptServerIniSection}};

// The install stamps of the printer, as every entry compares them.
int DefaultStampCheck(HANDLE printer, DWORD* code) {
    WORD answer = 0;
    int ok = InstCompareInstallStampsForPrinter(printer, &answer);
    *code = answer;
    return ok;
}
RcfStampCheckFn g_stampCheck = DefaultStampCheck;

std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// Parts joined into a buffer of RCF_PATH_CCH characters: the length, 0 when it does not fit.
DWORD Join(LPWSTR buffer, std::initializer_list<std::u16string_view> parts) {
    size_t n = 0;
    for (std::u16string_view part : parts) {
        if (n + part.size() >= RCF_PATH_CCH) {
            buffer[0] = 0;
            return 0;
        }
        part.copy(buffer + n, part.size());
        n += part.size();
    }
    buffer[n] = 0;
    return DWORD(n);
}

std::u16string_view FileNamePart(LPCWSTR path) {
    std::u16string_view p = View(path);
    size_t slash = p.rfind(u'\\');
    return slash == std::u16string_view::npos ? std::u16string_view() : p.substr(slash + 1);
}

// Texts compared without regard to the case of ASCII letters.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool StartsWithNoCase(LPCWSTR text, std::u16string_view prefix) {
    std::u16string_view t = View(text);
    return t.size() >= prefix.size() && EqualNoCase(t.substr(0, prefix.size()), prefix);
}

// UTF-16 to ANSI into a link buffer; false when the text does not fit whole.
bool ToAnsi(char* dst, LPCWSTR src) {
    int needed = WideCharToMultiByte(CP_ACP, 0, src, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0 || needed > RCF_ANSI_PATH_BYTES) return false;
    CmnWideToAnsi(dst, src, RCF_ANSI_PATH_BYTES);
    return true;
}

template <class Fn>
bool Find(HMODULE module, const char* name, Fn* entry) {
    *entry = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return *entry != nullptr;
}

int Load(RcfLink* link, SettingsContext* ctx, bool legacy) {
    if (!link) return 0;
    std::memset(link, 0, sizeof *link);
    WCHAR path[CMN_PATH_CCH];
    if (!BidGetRemoteComponentPath(path, CMN_PATH_CCH, ctx)[0]) return 0;
    link->module = LoadLibraryW(path);
    if (!link->module) return 0;
    HMODULE m = link->module;
    // Every entry is looked up, and all of them must be there.
    bool found = true;
    auto need = [&](const char* name, auto* slot) { found = Find(m, name, slot) && found; };
    need("TolRegFileGetSize", &link->TolRegFileGetSize);
    need("TolRegFileGetData", &link->TolRegFileGetData);
    need("TolGetPrinterData", &link->TolGetPrinterData);
    need("TolGetPrinterDataSize", &link->TolGetPrinterDataSize);
    need("TolDevmode", &link->TolDevmode);
    need("TolDevmodeSize", &link->TolDevmodeSize);
    need("TolGetDataFile", &link->TolGetDataFile);
    need("TolPrintConfigDisConnect", &link->TolPrintConfigDisConnect);
    need("TolPrintConfigConnect", &link->TolPrintConfigConnect);
    need("TolSaveInformationClear", &link->TolSaveInformationClear);
    need("TolClientOSType", &link->TolClientOSType);
    need("TolGetServerType", &link->TolGetServerType);
    if (!legacy) {
        need("TolSetDevmode", &link->TolSetDevmode);
        need("TolSaveDevmodeClear", &link->TolSaveDevmodeClear);
        need("TolPrintConfigConnectEx", &link->TolPrintConfigConnectEx);
    }
    link->prs.TolGetPrinterData = link->TolGetPrinterData;
    link->prs.TolGetPrinterDataSize = link->TolGetPrinterDataSize;
    return found ? 1 : 0;
}

// One use of the module: the link allocated, the module loaded and asked for the
// printer's server type; at the end the connection closed, the module freed and the
// link released, on every path.
class Session {
public:
    Session(SettingsContext* ctx, bool legacy) {
        link_ = static_cast<RcfLink*>(StgAllocZero(sizeof(RcfLink)));
        if (!link_ || !ctx || !ctx->state) return;
        if (!(legacy ? RcfLoadModuleLegacy(link_, ctx) : RcfLoadModule(link_, ctx))) return;
        LPCWSTR printer = CmnGetPrinterName(ctx);
        if (!printer || View(printer).size() >= CMN_PATH_CCH) return;
        DWORD type = link_->TolGetServerType(printer, TOL_NAME_BYTES, TOL_BLOCK_BYTES, link_->prs.serverPrinterW,
                                             link_->serverData);
        link_->prs.serverPrinterW[259] = 0;
        link_->serverType = link_->prs.serverType = BYTE(type);
        open_ = true;
    }
    ~Session() {
        if (!link_) return;
        Disconnect();
        RcfUnloadModule(link_);
        StgFree(link_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Open() const { return open_; }
    RcfLink* Link() { return link_; }
    BYTE Type() const { return link_->serverType; }
    // The served printer's name in ANSI for the calls that take it.
    void TakeAnsiName() {
        CmnWideToAnsi(link_->prs.serverPrinterA, link_->prs.serverPrinterW, RCF_ANSI_PATH_BYTES);
    }
    // Type 19 is cleared as 17 and goes no further (clearOnly); false for a type that
    // is not served. The served printer's name is then had in ANSI too.
    bool TakeServedType(bool* clearOnly) {
        *clearOnly = link_->serverType == kTypeClearOnly;
        if (*clearOnly) link_->serverType = link_->prs.serverType = kTypeLocal;
        if (link_->serverType != kTypeLocal && link_->serverType != kTypeServed) return false;
        TakeAnsiName();
        return true;
    }
    bool ConnectEx() {
        DWORD state = 0;
        return link_->TolPrintConfigConnectEx(link_->serverType, &link_->prs.connection, link_->connectionData,
                                              link_->serverData, &state) == 0;
    }
    // The module's answer; 0 when there was no connection to close.
    DWORD Disconnect() {
        if (!link_->prs.connection || !link_->TolPrintConfigDisConnect) return 0;
        HANDLE connection = link_->prs.connection;
        link_->prs.connection = nullptr;
        return link_->TolPrintConfigDisConnect(connection, link_->connectionData, link_->serverType);
    }

private:
    RcfLink* link_ = nullptr;
    bool open_ = false;
};

// The context's printer name replaced for a while, put back on every path.
class PrinterNameFor {
public:
    PrinterNameFor(SettingsContext* ctx, LPCWSTR name) : name_(CmnGetPrinterName(ctx)) {
        lstrcpynW(saved_, name_, STG_PRINTER_NAME_CCH);
        lstrcpynW(name_, name, STG_PRINTER_NAME_CCH);
    }
    ~PrinterNameFor() { lstrcpynW(name_, saved_, STG_PRINTER_NAME_CCH); }
    PrinterNameFor(const PrinterNameFor&) = delete;
    PrinterNameFor& operator=(const PrinterNameFor&) = delete;

private:
    LPWSTR name_;
    WCHAR saved_[STG_PRINTER_NAME_CCH];
};

bool ReadDword(HANDLE printer, LPCWSTR name, DWORD* value) {
    BYTE bytes[4] = {};
    if (!CmnGetPrinterData(printer, bytes, sizeof bytes, name)) return false;
    *value = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
    return true;
}

bool WriteDword(HANDLE printer, LPCWSTR name, DWORD value) {
    BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    return CmnSetPrinterDataBinary(printer, bytes, sizeof bytes, name) != FALSE;
}

// The remote path of a file by the remote OS: "%SystemDrive%\_vdlx\" from major 5 on,
// else "%SystemRoot%\".
DWORD RemotePath(LPWSTR buffer, const RcfLink* link, LPCWSTR file) {
    if (link->remoteOs.dwMajorVersion >= 5) return Join(buffer, {u"%SystemDrive%\\_vdlx\\", View(file)});
    return Join(buffer, {u"%SystemRoot%\\", View(file)});
}

// The file fetched from the remote path into the folder under its own name.
bool FetchInto(RcfLink* link, LPCWSTR folder, LPCWSTR remote, std::u16string_view name) {
    WCHAR file[RCF_PATH_CCH], local[RCF_PATH_CCH];
    if (!Join(file, {name}) || !Join(local, {View(folder), u"\\", name})) return false;
    return RcfFetchFile(link, remote, local, file) != 0;
}

// "PresetList%d" or "QualityList%d".
void IndexKey(LPWSTR key, DWORD k, bool presets) {
    if (presets)
        PrsFormatPresetKey(key, k, 0);
    else
        PrsFormatQualityKey(key, k);
}

// The count of an index list, within what the list holds.
DWORD IndexCount(LPCWSTR section, bool presets, LPCWSTR file) {
    return std::min<DWORD>(CmnIniGetInt(section, presets ? u"Count" : u"QualityCount", 0, file),
                           presets ? PRS_PRESET_LIMIT : kQualityLimit);
}

// The files of one index list of the copy INI ("PresetList%d" or "QualityList%d" under
// its count key) fetched into the printer folder. An entry without a folder part or
// with a name unfit for a local file ends the list.
bool FetchListed(RcfLink* link, LPCWSTR copyIni, LPCWSTR folder, bool presets) {
    LPCWSTR section = link->prs.serverPrinterW;
    DWORD count = IndexCount(section, presets, copyIni);
    WCHAR key[64], remote[kValueCch];
    for (DWORD k = 0; k < count; ++k) {
        IndexKey(key, k, presets);
        CmnIniGetString(section, key, u"", remote, kValueCch, copyIni);
        std::u16string_view name = FileNamePart(remote);
        WCHAR checked[RCF_PATH_CCH];
        if (name.empty() || !Join(checked, {name}) || !RcfIsUsableFileName(checked)) break;
        if (!FetchInto(link, folder, remote, name)) return false;
    }
    return true;
}

int FetchServerFiles(RcfLink* link, SettingsContext* ctx) {
    WCHAR folder[RCF_PATH_CCH], remote[RCF_PATH_CCH], copyIni[RCF_PATH_CCH];
    if (!RcfCreatePrinterFolder(ctx) || !RcfGetPrinterFolder(folder, ctx) || !RcfGetCopyIniPath(copyIni, ctx))
        return 0;
    for (const RcfFetchedFileRow& row : kFetchedFiles)
        if (!RemotePath(remote, link, row.file) || !FetchInto(link, folder, remote, row.file)) return 0;
    std::u16string_view iniName = FileNamePart(copyIni);
    WCHAR name[RCF_PATH_CCH];
    if (!Join(name, {iniName}) || !RemotePath(remote, link, name) || !FetchInto(link, folder, remote, iniName))
        return 0;
    if (!FetchListed(link, copyIni, folder, true) || !FetchListed(link, copyIni, folder, false)) return 0;
    return 1;
}

int LoadServerItems(RcfLink* link, SettingsContext* ctx) {
    PrsLoadItems(ctx->printer, ctx, 2, PRS_MODE_FROM_SERVER, &link->prs);
    WriteDword(ctx->printer, kPresetRefresh, 1);
    CmnIniWriteString(CmnGetPrinterName(ctx), kPresetRefresh, u"1", CmnGetSettingsIniPath(ctx));
    return 1;
}

int ConnectAndFetch(SettingsContext* ctx) {
    Session session(ctx, false);
    if (!session.Open()) return 0;
    RcfLink* link = session.Link();
    bool clearOnly = false;
    if (!session.TakeServedType(&clearOnly)) return 0;
    LPCWSTR printer = CmnGetPrinterName(ctx);
    if (link->TolSaveInformationClear(printer, link->serverType) != 0 || clearOnly) return 0;
    if (!session.ConnectEx()) return 0;
    if (link->TolClientOSType(link->prs.connection, link->serverType, &link->remoteOs) != 0) return 0;
    if (!FetchServerFiles(link, ctx)) return 0;
    LoadServerItems(link, ctx);
    if (session.Disconnect() != 0) return 0;
    WCHAR module[RCF_PATH_CCH], uiName[RCF_PATH_CCH];
    if (!InstGetUiModuleFileName(uiName, RCF_PATH_CCH, ctx) ||
        !Join(module, {View(CmnGetDriverDir(ctx)), View(uiName)}))
        return 0;
    if (link->TolSetDevmode(link->serverType, printer, module, "DrvConvertDevMode", 0, 0) != 0) return 0;
    WCHAR copyIni[RCF_PATH_CCH];
    if (!RcfGetCopyIniPath(copyIni, ctx)) return 0;
    CmnIniWriteString(kNeptoSection, kNeptoFlag, u"1", copyIni);
    return 1;
}

// One value copied from a section of one INI file to a section of another; an empty
// value is skipped when asked.
void CopyValue(LPCWSTR from, LPCWSTR fromSection, LPCWSTR to, LPCWSTR toSection, LPCWSTR key, bool skipEmpty = false) {
    WCHAR value[kValueCch];
    CmnIniGetString(fromSection, key, u"", value, kValueCch, from);
    if (skipEmpty && !value[0]) return;
    CmnIniWriteString(toSection, key, value, to);
}

// A user list (paper sizes or stamps): its count of section S and each entry's section
// with "QstVersion" and the keys of its items.
void CopyUserList(LPCWSTR from, LPCWSTR to, LPCWSTR countKey, DWORD limit, const WORD* items, size_t itemCount,
                  void (*sectionName)(LPWSTR, DWORD, SettingsContext*), SettingsContext* ctx) {
    LPCWSTR language = CmnGetUiLanguageCode(ctx);
    CopyValue(from, language, to, language, countKey);
    DWORD count = std::min<DWORD>(CmnIniGetInt(language, countKey, 0, from), limit);
    WCHAR section[64];
    for (DWORD n = 0; n < count; ++n) {
        sectionName(section, n, ctx);
        CopyValue(from, section, to, section, u"QstVersion", true);
        for (size_t i = 0; i < itemCount; ++i)
            if (LPCWSTR key = StgGetItemKeyName(ctx, items[i])) CopyValue(from, section, to, section, key);
    }
}

// An index list (presets or qualities) of section R of the copy into the printer's
// section, each file moved into the common settings folder; an entry without a folder
// part or with an unfit name ends the list.
void CopyIndexList(LPCWSTR from, LPCWSTR to, LPCWSTR remoteSection, bool presets, SettingsContext* ctx) {
    LPCWSTR section = CmnGetPrinterName(ctx);
    LPCWSTR countKey = presets ? u"Count" : u"QualityCount";
    CopyValue(from, remoteSection, to, section, countKey);
    DWORD count = IndexCount(remoteSection, presets, from);
    WCHAR common[RCF_PATH_CCH], key[64], suffixed[80], value[kValueCch], local[RCF_PATH_CCH];
    if (!CmnGetCommonSettingsFolder(common, RCF_PATH_CCH, ctx)) return;
    for (DWORD k = 0; k < count; ++k) {
        IndexKey(key, k, presets);
        CmnIniGetString(remoteSection, key, u"", value, kValueCch, from);
        std::u16string_view name = FileNamePart(value);
        if (name.empty() || !Join(local, {name}) || !RcfIsUsableFileName(local) ||
            !Join(local, {View(common), u"\\", name}))
            break;
        CmnIniWriteString(section, key, local, to);
        for (LPCWSTR suffix : {u"Name", u"Comment"}) {
            if (!presets && suffix[0] == u'C') continue;
            if (!Join(suffixed, {View(key), View(suffix)})) continue;
            CopyValue(from, remoteSection, to, section, suffixed);
        }
    }
}

// Each entry's fetched copy loaded under the served printer's section and saved into
// the entry's local file.
void SaveFetchedEntries(LPCWSTR folder, LPCWSTR remotePrinter, bool presets, SettingsContext* ctx) {
    LPCWSTR section = CmnGetPrinterName(ctx);
    LPCWSTR settingsIni = CmnGetSettingsIniPath(ctx);
    int count = presets ? PrsGetPresetCount(ctx) : PrsGetQualityCount(ctx);
    WCHAR key[64], value[kValueCch], fetched[RCF_PATH_CCH];
    StgPushHistory(ctx);
    for (int k = 0; k < count; ++k) {
        IndexKey(key, DWORD(k), presets);
        CmnIniGetString(section, key, u"", value, kValueCch, settingsIni);
        std::u16string_view name = FileNamePart(value);
        if (name.empty() || !Join(fetched, {View(folder), u"\\", name})) continue;
        {
            PrinterNameFor remote(ctx, remotePrinter);
            PrsLoadSettingsIni(ctx->printer, fetched, presets ? (PRS_QUIET | PRS_PRESET) : PRS_QUALITY, ctx);
        }
        if (presets)
            InstGetListRewrites().savePresetEntryByIndex(ctx, k);
        else
            PrsSaveQualityListByIndex(ctx, k);
    }
    StgPopHistory(ctx, 1);
}

// The printer folder, or the legacy refresh's folder "vdlx" of the common settings
// folder (shared by the printers: its files are imported at once).
DWORD FolderOf(LPWSTR buffer, SettingsContext* ctx, bool legacy) {
    WCHAR common[RCF_PATH_CCH];
    LPCWSTR name = ctx && ctx->state ? CmnGetPrinterName(ctx) : nullptr;
    if (!buffer || !name) return 0;
    buffer[0] = 0;
    if (!CmnGetCommonSettingsFolderForPrinter(common, RCF_PATH_CCH, ctx->printer)) return 0;
    if (legacy) return Join(buffer, {View(common), u"\\", kLegacyFolder});
    WCHAR cleaned[STG_PRINTER_NAME_CCH];
    lstrcpynW(cleaned, name, STG_PRINTER_NAME_CCH);
    // A name too long to clean, or one that cannot name a folder, is refused, never
    // used as it stands.
    LPCWSTR why = nullptr;
    if (!InstMakeSafeFileName(cleaned, CMN_PATH_CCH, &why)) {
        InstReportUnsafeName(name, why);
        return 0;
    }
    return Join(buffer, {View(common), u"\\", View(cleaned)});
}

int CreateFolder(SettingsContext* ctx, bool legacy) {
    WCHAR folder[RCF_PATH_CCH];
    if (!ctx || !InstEnsureCommonFolder(ctx) || !FolderOf(folder, ctx, legacy)) return 0;
    return InstCreateDirectory(folder);
}

}  // namespace

void RcfSetStampCheck(RcfStampCheckFn check) { g_stampCheck = check ? check : DefaultStampCheck; }

int RcfLoadModule(RcfLink* link, SettingsContext* ctx) { return Load(link, ctx, false); }

int RcfLoadModuleLegacy(RcfLink* link, SettingsContext* ctx) { return Load(link, ctx, true); }

void RcfUnloadModule(RcfLink* link) {
    if (!link || !link->module) return;
    FreeLibrary(link->module);
    link->module = nullptr;
}

int RcfIsAvailable(SettingsContext* ctx) {
    return ctx && CmnIsTerminalServer(ctx->printer) && BidRemoteComponentPresent(ctx) ? 1 : 0;
}

int RcfCleanFileName(LPWSTR name, DWORD limit) { return InstMakeSafeFileName(name, limit, nullptr); }

int RcfIsUsableFileName(LPCWSTR name) {
    // Usable as it stands: a name that would need cleaning is none of the server's.
    WCHAR safe[RCF_PATH_CCH];
    if (!name || lstrlenW(name) >= int(RCF_PATH_CCH)) return 0;
    lstrcpynW(safe, name, RCF_PATH_CCH);
    return InstMakeSafeFileName(safe, RCF_PATH_CCH, nullptr) && lstrcmpW(safe, name) == 0 ? 1 : 0;
}

DWORD RcfGetPrinterFolder(LPWSTR buffer, SettingsContext* ctx) { return FolderOf(buffer, ctx, false); }

DWORD RcfGetLegacyFolder(LPWSTR buffer, SettingsContext* ctx) { return FolderOf(buffer, ctx, true); }

int RcfCreatePrinterFolder(SettingsContext* ctx) { return CreateFolder(ctx, false); }

int RcfCreateLegacyFolder(SettingsContext* ctx) { return CreateFolder(ctx, true); }

DWORD RcfGetCopyIniPath(LPWSTR buffer, SettingsContext* ctx) {
    WCHAR folder[RCF_PATH_CCH];
    if (!RcfGetPrinterFolder(folder, ctx)) return 0;
    std::u16string_view name = FileNamePart(CmnGetSettingsIniPath(ctx));
    if (name.empty()) return 0;
    return Join(buffer, {View(folder), u"\\", name});
}

namespace {

// A local path with "%SYSTEMDRIVE%" in front made the system drive's; false when it
// does not fit.
bool ExpandLocalPath(LPCWSTR localPath, LPWSTR path) {
    constexpr std::u16string_view kDriveVariable = u"%SYSTEMDRIVE%";
    if (!StartsWithNoCase(localPath, kDriveVariable)) return Join(path, {View(localPath)}) != 0;
    WCHAR windows[RCF_PATH_CCH];
    return GetSystemWindowsDirectoryW(windows, RCF_PATH_CCH) >= 2 &&
           Join(path, {View(windows).substr(0, 2), View(localPath).substr(kDriveVariable.size())});
}

}  // namespace

int RcfCreateEmptyLocalFile(LPCWSTR localPath) {
    WCHAR path[RCF_PATH_CCH];
    CmnFolderHold hold;
    if (!ExpandLocalPath(localPath, path) || !CmnHoldFolderOf(path, &hold)) return 0;
    // The empty file replaces the copy judged earlier, which the replacement lets go of.
    return CmnWriteWholeFile(path, nullptr, 0) ? 1 : 0;
}

int RcfFetchFile(RcfLink* link, LPCWSTR remotePath, LPCWSTR localPath, LPCWSTR fileName) {
    if (!link || !remotePath || !localPath || !fileName) return 0;
    // The remote-configuration module copies into the folder held.
    WCHAR local[RCF_PATH_CCH];
    CmnFolderHold hold;
    if (!ExpandLocalPath(localPath, local) || !CmnHoldFolderOf(local, &hold)) return 0;
    if (!ToAnsi(link->remotePathA, remotePath) || !ToAnsi(link->localPathA, localPath)) return 0;
    LPCSTR printer = StartsWithNoCase(remotePath, u"%Driver%") ? link->prs.serverPrinterA : nullptr;
    DWORD size = 0;
    if (link->TolRegFileGetSize(link->prs.connection, link->serverType, link->remotePathA, 1, printer, &size) != 0)
        return 0;
    if (size != 0) {
        // The module replaces the local copy, which a judgement earlier may hold open.
        CmnLetGoOfFile(local);
        return link->TolGetDataFile(link->prs.connection, link->serverType, link->remotePathA, link->localPathA,
                                    nullptr, nullptr, size) == 0
                   ? 1
                   : 0;
    }
    // An empty remote file is an empty local one: an older copy must not pass for it.
    return RcfCreateEmptyLocalFile(localPath);
}

int RcfApplyServerSettings(RcfLink* link, SettingsContext* ctx) {
    if (!link || !ctx || !ctx->state) return 0;
    LPCWSTR settingsIni = CmnGetSettingsIniPath(ctx);
    WCHAR common[RCF_PATH_CCH], shared[RCF_PATH_CCH], copyIni[RCF_PATH_CCH], folder[RCF_PATH_CCH];
    if (!settingsIni || !CmnGetCommonSettingsFolder(common, RCF_PATH_CCH, ctx) ||
        !Join(shared, {View(common), u"\\", FileNamePart(settingsIni)}) || !RcfGetCopyIniPath(copyIni, ctx) ||
        !RcfGetPrinterFolder(folder, ctx))
        return 0;
    // The shared settings INI is every user's: only a per-user one takes the server's.
    if (lstrcmpiW(settingsIni, shared) == 0) return 0;
    // The user's folder may not be there yet: the settings must not be lost to it.
    std::u16string_view own = View(settingsIni);
    if (!Join(folder, {own.substr(0, own.rfind(u'\\'))}) || !InstCreateDirectory(folder) ||
        !RcfGetPrinterFolder(folder, ctx))
        return 0;
    CopyUserList(copyIni, settingsIni, u"FreeSizeCount", PRS_FREE_SIZE_COUNT, kFreeSizeItems,
                 std::size(kFreeSizeItems), PrsFormatFreeSizeSection, ctx);
    CopyUserList(copyIni, settingsIni, u"StampCount", kStampLimit, kStampItems, std::size(kStampItems),
                 PrsFormatStampSection, ctx);
    LPCWSTR remote = link->prs.serverPrinterW;
    CopyIndexList(copyIni, settingsIni, remote, true, ctx);
    CopyIndexList(copyIni, settingsIni, remote, false, ctx);
    SaveFetchedEntries(folder, remote, true, ctx);
    SaveFetchedEntries(folder, remote, false, ctx);
    return 1;
}

int RcfImportFetchedFiles(RcfLink* link, SettingsContext* ctx) {
    WCHAR folder[RCF_PATH_CCH], path[RCF_PATH_CCH];
    if (!link || !RcfGetPrinterFolder(folder, ctx)) return 0;
    for (const RcfFetchedFileRow& row : kFetchedFiles)
        if (!Join(path, {View(folder), u"\\", View(row.file)}) || !row.import(path, &link->prs, ctx)) return 0;
    return 1;
}

int RcfDispatchRefresh(DWORD feature, DWORD, SettingsContext* ctx) {
    if ((feature != 0 && feature != 7) || !StgIsGlobalFeatureOn(int(feature))) return 0;
    return feature == 7 ? RcfRefresh(ctx) : RcfRefreshLegacy(ctx);
}

int RcfRefresh(SettingsContext* ctx) {
    int state = BidRemoteLinkState(ctx);
    if (state == 0) return 0;
    if (state == 1) return 1;
    if (!ConnectAndFetch(ctx)) return 0;
    WriteDword(ctx->printer, kNeptoConnection, 1);
    WriteDword(ctx->printer, kNeptoIni, 1);
    return 1;
}

int RcfRefreshLegacy(SettingsContext* ctx) {
    int state = BidRemoteLinkState(ctx);
    if (state == 0) return 0;
    if (state == 1) return 1;
    int result = 0;
    {
        Session session(ctx, true);
        if (!session.Open()) return 0;
        RcfLink* link = session.Link();
        bool clearOnly = false;
        if (!session.TakeServedType(&clearOnly)) return 0;
        if (link->TolSaveInformationClear(CmnGetPrinterName(ctx), link->serverType) != 0 || clearOnly) return 0;
        if (link->TolPrintConfigConnect(link->serverType, &link->prs.connection, link->connectionData) != 0 ||
            link->TolClientOSType(link->prs.connection, link->serverType, &link->remoteOs) != 0 ||
            !RcfCreateLegacyFolder(ctx))
            return 0;
        WCHAR folder[RCF_PATH_CCH], remote[RCF_PATH_CCH];
        if (!RcfGetLegacyFolder(folder, ctx)) return 0;
        for (const RcfFetchedFileRow& row : kFetchedFiles)
            if (!RemotePath(remote, link, row.file) || !FetchInto(link, folder, remote, row.file)) return 0;
        LoadServerItems(link, ctx);
        session.Disconnect();
        WCHAR path[RCF_PATH_CCH];
        result = 1;
        for (const RcfFetchedFileRow& row : kFetchedFiles)
            if (!Join(path, {View(folder), u"\\", View(row.file)}) || !row.import(path, &link->prs, ctx)) result = 0;
    }
    if (result) WriteDword(ctx->printer, kNeptoConnection, 1);
    return result;
}

int RcfSyncServerFiles(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    DWORD code = 0;
    int current = g_stampCheck(ctx->printer, &code);
    if (!(current == 1 && (code == 0 || (code == 1 && InstUpdateInstallState(ctx->printer, 0, nullptr) == 1))))
        return 0;
    if (BidRemoteLinkState(ctx) != 1) return 0;
    DWORD fetched = 0;
    if (!ReadDword(ctx->printer, kNeptoIni, &fetched) || fetched != 1) return 0;
    Session session(ctx, false);
    if (!session.Open()) return 0;
    session.TakeAnsiName();
    WCHAR copyIni[RCF_PATH_CCH];
    if (!RcfGetCopyIniPath(copyIni, ctx) || CmnIniGetInt(kNeptoSection, kNeptoFlag, 0, copyIni) != 1) return 0;
    if (!RcfApplyServerSettings(session.Link(), ctx)) return 0;
    RcfImportFetchedFiles(session.Link(), ctx);
    WriteDword(ctx->printer, kNeptoIni, 2);
    CmnIniWriteString(kNeptoSection, kNeptoFlag, u"2", copyIni);
    return 1;
}

int RcfFetchServerDevmode(SettingsContext* ctx, void* buffer, BYTE* serverType) {
    if (!buffer || !RcfIsAvailable(ctx)) return 0;
    Session session(ctx, false);
    if (!session.Open()) return 0;
    if (serverType) *serverType = session.Type();
    if (session.Type() != kTypeServed) return 0;
    session.TakeAnsiName();
    RcfLink* link = session.Link();
    if (!session.ConnectEx()) return 0;
    DWORD size = 0;
    if (link->TolDevmodeSize(link->prs.connection, link->serverType, link->prs.serverPrinterA, &size) != 0 ||
        size != DmGetDevmodeSize())
        return 0;
    return link->TolDevmode(link->prs.connection, link->serverType, link->prs.serverPrinterA, size,
                            static_cast<BYTE*>(buffer)) == 0
               ? 1
               : 0;
}

int RcfClearServerInformation(SettingsContext* ctx) {
    Session session(ctx, false);
    if (!session.Open()) return 0;
    RcfLink* link = session.Link();
    bool clearOnly = false;
    if (!session.TakeServedType(&clearOnly)) return 0;
    return link->TolSaveInformationClear(CmnGetPrinterName(ctx), link->serverType) == 0 && !clearOnly ? 1 : 0;
}
