// The exports of the outside modules' stand-ins answer an error code instead of letting
// an exception leave the module.
#pragma once

#include <new>

#include "platform/vdlxplat.h"

// Runs body, turning a shortage of memory into its error code and any other failure
// into ERROR_INVALID_FUNCTION.
template <class Fn>
DWORD Guard(Fn body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_INVALID_FUNCTION;
    }
}
