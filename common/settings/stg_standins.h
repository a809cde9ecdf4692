// Stand-ins for operations whose owners are not linked into this library (printer
// setup, job control, plug-ins, device queries): the least form that lets a context
// open.
#pragma once

#include "common/settings/settings.h"

// Printer setup of the interface module (its kind-0 install-marker step).
LPCWSTR InstGetSystemIniPath(SettingsContext* ctx);
int InstGetDrvInstSet(LPCWSTR iniPath, LPCWSTR languageCode);
void InstSetDrvInstSet(LPCWSTR iniPath, LPCWSTR languageCode, int value);

