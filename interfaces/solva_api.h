// The interface of the bidirectional-communication provider "Solva64.dll" of the
// printer's driver package, as its callers and the provider share it.
//
// The provider's entry "QuarnInitializeBidiApiV2W" fills a table of functions. A
// caller opens a session for a printer, begins a query in it and then asks for the
// device's answers by code. Calls that answer BOOL leave the reason of a FALSE as the
// thread's last error; ERROR_BIDI_PARTIAL (102) after a FALSE means the call did its
// work all the same.
#pragma once

#include "platform/win32.h"

#define BIDI_PARTIAL_ERROR 102u
// The kind of the values that the re-targeted query handle answers.
#define BIDI_VALUE_KIND 15

// Codes of the answers by code.
enum : DWORD {
    BIDI_CODE_TRAYS = 1,           // tray codes, one 32-bit entry per tray
    BIDI_CODE_OPTIONS = 2,         // installed option codes
    BIDI_CODE_SYSTEM_VERSION = 8,  // ANSI text
    BIDI_CODE_MEMORY = 11,         // installed memory in bytes
    BIDI_CODE_TRAY_PAPER = 20,     // paper code per tray
    BIDI_CODE_TRAY_MEDIA = 21,     // media code per tray
    BIDI_CODE_TRAY_STATE = 23,     // state word per tray
    BIDI_CODE_MEDIA_COUNT = 80,    // number of custom media (the answer's entry count)
    BIDI_CODE_MEDIA_CODES = 81,    // media code per custom medium
    BIDI_CODE_MEDIA_NAMES = 82,    // consecutive zero-terminated ANSI names
    BIDI_CODE_MEDIA_CHARSETS = 83, // character set per custom medium
};
// Codes of the kind-15 values.
enum : DWORD {
    BIDI_VALUE_EMULATION_VERSION = 2,  // ANSI text
    BIDI_VALUE_MEMORY_TYPE = 258,      // 32-bit: 1 or 2
    BIDI_VALUE_OTHER = 259,            // ANSI text
};

// Query flags of begin query.
#define BIDI_QUERY_VERSIONS 260u
#define BIDI_QUERY_OPTIONS 131356u
#define BIDI_QUERY_CUSTOM_MEDIA 0x2000000u

struct BidiApiTable {
    uint64_t reserved;  // the provider's own
    BOOL(WINAPI* open)(LPCWSTR printerName, HANDLE* session, DWORD* opened);
    BOOL(WINAPI* close)(HANDLE session);
    BOOL(WINAPI* beginQuery)(HANDLE session, HANDLE* query, DWORD flags, uint64_t* reserved);
    BOOL(WINAPI* retargetQuery)(HANDLE session, HANDLE* query, WORD kind, DWORD one);
    // buffer of chars wide characters; the device's model name
    BOOL(WINAPI* modelName)(HANDLE session, DWORD zero, LPWSTR buffer, DWORD chars);
    void* unused;
    // A null buffer answers the size in bytes the answer needs; a buffer answers the
    // 32-bit entries written into it, or -1 when the device answered with an error.
    LONG(WINAPI* answerByCode)(HANDLE query, DWORD code, void* buffer, DWORD size, DWORD* needed);
    // A kind-15 value; needed takes its size in bytes.
    BOOL(WINAPI* value)(HANDLE query, WORD kind, DWORD code, void* buffer, DWORD size, DWORD* needed);
};
static_assert(sizeof(BidiApiTable) == 8 + 8 * sizeof(void*));

typedef BOOL(WINAPI* PFN_QuarnInitializeBidiApiV2W)(BidiApiTable* table);
