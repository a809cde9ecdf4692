// Critical sections, mutexes, events and waits.
#pragma once

#include "platform/win32_types.h"

// The Windows x64 layout (40 bytes). The lock itself lives elsewhere; the
// structure holds a pointer to it and the owner fields Windows keeps.
typedef struct _RTL_CRITICAL_SECTION {
    PVOID DebugInfo;
    LONG LockCount;
    LONG RecursionCount;
    HANDLE OwningThread;
    HANDLE LockSemaphore;
    ULONG_PTR SpinCount;
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION;
static_assert(sizeof(CRITICAL_SECTION) == 40 && offsetof(CRITICAL_SECTION, OwningThread) == 16 &&
              offsetof(CRITICAL_SECTION, SpinCount) == 32);

#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 WAIT_ABANDONED
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
// WAIT_TIMEOUT (258) is among the error codes.

#define MUTANT_QUERY_STATE 0x0001
#define MUTEX_MODIFY_STATE MUTANT_QUERY_STATE
#define MUTEX_ALL_ACCESS 0x001F0001
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x001F0003

// Critical sections: recursive, for the threads of one process.
PLATAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
PLATAPI BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
PLATAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
PLATAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
PLATAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
PLATAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);

// Mutexes: re-entrant for the owning thread. A named mutex ("Global\..." or
// "Local\...", names compared exactly) is one object for every process of the
// machine and is abandoned when its owner dies.
PLATAPI HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCWSTR name);
PLATAPI HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES sa, BOOL initialOwner, LPCSTR name);
PLATAPI HANDLE WINAPI OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
PLATAPI BOOL WINAPI ReleaseMutex(HANDLE mutex);

// Events of this process.
PLATAPI HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES sa, BOOL manualReset, BOOL initialState, LPCWSTR name);
PLATAPI BOOL WINAPI SetEvent(HANDLE event);
PLATAPI BOOL WINAPI ResetEvent(HANDLE event);

PLATAPI DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
