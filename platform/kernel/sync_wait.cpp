// WaitForSingleObject over the waitable kinds of the handle table.
#include "platform/kernel/sync_internal.h"

// Looks the handle up and passes its object and the timeout to the wait routine of its kind, whose
// result goes back unchanged.
PLATAPI DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) try {
    auto obj = plat::LookupHandle(handle);
    if (obj) {
        switch (obj->kind()) {
        case plat::Kind::Mutex:
            return plat::WaitMutexObject(obj, milliseconds);
        case plat::Kind::Event:
            return plat::WaitEventObject(obj, milliseconds);
        case plat::Kind::Process:
            return plat::WaitProcessObject(obj, milliseconds);
        case plat::Kind::Thread:
            return plat::WaitThreadObject(obj, milliseconds);
        default:
            break;
        }
    }
    // Reached when the lookup finds no object and when the object's kind has no wait routine.
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
} PLAT_GUARD(WAIT_FAILED)
