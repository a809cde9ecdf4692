// The registry (HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER). Every call answers
// its error code (ERROR_SUCCESS on success) and leaves the thread's last error alone.
#pragma once

#include "platform/win32_types.h"

// Predefined keys: 32-bit values sign-extended into the handle, as on Windows x64.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

// Access rights of a key.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_EXECUTE 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// RegCreateKeyExW options and dispositions.
#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_OPTION_VOLATILE 0x0001
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

PLATAPI LSTATUS WINAPI RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
PLATAPI LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
PLATAPI LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
PLATAPI LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                       REGSAM desired, const SECURITY_ATTRIBUTES* security, PHKEY result,
                                       LPDWORD disposition);
PLATAPI LSTATUS WINAPI RegCloseKey(HKEY key);

PLATAPI LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                        LPDWORD dataSize);
PLATAPI LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                        LPDWORD dataSize);
PLATAPI LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                      DWORD dataSize);
PLATAPI LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName);
PLATAPI LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey);

PLATAPI LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                                     LPWSTR keyClass, LPDWORD classChars, PFILETIME lastWrite);
PLATAPI LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved,
                                     LPSTR keyClass, LPDWORD classChars, PFILETIME lastWrite);
PLATAPI LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                                     LPDWORD type, LPBYTE data, LPDWORD dataSize);
PLATAPI LSTATUS WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD reserved,
                                        LPDWORD subKeys, LPDWORD maxSubKeyChars, LPDWORD maxClassChars,
                                        LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                                        LPDWORD securityBytes, PFILETIME lastWrite);
PLATAPI LSTATUS WINAPI RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD reserved,
                                        LPDWORD subKeys, LPDWORD maxSubKeyChars, LPDWORD maxClassChars,
                                        LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                                        LPDWORD securityBytes, PFILETIME lastWrite);
