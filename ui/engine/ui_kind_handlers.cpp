// The handlers of the item kinds: controls of these kinds keep the behaviour of their
// window class, so every handler answers that it did not act, and the window procedures
// hand every message to the control's own procedure.
#include "ui/engine/ui_kind_handlers.h"

INT_PTR UiPictureClick(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR UiInitCodeButton(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitTwoLineButton(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitTextField(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitNumberField(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitSpinBar(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitSlider(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitTrackbar(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiInitTabControl(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
INT_PTR UiFillDialogTree(SettingsContext*, DialogRecord*, ControlRecord*) { return 0; }
void UiUpdateLabel(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiInvalidateControl(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiUpdatePictureOption(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiUpdateTextField(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiUpdateNumberField(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiUpdateSpinBar(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiUpdateSlider(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiUpdatePictureSlider(SettingsContext*, DialogRecord*, ControlRecord*) {}
void UiUpdateTrackbar(SettingsContext*, DialogRecord*, ControlRecord*) {}
INT_PTR UiButtonCommand(SettingsContext*, DialogRecord*, ControlRecord*, WPARAM, LPARAM) { return 0; }
INT_PTR UiTextFieldCommand(SettingsContext*, DialogRecord*, ControlRecord*, WPARAM, LPARAM) { return 0; }
INT_PTR UiNumberFieldCommand(SettingsContext*, DialogRecord*, ControlRecord*, WPARAM, LPARAM) { return 0; }
INT_PTR UiButtonMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR UiNumberFieldMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR UiSpinBarMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR UiSliderMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR UiTrackbarMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR UiTabMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
INT_PTR UiIgnoreMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }

LRESULT CALLBACK UiItemWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!control) return 0;
    auto saved = reinterpret_cast<WNDPROC>(control->savedProc);
    return saved ? CallWindowProcW(saved, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK UiButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!GetWindowLongPtrW(window, GWLP_USERDATA)) return 0;
    return UiItemWindowProc(window, message, wParam, lParam);
}
