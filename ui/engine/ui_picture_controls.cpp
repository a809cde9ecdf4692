// Picture controls. Previews are not composed: nothing is painted.
#include "ui/engine/ui_picture_controls.h"

int UiPaintPictureControl(SettingsContext*, DialogRecord*, ControlRecord*, HDC, const RECT*) { return 0; }
