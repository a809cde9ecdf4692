// Stand-ins for operations whose owners are not linked into this library (printer
// setup, job control, plug-ins, device queries): the least form that lets a context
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

// Plug-ins: the background-pattern plug-in in the printer's list; its install path
// (ANSI, 260 bytes, into dst when given); the UI-control plug-ins asked for their items.
BOOL PlgHasBackgroundPlugin(SettingsContext* ctx);
BOOL PlgGetBackgroundPluginPath(SettingsContext* ctx, LPSTR dst);
void PlgQueryUiControlPlugins(SettingsContext* ctx);

// Device option query: the device's installed options for a state (an owner window);
// 1 when the device answered.
int BidQueryDeviceForState(SettingsContext* ctx, void* state);
