// Feature module 9 of the interface module: the dispatcher of its dialog hook over the
// main pages, the device-settings, output-tray names, version, user-code,
// hidden-functions and disk-limit dialogs, the job type and authentication dialogs;
// its command handler and its event handler.
#pragma once

#include "common/settings/settings.h"
#include "ui/dialogs/dlg_authentication.h"
#include "ui/dialogs/dlg_job_type.h"
#include "ui/dialogs/dlg_summary.h"

// Bytes of the module's storage per context.
#define DLG_JOB_STORAGE 32

// Feature module 9's dialog hook: DlgHandleJobDialogs.
int DlgJobHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
               LPARAM lParam, void* storage);
// The refused-change message (WM_APP + 7) goes to the job type and authentication
// dialogs and is taken for every other; without a page nothing; then by dialog id.
int DlgHandleJobDialogs(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam, void* storage);
// Commands 250 (device query and job-control items), 324 (conflict resolution of the
// last control) and 901 (copies into the separation cycle) answer 1, others 0.
int DlgJobCommand(SettingsContext* ctx, WORD command, void* storage);
// Event 14 (the hidden gesture) opens the hidden-functions dialog when item 706 is 1;
// every other event is the common module 9's.
int DlgJobEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);
