// Feature module 2 of the interface module: the user quality settings of page 1006,
// the user colour sheet (pages 1021, 1038 and 4010) whose controls follow the object
// the colour adjustments are made for, the save dialog 1033 of a user setting and the
// density dialog 4024.
#pragma once

#include "common/settings/settings.h"

// Feature module 2's dialog hook: 1 when the message was consumed.
int DlgColorModuleHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM lParam, void* storage);
// Feature module 2's command handler (commands 100-124, 308, 310, 311 and 325): 1 when
// the command was its own.
int DlgColorModuleCommand(SettingsContext* ctx, WORD command, void* storage);
// The controls of page 1006: the user-setting box 2133, the list of user settings 2134
// and the save button 2136; 1 when the message was consumed.
int DlgPrintQualityPageHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                            WPARAM wParam, LPARAM lParam);
