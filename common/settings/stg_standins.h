// Stand-ins for operations whose owners are not linked into this library (defaults,
// printer-data persistence, UI strings, printer setup, the driver's own conditions,
// paper items and item validation): the least form that lets a context open.
#pragma once

#include "common/settings/settings.h"

// Defaults: a new settings buffer for the kind, or null.
SettingsBuffer* StgBuildDefaultSettings(SettingsContext* ctx, int kind);

// Printer-data persistence.
BOOL PrsLoadPrinterSettings(SettingsContext* ctx);
BOOL PrsFreeFontLists(SettingsContext* ctx);

// UI strings.
void StgLoadUiString(SettingsContext* ctx, UINT stringId, LPWSTR buffer, int cch, int decorate);

// Finishing conditions.
int CndIsEffectiveLandscape(SettingsContext* ctx);

// Printer setup of the interface module (its kind-0 install-marker step).
LPCWSTR InstGetSystemIniPath(SettingsContext* ctx);
int InstGetDrvInstSet(LPCWSTR iniPath, LPCWSTR languageCode);
void InstSetDrvInstSet(LPCWSTR iniPath, LPCWSTR languageCode, int value);
int InstReadItemByAltName(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item);
void JcRestoreInfoItems(SettingsContext* ctx, DWORD mask);
void JcWriteItemsOnce(SettingsContext* ctx, DWORD mask);

// Item validation: 1 (valid) for every value.
int DmIsItemValueAllowed(WORD itemId, LONG value, SettingsContext* ctx);

// The driver's own conditions: 1 or 0 for a condition item (723-914), 0 for an id
// without a predicate.
int CndEvaluateCondition(SettingsContext* ctx, WORD id);
// The print quality to use instead of the current one, 0 when none is needed.
int CndGetResolutionFallbackExact(SettingsContext* ctx, int mode);

// Paper and resolution items from the DEVMODE's fields.
void DmApplyPrintQuality(void* devmode, SettingsContext* ctx);
int DmSetSourcePaperFromId(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode);
void DmSetOutPaperFromId(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode);
