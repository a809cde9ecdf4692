// Set-up's reports to the machine's Application log: what set-up refused or saw fail
// where no dialog tells anyone (a program that failed, a link where a folder belongs).
#pragma once

#include "platform/win32.h"
#include "platform/win32_eventlog.h"

// The source name set-up reports under.
#define INST_EVENT_SOURCE u"VDLX"
// The event id of every set-up report; the text says what happened.
#define INST_EVENT_ID 1u

// Reports one event of the type given (EVENTLOG_ERROR_TYPE, EVENTLOG_WARNING_TYPE,
// EVENTLOG_INFORMATION_TYPE) with the text as its one insert string. The thread's
// last error is left as it was, so a caller reports a failure and then answers it.
// TRUE when the event was written.
BOOL InstReportEvent(WORD type, LPCWSTR text);
