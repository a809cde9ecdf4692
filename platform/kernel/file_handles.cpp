// File handles: CreateFileW with its dispositions, access and share rules, and the
// calls that work on an open file (read, write, pointer, size, times).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/kernel/file_internal.h"
#include "platform/kernel/sync_internal.h"
#include "platform/win32_fileinfo.h"

namespace {

[[maybe_unused]] const bool kCloseable = (plat::RegisterCloseable(plat::Kind::File), true);

std::shared_ptr<plat::FileObject> FileFromHandle(HANDLE h) {
    auto f = plat::LookupAs<plat::FileObject>(h, plat::Kind::File);
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// Host open flags for the data access a handle was granted.
int HostFlags(DWORD access) {
    bool rd = access & plat::kReadAccess;
    bool wr = access & plat::kWriteAccess;
    return O_CLOEXEC | (rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY);
}

// A write sets the archive attribute again, as it does on Windows.
void MarkArchive(plat::FileObject& f) {
    if (f.archiveMarked) return;
    f.archiveMarked = true;
    struct stat st;
    if (fstat(f.fd, &st) == 0 && (st.st_mode & S_ISVTX)) fchmod(f.fd, st.st_mode & 07777 & ~mode_t(S_ISVTX));
}

// The processor's block copy (which the kernel uses to move a file's bytes between
// its cache and the caller's buffer, and the C library for large copies) is several
// times slower when the target stands a few bytes past the source within a page: a
// 14 MB read into a buffer 16 bytes past a page's start takes 6 ms instead of 2. A
// large transfer whose buffer and file offset stand so goes through a block placed
// half a page away from both, a chunk at a time; the bytes moved are the same.
constexpr DWORD kStaggerFrom = 64u << 10;
constexpr DWORD kStaggerChunk = 256u << 10;

// True when a copy to target from source runs the slow way (the target 1 to 63
// bytes past the source, counted within a page).
bool SlowCopy(uintptr_t target, uintptr_t source) { return ((target - source) & 4095u) - 1u < 63u; }

// A block for a transfer's chunks: a chunk moved at file offset off stands at
// Place(off), half a page from where the offset stands in a page, so that neither
// the kernel's copy nor ours runs the slow way. Empty when the transfer needs none
// or none can be had (the transfer then goes directly).
class Stagger {
public:
    explicit Stagger(bool needed) {
        if (needed) block_ = static_cast<BYTE*>(std::aligned_alloc(4096, kStaggerChunk + 4096));
    }
    ~Stagger() { std::free(block_); }
    Stagger(const Stagger&) = delete;
    Stagger& operator=(const Stagger&) = delete;
    explicit operator bool() const { return block_ != nullptr; }
    BYTE* Place(int64_t off) const { return block_ + ((uint64_t(off) + 2048) & 4095u); }

private:
    BYTE* block_ = nullptr;
};

}  // namespace

namespace plat {

bool ReadAt(int fd, BYTE* buf, DWORD n, int64_t off, DWORD* got, DWORD* err) {
    *got = 0;
    // The kernel's cache holds the byte at offset off at an address that stands
    // where off stands in a page.
    const Stagger stagger(n >= kStaggerFrom && SlowCopy(uintptr_t(buf), uintptr_t(off)));
    while (*got < n) {
        const DWORD want = stagger ? std::min(n - *got, kStaggerChunk) : n - *got;
        BYTE* into = stagger ? stagger.Place(off + *got) : buf + *got;
        ssize_t r = pread(fd, into, want, off + *got);
        if (r < 0) {
            if (errno == EINTR) continue;
            *err = plat::ErrorFromErrno(errno);
            return false;
        }
        if (r == 0) break;
        if (stagger) std::memcpy(buf + *got, into, size_t(r));
        *got += DWORD(r);
    }
    return true;
}

bool WriteAt(int fd, const BYTE* buf, DWORD n, int64_t off, DWORD* put, DWORD* err) {
    *put = 0;
    const Stagger stagger(n >= kStaggerFrom && SlowCopy(uintptr_t(off), uintptr_t(buf)));
    while (*put < n) {
        const DWORD want = stagger ? std::min(n - *put, kStaggerChunk) : n - *put;
        const BYTE* from = buf + *put;
        if (stagger) from = static_cast<const BYTE*>(std::memcpy(stagger.Place(off + *put), from, want));
        ssize_t r = pwrite(fd, from, want, off + *put);
        if (r < 0 && errno == EINTR) continue;
        // A write that takes no byte has found no room.
        if (r == 0) errno = ENOSPC;
        if (r <= 0) {
            *err = plat::ErrorFromErrno(errno);
            return false;
        }
        *put += DWORD(r);
    }
    return true;
}

}  // namespace plat

namespace {

// Moves the file pointer; answers 0 or a Windows error.
DWORD MovePointer(plat::FileObject& f, int64_t distance, DWORD method, int64_t* result) {
    int64_t base;
    switch (method) {
        case FILE_BEGIN: base = 0; break;
        case FILE_CURRENT: base = f.pos; break;
        case FILE_END: {
            struct stat st;
            if (fstat(f.fd, &st) != 0) return plat::ErrorFromErrno(errno);
            base = st.st_size;
            break;
        }
        default: return ERROR_INVALID_PARAMETER;
    }
    int64_t target;
    if (__builtin_add_overflow(base, distance, &target)) return ERROR_INVALID_PARAMETER;
    if (target < 0) return ERROR_NEGATIVE_SEEK;
    *result = target;
    return 0;
}

// Opens a link as itself (the caller holds the table lock) through fd, a descriptor
// of the link itself (O_PATH | O_NOFOLLOW), which the object takes: a folder's link
// only with backup semantics, as folders open; no data is reached through it.
DWORD OpenLink(const plat::FileTarget& t, int fd, DWORD disposition, DWORD flagsAndAttributes, plat::FileObject* f) {
    f->fd = fd;
    if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
    if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS) return ERROR_ACCESS_DENIED;
    // What the link leads to (when it leads anywhere) gives the folder bit and the kept
    // attributes; the handle is the link's whatever its name leads to now.
    DWORD attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    if (t.exists) attributes |= plat::KeptAttributesAt(t.host, t.st) & ~DWORD(FILE_ATTRIBUTE_NORMAL);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS))
        return ERROR_ACCESS_DENIED;
    f->pathOnly = true;
    f->link = true;
    f->linkAttributes = attributes;
    f->access &= ~(plat::kReadAccess | plat::kWriteAccess);
    struct stat st;
    if (fstat(f->fd, &st) != 0) return plat::ErrorFromErrno(errno);
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    if (plat::DeletePending(f->dev, f->ino)) return ERROR_ACCESS_DENIED;
    if (!plat::ShareAllows(f->dev, f->ino, f->access, f->share)) return ERROR_SHARING_VIOLATION;
    plat::RegisterOpen(f);
    return 0;
}

