// What the model's conditions say about a control: whether it is greyed, whether its
// state needs a refresh, whether an administrator lock applies; and the two steps that
// carry out a conflict rule's choice after the user has answered its message. The
// hide test and the window lookups are in ui_control_lookup.h.
#pragma once

#include "common/settings/settings.h"
#include "ui/engine/ui_control_lookup.h"

// Event 3 offers a module the question first; its answer keeps the enabled state last
// applied. Otherwise the node's second-kind program (option 0, then for a list node the
// option named by the control id). The control's state word is left as it was.
int UiGetControlGreyState(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control);
// 1 when the control's enabled state (bits 2-3), respectively its shown state (bits
// 0-1), needs a refresh: the condition answers otherwise than the stored bits, or a
// program of that kind on the node refers to an item changed since the last refresh.
int UiControlGreyStateChanged(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control);
int UiControlShownStateChanged(SettingsContext* ctx, ControlRecord* control);
// 1 when the program refers to an item whose change mark is 1; 0 for a null program.
int UiProgramUsesChangedItem(SettingsContext* ctx, const ConditionOp* program);
// 1 when an administrator lock applies to the control: the lock program of its option
// or of its node, or without lock programs its lock item's value. A control without a
// lock note id is never locked.
int UiIsControlLocked(SettingsContext* ctx, ControlRecord* control);
// The node's lock program (option 0) or that of the option's entry; 0 without either.
int UiIsNodeLocked(const BYTE* node, SHORT optionValue, SettingsContext* ctx);
int UiIsRuleLocked(const BYTE* rule, SHORT optionValue, SettingsContext* ctx);
// The first conflict entry of the list whose condition holds, or null.
const BYTE* UiFindTrueRule(const BYTE* firstEntry, SettingsContext* ctx);
// Runs the action list of the entry's choice whose answer is the key and, when the
// choice names an open dialog, puts the focus on its control. Answers the action
// list's answer (a follow-up dialog id or 0); 0 when no choice has the key.
WORD UiRunConflictChoice(const BYTE* entry, SHORT key, SettingsContext* ctx);
WORD UiRunConflictChoiceForNode(const BYTE* node, const BYTE* entry, SHORT key, SettingsContext* ctx);
