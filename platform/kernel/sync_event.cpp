// Events of this process: manual-reset and auto-reset, named or not.
#include <unistd.h>

#include <chrono>
#include <condition_variable>

#include "platform/advapi/security_internal.h"
#include "platform/kernel/sync_internal.h"

namespace {

// A handle leads to an EventRef, and that to a shared EventCore, so handles created under one name
// act on the same flag. CreateEventW makes or finds the core; SetEvent, ResetEvent and
// WaitEventObject then work on its flag under the core's mutex. The core keeps the id of the
// process that made it, and setting, resetting or waiting from another process, such as a forked
// child, fails with ERROR_INVALID_HANDLE.
struct EventCore : plat::KObject {
    pid_t pid = plat::ProcessId();
    bool manual = false;
    std::mutex m;
    std::condition_variable cv;
    bool signaled = false;
    plat::Kind kind() const override { return plat::Kind::Event; }
};

struct EventRef : plat::KObject {
    std::shared_ptr<EventCore> core;
    plat::Kind kind() const override { return plat::Kind::Event; }
};

HANDLE NewRef(std::shared_ptr<EventCore> core) {
    auto ref = std::make_shared<EventRef>();
    ref->core = std::move(core);
    return plat::AddHandle(ref);
}

std::shared_ptr<EventCore> CoreOf(HANDLE h) {
    auto ref = plat::LookupAs<EventRef>(h, plat::Kind::Event);
    if (!ref || ref->core->pid != plat::ProcessId()) return nullptr;
    return ref->core;
}

HANDLE Fail(DWORD err) {
    SetLastError(err);
    return nullptr;
}

const bool g_registered = [] {
    plat::RegisterCloseable(plat::Kind::Event);
    return true;
}();

}  // namespace

namespace plat {

DWORD WaitEventObject(const std::shared_ptr<KObject>& handle, DWORD ms) {
    // The cast is unchecked: the caller must already know that the handle's kind is Event.
    auto c = std::static_pointer_cast<EventRef>(handle)->core;
    if (c->pid != plat::ProcessId()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> lk(c->m);
    // Testing the flag, not the wakeup, covers spurious wakeups and an event set before the wait;
    // with ms 0 it is a plain poll.
    auto set = [&] { return c->signaled; };
    if (ms == INFINITE)
        c->cv.wait(lk, set);
    else if (!c->cv.wait_for(lk, std::chrono::milliseconds(ms), set))
        return WAIT_TIMEOUT;
    if (!c->manual) c->signaled = false;  // an auto-reset event lets one waiter through
    return WAIT_OBJECT_0;
}

}  // namespace plat

PLATAPI HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCWSTR name) try {
    DWORD err = 0;
    if (plat::CallShouldFail("CreateEventW", &err)) return Fail(err);
    if (sa && sa->lpSecurityDescriptor && !plat::SecurityDescriptorIsValid(sa->lpSecurityDescriptor))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    auto fresh = [&] {
        auto core = std::make_shared<EventCore>();
        core->manual = manualReset != FALSE;
        core->signaled = initialState != FALSE;
        return core;
    };
    if (!name || !*name) {
        HANDLE h = NewRef(fresh());
        SetLastError(ERROR_SUCCESS);
        return h;
    }
    std::u16string ns, object;
    if (!plat::ParseObjectName(name, &ns, &object, &err)) return Fail(err);
    std::u16string key = ns + u"\\" + object;
    // Held from the lookup to AddNamedObject, so that two threads creating one name cannot both
    // miss it and make separate cores.
    std::lock_guard<std::mutex> names(plat::NamesMutex());
    if (auto existing = plat::FindNamedObject(key)) {
        if (existing->kind() != plat::Kind::Event) return Fail(ERROR_INVALID_HANDLE);
        // The existing event keeps its type and state: manualReset and initialState are ignored
        // here.
        HANDLE h = NewRef(std::static_pointer_cast<EventCore>(existing));
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    auto core = fresh();
    plat::AddNamedObject(key, core);
    HANDLE h = NewRef(core);
    SetLastError(ERROR_SUCCESS);
    return h;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI SetEvent(HANDLE event) try {
    auto c = CoreOf(event);
    if (!c) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(c->m);
    c->signaled = true;
    // Wakes every waiter, as a manual-reset event needs. On an auto-reset one the first to retake
    // the mutex clears the flag, and the others find it false and wait on.
    c->cv.notify_all();
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI ResetEvent(HANDLE event) try {
    auto c = CoreOf(event);
    if (!c) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(c->m);
    // No notify: waiters only wait for the flag to become true.
    c->signaled = false;
    return TRUE;
} PLAT_GUARD(FALSE)
