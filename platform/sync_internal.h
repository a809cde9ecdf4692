// Kernel objects of the lock area and the failure injection that tests use on
// the lock, loader and security calls. Only platform/ includes this.
#pragma once

#include <memory>
#include <string>

#include "platform/internal.h"

namespace plat {

// True when a test made the named call fail now (plattest::FailCall); *error
// then holds the error the call reports.
bool CallShouldFail(const char* name, DWORD* error);

// ---- Names of kernel objects ----
// Splits "Global\x", "Local\x" or "x" (the session's own namespace, as
// "Local\x") into its namespace and name; false with *err for a name Windows
// refuses (another "\" in it, too long).
bool ParseObjectName(std::u16string_view in, std::u16string* ns, std::u16string* name, DWORD* err);

// The objects of this process by qualified name ("Local\x"). Callers lock
// NamesMutex() around a lookup and the creation that follows it.
std::mutex& NamesMutex();
std::shared_ptr<KObject> FindNamedObject(const std::u16string& key);
void AddNamedObject(const std::u16string& key, const std::shared_ptr<KObject>& core);

// Opens the lock file of a named object in the root ("kernel/objects/<ns>/<name>.lock")
// and marks it open by this process until the descriptor is closed. *existed
// tells whether another process has it open. With create false a missing object
// fails with ERROR_FILE_NOT_FOUND. Answers -1 with *err on failure.
int OpenObjectFile(const std::u16string& ns, const std::u16string& name, bool create, bool* existed, DWORD* err);

// Waits of the object kinds (called by WaitForSingleObject).
DWORD WaitMutexObject(const std::shared_ptr<KObject>& handle, DWORD ms);
DWORD WaitEventObject(const std::shared_ptr<KObject>& handle, DWORD ms);

}  // namespace plat
