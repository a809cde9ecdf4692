// Mutexes. Ownership is a thread and a count. A named mutex is a robust,
// process-shared pthread mutex in its object file in the root, mapped by every
// process that has it open, so that it serialises the processes of the machine:
// an uncontended take and release are no system call, and the kernel marks the
// mutex of a process that died holding it (EOWNERDEAD), which the next waiter is
// told as WAIT_ABANDONED. A thread that ends owning it (its process going on)
// marks the mutex abandoned in the shared body and lets it go.
#include <pthread.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <vector>

#include "platform/kernel/nls_internal.h"
#include "platform/advapi/security_internal.h"
#include "platform/kernel/sync_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

pid_t ThreadId() { return plat::ThreadId(); }

// The shared body of a named mutex. The magic and version tell a body of this
// layout from anything else in the file (another build, another kind of object).
struct SharedMutex {
    uint32_t magic;
    uint32_t version;
    uint32_t size;
    std::atomic<uint32_t> abandoned;  // its owner thread ended holding it
    pthread_mutex_t mutex;            // robust, process-shared
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the mark is shared between processes");
constexpr uint32_t kMutexMagic = 0x584d5856;  // "VXMX"
constexpr uint32_t kMutexVersion = 1;

bool InitSharedMutex(void* body) {
    auto* s = static_cast<SharedMutex*>(body);
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0) return false;
    bool ok = pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) == 0 &&
              pthread_mutex_init(&s->mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!ok) return false;
    s->abandoned.store(0);
    s->size = sizeof(SharedMutex);
    s->version = kMutexVersion;
    s->magic = kMutexMagic;
    return true;
}

bool ValidSharedMutex(const void* body) {
    const auto* s = static_cast<const SharedMutex*>(body);
    return s->magic == kMutexMagic && s->version == kMutexVersion && s->size == sizeof(SharedMutex);
}

constexpr plat::ObjectLayout kMutexLayout{sizeof(SharedMutex), InitSharedMutex, ValidSharedMutex};

struct MutexCore : plat::KObject {
    pid_t pid = plat::ProcessId();   // a forked child does not share it
    int fd = -1;                     // object file of a named mutex
    SharedMutex* shared = nullptr;   // its body, mapped shared
    std::atomic<pid_t> owner{0};     // owning thread; changed only by that thread or under m
    DWORD count = 0;                 // the owner's; touched only by the owning thread
    // An unnamed mutex waits on these: its state is the owner and count alone.
    std::mutex m;
    std::condition_variable cv;
    bool abandoned = false;  // an unnamed mutex whose owner thread ended holding it
    plat::Kind kind() const override { return plat::Kind::Mutex; }
    ~MutexCore() override;
};

struct MutexRef : plat::KObject {
    std::shared_ptr<MutexCore> core;
    ACCESS_MASK access = MUTEX_ALL_ACCESS;
    plat::Kind kind() const override { return plat::Kind::Mutex; }
};

MutexCore::~MutexCore() {
    if (shared) munmap(shared, sizeof(SharedMutex));
    if (fd >= 0) close(fd);  // drops the "open here" mark
}

// The mutexes a thread owns: when the thread ends still owning one, the mutex
// is abandoned, and the next waiter is told so.
struct OwnedMutexes {
    std::vector<std::shared_ptr<MutexCore>> list;
    ~OwnedMutexes() {
        pid_t me = ThreadId();
        for (auto& c : list) {
            if (c->pid != plat::ProcessId()) continue;  // inherited through fork: not ours
            if (c->shared) {
                if (c->owner.load(std::memory_order_relaxed) != me) continue;
                c->owner.store(0, std::memory_order_relaxed);
                c->count = 0;
                c->shared->abandoned.store(1, std::memory_order_relaxed);
                pthread_mutex_unlock(&c->shared->mutex);  // publishes the mark with the release
                continue;
            }
            std::lock_guard<std::mutex> lock(c->m);
            if (c->owner.load(std::memory_order_relaxed) != me) continue;
            c->abandoned = true;
            c->owner.store(0, std::memory_order_relaxed);
            c->count = 0;
            c->cv.notify_all();
        }
    }
};
thread_local OwnedMutexes t_owned;

