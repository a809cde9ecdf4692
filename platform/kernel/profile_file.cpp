// INI files on disk: ANSI in the system code page, or UTF-16LE after a byte-order
// mark. Writes replace the whole file in one step under an flock that every process
// of the root shares, so that neither a failed or killed writer nor a reader in
// another process ever sees part of a file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <ctime>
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
// Profile writes still to be made before every later one fails; -1: no limit.
std::atomic<long> g_writesLeft{-1};
std::atomic<bool> g_wholeSecondTimes{false};
std::atomic<long> g_diskReads{0};

// ---- Files kept in memory ----
//
// A file read once is kept, parsed, with the folders its path runs through: every
// folder from the drive's (or share's) folder down to the file's own, and the file.
// The kernel tells of any change to them (inotify: entries made, removed, renamed,
// written or changed in attributes, by any process, through any call), and a kept
// file is answered as it is while none of its folders has told of a change. The
// watches are in place before the file is read, so a change that lands while it is
// read is told too. An event queue that ran over forgets every kept file. Without
// inotify (no instance left, no watch left) nothing is kept and every read goes to
// the disk.
//
// A change told by a folder is most often another file written beside this one.
// The file is then looked at again, and its copy stays while its status is as it
// was when read (device, inode, size, modification and change times) and nothing
// can have changed it unseen: either its change time was more than a tick of the
// file system's clock older than the read, so that any change since would have
// given it a later one, or it is a file this process wrote and the watch on that
// very file has told of nothing. Anything else reads it again: a rewrite of the
// same size within the tick of the last change leaves its status as it was.
//
// A profile write leaves the document it wrote kept as the file's copy, so that the
// next call does not read and parse again what this process just wrote.

