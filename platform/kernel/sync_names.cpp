// Names of kernel objects: the objects of this process by name, and the object
// files in the root through which named objects reach the other processes.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/kernel/sync_internal.h"

namespace {

std::mutex g_namesMutex;
std::map<std::u16string, std::weak_ptr<plat::KObject>>& Names() {
    static auto* m = new std::map<std::u16string, std::weak_ptr<plat::KObject>>;
    return *m;
}

// A forked child is a new process: it has none of its parent's objects open.
// The table is locked across fork so that the child finds it consistent.
void BeforeFork() { g_namesMutex.lock(); }
void AfterForkParent() { g_namesMutex.unlock(); }
void AfterForkChild() {
    g_namesMutex.unlock();
    Names().clear();
}

const bool g_hooked = [] {
    pthread_atfork(BeforeFork, AfterForkParent, AfterForkChild);
    plat::OnRootChange([] {
        // Named objects belong to a machine: a new root has none of them yet.
        std::lock_guard<std::mutex> lock(g_namesMutex);
        Names().clear();
    });
    return true;
}();

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// A file name for an object name: names are exact, so case and every character
// are kept; what a file name cannot hold is written as %XX of its UTF-8 bytes.
std::string Escape(std::u16string_view name) {
    std::string utf8 = plat::ToUtf8(name);
    std::string out;
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
            c == '-') {
            out += char(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    if (out.size() > 200) {
        // Keep the file name short enough for any file system; the hash keeps it unique.
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : utf8) h = (h ^ c) * 1099511628211ull;
        char tail[24];
        snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(h));
        out = out.substr(0, 160) + tail;
    }
    return out;
}

bool MakeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// Holds the lock that makes "is it open elsewhere?" and "mark it open" one step
// for every process of the machine.
class NamespaceLock {
public:
    explicit NamespaceLock(const std::string& dir) {
        fd_ = open((dir + "/.namespace.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~NamespaceLock() {
        if (fd_ >= 0) close(fd_);  // closing drops the lock
    }
    NamespaceLock(const NamespaceLock&) = delete;
    NamespaceLock& operator=(const NamespaceLock&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

DWORD FromErrno(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_GEN_FAILURE;
    }
}

}  // namespace

namespace plat {

bool ParseObjectName(std::u16string_view in, std::u16string* ns, std::u16string* name, DWORD* err) {
    if (in.size() > MAX_PATH) {
        *err = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    // The prefixes are names of object directories, found exactly as written.
    if (StartsWith(in, u"Global\\")) {
        *ns = u"Global";
        in.remove_prefix(7);
    } else if (StartsWith(in, u"Local\\")) {
        *ns = u"Local";
        in.remove_prefix(6);
    } else {
        *ns = u"Local";
    }
    if (in.find(u'\\') != std::u16string_view::npos) {
        *err = ERROR_PATH_NOT_FOUND;
        return false;
    }
    if (in.empty()) {
        *err = ERROR_INVALID_NAME;
        return false;
    }
    *name = std::u16string(in);
    return true;
}

std::mutex& NamesMutex() { return g_namesMutex; }

std::shared_ptr<KObject> FindNamedObject(const std::u16string& key) {
    auto& m = Names();
    auto it = m.find(key);
    if (it == m.end()) return nullptr;
    auto obj = it->second.lock();
    if (!obj) m.erase(it);
    return obj;
}

void AddNamedObject(const std::u16string& key, const std::shared_ptr<KObject>& core) { Names()[key] = core; }

int OpenObjectFile(const std::u16string& ns, const std::u16string& name, bool create, const ObjectLayout& layout,
                   void** body, bool* existed, DWORD* err) {
    *existed = false;
    *body = nullptr;
    std::string root = RootDir();
    if (root.empty()) {
        *err = ERROR_PATH_NOT_FOUND;
        return -1;
    }
    std::string dir = root + "/kernel/objects/" + ToUtf8(ns);
    if (!MakeDirs(dir)) {
        *err = FromErrno(errno);
        return -1;
    }
    NamespaceLock nsLock(root + "/kernel/objects");
    if (!nsLock.ok()) {
        *err = FromErrno(errno);
        return -1;
    }
    std::string path = dir + "/" + Escape(name) + ".object";
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
    if (fd < 0) {
        *err = FromErrno(errno);
        return -1;
    }
    auto fail = [&](DWORD e) {
        if (*body) munmap(*body, layout.size);
        *body = nullptr;
        close(fd);
        *err = e;
        return -1;
    };
    // Every process with the object open holds a read lock on byte 0 of its file
    // (an open-file-description lock: it goes when the process dies).
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return fail(FromErrno(errno));
    *existed = probe.l_type != F_UNLCK;
    if (!create && !*existed) return fail(ERROR_FILE_NOT_FOUND);
    if (*existed) {
        // Mapping past the end of a shorter file would fault at the first touch.
        struct stat st;
        if (fstat(fd, &st) != 0) return fail(FromErrno(errno));
        if (st.st_size < off_t(layout.size)) return fail(ERROR_INVALID_HANDLE);
    } else if (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(layout.size)) != 0) {
        // A new object starts from zero bytes, whatever a process long gone left in its file.
        return fail(FromErrno(errno));
    }
    void* at = mmap(nullptr, layout.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) return fail(FromErrno(errno));
    *body = at;
    if (*existed ? !layout.valid(at) : !layout.init(at)) return fail(ERROR_INVALID_HANDLE);
    struct flock mark {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = 0;
    mark.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &mark) != 0) return fail(FromErrno(errno));
    return fd;
}

}  // namespace plat
