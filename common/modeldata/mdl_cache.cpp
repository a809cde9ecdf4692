// The module's model image cache: relocated images kept in a list for as long as
// the module is loaded, one per description key, and the cache file beside the
// description, which lets other processes and the other modules skip compiling.
#include <atomic>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"

namespace {

constexpr int kKeyChars = 8;

// What identifies the description an image was made from.
struct ModelStamp {
    ULONGLONG size;
    ULONGLONG writeTime;
};

struct ModelCacheEntry {
    ModelCacheEntry* next;
    CompiledModel* image;
    WCHAR key[kKeyChars];
    bool keyed;    // false: a path too short for a key; the entry only owns its image
    bool stamped;  // false: the description could not be examined; never reused
    ModelStamp stamp;
    ULONGLONG serial;  // names this image for as long as the module is loaded
};

struct ModelCacheList {
    ModelCacheEntry* first;
    ModelCacheEntry* last;
};

// The list, its counters and its lock. Contexts opened without the global mutex
// still fetch images, so the list has a lock of its own inside the mutex.
ModelCacheList g_list;
MdlCacheCounters g_counters;
// Never reset, also not when the list is freed: an image made later at the address of
// a freed one still gets a serial of its own.
ULONGLONG g_lastSerial = 0;
CRITICAL_SECTION g_lock;
std::atomic<int> g_lockState{0};  // 0 not made, 1 being made, 2 ready

class ListLock {
public:
    ListLock() {
        if (g_lockState.load(std::memory_order_acquire) != 2) {
            int expected = 0;
            if (g_lockState.compare_exchange_strong(expected, 1)) {
                InitializeCriticalSection(&g_lock);
                g_lockState.store(2, std::memory_order_release);
            } else {
                while (g_lockState.load(std::memory_order_acquire) != 2) Sleep(0);
            }
        }
        EnterCriticalSection(&g_lock);
    }
    ~ListLock() { LeaveCriticalSection(&g_lock); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

// The 8 characters in front of the last 4 of the path: the base name of an 8.3
// file name. False for paths shorter than 12 characters.
bool KeyOf(LPCWSTR path, WCHAR key[kKeyChars]) {
    int n = lstrlenW(path);
    if (n < 12) return false;
    std::memcpy(key, path + n - 12, kKeyChars * sizeof(WCHAR));
    return true;
}

bool ReadStamp(LPCWSTR path, ModelStamp* stamp) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    stamp->size = (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp->writeTime = (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

// Case-insensitive equality of a version text with at most 14 characters; a text
// without its terminator in the first 15 never matches.
bool SameVersion(const WCHAR* version, LPCWSTR other) {
    if (!version || !other) return false;
    for (int i = 0; i < 15; ++i)
        if (version[i] == 0) return lstrcmpiW(version, other) == 0;
    return false;
}

// The first image entered for the path's key, when its description had the size
// and last-write time the path's description has now.
CompiledModel* MdlLookupModelCache(LPCWSTR path, const ModelStamp& stamp) {
    WCHAR key[kKeyChars];
    if (!KeyOf(path, key)) return nullptr;
    for (ModelCacheEntry* e = g_list.first; e; e = e->next) {
        if (e->keyed && e->stamped && std::memcmp(e->key, key, sizeof key) == 0 && e->stamp.size == stamp.size &&
            e->stamp.writeTime == stamp.writeTime)
            return e->image;
    }
    return nullptr;
}

// Enters an image; false when memory runs short.
bool MdlAddToModelCache(CompiledModel* image, LPCWSTR path, const ModelStamp* stamp) {
    auto* entry = static_cast<ModelCacheEntry*>(GlobalAlloc(GPTR, sizeof(ModelCacheEntry)));
    if (!entry) return false;
    entry->image = image;
    entry->serial = ++g_lastSerial;
    entry->keyed = KeyOf(path, entry->key);
    entry->stamped = stamp != nullptr;
    if (stamp) entry->stamp = *stamp;
    if (g_list.last)
        g_list.last->next = entry;
    else
        g_list.first = entry;
    g_list.last = entry;
    return true;
}

bool ReadWhole(HANDLE file, BYTE* buffer, DWORD size) {
    for (DWORD done = 0; done < size;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer + done, size - done, &got, nullptr) || got == 0) return false;
        done += got;
    }
    return true;
}

// The bytes of the cache file when it is current (not older than the description,
// whose last-write time is given), larger than the header and exactly as long as
// its header says; null otherwise. Nothing else of the content is looked at here.
BYTE* MdlLoadCacheFile(LPCWSTR path, ULONGLONG modelWriteTime, DWORD* size) {
    WCHAR name[MDL_CACHE_NAME_CCH];
    if (!MdlMakeCacheFileName(name, path)) return nullptr;
    HANDLE cache = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (cache == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    BYTE* block = nullptr;
    if (GetFileInformationByHandle(cache, &info)) {
        FILETIME modelTime = {DWORD(modelWriteTime), DWORD(modelWriteTime >> 32)};
        ULONGLONG bytes = (ULONGLONG(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        if (CompareFileTime(&info.ftLastWriteTime, &modelTime) >= 0 && bytes > MDL_IMAGE_HEADER_SIZE &&
            bytes <= 0xFFFFFFF0ull) {
            block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, SIZE_T(bytes)));
            if (block && (!ReadWhole(cache, block, DWORD(bytes)) ||
                          reinterpret_cast<const CompiledModelHeader*>(block)->totalSize != bytes)) {
                GlobalFree(block);
                block = nullptr;
            }
            if (block) *size = DWORD(bytes);
        }
    }
    CloseHandle(cache);
    return block;
}

void MdlDeleteCacheFile(LPCWSTR path) {
    WCHAR name[MDL_CACHE_NAME_CCH];
    if (MdlMakeCacheFileName(name, path)) DeleteFileW(name);
}

// Writes the unrelocated image as the cache file whole, so that no reader ever
// sees part of it. Failures leave the old file.
void MdlWriteCacheFile(const BYTE* image, DWORD size, LPCWSTR path) {
    WCHAR name[MDL_CACHE_NAME_CCH];
    if (!MdlMakeCacheFileName(name, path)) return;
    const CmnByteRun run{image, size};
    if (CmnWriteWholeFile(name, &run, 1)) ++g_counters.fileWrites;
}

// Compiles the description into a relocated image; the cache file is written when
// writing is allowed and the image carries the expected version. A description
// that does not compile leaves ERROR_INVALID_DATA as the last error (a file that
// cannot be read, the error of its opening).
BYTE* MdlCompileModelImage(LPCWSTR path, bool writeAllowed, LPCWSTR expectedVersion) {
    MdlCompileError err;
    ModelCompileUnit* unit = MdlCompileModelFile(path, &err);
    if (!unit) {
        if (err.code == MDL_COMPILE_NO_MEMORY) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        else if (err.code != MDL_COMPILE_CANNOT_OPEN) SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    ++g_counters.compiles;
    DWORD size = 0;
    BYTE* image = MdlMakeImage(unit, &size);
    if (!image) return nullptr;
    if (writeAllowed && SameVersion(reinterpret_cast<const CompiledModelHeader*>(image)->version, expectedVersion))
        MdlWriteCacheFile(image, size, path);
    if (!MdlRelocateImage(image, size)) {
        GlobalFree(image);
        return nullptr;
    }
    return image;
}

// A list miss: the cache file when it is current, carries the description's
// version, that version is the expected one and the file passes every check;
// else the description compiled (and the refused cache file deleted). Without the
// description's stamp there is nothing to compare the cache file with.
BYTE* LoadOrCompile(LPCWSTR path, const ModelStamp* stamp, LPCWSTR expectedVersion) {
    DWORD size = 0;
    BYTE* loaded = stamp ? MdlLoadCacheFile(path, stamp->writeTime, &size) : nullptr;
    if (!loaded) return MdlCompileModelImage(path, true, expectedVersion);
    WCHAR version[15];
    MdlReadFileVersion(path, version);
    bool writeAllowed = SameVersion(version, expectedVersion);
    if (writeAllowed && SameVersion(reinterpret_cast<const CompiledModelHeader*>(loaded)->version, version) &&
        MdlRelocateImage(loaded, size)) {
        ++g_counters.fileLoads;
        return loaded;
    }
    GlobalFree(loaded);
    ++g_counters.fileRefusals;
    MdlDeleteCacheFile(path);
    return MdlCompileModelImage(path, writeAllowed, expectedVersion);
}

}  // namespace

BOOL MdlMakeCacheFileName(LPWSTR dst, LPCWSTR modelPath) {
    return CmnChangeExtension(dst, modelPath, u"BCS", MDL_CACHE_NAME_CCH);
}

CompiledModel* MdlFetchModelImage(LPCWSTR path, LPCWSTR expectedVersion) {
    if (!path) return nullptr;
    ModelStamp stamp{};
    bool stamped = ReadStamp(path, &stamp);
    ListLock lock;
    if (stamped)
        if (CompiledModel* hit = MdlLookupModelCache(path, stamp)) return hit;
    BYTE* image = LoadOrCompile(path, stamped ? &stamp : nullptr, expectedVersion);
    if (!image) return nullptr;
    auto* model = reinterpret_cast<CompiledModel*>(image);
    if (!MdlAddToModelCache(model, path, stamped ? &stamp : nullptr)) {
        GlobalFree(image);
        return nullptr;
    }
    return model;
}

CompiledModel* MdlGetCompiledModel(SettingsContext* ctx) {
    if (!ctx) return nullptr;
    CmnGlobalMutexHold mutex(ctx);
    LPWSTR path = MdlGetModelFilePath(ctx->printer2);
    if (!path) return nullptr;
    CmnGlobalBlock pathBlock(path);
    return MdlFetchModelImage(path, ctx->modelRecord ? ctx->modelRecord->modelFileVersion : nullptr);
}

void MdlFreeModelCache(void) {
    // Nothing was ever fetched when the lock was never made.
    if (g_lockState.load(std::memory_order_acquire) != 2) return;
    {
        ListLock lock;
        for (ModelCacheEntry* e = g_list.first; e;) {
            ModelCacheEntry* next = e->next;
            GlobalFree(e->image);
            GlobalFree(e);
            e = next;
        }
        g_list = ModelCacheList{};
    }
    // The module may be unloaded next: its lock goes too, and is made again when
    // the module fetches once more.
    DeleteCriticalSection(&g_lock);
    g_lockState.store(0, std::memory_order_release);
}

ULONGLONG MdlGetModelSerial(const CompiledModel* image) {
    if (!image) return 0;
    ListLock lock;
    for (const ModelCacheEntry* e = g_list.first; e; e = e->next) {
        if (e->image == image) return e->serial;
    }
    return 0;
}

LPCWSTR MdlGetUiResDllName(SettingsContext* ctx) {
    if (!ctx || !ctx->model) return nullptr;
    return MdlImageHeader(ctx->model)->uiResourceModule;
}

void MdlGetCacheCounters(MdlCacheCounters* out) {
    if (!out) return;
    ListLock lock;
    *out = g_counters;
}
