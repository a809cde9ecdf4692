// Installed plug-ins. The registry and the list file are read only (the registry with
// read rights alone, so that every user sees what an administrator installed); texts
// over their limits count as absent, and a path is never cut: one that does not fit
// or does not convert exactly names no plug-in.
#include <cstdio>
#include <cstring>

#include "common/persist/plg_registry.h"
#include "common/system/system_internal.h"
#include "data/item_ids.h"
#include "interfaces/uictrl_api.h"

namespace {

// Builds the list of plug-ins of one kind from two sources and answers questions from it.
// PlgBuildPluginList collects ids from the machine's registry, then those of the list file that
// the registry did not name, and turns both into records in that order, so registry records come
// first. The background look-up and the UI-control query both go through BuildFor, use the list
// and free it before they return. The printer's own id list is read separately, from its printer
// data. Lists, records and strings are separate heap blocks, owned by the list that points at
// them.
constexpr char kUiControlKind[] = "UIControl";
constexpr char kBackgroundKind[] = "TarvoUI";
// The longest name or value accepted, in characters without the zero; the registry and list-file
// readers below treat 251 or more as absent.
constexpr DWORD kMaxNameChars = 250;
// Two bytes above the limit. A profile read that was cut to this buffer returns 251, one over the
// limit, which tells a cut text from one of exactly 250.
constexpr DWORD kRegTextBytes = 252;
// Bytes, not characters: room for 130 WCHARs with the zero.
constexpr DWORD kIdValueBytes = 260;

// The block is zeroed and one byte longer than the text, so the copy is terminated without writing
// the zero. Null when memory runs out; the result is freed with StgFree.
LPSTR CopyText(LPCSTR text, size_t length) {
    auto* copy = static_cast<LPSTR>(StgAllocZero(uint32_t(length + 1)));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

// Appends a pointer to an array of count entries, growing it; false when it cannot grow.
template <class T>
bool Append(T*** array, DWORD* count, T* item) {
    auto* grown = static_cast<T**>(StgAllocZero(uint32_t((*count + 1) * sizeof(T*))));
    if (!grown) return false;
    if (*count) std::memcpy(grown, *array, *count * sizeof(T*));
    // The old array goes only after its pointers were copied. When the allocation fails, the
    // function has already returned with array and count untouched, and the item still belongs to
    // the caller.
    StgFree(*array);
    *array = grown;
    grown[(*count)++] = item;
    return true;
}

PluginNameList* NewNameList() { return static_cast<PluginNameList*>(StgAllocZero(sizeof(PluginNameList))); }

// Adds a copy of the name; false when memory runs out.
bool AddName(PluginNameList* list, LPCSTR name) {
    LPSTR copy = CopyText(name, strlen(name));
    if (!copy) return false;
    if (Append(&list->names, &list->count, copy)) return true;
    // The list did not take the copy, so it is still owned here.
    StgFree(copy);
    return false;
}

// A list without a name is no list.
PluginNameList* NullIfEmpty(PluginNameList* list) {
    if (list && list->count == 0) {
        PlgFreeNameList(list);
        return nullptr;
    }
    return list;
}

// snprintf returns the length the whole text needs, so a result of size or more means it was cut:
// with 260 bytes, 259 characters pass and 260 fail. An empty result is refused too.
bool Format(char* dst, size_t size, const char* format, LPCSTR a, LPCSTR b = nullptr) {
    int n = b ? snprintf(dst, size, format, a, b) : snprintf(dst, size, format, a);
    return n > 0 && size_t(n) < size;
}

// A missing value, or one that is not exactly four bytes, reads as 0 and cannot be told from a
// stored 0.
DWORD RegDword(HKEY key, LPCSTR name) {
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        size != sizeof value)
        return 0;
    return value;
}

// On failure the record's strings are freed but the record itself is not; the caller still has to
// pass it to FreeRecord.
bool AddRecord(PluginList* list, PluginRecord* record) {
    if (Append(&list->records, &list->count, record)) return true;
    PlgClearRecord(record);
    return false;
}

// A record is never returned without its id, so later code can compare record->id with no null
// check.
PluginRecord* NewRecord(LPCSTR id) {
    auto* record = static_cast<PluginRecord*>(StgAllocZero(sizeof(PluginRecord)));
    if (!record) return nullptr;
    record->id = CopyText(id, strlen(id));
    if (!record->id) {
        StgFree(record);
        return nullptr;
    }
    return record;
}

void FreeRecord(PluginRecord* record) {
    if (!record) return;
    PlgClearRecord(record);
    StgFree(record);
}

// The driver folder in ANSI without its trailing "\"; false when it does not convert
// exactly or does not fit.
bool DriverFolderAnsi(SettingsContext* ctx, char* dst) {
    LPWSTR dir = CmnGetDriverDir(ctx);
    if (!dir || !dir[0]) return false;
    BOOL lossy = FALSE;
    // Under the UTF-8 code page Windows accepts neither WC_NO_BEST_FIT_CHARS nor a used-default
    // pointer, and the call would fail. Inexact characters are therefore caught by the error flag
    // there and by lossy everywhere else.
    bool utf8 = GetACP() == CP_UTF8;
    int n = WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, dir, -1, dst, MAX_PATH,
                                nullptr, utf8 ? nullptr : &lossy);
    if (n <= 0 || lossy) return false;
    size_t length = strlen(dst);
    if (length && dst[length - 1] == '\\') dst[length - 1] = 0;
    return true;
}

