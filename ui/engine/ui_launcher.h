// The dialog launcher: every dialog of the table that is not a page of the document
// or device sheet opens through it.
#pragma once

#include "common/settings/settings.h"

// The dialog's result (2 = cancelled), 0 when the dialog is not offered, -1 without
// the UI resource module.
int UiLaunchDialog(SettingsContext* ctx, int mode, WORD dialogId, HWND owner);
