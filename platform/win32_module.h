// Modules: loading by path or name, exports, module file names and entry points.
#pragma once

#include "platform/win32_types.h"

// A module's entry point is kept hidden; the module hands it to the loader when
// its image is mapped, and LoadLibraryW calls it with the reasons Windows would.
PLATAPI void PlatRegisterDllEntry(PDLL_ENTRY entry, const void* addressInModule);

#define VDLX_DLL_ENTRY(fn)                                                            \
    static void __attribute__((constructor)) vdlx_register_dll_entry_(void) {         \
        PlatRegisterDllEntry(fn, reinterpret_cast<const void*>(&vdlx_register_dll_entry_)); \
    }

// LoadLibraryExW flags this loader knows.
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// GetModuleHandleExW flags.
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// Loads a module from a full path, or searches a bare name in the program's
// folder, the system folder, the Windows folder and the current folder. A
// module loaded again only gains a reference.
PLATAPI HMODULE WINAPI LoadLibraryW(LPCWSTR name);
PLATAPI HMODULE WINAPI LoadLibraryA(LPCSTR name);
PLATAPI HMODULE WINAPI LoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
PLATAPI BOOL WINAPI FreeLibrary(HMODULE module);
PLATAPI FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
PLATAPI HMODULE WINAPI GetModuleHandleW(LPCWSTR name);
PLATAPI BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);
PLATAPI DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
PLATAPI DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
PLATAPI BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

// Exports of the built-in system modules, reached with GetProcAddress:
//   "userenv.dll"  GetUserProfileDirectoryW
//   "shell32.dll"  SHGetKnownFolderPath (folders below), SHGetFolderPathW (CSIDL_PERSONAL)
//   "ole32.dll"    CoTaskMemFree, CoTaskMemAlloc
typedef BOOL (*PFN_GetUserProfileDirectoryW)(HANDLE token, LPWSTR dir, LPDWORD size);
typedef HRESULT (*PFN_SHGetKnownFolderPath)(REFKNOWNFOLDERID folder, DWORD flags, HANDLE token, PWSTR* path);
typedef void (*PFN_CoTaskMemFree)(LPVOID mem);
typedef HRESULT (*PFN_SHGetFolderPathW)(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FLAG_CREATE 0x8000

#define KF_FLAG_CREATE 0x00008000

inline constexpr KNOWNFOLDERID FOLDERID_Profile = {0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppDataLow = {0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
inline constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
inline constexpr KNOWNFOLDERID FOLDERID_ProgramData = {0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