// Null stands for an unusable driver folder as well as for no plug-ins. Without a usable folder
// the registry's plug-ins are not looked up either.
PluginList* BuildFor(SettingsContext* ctx, LPCSTR kind) {
    char folder[MAX_PATH];
    if (!DriverFolderAnsi(ctx, folder)) return nullptr;
    return PlgBuildPluginList(kind, folder);
}

// Asks one plug-in for the features not found yet.
void AskPlugin(SettingsContext* ctx, LPCSTR installPath, bool found[3]) {
    WCHAR path[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, installPath, -1, path, MAX_PATH) <= 0) return;
    HMODULE module = LoadLibraryW(path);
    if (!module) return;
    // Both entry points must exist before either is called, because a table obtained through one
    // has to be given back through the other.
    auto get = cmn::ProcAs<PFN_UICTRLGetInterface>(module, "UICTRLGetInterface");
    auto dispose = cmn::ProcAs<PFN_UICTRLDisposeInterface>(module, "UICTRLDisposeInterface");
    UiControlInterface* table = nullptr;
    if (get && dispose && get(UICTRL_VERSION, &table) && table) {
        HANDLE instance = nullptr;
        BOOL opened = table->open ? table->open(ctx->printer, &instance) : FALSE;
        if (opened && instance && table->query) {
            // The feature number itself is the index into found, so these constants must stay
            // below 3. A feature that an earlier plug-in reported is not asked for again, and an
            // entry is never set back to false.
            for (DWORD feature : {DWORD(UICTRL_FEATURE_COPY_GUARD), DWORD(UICTRL_FEATURE_WATERMARK)}) {
                if (found[feature]) continue;
                DWORD answer = 0;
                if (table->query(instance, feature, &answer) && answer) found[feature] = true;
            }
        }
        // Teardown runs backwards: instance, table, module. Nothing reached through the table may
        // be called once FreeLibrary has run.
        if (opened && table->close) table->close(instance);
        dispose(table);
    }
    FreeLibrary(module);
}

}  // namespace

void PlgClearRecord(PluginRecord* record) {
    if (!record) return;
    StgFree(record->id);
    StgFree(record->name);
    StgFree(record->installPath);
    // Zeroed pointers let FreeRecord clear a record again after AddRecord has already cleared it.
    std::memset(record, 0, sizeof *record);
}

BOOL PlgFreeMemory(void* block) {
    if (block) StgFree(block);
    return TRUE;
}

// Null is accepted because PlgBuildPluginList passes both of its name lists without checking them.
BOOL PlgFreeNameList(PluginNameList* list) {
    if (!list) return TRUE;
    for (DWORD i = 0; i < list->count; ++i) StgFree(list->names[i]);
    StgFree(list->names);
    StgFree(list);
    return TRUE;
}

