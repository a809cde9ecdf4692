// The interface of the job-control module "Jarlo64.DLL" of the printer's driver
// package, as its callers and the module share it.
//
// The module hands out function tables by version through "JCGetInterface" and takes
// them back through "JCDisposeInterface". Versions 257 and 517 give the job-control
// table (257 callers use slots 0, 1 and 3 only); version 642 gives the secure table,
// which transforms a password for the device. Every call answers 0 on success or an
// error code; the texts are UTF-16 and their sizes are in bytes.
#pragma once

#include "platform/win32.h"

#define JC_VERSION_BASIC 257
#define JC_VERSION 517
#define JC_VERSION_SECURE 642

// Kinds of a value.
#define JC_KIND_TEXT 1    // UTF-16 text
#define JC_KIND_NUMBER 4  // a 32-bit number

// Results besides the Windows error codes.
#define JC_E_MORE_DATA 0x20000001u  // the buffer is too small; the size needed is given
#define JC_E_NO_VALUE 13u           // the information type holds no value

// Flag of the query-flags slot: the information type holds a value.
#define JC_FLAG_HAS_VALUE 0x1u
// Value code of the get-value slot: the device's capability word.
#define JC_VALUE_DEVICE_WORD 9u
// Parameter of the secure table's set-parameter slot: a record of two text addresses,
// the authentication user name and the network key.
#define JC_PARAM_CREDENTIALS 256u

// The language record of the send-language slot.
struct JcLanguageRecord {
    DWORD size;  // 8
    WORD primary;
    WORD sublanguage;
};
static_assert(sizeof(JcLanguageRecord) == 8);

// The job-control table, in slot order. A session is the handle that open gave.
struct JcInterface {
    DWORD(WINAPI* open)(LPCWSTR printerName, HANDLE* session);
    DWORD(WINAPI* close)(HANDLE session);
    // needed takes the bytes the value needs (terminator included); a null buffer or
    // one too small answers JC_E_MORE_DATA.
    DWORD(WINAPI* get)(HANDLE session, DWORD type, DWORD kind, void* buffer, DWORD size, DWORD* needed);
    // An empty text clears the value.
    DWORD(WINAPI* set)(HANDLE session, DWORD type, DWORD kind, const void* data, DWORD size);
    DWORD(WINAPI* sendEvent)(HANDLE session, DWORD event);
    DWORD(WINAPI* sendLanguage)(HANDLE session, DWORD what, const JcLanguageRecord* record);
    DWORD(WINAPI* setMode)(HANDLE session, DWORD a, DWORD b);
    DWORD(WINAPI* getValue)(HANDLE session, DWORD code, DWORD subCode, DWORD kind, void* buffer, DWORD size,
                            DWORD* needed);
    DWORD(WINAPI* queryFlags)(HANDLE session, DWORD type, DWORD* flags);
};
static_assert(sizeof(JcInterface) == 9 * sizeof(void*));

// The secure table. Modes of open: 1 encodes bytes as text, 2 and 4 protect a
// password (2 with the credentials given through set parameter).
struct JcSecureInterface {
    DWORD(WINAPI* open)(DWORD mode, HANDLE* handle);
    DWORD(WINAPI* close)(HANDLE handle);
    DWORD(WINAPI* setParameter)(HANDLE handle, DWORD id, const void* data, DWORD size);
    // A null output asks for the size (outputLength); answers JC_E_MORE_DATA when the
    // output given is too small.
    DWORD(WINAPI* transform)(HANDLE handle, const void* input, DWORD length, void* output, DWORD outputSize,
                             DWORD* outputLength);
};
static_assert(sizeof(JcSecureInterface) == 4 * sizeof(void*));

// The two entries of the module. The reserved arguments are 0.
typedef DWORD(WINAPI* PFN_JCGetInterface)(DWORD version, void** table, ULONG_PTR reserved);
typedef void(WINAPI* PFN_JCDisposeInterface)(void* table, ULONG_PTR reserved1, ULONG_PTR reserved2);
