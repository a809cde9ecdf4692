// The settings folders (common, per user, served printers) and the files of a
// printer: its settings INI, model INI, driver folder and UI resource module.
// Paths are built in fixed storage or in the caller's buffer: nothing here
// allocates.
#include "common/settings/settings.h"
#include "common/system/cmn_call.h"
#include "common/system/system_internal.h"

namespace {

constexpr std::u16string_view kSettingsFolderName = u"_vdlx";

DWORD Answer(LPWSTR buffer, DWORD capacity, std::u16string_view text) {
    return cmn::CopyFits(buffer, capacity, text) ? DWORD(text.size()) : 0;
}

// A settings folder worked out (length characters of buffer): noted as one of the
// driver's folders, whose files are read only judged. Answers the length.
DWORD Noted(LPCWSTR buffer, DWORD length) {
    if (length) CmnNoteDriverFolder(std::u16string_view(buffer, length));
    return length;
}

// The length of what the writer put into the buffer, 0 when it did not fit.
DWORD Written(LPWSTR buffer, cmn::PathWriter& writer) { return writer.Finish() ? DWORD(cmn::Len(buffer)) : 0; }

// The common settings root: the served printer's own folder, else the driver's
// registry value, else "_vdlx" on the system drive.
DWORD WorkOutCommonFolder(LPWSTR buffer, DWORD capacity, HANDLE printer, bool served) {
    if (!buffer || capacity == 0) return 0;
    if (served && CmnGetPrinterDataFolder(printer, u"_VDLXDirectoryClient", buffer, capacity) == 1 && buffer[0]) {
        return DWORD(cmn::Len(buffer));
    }
    WCHAR value[CMN_PATH_CCH + 1] = {};
    if (CmnRegReadDrvValue(u"_VDLXDirectory", value, CMN_PATH_CCH * sizeof(WCHAR)) && value[0]) {
        return Answer(buffer, capacity, value);
    }
    cmn::Path system = cmn::SystemDir();
    if (system.length < 3) {
        cmn::Clear(buffer, capacity);
        return 0;
    }
    return Written(buffer, cmn::PathWriter(buffer, capacity).Add(system.View().substr(0, 3)).Add(kSettingsFolderName));
}

DWORD CommonFolder(LPWSTR buffer, DWORD capacity, HANDLE printer, bool served) {
    return Noted(buffer, WorkOutCommonFolder(buffer, capacity, printer, served));
}

SettingsState* StateOf(SettingsContext* ctx) { return ctx ? ctx->state : nullptr; }

bool UsesUserFolder(SettingsContext* ctx) {
    SettingsState* state = StateOf(ctx);
    return CmnIsTerminalServerCached(cmn::PrinterOf(ctx)) && !(state && (state->mode & STG_MODE_CONVERSION));
}

}  // namespace

DWORD CmnGetSystemDir(LPWSTR buffer, DWORD capacity, SettingsContext*) {
    return Answer(buffer, capacity, cmn::SystemDir().View());
}

DWORD CmnGetSettingsFolder(LPWSTR buffer, DWORD capacity, SettingsContext* ctx) {
    if (!CmnIsNt5OrLater()) return Noted(buffer, CmnGetSystemDir(buffer, capacity, ctx));
    return CmnGetCommonSettingsFolder(buffer, capacity, ctx);
}

DWORD CmnGetSettingsFolderForPrinter(LPWSTR buffer, DWORD capacity, HANDLE printer) {
    if (!CmnIsNt5OrLater()) return Noted(buffer, CmnGetSystemDir(buffer, capacity, nullptr));
    return CmnGetCommonSettingsFolderForPrinter(buffer, capacity, printer);
}

DWORD CmnGetCommonSettingsFolder(LPWSTR buffer, DWORD capacity, SettingsContext* ctx) {
    return CommonFolder(buffer, capacity, cmn::PrinterOf(ctx), ctx && StgIsServedPrinter(ctx));
}

DWORD CmnGetCommonSettingsFolderForPrinter(LPWSTR buffer, DWORD capacity, HANDLE printer) {
    return CommonFolder(buffer, capacity, printer, printer && StgIsServedPrinterHandle(printer));
}

