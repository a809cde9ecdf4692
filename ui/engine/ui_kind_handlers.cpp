// The handlers of the item kinds whose controls keep the behaviour of their window
// class: every handler here answers that it did not act.
#include "ui/engine/ui_kind_handlers.h"

INT_PTR UiPictureClick(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
void UiInvalidateControl(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiUpdatePictureOption(SettingsContext*, DialogRecord*, ControlRecord*) {}
