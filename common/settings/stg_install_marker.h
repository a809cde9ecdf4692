// The batch install's hand-over marker "DrvInstSet" in the printer's section of the
// system "VDLX.ini": the interface module's batch install sets it, and the next
// kind-0 context of the printer hands the job-control values over and clears it.
#pragma once

#include "common/settings/settings.h"

// The system folder's "VDLX.ini", kept in the context's state; empty when the path
// cannot be had.
LPCWSTR InstGetSystemIniPath(SettingsContext* ctx);
// Into buffer of at least 260 characters; nothing is done for a smaller one. The buffer
// (emptied when the path does not fit), or null.
LPWSTR InstBuildSystemIniPath(LPWSTR buffer, DWORD size);
// 1 when the key is present and not 0.
int InstGetDrvInstSet(LPCWSTR iniPath, LPCWSTR section);
// The key as a decimal number. 1 when written.
int InstSetDrvInstSet(LPCWSTR iniPath, LPCWSTR section, DWORD value);
// Printer data of the job-control secrets (job password, stored password,
// authentication password, network key) deleted; the hand-over is their only use there.
void InstDeleteHandedOverSecrets(SettingsContext* ctx);
