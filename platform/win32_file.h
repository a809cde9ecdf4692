// Files, folders, file mapping and the system's folders.
#pragma once

#include <cstddef>

#include "platform/win32_types.h"

// ---- Access rights of file objects. ----
#define FILE_READ_DATA 0x0001
// Names with the same value are one bit read two ways: on a folder, bit 0x0001 lets the caller
// list entries, while on a file it lets the caller read data. A check of the bit alone cannot tell
// which was meant.
#define FILE_LIST_DIRECTORY 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_ADD_FILE 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_ADD_SUBDIRECTORY 0x0004
#define FILE_READ_EA 0x0008
#define FILE_WRITE_EA 0x0010
#define FILE_EXECUTE 0x0020
#define FILE_TRAVERSE 0x0020
#define FILE_DELETE_CHILD 0x0040
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
// 0x1FF is the nine specific rights above ORed together, 0x0001 up to 0x0100, so a new specific
// right would need this mask widened too.
#define FILE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1FF)
#define FILE_GENERIC_READ (STANDARD_RIGHTS_READ | FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_READ_EA | SYNCHRONIZE)
#define FILE_GENERIC_WRITE \
    (STANDARD_RIGHTS_WRITE | FILE_WRITE_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | FILE_APPEND_DATA | SYNCHRONIZE)
#define FILE_GENERIC_EXECUTE (STANDARD_RIGHTS_EXECUTE | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE)

// ---- Share modes. ----
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// ---- Creation dispositions. ----
#define CREATE_NEW 1
// Dispositions are alternatives, not bits, and must not be combined: CREATE_NEW | CREATE_ALWAYS is
// 1 | 2 = 3, which reads as OPEN_EXISTING.
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// ---- File attributes. ----
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000
// All bits are set here, so compare with this value before testing single attributes; otherwise a
// failed query would pass a FILE_ATTRIBUTE_DIRECTORY test.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// ---- Flags of CreateFileW (accepted; the simulated disk needs none of them). ----
#define FILE_FLAG_WRITE_THROUGH 0x80000000
// These flags share one CreateFileW argument with the attributes above. They can be ORed together
// because the lowest flag, 0x02000000, lies above the highest attribute bit.
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

// ---- File pointer. ----
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// This can also be the low half of a valid position: 0x1FFFFFFFF returns 0xFFFFFFFF with 1 in the
// high half. By the Win32 convention, a caller using the high half tells the two apart with
// GetLastError.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// ---- MoveFileExW flags. ----
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

// ---- File mapping: page protections, section flags and view access. ----
#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define PAGE_EXECUTE_WRITECOPY 0x80
// Goes into the protect argument of CreateFileMappingW together with one PAGE_* value; its bit
// lies clear of all of them.
#define SEC_COMMIT 0x08000000
#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_EXECUTE 0x0020
// Covers the copy, write and read bits (0x1F holds 1, 2 and 4) but not FILE_MAP_EXECUTE, 0x0020,
// which has to be added separately.
#define FILE_MAP_ALL_ACCESS 0x000F001F

// ---- Records. ----
typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    // The union and its inner struct have names here, so the offset is reached as u.s.Offset. A
    // file offset of 0x100000010 is stored as Offset 0x10 and OffsetHigh 1.
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        } s;
        PVOID Pointer;
    } u;
    HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;
// Four 8-byte slots make 32, so this holds only where pointers are 64 bits wide.
static_assert(sizeof(OVERLAPPED) == 32);
static_assert(offsetof(OVERLAPPED, u) == 16 && offsetof(OVERLAPPED, hEvent) == 24);

typedef struct _WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The high half comes before the low one, so the pair cannot be read as one little-endian
    // 64-bit number. Build the size as (high << 32) | low, widening the high half before the
    // shift.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    // An 8.3 name takes at most 8 + 1 + 3 characters and a terminator, 13 in all, so it fits.
    WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;
static_assert(sizeof(WIN32_FIND_DATAW) == 592);
static_assert(offsetof(WIN32_FIND_DATAW, ftCreationTime) == 4);
static_assert(offsetof(WIN32_FIND_DATAW, ftLastAccessTime) == 12);
static_assert(offsetof(WIN32_FIND_DATAW, ftLastWriteTime) == 20);
static_assert(offsetof(WIN32_FIND_DATAW, nFileSizeHigh) == 28);
static_assert(offsetof(WIN32_FIND_DATAW, nFileSizeLow) == 32);
static_assert(offsetof(WIN32_FIND_DATAW, dwReserved0) == 36);
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == 44);
// Checks the character width as well: 260 two-byte characters from offset 44 end at 564. A
// four-byte WCHAR would break the layout.
static_assert(offsetof(WIN32_FIND_DATAW, cAlternateFileName) == 564);

typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    // In Win32, the two index halves together with the volume serial number identify a file, so
    // two open handles can be compared for being the same one.
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, ftLastWriteTime) == 20);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, dwVolumeSerialNumber) == 28);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, nFileSizeHigh) == 32);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, nNumberOfLinks) == 40);
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, nFileIndexLow) == 48);

typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0, GetFileExMaxInfoLevel = 1 } GET_FILEEX_INFO_LEVELS;

// Has the same layout as the first 36 bytes of WIN32_FIND_DATAW. BY_HANDLE_FILE_INFORMATION
// differs, as its volume serial number pushes the size down to offset 32.
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;
static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == 36);
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, ftLastWriteTime) == 20);
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, nFileSizeLow) == 32);

// ---- Opening, reading and writing. ----
PLATAPI HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                  DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
// By the Win32 contract, a synchronous read at the end of a file succeeds with a count of zero, so
// loops must check the count as well as the result.
PLATAPI BOOL WINAPI ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED ov);
PLATAPI BOOL WINAPI WriteFile(HANDLE h, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED ov);
PLATAPI DWORD WINAPI SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method);
// Takes the distance as one 64-bit value and reports success separately from the position, so no
// position can be mistaken for an error.
PLATAPI BOOL WINAPI SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
// Cuts or extends the file at the current file pointer, so the pointer must be set first.
PLATAPI BOOL WINAPI SetEndOfFile(HANDLE h);
PLATAPI DWORD WINAPI GetFileSize(HANDLE h, LPDWORD sizeHigh);
PLATAPI BOOL WINAPI GetFileSizeEx(HANDLE h, PLARGE_INTEGER size);
PLATAPI BOOL WINAPI FlushFileBuffers(HANDLE h);
PLATAPI BOOL WINAPI GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
PLATAPI BOOL WINAPI SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* lastAccess,
                                const FILETIME* lastWrite);
PLATAPI BOOL WINAPI GetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info);

// ---- Names in the file system. ----
PLATAPI DWORD WINAPI GetFileAttributesW(LPCWSTR name);
PLATAPI BOOL WINAPI GetFileAttributesExW(LPCWSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);
PLATAPI BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attributes);
PLATAPI BOOL WINAPI DeleteFileW(LPCWSTR name);
PLATAPI BOOL WINAPI CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);
PLATAPI BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
PLATAPI BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR target);
PLATAPI BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES sa);
PLATAPI BOOL WINAPI RemoveDirectoryW(LPCWSTR name);
PLATAPI HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
// FindFirstFileW has already delivered the first match, so handle that record before calling this.
// In Win32 the end of the list is FALSE with ERROR_NO_MORE_FILES.
PLATAPI BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
// Search handles are released here, not with CloseHandle.
PLATAPI BOOL WINAPI FindClose(HANDLE find);

// ---- File mapping. ----
PLATAPI HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD maxSizeHigh,
                                         DWORD maxSizeLow, LPCWSTR name);
// In Win32 the offset must be a multiple of the allocation granularity, and a byte count of zero
// maps through to the end of the mapping.
PLATAPI LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
PLATAPI BOOL WINAPI UnmapViewOfFile(LPCVOID base);

// ---- Folders of the system and of the process. ----
PLATAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size);
PLATAPI UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size);
// The shared Windows folder; this system keeps no per-user Windows folder for terminal
// server users, so it is the folder of GetWindowsDirectoryW.
PLATAPI UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size);
// Size comes first here, while the Windows and system folder calls above take the buffer first.
PLATAPI DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer);
PLATAPI DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart);
// An existing path with each name that is not 8.3 replaced by its short alias
// ("Preset One.qst" -> "PRESET~1.QST"); every file call reaches the entry through
// either name. GetLongPathNameW turns aliases back into the names they stand for.
PLATAPI DWORD WINAPI GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size);
PLATAPI DWORD WINAPI GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size);
PLATAPI DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
// The current folder belongs to the whole process, so a change affects how relative names resolve
// on every thread.
PLATAPI BOOL WINAPI SetCurrentDirectoryW(LPCWSTR name);
PLATAPI DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// A symbolic link or junction reports this attribute (a link to a folder with
// FILE_ATTRIBUTE_DIRECTORY); RemoveDirectoryW removes such a link, not its target.
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