// The per-user folder: LocalAppDataLow on Vista and later, the profile folder on
// NT 5. Older systems have none here.
DWORD CmnGetUserSettingsFolder(LPWSTR buffer, DWORD capacity) {
    if (!buffer || capacity == 0) return 0;
    WCHAR base[CMN_PATH_CCH] = {};
    bool found = false;
    if (CmnIsVistaOrLater()) {
        found = CmnGetLocalAppDataLowDir(base, CMN_PATH_CCH) != FALSE;
    } else if (CmnIsNt5OrLater()) {
        found = CmnGetUserProfileDir(base, CMN_PATH_CCH) != FALSE;
    }
    if (!found || !base[0]) {
        cmn::Clear(buffer, capacity);
        return 0;
    }
    cmn::PathWriter writer(buffer, capacity);
    return Noted(buffer, Written(buffer, writer.Join(cmn::View(base), kSettingsFolderName)));
}

DWORD CmnGetUserSettingsFolderCtx(LPWSTR buffer, DWORD capacity, SettingsContext* ctx) {
    SettingsState* state = StateOf(ctx);
    if (state && state->settingsIniPath[0] && state->settingsIniPath[1] == u':') {
        std::u16string_view path = cmn::View(state->settingsIniPath);
        size_t slash = path.rfind(u'\\');
        if (slash != std::u16string_view::npos) return Noted(buffer, Answer(buffer, capacity, path.substr(0, slash)));
    }
    return CmnGetUserSettingsFolder(buffer, capacity);
}

BOOL CmnGetUserProfileDir(LPWSTR buffer, DWORD capacity) {
    if (!buffer || capacity == 0) return FALSE;
    HMODULE module = LoadLibraryW(u"UserEnv.dll");
    if (!module) return FALSE;
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        token = nullptr;
        if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            token = nullptr;
        }
    }
    BOOL found = FALSE;
    auto query = cmn::ProcAs<PFN_GetUserProfileDirectoryW>(module, "GetUserProfileDirectoryW");
    if (token && query) {
        DWORD size = capacity;
        found = query(token, buffer, &size);
    }
    if (token) CloseHandle(token);
    FreeLibrary(module);
    return found ? TRUE : FALSE;
}

BOOL CmnGetLocalAppDataLowDir(LPWSTR buffer, DWORD capacity) {
    if (!buffer) return FALSE;
    HMODULE shell = LoadLibraryW(u"shell32.dll");
    HMODULE ole = LoadLibraryW(u"ole32.dll");
    BOOL found = FALSE;
    auto knownFolder =
        shell ? cmn::ProcAs<PFN_SHGetKnownFolderPath>(shell, "SHGetKnownFolderPath") : nullptr;
    auto taskFree = ole ? cmn::ProcAs<PFN_CoTaskMemFree>(ole, "CoTaskMemFree") : nullptr;
    if (knownFolder && taskFree) {
        PWSTR path = nullptr;
        if (knownFolder(FOLDERID_LocalAppDataLow, 0, nullptr, &path) == S_OK && path) {
            found = cmn::CopyFits(buffer, capacity, path) ? TRUE : FALSE;
        }
        if (path) taskFree(path);
    }
    if (ole) FreeLibrary(ole);
    if (shell) FreeLibrary(shell);
    return found;
}

// ---- Names and files of the context's printer ----

namespace {

// Fills the state's name caches from the spooler when one is still empty.
void FetchNames(SettingsContext* ctx) {
    void* info = StgGetPrinterInfo(ctx->printer, 2);
    if (!info) return;
    StgCachePrinterInfo(info, ctx);
    StgFree(info);
}

}  // namespace

LPWSTR CmnGetPrinterName(SettingsContext* ctx) {
    SettingsState* state = StateOf(ctx);
    if (!state) return nullptr;
    if (!state->printerName[0]) FetchNames(ctx);
    return state->printerName;
}

LPWSTR CmnGetDriverName(SettingsContext* ctx) {
    SettingsState* state = StateOf(ctx);
    if (!state) return nullptr;
    if (!state->driverName[0]) FetchNames(ctx);
    if (!state->driverName[0]) {
        LPCWSTR fallback = StgGetFallbackDriverName(ctx);
        for (int i = 0; fallback && fallback[i] && i + 1 < STG_DRIVER_NAME_CCH; ++i) state->driverName[i] = fallback[i];
    }
    return state->driverName;
}

namespace {

LPWSTR IntoLanguageCode(SettingsContext* ctx, LPCWSTR code) {
    SettingsState* state = StateOf(ctx);
    if (!state) return nullptr;
    state->languageCode[0] = code && code[0] ? code[0] : 0;
    state->languageCode[1] = code && code[0] ? code[1] : 0;
    state->languageCode[2] = 0;
    return state->languageCode;
}

}  // namespace

LPWSTR CmnGetUiLanguageCode(SettingsContext* ctx) { return IntoLanguageCode(ctx, StgGetItemLanguageCode(ctx)); }

LPWSTR CmnGetHelpLanguageCode(SettingsContext* ctx) {
    return IntoLanguageCode(ctx, StgGetResourceLanguageCode(ctx));
}

