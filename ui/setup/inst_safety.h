// What printer set-up refuses to use, and its reports of it: a name that cannot name a
// file.
#pragma once

#include "platform/win32.h"

// A file or folder name made from a printer, model, user or remote name, made safe
// in place: the characters " * / < > ? \ | taken out and trailing dots and blanks
// dropped, as Windows drops them. 1 when the rest may name an entry of a folder;
// 0 (ERROR_INVALID_NAME, why: the reason) when it holds ":", is empty (as "." and
// ".." become), names a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any
// extension) or does not end within limit characters (then left as it was).
int InstMakeSafeFileName(LPWSTR name, DWORD limit, LPCWSTR* why);

// Set-up's report to the machine's event log of a name that cannot name a file (with
// the reason); a link where it keeps a folder is reported as every module reports it
// (CmnReportLinkedFolder). The thread's last error is kept.
void InstReportUnsafeName(LPCWSTR name, LPCWSTR why);
