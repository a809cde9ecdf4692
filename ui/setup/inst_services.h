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
// Sets the printer up for an event type: 0 a driver-default request of a printer not
// set up yet, 1 INITIALIZE (or a conversion to another major layout), 2 an added
// connection, 5 a conversion while batch-install keys exist (as 0, the printer data
// loaded), 6 a per-user renewal (as 1), 7 a shared settings INI without its batch
// marker (as 2). Every step runs in order; a failed step leaves its values as they were.
// For 0 and 5 an output DEVMODE receives the context's DEVMODE (DmGetDevmodeSize
// bytes); other types leave it untouched. 1, or 0 when no context can be opened
// (nothing is then done).
BOOL InstInitializePrinter(HANDLE printer, void* devmode, DWORD eventType);
// By the caller's DEVMODE mode word (DM_UPDATE, DM_COPY): with DM_COPY the capability
// block is rebuilt; the job-control items are emptied; the context's DEVMODE is merged
// into the caller's output DEVMODE with its collate fields set by the model and
// item 61; with DM_UPDATE alone the context's own collate fields follow too. 1.
int InstWriteOutputDevmode(SettingsContext* ctx);
// The apply of a sheet: its settings saved (InstSaveDeviceSheet), taken as the new
// baseline of the printer-data saver, the job-control items read once; with a common
// property-sheet callback the device sheet tells the spooler the printer changed
// (SetPrinterW level 7, DSPRINT_UPDATE) and reports CPSUI_OK, another sheet reports
// it when the caller asked for DM_UPDATE or DM_COPY. The save's result.
int InstCommitPrinterSettings(SettingsContext* ctx);
// The device sheet: the network key (with user authentication), the presets, then
// InstReloadPrinterDefaultsMode3. Another sheet: the job-control items written and the
// user code read back in a session, then InstRefreshAfterApply with mode 4. 1.
int InstSaveDeviceSheet(SettingsContext* ctx);
// The network key handed to job control in a session of its own; without a key typed
// the item, the text buffer and the advanced dialog's key box are emptied and the
// empty key sent. The secure mode goes off with the authentication mode.
void InstSaveNetworkKey(SettingsContext* ctx);
// The context's DEVMODE and items brought in step by the mode, then the printer-data
// items and the font lists that changed saved. Always 1.
int InstReloadPrinterDefaults(SettingsContext* ctx, DWORD mode);
// 1 when a rename of the printer was handled; 0: none to handle.
int InstHandlePrinterRename(SettingsContext* ctx);
// 1 when the served printer's files were synchronised; 0: nothing to synchronise.
int RcfSyncServerFiles(SettingsContext* ctx);
// The items of the masked job-control information types emptied (item 232 := 0).
void JcClearInfoItems(SettingsContext* ctx, DWORD mask);

// ---- Install state and installed files ----

int InstUpdateInstallState(HANDLE printer, DWORD flags, const PRINTER_INFO_2W* info);
int InstWriteInstallStamp(HANDLE printer, DWORD installType, DWORD stampMode);
// InstReloadPrinterDefaults with mode 3.
int InstReloadPrinterDefaultsMode3(SettingsContext* ctx);
// The context's DEVMODE and items brought in step by the mode, then
// InstWriteOutputAndSave. Always 1.
int InstRefreshAfterApply(SettingsContext* ctx, DWORD mode);
// InstRefreshAfterApply with mode 3.
int InstRefreshAfterApplyMode3(SettingsContext* ctx);
// The output DEVMODE written (InstWriteOutputDevmode), then every item of the
// printer-data classes saved. Always 1.
int InstWriteOutputAndSave(SettingsContext* ctx);

// ---- Default files, presets and qualities ----
// Lists are read from the model INI's, a list file's and the settings INI's sections
// as named: the display-language code, or the printer's name for the settings INI.