namespace {

// The settings INI path of the context of the innermost driver-API call under way
// on this thread, once worked out. The path is made of the model's INI name, the
// open mode, the terminal-server and served-printer answers, the folder values of
// the printer data and of the driver's registry key, the per-user folder (the stored
// path once known) and the system folder: no code that runs inside a call writes
// any of them, so the path holds to the end of the outermost call of the context.
// Forgotten whenever a call of another context begins or ends into one, and when
// the outermost call ends.
constexpr int kMostNestedCalls = 8;

struct CallPath {
    int depth;
    SettingsContext* contexts[kMostNestedCalls];  // of the calls under way, outermost first
    SettingsContext* ctx;                         // the one the path is kept for
    bool known;
    WCHAR path[CMN_PATH_CCH];
};
thread_local CallPath t_callPath;

LPWSTR WorkOutSettingsIniPath(SettingsContext* ctx, SettingsState* state);

}  // namespace

void CmnBeginApiCall(SettingsContext* ctx) {
    CallPath& call = t_callPath;
    bool inner = call.depth > 0 && call.ctx == ctx;
    if (call.depth < kMostNestedCalls) call.contexts[call.depth] = ctx;
    ++call.depth;
    // A call inside a call of the same context shares the path of the outer call;
    // deeper calls than the record holds keep nothing.
    if (inner && call.depth <= kMostNestedCalls) return;
    call.ctx = call.depth <= kMostNestedCalls ? ctx : nullptr;
    call.known = false;
}

void CmnEndApiCall(void) {
    CallPath& call = t_callPath;
    if (call.depth == 0) return;
    --call.depth;
    SettingsContext* back =
        call.depth > 0 && call.depth <= kMostNestedCalls ? call.contexts[call.depth - 1] : nullptr;
    if (back == call.ctx) return;
    call.ctx = back;
    call.known = false;
}

LPWSTR CmnGetSettingsIniPath(SettingsContext* ctx) {
    SettingsState* state = StateOf(ctx);
    if (!state) return nullptr;
    CallPath& call = t_callPath;
    bool kept = call.depth > 0 && call.ctx == ctx;
    if (kept && call.known) {
        cmn::CopyFits(state->settingsIniPath, CMN_PATH_CCH, call.path);
        return state->settingsIniPath;
    }
    LPWSTR field = WorkOutSettingsIniPath(ctx, state);
    if (kept) call.known = cmn::CopyFits(call.path, CMN_PATH_CCH, field);
    return field;
}

namespace {

LPWSTR WorkOutSettingsIniPath(SettingsContext* ctx, SettingsState* state) {
    LPCWSTR iniName = StgGetDriverIniName(ctx);
    if (!iniName) iniName = u"";
    LPWSTR field = state->settingsIniPath;
    if (iniName[0] && iniName[1] == u':') {
        // The model names the settings INI where it is: its folder is a settings folder.
        if (cmn::CopyFits(field, CMN_PATH_CCH, iniName)) Noted(field, DWORD(CmnGetFileNamePart(field) - field));
        return field;
    }
    // The per-user folder on a terminal server is worked out once: afterwards it is
    // read back from the stored path.
    WCHAR folder[CMN_PATH_CCH] = {};
    DWORD n = 0;
    if (UsesUserFolder(ctx)) n = CmnGetUserSettingsFolderCtx(folder, CMN_PATH_CCH, ctx);
    if (n == 0) n = CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx);
    if (n == 0) {
        field[0] = 0;
        return field;
    }
    cmn::PathWriter(field, CMN_PATH_CCH).Join(std::u16string_view(folder, n), cmn::View(iniName)).Finish();
    return field;
}

}  // namespace

BOOL CmnGetIniFileNameForApi(LPWSTR dst, DWORD capacity, int mode, HANDLE printer) {
    if (!dst || capacity == 0) return FALSE;
    WCHAR folder[CMN_PATH_CCH] = {};
    DWORD n = mode == 1 ? CmnGetUserSettingsFolder(folder, CMN_PATH_CCH)
                        : CmnGetSettingsFolderForPrinter(folder, CMN_PATH_CCH, printer);
    if (n == 0) {
        dst[0] = 0;
        return FALSE;
    }
    LPCWSTR iniName = StgGetDriverIniName(nullptr);
    bool fits = cmn::PathWriter(dst, capacity).Join(std::u16string_view(folder, n), cmn::View(iniName)).Finish();
    return fits ? TRUE : FALSE;
}

