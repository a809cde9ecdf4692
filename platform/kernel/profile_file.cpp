// INI files on disk: ANSI in the system code page, or UTF-16LE after a byte-order
// mark. Writes replace the whole file in one step under an flock that every process
// of the root shares, so that neither a failed or killed writer nor a reader in
// another process ever sees part of a file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/kernel/file_internal.h"
#include "platform/kernel/nls_internal.h"
#include "platform/kernel/profile_internal.h"
#include "platform/testing.h"
#include "platform/kernel/whole_file.h"

namespace plat::ini {

namespace {

std::atomic<bool> g_failNextWrite{false};

// ---- Files kept in memory ----
//
// A file read once is kept, parsed, with the folders its path runs through: every
// folder from the drive's (or share's) folder down to the file's own, and the file.
// The kernel tells of any change to them (inotify: entries made, removed, renamed,
// written or changed in attributes, by any process, through any call), and a kept
// file is answered only while none of its folders has told of a change. The
// watches are in place before the file is read, so a change that lands while it is
// read is told too, and the copy read then is not kept. An event queue that ran
// over forgets every kept file. Without inotify (no instance left, no watch left)
// nothing is kept and every read goes to the disk.
struct KeptFile {
    bool ok = false;
    DWORD err = 0;
    std::shared_ptr<const Document> doc;
    mode_t mode = 0;  // of the file read
    uint64_t generation = 0;  // of the change queue when read
    std::vector<std::pair<int, uint64_t>> watches;  // watch and its change count when read
    uint64_t seenAt = 0;  // the queue's event count when the watches last showed no change
};

constexpr uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                                IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr size_t kMaxKeptFiles = 64;

class Keeper {
public:
    // mode (may be null) receives the file's mode bits when it was read.
    bool Load(std::u16string_view winPath, std::shared_ptr<const Document>* doc, DWORD* err, mode_t* mode);
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.clear();
    }

private:
    bool Current(KeptFile& f, const changes::State& now);
    bool Watch(const std::string& host, std::vector<std::pair<int, uint64_t>>* watches);

