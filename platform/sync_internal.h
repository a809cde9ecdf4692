// Kernel objects of the lock area and the failure injection that tests use on
// the lock, loader and security calls. Only platform/ includes this.
#pragma once

#include "platform/internal.h"

namespace plat {

// True when a test made the named call fail now (plattest::FailCall); *error
// then holds the error the call reports.
bool CallShouldFail(const char* name, DWORD* error);

}  // namespace plat
