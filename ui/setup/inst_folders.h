// The settings folders, their access rights and the install's file operations.
// Folder lookups answer the length of the path in characters, 0 on failure.
#pragma once

#include "common/settings/settings.h"

// ---- Settings folders and their access rights ----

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
// 1 when a link stands on the way to the folder (left as it is and reported, as every
// hold of the driver's folders leaves it): a step that needs the folder was refused,
// not failed, and is done once the link is gone.
int InstIsFolderRefused(LPCWSTR folder);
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
