// The interface module's bridge to the job-control module and the sources of the user
// code: the session the sheets, the printer events and the set-up open, and what they
// call in it.
#pragma once

#include "common/settings/settings.h"

// ---- Job-control session ----

DWORD JcBeginSession(SettingsContext* ctx);
DWORD JcEndSession(SettingsContext* ctx);
DWORD JcReadItemsOnce(SettingsContext* ctx, DWORD mask);
// The event code (a JcInfoType) to the open session; 0 without one.
DWORD JcSendEvent(SettingsContext* ctx, DWORD code);
DWORD JcSendLanguage(SettingsContext* ctx);
DWORD JcSyncUserCode(SettingsContext* ctx);
void JcPrepareDocument(HANDLE printer);
// The items of the masked job-control information types emptied (item 232 := 0).
void JcClearInfoItems(SettingsContext* ctx, DWORD mask);
// Event 0x30001: the user code no longer counts as the provider's. 0.
DWORD JcResetUserCodeSource(SettingsContext* ctx);
// Event 1024 in the open session: empty values sent for the masked types.
DWORD JcClearItems(SettingsContext* ctx, DWORD mask);

// ---- Job-control bridge ----
// Every operation takes the context first; the dispatcher events do nothing and answer
// 0 while the job-control switch is off.

// Event 256 in the session the caller opened: the masked types read into their items.
DWORD JcReadItems(SettingsContext* ctx, DWORD mask);
// Event 512 in the session the caller opened: the masked items written to the module.
DWORD JcWriteItems(SettingsContext* ctx, DWORD mask);
// Slot 6 (set mode) of the open session; 0 without a session or on an interface of
// version 516 or below.
DWORD JcSetSessionMode(SettingsContext* ctx, DWORD a, DWORD b);
// Slot 7 (get value: a 32-bit value into buffer) of the open session; 0 without a
// session or on an interface of version 516 or below.
DWORD JcGetSessionValue(SettingsContext* ctx, DWORD code, void* buffer);
// The items of the masked types written to the printer data under their alternate
// value names; items without one are left out.
void JcSaveInfoItems(SettingsContext* ctx, DWORD mask);
// 1 when a session for the printer can be opened (1 as well while the switch is off);
// the link and the session are closed again. For a context without an open session.
int JcCanOpenSession(SettingsContext* ctx);
// When the local source gives the user code and "qdmLogCodeUse" is on, a non-empty
// "qdmLogCode" becomes "qdmUserCode" and is written to the module once. 1.
int JcAdoptLogCode(SettingsContext* ctx);
// 1 when the device has card authentication (bit 0x100 of its device word); 0 as well
// without user authentication, without the module or without a session.
int JcTestCapabilityBit(SettingsContext* ctx);

// ---- User code sources and capability flags ----

// The user code of a printer of this machine: from the printer data when "ServerUse"
// is set (items 10002 and 10003; 1), else the install INI's user-code defaults (their
// result); 0 and nothing changed for a connection to another machine's printer.
int UcdReadLocalUserCode(SettingsContext* ctx);
// The user-code provider is switched off in this system: 0, nothing changed.
int UcdSaveUserCodeDefaults(SettingsContext* ctx);
// The user-code provider is switched off in this system: 0, nothing changed.
int UcdRefreshProviderCode(SettingsContext* ctx);
// 1 when the PJL command of the item has at least one value that may be chosen now,
// the neutral "off" value left out.
int MdlHasVisibleCommandValue(SettingsContext* ctx, WORD itemId);
// Printer data "QCapability" := value (REG_DWORD); 1 when written.
int DevWriteCapabilityWord(HANDLE printer, DWORD value, SettingsContext* ctx);
