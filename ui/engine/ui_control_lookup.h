// The windows of the dialog table's records and back, and whether the model's
// conditions hide a control.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

// Bits of a control record's run-time state: the hidden state the conditions gave it
// (any shown bit set: hidden) and its enabled state (any enabled bit set: greyed; a
// feature module that answers the grey query writes UI_CONTROL_DISABLED there).
enum UiControlState : uint16_t {
    UI_CONTROL_SHOWN_BITS = 0x0003,
    UI_CONTROL_DISABLED = 0x0004,
    UI_CONTROL_ENABLED_BITS = 0x000C,
};

// The control's window, null without a control.
inline HWND UiControlWindow(const ControlRecord* control) {
    return control ? static_cast<HWND>(control->window) : nullptr;
}
// The window of the dialog or page, null without a dialog or while it is not open.
inline HWND UiDialogWindow(const DialogRecord* dialog) { return dialog ? static_cast<HWND>(dialog->page) : nullptr; }

// The dialog record whose window is the one given, or null.
DialogRecord* UiFindPageByWindow(SettingsContext* ctx, HWND window);
// The control record whose window is the one given, in the dialog or, without one, in
// every dialog in table order; null when none.
ControlRecord* UiFindControlByWindow(SettingsContext* ctx, DialogRecord* dialog, HWND window);
// Non-zero when the conditions hide the control: the node's disable program, and for a
// list node the program of the option named by the control id. No node: 0; control
// 2478 only asks whether there is a node.
int UiIsNodeRestricted(SettingsContext* ctx, const void* node, WORD controlId);
