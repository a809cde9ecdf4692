// The interface build's own small functions, which the dialog engine, the feature
// dialogs and the set-up call alike: DEVMODE readers, the sheet kinds, settings
// contexts, printer and system tests, names and paths of its files, and its static
// tables.
// The private state bytes of the context's DEVMODE are the common library's
// (DmGetFlag1222 ... DmSetDllUserCode2).
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

// ---- DEVMODE readers (0 for a null DEVMODE) ----
BYTE DmGetColorFlags(const void* devmode);  // item 234, bit 0: a colour machine
BYTE DmGetNupKind(const void* devmode);     // item 91
SHORT DmGetColor(const void* devmode);      // dmColor
BYTE* DmGetPrivatePart(void* devmode);      // 220 bytes in; null for null

// Sheet kinds (SettingsState::sheetKind): none open, the document sheet, the device sheet.
enum UiSheetKind : WORD {
    UI_SHEET_NONE = 0,
    UI_SHEET_DOCUMENT = 1,
    UI_SHEET_DEVICE = 2,
};

// ---- Settings contexts ----
// While the module's printer-setup flag is set (a conversion that sets up a printer),
// every context made here gets the mode bit 0x40000 as well.
void UiSetPrinterSetupFlag(BOOL on);
BOOL UiIsPrinterSetupFlagSet(void);
SettingsContext* UiCreateSettingsContext(HANDLE printer, HANDLE printer2, void* reserved, DWORD openFlags,
                                         DWORD mode);
SettingsContext* UiCreateSettingsContextForCaller(HANDLE printer, HANDLE printer2, DWORD openFlags, DWORD mode,
                                                  DWORD callerWord);
SettingsContext* UiCreateSettingsContextWithInfo(HANDLE printer, HANDLE printer2, DWORD openFlags, DWORD mode,
                                                 const PRINTER_INFO_2W* info);
// 5 frees at once; 0 and 4 offer the context to the cache.
void UiReleaseSettingsContext(SettingsContext* ctx, DWORD releaseKind);
// The interface build's initial private state bytes of the context's DEVMODE.
void UiInitStateFlags(SettingsContext* ctx);

// ---- Printer and system tests ----
BOOL UiIsServerPrinter(HANDLE printer);  // the printer is a connection to a server
BOOL UiIsLocalPrinter(HANDLE printer);
BOOL UiInfoNamesServer(const PRINTER_INFO_2W* info);
BOOL UiIsWin2000BeforeSp4(void);
BOOL UiIsWin2000Sp4(void);
// 1 when printer data "AdminChange" (4 bytes) reads and is not 0; a value read is
// written to value.
BOOL UiGetAdminChange(HANDLE printer, DWORD* value);
// The interface module's own build features 1 to 8, apart from the common library's
// (StgFeature); only the preset refresh is on.
enum UiBuildFeature : int {
    UI_BUILD_FEATURE_PRESET_REFRESH = 1,  // the preset refresh of a sheet's start
    UI_BUILD_FEATURE_COUNT = 8,
};
// Whether a build feature 1 to UI_BUILD_FEATURE_COUNT is on; 0 outside.
BOOL UiIsBuildFeatureOn(int feature);
BOOL UiIsAltTrayNoteMode(void);
// 0 for the dialogs 1020 and 1025, whose end does not mark the sheet changed.
BOOL UiDialogMarksChanged(WORD dialogId);
BOOL UiTestBit(BYTE value, int bit);
uint64_t UiGetLockInfo(SettingsContext* ctx);  // item 10386
// Selection bit 1: bit 1 when the user name (item 1112) holds text; bit 2: bit 2 when
// the password (1113) does; bit 4: bit 4 when the secure mode (10355) is on and the
// network key (1114) holds text. 0 while the authentication mode (10354) is 0.
DWORD UiGetAuthenticationFieldMask(SettingsContext* ctx, DWORD selection);

// ---- Names and paths ----
LPWSTR UiGetContextPrinterName(void* ignored, SettingsContext* ctx);
// The printer's name, copied only when shorter than the capacity; the buffer.
LPWSTR UiQueryPrinterName(HANDLE printer, LPWSTR buffer, DWORD capacity);
LPWSTR UiCopyPrinterName(void* ignored, LPWSTR buffer, DWORD capacity, const PRINTER_INFO_2W* info);
// The printer's driver name ("JP" when it has none), cut to the capacity; the buffer.
LPWSTR UiGetDriverNameSection(HANDLE printer, LPWSTR buffer, DWORD capacity);
// The two-letter UI language code (of the help-named resource module, "us" when
// there is none), kept in the settings state.
LPCWSTR UiResolveLanguageCode(SettingsContext* ctx);
// Mode 1 the per-user settings folder, else the printer's settings folder; then "\"
// and "Durno.ini" into buffer (CMN_PATH_CCH characters). 0 when the folder is unknown.
BOOL UiGetDriverIniPath(LPWSTR buffer, void* ignored, int mode, HANDLE printer, const PRINTER_INFO_2W* info);
// "Semvik.ini" as it stands when absolute, else in the printer's driver folder.
LPWSTR UiGetModelIniPath(HANDLE printer, LPWSTR buffer, DWORD capacity);
// The driver folder and "Fuldo.INI", kept in the settings state.
LPWSTR UiGetInstallerIniPath(SettingsContext* ctx);
// The driver folder and printer data "HelpFileName", else the UI resource module's
// path ending in "hlp". Valid until the next path of the context's driver folder.
LPWSTR UiGetHelpFilePath(SettingsContext* ctx);
// The UI resource module's path with the eighth character of its name from the end
// "C" and the sixth and fifth "X": the language-neutral module. Empty for a name
// shorter than 8 characters. Valid as UiGetHelpFilePath.
LPWSTR UiGetNeutralResourcePath(SettingsContext* ctx);
// The printer's driver folder and the name; empty when that does not fit.
LPWSTR UiGetDriverFilePath(HANDLE printer, LPWSTR buffer, DWORD capacity, LPCWSTR name);
// 1 when the INI integer exists and is not 0 (32767 counts as missing).
BOOL UiIniKeyIsSet(LPCWSTR iniPath, LPCWSTR section, LPCWSTR key);

// ---- Static tables ----
const LanguageRow* UiGetLanguageTable(void);
const AllowedValuesRecord* UiGetAllowedValuesTable(void);
const PjlCommandTable* UiGetChoiceDescTable(void);
