// Staged files: the new content of a file that the common library replaces (a
// settings file, the model cache file) is written beside it under a staging name,
// put on disk and renamed into place once complete. A staging name carries the process id of its
// writer, so that the staged files of a writer that was killed on the way are found
// and removed by the next write into their folder, or by anyone who sweeps it.
#include <atomic>

#include "common/system/cmn_delete_tree.h"
#include "common/system/cmn_whole_files.h"
#include "common/system/system_internal.h"

namespace {

// "~vdlx", the writer's process id in 8 hex digits, a number of the writer in 4,
// ".tmp".
constexpr std::u16string_view kPrefix = u"~vdlx";
constexpr std::u16string_view kSuffix = u".tmp";
constexpr size_t kNameLength = 5 + 8 + 4 + 4;

std::atomic<DWORD> g_counter{0};

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The writer of a staging name; false for any other name.
bool WriterOf(std::u16string_view name, DWORD* pid) {
    if (name.size() != kNameLength || name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix) {
        return false;
    }
    DWORD value = 0;
    for (size_t i = 0; i < 12; ++i) {
        int digit = HexDigit(name[kPrefix.size() + i]);
        if (digit < 0) return false;
        if (i < 8) value = value << 4 | DWORD(digit);
    }
    *pid = value;
    return true;
}

// Whether the process may still be writing: this process, a process that runs, or
// one that cannot be asked. Only a process that is gone, or has ended, is not.
bool WriterMayBeAlive(DWORD pid) {
    if (pid == GetCurrentProcessId()) return true;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

// A staged entry whose writer has ended.
bool IsAbandoned(const WIN32_FIND_DATAW* entry) {
    DWORD pid = 0;
    return WriterOf(cmn::View(entry->cFileName), &pid) && !WriterMayBeAlive(pid);
}

BOOL IsAbandonedStagedFile(const WIN32_FIND_DATAW* entry, void*) {
    return !(entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsAbandoned(entry) ? TRUE : FALSE;
}

// A staged folder whose writer has ended goes with everything in it (a link in its
// place goes as the link).
void RemoveAbandonedStagedFolder(const WIN32_FIND_DATAW* entry, LPCWSTR path, void*) {
    if (path && (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsAbandoned(entry)) CmnDeleteTree(path, 0);
}

// A fresh staging name of this process in folder (a view that ends in "\" or is empty).
bool StagingName(std::u16string_view folder, LPWSTR staged, DWORD capacity) {
    WCHAR leaf[24];
    wsprintfW(leaf, u"~vdlx%08x%04x.tmp", GetCurrentProcessId(), g_counter.fetch_add(1) & 0xffffu);
    if (cmn::PathWriter(staged, capacity).Add(folder).Add(cmn::View(leaf)).Finish()) return true;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
}

}  // namespace

DWORD CmnSweepStagedFiles(LPCWSTR folder) {
    if (!folder || !folder[0]) return 0;
    std::u16string_view base = cmn::View(folder);
    while (!base.empty() && base.back() == u'\\') base.remove_suffix(1);
    WCHAR pattern[CMN_PATH_CCH];
    if (!cmn::PathWriter(pattern, CMN_PATH_CCH).Add(base).Add(u"\\~vdlx*.tmp").Finish()) return 0;
    return CmnDeleteMatching(pattern, IsAbandonedStagedFile, nullptr);
}

HANDLE CmnCreateStagedFile(LPCWSTR target, LPWSTR staged, DWORD capacity) {
    if (!target || !staged || capacity == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    staged[0] = 0;
    LPCWSTR name = CmnGetFileNamePart(target);
    std::u16string_view folder(target, size_t(name - target));
    if (!folder.empty()) {
        WCHAR path[CMN_PATH_CCH];
        if (cmn::CopyFits(path, CMN_PATH_CCH, folder)) CmnSweepStagedFiles(path);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!StagingName(folder, staged, capacity)) {
            staged[0] = 0;
            return INVALID_HANDLE_VALUE;
        }
        HANDLE h = CreateFileW(staged, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            if (h == INVALID_HANDLE_VALUE) staged[0] = 0;
            return h;
        }
    }
    staged[0] = 0;
    return INVALID_HANDLE_VALUE;
}

BOOL CmnWriteWholeFile(LPCWSTR target, const CmnByteRun* runs, DWORD count) {
    if (!target || (!runs && count)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(target, &hold)) return FALSE;
    WCHAR staged[2 * CMN_PATH_CCH];
    HANDLE file = CmnCreateStagedFile(target, staged, DWORD(sizeof staged / sizeof staged[0]));
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    bool ok = true;
    for (DWORD i = 0; ok && i < count; ++i)
        ok = runs[i].count == 0 || CmnWriteFileBytes(file, runs[i].bytes, runs[i].count) == int(runs[i].count);
    // A write that moved fewer bytes than asked names no error of its own.
    if (!ok && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
    ok = ok && FlushFileBuffers(file);
    DWORD error = ok ? 0 : GetLastError();
    CloseHandle(file);
    if (ok) CmnLetGoOfFile(target);
    if (ok && !MoveFileExW(staged, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = GetLastError();
    }
    if (ok) return TRUE;
    DeleteFileW(staged);
    SetLastError(error ? error : DWORD(ERROR_WRITE_FAULT));
    return FALSE;
}

BOOL CmnCreateStagedFolder(LPCWSTR parent, LPWSTR staged, DWORD capacity) {
    if (!parent || !parent[0] || !staged || capacity == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    staged[0] = 0;
    std::u16string_view base = cmn::View(parent);
    while (!base.empty() && base.back() == u'\\') base.remove_suffix(1);
    WCHAR folder[CMN_PATH_CCH];
    if (!cmn::CopyFits(folder, CMN_PATH_CCH, base)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    // The parent is reached without a link at any level and held while the staging
    // folder is made in it (a caller's own hold of it is counted, not opened again).
    CmnFolderHold hold;
    if (!hold.Hold(folder)) return FALSE;
    CmnWalkFolder(folder, u"~vdlx*.tmp", RemoveAbandonedStagedFolder, nullptr);
    WCHAR prefix[CMN_PATH_CCH];
    if (!cmn::PathWriter(prefix, CMN_PATH_CCH).Add(base).Add(u"\\").Finish()) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!StagingName(cmn::View(prefix), staged, capacity)) break;
        if (CreateDirectoryW(staged, nullptr)) return TRUE;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    DWORD error = GetLastError();
    staged[0] = 0;
    SetLastError(error ? error : DWORD(ERROR_ALREADY_EXISTS));
    return FALSE;
}

CmnStagedCopy::CmnStagedCopy(LPCWSTR target) : target_(target) {
    if (!target || !target[0] || !CmnHoldFolderOf(target, &hold_)) return;
    HANDLE file = CmnCreateStagedFile(target, staged_, CMN_PATH_CCH);
    if (file == INVALID_HANDLE_VALUE) {
        staged_[0] = 0;
        return;
    }
    CloseHandle(file);
    // The writes start from the file's bytes: a missing file starts them from none.
    if (!CopyFileW(target, staged_, FALSE) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        DeleteFileW(staged_);
        staged_[0] = 0;
    }
}

CmnStagedCopy::~CmnStagedCopy() {
    if (staged_[0]) DeleteFileW(staged_);
}

BOOL CmnStagedCopy::Commit() {
    if (!staged_[0]) return TRUE;
    CmnLetGoOfFile(target_);
    BOOL placed = MoveFileExW(staged_, target_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    DWORD error = placed ? 0 : GetLastError();
    if (!placed) DeleteFileW(staged_);
    staged_[0] = 0;
    if (!placed) SetLastError(error ? error : DWORD(ERROR_WRITE_FAULT));
    return placed;
}
