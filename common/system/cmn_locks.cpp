// Process locks 1 and 2 (critical sections guarding the two context-cache tables)
// and the named mutex that serialises the model cache, printer data and settings
// files across processes and sessions.
#include <atomic>
#include <mutex>

#include "common/settings/settings.h"
#include "common/system/system_internal.h"

namespace {

constexpr DWORD kSpinCount = 4000;

struct ProcessLock {
    CRITICAL_SECTION section;
    std::atomic<int> state{0};  // 0 not created, 1 created
};

ProcessLock g_locks[2];
std::atomic<HANDLE> g_mutex{nullptr};
// Serialises lazy creation so that two threads entering together create a lock or
// the mutex once.
std::mutex g_creation;

ProcessLock* LockOf(int id) { return (id == CMN_LOCK_CACHE_1 || id == CMN_LOCK_CACHE_2) ? &g_locks[id - 1] : nullptr; }

// Creates the lock unless it exists; answers whether it exists afterwards.
bool EnsureLock(ProcessLock& lock) {
    if (lock.state.load(std::memory_order_acquire) == 1) return true;
    std::lock_guard<std::mutex> guard(g_creation);
    if (lock.state.load(std::memory_order_relaxed) == 1) return true;
    if (!InitializeCriticalSectionAndSpinCount(&lock.section, kSpinCount)) return false;
    lock.state.store(1, std::memory_order_release);
    return true;
}

HANDLE EnsureMutex() {
    HANDLE mutex = g_mutex.load(std::memory_order_acquire);
    if (mutex) return mutex;
    std::lock_guard<std::mutex> guard(g_creation);
    mutex = g_mutex.load(std::memory_order_relaxed);
    if (!mutex) {
        mutex = StgCreateGlobalMutex();
        g_mutex.store(mutex, std::memory_order_release);
    }
    return mutex;
}

bool MutexSwitchedOff(SettingsContext* ctx) { return ctx && ctx->state && ctx->state->mutexSwitch == 0; }

}  // namespace

namespace cmn {

BOOL CreateProcessLocks() {
    EnsureLock(g_locks[0]);
    return EnsureLock(g_locks[1]) ? TRUE : FALSE;
}

void DeleteProcessLocks() {
    for (ProcessLock& lock : g_locks) {
        if (lock.state.exchange(0) == 1) DeleteCriticalSection(&lock.section);
    }
    HANDLE mutex = g_mutex.exchange(nullptr);
    if (mutex) CloseHandle(mutex);
}

}  // namespace cmn

void CmnEnterLock(int lockId) {
    ProcessLock* lock = LockOf(lockId);
    if (lock && EnsureLock(*lock)) EnterCriticalSection(&lock->section);
}

void CmnLeaveLock(int lockId) {
    ProcessLock* lock = LockOf(lockId);
    if (lock && lock->state.load(std::memory_order_acquire) == 1) LeaveCriticalSection(&lock->section);
}

void CmnAcquireGlobalMutex(SettingsContext* ctx) {
    if (MutexSwitchedOff(ctx)) return;
    HANDLE mutex = EnsureMutex();
    // An abandoned mutex counts as acquired; the wait result is not examined.
    if (mutex) WaitForSingleObject(mutex, INFINITE);
}

void CmnReleaseGlobalMutex(SettingsContext* ctx) {
    if (MutexSwitchedOff(ctx)) return;
    HANDLE mutex = g_mutex.load(std::memory_order_acquire);
    if (mutex) ReleaseMutex(mutex);
}

namespace {

// Frees a SID from AllocateAndInitializeSid when the scope ends.
struct SidHolder {
    PSID sid = nullptr;
    ~SidHolder() {
        if (sid) FreeSid(sid);
    }
};

}  // namespace

// Everyone may wait on the mutex and release it; only the system and administrators
// may change it. A NULL DACL would let any process of any session take the mutex
// over (change its DACL or owner) and so block every module of the driver.
HANDLE StgCreateGlobalMutex(void) {
    SID_IDENTIFIER_AUTHORITY worldAuthority = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    SidHolder world, system, admins;
    if (!AllocateAndInitializeSid(&worldAuthority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &world.sid) ||
        !AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system.sid) ||
        !AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &admins.sid)) {
        return nullptr;
    }
    alignas(8) BYTE aclBytes[256] = {};
    DWORD aclSize = DWORD(sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(world.sid) +
                          GetLengthSid(system.sid) + GetLengthSid(admins.sid));
    if (aclSize > sizeof aclBytes) return nullptr;
    PACL acl = reinterpret_cast<PACL>(aclBytes);
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE | MUTEX_MODIFY_STATE, world.sid) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, system.sid) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, MUTEX_ALL_ACCESS, admins.sid)) {
        return nullptr;
    }
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)) return nullptr;
    if (!SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE)) return nullptr;
    SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
    return CreateMutexW(&attributes, FALSE, u"Global\\VdlxMutexTse");
}