void Forget(const std::shared_ptr<MutexCore>& c) {
    auto& l = t_owned.list;
    for (auto it = l.begin(); it != l.end(); ++it) {
        if (*it == c) {
            l.erase(it);
            return;
        }
    }
}

// Takes the shared mutex of a named one: the threads of every process with it
// open wait on it alike.
DWORD AcquireShared(const std::shared_ptr<MutexCore>& c, DWORD ms, pid_t me) {
    pthread_mutex_t* m = &c->shared->mutex;
    int rc;
    if (ms == INFINITE) {
        rc = pthread_mutex_lock(m);
    } else if (ms == 0) {
        rc = pthread_mutex_trylock(m);
    } else {
        timespec at;
        clock_gettime(CLOCK_MONOTONIC, &at);
        at.tv_sec += time_t(ms / 1000);
        at.tv_nsec += long(ms % 1000) * 1000000L;
        if (at.tv_nsec >= 1000000000L) {
            at.tv_nsec -= 1000000000L;
            ++at.tv_sec;
        }
        rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &at);
    }
    bool abandoned = false;
    if (rc == EOWNERDEAD) {
        // Its owner's process died holding it: ours now, and whole again.
        pthread_mutex_consistent(m);
        abandoned = true;
    } else if (rc == EBUSY || rc == ETIMEDOUT) {
        return WAIT_TIMEOUT;
    } else if (rc != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return WAIT_FAILED;
    }
    if (c->shared->abandoned.load(std::memory_order_relaxed)) {
        c->shared->abandoned.store(0, std::memory_order_relaxed);
        abandoned = true;
    }
    c->owner.store(me, std::memory_order_relaxed);
    c->count = 1;
    t_owned.list.push_back(c);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