BOOL PlgFreePluginList(PluginList* list) {
    if (!list) return TRUE;
    for (DWORD i = 0; i < list->count; ++i) FreeRecord(list->records[i]);
    StgFree(list->records);
    StgFree(list);
    return TRUE;
}

// The comparison ignores case. A null list contains nothing, so with no registry names every id of
// the list file gets through.
BOOL PlgIsNameInList(LPCSTR name, const PluginNameList* list) {
    if (!name || !list) return FALSE;
    for (DWORD i = 0; i < list->count; ++i)
        if (lstrcmpiA(name, list->names[i]) == 0) return TRUE;
    return FALSE;
}

PluginNameList* PlgEnumPluginKeys(HKEY root, LPCSTR keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    DWORD subkeys = 0;
    PluginNameList* list = nullptr;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) == ERROR_SUCCESS &&
        subkeys) {
        list = NewNameList();
        for (DWORD i = 0; list && i < subkeys; ++i) {
            char name[kMaxNameChars + 1];
            // The call overwrites chars with the length of the name, so it is reset for each
            // subkey. A longer name makes the call fail, and that subkey is skipped while the loop
            // goes on.
            DWORD chars = kMaxNameChars + 1;
            if (RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
            if (chars > kMaxNameChars) continue;
            if (!AddName(list, name)) {
                PlgFreeNameList(list);
                list = nullptr;
            }
        }
    }
    RegCloseKey(key);
    return NullIfEmpty(list);
}

// Registry text may be stored without its zero, so the buffer has a spare zeroed byte and the
// length is measured within the bytes returned. REG_EXPAND_SZ text comes back as stored, not
// expanded. Text of 250 characters passes; 251 counts as absent.
LPSTR PlgReadRegString(HKEY key, LPCSTR valueName) {
    char text[kRegTextBytes + 1] = {};
    DWORD type = 0, size = kRegTextBytes;
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return nullptr;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return nullptr;
    size_t length = strnlen(text, size);
    // A text that fills the whole buffer may have been longer: absent.
    if (length >= kRegTextBytes - 1) return nullptr;
    return CopyText(text, length);
}

// A key that cannot be opened is skipped. FALSE means only that memory ran out; the records added
// so far stay in the list for the caller to free.
BOOL PlgReadRegistryPlugins(PluginList* list, LPCSTR kind, const PluginNameList* names) {
    if (!list || !kind || !names) return TRUE;
    for (DWORD i = 0; i < names->count; ++i) {
        char path[MAX_PATH];
        if (!Format(path, sizeof path, "Software\\QUARN\\VdlxPlugins\\%s\\%s", kind, names->names[i])) continue;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        PluginRecord* record = NewRecord(names->names[i]);
        if (record) {
            record->name = PlgReadRegString(key, "Name");
            // Taken as the whole path, unlike the list file's value, which PlgReadIniInstallPath
            // puts behind the driver folder.
            record->installPath = PlgReadRegString(key, "InstallPath");
            record->forceRaw = RegDword(key, "ForceRAW");
            record->perPrinter = RegDword(key, "PerPrinter");
        }
        RegCloseKey(key);
        if (!record || !AddRecord(list, record)) {
            FreeRecord(record);
            return FALSE;
        }
    }
    return TRUE;
}

// A missing key gives an allocated empty string, so null here means a text over the limit or no
// memory.
LPSTR PlgReadIniString(LPCSTR path, LPCSTR section, LPCSTR key) {
    char text[kRegTextBytes] = {};
    DWORD n = GetPrivateProfileStringA(section, key, "", text, sizeof text, path);
    if (n > kMaxNameChars) return nullptr;
    return CopyText(text, n);
}

// The file's value is relative to the driver folder: "sub\a.dll" with "C:\drv" gives
// "C:\drv\sub\a.dll". A joined path of 260 characters or more gives null instead of a cut path.
LPSTR PlgReadIniInstallPath(LPCSTR path, LPCSTR section, LPCSTR driverFolder) {
    char value[kRegTextBytes] = {};
    DWORD n = GetPrivateProfileStringA(section, "InstallPath", "", value, sizeof value, path);
    if (n == 0 || n > kMaxNameChars || !driverFolder) return nullptr;
    char full[MAX_PATH];
    if (!Format(full, sizeof full, "%s\\%s", driverFolder, value)) return nullptr;
    return CopyText(full, strlen(full));
}

