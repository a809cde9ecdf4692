// Steps of the printer set-up whose own work is done elsewhere in the set-up; each
// answers as a printer without that configuration would.
#include "common/persist/jc_bridge.h"
#include "ui/setup/inst_services.h"

int InstApplyModelIniFolderSettings(HANDLE, LPCWSTR, SettingsContext*) { return 1; }

int InstApplySystemIniFolderSettings(HANDLE, LPCWSTR) { return 1; }

int InstSystemIniHasBatchKeys(SettingsContext* ctx) { return InstSystemIniHasSection(CmnGetPrinterName(ctx)); }

int InstApplyBatchDefaults(SettingsContext*) { return 0; }

int InstApplyBatchSettingsFile(DWORD, SettingsContext*, DWORD) { return 0; }

int InstApplyDefaultPackage(DWORD, int32_t, SettingsContext*) { return 1; }

