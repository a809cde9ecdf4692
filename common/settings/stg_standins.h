// Stand-ins for operations whose owners are not linked into this library (printer
// setup, job control, user lists, rule sections): the least form that lets a context
// open.
#pragma once

#include "common/settings/settings.h"

// Printer setup of the interface module (its kind-0 install-marker step).
LPCWSTR InstGetSystemIniPath(SettingsContext* ctx);
int InstGetDrvInstSet(LPCWSTR iniPath, LPCWSTR languageCode);
void InstSetDrvInstSet(LPCWSTR iniPath, LPCWSTR languageCode, int value);
int InstReadItemByAltName(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item);
void JcRestoreInfoItems(SettingsContext* ctx, DWORD mask);
void JcWriteItemsOnce(SettingsContext* ctx, DWORD mask);

// User lists: the default font face (false: none known).
BOOL PrsGetDefaultFontName(SettingsContext* ctx, LPWSTR face, int cch);

// User lists: a user-size slot into items 915-919 or 920-924; the selected stamp applied
// again; the quality list of an index applied; the user quality-list step.
void PrsFreeSizeSlotToItems(SettingsContext* ctx, int slot);
void PrsFreeSizeSlotToItems2(SettingsContext* ctx, int slot);
void PrsReapplySelectedStamp(SettingsContext* ctx);
void PrsApplyQualityListByIndex(SettingsContext* ctx, int index);
void PrsApplyUserQualityList(SettingsContext* ctx);

// User lists: user size n saved from items 915-919; items 915-919 or 920-924 into
// slot n; stamp n applied.
void PrsSaveFreeSize(SettingsContext* ctx, int n);
void PrsItemsToFreeSizeSlot(SettingsContext* ctx, int n);
void PrsItemsToFreeSizeSlot2(SettingsContext* ctx, int n);
void PrsApplyStamp(SettingsContext* ctx, int n);