// The combined default files split, the model INI's files copied into place, then the
// presets and qualities of its "DefaultQst" imported with flags | 2. Non-zero; 0 only
// when its path buffers cannot be had.
int InstInstallDefaultFiles(SettingsContext* ctx, DWORD flags);
// "Installfiles1".."NumInstallfiles" copied from the driver folder to where each names
// ("%windir%", "%sysdir%", "..", "." or a bare name), when missing or of another
// time. A name that leaves the folder its form names (a drive, a server path, ".."
// behind the form) is skipped. Always 1.
int InstInstallFileList(LPCWSTR listFile, LPCWSTR section, SettingsContext* ctx);
// The quality files "Defqualityfiles1".."NumDefqualityfiles" of the list file by the
// import flags (PRS_IMPORT_*: 1 added to the quality list, 2 copied into the settings
// folder under their "qsr" name, 0x10 rule sections copied, 0x20 the copy deleted,
// 0x100 retried and marked "DrvInstQualityDone", 0x1000 an existing copy kept). 1 when
// done or nothing to do; 0 when the settings INI path is not absolute or memory is short.
int InstImportDefaultQualities(LPCWSTR listFile, LPCWSTR section, DWORD flags, SettingsContext* ctx);
// One entry appended to the quality list ("NoName" for a missing name); the index is
// not read: the entry goes behind "QualityCount". 1 when the count was written.
int InstAppendQualityEntry(LPCWSTR settingsIni, LPCWSTR target, LPCWSTR name, DWORD index, SettingsContext* ctx);
int InstResetQualityCount(SettingsContext* ctx);
// "qualityname" of the file's section into buffer (260 characters; emptied when
// missing). 1 when there is a name.
int InstReadQualityName(LPCWSTR file, LPCWSTR section, LPWSTR buffer);
// The existing presets that still apply kept, the driver's default presets added.
// With a non-zero low byte of flags, dropping presets is asked first (message 10017):
// Cancel keeps the list as it is (0). 0 also when there is no default list.
int InstInstallDefaultPresets(SettingsContext* ctx, DWORD flags);
// The preset refresh of a sheet's start, once per printer ("PresetRefresh"): type 0
// asks through the options dialog (not on a terminal server), type 1 installs, type 2
// tells and installs (not on a terminal server, nor once "PackInstallDone" is 1). 1.
int InstRefreshPresets(SettingsContext* ctx, DWORD type);
// The printer-option items written into the model's default settings file. 1 (0 when
// memory is short).
int InstSaveOptionItemsToDefaultFile(SettingsContext* ctx);
// The settings template "Zanth.txt" of the settings folder (path: the fallback) read or
// written with flags | 0x802; a plain transfer (no flag but 0x8002) runs under the
// driver's name. The transfer's result.
int InstSaveSettingsTemplate(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx);
int InstTransferSettingsTemplate(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx);

// ---- Seeding from the model INI and repair of user lists ----
// The model INI of the driver folder, the settings INI of the settings folder; the
// display-language section.

// InstSeedFromModelIni; the first context is not read. Mode 0 from printer set-up,
// 1 from re-installations and the first DEVMODE conversion. 1, 0 when memory is short.
int InstApplyPrinterInformation(HANDLE printer, SettingsContext* none, DWORD mode, SettingsContext* ctx);
// Mode 0 the user lists seeded, mode 1 only "QstVersion" copied; then the printer
// information and the default file's paper sizes.
int InstSeedFromModelIni(HANDLE printer, DWORD mode, SettingsContext* ctx);
// 1 when the settings INI's "QstVersion" is missing (missing := 1) or of another major
// version than the driver's settings files; 0 when the majors agree.
int InstSettingsVersionDiffers(LPCWSTR settingsIni, LPCWSTR modelIni, DWORD* missing, SettingsContext* ctx);
// A new settings INI or one of another major version takes the model's paper sizes,
// stamps and switches (event 15 with state 0); a current one keeps its lists (event 15
// with state 1). 0 when the printer name or the language code is missing.
int InstSeedUserLists(LPCWSTR settingsIni, LPCWSTR modelIni, SettingsContext* ctx);
int InstCopySettingsVersion(LPCWSTR settingsIni, LPCWSTR modelIni, SettingsContext* ctx);
// The paper sizes of the model's default settings file into the settings INI, then the
// driver-folder marker into the model INI (its time kept). 0 when there is no default
// file.
int InstCopyDefaultFreeSizes(LPCWSTR settingsIni, LPCWSTR modelIni, SettingsContext* ctx);
// A user paper size without width, length, tray or orientation makes the list the
// model's ten (or none); a stamp list that is empty or has a stamp lacking a value of
// its kind is rebuilt from the model's stamps. The settings are as before afterwards.
// 1, or 0 when a path, the printer name or the language code is missing.
int InstRepairUserLists(SettingsContext* ctx);

