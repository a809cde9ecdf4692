// The lock note: the small window the page refresh puts left of a control that is
// disabled with a note or locked by the administrator; clicking it tells why.
#pragma once

#include "common/settings/settings.h"

// Subclasses a new lock note window with UiLockIconWindowProc; every note shares the
// STATIC procedure it replaces.
void UiInstallLockIconProc(HWND icon);
// The procedure of a lock note; its window's user data is the control record.
LRESULT CALLBACK UiLockIconWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
