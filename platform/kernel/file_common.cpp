// What the file calls share: the table of open files with their access and share,
// name resolution on the simulated disk, attributes and file times.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <functional>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/kernel/file_internal.h"

namespace {

// Tracks, by device and inode, the open FileObjects of a file, its section count and a pending
// deletion, and gives the file calls their name, attribute, time and error conversions.
// RegisterOpen enters an open, ShareAllows judges a new one against those entered, and the
// destructor of FileObject takes it out; when the last open leaves, a deletion set by
// MarkForDeletion is attempted. FileTableMutex guards the table: ShareAllows, SectionCount,
// RegisterOpen and DeletePending take no lock, so their callers must hold it. ResolveTarget leads
// from a Windows name to a host path and its stat result.
struct InodeEntry {
    // Not owned: each object takes its own pointer out in its destructor.
    std::vector<plat::FileObject*> opens;
    // A positive count keeps the entry in the table after the last open has gone.
    int sections = 0;
    // Marked for deletion: the entry's folder (held open) and name, removed when
    // the last open closes.
    int deleteFolder = -1;
    std::string deleteName;
    bool deleteIsFolder = false;
};

using InodeKey = std::pair<dev_t, ino_t>;

std::map<InodeKey, InodeEntry>& Table() {
    static auto* t = new std::map<InodeKey, InodeEntry>;
    return *t;
}

// The entry owns the folder's descriptor, and a value of 0 or more is itself the mark, so closing
// and resetting belong together.
void ForgetDeletion(InodeEntry& e) {
    if (e.deleteFolder >= 0) close(e.deleteFolder);
    e.deleteFolder = -1;
    e.deleteName.clear();
}

// A file marked for deletion goes with its last open, when its name still leads to it.
void DeleteIfMarked(const InodeKey& key, InodeEntry& e) {
    if (e.deleteFolder < 0) return;
    struct stat st;
    // The name may have been moved or given to another file since the mark was set. Comparing
    // device and inode, without following a link, leaves such a newcomer alone.
    if (fstatat(e.deleteFolder, e.deleteName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == key.first &&
        st.st_ino == key.second)
        unlinkat(e.deleteFolder, e.deleteName.c_str(), e.deleteIsFolder ? AT_REMOVEDIR : 0);
    ForgetDeletion(e);
}

// The deletion waits only for the opens, not for the sections. The call may erase the entry, so
// the iterator must not be used afterwards.
void DropIfUnused(std::map<InodeKey, InodeEntry>::iterator it) {
    if (!it->second.opens.empty()) return;
    DeleteIfMarked(it->first, it->second);
    if (it->second.sections == 0) Table().erase(it);
}

// FILETIME of 1970-01-01.
constexpr int64_t kEpochDiff = 116444736000000000LL;

}  // namespace

namespace plat {

// Recursive, because a thread that holds it may call AddSection or destroy a FileObject, and both
// lock it again.
std::recursive_mutex& FileTableMutex() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

DWORD MapGenericFileAccess(DWORD access) {
    // The generic bits are replaced by the specific rights they stand for; other bits, such as
    // DELETE, pass through.
    DWORD out = access & ~DWORD(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (access & GENERIC_READ) out |= FILE_GENERIC_READ;
    if (access & GENERIC_WRITE) out |= FILE_GENERIC_WRITE;
    if (access & GENERIC_EXECUTE) out |= FILE_GENERIC_EXECUTE;
    if (access & GENERIC_ALL) out |= FILE_ALL_ACCESS;
    return out;
}

FileObject::~FileObject() {
    EndFolderHold(holdId);
    EndFileHold(fileHoldId);
    {
        std::lock_guard<std::recursive_mutex> lock(FileTableMutex());
        auto it = Table().find({dev, ino});
        if (it != Table().end()) {
            auto& v = it->second.opens;
            // An object that was never registered matches no pointer here and leaves the list as
            // it is.
            for (auto i = v.begin(); i != v.end(); ++i) {
                if (*i == this) {
                    v.erase(i);
                    break;
                }
            }
            DropIfUnused(it);
        }
    }
    // Closed after the table is updated: the open descriptor keeps the inode from being reused, so
    // no new file can turn up under this key while the old entry still stands.
    if (fd >= 0) close(fd);
}

// The rule of the file system: an open that touches the data must be allowed by the
// share mode of every earlier open that touches the data, and must itself share
// what those earlier opens use. Opens for attributes only take no part.
bool ShareAllows(dev_t dev, ino_t ino, DWORD access, DWORD share) {
    if (!(access & kDataAccess)) return true;
    auto it = Table().find({dev, ino});
    if (it == Table().end()) return true;
    for (const FileObject* o : it->second.opens) {
        if (!(o->access & kDataAccess)) continue;
        // These three tests hold the new access against what an earlier open shares. If that one
        // reads and shares only FILE_SHARE_READ, a writer is refused here.
        if ((access & kReadAccess) && !(o->share & FILE_SHARE_READ)) return false;
        if ((access & kWriteAccess) && !(o->share & FILE_SHARE_WRITE)) return false;
        if ((access & DELETE) && !(o->share & FILE_SHARE_DELETE)) return false;
        // The same in the other direction: a second reader that shares nothing is refused, since
        // the earlier open already reads.
        if ((o->access & kReadAccess) && !(share & FILE_SHARE_READ)) return false;
        if ((o->access & kWriteAccess) && !(share & FILE_SHARE_WRITE)) return false;
        if ((o->access & DELETE) && !(share & FILE_SHARE_DELETE)) return false;
    }
    return true;
}

int SectionCount(dev_t dev, ino_t ino) {
    auto it = Table().find({dev, ino});
    return it == Table().end() ? 0 : it->second.sections;
}

// A delta of 1 adds a section and -1 takes one away. The entry is made when missing and dropped
// once neither sections nor opens remain.
void AddSection(dev_t dev, ino_t ino, int delta) {
    std::lock_guard<std::recursive_mutex> lock(FileTableMutex());
    auto it = Table().try_emplace({dev, ino}).first;
    it->second.sections += delta;
    DropIfUnused(it);
}

// The device and inode must be filled in before this call and stay unchanged, since the destructor
// finds the entry by them.
void RegisterOpen(FileObject* f) { Table()[{f->dev, f->ino}].opens.push_back(f); }

bool DeletePending(dev_t dev, ino_t ino) {
    auto it = Table().find({dev, ino});
    return it != Table().end() && it->second.deleteFolder >= 0;
}

namespace {

// Whether an open folder holds no entry.
bool FolderIsEmpty(int fd) {
    // Opening "." again gives a listing with its own position, so the caller's descriptor is not
    // moved. A folder that cannot be opened for listing counts as not empty, which makes
    // MarkForDeletion refuse it.
    int listing = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return false;
    DIR* dir = fdopendir(listing);
    if (!dir) {
        close(listing);
        return false;
    }
    bool empty = true;
    while (struct dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    // Closes the descriptor too, since fdopendir took it over.
    closedir(dir);
    return empty;
}

}  // namespace

DWORD MarkForDeletion(FileObject& f, bool deleting) {
    std::lock_guard<std::recursive_mutex> lock(FileTableMutex());
    auto it = Table().find({f.dev, f.ino});
    if (it == Table().end()) return ERROR_INVALID_HANDLE;
    InodeEntry& e = it->second;
    // Withdraws the mark for the whole file, whichever open had set it.
    if (!deleting) {
        ForgetDeletion(e);
        return 0;
    }
    FileTarget named;
    named.win = f.winPath;
    if (named.isRoot()) return ERROR_ACCESS_DENIED;
    struct stat st;
    if (fstat(f.fd, &st) != 0) return ErrorFromErrno(errno);
    const bool folder = S_ISDIR(st.st_mode);
    // Tested now so that the caller gets the error. A folder filled later survives as well,
    // because removing a folder fails while it has entries.
    if (folder && !FolderIsEmpty(f.fd)) return ERROR_DIR_NOT_EMPTY;
    if (S_ISREG(st.st_mode) && (IsReadOnly(st) || e.sections > 0)) return ERROR_ACCESS_DENIED;
    // The entry as it is named now (the file may have moved since it was opened),
    // held by its folder so that the removal reaches this entry and no other.
    char buffer[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(f.fd);
    // readlink writes no terminating NUL, so the length it answers bounds the string.
    ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return ERROR_ACCESS_DENIED;
    std::string current(buffer, size_t(n));
    size_t slash = current.rfind('/');
    if (slash == std::string::npos || slash + 1 == current.size()) return ERROR_ACCESS_DENIED;
    // The descriptor only anchors the later lookup and removal by name, for which O_PATH is
    // enough. A file directly under "/" has its slash at 0, where the cut would leave an empty
    // path.
    int parent = open(slash == 0 ? "/" : current.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return ERROR_ACCESS_DENIED;
    std::string name = current.substr(slash + 1);
    struct stat at;
    if (fstatat(parent, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0 || at.st_dev != f.dev || at.st_ino != f.ino) {
        close(parent);
        return ERROR_ACCESS_DENIED;  // gone meanwhile
    }
    // An earlier mark is replaced only after every check has passed, so a refused call leaves it
    // in force. The entry then owns the new folder descriptor.
    ForgetDeletion(e);
    e.deleteFolder = parent;
    e.deleteName = std::move(name);
    e.deleteIsFolder = folder;
    return 0;
}

// ---- Names ----

bool FileTarget::isRoot() const {
    if (win.size() == 3 && win[1] == u':' && win[2] == u'\\') return true;
    if (win.rfind(u"\\\\", 0) != 0) return false;
    // Counts the separators after the leading pair that have something behind them:
    // "\\server\share" has one and is a root, "\\server\share\a" has two and is not.
    size_t seps = 0;
    for (size_t i = 2; i < win.size(); ++i)
        if (win[i] == u'\\' && i + 1 < win.size()) ++seps;
    return seps <= 1;
}

std::string HostParent(const std::string& host) {
    size_t slash = host.rfind('/');
    // "/a/b" gives "/a"; "/a" and a name without a slash both give "/".
    return slash == std::string::npos || slash == 0 ? std::string("/") : host.substr(0, slash);
}

bool IsHostDir(const std::string& host) {
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder.
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// Lets FileOperation return without taking the mutex while no hook is set.
std::atomic<bool> g_operationHookSet{false};
std::mutex g_operationHookMutex;
std::function<void(const std::u16string&)>& OperationHook() {
    static auto* hook = new std::function<void(const std::u16string&)>;
    return *hook;
}
// Its initializer registers the clearing at start-up, so a hook does not outlive a change of root.
const bool g_operationHookCleared = [] {
    OnRootChange([] { plattest::SetFileOperationHook(nullptr); });
    return true;
}();
// Set while this thread runs the hook, so file calls made by the hook do not enter it again.
thread_local bool t_inOperationHook = false;

}  // namespace

void FileOperation(std::u16string_view path) {
    if (!g_operationHookSet.load(std::memory_order_acquire) || t_inOperationHook) return;
    std::function<void(const std::u16string&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_operationHookMutex);
        // Copied under the lock but called outside it, so that the hook may itself set or clear
        // the hook without a deadlock.
        hook = OperationHook();
    }
    if (!hook) return;
    t_inOperationHook = true;
    hook(std::u16string(path));
    t_inOperationHook = false;
}

// Answers true for a missing entry as well: exists is then false and missingError says why. It
// answers false, with the last error set, only for a name that cannot be used at all.
bool ResolveTarget(LPCWSTR name, FileTarget* t) {
    if (name) FileOperation(name);
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    DWORD err = 0, absent = 0;
    if (!MapPath(name, &t->host, &err, &absent, &t->named)) {
        SetLastError(err);
        return false;
    }
    t->win = CanonicalPath(name);
    // A root keeps its closing separator in canonical form, so there it says nothing about how the
    // name was written.
    t->trailingSep = !t->win.empty() && t->win.back() == u'\\' && !t->isRoot();
    if (absent) {
        // Known missing from what the process keeps of its folders.
        t->exists = false;
        t->missingError = absent;
        return true;
    }
    if (stat(t->host.c_str(), &t->st) == 0) {
        t->exists = true;
        // A name with a trailing separator names a folder; on a file it is invalid.
        if (t->trailingSep && !S_ISDIR(t->st.st_mode)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        return true;
    }
    t->exists = false;
    // Saved at once, because the folder test below makes a stat call that can overwrite errno.
    int e = errno;
    // ENOENT does not tell which part is missing. For "C:\a\b" the result is ERROR_FILE_NOT_FOUND
    // if the folder a exists, otherwise ERROR_PATH_NOT_FOUND.
    if (e == ENOENT)
        t->missingError = IsHostDir(HostParent(t->host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    else if (e == ENOTDIR)
        t->missingError = ERROR_PATH_NOT_FOUND;
    else
        t->missingError = ErrorFromErrno(e);
    return true;
}

std::u16string VolumeOf(std::u16string_view win) {
    if (win.size() >= 2 && win[0] == u'\\' && win[1] == u'\\') {
        size_t server = win.find(u'\\', 2);
        if (server == std::u16string_view::npos) return UpperCase(win);
        size_t share = win.find(u'\\', server + 1);
        // "\\server\share\a" gives "\\SERVER\SHARE", and a drive path such as "c:\x" gives "C:".
        // Upper case makes the results comparable as they are.
        return UpperCase(win.substr(0, share));
    }
    return UpperCase(win.substr(0, 2));
}

// ---- Attributes ----

bool IsReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

DWORD AttributesOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    DWORD a = 0;
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    // The sticky bit stores the archive attribute inverted, so an ordinary new file counts as
    // archive: mode 0644 gives ARCHIVE, 01644 gives NORMAL and 0444 gives READONLY with ARCHIVE.
    if (!(st.st_mode & S_ISVTX)) a |= FILE_ATTRIBUTE_ARCHIVE;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

namespace {

constexpr const char* kNameAttributes = "user.vdlx.attributes";
// The mode bits have no place for these two, so they are kept in an extended attribute.
constexpr DWORD kKeptBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

}  // namespace

bool IsHostLink(const std::string& host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

DWORD KeptAttributesAt(const std::string& path, const struct stat& st) {
    DWORD a = AttributesOf(st);
    BYTE kept[4] = {};
    // Only a value of exactly four bytes is read, lowest byte first; a missing one or one of
    // another length leaves the mode's attributes alone.
    if (getxattr(path.c_str(), kNameAttributes, kept, sizeof kept) == sizeof kept) {
        DWORD bits = (DWORD(kept[0]) | DWORD(kept[1]) << 8 | DWORD(kept[2]) << 16 | DWORD(kept[3]) << 24) & kKeptBits;
        // FILE_ATTRIBUTE_NORMAL is valid only by itself, so it goes as soon as another bit is
        // added.
        if (bits) a = (a & ~DWORD(FILE_ATTRIBUTE_NORMAL)) | bits;
    }
    return a;
}

DWORD AttributesAt(const std::string& host, const struct stat& st) {
    DWORD a = KeptAttributesAt(host, st);
    if (IsHostLink(host)) a = (a & ~DWORD(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_REPARSE_POINT;
    return a;
}

bool StoreNameAttributes(const std::string& host, DWORD attributes) {
    DWORD bits = attributes & kKeptBits;
    // With nothing to keep, the extended attribute is removed; ENODATA means there was none, which
    // is success too.
    if (!bits) return removexattr(host.c_str(), kNameAttributes) == 0 || errno == ENODATA;
    BYTE kept[4] = {BYTE(bits), BYTE(bits >> 8), BYTE(bits >> 16), BYTE(bits >> 24)};
    return setxattr(host.c_str(), kNameAttributes, kept, sizeof kept, 0) == 0;
}

// The inverse of AttributesOf for files: 0644 with READONLY alone becomes 01444, and with ARCHIVE
// alone stays 0644. Folders keep their permissions. The file type bits are cut off, so the result
// suits chmod.
mode_t ModeWithAttributes(mode_t mode, DWORD attributes) {
    if (S_ISDIR(mode)) return mode & 07777;
    mode &= 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (attributes & FILE_ATTRIBUTE_ARCHIVE)
        mode &= ~mode_t(S_ISVTX);
    else
        mode |= S_ISVTX;
    return mode;
}

// ---- Times ----

ULONGLONG FileTimeFromTimespec(const struct timespec& ts) {
    // Counts in units of 100 ns: one second and 500 ns after 1970 is kEpochDiff + 10000005. Times
    // before the start of FILETIME become 0.
    int64_t t = int64_t(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100 + kEpochDiff;
    return t < 0 ? 0 : ULONGLONG(t);
}

struct timespec TimespecFromFileTime(ULONGLONG ft) {
    // FILETIME values above INT64_MAX are not valid times; clamp them.
    int64_t t = ft > ULONGLONG(INT64_MAX) ? INT64_MAX : int64_t(ft);
    t -= kEpochDiff;
    int64_t sec = t / 10000000LL;
    int64_t rest = t % 10000000LL;
    // Division rounds towards zero, but tv_nsec must not be negative. One unit before 1970 gives
    // sec 0 and rest -1, which becomes sec -1 and 999999900 ns.
    if (rest < 0) {
        rest += 10000000LL;
        --sec;
    }
    struct timespec ts;
    ts.tv_sec = time_t(sec);
    ts.tv_nsec = long(rest * 100);
    return ts;
}

namespace {

ULONGLONG BirthOr(const struct statx& sx, int rc, const struct stat& st) {
    // A file system may record no birth time, which the returned mask shows even when the call
    // succeeds; the modification time then stands in.
    if (rc == 0 && (sx.stx_mask & STATX_BTIME)) {
        struct timespec ts{time_t(sx.stx_btime.tv_sec), long(sx.stx_btime.tv_nsec)};
        return FileTimeFromTimespec(ts);
    }
    return FileTimeFromTimespec(st.st_mtim);
}

}  // namespace

ULONGLONG CreationFileTime(const std::string& host, const struct stat& st) {
    struct statx sx{};
    int rc = statx(AT_FDCWD, host.c_str(), 0, STATX_BTIME, &sx);
    return BirthOr(sx, rc, st);
}

ULONGLONG CreationFileTime(int fd, const struct stat& st) {
    struct statx sx{};
    // The empty name with AT_EMPTY_PATH asks about the descriptor itself, so a rename of the file
    // does not matter.
    int rc = statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx);
    return BirthOr(sx, rc, st);
}

int OpenHostFile(const std::string& host, int flags, mode_t mode, DWORD* err, bool directory) {
    // Without O_NONBLOCK the open of a FIFO waits for its other end, for ever. A name
    // the process holds a file by leads to that file.
    bool held = false;
    int fd = OpenHeldFile(host, flags | O_NONBLOCK, &held);
    // Tried only when no held file answers to the name: a failure to open a held file is reported,
    // not retried by path.
    if (!held) fd = open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        // A socket, or a FIFO opened for writing that nobody reads.
        *err = errno == ENXIO || errno == EOPNOTSUPP ? DWORD(ERROR_CANT_ACCESS_FILE) : ErrorFromErrno(errno);
        return -1;
    }
    struct stat st;
    // The type is checked on the open descriptor, so it describes the very file that is returned,
    // even if the name changes hands meanwhile.
    if (fstat(fd, &st) != 0) {
        *err = ErrorFromErrno(errno);
        close(fd);
        return -1;
    }
    // Regular files pass, and folders only when the caller asked for them; other folders give
    // ERROR_ACCESS_DENIED and devices, pipes and sockets ERROR_CANT_ACCESS_FILE.
    if (S_ISREG(st.st_mode) || (directory && S_ISDIR(st.st_mode))) return fd;
    *err = S_ISDIR(st.st_mode) ? DWORD(ERROR_ACCESS_DENIED) : DWORD(ERROR_CANT_ACCESS_FILE);
    close(fd);
    return -1;
}

DWORD ErrorFromErrno(int e) {
    switch (e) {
        // Cannot tell a missing file from a missing folder; ResolveTarget makes that distinction
        // itself.
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EBUSY: return ERROR_BUSY;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EBADF: return ERROR_INVALID_HANDLE;
        default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace plat

namespace plattest {

PLATTEST void SetFileOperationHook(std::function<void(const std::u16string& path)> hook) {
    std::lock_guard<std::mutex> lock(plat::g_operationHookMutex);
    // Flag and hook change under one lock. A thread that sees the flag early waits for the mutex
    // and then gets the new hook, or an empty one that FileOperation passes over.
    plat::g_operationHookSet.store(static_cast<bool>(hook), std::memory_order_release);
    plat::OperationHook() = std::move(hook);
}

}  // namespace plattest