DWORD Acquire(const std::shared_ptr<MutexCore>& c, DWORD ms) {
    pid_t me = ThreadId();
    // Only this thread makes the owner this thread: no lock is needed to see it.
    if (c->owner.load(std::memory_order_relaxed) == me) {
        ++c->count;
        return WAIT_OBJECT_0;
    }
    if (c->shared) return AcquireShared(c, ms, me);
    std::optional<Clock::time_point> deadline;
    if (ms != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lk(c->m);
    auto free = [&] { return c->owner.load(std::memory_order_relaxed) == 0; };
    if (!deadline)
        c->cv.wait(lk, free);
    else if (!c->cv.wait_until(lk, *deadline, free))
        return WAIT_TIMEOUT;
    bool abandoned = c->abandoned;
    c->abandoned = false;
    c->owner.store(me, std::memory_order_relaxed);
    c->count = 1;
    t_owned.list.push_back(c);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

HANDLE NewRef(std::shared_ptr<MutexCore> core, ACCESS_MASK access) {
    auto ref = std::make_shared<MutexRef>();
    ref->core = std::move(core);
    ref->access = access;
    return plat::AddHandle(ref);
}

// Rights a generic right stands for on a mutex.
ACCESS_MASK MapMutexAccess(ACCESS_MASK a) {
    if (a & MAXIMUM_ALLOWED) a |= MUTEX_ALL_ACCESS;
    if (a & GENERIC_READ) a |= READ_CONTROL | MUTANT_QUERY_STATE;
    if (a & GENERIC_WRITE) a |= READ_CONTROL;
    if (a & GENERIC_EXECUTE) a |= READ_CONTROL | SYNCHRONIZE;
    if (a & GENERIC_ALL) a |= MUTEX_ALL_ACCESS;
    return a & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
}

// The core of a named mutex on its object file; null with *err on failure.
std::shared_ptr<MutexCore> OpenShared(const std::u16string& ns, const std::u16string& name, bool create,
                                      bool* existed, DWORD* err) {
    void* body = nullptr;
    int fd = plat::OpenObjectFile(ns, name, create, kMutexLayout, &body, existed, err);
    if (fd < 0) return nullptr;
    auto core = std::shared_ptr<MutexCore>(new (std::nothrow) MutexCore);
    if (!core) {
        munmap(body, sizeof(SharedMutex));
        close(fd);
        *err = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    core->fd = fd;
    core->shared = static_cast<SharedMutex*>(body);
    return core;
}

HANDLE Fail(DWORD err) {
    SetLastError(err);
    return nullptr;
}

const bool g_registered = [] {
    plat::RegisterCloseable(plat::Kind::Mutex);
    return true;
}();

}  // namespace

namespace plat {

DWORD WaitMutexObject(const std::shared_ptr<KObject>& handle, DWORD ms) {
    auto ref = std::static_pointer_cast<MutexRef>(handle);
    if (ref->core->pid != plat::ProcessId()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (!(ref->access & SYNCHRONIZE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return WAIT_FAILED;
    }
    return Acquire(ref->core, ms);
}

}  // namespace plat

PLATAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name) try {
    DWORD err = 0;
    if (plat::CallShouldFail("CreateMutexW", &err)) return Fail(err);
    if (sa && sa->lpSecurityDescriptor && !plat::SecurityDescriptorIsValid(sa->lpSecurityDescriptor))
        return Fail(ERROR_INVALID_SECURITY_DESCR);

    if (!name || !*name) {
        auto core = std::make_shared<MutexCore>();
        if (initialOwner) Acquire(core, INFINITE);
        HANDLE h = NewRef(core, MUTEX_ALL_ACCESS);
        SetLastError(ERROR_SUCCESS);
        return h;
    }
    std::u16string ns, object;
    if (!plat::ParseObjectName(name, &ns, &object, &err)) return Fail(err);
    std::u16string key = ns + u"\\" + object;

    std::unique_lock<std::mutex> names(plat::NamesMutex());
    if (auto existing = plat::FindNamedObject(key)) {
        if (existing->kind() != plat::Kind::Mutex) return Fail(ERROR_INVALID_HANDLE);  // a name of another kind
        HANDLE h = NewRef(std::static_pointer_cast<MutexCore>(existing), MUTEX_ALL_ACCESS);
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    bool existed = false;
    auto core = OpenShared(ns, object, true, &existed, &err);
    if (!core) return Fail(err);
    plat::AddNamedObject(key, core);
    names.unlock();

    // Initial ownership goes only to the creator of the object.
    if (initialOwner && !existed) Acquire(core, INFINITE);
    HANDLE h = NewRef(core, MUTEX_ALL_ACCESS);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
} PLAT_GUARD(nullptr)

PLATAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name) try {
    if (!name) return CreateMutexW(sa, initialOwner, nullptr);
    std::u16string w = plat::AnsiToWide(CP_ACP, name);
    return CreateMutexW(sa, initialOwner, w.c_str());
} PLAT_GUARD(nullptr)

PLATAPI HANDLE WINAPI OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) try {
    (void)inherit;  // no child processes inherit handles here
    DWORD err = 0;
    if (plat::CallShouldFail("OpenMutexW", &err)) return Fail(err);
    if (!name) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string ns, object;
    if (!plat::ParseObjectName(name, &ns, &object, &err)) return Fail(err);
    std::u16string key = ns + u"\\" + object;

    std::lock_guard<std::mutex> names(plat::NamesMutex());
    if (auto existing = plat::FindNamedObject(key)) {
        if (existing->kind() != plat::Kind::Mutex) return Fail(ERROR_INVALID_HANDLE);
        return NewRef(std::static_pointer_cast<MutexCore>(existing), MapMutexAccess(access));
    }
    bool existed = false;
    auto core = OpenShared(ns, object, false, &existed, &err);
    if (!core) return Fail(err);
    plat::AddNamedObject(key, core);
    return NewRef(core, MapMutexAccess(access));
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI ReleaseMutex(HANDLE mutex) try {
    auto ref = plat::LookupAs<MutexRef>(mutex, plat::Kind::Mutex);
    if (!ref || ref->core->pid != plat::ProcessId()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(ref->access & MUTEX_MODIFY_STATE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto& c = ref->core;
    // Only the owning thread may release, and only it changes the count.
    if (c->owner.load(std::memory_order_relaxed) != ThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--c->count == 0) {
        Forget(c);
        if (c->shared) {
            c->owner.store(0, std::memory_order_relaxed);
            pthread_mutex_unlock(&c->shared->mutex);
        } else {
            std::lock_guard<std::mutex> lk(c->m);
            c->owner.store(0, std::memory_order_relaxed);
            c->cv.notify_all();
        }
    }
    return TRUE;
} PLAT_GUARD(FALSE)
