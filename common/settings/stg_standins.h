// Stand-ins for operations whose owners are not linked into this library (defaults,
// printer-data persistence, UI strings, printer setup): the least form that lets a context open.
#pragma once

#include "common/settings/settings.h"

// Printer-data persistence.
BOOL PrsLoadPrinterSettings(SettingsContext* ctx);
BOOL PrsFreeFontLists(SettingsContext* ctx);

// UI strings.
void StgLoadUiString(SettingsContext* ctx, UINT stringId, LPWSTR buffer, int cch, int decorate);

// Printer setup of the interface module (its kind-0 install-marker step).
LPCWSTR InstGetSystemIniPath(SettingsContext* ctx);
int InstGetDrvInstSet(LPCWSTR iniPath, LPCWSTR languageCode);
void InstSetDrvInstSet(LPCWSTR iniPath, LPCWSTR languageCode, int value);
int InstReadItemByAltName(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item);
void JcRestoreInfoItems(SettingsContext* ctx, DWORD mask);
void JcWriteItemsOnce(SettingsContext* ctx, DWORD mask);

// Printer-data persistence and user lists: one class of printer-data items loaded; the
// default font face (false: none known).
BOOL PrsLoadItemClass(HANDLE printer, SettingsContext* ctx, int block, int mode);
BOOL PrsGetDefaultFontName(SettingsContext* ctx, LPWSTR face, int cch);

// Plug-ins: the background-pattern plug-in in the printer's list; its install path
// (ANSI, 260 bytes, into dst when given); the UI-control plug-ins asked for their items.
BOOL PlgHasBackgroundPlugin(SettingsContext* ctx);
BOOL PlgGetBackgroundPluginPath(SettingsContext* ctx, LPSTR dst);
void PlgQueryUiControlPlugins(SettingsContext* ctx);

// User lists: a user-size slot into items 915-919 or 920-924; the selected stamp applied
// again; the quality list of an index applied; the user quality-list step.
void PrsFreeSizeSlotToItems(SettingsContext* ctx, int slot);
void PrsFreeSizeSlotToItems2(SettingsContext* ctx, int slot);
void PrsReapplySelectedStamp(SettingsContext* ctx);
void PrsApplyQualityListByIndex(SettingsContext* ctx, int index);
void PrsApplyUserQualityList(SettingsContext* ctx);

// Settings sets as INI text: the settings of the chosen classes (ItemClassFlags) from
// and into a settings file.
BOOL PrsLoadSettingsIni(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx);
BOOL PrsSaveSettingsIni(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx);

// Device option query: the device's installed options for a state (an owner window);
// 1 when the device answered.
int BidQueryDeviceForState(SettingsContext* ctx, void* state);
