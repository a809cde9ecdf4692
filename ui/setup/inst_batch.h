// The batch install: an administrator's description of a printer's set-up in the
// printer's section of the system "VDLX.ini" (or of the model INI) applied once, the
// keys it consumed deleted, markers left; otherwise the model's default package.
#pragma once

#include "common/persist/jc_bridge.h"
#include "common/settings/stg_install_marker.h"
#include "ui/setup/jc_session.h"

// ---- Batch user, authentication and folder keys ----

// Bits of the authentication record (SettingsState::batchAuthRecord).
#define INST_AUTH_MODE 0x01u
#define INST_AUTH_SECURE_MODE 0x02u
#define INST_AUTH_KEY_SET 0x04u
#define INST_AUTH_KEY_CLEARED 0x08u
#define INST_AUTH_NAME_SET 0x10u
#define INST_AUTH_NAME_CLEARED 0x20u

// "VDLXDirectory" (HKLM "_VDLXDirectory", "_vdlx" appended to an existing folder; ""
// for an empty value) and, for a local printer, "VDLXDirectoryClient" (printer data)
// of the file's section; both keys deleted with the file's time kept. 1.
int InstApplyFolderSettings(HANDLE printer, LPCWSTR section, LPCWSTR file);
// InstApplyModelIniFolderSettings and InstApplySystemIniFolderSettings run it on the
// model INI of the driver folder and on the system "VDLX.ini" when the file exists.
// "SetUserCode": missing: only the fixed-code byte off; empty: the user code cleared and
// its use off; up to 8 digits: the code set and fixed; other text: the byte off. A set
// or cleared code goes to job control (in the caller's session) and printer data. The
// key is deleted. *changed (and the state's mark): 1 when set or cleared. 1.
int InstApplyBatchUserCode(LPCWSTR file, LPCWSTR section, DWORD* changed, SettingsContext* ctx);
// "SetUserID", "SetOwnerID" and (with user authentication) the authentication keys,
// each checked, applied and deleted; the network key is overwritten before it goes.
// What changed goes to job control and printer data, and "DrvInstSet" := 1. 1 when
// any key was present.
int InstApplyBatchUserIds(LPCWSTR file, LPCWSTR section, SettingsContext* ctx);
// "SpoolDirectory" with "SpoolDirectoryAll": an existing folder not reached through a
// link goes to HKLM ("ON") or printer data; an empty value with "ON" empties HKLM. The
// keys are deleted with the file's time kept. 1.
int InstApplySpoolFolder(LPCWSTR file, LPCWSTR section, SettingsContext* ctx);
// A spool folder a batch description or a user may choose: empty, or an existing
// folder that is not, and is not reached through, a link or other reparse point.
BOOL InstIsUsableSpoolFolder(LPCWSTR folder);

// ---- Batch install ----

// The section holds none of the keys that make it a batch description.
BOOL InstSectionLacksBatchKeys(LPCWSTR iniPath, LPCWSTR section);
// "BatchInstallDone" := value in the settings INI's section and, with printerData, the
// 4-byte printer-data value. 1 when the INI was written.
int InstSetBatchInstallDoneEverywhere(LPCWSTR settingsIni, LPCWSTR section, DWORD value, BOOL printerData,
                                      SettingsContext* ctx);
// The file's display-language section loaded: items, printer-option items, UI mode.
// 1 when the items were read.
int InstLoadSettingsFileItems(LPCWSTR file, SettingsContext* ctx);
// The printer-option items (10004-10434, 1452-1542) of the file's section (flag 8: the
// display-language section). 1.
int InstReadPrinterOptionItems(LPCWSTR file, DWORD flags, SettingsContext* ctx);
// A settings package's main file: its printer-option items, presets and qualities.
// 1 when loaded; 0 when the file or its language section is missing, the file's rules
// disable it for this driver or an import failed.
int InstLoadPackageFile(LPCWSTR file, LPCWSTR language, DWORD flags, SettingsContext* ctx);
// The file's user paper sizes ("FreeSizeCount" of its language section) and stamps
// ("StampCount") saved as the printer's.
int InstLoadFreeSizes(LPCWSTR file, LPCWSTR language, SettingsContext* ctx);
int InstLoadStamps(LPCWSTR file, LPCWSTR language, SettingsContext* ctx);

