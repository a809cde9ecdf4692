// Operations on names: attributes, delete, copy, move, folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/kernel/file_internal.h"
#include "platform/kernel/sync_internal.h"
#include "platform/testing.h"
#include "platform/kernel/whole_file.h"

namespace {

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

// Resolves a name that must exist; false with the Windows error set otherwise.
bool ResolveExisting(LPCWSTR name, plat::FileTarget* t) {
    if (!plat::ResolveTarget(name, t)) return false;
    if (!t->exists) {
        SetLastError(t->missingError);
        return false;
    }
    return true;
}

// The leaf of a canonical Windows path as written by the caller.
std::string WrittenLeaf(const std::u16string& win) {
    size_t slash = win.find_last_of(u'\\');
    return plat::ToUtf8(slash == std::u16string::npos ? win : win.substr(slash + 1));
}

// Copies the data, mode and write time of an open file over host in one step: a
// failed copy never leaves a partial target.
DWORD CopyInto(const plat::FileObject& in, const std::string& host) {
    struct stat st;
    if (fstat(in.fd, &st) != 0) return plat::ErrorFromErrno(errno);
    int err = plat::CopyWholeFile(in.fd, host, st.st_mode, &st.st_mtim);
    return err ? plat::ErrorFromErrno(err) : 0;
}

// CopyFileW under the table lock; answers 0 or the Windows error.
DWORD CopyLocked(LPCWSTR existing, LPCWSTR target, bool failIfExists) {
    plat::FileTarget src;
    if (!ResolveExisting(existing, &src)) return GetLastError();
    if (src.isDir()) return ERROR_ACCESS_DENIED;
    std::shared_ptr<plat::FileObject> in;
    bool existed = false;
    if (DWORD err = plat::OpenFileObject(existing, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0,
                                         &in, &existed))
        return err;
    plat::FileTarget dst;
    if (!plat::ResolveTarget(target, &dst)) return GetLastError();
    if (dst.exists) {
        if (dst.isDir()) return ERROR_ACCESS_DENIED;
        if (failIfExists) return ERROR_FILE_EXISTS;
        if (plat::IsReadOnly(dst.st)) return ERROR_ACCESS_DENIED;
        DWORD access = plat::MapGenericFileAccess(GENERIC_WRITE) | DELETE;
        if (!plat::ShareAllows(dst.st.st_dev, dst.st.st_ino, access, 0)) return ERROR_SHARING_VIOLATION;
        if (plat::SectionCount(dst.st.st_dev, dst.st.st_ino) > 0) return ERROR_USER_MAPPED_FILE;
    } else {
        if (dst.missingError != ERROR_FILE_NOT_FOUND) return dst.missingError;
        if (dst.trailingSep) return ERROR_INVALID_NAME;
    }
    return CopyInto(*in, dst.host);
}

}  // namespace

PLATAPI DWORD WINAPI GetFileAttributesW(LPCWSTR name) try {
    plat::FileTarget t;
    if (!plat::ResolveTarget(name, &t)) return INVALID_FILE_ATTRIBUTES;
    // A link answers for itself, even when its target is gone.
    if (!t.exists && plat::IsHostLink(t.host)) return FILE_ATTRIBUTE_REPARSE_POINT;
    if (!ResolveExisting(name, &t)) return INVALID_FILE_ATTRIBUTES;
    return plat::AttributesAt(t.host, t.st);
} PLAT_GUARD(INVALID_FILE_ATTRIBUTES)