// What a file's status says of its content.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};

    static Stamp Of(const struct stat& st) {
        Stamp s{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
        if (g_wholeSecondTimes) s.mtime.tv_nsec = s.ctime.tv_nsec = 0;
        return s;
    }
    bool operator==(const Stamp& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Whether any change after readAt must give the file a later change time than the
// stamp's (the change time, unlike the modification time, cannot be set back). Files
// are stamped from the kernel's coarse clock, which runs up to one of its ticks
// behind the clock read here; a file system that stamps whole seconds (neither time
// has a fraction) may stamp two seconds alike.
bool ChangedBeforeTick(const Stamp& s, const timespec& readAt) {
    static const int64_t tick = [] {
        timespec res{};
        const int64_t coarse = clock_getres(CLOCK_REALTIME_COARSE, &res) == 0 ? Nanoseconds(res) : 0;
        return std::max<int64_t>(2 * coarse, 10000000);
    }();
    const bool wholeSeconds = s.mtime.tv_nsec == 0 && s.ctime.tv_nsec == 0;
    return Nanoseconds(s.ctime) < Nanoseconds(readAt) - (wholeSeconds ? int64_t(2000000000) : tick);
}

struct KeptFile {
    bool ok = false;
    DWORD err = 0;
    std::shared_ptr<Document> doc;
    mode_t mode = 0;  // of the file read
    Stamp stamp;  // of the file read (when ok)
    timespec readAt{};  // the clock before the file was looked at
    bool kept = false;  // watched and kept (not a read that could not be)
    bool written = false;  // written by this process: the last watch is on the file written
    bool fileWatched = false;  // the last watch is on the file
    bool throughHold = false;  // read or written through a held folder (see MapPath)
    uint64_t swaps = 0;  // HeldFolderSwaps() then
    uint64_t generation = 0;  // of the change queue when read
    std::vector<std::pair<int, uint64_t>> watches;  // watch and its change count when read
    uint64_t seenAt = 0;  // the queue's event count when the watches last showed no change
};

constexpr uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                                IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr size_t kMaxKeptFiles = 64;

class Keeper {
public:
    // The file as it is now: from memory while nothing changed it, else read.
    bool Load(std::u16string_view winPath, std::shared_ptr<const Document>* doc, DWORD* err, mode_t* mode);
    // As Load, for a write: the file is no longer kept, and *f holds a document that
    // only the caller uses (a copy when a reader still holds the kept one).
    bool Take(std::u16string_view winPath, KeptFile* f);
    // Keeps again a file that Take gave and the write left as it was (named: its host
    // path by name, see MapPath).
    void Return(const std::string& named, KeptFile f);
    // Keeps f's document, which is now the file host (named by name): placed is the
    // status of the new file before it took the name, writtenAt the clock before it
    // was written.
    void KeepWritten(const std::string& host, const std::string& named, KeptFile f, const struct stat& placed,
                     const timespec& writtenAt);
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        files_.clear();
    }

private:
    KeptFile* Find(std::u16string_view winPath);
    bool Current(KeptFile& f, const std::string& host, const changes::State& now);
    bool Watch(const std::string& host, KeptFile* f);
    void SetKey(const std::string& host);
    void Keep(KeptFile f);

    std::mutex mutex_;
    uint64_t generation_ = 0;  // of the change queue the kept files were read in
    std::string key_;  // the key of the file being looked up; its room is kept
    KeptFile read_;  // a file read that could not be kept
    std::vector<uint64_t> counts_;  // the watches' counts when a file is looked at again
    std::unordered_map<std::string, KeptFile> files_;
};

Keeper g_keeper;

const bool g_hooked = [] {
    OnRootChange([] {
        g_failNextWrite = false;
        g_writesLeft = -1;
        g_wholeSecondTimes = false;
        g_diskReads = 0;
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

// Reads a file from its start into out, whose size is what the file's status gave (it
// grows when the file does).
bool ReadAll(int fd, Bytes* out, DWORD* err) {
    size_t have = 0;
    for (;;) {
        if (have == out->size()) out->resize(have + std::max<size_t>(have / 2, 65536));
        const DWORD want = DWORD(std::min<size_t>(out->size() - have, size_t(1) << 30));
        DWORD got = 0;
        if (!plat::ReadAt(fd, reinterpret_cast<BYTE*>(out->data() + have), want, int64_t(have), &got, err))
            return false;
        if (got == 0) break;
        have += got;
    }
    out->resize(have);
    return true;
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

// A write counted against the writes left; true when none was left.
bool NoWriteLeft() {
    long left = g_writesLeft.load();
    while (left > 0 && !g_writesLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left == 0;
}

// Writes bytes as the new content of host in one step; placed receives the new
// file's status.
bool ReplaceFile(const std::string& host, std::string_view bytes, mode_t mode, DWORD* err, struct stat* placed) {
    WholeFile file;
    int e = file.Begin(host);
    if (e == 0 && (g_failNextWrite.exchange(false) || NoWriteLeft())) {
        // As a full disk would: part of the new file is written, then the write fails.
        file.Write(bytes.data(), bytes.size() / 2);
        *err = ERROR_DISK_FULL;
        return false;
    }
    if (e == 0) e = file.Write(bytes.data(), bytes.size());
    if (e == 0) e = file.Commit(mode, nullptr, placed);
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

// Empties a document, as a file not read is; its rooms stay.
static void Clear(Document& d) {
    d.bytes.clear();
    d.lines.clear();
    d.headers.clear();
    d.utf16 = d.ascii = d.plain = false;
    d.page = 0;
    d.canonical = true;
}

// The bytes both blocks share at their start, or at their end.
static size_t SharedAtStart(const char* a, const char* b, size_t n) {
    constexpr size_t kStep = 256;
    size_t same = 0;
    while (n - same >= kStep && std::memcmp(a + same, b + same, kStep) == 0) same += kStep;
    while (same < n && a[same] == b[same]) ++same;
    return same;
}

static size_t SharedAtEnd(const char* a, const char* b, size_t n) {
    constexpr size_t kStep = 256;
    size_t same = 0;
    while (n - same >= kStep && std::memcmp(a + n - same - kStep, b + n - same - kStep, kStep) == 0) same += kStep;
    while (same < n && a[n - 1 - same] == b[n - 1 - same]) ++same;
    return same;
}

// Reads count bytes of the file at offset at; false when the file ends before them.
static bool ReadExactly(int fd, char* into, size_t count, size_t at) {
    DWORD got = 0, err = 0;
    return plat::ReadAt(fd, reinterpret_cast<BYTE*>(into), DWORD(count), int64_t(at), &got, &err) && got == count;
}

// Reads the file, newSize bytes by its status, into *bytes, its bytes as last read:
// the bytes both share at their start and their end are found a block at a time and
// stay where they are (those at the end move with the size), and only the bytes
// between are read into place, so that a file another writer changed in one place
// costs neither a second copy of it nor fresh memory. *oldSize, *prefix and *suffix
// say what Reparse needs. False when the file is not newSize bytes as it is read (it
// changed meanwhile), or no block can be had; *bytes may then hold anything.
static bool ReadChangedPlace(int fd, size_t newSize, Bytes* bytes, size_t* oldSize, size_t* prefix, size_t* suffix) {
    constexpr size_t kBlock = 64u << 10;
    std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock]);
    if (!block) return false;
    const size_t old = *oldSize = bytes->size(), most = std::min(old, newSize);
    size_t head = 0;
    while (head < most) {
        const size_t n = std::min(kBlock, most - head);
        if (!ReadExactly(fd, block.get(), n, head)) return false;
        const size_t same = SharedAtStart(block.get(), bytes->data() + head, n);
        head += same;
        if (same < n) break;
    }
    size_t tail = 0;
    while (tail < most - head) {
        const size_t n = std::min(kBlock, most - head - tail);
        if (!ReadExactly(fd, block.get(), n, newSize - tail - n)) return false;
        const size_t same = SharedAtEnd(block.get(), bytes->data() + old - tail - n, n);
        tail += same;
        if (same < n) break;
    }
    if (newSize > old) {
        if (newSize > bytes->capacity()) bytes->reserve(newSize + newSize / 8 + 1);
        bytes->resize(newSize);
    }
    std::memmove(bytes->data() + newSize - tail, bytes->data() + old - tail, tail);
    if (newSize < old) bytes->resize(newSize);
    if (!ReadExactly(fd, bytes->data() + head, newSize - tail - head, head)) return false;
    // Nothing stands behind: the file did not grow while it was read.
    BYTE behind;
    DWORD more = 0, err = 0;
    if (!plat::ReadAt(fd, &behind, 1, int64_t(newSize), &more, &err) || more != 0) return false;
    *prefix = head;
    *suffix = tail;
    return true;
}

// Lists the lines of the document's bytes, read whole.
static void ParseWhole(Document& doc) {
    doc.utf16 = doc.bytes.size() >= 2 && BYTE(doc.bytes[0]) == 0xFF && BYTE(doc.bytes[1]) == 0xFE;
    doc.page = doc.utf16 ? 1200 : ResolveCodePage(CP_ACP);
    Parse(doc);
}

// Reads a file from the disk into f (ok, err, doc, mode, stamp, readAt). stale (may
// be null) is the file's document as kept before, which nobody else holds: where it
// can (see CanReparse) the file is read into its bytes in the place that changed and
// the lines it shares with them are taken over (see Reparse), or else its rooms are
// taken for the new one.
static void ReadFromDisk(std::u16string_view winPath, std::string* hostOut, std::string* namedOut, KeptFile* f,
                         std::shared_ptr<Document> stale) {
    std::string& host = *hostOut;
    auto doc = stale ? std::move(stale) : std::make_shared<Document>();
    const bool before = !doc->bytes.empty();
    f->doc = doc;
    f->ok = false;
    DWORD absent = 0;
    if (!MapPath(winPath, &host, &f->err, &absent, namedOut)) return Clear(*doc);
    ++g_diskReads;
    clock_gettime(CLOCK_REALTIME, &f->readAt);
    // Only a regular file is read, and nothing else is waited on (a FIFO's open would
    // wait for a writer).
    Fd fd(OpenHostFile(host, O_RDONLY, 0, &f->err));
    if (fd.fd < 0) {
        if (f->err == ERROR_FILE_NOT_FOUND) f->err = MissingError(host);
        return Clear(*doc);
    }
    struct stat st;
    if (fstat(fd.fd, &st) != 0) {
        f->err = ERROR_ACCESS_DENIED;
        return Clear(*doc);
    }
    f->mode = st.st_mode;
    f->stamp = Stamp::Of(st);
    const size_t size = size_t(st.st_size);
    if (before && CanReparse(*doc)) {
        size_t oldSize = 0, prefix = 0, suffix = 0;
        if (ReadChangedPlace(fd.fd, size, &doc->bytes, &oldSize, &prefix, &suffix)) {
            if (!Reparse(*doc, oldSize, prefix, suffix)) ParseWhole(*doc);
            f->ok = true;
            f->err = 0;
            return;
        }
        // The file changed while it was read: it is read whole.
    }
    // One more byte than the status gives, so that the end is found by one read, and
    // room for the file to grow.
    Bytes bytes;
    bytes.reserve(size + size / 8 + 1);
    bytes.resize(size + 1);
    if (!ReadAll(fd.fd, &bytes, &f->err)) return Clear(*doc);
    Clear(*doc);
    doc->bytes.swap(bytes);
    ParseWhole(*doc);
    f->ok = true;
    f->err = 0;
}

bool Keeper::Current(KeptFile& f, const std::string& host, const changes::State& now) {
    if (f.generation != now.generation) return false;
    // A name the process holds a file by leads to that file alone (see HoldFile).
    dev_t heldDev = 0;
    ino_t heldIno = 0;
    if (HeldFileIdentity(host, &heldDev, &heldIno) && (!f.ok || f.stamp.dev != heldDev || f.stamp.ino != heldIno))
        return false;
    // Read through a folder held then, which another program has since moved away:
    // its path now leads elsewhere.
    if (f.throughHold && f.swaps != HeldFolderSwaps()) return false;
    if (f.seenAt == now.events) return true;
    bool told = false;
    for (const auto& [wd, count] : f.watches) told = told || changes::CountOf(wd) != count;
    if (told) {
        if (!f.ok) return false;
        // What the watches told is taken before the file is looked at: what they tell
        // later is told again.
        counts_.clear();
        for (const auto& w : f.watches) counts_.push_back(changes::CountOf(w.first));
        const bool fileQuiet = f.written && counts_.back() == f.watches.back().second;
        struct stat st;
        if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(Stamp::Of(st) == f.stamp)) return false;
        if (!fileQuiet && !ChangedBeforeTick(f.stamp, f.readAt)) return false;
        for (size_t i = 0; i < f.watches.size(); ++i) f.watches[i].second = counts_[i];
    }
    f.seenAt = now.events;
    return true;
}

// Watches every folder of host below the root that exists, and the file when it
// exists; false when a watch cannot be had.
bool Keeper::Watch(const std::string& host, KeptFile* f) {
    const std::string root = RootDir();
    if (root.empty() || host.compare(0, root.size(), root) != 0 || host.size() <= root.size() + 1) return false;
    for (size_t i = host.find('/', root.size() + 1);; i = host.find('/', i + 1)) {
        const bool last = i == std::string::npos;
        const std::string path = last ? host : host.substr(0, i);
        int wd = changes::Watch(path, kWatchMask | (last ? 0u : uint32_t(IN_ONLYDIR)));
        if (wd < 0) {
            // A missing folder or file ends the path: its making is told by the folder above.
            if (errno == ENOENT || errno == ENOTDIR) return !f->watches.empty();
            return false;
        }
        f->watches.emplace_back(wd, 0);
        f->fileWatched = last;
        if (last) return true;
    }
}

// A file is kept under the host path its name leads to, so that every spelling of it
// (case, short names, relative forms) shares one kept copy. The path is the one the
// names make (never one through a held folder's handle, whose number another open
// takes once the folder is let go); its folders are watched by it, and the file,
// looked at again, by the way the process reaches it.
void Keeper::SetKey(const std::string& host) {
    key_ = host;
    // The same text decodes apart in another ANSI code page.
    key_ += '\0';
    key_ += std::to_string(ResolveCodePage(CP_ACP));
}

// Under mutex_: the kept file of winPath while it is current, else the file read
// anew (and kept when it may be). key_ is its key.
KeptFile* Keeper::Find(std::u16string_view winPath) {
    std::string before, way;
    DWORD mapErr = 0, absent = 0;
    const bool mapped = MapPath(winPath, &way, &mapErr, &absent, &before);
    std::shared_ptr<Document> stale;
    SetKey(before);
    changes::State now;
    if (mapped) {
        now = changes::Poll();
        if (now.generation != generation_) {
            files_.clear();
            generation_ = now.generation;
        }
        auto it = files_.find(key_);
        if (it != files_.end()) {
            if (Current(it->second, way, now)) return &it->second;
            if (it->second.doc.use_count() == 1) stale = std::move(it->second.doc);
            files_.erase(it);
        }
    }
    // The folders are watched before the file is read.
    KeptFile f;
    bool watched = mapped && now.generation != 0 && Watch(before, &f);
    if (watched) {
        // What the queue told before the watches were in place is counted now, so
        // that only later events show a change.
        now = changes::Poll(true);
        watched = now.generation == generation_;
        f.generation = now.generation;
        for (auto& [wd, count] : f.watches) count = changes::CountOf(wd);
    }
    std::string host, named;
    const uint64_t swaps = HeldFolderSwaps();
    ReadFromDisk(winPath, &host, &named, &f, std::move(stale));
    // A file that could not be read for any other reason than its absence is read
    // again next time; so is one whose path led elsewhere once watched.
    const bool keep = f.ok || f.err == ERROR_FILE_NOT_FOUND || f.err == ERROR_PATH_NOT_FOUND;
    if (watched && keep && host == way && named == before) {
        f.kept = true;
        f.throughHold = host != named;
        f.swaps = swaps;
        if (files_.size() >= kMaxKeptFiles) files_.clear();
        return &(files_[key_] = std::move(f));
    }
    read_ = std::move(f);
    return &read_;
}

bool Keeper::Load(std::u16string_view winPath, std::shared_ptr<const Document>* doc, DWORD* err, mode_t* mode) {
    // The path's mapping and the file kept under it are checked against one look at
    // the change queue.
    changes::Look look;
    std::lock_guard<std::mutex> lock(mutex_);
    KeptFile* f = Find(winPath);
    *doc = f == &read_ ? std::move(f->doc) : f->doc;
    *err = f->err;
    if (mode) *mode = f->mode;
    return f->ok;
}

bool Keeper::Take(std::u16string_view winPath, KeptFile* out) {
    {
        changes::Look look;
        std::lock_guard<std::mutex> lock(mutex_);
        KeptFile* f = Find(winPath);
        *out = std::move(*f);
        if (f != &read_) files_.erase(key_);
    }
    // Nobody can get the document any more; those who hold it only read it.
    if (out->doc.use_count() > 1) out->doc = std::make_shared<Document>(*out->doc);
    return out->ok;
}

// Under mutex_: keeps f under key_ unless the queue was made anew since it was read.
void Keeper::Keep(KeptFile f) {
    if (!f.kept || f.generation != generation_) return;
    if (files_.size() >= kMaxKeptFiles) files_.clear();
    files_[key_] = std::move(f);
}

void Keeper::Return(const std::string& named, KeptFile f) {
    std::lock_guard<std::mutex> lock(mutex_);
    SetKey(named);
    Keep(std::move(f));
}

void Keeper::KeepWritten(const std::string& host, const std::string& named, KeptFile f, const struct stat& placed,
                         const timespec& writtenAt) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!f.kept) return;
    // The folders' watches stay; the file's is now on the file written.
    if (f.fileWatched) f.watches.pop_back();
    const int wd = changes::Watch(host, kWatchMask);
    if (wd < 0) return;
    f.watches.emplace_back(wd, 0);
    f.fileWatched = f.written = true;
    // The write's own events are taken now and told to nobody; the watches count
    // from here.
    const changes::State now = changes::Poll(true);
    if (now.generation != f.generation) return;
    for (auto& [w, count] : f.watches) count = changes::CountOf(w);
    f.seenAt = now.events;
    // The name still leads to the file written, as it was written (the rename alone
    // changed its change time).
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || st.st_dev != placed.st_dev || st.st_ino != placed.st_ino ||
        st.st_size != placed.st_size || st.st_mtim.tv_sec != placed.st_mtim.tv_sec ||
        st.st_mtim.tv_nsec != placed.st_mtim.tv_nsec)
        return;
    f.ok = true;
    f.err = 0;
    f.mode = st.st_mode;
    f.stamp = Stamp::Of(st);
    f.readAt = writtenAt;
    f.throughHold = host != named;
    f.swaps = HeldFolderSwaps();
    SetKey(named);
    Keep(std::move(f));
}

bool Load(std::u16string_view winPath, std::shared_ptr<const Document>* doc, DWORD* err) {
    FileOperation(winPath);
    return g_keeper.Load(winPath, doc, err, nullptr);
}

bool UpdateWith(std::u16string_view winPath, const UpdateCalls& calls, void* ctx, DWORD* err) {
    FileOperation(winPath);
    *err = 0;
    std::string host, named;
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
        if (!MapPath(winPath, &host, err, &absent, &named)) return false;
    }
    // A file in a folder that is missing cannot be made: no lock is needed to say so.
    if (absent == ERROR_PATH_NOT_FOUND) {
        *err = ERROR_PATH_NOT_FOUND;
        return false;
    }
    int lockFd = -1;
    if (!LockFor(named, err, &lockFd)) return false;
    Fd lock(lockFd);  // released with the descriptor

    // The file as it is now, under the lock: kept in memory while nothing changed it.
    // The edit patches the kept document itself.
    KeptFile f;
    mode_t mode = 0644;
    if (g_keeper.Take(winPath, &f)) {
        // The read-only attribute is the owner's write bit.
        if (!(f.mode & S_IWUSR)) {
            *err = ERROR_ACCESS_DENIED;
            g_keeper.Return(named, std::move(f));
            return false;
        }
        mode = f.mode & 07777;
    } else if (f.err != ERROR_FILE_NOT_FOUND) {
        *err = f.err;
        return false;
    }
    if (!calls.edit(*f.doc, ctx)) {
        g_keeper.Return(named, std::move(f));
        return true;
    }
    timespec writtenAt{};
    clock_gettime(CLOCK_REALTIME, &writtenAt);
    struct stat placed;
    if (!ReplaceFile(host, std::string_view(Encode(*f.doc)), mode, err, &placed)) return false;
    g_keeper.KeepWritten(host, named, std::move(f), placed, writtenAt);
    return true;
}

}  // namespace plat::ini

namespace plattest {

PLATTEST void FailNextProfileWrite() { plat::ini::g_failNextWrite = true; }

PLATTEST void FailProfileWritesAfter(long writes) { plat::ini::g_writesLeft = writes < 0 ? -1 : writes; }

PLATTEST void ProfileTimesInWholeSeconds(bool whole) { plat::ini::g_wholeSecondTimes = whole; }

PLATTEST long ProfileFileReads() { return plat::ini::g_diskReads; }

}  // namespace plattest
