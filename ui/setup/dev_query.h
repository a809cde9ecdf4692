// The device query: the device's versions and default trays asked through the
// bidirectional event, and the flags in printer data and "Orbek.ini" that hold it back.
// Orbek.ini speaks for a printer that is not served and has the key there (a value of
// 7 counts as absent); otherwise the printer data decides.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

// Printer data "BidiExFlag" (4 bytes, REG_BINARY). 1 when written.
int DevWriteBidiExFlag(HANDLE printer, DWORD value, SettingsContext* ctx);

// The document sheet's opening: 1 without model support; the stored state taken (the
// support flag's result) or event 17 sent (its result).
int DevRefreshBidiState(SettingsContext* ctx, HWND owner);
// The versions queried behind the waiting dialog (message 7001): 1 on success or
// without model support, 0 on failure, when items 10271 and 10272 are emptied.
int DevQueryDeviceWithWait(SettingsContext* ctx, HWND owner);
// The device's default trays into items 125/127, 123, 408 and 1003 (and the settings
// INI's key of item 1003), unless DevIsBidiExFlagSet.
void DevApplyStoredDeviceValues(SettingsContext* ctx);
// 1 when "BidiExFlag" is on or the caller may not write printer data.
int DevIsBidiExFlagSet(SettingsContext* ctx);
int DevSetBidiExFlag(SettingsContext* ctx);
void DevSetItemUnlessBidiEx(WORD itemId, uint64_t value, SettingsContext* ctx);
// The low 32 bits of the answer to event 17.
DWORD DevSendBidiEvent(SettingsContext* ctx, HWND owner);
// The answer to event 65 (0 when no module answers).
DWORD DevAskFreshQuery(SettingsContext* ctx);
HWND DevShowQueryWait(SettingsContext* ctx, HWND owner);
void DevCloseQueryWait(HWND owner, HWND dialog);
// The device could not be reached: a warning box with message 7002.
void DevWarnDeviceUnreachable(SettingsContext* ctx, HWND owner);
// Printer-data "BidiFunc" (0 when it cannot be read) and "BidiExFlag" (0 likewise).
BYTE DevReadBidiFunc(HANDLE printer, SettingsContext* ctx);
DWORD DevReadBidiExFlag(HANDLE printer, SettingsContext* ctx);
int DevPrinterBidiExFlagOn(HANDLE printer, SettingsContext* ctx);
int DevIniHasBidiExFlag(SettingsContext* ctx);
int DevIniBidiExFlagOn(SettingsContext* ctx);
