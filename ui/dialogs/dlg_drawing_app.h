// The adaptation of dialogs to drawing applications that cannot live with subclassed
// controls.
#pragma once

#include "common/settings/settings.h"

// While a window of the classes "CorelDRAW 8.0" or "CorelDRAW 9.0" exists, every child
// of the dialog gets its class's window procedure back.
void DlgAdaptToDrawingApp(SettingsContext* ctx, HWND dialog);
// 1 when a custom paper size (item 8 is 256) is edited in metric units (display unit
// 0.1 mm); 0 otherwise.
int DlgIsMetricCustomPaper(SettingsContext* ctx);
