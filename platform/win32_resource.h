// Module resources: string tables, bitmaps and version information.
#pragma once

#include "platform/win32_nls.h"
#include "platform/win32_types.h"

// Resource types (integer identifiers). Each converts to the name type of both the
// W and the A functions, as the SDK's macros do for the character set in use.
struct PlatResourceId {
    ULONG_PTR id;
    operator LPCWSTR() const { return reinterpret_cast<LPCWSTR>(id); }
    operator LPCSTR() const { return reinterpret_cast<LPCSTR>(id); }
};
#define RT_CURSOR (PlatResourceId{1})
#define RT_BITMAP (PlatResourceId{2})
#define RT_ICON (PlatResourceId{3})
#define RT_MENU (PlatResourceId{4})
#define RT_DIALOG (PlatResourceId{5})
#define RT_STRING (PlatResourceId{6})
#define RT_RCDATA (PlatResourceId{10})
#define RT_MESSAGETABLE (PlatResourceId{11})
#define RT_GROUP_CURSOR (PlatResourceId{12})
#define RT_GROUP_ICON (PlatResourceId{14})
#define RT_VERSION (PlatResourceId{16})
#define VS_VERSION_INFO 1
#define VS_FILE_INFO RT_VERSION

// Language identifiers the resource loader treats specially.
#define LANG_ENGLISH 0x09
#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)

// Finding and reading raw resources. A NULL module means the program's own image.
// FindResourceW and FindResourceExW with the neutral language search the languages
// in the documented order (thread language, its primary language, neutral, English,
// any); any other language is matched exactly.
PLATAPI HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
PLATAPI HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
PLATAPI HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
PLATAPI HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
PLATAPI HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
PLATAPI LPVOID WINAPI LockResource(HGLOBAL data);
PLATAPI DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

// String tables. LoadStringW with a buffer size of 0 stores a read-only pointer to
// the string inside the resource (not terminated) and answers its length.
PLATAPI int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
PLATAPI int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

// Version information.
typedef struct tagVS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileVersionMS) == 8);
static_assert(offsetof(VS_FIXEDFILEINFO, dwFileType) == 36);

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VOS_NT_WINDOWS32 0x00040004u
#define VFT_APP 1
#define VFT_DLL 2

PLATAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
PLATAPI DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
PLATAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
PLATAPI BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
PLATAPI BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
PLATAPI BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

// A module hands the platform its compiled resource image (resources and export
// ordinals, written by the build's resource compiler) when its image is mapped,
// and takes it back when it is unmapped. The image is keyed by the module's base.
PLATAPI void PlatRegisterResources(const void* image, SIZE_T size);
PLATAPI void PlatUnregisterResources(const void* image);
