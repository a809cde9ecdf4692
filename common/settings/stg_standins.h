// Stand-ins for operations whose owners are not linked into this library (defaults,
// printer-data persistence, UI strings, printer setup): the least form that lets a context open.
#pragma once

#include "common/settings/settings.h"

// Defaults: a new settings buffer for the kind, or null.
SettingsBuffer* StgBuildDefaultSettings(SettingsContext* ctx, int kind);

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

// Defaults: the item := its node default, written as a value code.
void StgResetItemToDefault(SettingsContext* ctx, ItemDescriptor* item);

// Defaults and the refresh pass: every item to its model default; the printer's stored
// DEVMODE over the context's; the text of qdmOther (10274) made anew.
void StgApplyItemDefaults(SettingsContext* ctx);
void DmLoadPrinterDevmode(SettingsContext* ctx);
void StgRefreshOtherText(SettingsContext* ctx);

// User lists: a user-size slot into items 915-919 or 920-924; the selected stamp applied
// again; the quality list of an index applied; the user quality-list step.
void PrsFreeSizeSlotToItems(SettingsContext* ctx, int slot);
void PrsFreeSizeSlotToItems2(SettingsContext* ctx, int slot);
void PrsReapplySelectedStamp(SettingsContext* ctx);
void PrsApplyQualityListByIndex(SettingsContext* ctx, int index);
void PrsApplyUserQualityList(SettingsContext* ctx);
