// The handlers of the item kinds whose controls keep the behaviour of their window
// class: every handler here answers that it did not act.
#include "ui/engine/ui_kind_handlers.h"

INT_PTR UiInitCodeButton(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitTwoLineButton(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitTextField(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitTabControl(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiFillDialogTree(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
void UiUpdateLabel(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiUpdateTextField(SettingsContext*, DialogRecord*, ControlRecord*) {}
INT_PTR UiButtonCommand(SettingsContext*, DialogRecord*, ControlRecord*, WPARAM, LPARAM) { return 0; }
INT_PTR UiTextFieldCommand(SettingsContext*, DialogRecord*, ControlRecord*, WPARAM, LPARAM) { return 0; }
INT_PTR UiButtonMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR UiTabMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR UiIgnoreMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
