// The printer set-up's install state and its steps: printer initialisation, the output
// DEVMODE of a sheet or a silent DEVMODE request and the commit of a sheet's settings,
// printer renames, the default files, presets and qualities, the seeding from the model
// INI and the install-time display defaults and keys.
#pragma once

#include "common/settings/settings.h"

// 1: the printer is set up.
int InstCheckInstallState(HANDLE printer);
// The install type stamped after the driver's defaults were made: 0 for a client's
// printer (a name holding "\Client", or a server of type 17), else 2.
DWORD InstGetInstallType(LPCWSTR printerName, BYTE serverType);
// The event types of the printer set-up (InstInitializePrinter).
enum InstSetupType : DWORD {
    INST_SETUP_DEFAULTS = 0,    // a driver-default request of a printer not set up yet
    INST_SETUP_INITIALIZE = 1,  // INITIALIZE, or a conversion to another major layout
    INST_SETUP_CONNECTION = 2,  // an added connection
    INST_SETUP_BATCH = 5,       // a conversion while batch-install keys exist
    INST_SETUP_RENEWAL = 6,     // a per-user renewal
    INST_SETUP_CHECK = 7,       // a shared settings INI without its batch marker
};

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
// 1 when a rename of the printer was handled; 0: none to handle, or the printer's
// sections of the settings files brought to the new name (the context takes them) and
// the rest left to a caller who may change the printer's data; -1 with the last error
// set when a settings file could not be written as itself: the old name stays stored,
// to be handled again.
int InstHandlePrinterRename(SettingsContext* ctx);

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
// The path of "Zanth.txt" in the settings folder into dst (CMN_PATH_CCH characters);
// empty when it cannot be built.
LPWSTR InstBuildTemplatePath(LPWSTR dst, SettingsContext* ctx);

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
