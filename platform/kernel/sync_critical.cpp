// Critical sections: a recursive lock of our own behind the 40-byte Windows
// structure, with the owner fields kept as Windows keeps them.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "platform/internal.h"
#include "platform/kernel/sync_internal.h"

namespace {

struct CsLock {
    std::recursive_mutex m;
};

CsLock* LockOf(LPCRITICAL_SECTION cs) { return cs ? static_cast<CsLock*>(cs->DebugInfo) : nullptr; }

HANDLE Me() { return reinterpret_cast<HANDLE>(uintptr_t(plat::ThreadId())); }

void Init(LPCRITICAL_SECTION cs, DWORD spinCount, CsLock* lock) {
    std::memset(cs, 0, sizeof *cs);
    cs->DebugInfo = lock;
    cs->LockCount = -1;  // free
    cs->SpinCount = spinCount & 0x00FFFFFF;
}

// Marks the calling thread as owner once it holds the lock.
void Entered(LPCRITICAL_SECTION cs) {
    if (cs->RecursionCount++ == 0) {
        cs->OwningThread = Me();
        cs->LockCount = 0;
    }
}

}  // namespace

PLATAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) try {
    if (cs) Init(cs, 0, new CsLock);
} PLAT_GUARD()

PLATAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) try {
    // Since Vista this never fails on Windows; the failure exists for tests of
    // callers written for systems where it could.
    DWORD err = 0;
    if (plat::CallShouldFail("InitializeCriticalSectionAndSpinCount", &err)) {
        SetLastError(err);
        return FALSE;
    }
    if (!cs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Init(cs, spinCount, new CsLock);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) try {
    CsLock* l = LockOf(cs);
    if (!l) return;  // never initialised or already deleted
    l->m.lock();
    Entered(cs);
} PLAT_GUARD()

PLATAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) try {
    CsLock* l = LockOf(cs);
    if (!l || !l->m.try_lock()) return FALSE;
    Entered(cs);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) try {
    CsLock* l = LockOf(cs);
    // Leaving a section another thread owns would corrupt it on Windows; here it is refused.
    if (!l || cs->RecursionCount <= 0 || cs->OwningThread != Me()) return;
    if (--cs->RecursionCount == 0) {
        cs->OwningThread = nullptr;
        cs->LockCount = -1;
    }
    l->m.unlock();
} PLAT_GUARD()

PLATAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) try {
    CsLock* l = LockOf(cs);
    if (!l) return;
    if (cs->RecursionCount > 0 && cs->OwningThread == Me()) {
        // Deleted by its owner while held: let go of every level first.
        for (LONG i = cs->RecursionCount; i > 0; --i) l->m.unlock();
    } else if (l->m.try_lock()) {
        l->m.unlock();
    } else {
        // Another thread holds it: destroying the lock under it would be worse than losing it.
        std::memset(cs, 0, sizeof *cs);
        return;
    }
    delete l;
    std::memset(cs, 0, sizeof *cs);
} PLAT_GUARD()
