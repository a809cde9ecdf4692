// Kernel basics: last error, global and local heap, tick count, handles,
// environment and the UTF-16 string helpers of the C runtime.
#pragma once

#include <cstdarg>

#include "platform/win32_types.h"

// Thread last error.
PLATAPI DWORD WINAPI GetLastError(void);
PLATAPI void WINAPI SetLastError(DWORD code);

// Global and local heap. Every block is fixed: the handle is the pointer.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

PLATAPI HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
PLATAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
PLATAPI HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
PLATAPI SIZE_T WINAPI GlobalSize(HGLOBAL mem);
PLATAPI LPVOID WINAPI GlobalLock(HGLOBAL mem);
PLATAPI BOOL WINAPI GlobalUnlock(HGLOBAL mem);
PLATAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
PLATAPI HLOCAL WINAPI LocalFree(HLOCAL mem);
PLATAPI SIZE_T WINAPI LocalSize(HLOCAL mem);
PLATAPI void WINAPI CoTaskMemFree(LPVOID mem);
PLATAPI LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes);

// Virtual memory: regions reserved on the 64 KB allocation granularity and committed
// in pages; committed pages read as zeros until written. The allocation types taken
// are MEM_RESERVE and MEM_COMMIT, alone or together, with the page protections
// PAGE_NOACCESS, PAGE_READONLY, PAGE_READWRITE, PAGE_EXECUTE, PAGE_EXECUTE_READ and
// PAGE_EXECUTE_READWRITE; the free types MEM_DECOMMIT and MEM_RELEASE. Other flags
// are refused with ERROR_INVALID_PARAMETER.
#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000
PLATAPI LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect);
PLATAPI BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD type);

// Multiplies two numbers and divides the 64-bit product, rounded to the nearest
// integer (halves away from zero); -1 when the divisor is 0 or the result overflows.
PLATAPI int WINAPI MulDiv(int number, int numerator, int denominator);

// Message texts: the system's error texts (FORMAT_MESSAGE_FROM_SYSTEM, English)
// or the caller's string, with inserts %1 to %99 taken from a va_list or, with
// FORMAT_MESSAGE_ARGUMENT_ARRAY, an array of DWORD_PTR. Answers the length
// without the terminator; ALLOCATE_BUFFER puts a LocalAlloc block into *buffer.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
PLATAPI DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPWSTR buffer, DWORD size,
                                    va_list* args);

// Time.
PLATAPI DWORD WINAPI GetTickCount(void);
PLATAPI ULONGLONG WINAPI GetTickCount64(void);
PLATAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft);
PLATAPI void WINAPI GetLocalTime(LPSYSTEMTIME st);
PLATAPI void WINAPI GetSystemTime(LPSYSTEMTIME st);
PLATAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);
PLATAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
PLATAPI LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b);
PLATAPI void WINAPI Sleep(DWORD ms);

// Handles shared by every kind of kernel object.
PLATAPI BOOL WINAPI CloseHandle(HANDLE h);
PLATAPI DWORD WINAPI GetCurrentProcessId(void);
PLATAPI DWORD WINAPI GetCurrentThreadId(void);
PLATAPI HANDLE WINAPI GetCurrentProcess(void);
PLATAPI HANDLE WINAPI GetCurrentThread(void);
// A process of the machine by its id, with the access asked for; a wait with
// SYNCHRONIZE access is signalled once the process has ended. Null with
// ERROR_INVALID_PARAMETER for id 0 and for an id that no process has.
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
PLATAPI HANDLE WINAPI OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_ALL_ACCESS 0x001FFFFF
#define STILL_ACTIVE 259

// Starting a program: the Windows x64 layouts.
#define STARTF_USESHOWWINDOW 0x00000001
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
typedef struct _STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;
static_assert(sizeof(STARTUPINFOW) == 104 && offsetof(STARTUPINFOW, dwFlags) == 60 &&
              offsetof(STARTUPINFOW, wShowWindow) == 64 && offsetof(STARTUPINFOW, lpReserved2) == 72 &&
              offsetof(STARTUPINFOW, hStdError) == 96);
typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;
static_assert(sizeof(PROCESS_INFORMATION) == 24 && offsetof(PROCESS_INFORMATION, dwThreadId) == 20);

// Runs the program that a Windows path names on the simulated disk, in the folder
// that the current directory maps to. Without an application name the program is the
// first word of the command line (quoted, or the shortest run of words that names a
// file), ".exe" added when it has no extension, looked for in the current, system
// and Windows folders when it names no folder. The process and thread handles are
// signalled when the program ends; GetExitCodeProcess answers STILL_ACTIVE while it runs.
PLATAPI BOOL WINAPI CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                                   LPSECURITY_ATTRIBUTES processAttributes, LPSECURITY_ATTRIBUTES threadAttributes,
                                   BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                                   LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                                   LPPROCESS_INFORMATION processInformation);
PLATAPI BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

// Environment of the process.
PLATAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
PLATAPI BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);

// UTF-16 string helpers (the kernel's lstr family and the C runtime's wide helpers).
PLATAPI int WINAPI lstrlenW(LPCWSTR s);
PLATAPI int WINAPI lstrlenA(LPCSTR s);
PLATAPI LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src);
PLATAPI LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
PLATAPI LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src);
PLATAPI int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
PLATAPI int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
PLATAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
PLATAPI int wsprintfW(LPWSTR out, LPCWSTR fmt, ...);
PLATAPI int wvsprintfW(LPWSTR out, LPCWSTR fmt, __builtin_va_list args);
// Bounded forms: write at most cch characters including the terminator; -1 when cut.
PLATAPI int wnsprintfW(LPWSTR out, int cch, LPCWSTR fmt, ...);
PLATAPI int wvnsprintfW(LPWSTR out, int cch, LPCWSTR fmt, __builtin_va_list args);
PLATAPI int _wcsicmp(LPCWSTR a, LPCWSTR b);
PLATAPI int _wcsnicmp(LPCWSTR a, LPCWSTR b, size_t n);
PLATAPI int _wtoi(LPCWSTR s);
PLATAPI LONG _wtol(LPCWSTR s);
PLATAPI int _stricmp(LPCSTR a, LPCSTR b);
PLATAPI int _strnicmp(LPCSTR a, LPCSTR b, size_t n);