// ---- Steps of the set-up that other parts of the set-up answer ----

int InstApplyModelIniFolderSettings(HANDLE printer, LPCWSTR section, SettingsContext* ctx);
int InstApplySystemIniFolderSettings(HANDLE printer, LPCWSTR section);
// The context's printer has batch-install keys in the system "VDLX.ini".
int InstSystemIniHasBatchKeys(SettingsContext* ctx);
int InstApplyBatchDefaults(SettingsContext* ctx);
int InstApplyBatchSettingsFile(DWORD flags, SettingsContext* ctx, DWORD renewal);
int InstApplyDefaultPackage(DWORD flags, int32_t eventType, SettingsContext* ctx);
// The section of the driver-folder marker: "BatchInstallDone".
LPCWSTR InstGetBatchInstallSectionName(void);
// Event 0x30001: the user code no longer counts as the provider's. 0.
DWORD JcResetUserCodeSource(SettingsContext* ctx);
// Event 1024 in the open session: empty values sent for the masked types.
DWORD JcClearItems(SettingsContext* ctx, DWORD mask);
// Printer data "BidiExFlag" (4 bytes, REG_BINARY). 1 when written.
int DevWriteBidiExFlag(HANDLE printer, DWORD value, SettingsContext* ctx);
int RcfRefresh(SettingsContext* ctx);
int RcfRefreshLegacy(SettingsContext* ctx);
int RcfClearServerInformation(SettingsContext* ctx);

// ---- Install-time display defaults and install keys ----
// section: the printer's section of "Vinsk.ini" in the settings folder (null: the
// context's printer name).

// An installer's values taken over once (item 10002, item 10003 and the private
// log-code byte), else the locale defaults; then the UI resources' language, the model's
// paper and the display items (169, 170, 171, 172, 8). What was decided is written back.
void InstLoadDisplayDefaults(LPCWSTR section, SettingsContext* ctx);
// 1 when "Vinsk.ini" exists, its "VdlxInstDone" reads 0 and "DispLang" is there: the
// install values read and "VdlxInstDone" := "1". Otherwise 0.
int InstLoadInstallDefaults(LPCWSTR section, SettingsContext* ctx);
// The install values of the user's locale: its language (else the UI resources'), and
// for country codes beginning with 1, 2 or 5 Letter and inches with that digit as
// locale class, else A4, millimetres and class 0. Always 1.
int InstGetLocaleDefaults(LPCWSTR section, SettingsContext* ctx);
// The display items written as the installer's values ("VdlxInstDone" 0) and taken
// straight back. 1.
int InstWriteDisplayDefaults(LPCWSTR section, SettingsContext* ctx);
// Mode 0: the user code reset, then the current one (items 10002 and 10003) written
// as fixed; 1 when there was one. Mode 2: reset only, 1. Other modes: 0.
int InstWriteUserCodeDefaults(LPCWSTR section, DWORD mode, SettingsContext* ctx);
// The install keys in the printer's section of the settings INI. Mode 1: "DefaultQst"
// := file. Modes 0 and 2: the merge and preview keys from the model INI's display-language
// section (mode 2 only where the settings INI reads empty) and "PresetRefresh"
// ("1" in mode 2, else whether printer data "PresetRefresh" is non-zero); then every
// item saved. 0 when a path or the printer name is missing.
int InstWriteInstallKeys(SettingsContext* ctx, DWORD mode, LPCWSTR file);
// The per-user settings folder's "QMP" and "PREVIEW" as the printer's job-merge and
// preview folders in the per-user driver INI. 0 when a path or the name is unknown.
int InstWriteDefaultWorkFolders(HANDLE printer);
// A name without a drive ("X:") placed in the driver folder when the path fits in the
// buffer (size characters, at most 260). The buffer.
LPWSTR InstMakeDriverPath(LPWSTR buffer, DWORD size, SettingsContext* ctx);
// "%windir%", "%sysdir%", ".\" and "..\" expanded in place. The buffer.
LPWSTR InstExpandDriverPath(LPWSTR buffer, DWORD size, SettingsContext* ctx);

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
// A package: the list file ("lst") beside a saved settings file, and a folder below
// the common settings folder's "vdlx" folder named by the local time (14 digits) and
// the file's base name, holding the main file "Q<serial>1.qsb", a preset file
// "Q<serial><k>.qsd" per preset and a quality file "Q<serial + 1><k>.qsq" per quality
// (k: "0"-"9", then "A"-"Z").

