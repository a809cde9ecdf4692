// The printer set-up services that the interface module calls: install state, printer
// initialisation, the output DEVMODE of a sheet or a silent DEVMODE request and the
// commit of a sheet's settings, printer renames, batch-install markers, settings
// packages, the printer's own values in printer data and the registry, the device
// query, the job-control session, the background-pattern page, the served printer's
// files and DEVMODE, and the user-code provider.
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

// ---- Install state and installed files ----

int InstUpdateInstallState(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* info);
int InstWriteInstallStamp(HANDLE printer, DWORD installType, DWORD stampMode);
// mode 0 from printer set-up, 1 from re-installations and the first DEVMODE conversion;
// the first context may be null.
int InstApplyPrinterInformation(HANDLE printer, SettingsContext* none, DWORD mode, SettingsContext* ctx);
int InstImportDefaultSettings(HANDLE printer, SettingsContext* ctx);
int InstInstallDefaultFiles(SettingsContext* ctx, DWORD flags);
int InstInstallDefaultPresets(SettingsContext* ctx, DWORD flags);
int InstRefreshPresets(SettingsContext* ctx, DWORD mode);
int InstReloadPrinterDefaultsMode3(SettingsContext* ctx);
// The context's DEVMODE and items brought in step by the mode, then
// InstWriteOutputAndSave. Always 1.
int InstRefreshAfterApply(SettingsContext* ctx, DWORD mode);
// InstRefreshAfterApply with mode 3.
int InstRefreshAfterApplyMode3(SettingsContext* ctx);
// The output DEVMODE written (InstWriteOutputDevmode), then every item of the
// printer-data classes saved. Always 1.
int InstWriteOutputAndSave(SettingsContext* ctx);
int InstSaveOptionItemsToDefaultFile(SettingsContext* ctx);
int InstSaveSettingsTemplate(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx);
void InstSecureSettingsFiles(SettingsContext* ctx);
int InstUpdateStatusDbEntry(SettingsContext* ctx);
int InstWriteDriverFileNames(HANDLE printer, SettingsContext* ctx);
// Items 10004 and 10005 from the default table in printer data.
int InstLoadDefaultFontTable(HANDLE printer, SettingsContext* ctx);
// section: the printer's section of "Vinsk.ini".
void InstLoadDisplayDefaults(LPCWSTR section, SettingsContext* ctx);
int InstWriteLockDefaultData(HANDLE printer, SettingsContext* ctx);
int InstWriteLockValues(HANDLE printer, SettingsContext* ctx);

// ---- Batch install ----

// Key "BatchInstallDone" := value as a decimal number. 1 when written.
int InstSetBatchInstallDone(LPCWSTR iniPath, LPCWSTR section, DWORD value);
// Printer data "BatchInstallDone" (4 bytes) reads and is not 0.
int InstIsBatchInstallDone(HANDLE printer);
// The system "VDLX.ini" exists and its section holds batch-install keys.
int InstSystemIniHasSection(LPCWSTR section);
// The same test on the model INI of the printer's driver folder.
int InstDriverIniHasSection(LPCWSTR section, HANDLE printer);
// The system "VDLX.ini" exists and the printer's section is not empty and holds
// batch-install keys.
int InstSystemIniHasPrinterSection(HANDLE printer);

// ---- Settings packages ----

// buffer: 260 characters, receives the path of the package's settings file.
int InstCreatePackageFolder(LPCWSTR path, LPWSTR buffer, SettingsContext* ctx);
int InstExportSettingsPackage(LPCWSTR path, LPCWSTR packagePath, SettingsContext* ctx);
// path: a file of the folder to delete.
int InstDeleteFolder(LPCWSTR path);
int InstDeletePackage(LPCWSTR path);
// One added to the six-character serial at serial, in place: "0"-"8" and "A"-"Y" become
// the next character, "9" becomes "A", "Z" becomes "0" and carries to the left; a carry
// out of the first character is dropped. Another character is left as it is and
// carries nothing.
void InstNextPackageSerial(LPWSTR serial);

