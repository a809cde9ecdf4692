// The dialog launcher. Sub-dialogs, secondary sheets and file dialogs are not offered
// from the pages: every request answers that the dialog is not there.
#include "ui/engine/ui_launcher.h"

int UiLaunchDialog(SettingsContext*, int, WORD, HWND) { return 0; }
