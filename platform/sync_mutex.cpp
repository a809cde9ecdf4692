// Mutexes. Ownership is a thread and a count. A named mutex is also an
// exclusive flock on its lock file in the root, so that it serialises the
// processes of the machine; its holder writes "<pid> <tid>" into the file while
// it owns it and blanks the file on release. A waiter that gets the lock and
// finds the file written knows the holder ended without releasing: abandoned.
// The mark is kept in a shared mapping of the file where one can be had, so that
// taking and releasing an uncontended mutex costs the two flock calls alone.
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/nls_internal.h"
#include "platform/security_internal.h"
#include "platform/sync_internal.h"

namespace {

using Clock = std::chrono::steady_clock;

pid_t ThreadId() { return plat::ThreadId(); }

struct MutexCore : plat::KObject {
    pid_t pid = plat::ProcessId();  // a forked child does not share it
    int fd = -1;           // lock file of a named mutex
    char* mark = nullptr;  // its owner mark, mapped shared (null: read and written by calls)
    std::mutex m;
    std::condition_variable cv;
    pid_t owner = 0;  // owning thread
    DWORD count = 0;
    bool acquiring = false;  // a thread of this process is taking the file lock
    bool abandoned = false;  // an unnamed mutex whose owner thread ended holding it
    plat::Kind kind() const override { return plat::Kind::Mutex; }
    ~MutexCore() override;
};

struct MutexRef : plat::KObject {
    std::shared_ptr<MutexCore> core;
    ACCESS_MASK access = MUTEX_ALL_ACCESS;
    plat::Kind kind() const override { return plat::Kind::Mutex; }
};

// Every mark is written blank-padded to one width, over the whole of any earlier
// one, so that marking and blanking are one write each: blanks and line breaks
// read as no mark.
constexpr size_t kMarkWidth = 48;

void WriteOwnerMark(const MutexCore& c, const char* text) {
    char mark[kMarkWidth];
    memset(mark, ' ', sizeof mark);
    mark[kMarkWidth - 1] = '\n';
    memcpy(mark, text, std::min(strlen(text), kMarkWidth - 1));
    if (c.mark) {
        memcpy(c.mark, mark, sizeof mark);
    } else {
        (void)!pwrite(c.fd, mark, sizeof mark, 0);
    }
}

// Maps the mark of a named mutex's lock file; the file is first made as long as a
// mark (zero bytes read as no mark). Without the mapping the mark goes through calls.
void MapOwnerMark(MutexCore* c) {
    struct stat st;
    if (fstat(c->fd, &st) != 0) return;
    if (st.st_size < off_t(kMarkWidth) && ftruncate(c->fd, off_t(kMarkWidth)) != 0) return;
    void* at = mmap(nullptr, kMarkWidth, PROT_READ | PROT_WRITE, MAP_SHARED, c->fd, 0);
    if (at != MAP_FAILED) c->mark = static_cast<char*>(at);
}

MutexCore::~MutexCore() {
    if (mark) munmap(mark, kMarkWidth);
    if (fd >= 0) close(fd);  // drops the file lock and the "open here" mark
}

// The mutexes a thread owns: when the thread ends still owning one, the mutex
// is abandoned, and the next waiter is told so.
struct OwnedMutexes {
    std::vector<std::shared_ptr<MutexCore>> list;
    ~OwnedMutexes() {
        pid_t me = ThreadId();
        for (auto& c : list) {
            if (c->pid != plat::ProcessId()) continue;  // inherited through fork: not ours
            std::lock_guard<std::mutex> lock(c->m);
            if (c->owner != me) continue;
            if (c->fd >= 0) {
                WriteOwnerMark(*c, "abandoned\n");
                flock(c->fd, LOCK_UN);
            } else {
                c->abandoned = true;
            }
            c->owner = 0;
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

// Takes the file lock by the deadline (none = wait as long as it takes).
bool LockFile(int fd, std::optional<Clock::time_point> deadline) {
    if (!deadline) {
        while (flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return false;
        return true;
    }
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        auto now = Clock::now();
        if (now >= *deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, *deadline - now));
        if (pause < std::chrono::milliseconds(10)) pause *= 2;
    }
}

// After taking the file lock: was the last holder gone without releasing? Then
// writes this thread as the holder.
bool TakeOverFile(const MutexCore& c) {
    char buf[64];
    ssize_t n = kMarkWidth;
    if (c.mark) {
        memcpy(buf, c.mark, kMarkWidth);
    } else {
        n = pread(c.fd, buf, sizeof buf, 0);
    }
    bool abandoned = false;
    for (ssize_t i = 0; i < n; ++i) abandoned = abandoned || (buf[i] != ' ' && buf[i] != '\n' && buf[i] != 0);
    char mark[kMarkWidth];
    snprintf(mark, sizeof mark, "%d %d", int(plat::ProcessId()), int(ThreadId()));
    WriteOwnerMark(c, mark);
    return abandoned;
}

DWORD Acquire(const std::shared_ptr<MutexCore>& c, DWORD ms) {
    std::optional<Clock::time_point> deadline;
    if (ms != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(ms);
    pid_t me = ThreadId();
    std::unique_lock<std::mutex> lk(c->m);
    if (c->owner == me) {
        ++c->count;
        return WAIT_OBJECT_0;
    }
    // First the threads of this process take turns ...
    auto free = [&] { return c->owner == 0 && !c->acquiring; };
    if (!deadline)
        c->cv.wait(lk, free);
    else if (!c->cv.wait_until(lk, *deadline, free))
        return WAIT_TIMEOUT;
    bool abandoned = c->abandoned;
    if (c->fd >= 0) {
        // ... then this process waits for the others.
        c->acquiring = true;
        lk.unlock();
        bool got = LockFile(c->fd, deadline);
        if (got) abandoned = TakeOverFile(*c);
        lk.lock();
        c->acquiring = false;
        if (!got) {
            c->cv.notify_all();
            return WAIT_TIMEOUT;
        }
    }
    c->abandoned = false;
    c->owner = me;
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

PLATAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name) {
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
    int fd = plat::OpenObjectFile(ns, object, true, &existed, &err);
    if (fd < 0) return Fail(err);
    auto core = std::make_shared<MutexCore>();
    core->fd = fd;
    MapOwnerMark(core.get());
    plat::AddNamedObject(key, core);
    names.unlock();

    // Initial ownership goes only to the creator of the object.
    if (initialOwner && !existed) Acquire(core, INFINITE);
    HANDLE h = NewRef(core, MUTEX_ALL_ACCESS);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

PLATAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name) {
    if (!name) return CreateMutexW(sa, initialOwner, nullptr);
    std::u16string w = plat::AnsiToWide(CP_ACP, name);
    return CreateMutexW(sa, initialOwner, w.c_str());
}

PLATAPI HANDLE WINAPI OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) {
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
    int fd = plat::OpenObjectFile(ns, object, false, &existed, &err);
    if (fd < 0) return Fail(err);
    auto core = std::make_shared<MutexCore>();
    core->fd = fd;
    MapOwnerMark(core.get());
    plat::AddNamedObject(key, core);
    return NewRef(core, MapMutexAccess(access));
}

PLATAPI BOOL WINAPI ReleaseMutex(HANDLE mutex) {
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
    std::lock_guard<std::mutex> lk(c->m);
    if (c->owner != ThreadId()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--c->count == 0) {
        if (c->fd >= 0) {
            WriteOwnerMark(*c, "");
            flock(c->fd, LOCK_UN);
        }
        c->owner = 0;
        Forget(c);
        c->cv.notify_all();
    }
    return TRUE;
}