// An entry opened as itself: one descriptor of whatever stands at the name now (a link
// is not followed), whose status (*st) then says what it is, so that an entry swapped
// for a link, or back, between two looks is met as what the descriptor holds. -1 with
// errno when nothing stands there.
int OpenItself(const std::string& host, struct stat* st) {
    bool held = false;
    int fd = plat::OpenHeldFile(host, O_PATH, &held);
    if (!held) fd = open(host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

}  // namespace

namespace plat {

DWORD OpenFileObject(LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flagsAndAttributes,
                     std::shared_ptr<FileObject>* out, bool* existed) {
    *existed = false;
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING || (share & ~DWORD(7))) return ERROR_INVALID_PARAMETER;
    DWORD granted = MapGenericFileAccess(access);
    if (disposition == TRUNCATE_EXISTING && !(granted & FILE_WRITE_DATA)) return ERROR_INVALID_PARAMETER;

    FileTarget t;
    if (!ResolveTarget(name, &t)) return GetLastError();

    std::lock_guard<std::recursive_mutex> lock(FileTableMutex());
    auto f = std::make_shared<FileObject>();
    f->access = granted;
    f->share = share;
    f->winPath = t.win;
    // An entry opened as itself is never reached through a link, also one put in its
    // place after it was looked at: it is opened once, without following a link, and
    // is what that descriptor holds (a link, a folder, a file), whatever an earlier
    // look at its name said.
    const bool itself = flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT;
    int held = -1;
    if (itself) {
        struct stat st;
        held = OpenItself(t.host, &st);
        if (held < 0 && errno != ENOENT) return ErrorFromErrno(errno);
        if (held < 0) {
            if (t.exists) {
                t.exists = false;
                t.missingError = ERROR_FILE_NOT_FOUND;
            }
        } else if (S_ISLNK(st.st_mode)) {
            *existed = true;
            f->access = granted;
            if (DWORD err = OpenLink(t, held, disposition, flagsAndAttributes, f.get())) return err;
            *out = std::move(f);
            return 0;
        } else {
            t.exists = true;
            t.st = st;
        }
    }
    struct DescriptorGuard {
        int& fd;
        ~DescriptorGuard() {
            if (fd >= 0) close(fd);
        }
    } heldGuard{held};
    bool truncating = false;
    if (t.exists) {
        *existed = true;
        if (disposition == CREATE_NEW) return ERROR_FILE_EXISTS;
        // A folder opens only with backup semantics, as the folder itself (its
        // attributes, times and file id), never for its data.
        if (t.isDir()) {
            if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) ||
                (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS))
                return ERROR_ACCESS_DENIED;
            if (held >= 0) {
                f->fd = std::exchange(held, -1);
            } else {
                f->fd = open(t.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (f->fd < 0) return ErrorFromErrno(errno);
            }
            f->pathOnly = true;
            // Listing, traversing and adding take part in the share check as a file's
            // data access does: a folder so held without FILE_SHARE_DELETE cannot be
            // renamed or removed. No data is read through the handle.
            struct stat st;
            if (fstat(f->fd, &st) != 0) return ErrorFromErrno(errno);
            f->dev = st.st_dev;
            f->ino = st.st_ino;
            if (DeletePending(f->dev, f->ino)) return ERROR_ACCESS_DENIED;
            if (!ShareAllows(f->dev, f->ino, f->access, share)) return ERROR_SHARING_VIOLATION;
            RegisterOpen(f.get());
            if ((granted & (kReadAccess | kWriteAccess)) && !(share & FILE_SHARE_DELETE) && !t.isRoot())
                f->holdId = HoldFolder(t.named, f->fd);
            *out = std::move(f);
            return 0;
        }
        // Nothing but a file opens otherwise (a FIFO, socket or device is no file a
        // Windows file system holds); a read-only file is never written.
        if (!S_ISREG(t.st.st_mode)) return ERROR_CANT_ACCESS_FILE;
        truncating = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
        if (IsReadOnly(t.st) && ((granted & kWriteAccess) || truncating)) return ERROR_ACCESS_DENIED;
        DWORD err = 0;
        if (held >= 0) {
            // The file the descriptor holds, opened again for its data.
            if (granted & kDataAccess & ~DWORD(DELETE)) {
                f->fd = OpenHostFile("/proc/self/fd/" + std::to_string(held), HostFlags(granted), 0, &err);
            } else {
                f->fd = std::exchange(held, -1);
                f->pathOnly = true;
            }
        } else if (granted & kDataAccess & ~DWORD(DELETE)) {
            f->fd = OpenHostFile(t.host, HostFlags(granted), 0, &err);
        } else {
            // Attributes only: no data access, so even an unreadable file opens, and
            // nothing of the file is read.
            f->fd = OpenHostFile(t.host, O_PATH, 0, &err);
            f->pathOnly = true;
        }
        if (f->fd < 0) return err;
    } else {
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING || t.missingError != ERROR_FILE_NOT_FOUND)
            return t.missingError;
        if (t.trailingSep) return ERROR_INVALID_NAME;
        f->fd = open(t.host.c_str(), HostFlags(granted) | O_CREAT | O_EXCL, 0666);
        if (f->fd < 0) return ErrorFromErrno(errno);
        if (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) {
            struct stat st;
            if (fstat(f->fd, &st) == 0) fchmod(f->fd, ModeWithAttributes(st.st_mode, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
        }
    }
    struct stat st;
    if (fstat(f->fd, &st) != 0) return ErrorFromErrno(errno);
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    if (DeletePending(f->dev, f->ino)) return ERROR_ACCESS_DENIED;
    if (!ShareAllows(f->dev, f->ino, granted, share)) return ERROR_SHARING_VIOLATION;
    if (truncating) {
        // A mapped file keeps its length.
        if (SectionCount(f->dev, f->ino) > 0) return ERROR_USER_MAPPED_FILE;
        int rc = (granted & kWriteAccess) ? ftruncate(f->fd, 0) : truncate(t.host.c_str(), 0);
        if (rc != 0) return ErrorFromErrno(errno);
        if (disposition == CREATE_ALWAYS) {
            DWORD attrs = FILE_ATTRIBUTE_ARCHIVE | (flagsAndAttributes & FILE_ATTRIBUTE_READONLY);
            chmod(t.host.c_str(), ModeWithAttributes(st.st_mode, attrs));
        }
    }
    RegisterOpen(f.get());
    if (itself && (granted & (kReadAccess | kWriteAccess)) && !(share & FILE_SHARE_DELETE))
        f->fileHoldId = HoldFile(t.named, f->fd);
    *out = std::move(f);
    return 0;
}

}  // namespace plat

