// Change propagation and the page refresh: applying a control's change, the conflict
// messages, the commands run after a change, the item change marks and the
// re-initialisation of fixed lists of controls.
#pragma once

#include "common/settings/settings.h"

// 1 when the change was refused and taken back, else 0. With set the value is first
// written into the control's setting; without it the setting already holds the new
// value and a refusal only runs the resolution. A numeric edit (kind 63) defers its
// conflict message: the page gets WM_APP+1 and the answer counts when the user gives it.
int UiApplyControlChange(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, uint64_t value, int set);
// UiApplyControlChange with set = 1, for the item kinds.
int UiApplyControlValue(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, uint64_t value);
// The message-box result of a conflict entry's message, 0 when no message has its key.
int UiShowConflictMessage(SettingsContext* ctx, const void* conflictEntry, HWND owner);
// Shows the node's conflict and carries out the answer; a follow-up dialog it names is
// opened. The answer, 0 without a conflict (or without a page, whose window owns the box).
int UiResolveNodeConflict(SettingsContext* ctx, DialogRecord* page, const void* node);
// 1 when a follow-up dialog was opened, else 0. Nothing while the node's follow-up
// dialog has been opened and neither apply, reset nor a closing command came since.
int UiNotifyNodeChange(SettingsContext* ctx, DialogRecord* page, const void* node, int16_t commandCode);
// The numeric edit takes the focus: its setting's value is kept as the one a refused
// change goes back to.
void UiNoteEditStart(SettingsContext* ctx, ControlRecord* control);
// The deferred conflict message of a numeric edit (WM_APP+1: wParam the control id in
// bits 0-15 and the value held when the edit took the focus in bits 32-63, lParam the
// conflict entry): the user's answer accepts the change or refuses it, writing the
// kept value back. 1 when refused.
int UiAnswerDeferredConflict(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const void* entry,
                             WPARAM wParam);
// The settings as the sheet's OK keeps them: the validation and the rule pass of a
// DEVMODE's merge run on them, again until a pass changes nothing, so that what a rule
// of another setting changes at the merge shows on the open page at once. Only the
// items whose values changed are marked.
void UiSettleSettings(SettingsContext* ctx);
// The command run after a change (the module's body of UiRunItemCommand, which the
// common library calls too): 1, 3, 4 the paper dependents; 2 raises change bit
// 0x10000000; any other code goes to the feature modules.
void UiItemCommandService(SettingsContext* ctx, WORD command);
// Brings every control of the page in line with the settings and the model's
// conditions: refills, shows or hides, enables or greys, puts the lock note beside a
// locked or disabled control, shows the values, and moves the focus off a control that
// became disabled. full treats every item as changed. Nothing while the page waits for
// its layout or a refresh runs.
void UiRefreshPage(SettingsContext* ctx, DialogRecord* page, int full);
// 1 when any item carries a change mark; the marks of every item cleared.
int UiAnyItemChanged(SettingsContext* ctx);
void UiClearItemMarks(SettingsContext* ctx);

// A row of controls to re-initialise; a row with dialog 0 ends a list.
struct UiControlRow {
    WORD dialog;
    WORD control;
};
// Re-initialises every listed control whose dialog is open.
void UiReinitControls(SettingsContext* ctx, const UiControlRow* rows);
void UiRefreshInputTrayLists(SettingsContext* ctx);
void UiRefreshPaperSizeLists(SettingsContext* ctx);
void UiRefreshOutputTrayLists(SettingsContext* ctx);
void UiRefreshOrientationPictureLists(SettingsContext* ctx);
// The preset lists fall back to the first preset when theirs is gone, then every
// preset selector is re-initialised.
void UiRefreshPresetSelectors(SettingsContext* ctx);
// While a watermark is selected, the stamp list of page 1003 is emptied and filled anew.
void UiRefreshStampList(SettingsContext* ctx);