// Presets or qualities a package holds at most.
#define INST_PACKAGE_INDEX_LIMIT 36
// Events by which the administrator-lock module takes the lock keys out of a package's
// preset and quality files; the parameter points to a pointer to the main file's path.
#define INST_EVENT_STRIP_PRESET_LOCKS 63
#define INST_EVENT_STRIP_QUALITY_LOCKS 64

// The package folder of the settings file at path made anew (the common folder with its
// rights and its "vdlx" folder first); buffer (260 characters) receives the main file's
// path. 1 when made; 0 with buffer empty otherwise, nothing made for the package. More
// presets or qualities than a package holds are refused with a message.
int InstCreatePackageFolder(LPCWSTR path, LPWSTR buffer, SettingsContext* ctx);
// The package's files written beside the main file that the caller saved the settings
// into (under the language section): the stamp keys into the settings file at path,
// the main file's lists, items and user lists, the preset and quality files, and last
// the list file. 1 when every step was done; 0 at the first that failed.
int InstExportSettingsPackage(LPCWSTR path, LPCWSTR packagePath, SettingsContext* ctx);
// path: a file of the folder to delete. 1 when some entry of the folder was handled
// and the folder was removed.
int InstDeleteFolder(LPCWSTR path);
// The package of the settings file at path: the folder its list file names, when that
// is a package folder of this base name directly below the common settings folder's
// "vdlx" folder, and the list file. Nothing without a package's list file. 1.
int InstDeletePackage(LPCWSTR path, SettingsContext* ctx);
// "DriverType", "QstFileOSVersion", "DriverVersion" and "DrvInst" in the file's section
// "ScenarioInstallData". 1 when written.
int InstWritePackageStamp(LPCWSTR file, SettingsContext* ctx);
// The combined default files that the model INI's default settings file names under
// "Deficonfiles0" and "Defqualityfiles0" split into the listed files. 0 only when memory
// is short.
int InstSplitDefaultFiles(SettingsContext* ctx);
// Seconds since 1 January 1970 of a local time, counted with 31 days in every month.
DWORD InstPackageClock(const SYSTEMTIME* time);
// The low six base-36 digits of number into out (7 characters).
void InstFormatPackageSerial(DWORD number, LPWSTR out);
// One added to (taken from) the six-character serial at serial, in place: "0"-"8" and
// "A"-"Y" become the next character, "9" becomes "A", "Z" becomes "0" and carries to
// the left (and back); a carry out of the first character is dropped. Another
// character is left as it is and carries nothing.
void InstNextPackageSerial(LPWSTR serial);
void InstPrevPackageSerial(LPWSTR serial);

// ---- Status database, expansion programs and the refresh of user lists ----

// The model (or each model of the "Models1", "Models2" ... sections) of the driver
// registered in the system folder's "hovik.ini". 1, or 0 when the model INI names no
// model for the driver.
int InstRegisterStatusDb(SettingsContext* ctx);
// 1 when "Models1" names a model for the driver: every model of the list registered.
int InstRegisterStatusDbList(SettingsContext* ctx);
// The registration run again when "hovik.ini" differs from what it would write. 1, or
// 0 when no model is named.
int InstUpdateStatusDbEntry(SettingsContext* ctx);
// 1 when the model INI has the "Models1" list (registered again when it differs).
int InstCheckStatusDbList(SettingsContext* ctx);
// "LoadDll32" and "Version32" of the model's section of the installer INI, and "LoadDll",
// "ResDll" and "Version" of the model's section of a status database file; the model is
// the one last read into the settings state. 0 when there is none.
int InstReadInstallerDllEntry(LPWSTR loadDll, DWORD loadDllCch, LPWSTR version, DWORD versionCch,
                              SettingsContext* ctx);
int InstReadStatusDbEntry(LPWSTR loadDll, DWORD loadDllCch, LPWSTR resDll, DWORD resDllCch, LPWSTR version,
                          DWORD versionCch, LPCWSTR iniPath, SettingsContext* ctx);
