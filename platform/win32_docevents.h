// Document events and the print query: the spooler's DocumentEvent, by which GDI
// tells a printer's config module of a document's steps, the results and inputs
// of the module's DrvDocumentEvent, and the record of its DevQueryPrintEx.
#pragma once

#include <cstddef>

#include "platform/win32_gdi.h"
#include "platform/win32_spool.h"

// The events, and the results of DrvDocumentEvent.
#define DOCUMENTEVENT_FIRST 1
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTDOCPRE 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ENDDOCPRE 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_QUERYFILTER 14
#define DOCUMENTEVENT_LAST 15

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// The input of DOCUMENTEVENT_CREATEDCPRE.
typedef struct _DOCEVENT_CREATEDCPRE {
    LPWSTR pszDriver;
    LPWSTR pszDevice;
    PDEVMODEW pdm;
    BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDOCEVENT_CREATEDCPRE;
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 32 && offsetof(DOCEVENT_CREATEDCPRE, bIC) == 24);

// The input of DOCUMENTEVENT_ESCAPE: the escape an application sends.
typedef struct _DOCEVENT_ESCAPE {
    int iEscape;
    int cjInput;
    PVOID pvInData;
} DOCEVENT_ESCAPE, *PDOCEVENT_ESCAPE;
static_assert(sizeof(DOCEVENT_ESCAPE) == 16 && offsetof(DOCEVENT_ESCAPE, pvInData) == 8);

// What the spooler asks DevQueryPrintEx about a queued job.
typedef struct _DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40 && offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 36);

// Hands a document event to the DrvDocumentEvent of the printer's config module
// and answers its result; DOCUMENTEVENT_UNSUPPORTED when the module cannot be
// loaded or has no such entry, DOCUMENTEVENT_FAILURE (ERROR_INVALID_HANDLE) for a
// handle that is not a printer's.
PLATAPI int WINAPI DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID input, ULONG outSize,
                                 PVOID output);
