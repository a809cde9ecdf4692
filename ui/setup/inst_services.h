// The printer set-up services that the interface module calls: install state, printer
// initialisation, the output DEVMODE of a sheet or a silent DEVMODE request and the
// commit of a sheet's settings, printer renames and the served printer's files.
#pragma once

#include "common/settings/settings.h"

// The information types whose items are emptied before a DEVMODE leaves: every type
// but the device language, the driver version and the display language.
#define INST_JOB_INFO_MASK 14495u

// 1: the printer is set up.
int InstCheckInstallState(HANDLE printer);
// An output DEVMODE given with event type 0 or 5 receives the DEVMODE of freshly built
// default settings (STG_DEVMODE_SIZE bytes). 1, or 0 when no context can be opened.
BOOL InstInitializePrinter(HANDLE printer, void* devmode, DWORD eventType);
// By the caller's DEVMODE mode word (DM_UPDATE, DM_COPY): with DM_COPY the capability
// block is rebuilt; the job-control items are emptied; the context's DEVMODE is merged
// into the caller's output DEVMODE with its collate fields set by the model and
// item 61; with DM_UPDATE alone the context's own collate fields follow too. 1.
int InstWriteOutputDevmode(SettingsContext* ctx);
// The sheet's settings written back: the output DEVMODE. Its result.
int InstCommitPrinterSettings(SettingsContext* ctx);
// 1 when a rename of the printer was handled; 0: none to handle.
int InstHandlePrinterRename(SettingsContext* ctx);
// 1 when the served printer's files were synchronised; 0: nothing to synchronise.
int RcfSyncServerFiles(SettingsContext* ctx);
// The items of the masked job-control information types emptied (item 232 := 0).
void JcClearInfoItems(SettingsContext* ctx, DWORD mask);