// Attributes, times and size of a file or folder without opening it (folders report size 0).
PLATAPI BOOL WINAPI GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info) try {
    if (level != GetFileExInfoStandard || !info) return Fail(ERROR_INVALID_PARAMETER);
    plat::FileTarget t;
    if (!ResolveExisting(name, &t)) return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    data.dwFileAttributes = plat::AttributesAt(t.host, t.st);
    data.ftCreationTime = plat::ToFileTime(plat::CreationFileTime(t.host, t.st));
    data.ftLastAccessTime = plat::ToFileTime(plat::FileTimeFromTimespec(t.st.st_atim));
    data.ftLastWriteTime = plat::ToFileTime(plat::FileTimeFromTimespec(t.st.st_mtim));
    ULONGLONG size = t.isDir() ? 0 : ULONGLONG(t.st.st_size);
    data.nFileSizeHigh = DWORD(size >> 32);
    data.nFileSizeLow = DWORD(size);
    std::memcpy(info, &data, sizeof data);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attributes) try {
    plat::FileTarget t;
    if (!ResolveExisting(name, &t)) return FALSE;
    if (!plat::StoreNameAttributes(t.host, attributes)) return Fail(plat::ErrorFromErrno(errno));
    // Folders keep their mode: a read-only folder means nothing to Windows either.
    if (t.isDir()) return TRUE;
    if (chmod(t.host.c_str(), plat::ModeWithAttributes(t.st.st_mode, attributes)) != 0)
        return Fail(plat::ErrorFromErrno(errno));
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI DeleteFileW(LPCWSTR name) try {
    plat::FileTarget t;
    if (!plat::ResolveTarget(name, &t)) return FALSE;
    // A link whose target is gone is deleted as the link.
    if (!t.exists && plat::IsHostLink(t.host)) {
        if (unlink(t.host.c_str()) != 0) return Fail(plat::ErrorFromErrno(errno));
        return TRUE;
    }
    if (!ResolveExisting(name, &t)) return FALSE;
    if (t.isDir()) return Fail(ERROR_ACCESS_DENIED);
    // A link to a file goes as the link: its target's attributes and opens do not count.
    if (plat::IsHostLink(t.host)) {
        if (unlink(t.host.c_str()) != 0) return Fail(plat::ErrorFromErrno(errno));
        return TRUE;
    }
    std::lock_guard<std::recursive_mutex> lock(plat::FileTableMutex());
    // Deleting opens the file for DELETE, sharing everything.
    if (!plat::ShareAllows(t.st.st_dev, t.st.st_ino, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return Fail(ERROR_SHARING_VIOLATION);
    if (plat::IsReadOnly(t.st) || plat::SectionCount(t.st.st_dev, t.st.st_ino) > 0) return Fail(ERROR_ACCESS_DENIED);
    if (unlink(t.host.c_str()) != 0) return Fail(plat::ErrorFromErrno(errno));
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) try {
    if (!existing || !target) return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::recursive_mutex> lock(plat::FileTableMutex());
    if (DWORD err = CopyLocked(existing, target, failIfExists != FALSE)) return Fail(err);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) try {
    if (!existing || !target || (flags & MOVEFILE_DELAY_UNTIL_REBOOT)) return Fail(ERROR_INVALID_PARAMETER);
    if (DWORD injected = 0; plat::CallShouldFail("MoveFileExW", &injected)) return Fail(injected);
    plat::FileTarget src, dst;
    if (!ResolveExisting(existing, &src) || !plat::ResolveTarget(target, &dst)) return FALSE;
    if (!dst.exists && dst.missingError != ERROR_FILE_NOT_FOUND) return Fail(dst.missingError);

    std::lock_guard<std::recursive_mutex> lock(plat::FileTableMutex());
    bool sameFile = dst.exists && dst.st.st_dev == src.st.st_dev && dst.st.st_ino == src.st.st_ino;
    std::string destination = dst.host;
    if (sameFile) {
        // Only the case of the name changes (or nothing at all).
        destination = plat::HostParent(dst.host) + "/" + WrittenLeaf(dst.win);
    } else if (dst.exists) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
        // A folder is never replaced, nor a read-only or open file.
        if (src.isDir() || dst.isDir() || plat::IsReadOnly(dst.st)) return Fail(ERROR_ACCESS_DENIED);
        if (!plat::ShareAllows(dst.st.st_dev, dst.st.st_ino, DELETE, 0) ||
            plat::SectionCount(dst.st.st_dev, dst.st.st_ino) > 0)
            return Fail(ERROR_ACCESS_DENIED);
    }
    // Renaming opens the source for DELETE, sharing everything: a file or folder held
    // open without delete sharing stays where it is. Nor does a folder move while a
    // folder in it is held open.
    if (!plat::ShareAllows(src.st.st_dev, src.st.st_ino, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return Fail(ERROR_SHARING_VIOLATION);
    if (src.isDir() && plat::HoldsBelow(src.win)) return Fail(ERROR_ACCESS_DENIED);
    // Drives and shares are separate volumes: only a file may cross, and only by copy.
    if (plat::VolumeOf(src.win) != plat::VolumeOf(dst.win)) {
        if (!(flags & MOVEFILE_COPY_ALLOWED) || src.isDir()) return Fail(ERROR_NOT_SAME_DEVICE);
    }
    if (rename(src.host.c_str(), destination.c_str()) != 0) {
        if (errno != EXDEV || src.isDir()) return Fail(plat::ErrorFromErrno(errno));
        // Another host file system: copy (on disk when complete), then remove the source.
        if (DWORD err = CopyLocked(existing, target, false)) return Fail(err);
        if (unlink(src.host.c_str()) != 0) return Fail(plat::ErrorFromErrno(errno));
    }
    // Written through, the move is on disk when the call returns: the new name in
    // the target's folder and the old one gone from the source's.
    if (flags & MOVEFILE_WRITE_THROUGH) {
        const std::string from = plat::HostParent(src.host), to = plat::HostParent(destination);
        plat::SyncFolder(to);
        if (from != to) plat::SyncFolder(from);
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR target) try {
    return MoveFileExW(existing, target, MOVEFILE_COPY_ALLOWED);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES) try {
    plat::FileTarget t;
    if (!plat::ResolveTarget(name, &t)) return FALSE;
    if (t.exists) return Fail(ERROR_ALREADY_EXISTS);
    if (t.missingError != ERROR_FILE_NOT_FOUND) return Fail(t.missingError);
    if (mkdir(t.host.c_str(), 0777) != 0) return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : plat::ErrorFromErrno(errno));
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI RemoveDirectoryW(LPCWSTR name) try {
    plat::FileTarget t;
    if (!ResolveExisting(name, &t)) return FALSE;
    if (!t.isDir()) return Fail(ERROR_DIRECTORY);
    if (t.isRoot()) return Fail(ERROR_ACCESS_DENIED);
    // A symbolic link to a folder is removed as the link; its target stays.
    if (plat::IsHostLink(t.host)) {
        if (unlink(t.host.c_str()) != 0) return Fail(plat::ErrorFromErrno(errno));
        return TRUE;
    }
    // The process keeps its current folder open without delete sharing, and removing
    // opens the folder for DELETE: a folder held open without delete sharing stays.
    std::u16string win = t.win;
    if (t.trailingSep) win.pop_back();
    if (plat::EqualNoCase(win, plat::CurrentDirectory())) return Fail(ERROR_SHARING_VIOLATION);
    {
        std::lock_guard<std::recursive_mutex> lock(plat::FileTableMutex());
        if (!plat::ShareAllows(t.st.st_dev, t.st.st_ino, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
            return Fail(ERROR_SHARING_VIOLATION);
    }
    if (rmdir(t.host.c_str()) != 0) return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : plat::ErrorFromErrno(errno));
    return TRUE;
} PLAT_GUARD(FALSE)

namespace plattest {

PLATTEST bool SetFileWriteTime(const std::u16string& winPath, ULONGLONG filetime) {
    std::string host = HostPath(winPath);
    if (host.empty()) return false;
    struct timespec times[2] = {{0, UTIME_OMIT}, plat::TimespecFromFileTime(filetime)};
    return utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

}  // namespace plattest
