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

// The shared body of a named object: a file of `size` bytes in the root, mapped
// shared by every process that has the object open. init makes the body of a new
// object in a zeroed mapping; valid checks an existing one (kind, layout version,
// size), so that a file of another kind or of another build is refused instead of
// being read.
struct ObjectLayout {
    size_t size;
    bool (*init)(void* body);
    bool (*valid)(const void* body);
};

// Opens the file of a named object in the root ("kernel/objects/<ns>/<name>.object"),
// maps its body into *body and marks it open by this process until the descriptor
// is closed. *existed tells whether another process has it open; init or valid runs
// before any other process can open it. With create false a missing object fails
// with ERROR_FILE_NOT_FOUND; an existing body that valid refuses fails with
// ERROR_INVALID_HANDLE. Answers -1 with *err on failure; the caller unmaps the body
// (layout.size bytes) before it closes the descriptor.
int OpenObjectFile(const std::u16string& ns, const std::u16string& name, bool create, const ObjectLayout& layout,
                   void** body, bool* existed, DWORD* err);

// Waits of the object kinds (called by WaitForSingleObject).
DWORD WaitMutexObject(const std::shared_ptr<KObject>& handle, DWORD ms);
DWORD WaitEventObject(const std::shared_ptr<KObject>& handle, DWORD ms);
DWORD WaitProcessObject(const std::shared_ptr<KObject>& handle, DWORD ms);
DWORD WaitThreadObject(const std::shared_ptr<KObject>& handle, DWORD ms);

// Handles of a child this process started: the process (all access) and its primary
// thread, both signalled when the child ends. The child is reaped once, by a wait, an
// exit-code query or the close of the last handle.
bool AddChildProcess(pid_t pid, HANDLE* process, HANDLE* thread);

}  // namespace plat