// A name without "\", "/", ":" or "..": a file of the folder it is looked for in.
BOOL InstIsBareFileName(LPCWSTR name);
// The time an expansion program may run before it is ended.
#define INST_EXPAND_TIME_LIMIT 60000u
// The model INI's "Expand File" programs run hidden from the driver folder, one after
// the other: "SystemDir%d" in the system folder, then "DriverDir%d" in the driver
// folder. Only a bare file name of a file in the driver folder runs; a program still
// running after the time limit is ended. 1 when every listed program ran to its end;
// 0 when one was refused, could not start or was ended, the last error telling why.
int InstRunExpandPrograms(SettingsContext* ctx);
int InstRunExpandProgramsWithin(SettingsContext* ctx, DWORD timeLimit);
// After an install: the printer's items and changed font lists (not for a served
// printer), the install keys (mode 2), then every preset file, quality entry, stamp
// entry and user paper size saved again. 1.
int InstRefreshUserLists(HANDLE printer, SettingsContext* ctx);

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
// Printer data "VDLXPrinterName" := the printer's name, "DriverName" := its driver's
// name (PRINTER_INFO_2, with terminator). 1 on success.
int InstWritePrinterName(HANDLE printer);
int InstWriteDriverName(HANDLE printer);
// Printer data "VDLXPrinterName" into buffer (522 bytes), or into the settings state's
// printer name when buffer is null. 1 when read; a value without its terminator is
// not taken.
int InstReadPrinterName(HANDLE printer, LPWSTR buffer, SettingsContext* ctx);
// Whether the interface module's item saver takes the item as a printer option.
int InstIsPrinterOptionItem(const ItemDescriptor* item);
// One item read from or written to printer data under the alternate name of its name
// record (the descriptor's own name is put back). 0 for a null descriptor, one without
// an alternate name, or a failed transfer.
int InstReadItemByAltName(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item);
int InstWriteItemByAltName(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item);
// "SPLUserModePrinterDriver" and "DriverIniFileName" from the model record (without
// terminator, each only when named), then "DriverGRFileName" and "DriverEDFileName".
// 1 when the first two were written; the last two do not count.
int InstWriteDriverFileNames(HANDLE printer, SettingsContext* ctx);
// The file-name part of the rendering module of the printer's driver information,
// as InstGetDriverInfoFileName does for the help file.
int InstGetRenderModuleFileName(LPWSTR buffer, DWORD size, SettingsContext* ctx);
// The same for the interface module.
int InstGetUiModuleFileName(LPWSTR buffer, DWORD size, SettingsContext* ctx);
// "DriverGRFileName" and "HelpFileName": those file-name parts, with terminator.
int InstWriteRenderModuleName(SettingsContext* ctx);
int InstWriteHelpFileName(SettingsContext* ctx);
// "DriverEDFileName" from the model INI's "DriversFileName" section (at most 25
// characters; empty when missing).
int InstWriteExtensionModuleName(SettingsContext* ctx);
// REG_SZ printer data of size bytes; 0 when an argument is null or 0.
int InstSetPrinterDataString(HANDLE printer, LPCWSTR data, DWORD size, LPCWSTR valueName);
// InstEnsureLogRegistry, then with writeFileName "LogFileName": the rendering
// module's name with its extension replaced by "log". 0 when that name is unknown.
int InstWriteLogSettings(int writeFileName, SettingsContext* ctx);
// HKLM "Software\QUARN\PrintLog": an empty or missing "LogFileDirectory" becomes
// "<Windows folder>\temp\PrintLog", a missing "MaxLogFileSize" the DWORD 64. 1.
int InstEnsureLogRegistry(SettingsContext* ctx);
// A value under an HKLM key (created when missing). 1 on success.
int InstWriteHklmValue(LPCWSTR keyPath, LPCWSTR valueName, const void* data, DWORD size, DWORD type);
// REG_SZ value of size bytes under HKLM "SOFTWARE\QUARN\VdlxDrv". 1 on success.
int InstWriteDrvRegistryValue(LPCWSTR valueName, LPCWSTR data, DWORD size);
// 1 when HKLM "Software\QUARN\VdlxDrvCustomSetup" value "SaveDeviceSetup" begins with
// the 16 bits 1 (the DWORD 1; the text "1" does not count).
int InstIsSaveDeviceSetup(SettingsContext* ctx);
// The lock byte of item 10418 ("qdmLock000InfoBit") or 10426 ("qdmLock001InfoBit")
// from printer data into out; 0 for any other item, a null out or a failed read.
int InstReadLockInfoBits(HANDLE printer, BYTE* out, WORD itemId);

