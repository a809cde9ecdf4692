// The handlers of the item kinds and the window procedures installed on bound controls.
// A handler that does not act on its control answers 0 (not handled) or does nothing;
// the item window procedure itself is ui_item_window.cpp's.
#pragma once

#include "common/settings/settings.h"

// OnClick slots.
INT_PTR UiPictureClick(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UiCheckBoxClick(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UiRadioClick(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
// OnInit slots.
INT_PTR UiInitCodeButton(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// Answers 0 without reading an argument, so the button keeps the caption and look its dialog
// template gave it.
INT_PTR UiInitTwoLineButton(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
INT_PTR UiFillListBox(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
INT_PTR UiFillComboBox(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
INT_PTR UiFillOwnerDrawnList(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
INT_PTR UiFillPresetList(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// Puts neither text nor a length limit into the field: the body only answers 0 and the edit
// control stays as the template created it.
INT_PTR UiInitTextField(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// The maxText of UiNumericSpec leaves out the unit, so a text limit taken from it alone has no
// room for one: 4 characters hold "12.5" but nothing after it.
INT_PTR UiInitNumberField(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// UiGetNumericSpec leaves the format untouched when it answers 0, so minimum and maximum may be
// used for a range only after an answer of 1.
INT_PTR UiInitSpinBar(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// A reversed slider shows its setting mirrored within the range, minimum + maximum - value: from 1
// to 5, a setting of 2 stands at position 4.
INT_PTR UiInitSlider(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
INT_PTR UiInitTrackbar(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// Adds no tabs and answers 0.
INT_PTR UiInitTabControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// Inserts nothing in spite of its name; it answers 0 and leaves the tree as it was.
INT_PTR UiFillDialogTree(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// OnUpdate slots.
void UiUpdateLabel(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiInvalidateControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiUpdatePictureOption(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiUpdateCheckBox(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiUpdateRadio(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiSelectListByValue(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiSelectComboByValue(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiUpdateOwnerDrawnCombo(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// Empty body: a changed setting does not reach the field's text through this slot.
void UiUpdateTextField(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// The setting holds the shown number times the scale, so it has to be divided before display: 25
// at scale 10 reads "2.5", with the unit string after it when there is one.
void UiUpdateNumberField(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiUpdateSpinBar(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// The scroll position has to come from UiSliderShownValue, not from the raw setting, or a reversed
// slider would jump to the opposite side.
void UiUpdateSlider(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiUpdatePictureSlider(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiUpdateTrackbar(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// OnCommand slots.
INT_PTR UiButtonCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
// The command slots get no message number, unlike the click and message slots, so a handler cannot
// be moved between them without a change of signature.
INT_PTR UiCheckBoxCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
INT_PTR UiRadioCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
INT_PTR UiListCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
INT_PTR UiComboCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
INT_PTR UiPresetListCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
// Answers 0 to every notification, a text change or loss of focus included, so typed text is not
// stored by this slot.
INT_PTR UiTextFieldCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
// UiParseNumber drops surplus decimals, so "2.57" at scale 10 gives 25, and it gives 0 for a text
// without digits: an empty field and a typed zero look alike and need a separate test where that
// matters.
INT_PTR UiNumberFieldCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM lParam);
// OnMessage slots.
INT_PTR UiButtonMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UiOwnerDrawnListMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UiDrawComboItem(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UiCheckListMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UiPresetListMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
// UiIsNumericChar accepts digits, the display language's separator and backspace, but no minus
// sign.
INT_PTR UiNumberFieldMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UiSpinBarMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
// A position read from a reversed slider must be mirrored again before it is stored; mirroring
// twice gives the setting back, as 2 becomes 4 and then 2 in a range from 1 to 5.
INT_PTR UiSliderMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UiTrackbarMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
// Answers 0 to every message and changes nothing.
INT_PTR UiTabMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);
// A handler with no effect for a kind that needs its message slot filled; it reads none of its
// arguments.
INT_PTR UiIgnoreMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam, LPARAM lParam);

// The procedure of every bound control but the owner-drawn buttons: the control record
// is the window's user data; without one the message is swallowed (0). Messages it
// does not consume go to the control's own procedure.
LRESULT CALLBACK UiItemWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The owner-drawn buttons' procedure: 0 while the window carries no control, else the
// item window procedure.
LRESULT CALLBACK UiButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
