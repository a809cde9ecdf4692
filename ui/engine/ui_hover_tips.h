// Hover tips: the small popup that names a control when the cursor rests on it.
#pragma once

#include "common/settings/settings.h"

// Schedules the tip of the control at (x, y) in the client coordinates of window, or
// hides the tip when the control is null; entry index -1 for none.
void UiTrackHoverTipAt(SettingsContext* ctx, ControlRecord* control, HWND window, int x, int y, int entry);
void UiTrackHoverTip(SettingsContext* ctx, ControlRecord* control, HWND window, int x, int y);
// Paints the tip window.
void UiPaintHoverTip(SettingsContext* ctx);
