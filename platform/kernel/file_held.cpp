// Files held open by their names. A file opened as itself with data access and
// without FILE_SHARE_DELETE keeps its name on Windows while the handle is open: nobody
// renames, replaces or removes it. Another program of the host may still swap a link
// or another file in its place, which Windows would have refused; the process's own
// opens of the name then reach the file held, through its handle, as on Windows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/kernel/file_internal.h"

namespace {

struct HeldFile {
    uint64_t id = 0;
    std::string named;  // its host path by name
    int fd = -1;        // a descriptor of its own
    dev_t dev = 0;
    ino_t ino = 0;
};

std::mutex g_mutex;
std::vector<HeldFile>& Held() {
    static auto* held = new std::vector<HeldFile>;
    return *held;
}
std::atomic<size_t> g_count{0};
uint64_t g_nextId = 0;

// Under g_mutex: the file held under the name a host path leads to, or null.
HeldFile* Find(const std::string& host) {
    const std::string named = plat::NamedHostPath(host);
    for (HeldFile& h : Held())
        if (h.named == named) return &h;
    return nullptr;
}

}  // namespace

namespace plat {

uint64_t HoldFile(const std::string& named, int fd) {
    HeldFile h;
    struct stat st;
    if (fstat(fd, &st) != 0) return 0;
    h.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (h.fd < 0) return 0;
    h.named = named;
    h.dev = st.st_dev;
    h.ino = st.st_ino;
    std::lock_guard<std::mutex> lock(g_mutex);
    h.id = ++g_nextId;
    Held().push_back(h);
    g_count.store(Held().size(), std::memory_order_release);
    return h.id;
}

void EndFileHold(uint64_t id) {
    if (id == 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& held = Held();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->id != id) continue;
        close(it->fd);
        held.erase(it);
        break;
    }
    g_count.store(held.size(), std::memory_order_release);
}

int OpenHeldFile(const std::string& host, int flags, bool* held) {
    *held = false;
    if (g_count.load(std::memory_order_acquire) == 0) return -1;
    std::lock_guard<std::mutex> lock(g_mutex);
    HeldFile* h = Find(host);
    if (!h) return -1;
    *held = true;
    // Another process of the root replaces files whole as this one does (its handles
    // are not in this process's table): a plain file of one name at the name is the
    // file now, and is held from here on. Anything else put there (a link, a second
    // name of another file, no file) is what Windows would have refused: the file
    // held answers.
    const int named = open(host.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (named >= 0 && fstat(named, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        (st.st_dev != h->dev || st.st_ino != h->ino) && dup3(named, h->fd, O_CLOEXEC) >= 0) {
        h->dev = st.st_dev;
        h->ino = st.st_ino;
    }
    if (named >= 0) close(named);
    // The descriptor's own entry is a link to the file: it is followed, and the file
    // held is neither made nor refused for being there.
    const std::string self = "/proc/self/fd/" + std::to_string(h->fd);
    return open(self.c_str(), (flags & ~(O_NOFOLLOW | O_CREAT | O_EXCL)) | O_CLOEXEC);
}

bool HeldFileIdentity(const std::string& host, dev_t* dev, ino_t* ino) {
    if (g_count.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    const HeldFile* h = Find(host);
    if (!h) return false;
    *dev = h->dev;
    *ino = h->ino;
    return true;
}

void HeldFileReplaced(const std::string& host, int fd) {
    if (g_count.load(std::memory_order_acquire) == 0) return;
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    const std::string named = NamedHostPath(host);
    std::lock_guard<std::mutex> lock(g_mutex);
    for (HeldFile& h : Held()) {
        if (h.named != named || dup3(fd, h.fd, O_CLOEXEC) < 0) continue;
        h.dev = st.st_dev;
        h.ino = st.st_ino;
    }
}

}  // namespace plat
