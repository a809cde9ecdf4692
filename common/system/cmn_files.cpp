// File operations: existence, delete, copy, last-write times, byte reads and writes,
// and keeping copies of driver-folder files up to date.
#include "common/system/cmn_delete_tree.h"
#include "common/system/system_internal.h"
#include "platform/win32_fileinfo.h"

BOOL CmnFileExists(LPCWSTR path) {
    if (!path) return FALSE;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(file);
    return TRUE;
}

namespace {

// A handle closed on every path.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (ok()) CloseHandle(h_);
    }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

bool SetAttributes(HANDLE h, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

}  // namespace

// The entry itself is opened (a link as the link) and everything after is done
// through that one handle: a link put in the file's place after a look at the name
// never has its target changed. A read-only file loses the attribute so that it can
// go, and gets it back when it cannot; a link goes as it is. Folders are refused.
BOOL CmnDeleteFile(LPCWSTR path) {
    if (!path) return FALSE;
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(path, &hold, false)) return FALSE;
    CmnLetGoOfFile(path);
    FileHandle file(CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.ok()) return FALSE;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return FALSE;
    const DWORD attributes = info.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const bool cleared = !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (attributes & FILE_ATTRIBUTE_READONLY) &&
                         SetAttributes(file.get(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL));
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition)) return TRUE;
    const DWORD error = GetLastError();
    if (cleared) SetAttributes(file.get(), attributes);
    SetLastError(error);
    return FALSE;
}

// The copy gets plain attributes with the archive bit (the source may be read-only).
// The source is judged in its folder held as well: what is copied is the file judged,
// never another user's file a link or second name put at its name.
BOOL CmnCopyFile(LPCWSTR source, LPCWSTR target, BOOL failIfExists) {
    if (!source || !target) return FALSE;
    CmnFolderHold from, hold;
    if (!CmnHoldFolderOf(source, &from) || !CmnHoldFolderOf(target, &hold)) return FALSE;
    CmnLetGoOfFile(target);
    if (!CopyFileW(source, target, failIfExists)) return FALSE;
    if (!SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL)) return FALSE;
    return SetFileAttributesW(target, FILE_ATTRIBUTE_ARCHIVE) ? TRUE : FALSE;
}

