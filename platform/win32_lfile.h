// The old file calls: _lopen, _lcreat, _lread, _lwrite, _llseek and _lclose.
// Paths are ANSI in the system code page. An HFILE is a small positive number that
// stands for a handle; _lclose releases it.
#pragma once

#include "platform/win32_types.h"

#define OF_READ 0x00000000
#define OF_WRITE 0x00000001
#define OF_READWRITE 0x00000002
#define OF_SHARE_COMPAT 0x00000000
#define OF_SHARE_EXCLUSIVE 0x00000010
#define OF_SHARE_DENY_WRITE 0x00000020
#define OF_SHARE_DENY_READ 0x00000030
#define OF_SHARE_DENY_NONE 0x00000040

// HFILE_ERROR (-1) with the last error set on failure.
PLATAPI HFILE WINAPI _lopen(LPCSTR path, int readWrite);
// Creates or truncates, open for reading and writing; attribute 1 makes it read-only.
PLATAPI HFILE WINAPI _lcreat(LPCSTR path, int attribute);
// Bytes moved, or HFILE_ERROR as a UINT. _lwrite of 0 bytes ends the file at the
// current position.
PLATAPI UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT bytes);
PLATAPI UINT WINAPI _lwrite(HFILE file, LPCSTR buffer, UINT bytes);
// origin: 0 from the start, 1 from the current position, 2 from the end. The new
// position, or HFILE_ERROR.
PLATAPI LONG WINAPI _llseek(HFILE file, LONG offset, int origin);
// 0, or HFILE_ERROR for an unknown file.
PLATAPI HFILE WINAPI _lclose(HFILE file);
