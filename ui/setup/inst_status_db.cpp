// Registration of the printer's models in the device-status database "hovik.ini" of the
// system folder: per model the module a status monitor loads ("LoadDll"), the module
// with the model's status data ("ResDll") and a version ("Version").
#include "ui/setup/inst_packages.h"
#include "ui/setup/ui_build.h"

namespace {

constexpr DWORD kValueCch = 260;
constexpr char16_t kStatusDbFile[] = u"hovik.ini";

// The device-status data library's file name that every registration writes; empty
// when the model record names none.
LPCWSTR StatusModule(SettingsContext* ctx) {
    LPCWSTR name = ctx && ctx->modelRecord ? ctx->modelRecord->auxModule3 : nullptr;
    return name ? name : u"";
}

bool StatusDbPath(LPWSTR path) {
    CmnBuildSystemPath(path, kValueCch, kStatusDbFile);
    return path[0] != 0;
}

// A module name as it would be registered: a status monitor loads only a bare file
// name, so anything else stays empty.
void KeepBareName(LPWSTR name) {
    if (!InstIsBareFileName(name)) name[0] = 0;
}

// The model name of a "Models" section for the driver into the settings state, leading
// blanks skipped; null when there is none.
LPCWSTR ReadModelName(SettingsContext* ctx, LPCWSTR section) {
    LPWSTR name = ctx->state->modelName;
    name[0] = 0;
    LPCWSTR driver = CmnGetDriverName(ctx);
    LPCWSTR ini = CmnGetModelIniPath(ctx);
    if (!driver || !ini || !ini[0]) return nullptr;
    WCHAR read[STG_MODEL_NAME_CCH];
    CmnIniGetString(section, driver, u"", read, STG_MODEL_NAME_CCH, ini);
    LPCWSTR start = read;
    while (*start == u' ' || *start == u'\t') ++start;
    lstrcpynW(name, start, STG_MODEL_NAME_CCH);
    return name[0] ? name : nullptr;
}

LPCWSTR ReadListModel(SettingsContext* ctx, int n) {
    WCHAR section[24];
    wsprintfW(section, u"Models%d", n);
    return ReadModelName(ctx, section);
}

// What a registration writes for the current model: the installer's module and
// version, and the status-data module (from the model INI for a model of the list).
struct StatusDbEntry {
    WCHAR loadDll[kValueCch];
    WCHAR resDll[kValueCch];
    WCHAR version[kValueCch];
};

void ReadWanted(SettingsContext* ctx, bool fromModelIni, StatusDbEntry* entry) {
    InstReadInstallerDllEntry(entry->loadDll, kValueCch, entry->version, kValueCch, ctx);
    KeepBareName(entry->loadDll);
    entry->resDll[0] = 0;
    LPCWSTR ini = CmnGetModelIniPath(ctx);
    if (fromModelIni && ini && ini[0])
        CmnIniGetString(ctx->state->modelName, u"ResDll", u"", entry->resDll, kValueCch, ini);
    else
        lstrcpynW(entry->resDll, StatusModule(ctx), int(kValueCch));
    KeepBareName(entry->resDll);
}

void WriteEntry(const StatusDbEntry& entry, LPCWSTR model, LPCWSTR db) {
    if (entry.loadDll[0]) CmnIniWriteString(model, u"LoadDll", entry.loadDll, db);
    if (entry.resDll[0]) CmnIniWriteString(model, u"ResDll", entry.resDll, db);
    if (entry.version[0]) CmnIniWriteString(model, u"Version", entry.version, db);
}

// True when hovik.ini holds, without regard to case, the installer's module and version
// and the status-data module for the current model.
bool EntryIsCurrent(SettingsContext* ctx, LPCWSTR db) {
    StatusDbEntry wanted{}, held{};
    ReadWanted(ctx, false, &wanted);
    InstReadStatusDbEntry(held.loadDll, kValueCch, held.resDll, kValueCch, held.version, kValueCch, db, ctx);
    return lstrcmpiW(wanted.loadDll, held.loadDll) == 0 && lstrcmpiW(wanted.resDll, held.resDll) == 0 &&
           lstrcmpiW(wanted.version, held.version) == 0;
}

}  // namespace

int InstReadInstallerDllEntry(LPWSTR loadDll, DWORD loadDllCch, LPWSTR version, DWORD versionCch,
                              SettingsContext* ctx) {
    if (loadDll && loadDllCch) loadDll[0] = 0;
    if (version && versionCch) version[0] = 0;
    if (!ctx || !ctx->state || !ctx->state->modelName[0]) return 0;
    LPCWSTR model = ctx->state->modelName;
    LPCWSTR ini = UiGetInstallerIniPath(ctx);
    if (!ini || !ini[0]) return 1;
    if (loadDll && loadDllCch) CmnIniGetString(model, u"LoadDll32", u"", loadDll, loadDllCch, ini);
    if (version && versionCch) CmnIniGetString(model, u"Version32", u"", version, versionCch, ini);
    return 1;
}

int InstReadStatusDbEntry(LPWSTR loadDll, DWORD loadDllCch, LPWSTR resDll, DWORD resDllCch, LPWSTR version,
                          DWORD versionCch, LPCWSTR iniPath, SettingsContext* ctx) {
    struct Out {
        LPWSTR buffer;
        DWORD cch;
        LPCWSTR key;
    } outs[] = {{loadDll, loadDllCch, u"LoadDll"}, {resDll, resDllCch, u"ResDll"}, {version, versionCch, u"Version"}};
    for (Out& out : outs)
        if (out.buffer && out.cch) out.buffer[0] = 0;
    if (!ctx || !ctx->state || !ctx->state->modelName[0]) return 0;
    if (!iniPath || !iniPath[0]) return 1;
    for (Out& out : outs)
        if (out.buffer && out.cch) CmnIniGetString(ctx->state->modelName, out.key, u"", out.buffer, out.cch, iniPath);
    return 1;
}

int InstRegisterStatusDbList(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    WCHAR db[kValueCch];
    int n = 1;
    for (; ReadListModel(ctx, n); ++n) {
        if (!StatusModule(ctx)[0] || !StatusDbPath(db)) continue;
        StatusDbEntry entry{};
        ReadWanted(ctx, true, &entry);
        WriteEntry(entry, ctx->state->modelName, db);
    }
    return n > 1 ? 1 : 0;
}

int InstRegisterStatusDb(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    if (InstRegisterStatusDbList(ctx)) return 1;
    if (!ReadModelName(ctx, u"Models")) return 0;
    WCHAR db[kValueCch];
    if (!StatusModule(ctx)[0] || !StatusDbPath(db)) return 1;
    StatusDbEntry entry{};
    ReadWanted(ctx, false, &entry);
    WriteEntry(entry, ctx->state->modelName, db);
    return 1;
}

int InstCheckStatusDbList(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ReadListModel(ctx, 1)) return 0;
    WCHAR db[kValueCch];
    if (!StatusModule(ctx)[0] || !StatusDbPath(db)) return 1;
    for (int n = 1; ReadListModel(ctx, n); ++n) {
        if (!EntryIsCurrent(ctx, db)) {
            InstRegisterStatusDb(ctx);
            break;
        }
    }
    return 1;
}

int InstUpdateStatusDbEntry(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    if (InstCheckStatusDbList(ctx)) return 1;
    if (!ReadModelName(ctx, u"Models")) return 0;
    WCHAR db[kValueCch];
    if (!StatusModule(ctx)[0] || !StatusDbPath(db)) return 1;
    if (!EntryIsCurrent(ctx, db)) InstRegisterStatusDb(ctx);
    return 1;
}