PluginNameList* PlgReadIniPluginIds(LPCSTR path, LPCSTR kind, const PluginNameList* registryNames) {
    // Count is the number of slots to try, numbered from 0: with Count=3, PluginID0 to PluginID2
    // are read, and an empty slot is passed over.
    UINT count = GetPrivateProfileIntA(kind, "Count", 0, path);
    if (count == 0) return nullptr;
    PluginNameList* list = NewNameList();
    for (UINT i = 0; list && i < count; ++i) {
        char key[24], id[kRegTextBytes] = {};
        snprintf(key, sizeof key, "PluginID%u", i);
        DWORD n = GetPrivateProfileStringA(kind, key, "", id, sizeof id, path);
        // An id the registry already has is left out here, so the registry's record wins over the
        // file's.
        if (n == 0 || n > kMaxNameChars || PlgIsNameInList(id, registryNames)) continue;
        if (!AddName(list, id)) {
            PlgFreeNameList(list);
            list = nullptr;
        }
    }
    return NullIfEmpty(list);
}

// Each id doubles as the name of the section that holds its values. As with the registry, FALSE
// leaves a partly filled list to the caller.
BOOL PlgReadIniPlugins(PluginList* list, LPCSTR path, LPCSTR driverFolder, const PluginNameList* ids) {
    if (!list || !ids) return TRUE;
    for (DWORD i = 0; i < ids->count; ++i) {
        LPCSTR id = ids->names[i];
        PluginRecord* record = NewRecord(id);
        if (record) {
            record->name = PlgReadIniString(path, id, "Name");
            record->installPath = PlgReadIniInstallPath(path, id, driverFolder);
            record->forceRaw = GetPrivateProfileIntA(id, "ForceRAW", 0, path);
            record->perPrinter = GetPrivateProfileIntA(id, "PerPrinter", 0, path);
        }
        if (!record || !AddRecord(list, record)) {
            FreeRecord(record);
            return FALSE;
        }
    }
    return TRUE;
}

PluginList* PlgBuildPluginList(LPCSTR kind, LPCSTR driverFolder) {
    if (!kind || !driverFolder) return nullptr;
    char key[MAX_PATH], file[MAX_PATH];
    PluginNameList* registryNames = nullptr;
    if (Format(key, sizeof key, "Software\\QUARN\\VdlxPlugins\\%s", kind))
        registryNames = PlgEnumPluginKeys(HKEY_LOCAL_MACHINE, key);
    PluginNameList* fileIds = nullptr;
    bool haveFile = Format(file, sizeof file, "%s\\VDLXPLUG.ini", driverFolder);
    if (haveFile) fileIds = PlgReadIniPluginIds(file, kind, registryNames);
    PluginList* list = nullptr;
    bool ok = true;
    // With no names from either source, list stays null while ok stays true, so "none installed"
    // takes the same exit as success.
    if (registryNames || fileIds) {
        list = static_cast<PluginList*>(StgAllocZero(sizeof(PluginList)));
        ok = list != nullptr;
    }
    if (ok && registryNames) ok = PlgReadRegistryPlugins(list, kind, registryNames) != FALSE;
    if (ok && fileIds) ok = PlgReadIniPlugins(list, file, driverFolder, fileIds) != FALSE;
    PlgFreeNameList(registryNames);
    PlgFreeNameList(fileIds);
    // A list that could only be filled in part is freed whole; callers see a complete list or
    // null.
    if (!ok) {
        PlgFreePluginList(list);
        return nullptr;
    }
    return list;
}

// The value must be exactly four bytes; otherwise *count is left as it was.
BOOL PlgReadPluginIdCount(HANDLE printer, DWORD* count, SettingsContext*) {
    if (!count) return FALSE;
    DWORD type = 0, needed = 0, value = 0;
    WCHAR n[] = u"PluginIDCount";
    if (GetPrinterDataW(printer, n, &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) !=
            ERROR_SUCCESS ||
        needed != sizeof value)
        return FALSE;
    *count = value;
    return TRUE;
}

