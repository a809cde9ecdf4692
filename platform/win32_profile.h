// The profile (INI) functions, W and A forms.
//
// A file name without a folder lives in the Windows folder. Names of sections and
// keys match without regard to case; the first section of a name wins. Reads cut
// a value to size - 1 characters and a list (NULL section or key, sections) to
// size - 2 with a double terminator. Writes replace the file atomically.
#pragma once

#include "platform/win32_types.h"

PLATAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out,
                                              DWORD size, LPCWSTR file);
PLATAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                                              LPCSTR file);
PLATAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);
PLATAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
PLATAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file);
PLATAPI DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file);
PLATAPI DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file);
PLATAPI DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file);

// key NULL deletes the section, value NULL the key; all three NULL only flushes.
PLATAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
PLATAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// entries: "key=value\0key=value\0\0"; they replace the section's contents. NULL
// deletes the section.
PLATAPI BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR entries, LPCWSTR file);
PLATAPI BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR file);
