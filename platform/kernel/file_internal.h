// Shared machinery of the file calls: open file objects, the share table and the
// mapping of Windows names to the simulated disk. Only platform/ includes this.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/internal.h"

namespace plat {

// Access bits that take part in the share check: only opens that touch the data
// (or may delete) are checked and restrict others.
constexpr DWORD kReadAccess = FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD kWriteAccess = FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kDataAccess = kReadAccess | kWriteAccess | DELETE;

// Generic rights folded into the specific rights of a file.
DWORD MapGenericFileAccess(DWORD access);

// An open file: one per CreateFileW handle and per internal open (copy, delete).
// Its access and share stay registered under the file's identity until the last
// reference goes (a mapping keeps its file open, as Windows does).
struct FileObject : KObject {
    ~FileObject() override;
    Kind kind() const override { return Kind::File; }

    int fd = -1;
    bool pathOnly = false;  // opened for attributes only (no data access on the host)
    DWORD access = 0;       // specific rights granted
    DWORD share = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    std::u16string winPath;

    std::mutex posMutex;
    int64_t pos = 0;
    bool archiveMarked = false;  // the archive attribute was set again by a write
    bool link = false;           // a link opened as itself (FILE_FLAG_OPEN_REPARSE_POINT)
    DWORD linkAttributes = 0;    // what the link answers, taken when it was opened
    uint64_t holdId = 0;         // a folder held against renaming (HoldFolder), until closed
    uint64_t fileHoldId = 0;     // a file held by its name (HoldFile), until closed
};

// Opens or creates a file as CreateFileW does (generic rights allowed). Answers 0
// or the Windows error; *existed tells whether the file was there before.
DWORD OpenFileObject(LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flagsAndAttributes,
                     std::shared_ptr<FileObject>* out, bool* existed);

// Recursive lock over the share table, held across check-then-act sequences.
std::recursive_mutex& FileTableMutex();

// Reads n bytes of a host file at offset off (fewer at its end) and writes n bytes
// there, as every file call of the platform moves a file's bytes: *got and *put say
// how many moved; false with a Windows error when a call failed. Large transfers are
// kept clear of the processor's slow block copy (see file_handles.cpp).
bool ReadAt(int fd, BYTE* buf, DWORD n, int64_t off, DWORD* got, DWORD* err);
bool WriteAt(int fd, const BYTE* buf, DWORD n, int64_t off, DWORD* put, DWORD* err);

// Share check against every open of the file (dev, ino) in this process; true
// when an open with this access and share may proceed. Caller holds the lock.
bool ShareAllows(dev_t dev, ino_t ino, DWORD access, DWORD share);
// Number of live mapping objects of the file. Caller holds the lock.
int SectionCount(dev_t dev, ino_t ino);
void AddSection(dev_t dev, ino_t ino, int delta);
// Registers an open file object under its identity. Caller holds the lock.
void RegisterOpen(FileObject* f);
// Marks the entry an open object reaches for deletion when the last open of it
// closes, or takes the mark back; answers 0 or the Windows error.
DWORD MarkForDeletion(FileObject& f, bool deleting);
// The file (dev, ino) is marked for deletion. Caller holds the lock.
bool DeletePending(dev_t dev, ino_t ino);

// A file opened as itself (FILE_FLAG_OPEN_REPARSE_POINT) with data access and without
// FILE_SHARE_DELETE keeps its name while the handle is open, as on Windows: the
// process's opens of the name reach it (see file_held.cpp) even after another program
// of the host put a link or another file in its place. named is its host path by
// name, fd its descriptor (a copy is kept). Answers the hold's number (0: not held).
uint64_t HoldFile(const std::string& named, int fd);
void EndFileHold(uint64_t id);
// The file held under the name a host path leads to (by name, see NamedHostPath),
// opened again with flags through its descriptor; *held is false when no file of that
// name is held (-1 then), else the descriptor, or -1 with errno.
int OpenHeldFile(const std::string& host, int flags, bool* held);
// The identity of the file held under that name; false when none is.
bool HeldFileIdentity(const std::string& host, dev_t* dev, ino_t* ino);
// The process's own replacement of a file whole (a profile write, which Windows makes
// in place) keeps a hold of its name on the file that now has it, open as fd.
void HeldFileReplaced(const std::string& host, int fd);

// A Windows name resolved on the simulated disk.
struct FileTarget {
    std::u16string win;   // canonical Windows form
    std::string host;     // host path under the root, or through a held folder (MapPath)
    std::string named;    // host path by name under the root
    bool trailingSep = false;
    bool exists = false;
    struct stat st {};
    DWORD missingError = ERROR_FILE_NOT_FOUND;  // FILE_NOT_FOUND when only the leaf is missing
    bool isDir() const { return exists && S_ISDIR(st.st_mode); }
    bool isRoot() const;  // a drive or share root
};
// Resolves a name; false (last error set) for a null, empty or malformed name. Each
// resolution is a file operation (see FileOperation).
bool ResolveTarget(LPCWSTR name, FileTarget* t);
// Tells the test's hook of a file operation on the path (plattest::SetFileOperationHook).
void FileOperation(std::u16string_view path);
// The host folder holding a target, and whether it exists as a folder.
std::string HostParent(const std::string& host);
bool IsHostDir(const std::string& host);
// Volume of a canonical Windows path: "C:" or "\\server\share" (folded).
std::u16string VolumeOf(std::u16string_view win);

// Attributes of a file as Windows reports them. The read-only attribute is the
// owner's write bit; a regular file whose archive attribute was cleared carries the
// sticky bit (no meaning for files on Linux), so both survive in the file itself.
DWORD AttributesOf(const struct stat& st);
// AttributesOf with what the name itself carries: the hidden and system attributes
// (kept with the file or folder in an extended attribute, so they move and go with
// it) and the reparse-point attribute of a symbolic link.
DWORD AttributesAt(const std::string& host, const struct stat& st);
// AttributesOf with the hidden and system attributes kept with the file that path
// leads to (a link is followed: "/proc/self/fd/N" reaches an open file).
DWORD KeptAttributesAt(const std::string& path, const struct stat& st);
// Keeps the hidden and system bits of attributes with the file or folder; false with
// errno when the file system refuses.
bool StoreNameAttributes(const std::string& host, DWORD attributes);
// The host path names a symbolic link (whatever it points to, or nothing).
bool IsHostLink(const std::string& host);
bool IsReadOnly(const struct stat& st);
// Applies READONLY and ARCHIVE to a regular file's mode; folders keep theirs.
mode_t ModeWithAttributes(mode_t mode, DWORD attributes);

// FILETIME (100 ns since 1601) from and to host time.
ULONGLONG FileTimeFromTimespec(const struct timespec& ts);
struct timespec TimespecFromFileTime(ULONGLONG ft);
inline FILETIME ToFileTime(ULONGLONG v) { return FILETIME{DWORD(v), DWORD(v >> 32)}; }
inline ULONGLONG FromFileTime(const FILETIME& f) { return (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime; }
// Creation time: the birth time where the file system keeps one, else the write time.
ULONGLONG CreationFileTime(const std::string& host, const struct stat& st);
ULONGLONG CreationFileTime(int fd, const struct stat& st);

// Windows error for a host errno.
DWORD ErrorFromErrno(int e);

// Opens a host file for a file call without ever waiting on it, and only when it is a
// regular file (with directory, a folder too): a FIFO, a socket or a device, which no
// Windows file system holds, is answered ERROR_CANT_ACCESS_FILE, as Windows answers an
// open of such an entry kept by another system on its disk (a reparse point of a kind
// it cannot open). The descriptor, or -1 with *err set.
int OpenHostFile(const std::string& host, int flags, mode_t mode, DWORD* err, bool directory = false);


}  // namespace plat
