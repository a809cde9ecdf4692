// Windows paths on the simulated machine: "X:\..." lives under <root>/drive_x,
// "\\server\share\..." under <root>/unc/server/share. Names are found without
// regard to case; results use "\".
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/internal.h"
#include "platform/testing.h"

namespace {

std::mutex g_cwdMutex;
std::u16string g_cwd = u"C:\\";

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Splits at separators, dropping empty components.
std::vector<std::u16string> Split(std::u16string_view s) {
    std::vector<std::u16string> parts;
    std::u16string cur;
    for (char16_t c : s) {
        if (IsSep(c)) {
            if (!cur.empty()) parts.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Folds "." and ".."; trailing dots and blanks of a name are dropped as Windows does.
void Fold(std::vector<std::u16string>& out, const std::vector<std::u16string>& in) {
    for (auto part : in) {
        if (part == u".") continue;
        if (part == u"..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
        if (!part.empty()) out.push_back(part);
    }
}

bool EqualNoCaseUtf8(const std::string& a, const std::string& b) {
    bool ascii = true;
    for (unsigned char c : a + b) ascii = ascii && c < 0x80;
    // Names beyond ASCII compare as the file system compares them: upper-cased.
    if (!ascii) return plat::EqualNoCase(plat::FromUtf8(a), plat::FromUtf8(b));
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of dir whose name matches name without regard to case, else the entry
// whose short name it is; the exact name wins; name itself when nothing matches.
std::string Resolve(const std::string& dir, const std::string& name) {
    struct stat st;
    std::string exact = dir + "/" + name;
    if (lstat(exact.c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return name;
    std::string found;
    while (dirent* e = readdir(d)) {
        if (EqualNoCaseUtf8(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    if (found.empty() && name.find('~') != std::string::npos) found = plat::EntryOfShortName(dir, plat::FromUtf8(name));
    return found.empty() ? name : found;
}

// The error of a host path's absence when it surely leads to no entry: no entry of
// its name (no link either) in a folder that exists, or a missing folder; else 0.
DWORD AbsenceOf(const std::string& host) {
    struct stat st;
    if (lstat(host.c_str(), &st) == 0 || errno != ENOENT) return 0;
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos || slash == 0) return 0;
    if (lstat(host.substr(0, slash).c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : 0;
    return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : 0;
}

// ---- Paths resolved once, kept for the process ----
//
// A Windows path mapped once is kept with its host path. Every folder whose
// entries the answer rests on is watched before it is read: the root (for its
// drive and share folders), each folder from the drive's (or share's) folder down
// to the folder of the last name. The kernel queues an event for each entry made,
// removed or renamed in a watched folder, and for the folder itself removed or
// moved, by any process and through any call, before the call that made the
// change returns; each lookup first takes the queued events, and any such event
// forgets every kept path. A path whose folders changed while it was resolved is
// not kept. Without inotify (no instance or no watch left) nothing is kept.
//
// A path that leads to no entry is kept with the error of its absence: its last
// name, or a folder of it, is missing from a watched folder, so that only an event
// of that folder can bring it. Attribute changes are told too: a folder that can no
// longer be searched answers another error.
constexpr uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                  IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
constexpr size_t kMostKeptPaths = 4096;

using Era = plat::changes::State;

// Whether no name changed between two states of the change queue.
bool SameNames(const Era& a, const Era& b) { return a.generation == b.generation && a.names == b.names; }

class ResolvedPaths {
public:
    // The kept host path of a canonical Windows path and the error of its absence
    // (0 when it may exist); false when there is none, with *era the state the
    // caller resolves it in (see Keep).
    bool Find(const std::u16string& canon, std::string* host, DWORD* absent, Era* era) {
        std::lock_guard<std::mutex> lock(mutex_);
        *era = Current(false);
        auto it = kept_.find(canon);
        if (it == kept_.end()) return false;
        *host = it->second.host;
        *absent = it->second.absent;
        return true;
    }
    // Watches a folder before it is read; false when it cannot be watched for any
    // other reason than its absence (whose end the folder above tells).
    bool Watch(const std::string& dir) {
        const int wd = plat::changes::Watch(dir, kNameChanges);
        return wd >= 0 || errno == ENOENT || errno == ENOTDIR;
    }
    // Keeps an answer resolved from era on, unless a folder changed since; an
    // answer found kept in era needs no new look at the queue (resolved false).
    void Keep(const std::u16string& canon, const std::string& host, DWORD absent, const Era& era,
              bool resolved = true) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (era.generation == 0) return;
        const Era now = Current(resolved);
        if (!SameNames(now, era)) return;
        if (kept_.size() >= kMostKeptPaths) kept_.clear();
        kept_[canon] = Kept{host, absent};
    }
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.clear();
    }

private:
    // The queue's state, with the kept paths forgotten when a name changed since
    // they were kept. Only name events decide what is kept.
    Era Current(bool force) {
        const Era now = plat::changes::Poll(force);
        if (!SameNames(now, seen_)) kept_.clear();
        seen_ = now;
        return now;
    }

    std::mutex mutex_;
    Era seen_;
    struct Kept {
        std::string host;
        DWORD absent = 0;
    };
    std::unordered_map<std::u16string, Kept> kept_;
};

ResolvedPaths g_resolved;

const bool g_hooked = [] {
    plat::OnRootChange([] { g_resolved.Forget(); });
    return true;
}();

// ---- Folders held open ----
//
// Windows refuses to rename, move or delete a folder while a handle that lists or
// traverses it is open without FILE_SHARE_DELETE (the share table refuses it here):
// a path that runs through such a folder reaches the folder that was opened. Another
// process of the host can still rename it behind the platform's back, which Windows
// would have refused; so while such a handle is open, a path naming the folder or
// anything below it is mapped through the handle itself ("/proc/self/fd/N/..."), and
// the process's own calls land in the folder it holds, never in one put in its place.
// Each hold keeps a descriptor of its own, which the threads that mapped a path
// through it keep open for a while (see Pin), so that a path mapped just before the
// handle closed never reaches another file that took the descriptor's number.
struct HeldFolder {
    uint64_t id = 0;
    std::u16string key;  // the folder's Windows path by its names on the disk, upper-cased
    std::string named;   // its host path by name
    int fd = -1;
    ~HeldFolder() {
        if (fd >= 0) close(fd);
    }
};

std::mutex g_heldMutex;
std::vector<std::shared_ptr<HeldFolder>>& Held() {
    static auto* held = new std::vector<std::shared_ptr<HeldFolder>>;
    return *held;
}
std::atomic<size_t> g_heldCount{0};
uint64_t g_nextHold = 0;
std::atomic<uint64_t> g_heldSwaps{0};

// The holds a thread mapped its last paths through stay open until it has mapped a
// few more: a call maps its paths (two for a rename) and uses them before the next.
constexpr size_t kPins = 8;
thread_local std::shared_ptr<HeldFolder> t_pins[kPins];
thread_local size_t t_nextPin = 0;

void Pin(const std::shared_ptr<HeldFolder>& h) {
    t_pins[t_nextPin] = h;
    t_nextPin = (t_nextPin + 1) % kPins;
}

// The held folder that a canonical path names or lies in (the deepest one), or null.
std::shared_ptr<HeldFolder> HeldFolderOf(const std::u16string& canon, size_t* keyLength) {
    std::u16string upper = plat::UpperCase(canon);
    while (upper.size() > 3 && upper.back() == u'\\') upper.pop_back();
    std::lock_guard<std::mutex> lock(g_heldMutex);
    std::shared_ptr<HeldFolder> best;
    for (const auto& h : Held()) {
        const size_t n = h->key.size();
        if (upper.size() < n || upper.compare(0, n, h->key) != 0) continue;
        if (upper.size() > n && upper[n] != u'\\') continue;
        if (!best || n > best->key.size()) best = h;
    }
    if (best) *keyLength = best->key.size();
    return best;
}

// Maps a canonical path through the folder held that it lies in: false when none.
bool MapThroughHold(const std::u16string& canon, std::string* host, std::string* named) {
    size_t keyLength = 0;
    std::shared_ptr<HeldFolder> h = HeldFolderOf(canon, &keyLength);
    if (!h) return false;
    Pin(h);
    // The folder itself as its "." entry: the descriptor's own name is a link.
    std::string way = "/proc/self/fd/" + std::to_string(h->fd), name = h->named;
    const auto parts = Split(std::u16string_view(canon).substr(std::min(keyLength, canon.size())));
    if (parts.empty()) way += "/.";
    for (const auto& p : parts) {
        const std::string entry = Resolve(way, plat::ToUtf8(p));
        way += "/" + entry;
        name += "/" + entry;
    }
    *host = std::move(way);
    if (named) *named = std::move(name);
    return true;
}

}  // namespace

namespace plat {

std::u16string CurrentDirectory() {
    std::lock_guard<std::mutex> lock(g_cwdMutex);
    return g_cwd;
}

void SetCurrentDirectoryPath(std::u16string_view win) {
    std::u16string c = CanonicalPath(win);
    if (c.empty()) return;
    std::lock_guard<std::mutex> lock(g_cwdMutex);
    g_cwd = c;
}

std::u16string CanonicalPath(std::u16string_view in) {
    if (in.empty()) return u"";
    std::u16string s(in);
    for (auto& c : s)
        if (c == u'/') c = u'\\';
    if (s.rfind(u"\\\\?\\UNC\\", 0) == 0)
        s = u"\\\\" + s.substr(8);
    else if (s.rfind(u"\\\\?\\", 0) == 0 || s.rfind(u"\\\\.\\", 0) == 0)
        s = s.substr(4);
    bool trailing = IsSep(s.back());

    std::u16string prefix;
    std::vector<std::u16string> parts;
    if (s.size() >= 2 && s[0] == u'\\' && s[1] == u'\\') {
        auto all = Split(s);
        if (all.size() < 2) return u"";  // a UNC path needs a server and a share
        prefix = u"\\\\" + all[0] + u"\\" + all[1];
        Fold(parts, std::vector<std::u16string>(all.begin() + 2, all.end()));
    } else if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == u':') {
        char16_t drive = FoldChar(s[0]);
        prefix = std::u16string(1, drive) + u":";
        std::u16string rest = s.substr(2);
        std::vector<std::u16string> base;
        if (rest.empty() || !IsSep(rest[0])) {
            // "X:name" is relative to the current folder when it is on that drive.
            std::u16string cwd = CurrentDirectory();
            if (cwd.size() >= 2 && FoldChar(cwd[0]) == drive && cwd[1] == u':') base = Split(cwd.substr(2));
        }
        auto rel = Split(rest);
        base.insert(base.end(), rel.begin(), rel.end());
        Fold(parts, base);
    } else {
        std::u16string cwd = CurrentDirectory();
        if (s[0] == u'\\') {
            // Rooted on the current drive (or share).
            return CanonicalPath(cwd.substr(0, cwd.rfind(u':') != std::u16string::npos ? 2 : cwd.size()) + s);
        }
        return CanonicalPath(cwd + u"\\" + s);
    }
    std::u16string out = prefix;
    for (auto& p : parts) out += u"\\" + p;
    if (parts.empty() || trailing) out += u"\\";
    if (prefix.rfind(u"\\\\", 0) == 0 && parts.empty() && !trailing) out.pop_back();
    return out;
}

namespace {

// The host path of a Windows path by its names under the root (see ResolvedPaths).
bool MapByName(std::u16string_view win, const std::string& root, std::string* host, DWORD* err, DWORD* absent) {
    // A full path leads to the same place whatever the current folder: it is kept
    // as written too, and answered without being made canonical again.
    const bool full = (win.size() >= 3 && IsDriveLetter(win[0]) && win[1] == u':' && IsSep(win[2])) ||
                      (win.size() >= 2 && IsSep(win[0]) && IsSep(win[1]));
    std::u16string given;
    Era era;
    if (full && !root.empty()) {
        given.assign(win);
        if (g_resolved.Find(given, host, absent, &era)) return true;
    }
    std::u16string c = CanonicalPath(win);
    if (c.empty() || root.empty()) {
        if (err) *err = root.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
        return false;
    }
    for (char16_t ch : c) {
        if (ch < 0x20 || ch == u'<' || ch == u'>' || ch == u'"' || ch == u'|' || ch == u'*' || ch == u'?') {
            if (err) *err = ERROR_INVALID_NAME;
            return false;
        }
    }
    if (g_resolved.Find(c, host, absent, &era)) {
        if (full) g_resolved.Keep(given, *host, *absent, era, false);
        return true;
    }
    bool watched = g_resolved.Watch(root);
    std::string dir;
    std::vector<std::u16string> parts;
    if (c.rfind(u"\\\\", 0) == 0) {
        auto all = Split(c);
        dir = root + "/unc";
        mkdir(dir.c_str(), 0755);
        // A share of any server is reachable: its folder appears on first use.
        watched = g_resolved.Watch(dir) && watched;
        dir += "/" + Resolve(dir, ToUtf8(all[0]));
        mkdir(dir.c_str(), 0755);
        watched = g_resolved.Watch(dir) && watched;
        dir += "/" + Resolve(dir, ToUtf8(all[1]));
        mkdir(dir.c_str(), 0755);
        parts.assign(all.begin() + 2, all.end());
    } else {
        char drive = char(c[0] - u'A' + 'a');
        dir = root + "/drive_" + std::string(1, drive);
        parts = Split(c.substr(2));
    }
    // The exact name wins at every level, so a path that exists as written is the
    // answer: one lookup instead of one per level. Its folders are watched first.
    std::string exact = dir;
    for (size_t i = 0; i < parts.size(); ++i) {
        watched = g_resolved.Watch(exact) && watched;
        exact += "/" + ToUtf8(parts[i]);
    }
    struct stat st;
    DWORD missing = 0;
    if (!parts.empty() && lstat(exact.c_str(), &st) == 0) {
        *host = std::move(exact);
    } else {
        for (auto& p : parts) {
            watched = g_resolved.Watch(dir) && watched;
            dir += "/" + Resolve(dir, ToUtf8(p));
        }
        *host = std::move(dir);
        if (watched && !parts.empty()) missing = AbsenceOf(*host);
    }
    if (watched) {
        g_resolved.Keep(c, *host, missing, era);
        if (full) g_resolved.Keep(given, *host, missing, era, false);
    }
    // A path resolved just now leaves *absent 0: its caller looks on the disk.
    return true;
}

}  // namespace

bool MapPath(std::u16string_view win, std::string* host, DWORD* err) {
    DWORD absent = 0;
    return MapPath(win, host, err, &absent, nullptr);
}

bool MapPath(std::u16string_view win, std::string* host, DWORD* err, DWORD* absent) {
    return MapPath(win, host, err, absent, nullptr);
}

bool MapPathByName(std::u16string_view win, std::string* host, DWORD* err) {
    DWORD absent = 0;
    std::string way;
    return MapPath(win, &way, err, &absent, host);
}

bool MapPath(std::u16string_view win, std::string* host, DWORD* err, DWORD* absent, std::string* named) {
    *absent = 0;
    const std::string root = RootDir();
    if (g_heldCount.load(std::memory_order_acquire) > 0 && !root.empty()) {
        // A path through a folder the process holds goes through its handle.
        std::u16string c = CanonicalPath(win);
        bool valid = !c.empty();
        for (char16_t ch : c)
            valid = valid && !(ch < 0x20 || ch == u'<' || ch == u'>' || ch == u'"' || ch == u'|' || ch == u'*' || ch == u'?');
        if (valid && MapThroughHold(c, host, named)) return true;
    }
    // No held folder on the way: both paths are the same.
    if (!MapByName(win, root, host, err, absent)) return false;
    if (named) *named = *host;
    return true;
}

uint64_t HoldFolder(const std::string& named, int fd) {
    std::u16string win = UnmapPath(named);
    if (win.empty()) return 0;
    auto h = std::make_shared<HeldFolder>();
    h->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (h->fd < 0) return 0;
    h->key = UpperCase(win);
    while (h->key.size() > 3 && h->key.back() == u'\\') h->key.pop_back();
    h->named = named;
    std::lock_guard<std::mutex> lock(g_heldMutex);
    h->id = ++g_nextHold;
    Held().push_back(h);
    g_heldCount.store(Held().size(), std::memory_order_release);
    return h->id;
}

void EndFolderHold(uint64_t id) {
    if (id == 0) return;
    std::shared_ptr<HeldFolder> gone;  // closed outside the lock
    std::lock_guard<std::mutex> lock(g_heldMutex);
    auto& held = Held();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if ((*it)->id != id) continue;
        gone = std::move(*it);
        held.erase(it);
        break;
    }
    g_heldCount.store(held.size(), std::memory_order_release);
    struct stat reached, named;
    if (gone && (fstat(gone->fd, &reached) != 0 || stat(gone->named.c_str(), &named) != 0 ||
                 reached.st_dev != named.st_dev || reached.st_ino != named.st_ino))
        g_heldSwaps.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t HeldFolderSwaps() { return g_heldSwaps.load(std::memory_order_acquire); }

bool HoldsBelow(std::u16string_view canon) {
    if (g_heldCount.load(std::memory_order_acquire) == 0) return false;
    std::u16string upper = UpperCase(canon);
    while (upper.size() > 3 && upper.back() == u'\\') upper.pop_back();
    std::lock_guard<std::mutex> lock(g_heldMutex);
    for (const auto& h : Held())
        if (h->key.size() > upper.size() + 1 && h->key.compare(0, upper.size(), upper) == 0 &&
            (h->key[upper.size()] == u'\\' || upper.back() == u'\\'))
            return true;
    return false;
}

std::string NamedHostPath(const std::string& host) {
    constexpr std::string_view kHandles = "/proc/self/fd/";
    if (host.compare(0, kHandles.size(), kHandles) != 0 || g_heldCount.load(std::memory_order_acquire) == 0) return host;
    const size_t end = host.find('/', kHandles.size());
    const std::string number = host.substr(kHandles.size(), end - kHandles.size());
    std::string named;
    {
        std::lock_guard<std::mutex> lock(g_heldMutex);
        for (const auto& h : Held())
            if (std::to_string(h->fd) == number) named = h->named;
    }
    if (named.empty()) return host;
    std::string rest = end == std::string::npos ? "" : host.substr(end);
    if (rest == "/." || rest.compare(0, 3, "/./") == 0) rest.erase(0, 2);
    return named + rest;
}

std::u16string UnmapPath(const std::string& host) {
    // A path through a held folder's handle answers by the folder's names.
    if (host.compare(0, 14, "/proc/self/fd/") == 0) {
        const std::string named = NamedHostPath(host);
        return named == host ? std::u16string() : UnmapPath(named);
    }
    std::string root = RootDir();
    if (root.empty() || host.compare(0, root.size(), root) != 0) return u"";
    std::string rest = host.substr(root.size());
    std::u16string out;
    if (rest.rfind("/drive_", 0) == 0 && rest.size() >= 8 && (rest.size() == 8 || rest[8] == '/')) {
        out = std::u16string(1, FoldChar(char16_t(rest[7]))) + u":";
        rest = rest.substr(8);
        if (rest.empty()) rest = "/";
    } else if (rest.rfind("/unc/", 0) == 0) {
        out = u"\\";
        rest = rest.substr(4);
    } else {
        return u"";
    }
    for (auto& ch : rest)
        if (ch == '/') ch = '\\';
    return out + FromUtf8(rest);
}

}  // namespace plat

namespace plattest {

PLATTEST std::string HostPath(const std::u16string& winPath) {
    std::string host;
    DWORD err = 0;
    return plat::MapPathByName(winPath, &host, &err) ? host : std::string();
}

}  // namespace plattest
