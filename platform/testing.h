// Test controls of the platform. Only tests and the test kit include this; no
// module code path reaches these functions.
#pragma once

#include <string>
#include <vector>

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

// The next INI write (WritePrivateProfile*) stops part-way through writing the new
// file and fails with ERROR_DISK_FULL, as a full disk would. A new root clears it.
PLATTEST void FailNextProfileWrite();

// Whole-file writes start their new file unnamed where the file system allows;
// false makes them name it from the start, as on a file system without unnamed
// files. A new root does not change it.
PLATTEST void UseUnnamedNewFiles(bool allowed);

// ---- Resources ----

// A resource of a module built by a test: integer type and name, its bytes as given.
struct ModuleResource {
    WORD type;
    WORD name;
    WORD language;
    std::string data;
};

// The resource image of a module (as the build's resource compiler writes it) that
// holds the resources given.
PLATTEST std::string ResourceImage(const std::vector<ModuleResource>& resources);

// Writes a module file (a shared object without code) whose resources are those
// given, at a Windows path; false when it cannot be written.
PLATTEST bool WriteModuleFile(const std::u16string& winPath, const std::vector<ModuleResource>& resources);

// ---- Locks, modules and security ----

// Makes a call of the lock, loader or security area fail with `error` from its
// nth call on (1 = the next call); sticky keeps it failing afterwards, else it
// fails once. Calls that honour this, by name: InitializeCriticalSectionAndSpinCount,
// CreateMutexW (also reached through CreateMutexA), OpenMutexW, CreateEventW,
// ImpersonateSelf, OpenThreadToken, OpenProcessToken, GetTokenInformation,
// CheckTokenMembership, AllocateAndInitializeSid, InitializeAcl, AddAccessAllowedAce,
// InitializeSecurityDescriptor, SetSecurityDescriptorDacl, SetSecurityDescriptorOwner,
// SetSecurityDescriptorGroup, IsValidSecurityDescriptor, AccessCheck.
// Cleared when the root changes.
PLATTEST void FailCall(const std::string& name, DWORD error, int nth = 1, bool sticky = true);
PLATTEST void ClearFailedCalls();

// One export of an in-process module: a function (or data) under a name and,
// optionally, an ordinal.
struct ModuleExport {
    template <class R, class... A>
    ModuleExport(const char* n, R (*fn)(A...), WORD ord = 0)
        : name(n), ordinal(ord), address(reinterpret_cast<void*>(fn)) {}
    ModuleExport(const char* n, void* data, WORD ord = 0) : name(n), ordinal(ord), address(data) {}
    std::string name;
    WORD ordinal;
    void* address;
};

// Registers an in-process module at a Windows path. LoadLibraryW of that path,
// or of its file name when the search reaches its folder, loads it ahead of any
// file there; GetProcAddress answers from the table; the entry, if given, is
// called with attach and detach. Registrations end with UnregisterModule or when
// the root changes; a module already loaded stays until it is freed.
PLATTEST void RegisterModule(const std::u16string& winPath, std::vector<ModuleExport> exports,
                             PDLL_ENTRY entry = nullptr);
PLATTEST bool UnregisterModule(const std::u16string& winPath);

// The Windows path the program reports as its own file (and whose folder is
// searched first); empty goes back to the real one. Reset when the root changes.
PLATTEST void SetProgramPath(const std::u16string& winPath);

// The loader's reference count of a loaded module (0 when not loaded).
PLATTEST long LoadedModuleReferences(HMODULE module);

// What RevertToPrinterSelf and ImpersonatePrinterClient did, oldest first:
// "RevertToPrinterSelf: client token", "RevertToPrinterSelf: not impersonating",
// "ImpersonatePrinterClient: resumed", "ImpersonatePrinterClient: invalid handle".
PLATTEST std::vector<std::string> PrinterClientCalls();
PLATTEST void ClearPrinterClientCalls();

// Number of successful printer-data writes (SetPrinterDataW/ExW) of this process,
// for tests that a value is not written again when it did not change.
PLATTEST long PrinterDataWrites();

}  // namespace plattest
