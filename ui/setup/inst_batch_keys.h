// The batch-install keys and markers that the set-up's steps test and apply.
#pragma once

#include "common/settings/settings.h"

int InstApplyModelIniFolderSettings(HANDLE printer, LPCWSTR section, SettingsContext* ctx);
int InstApplySystemIniFolderSettings(HANDLE printer, LPCWSTR section);
// The context's printer has batch-install keys in the system "VDLX.ini".
int InstSystemIniHasBatchKeys(SettingsContext* ctx);
int InstApplyBatchDefaults(SettingsContext* ctx);
int InstApplyBatchSettingsFile(DWORD flags, SettingsContext* ctx, DWORD renewal);
int InstApplyDefaultPackage(DWORD flags, int32_t eventType, SettingsContext* ctx);
// The section of the driver-folder marker: "BatchInstallDone".
LPCWSTR InstGetBatchInstallSectionName(void);

// Key "BatchInstallDone" := value as a decimal number. 1 when written.
int InstSetBatchInstallDone(LPCWSTR iniPath, LPCWSTR section, DWORD value);
// Printer data "BatchInstallDone" (4 bytes) reads and is not 0.
int InstIsBatchInstallDone(HANDLE printer);
// Printer data "VDLXSetupDone" (REG_DWORD): 0 from the first step of a local printer's
// set-up on, 1 once its last step is done, so that a set-up ended half way is found
// unfinished; a printer set up before the value existed has none. 1 when written.
int InstWriteSetupDone(HANDLE printer, DWORD done);
// How far a local printer's set-up came: done (or set up before the value existed),
// begun and not run to its end (the value reads 0), or never begun (neither the value
// nor the printer data "VDLXPrinterName" that every set-up writes).
enum InstSetupState { INST_SETUP_DONE = 1, INST_SETUP_UNFINISHED = 0, INST_SETUP_NEVER = -1 };
int InstGetSetupState(HANDLE printer);
// The value removed: a set-up that could not begin leaves the printer as it was.
int InstClearSetupDone(HANDLE printer);
// The system "VDLX.ini" exists and its section holds batch-install keys.
int InstSystemIniHasSection(LPCWSTR section);
// The same test on the model INI of the printer's driver folder.
int InstDriverIniHasSection(LPCWSTR section, HANDLE printer);
// The system "VDLX.ini" exists and the printer's section is not empty and holds
// batch-install keys.
int InstSystemIniHasPrinterSection(HANDLE printer);
