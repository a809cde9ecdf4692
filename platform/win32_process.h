// Ending a process that CreateProcessW started or OpenProcess opened.
#pragma once

#include "platform/win32_kernel.h"

#define PROCESS_TERMINATE 0x0001
// The code of an operation that ran out of its time.
#define ERROR_TIMEOUT 1460L

// Ends the process with the exit code given (GetExitCodeProcess then answers it); the
// handle needs PROCESS_TERMINATE. A process that CreateProcessW started is ended with
// every process it started in turn, as a job object's processes end with the job. The end comes asynchronously: a wait on the process
// tells when it has come. A process that has ended already is refused with
// ERROR_ACCESS_DENIED, a handle of no process with ERROR_INVALID_HANDLE.
PLATAPI BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode);
