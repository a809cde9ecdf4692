// The event log: a program registers as an event source and reports events to the
// machine's Application log, as drivers and services do on Windows.
#pragma once

#include "platform/win32_security.h"

// Event types of ReportEventW.
#define EVENTLOG_SUCCESS 0x0000
#define EVENTLOG_ERROR_TYPE 0x0001
#define EVENTLOG_WARNING_TYPE 0x0002
#define EVENTLOG_INFORMATION_TYPE 0x0004
#define EVENTLOG_AUDIT_SUCCESS 0x0008
#define EVENTLOG_AUDIT_FAILURE 0x0010

// The error of an insert string longer than the log takes.
#define RPC_S_INVALID_BOUND 1734L
// The error of a server that cannot be reached.
#define RPC_S_SERVER_UNAVAILABLE 1722L
// The error of an event too large for the log.
#define RPC_X_BAD_STUB_DATA 1783L

// A handle for reporting events under the source's name. Every source reports to the
// Application log (the machine registers no other); the Security log is the system's
// own and refused with ERROR_ACCESS_DENIED. A server name other than null or empty
// names another machine, which cannot be reached (RPC_S_SERVER_UNAVAILABLE); no source
// name gives ERROR_INVALID_PARAMETER. NULL on failure.
PLATAPI HANDLE WINAPI RegisterEventSourceW(LPCWSTR uncServerName, LPCWSTR sourceName);
// Writes one event at the end of the log: its time, the source, the type, the event id
// and the insert strings (category, user and raw data are taken and not kept). A type
// that is none of the EVENTLOG_* values, strings or data announced without their
// pointer, or a null string among them give ERROR_INVALID_PARAMETER; a string longer
// than 31,839 characters RPC_S_INVALID_BOUND; an event larger than the whole log
// RPC_X_BAD_STUB_DATA; a handle that RegisterEventSourceW did not give
// ERROR_INVALID_HANDLE. When the log is full its oldest events go.
PLATAPI BOOL WINAPI ReportEventW(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid,
                                 WORD numStrings, DWORD dataSize, LPCWSTR* strings, LPVOID rawData);
// Closes a handle of RegisterEventSourceW; ERROR_INVALID_HANDLE for any other.
PLATAPI BOOL WINAPI DeregisterEventSource(HANDLE eventLog);
