// Stand-ins for operations whose owners are not linked into this library (evaluation
// stack, defaults, printer-data persistence, UI strings, printer setup): the
// least form that lets a context open.
#pragma once

#include "common/settings/settings.h"

// Evaluation stack: 0, or -1 without memory.
int MdlAllocEvalStack(SettingsContext* ctx);
void MdlFreeEvalStack(SettingsContext* ctx);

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