// ---- The printer's own values ----

// Printer data "HelpFileName" into buffer (size in bytes); 0 for a null buffer, size 0
// or a value that cannot be read.
int InstGetHelpFileName(LPWSTR buffer, DWORD size, HANDLE printer);
// The file-name part (after the last "\") of the help file of the printer's driver
// information into buffer (size in characters, with the terminator); 0 when the
// information cannot be read, the path has no "\" or the name does not fit.
int InstGetDriverInfoFileName(LPWSTR buffer, DWORD size, SettingsContext* ctx);
// GetSystemWindowsDirectoryW into the buffer (size in characters). Always 1.
int InstGetWindowsFolder(LPWSTR buffer, UINT size);
// 1 when the process's main module is "explorer.exe" of the Windows folder.
int InstIsExplorerHost(void);
// 1 when the printer's PRINTER_INFO_2 carries a DEVMODE.
int InstHasPrinterDevmode(HANDLE printer);
// Printer data "Permission" (REG_DWORD, size bytes of data). 1 on success.
int InstWritePermission(HANDLE printer, const void* data, DWORD size);
// Printer data "VDLXPrinterName" := the printer's name. 1 on success.
int InstWritePrinterName(HANDLE printer);
// REG_SZ value of size bytes under HKLM "SOFTWARE\QUARN\VdlxDrv". 1 on success.
int InstWriteDrvRegistryValue(LPCWSTR valueName, LPCWSTR data, DWORD size);
// 1 when HKLM "Software\QUARN\VdlxDrvCustomSetup" value "SaveDeviceSetup" begins with
// the 16 bits 1 (the DWORD 1; the text "1" does not count).
int InstIsSaveDeviceSetup(SettingsContext* ctx);
// The lock byte of item 10418 ("qdmLock000InfoBit") or 10426 ("qdmLock001InfoBit")
// from printer data into out; 0 for any other item, a null out or a failed read.
int InstReadLockInfoBits(HANDLE printer, BYTE* out, WORD itemId);

// ---- Device query ----

int DevRefreshBidiState(SettingsContext* ctx, HWND owner);
int DevQueryDeviceWithWait(SettingsContext* ctx, HWND owner);
void DevApplyStoredDeviceValues(SettingsContext* ctx);
int DevIsBidiExFlagSet(SettingsContext* ctx);
int DevSetBidiExFlag(SettingsContext* ctx);
// The low 32 bits of the answer to event 17.
DWORD DevSendBidiEvent(SettingsContext* ctx, HWND owner);
void DevShowConnectWait(SettingsContext* ctx, HWND owner);

// ---- Job-control session ----

DWORD JcBeginSession(SettingsContext* ctx);
DWORD JcEndSession(SettingsContext* ctx);
DWORD JcReadItemsOnce(SettingsContext* ctx, DWORD mask);
DWORD JcSendEvent(SettingsContext* ctx, DWORD code);
DWORD JcSendLanguage(SettingsContext* ctx);
DWORD JcSyncUserCode(SettingsContext* ctx);
void JcPrepareDocument(HANDLE printer);

// ---- Background-pattern page, served printer, user code, capabilities ----

// 1 when the page was added.
int PlgAddBackgroundPage(SettingsContext* ctx);
void PlgUnloadBackgroundPage(SettingsContext* ctx);
// buffer: DmGetDevmodeSize bytes; serverType may be null.
int RcfFetchServerDevmode(SettingsContext* ctx, void* buffer, BYTE* serverType);
// The user-code provider is switched off in this system: 0, nothing changed.
int UcdRefreshProviderCode(SettingsContext* ctx);
// 1 when the PJL command of the item has at least one value that may be chosen now,
// the neutral "off" value left out.
int MdlHasVisibleCommandValue(SettingsContext* ctx, WORD itemId);
