// Picture controls: the previews composed from the options of a control's node.
#pragma once

#include "common/settings/settings.h"

// Paints the control's picture into its window, or with a DC into the rectangle of
// that DC; non-zero when something was painted.
int UiPaintPictureControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HDC dc, const RECT* rect);