namespace {

// The printer's driver folder, else the system's folder of 64-bit version-3 drivers,
// with a trailing "\" into dst; false (dst emptied) when it is unknown or does not fit.
bool DriverDirInto(LPWSTR dst, DWORD capacity, HANDLE printer) {
    cmn::Path folder = cmn::DriverFolderOf(printer);
    if (!folder.Empty() || folder.tooLong) {
        return cmn::PathWriter(dst, capacity).Add(folder.View()).Finish() && !folder.tooLong;
    }
    cmn::Path system = cmn::SystemDir();
    if (system.Empty()) {
        cmn::Clear(dst, capacity);
        return false;
    }
    return cmn::PathWriter(dst, capacity).Add(system.View()).Add(u"\\spool\\drivers\\x64\\3\\").Finish();
}

}  // namespace

LPWSTR CmnGetDriverDir(SettingsContext* ctx) {
    SettingsState* state = StateOf(ctx);
    if (!state) return nullptr;
    DriverDirInto(state->driverDir, CMN_PATH_CCH, ctx->printer);
    return state->driverDir;
}

LPWSTR CmnGetDriverDirForPrinter(HANDLE printer, LPWSTR dst, DWORD capacity) {
    if (!dst) return nullptr;
    if (capacity) DriverDirInto(dst, capacity, printer);
    return dst;
}

LPWSTR CmnGetDriverFilePath(SettingsContext* ctx, LPCWSTR fileName) {
    LPWSTR dir = CmnGetDriverDir(ctx);
    if (!dir) return nullptr;
    if (dir[0]) cmn::PathWriter(dir, CMN_PATH_CCH, DWORD(cmn::Len(dir))).Add(cmn::View(fileName)).Finish();
    return dir;
}

LPWSTR CmnGetModelIniPath(SettingsContext* ctx) {
    SettingsState* state = StateOf(ctx);
    if (!state) return nullptr;
    LPCWSTR name = StgGetModelIniName(ctx);
    if (!name) name = u"";
    LPWSTR field = state->modelIniPath;
    if (name[0] && name[1] == u':') {
        cmn::CopyFits(field, CMN_PATH_CCH, name);
    } else if (DriverDirInto(field, CMN_PATH_CCH, ctx->printer)) {
        cmn::PathWriter(field, CMN_PATH_CCH, DWORD(cmn::Len(field))).Add(name).Finish();
    }
    return field;
}

// The driver folder and the model's UI resource module, whose two letters in front of
// the extension name the display language ("...JP.DLL").
LPWSTR CmnGetUiResourcePath(SettingsContext* ctx) {
    LPWSTR dir = CmnGetDriverDir(ctx);
    if (!dir) return nullptr;
    LPCWSTR module = MdlGetUiResDllName(ctx);
    if (!module || !dir[0]) {
        dir[0] = 0;
        return dir;
    }
    DWORD at = DWORD(cmn::Len(dir));
    if (!cmn::PathWriter(dir, CMN_PATH_CCH, at).Add(module).Finish()) return dir;
    size_t dot = cmn::View(module).rfind(u'.');
    LPCWSTR code = StgGetItemLanguageCode(ctx);
    if (dot != std::u16string_view::npos && dot >= 2 && code && code[0] && code[1]) {
        dir[at + dot - 2] = code[0];
        dir[at + dot - 1] = code[1];
    }
    return dir;
}

BOOL CmnIsJapaneseUiResource(SettingsContext* ctx) {
    LPCWSTR path = CmnGetUiResourcePath(ctx);
    int length = cmn::Len(path);
    if (length < 6) return FALSE;
    WCHAR j = path[length - 6], p = path[length - 5];
    return (j == u'J' || j == u'j') && (p == u'P' || p == u'p');
}

BOOL CmnBuildQsrPath(LPWSTR dst, LPCWSTR name, DWORD capacity, SettingsContext* ctx) {
    if (!dst || !name || capacity == 0) return FALSE;
    WCHAR folder[CMN_PATH_CCH] = {};
    DWORD n = UsesUserFolder(ctx) ? CmnGetUserSettingsFolderCtx(folder, CMN_PATH_CCH, ctx)
                                  : CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx);
    if (n == 0) {
        dst[0] = 0;
        return FALSE;
    }
    // Joined in a copy first: name may lie in dst.
    WCHAR path[CMN_PATH_CCH];
    std::u16string_view file = cmn::View(CmnGetFileNamePart(name));
    if (!cmn::PathWriter(path, CMN_PATH_CCH).Join(std::u16string_view(folder, n), file).Finish()) {
        dst[0] = 0;
        return FALSE;
    }
    return CmnChangeExtension(dst, path, u"qsr", capacity);
}