// ---- Device query ----

// Orbek.ini speaks for a printer that is not served and has the key there (a value of
// 7 counts as absent); otherwise the printer data decides.

// The document sheet's opening: 1 without model support; the stored state taken (the
// support flag's result) or event 17 sent (its result).
int DevRefreshBidiState(SettingsContext* ctx, HWND owner);
// The versions queried behind the waiting dialog (message 7001): 1 on success or
// without model support, 0 on failure, when items 10271 and 10272 are emptied.
int DevQueryDeviceWithWait(SettingsContext* ctx, HWND owner);
// The device's default trays into items 125/127, 123, 408 and 1003 (and the settings
// INI's key of item 1003), unless DevIsBidiExFlagSet.
void DevApplyStoredDeviceValues(SettingsContext* ctx);
// 1 when "BidiExFlag" is on or the caller may not write printer data.
int DevIsBidiExFlagSet(SettingsContext* ctx);
int DevSetBidiExFlag(SettingsContext* ctx);
void DevSetItemUnlessBidiEx(WORD itemId, uint64_t value, SettingsContext* ctx);
// The low 32 bits of the answer to event 17.
DWORD DevSendBidiEvent(SettingsContext* ctx, HWND owner);
// The answer to event 65 (0 when no module answers).
DWORD DevAskFreshQuery(SettingsContext* ctx);
HWND DevShowQueryWait(SettingsContext* ctx, HWND owner);
void DevCloseQueryWait(HWND owner, HWND dialog);
// The device could not be reached: a warning box with message 7002.
void DevWarnDeviceUnreachable(SettingsContext* ctx, HWND owner);
// Printer-data "BidiFunc" (0 when it cannot be read) and "BidiExFlag" (0 likewise).
BYTE DevReadBidiFunc(HANDLE printer, SettingsContext* ctx);
DWORD DevReadBidiExFlag(HANDLE printer, SettingsContext* ctx);
int DevPrinterBidiExFlagOn(HANDLE printer, SettingsContext* ctx);
int DevIniHasBidiExFlag(SettingsContext* ctx);
int DevIniBidiExFlagOn(SettingsContext* ctx);

// ---- Job-control session ----

DWORD JcBeginSession(SettingsContext* ctx);
DWORD JcEndSession(SettingsContext* ctx);
DWORD JcReadItemsOnce(SettingsContext* ctx, DWORD mask);
// In the session the caller opened: the masked types read from the module into their
// items, or their items written to it. 0 without a session.
DWORD JcReadItems(SettingsContext* ctx, DWORD mask);
DWORD JcWriteItems(SettingsContext* ctx, DWORD mask);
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

// ---- Settings folders and their access rights ----
// Folder lookups answer the length of the path in characters, 0 on failure.

// On Windows 2000 and later the common settings folder, on older systems the
// system folder.
DWORD InstGetSettingsRoot(LPWSTR buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info);
// The common settings folder: a served printer's usable "_VDLXDirectoryClient",
// else a non-empty "_VDLXDirectory" of the driver's registry key, else "_vdlx" at
// the root of the system drive. Without info the printer's own information decides.
DWORD InstGetCommonFolderForInfo(LPWSTR buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info);
// "_vdlx" at the root of the system drive, wherever the common folder is.
DWORD InstGetSystemDriveFolder(LPWSTR buffer, DWORD size);
int InstEnsureCommonFolder(SettingsContext* ctx);
// The printer's common folder created (or kept), made hidden, owned by the
// administrators and opened to everyone. 0 when any of these steps failed.
int InstCreateCommonFolder(HANDLE printer);
// Removes "_vdlx" of the system drive with everything in it; a link there or inside
// goes as the link (CmnDeleteTree), its target untouched. The removal's result.
int InstRemoveSystemDriveFolder(HANDLE printer);
// Empties a folder: files deleted, sub-folders emptied and removed, links (the folder
// itself too) removed as links. 1 when it could be searched; single entries may stay.
int InstDeleteTree(LPCWSTR folder);
// Owner and open DACL on the settings folder and its files (Windows 2000 and
// later), or the open DACL on the settings folder's "Orbek.ini".
void InstSecureSettingsFiles(SettingsContext* ctx);
// The administrators owner, then the open DACL, on the folder and its files.
int InstSecureCommonFolder(HANDLE printer);
void InstSecureOrbekIniFile(SettingsContext* ctx);

