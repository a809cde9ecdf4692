// Test controls of the platform. Only tests and the test kit include this; no
// module code path reaches these functions.
#pragma once

#include <string>

#include "platform/win32.h"

#define PLATTEST __attribute__((visibility("default")))

namespace plat {
struct MachineProfile;
}

namespace plattest {

// Switches the process to a new system root (created if missing) and drops every
// cache of the old one. An empty path clears the root.
PLATTEST void SetRoot(const std::string& dir);

// The test's machine profile override; changes take effect at once. Reset() goes
// back to the root's own profile.
PLATTEST plat::MachineProfile& Profile();
PLATTEST void ResetProfile();

// Test clock for GetTickCount: fixed at the value given until set again.
PLATTEST void SetTickCount(DWORD ms);
PLATTEST void AdvanceTickCount(DWORD ms);
PLATTEST void UseRealClock();

// Allocation failure: the Nth allocation from now (1 = the next one) fails, and
// every later one too while sticky is set. 0 turns injection off.
PLATTEST void FailAllocationAfter(int n, bool sticky = false);

// Number of live global and local heap blocks (leak checks in tests).
PLATTEST long LiveHeapBlocks();

// Sets a file's last-write time (FILETIME units) through the Windows path.
PLATTEST bool SetFileWriteTime(const std::u16string& winPath, ULONGLONG filetime);

// Host path of a Windows path under the current root ("" when it cannot map).
PLATTEST std::string HostPath(const std::u16string& winPath);

// Locale queries (GetLocaleInfoW/A) fail with ERROR_INVALID_PARAMETER while set.
// A new root clears it.
PLATTEST void FailLocaleQueries(bool fail);

// Number of GetVersionExW/A calls since the root was last set.
PLATTEST long VersionQueryCount();

}  // namespace plattest
