// Shared machinery of the platform library: the handle table, the system root,
// path mapping, the machine profile and UTF conversion. Only platform/ includes this.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/testing.h"
#include "platform/win32.h"

// Exported so that the platform's own tests can reach them (by a pragma: clang does
// not carry a namespace's visibility over to the definitions in the sources); the
// host uses the platform's public calls (vdlxplat.h) and driver modules never
// include this header. What takes C++ library types that carry code (handles of
// shared objects, root hooks) stays inside the library.
#define PLAT_LOCAL [[gnu::visibility("hidden")]]

#pragma GCC visibility push(default)
namespace plat {

// ---- Handle table: one table for every kernel object of the process. ----
enum class Kind {
    File,
    Mapping,
    Mutex,
    Event,
    Find,
    RegKey,
    Printer,
    Module,
    Token,
    Process,
    Thread,
    Other,
};

struct PLAT_LOCAL KObject {
    virtual ~KObject() = default;
    virtual Kind kind() const = 0;
};

// Adds an object and answers its new handle (never reused within a process).
PLAT_LOCAL HANDLE AddHandle(std::shared_ptr<KObject> obj);
// The object behind a handle, or null when the handle is unknown.
PLAT_LOCAL std::shared_ptr<KObject> LookupHandle(HANDLE h);
// Removes a handle; false when unknown. The object lives on while others hold it.
PLAT_LOCAL bool RemoveHandle(HANDLE h);

template <class T>
std::shared_ptr<T> LookupAs(HANDLE h, Kind k) {
    auto obj = LookupHandle(h);
    if (!obj || obj->kind() != k) return nullptr;
    return std::static_pointer_cast<T>(obj);
}

// Kinds that CloseHandle releases; registry keys, printers, find handles and
// modules have their own close calls.
PLAT_LOCAL void RegisterCloseable(Kind k);

// ---- System root. ----
// The root folder of the simulated machine ("" when none is set).
std::string RootDir();
// Whether the root is dir now (RootDir() == dir, without a copy of the root).
PLAT_LOCAL bool RootIs(std::string_view dir);
// Called whenever a test switches the root, so that caches of the old root go.
PLAT_LOCAL void OnRootChange(std::function<void()> fn);
PLAT_LOCAL void NotifyRootChange();

// ---- Changes to watched folders and files ----
// One kernel queue (inotify) for the process, shared by every answer kept about
// the disk (resolved paths, profile files). Watches are added to, never replaced:
// a folder watched for two reasons gets the events of both.
namespace changes {
// What the queue has told. generation changes whenever the queue was made anew
// (another root, a forked child) or ran over: whatever was kept under another
// generation is forgotten. 0 means there is no queue, and nothing may be kept.
struct State {
    uint64_t generation = 0;
    uint64_t events = 0;  // every event taken
    uint64_t names = 0;   // events of names made, removed, renamed or changed in attributes
};
// Takes the queued events and answers the state. Within a Look of this thread the
// queue is read once, unless force asks for what came since.
PLAT_LOCAL State Poll(bool force = false);
// Watches path for the events of mask, with IN_MASK_ADD; the watch's number, or -1
// with errno set.
PLAT_LOCAL int Watch(const std::string& path, uint32_t mask);
// The number of events a watch has told in this generation.
PLAT_LOCAL uint64_t CountOf(int wd);
// One call that looks at several kept answers reads the queue once: a change made
// before the call began is told to all of them alike.
class PLAT_LOCAL Look {
public:
    Look();
    ~Look();
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;
};
}  // namespace changes

// ---- UTF conversions for paths and names (lossless UTF-16 <-> UTF-8). ----
std::string ToUtf8(std::u16string_view s);
std::u16string FromUtf8(std::string_view s);
inline std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }
// ASCII case folding, as the file system and registry compare names.
inline char16_t FoldChar(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
std::u16string UpperCase(std::u16string_view s);

// ---- Paths. ----
// Windows path made absolute and canonical: "C:\a\b", "\\server\share\a";
// "/" accepted as separator, "." and ".." folded. Empty result on a malformed path.
std::u16string CanonicalPath(std::u16string_view win);
// Maps a Windows path to the host path under the root. Existing components are
// found without regard to case; missing ones are kept as written. Answers false
// (with *err set to a Windows error) for a malformed path or one outside any drive.
bool MapPath(std::u16string_view win, std::string* host, DWORD* err);
// As MapPath; *absent is, for a path that the process knows (from what it keeps, see
// path_map.cpp) to lead to no entry, the error of its absence: ERROR_FILE_NOT_FOUND
// when only the last name is missing, ERROR_PATH_NOT_FOUND when a folder is. It is 0
// when the path may lead to an entry: the caller looks on the disk.
bool MapPath(std::u16string_view win, std::string* host, DWORD* err, DWORD* absent);
// As MapPath, with *named (may be null) the path the names make under the root. While
// the process holds a folder on the way (HoldFolder), *host goes through the folder's
// handle ("/proc/self/fd/N/..."): what is opened, made, renamed or removed takes
// *host; keys, locks, watches and paths kept beyond the call take *named. Without a
// held folder on the way both are the same.
bool MapPath(std::u16string_view win, std::string* host, DWORD* err, DWORD* absent, std::string* named);
// The path the names make under the root, never through a held folder.
bool MapPathByName(std::u16string_view win, std::string* host, DWORD* err);
// The host path by name of a host path MapPath answered (one through a held folder's
// handle while the hold lasts); other paths as they are.
std::string NamedHostPath(const std::string& host);
// A folder the process holds open so that it cannot be renamed or deleted (a handle
// with data access, without FILE_SHARE_DELETE): while the hold lasts, paths naming the
// folder or anything below it map through fd (a copy of it is kept), so that another
// program of the host that renames the folder and puts a link in its place, which
// Windows would refuse, never redirects the process's calls. named is the folder's
// host path by name. Answers the hold's number for EndFolderHold (0: not held).
uint64_t HoldFolder(const std::string& named, int fd);
void EndFolderHold(uint64_t id);
// Whether a folder the process holds lies below the canonical path.
bool HoldsBelow(std::u16string_view canon);
// How many holds ended on a folder that its name no longer led to (another program
// moved it meanwhile): what was read through such a hold is not what its path leads
// to now.
uint64_t HeldFolderSwaps();
// ---- Short (8.3) names (kernel/file_short_names.cpp). ----
// Whether a name is an 8.3 name (its own short name).
bool IsShortName(std::u16string_view name);
// The short names of the entries of a host folder whose names are not 8.3, by entry
// name; each alias is given once and kept with its entry.
std::unordered_map<std::string, std::u16string> ShortNames(const std::string& hostDir);
// The short name of one entry of a host folder (its own name when that is 8.3).
std::u16string ShortNameOf(const std::string& hostDir, const std::string& entry);
// The entry of a host folder whose short name is alias (any case); empty when none.
std::string EntryOfShortName(const std::string& hostDir, std::u16string_view alias);
// The Windows form of a host path under the root, or through a held folder's handle;
// empty otherwise.
std::u16string UnmapPath(const std::string& host);
// Current folder of the process (Windows form, ends without "\" except a drive root).
std::u16string CurrentDirectory();
void SetCurrentDirectoryPath(std::u16string_view win);

// ---- Machine profile: what Windows would report about the machine (testing.h). ----
// The profile in force: the root's "machine.ini", then the VDLX_* environment,
// then a test's override.
MachineProfile Profile();
// The same without a copy, for reads of a field or two.
std::shared_ptr<const MachineProfile> SharedProfile();
// Writes the profile as the root's "machine.ini" in one step; 0 or an errno value.
int SaveProfile(const MachineProfile& p);
std::string ProfileText(const MachineProfile& p);

// ---- Modules ----
// The entry point a module registered for the image mapped at base, or null.
PDLL_ENTRY DllEntryForBase(const void* base);
// The Windows path of the module at base (null = the program): where the loader
// loaded it from; empty when base is no module.
std::u16string ModuleFileNameForBase(const void* base);
// The export name a module's image gives an ordinal ("" when it lists none), so
// that GetProcAddress can answer MAKEINTRESOURCEA(ordinal).
std::string ExportNameForOrdinal(const void* base, WORD ordinal);

// ---- Threads ----
// The calling thread's kernel id (cached per thread; right again after fork).
pid_t ThreadId();
// The process id (kept; right again after fork).
pid_t ProcessId();

// ---- Allocation failure injection, shared by every allocator of the platform. ----
bool AllocationShouldFail();
// Whether a test has asked for failures (a look without the lock): false is final
// until it asks again.
bool AllocationFailureArmed();

// ---- Allocation failure at the exports ----
// Every export ends in this guard, written after its body as a function try block:
//     BOOL WINAPI CopyFileW(...) try { ... } PLAT_GUARD(FALSE)
// An allocation that fails on the export's way (std::bad_alloc) ends the call as
// the export's documented failure: the failure result given, with the last error
// ERROR_NOT_ENOUGH_MEMORY. PLAT_GUARD() serves an export without a result;
// PLAT_GUARD_CODE(code) one that answers its error as its result (the registry's,
// the printer data's, the run-time library's status) and leaves the last
// error alone.
template <class T>
T NoMemory(T failure) noexcept {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return failure;
}
inline void NoMemory() noexcept { SetLastError(ERROR_NOT_ENOUGH_MEMORY); }

// ---- How the spooler reaches a driver's config module by its Windows path. ----
// By default LoadLibraryW / GetProcAddress / FreeLibrary; tests may put their
// own calls in place. Calls with a null member put the loader back.
struct ModuleCalls {
    void* (*load)(const std::u16string& winPath);   // null when the module cannot be loaded
    void* (*find)(void* module, const char* name);  // null when the export is missing
    void (*release)(void* module);
};
void SetModuleCalls(const ModuleCalls& calls);

}  // namespace plat
#pragma GCC visibility pop

#define PLAT_GUARD(...)                     \
    catch (const std::bad_alloc&) {         \
        return plat::NoMemory(__VA_ARGS__); \
    }
#define PLAT_GUARD_CODE(code)       \
    catch (const std::bad_alloc&) { \
        return code;                \
    }

// The run-time library's status for memory that could not be had.
#define STATUS_NO_MEMORY ((NTSTATUS)0xC0000017L)
