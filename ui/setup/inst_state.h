// The install state of a printer: its install stamps, their comparison and the
// renewals that follow, and the client copy of a served printer's settings.
#pragma once

#include "common/settings/settings.h"

// Two "major.minor" driver versions compared part by part as decimal numbers ("7.6"
// is older than "7.60"): -1 when a is older, 0 when equal, 1 when newer.
int InstCompareDriverVersions(LPCWSTR a, LPCWSTR b);
// The per-user stamps against the shared ones into code: 0 up to date, 1 per-user
// driver INI missing, 2 no stamp anywhere or an older driver of a conversion install,
// 3 renewal due, 4 stamp only in the shared file (0 also when a path cannot be
// built). 1, or 0 for a null code.
int InstCompareInstallStamps(HANDLE printer, WORD* code, const PRINTER_INFO_2W* info);
int InstCompareInstallStampsForPrinter(HANDLE printer, WORD* code);
// Code 1: the per-user folder made, the shared driver INI copied into it, the preset
// and quality files copied and their entries moved there, the work folders written.
// 1, or 0 when a path or the folder cannot be had.
int InstCopySharedSettingsToUser(HANDLE printer);
// Codes 2 to 4: the user's copy renewed (from the shipped files, or by a renewing
// set-up), the work folders written and the per-user stamp renewed. 1; 0 when no
// context opens, the set-up or the stamp fails. A code 2 without "QstVersion" in
// either driver INI changes nothing (1).
int InstRenewUserSettings(HANDLE printer, WORD code);
// A served printer whose client folder is usable gets its settings renewed. 0 when
// the folder cannot be looked up, else 1 or the renewal's result.
int InstCheckClientFolder(HANDLE printer, const PRINTER_INFO_2W* info);
// The client copy's "QstVersion" against the driver's: renewed, set up again or left
// when current; then the versions written. 1, 0 when a path or a set-up fails.
int InstUpdateClientSettings(HANDLE printer, LPCWSTR iniPath, LPCWSTR section);
// 1 when printer data "ClientName" holds a name: the printer as a client sees it.
int InstIsClientView(SettingsContext* ctx);