    std::mutex mutex_;
    uint64_t generation_ = 0;  // of the change queue the kept files were read in
    std::string key_;  // the key of the file being looked up; its room is kept
    std::unordered_map<std::string, KeptFile> files_;
};

Keeper g_keeper;

const bool g_hooked = [] {
    OnRootChange([] {
        g_failNextWrite = false;
        g_keeper.Forget();
    });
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
    const std::string kernel = RootDir() + "/kernel", dir = kernel + "/profile-locks";
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a of the host path
    for (unsigned char c : host) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char name[40];
    snprintf(name, sizeof name, "/%016llx.lock", static_cast<unsigned long long>(h));
    int fd = open((dir + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        // The root's first profile write makes the lock folder.
        mkdir(kernel.c_str(), 0755);
        mkdir(dir.c_str(), 0755);
        fd = open((dir + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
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

bool PathAsGiven(std::u16string_view file) {
    return !file.empty() && file.find_first_of(u"\\/:") != std::u16string_view::npos;
}

std::u16string ResolvePath(std::u16string_view file) {
    if (PathAsGiven(file)) return std::u16string(file);
    std::u16string path = SharedProfile()->windowsDir;
    path += file.empty() ? std::u16string_view(u"\\win.ini") : std::u16string_view(u"\\");
    path += file;
    return path;
}

// Reads a file from the disk.
static bool ReadFromDisk(std::u16string_view winPath, std::string* hostOut, Document* doc, DWORD* err,
                         mode_t* mode) {
    std::string& host = *hostOut;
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
    *mode = st.st_mode;
    std::string bytes;
    if (!ReadAll(fd.fd, &bytes, err)) return false;
    *doc = Decode(bytes);
    return true;
}

bool Keeper::Current(KeptFile& f, const changes::State& now) {
    if (f.generation != now.generation) return false;
    if (f.seenAt == now.events) return true;
    for (const auto& [wd, count] : f.watches)
        if (changes::CountOf(wd) != count) return false;
    f.seenAt = now.events;
    return true;
}

// Watches every folder of host below the root that exists, and the file when it
// exists; false when a watch cannot be had.
bool Keeper::Watch(const std::string& host, std::vector<std::pair<int, uint64_t>>* watches) {
    const std::string root = RootDir();
    if (root.empty() || host.compare(0, root.size(), root) != 0 || host.size() <= root.size() + 1) return false;
    for (size_t i = host.find('/', root.size() + 1);; i = host.find('/', i + 1)) {
        const bool last = i == std::string::npos;
        const std::string path = last ? host : host.substr(0, i);
        int wd = changes::Watch(path, kWatchMask | (last ? 0u : uint32_t(IN_ONLYDIR)));
        if (wd < 0) {
            // A missing folder or file ends the path: its making is told by the folder above.
            if (errno == ENOENT || errno == ENOTDIR) return !watches->empty();
            return false;
        }
        watches->emplace_back(wd, 0);
        if (last) return true;
    }
}

bool Keeper::Load(std::u16string_view winPath, std::shared_ptr<const Document>* doc, DWORD* err, mode_t* mode) {
    // The path's mapping and the file kept under it are checked against one look at
    // the change queue.
    changes::Look look;
    std::lock_guard<std::mutex> lock(mutex_);
    // A file is kept under the host path its name leads to, so that every spelling
    // of it (case, short names, relative forms) shares one kept copy.
    std::string before;
    DWORD mapErr = 0;
    const bool mapped = MapPath(winPath, &before, &mapErr);
    std::string& key = key_;
    key = before;
    // The same text decodes apart in another ANSI code page.
    key += '\0';
    key += std::to_string(ResolveCodePage(CP_ACP));
    changes::State now;
    if (mapped) {
        now = changes::Poll();
        if (now.generation != generation_) {
            files_.clear();
            generation_ = now.generation;
        }
        auto it = files_.find(key);
        if (it != files_.end() && Current(it->second, now)) {
            *doc = it->second.doc;
            *err = it->second.err;
            if (mode) *mode = it->second.mode;
            return it->second.ok;
        }
    }
    // The folders are watched before the file is read.
    KeptFile f;
    bool watched = mapped && now.generation != 0 && Watch(before, &f.watches);
    if (watched) {
        // What the queue told before the watches were in place is counted now, so
        // that only later events show a change.
        now = changes::Poll(true);
        watched = now.generation == generation_;
        f.generation = now.generation;
        for (auto& [wd, count] : f.watches) count = changes::CountOf(wd);
    }
    auto parsed = std::make_shared<Document>();
    std::string host;
    const bool ok = f.ok = ReadFromDisk(winPath, &host, parsed.get(), &f.err, &f.mode);
    f.doc = std::move(parsed);
    *doc = f.doc;
    *err = f.err;
    if (mode) *mode = f.mode;
    // A file that could not be read for any other reason than its absence is read
    // again next time; so is one whose path led elsewhere once watched.
    const bool keep = f.ok || f.err == ERROR_FILE_NOT_FOUND || f.err == ERROR_PATH_NOT_FOUND;
    if (watched && keep && host == before) {
        if (files_.size() >= kMaxKeptFiles) files_.clear();
        files_[key] = std::move(f);
    }
    return ok;
}
bool Load(std::u16string_view winPath, std::shared_ptr<const Document>* doc, DWORD* err) {
    return g_keeper.Load(winPath, doc, err, nullptr);
}

bool UpdateWith(std::u16string_view winPath, const UpdateCalls& calls, void* ctx, DWORD* err) {
    *err = 0;
    std::string host;
    DWORD absent = 0;
    {
        // What is looked at before the lock is taken is looked at once.
        changes::Look look;
        if (calls.unchanged) {
            std::shared_ptr<const Document> now;
            DWORD readErr = 0;
            mode_t found = 0;
            if (g_keeper.Load(winPath, &now, &readErr, &found) && (found & S_IWUSR) && calls.unchanged(*now, ctx)) {
                return true;
            }
        }
        if (!MapPath(winPath, &host, err, &absent)) return false;
    }
    // A file in a folder that is missing cannot be made: no lock is needed to say so.
    if (absent == ERROR_PATH_NOT_FOUND) {
        *err = ERROR_PATH_NOT_FOUND;
        return false;
    }
    int lockFd = -1;
    if (!LockFor(host, err, &lockFd)) return false;
    Fd lock(lockFd);  // released with the descriptor

    // The file as it is now, under the lock: kept in memory while nothing changed it.
    Document doc;
    mode_t mode = 0644;
    std::shared_ptr<const Document> now;
    DWORD readErr = 0;
    mode_t found = 0;
    if (g_keeper.Load(winPath, &now, &readErr, &found)) {
        // The read-only attribute is the owner's write bit.
        if (!(found & S_IWUSR)) {
            *err = ERROR_ACCESS_DENIED;
            return false;
        }
        doc = *now;
        mode = found & 07777;
    } else if (readErr != ERROR_FILE_NOT_FOUND) {
        *err = readErr;
        return false;
    }
    if (!calls.edit(doc, ctx)) return true;
    return ReplaceFile(host, Encode(doc), mode, err);
}

}  // namespace plat::ini

namespace plattest {

PLATTEST void FailNextProfileWrite() { plat::ini::g_failNextWrite = true; }

}  // namespace plattest
