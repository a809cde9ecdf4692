// Whole files written in one step (see whole_file.h).
//
// The new file is opened unnamed (O_TMPFILE) and linked in under the target's name
// when complete. Linking cannot replace a name, so a file that replaces an existing
// target is linked under a staging name first and renamed over the target; where the
// file system has no unnamed files the new file has its staging name from the start.
// A staging name carries its writer's process id, and the writer holds an flock on
// the file: a staging file whose writer is gone is removed by the next commit in its
// folder, so that even a writer killed between the two steps leaves nothing behind.
#include "platform/kernel/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "platform/kernel/file_internal.h"
#include "platform/testing.h"

namespace plat {

namespace {

constexpr char kStagingPrefix[] = ".vdlx-new-";
constexpr size_t kStagingPrefixLength = sizeof kStagingPrefix - 1;

std::atomic<unsigned> g_stagingCounter{0};
std::atomic<bool> g_unnamedAllowed{true};

// The folders put on disk, most recent last, for tests; a few are enough.
constexpr size_t kSyncLogLength = 64;
std::mutex g_syncLogLock;
std::deque<std::string>& SyncLog() {
    static auto* log = new std::deque<std::string>;
    return *log;
}

// A fresh staging name in folder: prefix, process id, a number of this process.
std::string StagingName(const std::string& folder) {
    char name[64];
    snprintf(name, sizeof name, "/%s%ld-%u", kStagingPrefix, long(getpid()), g_stagingCounter.fetch_add(1));
    return folder + name;
}

// An unnamed file can be linked in through its /proc entry, without privileges.
bool CanLinkUnnamed() {
    static const bool usable = access("/proc/self/fd", X_OK) == 0;
    return usable && g_unnamedAllowed;
}

bool WriterAlive(const char* name) {
    char* end = nullptr;
    long pid = strtol(name + kStagingPrefixLength, &end, 10);
    if (pid <= 0 || !end || *end != '-') return false;
    if (pid == long(getpid())) return true;  // another thread of this process may be at work
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Removes the staging files of writers that died: their process is gone and
// nobody holds the file's lock.
void SweepStaged(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, kStagingPrefix, kStagingPrefixLength) != 0 || WriterAlive(e->d_name)) continue;
        std::string path = folder + "/" + e->d_name;
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held, named;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            unlink(path.c_str());
        close(fd);
    }
    closedir(d);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void SyncFolder(const std::string& folder) {
    int d = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    const bool synced = fsync(d) == 0;
    close(d);
    if (!synced) return;
    const std::string named = NamedHostPath(folder);
    std::lock_guard<std::mutex> lock(g_syncLogLock);
    if (SyncLog().size() == kSyncLogLength) SyncLog().pop_front();
    SyncLog().push_back(named);
}

WholeFile::~WholeFile() { Discard(); }

void WholeFile::Discard() {
    held_ = 0;
    if (!staged_.empty()) unlink(staged_.c_str());
    staged_.clear();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

int WholeFile::Fail(int error) {
    Discard();
    return error ? error : EIO;
}

int WholeFile::Begin(const std::string& target) {
    Discard();
    written_ = 0;
    target_ = target;
    folder_ = FolderOf(target);
    if (CanLinkUnnamed()) {
        fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            // The lock tells a sweeper that the staging name, once given, is in use.
            flock(fd_, LOCK_EX);
            return 0;
        }
        // EOPNOTSUPP, EISDIR or EINVAL: the file system or kernel has no unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail(errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        staged_ = StagingName(folder_);
        fd_ = open(staged_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            flock(fd_, LOCK_EX);
            return 0;
        }
        staged_.clear();
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

namespace {
constexpr size_t kBlockBytes = size_t(1) << 16;
}

int WholeFile::Write(const void* data, size_t size) {
    if (fd_ < 0) return EBADF;
    if (size == 0) return 0;
    if (!block_) block_.reset(new (std::nothrow) char[kBlockBytes]);
    if (!block_ || size >= kBlockBytes) {
        if (int err = Flush()) return err;
        return WriteThrough(data, size);
    }
    if (held_ + size > kBlockBytes)
        if (int err = Flush()) return err;
    std::memcpy(block_.get() + held_, data, size);
    held_ += size;
    return 0;
}

int WholeFile::Flush() {
    const size_t n = held_;
    held_ = 0;
    return n ? WriteThrough(block_.get(), n) : 0;
}

int WholeFile::WriteThrough(const void* data, size_t size) {
    const BYTE* p = static_cast<const BYTE*>(data);
    while (size > 0) {
        const DWORD n = DWORD(std::min<size_t>(size, size_t(1) << 30));
        DWORD put = 0, err = 0;
        if (!WriteAt(fd_, p, n, int64_t(written_), &put, &err)) return Fail(errno ? errno : EIO);
        written_ += put;
        p += put;
        size -= put;
    }
    return 0;
}

int WholeFile::CopyFrom(int fd) {
    if (fd_ < 0) return EBADF;
    char buf[1 << 16];
    for (off_t at = 0;;) {
        ssize_t r = pread(fd, buf, sizeof buf, at);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Fail(errno);
        if (r == 0) return 0;
        if (int err = Write(buf, size_t(r))) return err;
        at += r;
    }
}

int WholeFile::Commit(mode_t mode, const struct timespec* writeTime, struct stat* placed) {
    return Place(mode, writeTime, true, placed);
}

int WholeFile::CommitNew(mode_t mode) { return Place(mode, nullptr, false, nullptr); }

int WholeFile::Place(mode_t mode, const struct timespec* writeTime, bool replace, struct stat* placed) {
    if (fd_ < 0) return EBADF;
    if (int err = Flush()) return err;
    struct timespec times[2] = {{0, UTIME_NOW}, writeTime ? *writeTime : timespec{0, UTIME_NOW}};
    if (fchmod(fd_, mode & 07777) != 0 || futimens(fd_, times) != 0 || fsync(fd_) != 0) return Fail(errno);
    if (placed && fstat(fd_, placed) != 0) return Fail(errno);
    SweepStaged(folder_);
    if (staged_.empty()) {
        char self[32];
        snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        if (linkat(AT_FDCWD, self, AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            HeldFileReplaced(target_, fd_);
            SyncFolder(folder_);
            Discard();
            return 0;
        }
        if (errno != EEXIST || !replace) return Fail(errno);
        // The target exists: the new file takes a staging name, then the target's.
        for (int attempt = 0;; ++attempt) {
            std::string name = StagingName(folder_);
            if (linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                staged_ = name;
                break;
            }
            if (errno != EEXIST || attempt == 100) return Fail(errno);
        }
    }
    // A rename replaces whatever has the name; a link takes only a free name.
    if (replace ? rename(staged_.c_str(), target_.c_str()) != 0 : link(staged_.c_str(), target_.c_str()) != 0)
        return Fail(errno);
    if (!replace) unlink(staged_.c_str());
    staged_.clear();
    HeldFileReplaced(target_, fd_);
    SyncFolder(folder_);
    Discard();
    return 0;
}

int WriteWholeFile(const std::string& target, const void* data, size_t size, mode_t mode) {
    WholeFile f;
    if (int err = f.Begin(target)) return err;
    if (int err = f.Write(data, size)) return err;
    return f.Commit(mode);
}

int CopyWholeFile(int from, const std::string& target, mode_t mode, const struct timespec* writeTime) {
    WholeFile f;
    if (int err = f.Begin(target)) return err;
    if (int err = f.CopyFrom(from)) return err;
    return f.Commit(mode, writeTime);
}

int MoveWholeFile(const std::string& from, const std::string& target) {
    int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    int err = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : fsync(fd) != 0 ? errno : 0;
    if (!err && rename(from.c_str(), target.c_str()) == 0) {
        SyncFolder(FolderOf(target));
        if (FolderOf(from) != FolderOf(target)) SyncFolder(FolderOf(from));
    } else if (!err && errno != EXDEV) {
        err = errno;
    } else if (!err) {
        // Another file system: the copy takes the target's place whole.
        err = CopyWholeFile(fd, target, st.st_mode, &st.st_mtim);
        if (!err) err = unlink(from.c_str()) == 0 ? 0 : errno;
        if (!err) SyncFolder(FolderOf(from));
    }
    close(fd);
    return err;
}

}  // namespace plat

namespace plattest {

PLATTEST void UseUnnamedNewFiles(bool allowed) { plat::g_unnamedAllowed = allowed; }

PLATTEST std::vector<std::string> FoldersPutOnDisk() {
    std::lock_guard<std::mutex> lock(plat::g_syncLogLock);
    return {plat::SyncLog().begin(), plat::SyncLog().end()};
}

PLATTEST void ClearFoldersPutOnDisk() {
    std::lock_guard<std::mutex> lock(plat::g_syncLogLock);
    plat::SyncLog().clear();
}

}  // namespace plattest
