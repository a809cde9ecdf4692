// The platform's own calls for the program that plays Windows around the modules
// (the host): where a Windows path of the simulated machine lives on the host, the
// machine profile of the system root, and whole-file writes. C types only; host
// paths are UTF-8. The modules never call these.
#pragma once

#include "platform/win32_types.h"

// The host path of a Windows path under the system root (existing components found
// without regard to case). With a buffer large enough: the length without the
// terminating zero. Too small (or null): the size needed with it. 0 with the last
// error set for a malformed path or when no root is set.
PLATAPI DWORD WINAPI PlatMapPath(LPCWSTR winPath, LPSTR hostPath, DWORD size);

// The text of the machine profile in force ("machine.ini" of the root, then the
// VDLX_* environment), in the size protocol of PlatMapPath.
PLATAPI DWORD WINAPI PlatGetMachineProfileText(LPSTR buffer, DWORD size);

// Writes the profile in force as the root's "machine.ini" in one step; without
// replace an existing file is kept. FALSE with the last error set on failure.
PLATAPI BOOL WINAPI PlatSaveMachineProfile(BOOL replace);

// Writes a whole host file in one step: afterwards the file is either the old one
// or the complete new one, and a failed or killed writer leaves no file behind.
// FALSE with the last error set on failure.
PLATAPI BOOL WINAPI PlatWriteWholeFile(LPCSTR hostPath, LPCVOID data, SIZE_T size);

// Moves a complete host file over another in one step, as PlatWriteWholeFile
// writes one: afterwards hostTarget is the old file or the moved one, and the move
// is on disk. Across file systems the file is copied whole and then removed.
// FALSE with the last error set on failure (the file stays where it was).
PLATAPI BOOL WINAPI PlatMoveWholeFile(LPCSTR hostPath, LPCSTR hostTarget);

// The program playing the person at the screen answers the message boxes: the hook is
// called for every box with its owner, text, caption and type (MB_*), and a button of
// the box that it answers ends the box; any other answer (0) leaves the box to its
// default button (the one MB_DEFBUTTON1-4 names). Null removes the hook; a new system
// root removes it too.
typedef int(WINAPI* PLATMESSAGEBOXHOOK)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, void* data);
PLATAPI void WINAPI PlatSetMessageBoxHook(PLATMESSAGEBOXHOOK hook, void* data);
// The program playing Windows around the modules sees the events its own process
// reports: the hook is called for every event ReportEventW takes (the source's name,
// the type, the event id and the insert strings), before it is written to the log and
// whether or not the writing succeeds. Null removes the hook; a new system root
// removes it too.
typedef void(WINAPI* PLATEVENTREPORTHOOK)(LPCWSTR source, WORD type, DWORD eventId, WORD numStrings,
                                          LPCWSTR* strings, void* data);
PLATAPI void WINAPI PlatSetEventReportHook(PLATEVENTREPORTHOOK hook, void* data);
// The program playing the person at the screen chooses in the common file dialogs: each
// call queues a path that the person types into the next file dialog before pressing OK
// (the paths are taken in order; a dialog that refuses one goes on with the next, and a
// dialog with none left is cancelled). A new system root drops the queue.
PLATAPI void WINAPI PlatQueueFileDialogPath(LPCWSTR path);
// The buttons of a message box of the type, left to right: the first count of them go
// into buttons (null: none) and the default one into *defaultButton (when not null).
// Answers how many buttons the box has.
PLATAPI int WINAPI PlatMessageBoxButtons(UINT type, int* buttons, int count, int* defaultButton);