PLATAPI HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                                  DWORD flagsAndAttributes, HANDLE) try {
    std::shared_ptr<plat::FileObject> f;
    bool existed = false;
    DWORD err = plat::OpenFileObject(name, access, share, disposition, flagsAndAttributes, &f, &existed);
    if (err) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = plat::AddHandle(std::move(f));
    bool reported = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reported ? ERROR_ALREADY_EXISTS : NO_ERROR);
    return h;
} PLAT_GUARD(INVALID_HANDLE_VALUE)

PLATAPI BOOL WINAPI ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED ov) try {
    if (read) *read = 0;
    auto f = FileFromHandle(h);
    if (!f) return FALSE;
    if (!(f->access & FILE_READ_DATA) || f->pathOnly) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (toRead && !buffer) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(f->posMutex);
    int64_t off = ov ? int64_t((ULONGLONG(ov->u.s.OffsetHigh) << 32) | ov->u.s.Offset) : f->pos;
    if (off < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD got = 0, err = 0;
    if (!plat::ReadAt(f->fd, static_cast<BYTE*>(buffer), toRead, off, &got, &err)) {
        SetLastError(err);
        return FALSE;
    }
    f->pos = off + got;
    if (read) *read = got;
    if (ov) {
        ov->Internal = 0;
        ov->InternalHigh = got;
        // With an explicit offset, reading at the end is reported as such.
        if (got == 0 && toRead > 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return FALSE;
        }
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED ov) try {
    if (written) *written = 0;
    auto f = FileFromHandle(h);
    if (!f) return FALSE;
    if (!(f->access & plat::kWriteAccess) || f->pathOnly) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (toWrite && !buffer) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    if (toWrite == 0) return TRUE;  // a null write changes nothing
    if (DWORD injected = 0; plat::CallShouldFail("WriteFile", &injected)) {
        SetLastError(injected);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(f->posMutex);
    int64_t off = f->pos;
    bool append = !(f->access & FILE_WRITE_DATA);
    if (ov) {
        off = int64_t((ULONGLONG(ov->u.s.OffsetHigh) << 32) | ov->u.s.Offset);
        if (ov->u.s.Offset == 0xFFFFFFFF && ov->u.s.OffsetHigh == 0xFFFFFFFF) append = true;
    }
    if (append) {
        struct stat st;
        if (fstat(f->fd, &st) != 0) {
            SetLastError(plat::ErrorFromErrno(errno));
            return FALSE;
        }
        off = st.st_size;
    }
    if (off < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MarkArchive(*f);
    DWORD put = 0, err = 0;
    bool ok = plat::WriteAt(f->fd, static_cast<const BYTE*>(buffer), toWrite, off, &put, &err);
    f->pos = off + put;
    if (written) *written = put;
    if (ov) {
        ov->Internal = 0;
        ov->InternalHigh = put;
    }
    if (!ok) {
        SetLastError(err);
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method) try {
    auto f = FileFromHandle(h);
    if (!f) return FALSE;
    std::lock_guard<std::mutex> lock(f->posMutex);
    int64_t target = 0;
    if (DWORD err = MovePointer(*f, distance.QuadPart, method, &target)) {
        SetLastError(err);
        return FALSE;
    }
    f->pos = target;
    if (newPosition) newPosition->QuadPart = target;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI DWORD WINAPI SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) try {
    auto f = FileFromHandle(h);
    if (!f) return INVALID_SET_FILE_POINTER;
    int64_t move = distanceHigh ? int64_t((ULONGLONG(DWORD(*distanceHigh)) << 32) | DWORD(distance)) : int64_t(distance);
    std::lock_guard<std::mutex> lock(f->posMutex);
    int64_t target = 0;
    if (DWORD err = MovePointer(*f, move, method, &target)) {
        SetLastError(err);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the result must fit the 32-bit answer.
    if (!distanceHigh && target >= int64_t(INVALID_SET_FILE_POINTER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    f->pos = target;
    if (distanceHigh) *distanceHigh = LONG(DWORD(ULONGLONG(target) >> 32));
    DWORD low = DWORD(ULONGLONG(target));
    if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
    return low;
} PLAT_GUARD(INVALID_SET_FILE_POINTER)

PLATAPI BOOL WINAPI SetEndOfFile(HANDLE h) try {
    auto f = FileFromHandle(h);
    if (!f) return FALSE;
    if (!(f->access & FILE_WRITE_DATA) || f->pathOnly) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(f->posMutex);
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return FALSE;
    }
    {
        std::lock_guard<std::recursive_mutex> table(plat::FileTableMutex());
        if (f->pos < st.st_size && plat::SectionCount(f->dev, f->ino) > 0) {
            SetLastError(ERROR_USER_MAPPED_FILE);
            return FALSE;
        }
    }
    if (ftruncate(f->fd, f->pos) != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return FALSE;
    }
    MarkArchive(*f);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI DWORD WINAPI GetFileSize(HANDLE h, LPDWORD sizeHigh) try {
    auto f = FileFromHandle(h);
    if (!f) return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    ULONGLONG size = ULONGLONG(st.st_size);
    if (sizeHigh) *sizeHigh = DWORD(size >> 32);
    DWORD low = DWORD(size);
    if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
    return low;
} PLAT_GUARD(INVALID_FILE_SIZE)

PLATAPI BOOL WINAPI GetFileSizeEx(HANDLE h, PLARGE_INTEGER size) try {
    auto f = FileFromHandle(h);
    if (!f) return FALSE;
    if (!size) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return FALSE;
    }
    size->QuadPart = st.st_size;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI FlushFileBuffers(HANDLE h) try {
    auto f = FileFromHandle(h);
    if (!f) return FALSE;
    if (!(f->access & plat::kWriteAccess) || f->pathOnly) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (DWORD injected = 0; plat::CallShouldFail("FlushFileBuffers", &injected)) {
        SetLastError(injected);
        return FALSE;
    }
    if (fdatasync(f->fd) != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) try {
    auto f = FileFromHandle(h);
    if (!f) return FALSE;
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return FALSE;
    }
    if (creation) *creation = plat::ToFileTime(plat::CreationFileTime(f->fd, st));
    if (lastAccess) *lastAccess = plat::ToFileTime(plat::FileTimeFromTimespec(st.st_atim));
    if (lastWrite) *lastWrite = plat::ToFileTime(plat::FileTimeFromTimespec(st.st_mtim));
    return TRUE;
} PLAT_GUARD(FALSE)

namespace {

// A time given to SetFileTime: null or all-zero leaves it, all-ones stops updates
// (which the simulated disk has no use for), anything else is set.
struct timespec TimeToSet(const FILETIME* ft) {
    struct timespec ts{0, UTIME_OMIT};
    if (!ft) return ts;
    ULONGLONG v = plat::FromFileTime(*ft);
    if (v == 0 || v == ~0ull) return ts;
    return plat::TimespecFromFileTime(v);
}

}  // namespace

PLATAPI BOOL WINAPI SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* lastAccess,
                                const FILETIME* lastWrite) try {
    (void)creation;  // the host keeps no settable creation time
    auto f = FileFromHandle(h);
    if (!f) return FALSE;
    if (!(f->access & FILE_WRITE_ATTRIBUTES)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct timespec times[2] = {TimeToSet(lastAccess), TimeToSet(lastWrite)};
    int rc;
    if (f->pathOnly) {
        std::string proc = "/proc/self/fd/" + std::to_string(f->fd);
        rc = utimensat(AT_FDCWD, proc.c_str(), times, 0);
    } else {
        rc = futimens(f->fd, times);
    }
    if (rc != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) try {
    auto f = FileFromHandle(h);
    if (!f) return FALSE;
    if (!info) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
        SetLastError(plat::ErrorFromErrno(errno));
        return FALSE;
    }
    std::memset(info, 0, sizeof *info);
    info->dwFileAttributes =
        f->link ? f->linkAttributes : plat::KeptAttributesAt("/proc/self/fd/" + std::to_string(f->fd), st);
    info->ftCreationTime = plat::ToFileTime(plat::CreationFileTime(f->fd, st));
    info->ftLastAccessTime = plat::ToFileTime(plat::FileTimeFromTimespec(st.st_atim));
    info->ftLastWriteTime = plat::ToFileTime(plat::FileTimeFromTimespec(st.st_mtim));
    ULONGLONG dev = ULONGLONG(st.st_dev);
    info->dwVolumeSerialNumber = DWORD(dev ^ (dev >> 32));
    ULONGLONG size = ULONGLONG(st.st_size);
    info->nFileSizeHigh = DWORD(size >> 32);
    info->nFileSizeLow = DWORD(size);
    info->nNumberOfLinks = DWORD(st.st_nlink);
    ULONGLONG ino = ULONGLONG(st.st_ino);
    info->nFileIndexHigh = DWORD(ino >> 32);
    info->nFileIndexLow = DWORD(ino);
    return TRUE;
} PLAT_GUARD(FALSE)