// Flags of the rights steps: 1 the path alone; otherwise the regular files directly
// in the folder too (never a link, never a file with more than one name), with 2
// also its sub-folders, with 4 descending into them.
#define INST_SECURE_PATH_ONLY 1u
#define INST_SECURE_SUBFOLDERS 2u
#define INST_SECURE_DESCEND 4u
// The open DACL: one ACE for Everyone with modify rights (read, write, execute,
// delete), inherited by files and folders created later.
#define INST_OPEN_ACCESS 0x1301BFu
// 1 when every entry's rights were set; 0 when the rights cannot be built or a set
// failed. Each entry is secured through a handle opened on the entry itself: a link,
// wherever it is met (the path given included), and a file with more than one name
// are left as they are. The tree's descriptor is in absolute form.
int InstApplyOpenDacl(LPCWSTR path, DWORD flags);
int InstApplyAdminOwner(LPCWSTR path, DWORD flags);
int InstApplySecurityToTree(LPCWSTR folder, PSECURITY_DESCRIPTOR sd, DWORD flags, SECURITY_INFORMATION info);

// ---- Install file operations ----

// Deletes the files and links that a wildcard path matches (not descending, never
// behind a folder that is a link); 1 when at least one was deleted.
int InstDeleteMatchingFiles(LPCWSTR wildcard);
// The read-only attribute taken from a file. Always 1.
int InstClearReadOnly(LPCWSTR path);
// 1 when the folder was created or is there; 0 for a null path, a file of that
// name, a link there (left as it is, reported) or another error.
int InstCreateDirectory(LPCWSTR path);
int InstSyncDriverFile(LPCWSTR target, LPCWSTR source, int mode, SettingsContext* ctx, int flags);
// Copies source over target. Mode 1 copies only a missing target; other modes
// only when the last-write times differ. 1 copied (or the same path, or mode 1
// with a target already there); 0 for paths without a drive letter, a missing
// source, equal times (nothing copied) or a failed copy.
int InstCopyFileIfChanged(LPCWSTR target, LPCWSTR source, DWORD mode);
// An INI write (null value: a deletion) that leaves the file's last-write time as
// it was; a missing file is created. The result of the write.
int InstIniWriteKeepTime(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
// "PrinterInformation" "QUARNINFO" copied from one INI file to another. 1.
int InstCopyPrinterInfoKey(LPCWSTR sourceIni, LPCWSTR targetIni);

// ---- Font lists and substitution tables in printer data ----

// The device-font, option-font and substitution lists written from the model
// (InstWriteModelFontLists) or where they changed (InstWriteChangedFontLists). 1.
int InstWriteModelFontLists(HANDLE printer, SettingsContext* ctx);
int InstWriteChangedFontLists(HANDLE printer, SettingsContext* ctx);
// The settings items of class 2 saved, then the lists as above; 1 when both were.
int InstSaveItemsAndFontLists(HANDLE printer, SettingsContext* ctx);
int InstSaveItemsAndChangedFontLists(HANDLE printer, SettingsContext* ctx);
// The model's table written as the default table when the printer has none. 1, or
// the writer's result.
int InstWriteDefaultFontTable(HANDLE printer, SettingsContext* ctx);
// Items 10004 and 10005 replaced by the default table in printer data. 1; 0 when a
// non-empty default table could not be read (the items are then 0).
int InstLoadDefaultFontTable(HANDLE printer, SettingsContext* ctx);

// ---- Administrator lock data in printer data ----

// The current value of every locked setting as its 4-byte lock value (tray, media,
// print method, colour, N-up kind and type, duplex). 0 at the first failed write;
// what was written before stays.
int InstWriteLockValues(HANDLE printer, SettingsContext* ctx);
// "LockDefaultData": the context's defaults block (a DriverDevmode image) written or
// read. 0 without that block or when the spooler call fails.
int InstWriteLockDefaultData(HANDLE printer, SettingsContext* ctx);
int InstReadLockDefaultData(HANDLE printer, SettingsContext* ctx);
// "AuthenticationMode" (4 bytes) into buffer. 1 when read.
int InstReadAuthenticationMode(HANDLE printer, void* buffer);
