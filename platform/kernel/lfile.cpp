// The old file calls over POSIX descriptors. Each open file is an object of the one
// handle table; its HFILE is the handle's value.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/kernel/file_internal.h"
#include "platform/kernel/nls_internal.h"

namespace {

// Implements opening, creating, reading, writing, seeking and closing of files through integer
// handles. _lopen and _lcreat turn the ANSI path into a host path, check what stat says about it,
// open a descriptor and hand it to Register, which wraps it in an LFile and puts that in the
// handle table. The other calls begin with Lookup, and the access flags stored at opening decide
// whether a read or write may go on. The file position lives in the descriptor, so reads, writes
// and seeks on one handle share it. Failures set the last error and return HFILE_ERROR.
struct LFile : plat::KObject {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    ~LFile() override {
        // The descriptor closes with the last shared_ptr, so a call still holding the result of
        // Lookup keeps it open.
        if (fd >= 0) close(fd);
    }
    plat::Kind kind() const override { return plat::Kind::Other; }
};


HFILE Fail(DWORD err) {
    SetLastError(err);
    return HFILE_ERROR;
}

std::shared_ptr<LFile> Lookup(HFILE h) {
    // Refuses HFILE_ERROR, which is -1, before it is widened to a pointer-sized handle.
    if (h <= 0) return nullptr;
    // The cast gives null for table objects of another type; kind() could not tell, as it answers
    // only Other.
    return std::dynamic_pointer_cast<LFile>(plat::LookupHandle(reinterpret_cast<HANDLE>(intptr_t(h))));
}

// The host path of an ANSI path; false with *err when it cannot be one.
bool HostOf(LPCSTR path, std::string* host, DWORD* err) {
    if (!path || !*path) {
        *err = ERROR_PATH_NOT_FOUND;
        return false;
    }
    return plat::MapPath(plat::AnsiToWide(CP_ACP, path), host, err);
}

bool ParentExists(const std::string& host) {
    size_t slash = host.rfind('/');
    struct stat st;
    // For "/a/b.txt" this tests "/a"; a path without a slash counts as having no parent.
    return slash != std::string::npos && stat(host.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

HFILE Register(int fd, bool canRead, bool canWrite) {
    auto f = std::make_shared<LFile>();
    f->fd = fd;
    f->canRead = canRead;
    f->canWrite = canWrite;
    auto value = reinterpret_cast<intptr_t>(plat::AddHandle(f));
    // HFILE is an int and Lookup takes only positive values, so a handle outside 1 to INT_MAX is
    // withdrawn. The descriptor then goes with the LFile, and callers need not close it.
    if (value <= 0 || value > INT_MAX) {
        plat::RemoveHandle(reinterpret_cast<HANDLE>(value));
        return Fail(ERROR_TOO_MANY_OPEN_FILES);
    }
    return HFILE(value);
}

}  // namespace

PLATAPI HFILE WINAPI _lopen(LPCSTR path, int readWrite) try {
    int access = readWrite & 0x3;
    // Access is the low two bits, where 3 has no meaning; bits outside 0x73 are refused. So 0x42
    // passes with access 2 (read and write), while 0x1000 fails.
    if (access == 3 || (readWrite & ~0x73)) return Fail(ERROR_INVALID_PARAMETER);
    std::string host;
    DWORD err = 0;
    if (!HostOf(path, &host, &err)) return Fail(err);
    struct stat st;
    // ENOENT covers both a missing file and a missing directory; looking at the parent tells them
    // apart.
    if (stat(host.c_str(), &st) != 0)
        return Fail(errno == ENOENT && !ParentExists(host) ? ERROR_PATH_NOT_FOUND : plat::ErrorFromErrno(errno));
    if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // Checked before opening, since opening a FIFO can block.
    if (!S_ISREG(st.st_mode)) return Fail(ERROR_CANT_ACCESS_FILE);
    bool wantWrite = access != OF_READ;
    // The read-only attribute is the owner's write bit, whoever runs the process.
    if (wantWrite && !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
    int flags = access == OF_READ ? O_RDONLY : access == OF_WRITE ? O_WRONLY : O_RDWR;
    int fd = plat::OpenHostFile(host, flags, 0, &err);
    if (fd < 0) return Fail(err);
    return Register(fd, access != OF_WRITE, wantWrite);
} PLAT_GUARD(HFILE_ERROR)

PLATAPI HFILE WINAPI _lcreat(LPCSTR path, int attribute) try {
    std::string host;
    DWORD err = 0;
    if (!HostOf(path, &host, &err)) return Fail(err);
    struct stat st;
    if (stat(host.c_str(), &st) == 0) {
        // This must come before the open below, because O_TRUNC empties an existing file.
        if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
        if (!S_ISREG(st.st_mode)) return Fail(ERROR_CANT_ACCESS_FILE);
    } else if (!ParentExists(host)) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    int fd = plat::OpenHostFile(host, O_RDWR | O_CREAT | O_TRUNC, 0644, &err);
    if (fd < 0) return Fail(err);
    // A read-only file still gives this handle its writes, as on Windows.
    if ((attribute & 1) && fchmod(fd, 0444) != 0) {
        DWORD e = plat::ErrorFromErrno(errno);
        close(fd);
        return Fail(e);
    }
    return Register(fd, true, true);
} PLAT_GUARD(HFILE_ERROR)

PLATAPI UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT bytes) try {
    auto f = Lookup(file);
    if (!f) return UINT(Fail(ERROR_INVALID_HANDLE));
    if (!f->canRead) return UINT(Fail(ERROR_ACCESS_DENIED));
    if (bytes > 0 && !buffer) return UINT(Fail(ERROR_NOACCESS));
    // HFILE_ERROR is a UINT too: one read moves less than that.
    if (bytes == UINT(HFILE_ERROR)) --bytes;
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    // A read may return fewer bytes than asked, so it repeats until the request is filled or the
    // file ends. At the end of the file the result is 0 or a short count, not an error.
    while (done < bytes) {
        ssize_t n = read(f->fd, p + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return UINT(Fail(plat::ErrorFromErrno(errno)));
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return UINT(done);
} PLAT_GUARD(UINT(HFILE_ERROR))

PLATAPI UINT WINAPI _lwrite(HFILE file, LPCSTR buffer, UINT bytes) try {
    auto f = Lookup(file);
    if (!f) return UINT(Fail(ERROR_INVALID_HANDLE));
    if (!f->canWrite) return UINT(Fail(ERROR_ACCESS_DENIED));
    // Writing zero bytes sets the file's length to the current position: after a seek to 100 the
    // file is 100 bytes long, cut or extended. The buffer is not looked at, so it may be null
    // here.
    if (bytes == 0) {
        off_t pos = lseek(f->fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(f->fd, pos) != 0) return UINT(Fail(plat::ErrorFromErrno(errno)));
        return 0;
    }
    if (!buffer) return UINT(Fail(ERROR_NOACCESS));
    if (bytes == UINT(HFILE_ERROR)) --bytes;
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = write(f->fd, buffer + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return UINT(Fail(plat::ErrorFromErrno(errno)));
        }
        done += size_t(n);
    }
    return UINT(done);
} PLAT_GUARD(UINT(HFILE_ERROR))

PLATAPI LONG WINAPI _llseek(HFILE file, LONG offset, int origin) try {
    auto f = Lookup(file);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    off_t base;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = lseek(f->fd, 0, SEEK_CUR);
            break;
        case 2:
            base = lseek(f->fd, 0, SEEK_END);
            break;
        default:
            return Fail(ERROR_INVALID_PARAMETER);
    }
    if (base < 0) return Fail(plat::ErrorFromErrno(errno));
    // With origin 2, offset -4 in a 10-byte file gives target 6.
    off_t target = base + offset;
    if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
    if (lseek(f->fd, target, SEEK_SET) < 0) return Fail(plat::ErrorFromErrno(errno));
    return LONG(uint32_t(target));  // the low 32 bits, as SetFilePointer answers
} PLAT_GUARD(HFILE_ERROR)

PLATAPI HFILE WINAPI _lclose(HFILE file) try {
    // Lookup comes first so that a handle of another type in the shared table is not removed here.
    if (!Lookup(file) || !plat::RemoveHandle(reinterpret_cast<HANDLE>(intptr_t(file))))
        return Fail(ERROR_INVALID_HANDLE);
    return 0;
} PLAT_GUARD(HFILE_ERROR)
