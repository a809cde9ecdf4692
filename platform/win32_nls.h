// Code pages, locales and character conversion.
#pragma once

#include "platform/win32_types.h"

typedef DWORD LCTYPE;
typedef LONG NTSTATUS;
#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)

// Code pages.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

PLATAPI UINT WINAPI GetACP(void);
PLATAPI UINT WINAPI GetOEMCP(void);
PLATAPI BOOL WINAPI IsDBCSLeadByte(BYTE testChar);
PLATAPI BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE testChar);

// Results count characters of the output (terminator included when cbMultiByte or
// cchWideChar is -1); an output size of 0 asks for the size needed.
PLATAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte, LPWSTR wide,
                                       int cchWideChar);
PLATAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWideChar, LPSTR multiByte,
                                       int cbMultiByte, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// Conversion in the system ANSI code page with byte counts; the output is cut to
// its size (never half a double-byte character).
PLATAPI NTSTATUS WINAPI RtlMultiByteToUnicodeN(PWSTR unicode, ULONG maxBytesInUnicode, PULONG bytesInUnicode,
                                               const CHAR* multiByte, ULONG bytesInMultiByte);
PLATAPI NTSTATUS WINAPI RtlUnicodeToMultiByteN(LPSTR multiByte, ULONG maxBytesInMultiByte, PULONG bytesInMultiByte,
                                               const WCHAR* unicode, ULONG bytesInUnicode);

// Character sets of the fonts (TranslateCharsetInfo).
#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2
#define TCI_SRCFONTSIG 3

typedef struct tagFONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
} FONTSIGNATURE, *PFONTSIGNATURE, *LPFONTSIGNATURE;
static_assert(sizeof(FONTSIGNATURE) == 24);

typedef struct tagCHARSETINFO {
    UINT ciCharset;
    UINT ciACP;
    FONTSIGNATURE fs;
} CHARSETINFO, *PCHARSETINFO, *LPCHARSETINFO;
static_assert(sizeof(CHARSETINFO) == 32);
static_assert(offsetof(CHARSETINFO, fs) == 8);

// lpSrc carries the charset or code page itself (cast to a pointer) for
// TCI_SRCCHARSET and TCI_SRCCODEPAGE, and points at fsCsb for TCI_SRCFONTSIG.
PLATAPI BOOL WINAPI TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD flags);

// Locales.
#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SORT_DEFAULT 0x0

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007f
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_CUSTOM_DEFAULT 0x0c00
#define LOCALE_CUSTOM_UNSPECIFIED 0x1000
#define LOCALE_CUSTOM_UI_DEFAULT 0x1400

#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_RETURN_NUMBER 0x20000000

#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_SABBREVCTRYNAME 0x00000007
#define LOCALE_IDEFAULTLANGUAGE 0x00000009
#define LOCALE_IDEFAULTCOUNTRY 0x0000000A
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGLISHLANGUAGENAME 0x00001001
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_SENGLISHCOUNTRYNAME 0x00001002
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A
#define LOCALE_SNAME 0x0000005C

PLATAPI LCID WINAPI GetUserDefaultLCID(void);
PLATAPI LANGID WINAPI GetUserDefaultLangID(void);
PLATAPI LCID WINAPI GetSystemDefaultLCID(void);
PLATAPI LANGID WINAPI GetSystemDefaultLangID(void);
PLATAPI LCID WINAPI GetThreadLocale(void);

// Results count characters (W) or bytes (A), terminator included; cchData 0 asks
// for the size needed.
PLATAPI int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);
PLATAPI int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int cchData);
