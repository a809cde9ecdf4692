// The spooler's printer events (a connection added or removed, a printer initialised
// or deleted) and the upgrade of a printer whose driver was installed again.
#pragma once

#include "common/settings/settings.h"

// ADD_CONNECTION and INITIALIZE answer the outcome of the set-up and its install
// stamp; DELETE_CONNECTION, DELETE and every other event answer TRUE.
BOOL UiPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM parameter);
// Level 1 only: the printer's driver file names written again. FALSE with
// ERROR_INVALID_PARAMETER for another level, no information or a printer that cannot
// be opened; FALSE when the printer is not set up.
BOOL UiUpgradePrinter(DWORD level, LPBYTE info);
