// What printer set-up refuses to use, and its reports of it: a link where set-up
// keeps a folder, a name that cannot name a file.
#pragma once

#include "platform/win32.h"

// A file or folder name made from a printer, model, user or remote name, made safe
// in place: the characters " * / < > ? \ | taken out and trailing dots and blanks
// dropped, as Windows drops them. 1 when the rest may name an entry of a folder;
// 0 (ERROR_INVALID_NAME, why: the reason) when it holds ":", is empty (as "." and
// ".." become), names a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any
// extension) or does not end within limit characters (then left as it was).
int InstMakeSafeFileName(LPWSTR name, DWORD limit, LPCWSTR* why);

// Set-up's reports to the machine's event log of what it refused: a link where it
// keeps a folder (left as it is), a name that cannot name a file (with the reason).
// The thread's last error is kept.
void InstReportLinkedFolder(LPCWSTR folder);
void InstReportUnsafeName(LPCWSTR name, LPCWSTR why);