namespace {

// The entry at path opened as itself (a link is the link's own handle), its folder held
// while it is opened.
HANDLE OpenItself(LPCWSTR path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(path, &hold, false)) return INVALID_HANDLE_VALUE;
    return CreateFileW(path, access, share, nullptr, disposition, flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

HANDLE CmnOpenFile(LPCWSTR path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE h = OpenItself(path, access, share, disposition, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE || CmnHandleIsPlainFile(h, path)) return h;
    const DWORD error = GetLastError();
    CloseHandle(h);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

HANDLE CmnOpenEntry(LPCWSTR path, DWORD access) {
    return OpenItself(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS);
}

BOOL CmnChangeFileAttributes(LPCWSTR path, DWORD clear, DWORD set) {
    FileHandle entry(CmnOpenEntry(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!entry.ok() || !GetFileInformationByHandle(entry.get(), &info)) return FALSE;
    // A link, or a file that other names share, is no entry of the driver's to change.
    const bool link = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    const bool folder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (link || (!folder && info.nNumberOfLinks > 1)) {
        SetLastError(link ? ERROR_STOPPED_ON_SYMLINK : ERROR_CANT_RESOLVE_FILENAME);
        return FALSE;
    }
    const DWORD old = info.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL);
    const DWORD now = (old & ~clear) | set;
    return now == old || SetAttributes(entry.get(), now) ? TRUE : FALSE;
}

BOOL CmnGetFileIdentity(LPCWSTR path, BY_HANDLE_FILE_INFORMATION* info) {
    if (!path || !info) return FALSE;
    FileHandle entry(CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return entry.ok() && GetFileInformationByHandle(entry.get(), info) ? TRUE : FALSE;
}

BOOL CmnCreateFolder(LPCWSTR path) {
    CmnFolderHold hold;
    if (!path || !CmnHoldFolderOf(path, &hold, false)) return FALSE;
    return CreateDirectoryW(path, nullptr);
}

BOOL CmnRemoveFolder(LPCWSTR path) {
    CmnFolderHold hold;
    if (!path || !CmnHoldFolderOf(path, &hold, false)) return FALSE;
    return RemoveDirectoryW(path);
}

BOOL CmnMoveFolder(LPCWSTR from, LPCWSTR to) {
    CmnFolderHold source, target;
    if (!from || !to || !CmnHoldFolderOf(from, &source, false) || !CmnHoldFolderOf(to, &target, false)) return FALSE;
    return MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH);
}

LPSTR CmnReadWholeFile(LPCWSTR path, DWORD* size, DWORD limit) {
    if (size) *size = 0;
    if (!path || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FileHandle file(CmnOpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    if (!file.ok()) return nullptr;
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file.get(), &length)) return nullptr;
    if (length.QuadPart < 0 || ULONGLONG(length.QuadPart) > limit) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return nullptr;
    }
    const DWORD bytes = DWORD(length.QuadPart);
    auto* block = static_cast<LPSTR>(GlobalAlloc(0, SIZE_T(bytes) + 1));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const int got = bytes ? CmnReadFileBytes(file.get(), block, bytes) : 0;
    if (got != int(bytes)) {
        // A short read: the file changed size while it was read.
        const DWORD error = got < 0 ? GetLastError() : DWORD(ERROR_READ_FAULT);
        GlobalFree(block);
        SetLastError(error);
        return nullptr;
    }
    block[bytes] = 0;
    *size = bytes;
    return block;
}

namespace {

bool LastWriteTime(LPCWSTR path, ULONGLONG* time) {
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    bool ok = GetFileInformationByHandle(file, &info) != FALSE;
    CloseHandle(file);
    if (!ok) return false;
    *time = (ULONGLONG(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    return true;
}

}  // namespace

BOOL CmnCompareFileTimes(LPCWSTR first, LPCWSTR second, int mode) {
    if (!first || !second || (mode != 0 && mode != 1)) return FALSE;
    ULONGLONG a = 0, b = 0;
    if (!LastWriteTime(first, &a) || !LastWriteTime(second, &b)) return FALSE;
    return mode == 0 ? a == b : b >= a;
}

int CmnReadFileBytes(HANDLE file, void* buffer, DWORD count) {
    if (count > 0x7fffffffu) return -1;
    DWORD moved = 0;
    if (!ReadFile(file, buffer, count, &moved, nullptr)) return -1;
    return int(moved);
}

int CmnWriteFileBytes(HANDLE file, const void* buffer, DWORD count) {
    if (count > 0x7fffffffu) return -1;
    DWORD moved = 0;
    if (!WriteFile(file, buffer, count, &moved, nullptr)) return -1;
    return int(moved);
}

namespace {

bool SamePath(LPCWSTR a, LPCWSTR b) { return lstrcmpiW(a, b) == 0; }

// Replaces the target with the source when the times say so (compare mode of
// CmnCompareFileTimes); mode 1 only fills a missing target.
BOOL SyncFile(LPCWSTR source, LPCWSTR target, int mode, int compareMode) {
    if (mode == 1) {
        if (!CmnFileExists(source)) return FALSE;
        if (CmnFileExists(target)) return TRUE;
        return CmnCopyFile(source, target, FALSE);
    }
    if (!CmnFileExists(source) || CmnCompareFileTimes(source, target, compareMode)) return FALSE;
    if (CmnFileExists(target)) CmnDeleteFile(target);
    return CmnCopyFile(source, target, FALSE);
}

}  // namespace

BOOL CmnSyncDriverFileToSystemDir(LPCWSTR name, LPCWSTR sourceName, int mode, SettingsContext* ctx) {
    if (!name) return FALSE;
    WCHAR source[CMN_PATH_CCH] = {};
    WCHAR target[CMN_PATH_CCH] = {};
    CmnBuildDriverPath(source, CMN_PATH_CCH, sourceName ? sourceName : name, cmn::PrinterOf(ctx));
    CmnBuildSystemPath(target, CMN_PATH_CCH, name);
    if (!source[0] || !target[0]) return FALSE;
    if (SamePath(source, target)) return TRUE;
    return SyncFile(source, target, mode, 1);
}

BOOL CmnSyncDriverFile(LPCWSTR target, LPCWSTR sourceName, int mode, SettingsContext* ctx) {
    return CmnSyncDriverFileEx(target, sourceName, mode, ctx, 0);
}

BOOL CmnSyncDriverFileEx(LPCWSTR target, LPCWSTR sourceName, int mode, SettingsContext* ctx, int compareMode) {
    if (!target) return FALSE;
    if (!target[0] || target[1] != u':') return CmnSyncDriverFileToSystemDir(target, sourceName, mode, ctx);
    WCHAR source[CMN_PATH_CCH] = {};
    CmnBuildDriverPath(source, CMN_PATH_CCH, sourceName ? sourceName : CmnGetFileNamePart(target), cmn::PrinterOf(ctx));
    if (!source[0]) return FALSE;
    if (SamePath(source, target)) return TRUE;
    return SyncFile(source, target, mode, compareMode);
}
