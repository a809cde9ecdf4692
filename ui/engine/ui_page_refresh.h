// Change propagation and the page refresh: applying a control's change, the conflict
// messages, the commands run after a change, the item change marks and the
// re-initialisation of fixed lists of controls.
#pragma once

#include "common/settings/settings.h"

// 1 when the change was refused and taken back, else 0. With set the value is first
// written into the control's setting.
int UiApplyControlChange(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, uint64_t value, int set);
// The message-box result of a conflict entry's message, 0 when there is none.
int UiShowConflictMessage(SettingsContext* ctx, const void* conflictEntry, HWND owner);
// 1 when a follow-up dialog was opened, else 0.
int UiNotifyNodeChange(SettingsContext* ctx, DialogRecord* page, const void* node, int16_t commandCode);
// The command run after a change (the module's body of UiRunItemCommand, which the
// common library calls too): 1, 3, 4 the paper dependents; 2 raises change bit
// 0x10000000; any other code goes to the feature modules.
void UiItemCommandService(SettingsContext* ctx, WORD command);
// Shows and hides the page's controls as the model's conditions say and shows the
// current settings; nothing while the page waits for its layout or a refresh runs.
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
