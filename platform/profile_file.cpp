// INI files on disk: ANSI in the system code page, or UTF-16LE after a byte-order
// mark. Writes replace the whole file in one step under an flock that every process
// of the root shares, so that neither a failed or killed writer nor a reader in
// another process ever sees part of a file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_internal.h"
#include "platform/nls_internal.h"
#include "platform/profile_internal.h"
#include "platform/testing.h"
#include "platform/whole_file.h"

namespace plat::ini {

namespace {

std::atomic<bool> g_failNextWrite{false};

const bool g_hooked = [] {
    OnRootChange([] { g_failNextWrite = false; });
    return true;
}();


// Closes a descriptor on every path.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

std::string Parent(const std::string& host) {
    size_t slash = host.rfind('/');
    return slash == std::string::npos ? "." : host.substr(0, slash);
}

// A missing file is ERROR_FILE_NOT_FOUND only when its folder exists.
DWORD MissingError(const std::string& host) {
    struct stat st;
    std::string dir = Parent(host);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

bool ReadAll(int fd, std::string* out, DWORD* err) {
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = plat::ErrorFromErrno(errno);
            return false;
        }
        if (n == 0) return true;
        out->append(buf, size_t(n));
    }
}

Document Decode(const std::string& bytes) {
    if (bytes.size() >= 2 && BYTE(bytes[0]) == 0xFF && BYTE(bytes[1]) == 0xFE) {
        std::u16string text;
        text.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += char16_t(BYTE(bytes[i]) | (BYTE(bytes[i + 1]) << 8));
        Document doc = Parse(text);
        doc.utf16 = true;
        return doc;
    }
    return Parse(AnsiToWide(CP_ACP, bytes));
}

std::string Encode(const Document& doc) {
    std::u16string text = Serialize(doc);
    if (!doc.utf16) return WideToAnsi(CP_ACP, text);
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

// The lock that serialises writers of one file: a lock file of the root's own, named
// after the file, so that the simulated folders hold nothing but the INI files.
bool LockFor(const std::string& host, DWORD* err, int* out) {
    std::string dir = RootDir() + "/kernel";
    mkdir(dir.c_str(), 0755);
    dir += "/profile-locks";
    mkdir(dir.c_str(), 0755);
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a of the host path
    for (unsigned char c : host) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char name[40];
    snprintf(name, sizeof name, "/%016llx.lock", static_cast<unsigned long long>(h));
    int fd = open((dir + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *err = plat::ErrorFromErrno(errno);
        return false;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            *err = plat::ErrorFromErrno(errno);
            close(fd);
            return false;
        }
    }
    *out = fd;
    return true;
}

// Writes bytes as the new content of host in one step.
bool ReplaceFile(const std::string& host, const std::string& bytes, mode_t mode, DWORD* err) {
    WholeFile file;
    int e = file.Begin(host);
    if (e == 0 && g_failNextWrite.exchange(false)) {
        // As a full disk would: part of the new file is written, then the write fails.
        file.Write(bytes.data(), bytes.size() / 2);
        *err = ERROR_DISK_FULL;
        return false;
    }
    if (e == 0) e = file.Write(bytes.data(), bytes.size());
    if (e == 0) e = file.Commit(mode);
    if (e != 0) *err = e == ENOENT ? ERROR_PATH_NOT_FOUND : plat::ErrorFromErrno(e);
    return e == 0;
}

}  // namespace

std::u16string ResolvePath(std::u16string_view file) {
    std::u16string windows = Profile().windowsDir;
    if (file.empty()) return windows + u"\\win.ini";
    bool bare = file.find_first_of(u"\\/:") == std::u16string_view::npos;
    if (bare) return windows + u"\\" + std::u16string(file);
    return std::u16string(file);
}

bool Load(std::u16string_view winPath, Document* doc, DWORD* err) {
    std::string host;
    if (!MapPath(winPath, &host, err)) return false;
    Fd fd(open(host.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) {
        *err = errno == ENOENT ? MissingError(host) : plat::ErrorFromErrno(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *err = ERROR_ACCESS_DENIED;
        return false;
    }
    std::string bytes;
    if (!ReadAll(fd.fd, &bytes, err)) return false;
    *doc = Decode(bytes);
    return true;
}

bool UpdateWith(std::u16string_view winPath, bool (*edit)(Document&, void*), void* ctx, DWORD* err) {
    *err = 0;
    std::string host;
    if (!MapPath(winPath, &host, err)) return false;
    int lockFd = -1;
    if (!LockFor(host, err, &lockFd)) return false;
    Fd lock(lockFd);  // released with the descriptor

    Document doc;
    mode_t mode = 0644;
    Fd fd(open(host.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd >= 0) {
        struct stat st;
        if (fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            *err = ERROR_ACCESS_DENIED;
            return false;
        }
        // The read-only attribute is the owner's write bit.
        if (!(st.st_mode & S_IWUSR)) {
            *err = ERROR_ACCESS_DENIED;
            return false;
        }
        std::string bytes;
        if (!ReadAll(fd.fd, &bytes, err)) return false;
        doc = Decode(bytes);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        *err = plat::ErrorFromErrno(errno);
        return false;
    } else if (MissingError(host) == ERROR_PATH_NOT_FOUND) {
        *err = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (!edit(doc, ctx)) return true;
    return ReplaceFile(host, Encode(doc), mode, err);
}

}  // namespace plat::ini

namespace plattest {

PLATTEST void FailNextProfileWrite() { plat::ini::g_failNextWrite = true; }

}  // namespace plattest
