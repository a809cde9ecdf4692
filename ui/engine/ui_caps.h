// Device capabilities: the answers of the interface module to an application's
// DeviceCapabilities queries for one printer.
#pragma once

#include "common/settings/settings.h"

// The answer to one capability index (only its low 16 bits count): a count, a value
// or GDI_ERROR (-1) for an index the module does not answer and for a failure. A list
// is written to output only when it is given; a first call without one tells the
// number of entries to make room for.
DWORD UiDeviceCapabilities(HANDLE printer, LPWSTR deviceName, DWORD index, PVOID output, PDEVMODEW devmode);
// The indices answered from a settings context of the printer into which the caller's
// DEVMODE is merged (DC_TRUETYPE takes the printer's settings without it).
DWORD UiCapabilityFromContext(HANDLE printer, WORD index, PVOID output, const DEVMODEW* devmode);
// The printer's stored DEVMODE copied into a zeroed buffer of STG_DEVMODE_SIZE bytes,
// never more than the stored DEVMODE's own size; 0 when the printer has none.
int UiGetStoredDevmode(HANDLE printer, BYTE* buffer);
