// The process's one inotify queue. Every answer kept about the disk checks it
// before it is used; reading an empty queue costs a system call, so a call that
// consults several kept answers reads it once (Look).
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/internal.h"

namespace plat::changes {

namespace {

// Events that tell of a name made, removed or renamed, of a folder gone, or of
// attributes changed (a folder that can no longer be searched).
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                 IN_MOVE_SELF | IN_ATTRIB | IN_IGNORED | IN_UNMOUNT;

class Queue {
public:
    State Poll(bool force) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Ready()) return State{};
        if (force || !tls_looking || tls_lookedAt != state_.generation) {
            Drain();
            if (tls_looking) tls_lookedAt = state_.generation;
        }
        return fd_ >= 0 ? state_ : State{};
    }
    int Watch(const std::string& path, uint32_t mask) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!Ready()) {
            errno = EBADF;
            return -1;
        }
        const int wd = inotify_add_watch(fd_, path.c_str(), mask | IN_MASK_ADD);
        if (wd >= 0 && path == root_) rootWatch_ = wd;
        return wd;
    }
    uint64_t CountOf(int wd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = counts_.find(wd);
        return it == counts_.end() ? 0 : it->second;
    }
    void Forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        Close();
    }

    static thread_local int tls_looking;
    static thread_local uint64_t tls_lookedAt;

private:
    bool Ready() {
        if (fd_ >= 0 && pid_ == ProcessId() && RootIs(root_)) return true;
        Close();
        // A forked child makes its own instance: the queue is the parent's.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        pid_ = ProcessId();
        root_ = RootDir();
        return fd_ >= 0;
    }
    void Close() {
        if (fd_ >= 0) close(fd_);  // a forked child closes its own copy only
        fd_ = -1;
        rootWatch_ = -1;
        counts_.clear();
        NewGeneration();
    }
    void NewGeneration() { state_.generation = ++generations_; }
    void Drain() {
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                return;
            }
            for (ssize_t at = 0; at < n;) {
                auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                ++state_.events;
                if (e->mask & IN_Q_OVERFLOW) {
                    NewGeneration();
                    continue;
                }
                ++counts_[e->wd];
                if (!(e->mask & kNameEvents)) continue;
                // In the root only its drive and share folders count: the root's
                // own files come and go with every write of its database.
                if (e->wd == rootWatch_ && e->len &&
                    (!(e->mask & IN_ISDIR) || (std::strncmp(e->name, "drive_", 6) != 0 &&
                                               std::strcmp(e->name, "unc") != 0)))
                    continue;
                ++state_.names;
            }
        }
    }

    std::mutex mutex_;
    int fd_ = -1;
    int rootWatch_ = -1;
    pid_t pid_ = 0;
    std::string root_;
    uint64_t generations_ = 0;
    State state_;
    std::unordered_map<int, uint64_t> counts_;
};

thread_local int Queue::tls_looking = 0;
thread_local uint64_t Queue::tls_lookedAt = 0;

Queue g_queue;

const bool g_hooked = [] {
    OnRootChange([] { g_queue.Forget(); });
    return true;
}();

}  // namespace

State Poll(bool force) { return g_queue.Poll(force); }

int Watch(const std::string& path, uint32_t mask) { return g_queue.Watch(path, mask); }

uint64_t CountOf(int wd) { return g_queue.CountOf(wd); }

Look::Look() {
    if (Queue::tls_looking++ == 0) Queue::tls_lookedAt = 0;
}

Look::~Look() { --Queue::tls_looking; }

}  // namespace plat::changes
