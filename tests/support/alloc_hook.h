// Controls of the tests' C++ allocation hook (alloc_hook.cpp).
#pragma once

namespace testkit {

// While on, the platform's own C++ allocations count towards the injected
// allocation failure too, so that it reaches inside the Windows calls a path
// makes. Each test starts with it off.
void CountPlatformAllocations(bool on);

}  // namespace testkit