BOOL PlgReadPluginId(HANDLE printer, LPWSTR dst, SettingsContext*, DWORD index) {
    if (!dst) return FALSE;
    dst[0] = 0;
    char narrow[24];
    snprintf(narrow, sizeof narrow, "PluginID%u", index);
    WCHAR name[24];
    for (size_t i = 0; i < sizeof narrow; ++i) name[i] = WCHAR(narrow[i]);
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(dst), kIdValueBytes, &needed) != ERROR_SUCCESS)
        return FALSE;
    // The text ends inside the buffer, stored with its zero or not.
    DWORD chars = needed / sizeof(WCHAR);
    // A 20-byte value gives chars = 10 and the zero goes to dst[10]. A full 260 bytes gives 130,
    // which is past the end, so the zero replaces the last character at dst[129].
    dst[chars < kIdValueBytes / sizeof(WCHAR) ? chars : kIdValueBytes / sizeof(WCHAR) - 1] = 0;
    return TRUE;
}

BOOL PlgHasBackgroundPlugin(SettingsContext* ctx) {
    if (!ctx) return FALSE;
    DWORD count = 0;
    if (!PlgReadPluginIdCount(ctx->printer, &count, ctx)) return FALSE;
    WCHAR id[kIdValueBytes / sizeof(WCHAR)];
    WCHAR wanted[sizeof PLG_BACKGROUND_PLUGIN_ID];
    for (size_t i = 0; i < sizeof PLG_BACKGROUND_PLUGIN_ID; ++i) wanted[i] = WCHAR(PLG_BACKGROUND_PLUGIN_ID[i]);
    for (DWORD i = 0; i < count; ++i) {
        // One unreadable slot ends the search with FALSE, even if a later slot holds the id.
        if (!PlgReadPluginId(ctx->printer, id, ctx, i)) return FALSE;
        // This comparison is exact, case included, while PlgGetBackgroundPluginPath ignores case.
        if (std::u16string_view(id) == std::u16string_view(wanted)) return TRUE;
    }
    return FALSE;
}

// The first record with the id decides: if it has no path, or one too long, the search does not go
// on to another. With a null dst the call only tells whether a usable path exists.
BOOL PlgGetBackgroundPluginPath(SettingsContext* ctx, LPSTR dst) {
    if (!ctx) return FALSE;
    PluginList* list = BuildFor(ctx, kBackgroundKind);
    if (!list) return FALSE;
    BOOL found = FALSE;
    for (DWORD i = 0; i < list->count; ++i) {
        const PluginRecord* record = list->records[i];
        if (lstrcmpiA(record->id, PLG_BACKGROUND_PLUGIN_ID) != 0) continue;
        if (record->installPath) {
            size_t length = strlen(record->installPath);
            // A path that does not fit is not cut: it could name another file.
            if (length < MAX_PATH) {
                if (dst) std::memcpy(dst, record->installPath, length + 1);
                found = TRUE;
            }
        }
        break;
    }
    PlgFreePluginList(list);
    return found;
}

void PlgQueryUiControlPlugins(SettingsContext* ctx) {
    if (!ctx) return;
    // Nothing is found until a plug-in says so, so without a list both UI-control items are still
    // written, as 0.
    bool found[3] = {};
    if (PluginList* list = BuildFor(ctx, kUiControlKind)) {
        for (DWORD i = 0; i < list->count; ++i)
            if (list->records[i]->installPath) AskPlugin(ctx, list->records[i]->installPath, found);
        PlgFreePluginList(list);
    }
    StgSetItemValue(ctx, QDV_qdmFunc2SelectUICtrlCopyGuard, found[UICTRL_FEATURE_COPY_GUARD] ? 1 : 0);
    // This second item is forced to 0 only when a plug-in offers the feature; otherwise it keeps
    // its value.
    if (found[UICTRL_FEATURE_COPY_GUARD]) StgSetItemValue(ctx, QDV_qdmFuncSelectCopyProtect, 0);
    StgSetItemValue(ctx, QDV_qdmFunc2SelectUICtrlWaterMark, found[UICTRL_FEATURE_WATERMARK] ? 1 : 0);
    if (found[UICTRL_FEATURE_WATERMARK]) StgSetItemValue(ctx, QDV_qdmFuncSelectWaterMark, 0);
}
