// The printer's own values in printer data and the registry: file and printer names,
// items under their alternate names, log settings, font lists and substitution tables,
// and the administrator's lock data.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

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
