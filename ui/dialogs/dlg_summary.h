// The settings summary: the read-only text of current settings that the maintenance
// dialog (2148), the status dialog (2248), the limitation status dialog (3164) and the
// version dialog (3086) show, rebuilt whenever the control is painted; and feature
// module 7's dialog hook, which serves the status dialog.
#pragma once

#include "common/settings/settings.h"

// Room of a summary text, and of any other control's text, in characters.
constexpr int DLG_SUMMARY_CCH = 10240;
constexpr int DLG_PLAIN_TEXT_CCH = 1025;

// Builds the control's text and sets it when it differs from the present one. A control
// whose record carries a summary list gets the shown rows of the list; any other gets
// its bound setting's text (or keeps its own) with each backslash-n turned into a line
// break when it is multi-line. Nothing happens without a control or its window, and
// nothing changes when the buffers cannot be had.
void DlgBuildSummaryText(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control);
// The status list 2248 gets its summary on WM_PAINT; always 0, so that the control
// paints as usual.
int DlgStatusPaintHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                       WPARAM wParam);
// Feature module 7's dialog hook: the status dialog 1020 goes to DlgStatusPaintHook,
// every other dialog answers 0.
int DlgStatusDialogHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam, void* storage);
