// Settings packages, the status database, the expansion programs and the refresh of
// the user lists after an install.
#pragma once

#include "common/settings/settings.h"

// ---- Settings packages ----
// A package: the list file ("lst") beside a saved settings file, and a folder below
// the common settings folder's "vdlx" folder named by the local time (14 digits) and
// the file's base name, holding the main file "Q<serial>1.qsb", a preset file
// "Q<serial><k>.qsd" per preset and a quality file "Q<serial + 1><k>.qsq" per quality
// (k: "0"-"9", then "A"-"Z").

// Presets or qualities a package holds at most.
#define INST_PACKAGE_INDEX_LIMIT 36
// The administrator-lock module takes the lock keys out of a package's preset and
// quality files at EXT_EVENT_STRIP_PRESET_LOCKS and EXT_EVENT_STRIP_QUALITY_LOCKS.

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
// The package of a save as the settings-file dialog makes it: the package folder, the
// settings into its main file (under the language section) and the export, with the
// chosen file's stamp keys going into stampFile (where the chosen file's new content is
// written). The package's files are made in a staging folder that takes the package
// folder's name once they are all whole; buffer (260 characters) then receives the main
// file's path, and the list file is written. 1 when the package is whole. 0 otherwise,
// the staging folder gone and buffer empty, unless only the list file failed: buffer
// then names the main file of the package folder left without its list.
int InstSaveSettingsPackage(LPCWSTR path, LPCWSTR stampFile, LPWSTR buffer, SettingsContext* ctx);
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
