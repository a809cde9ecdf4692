// Merging a caller's DEVMODE into a settings context, and the interface build's own
// steps of the default construction.
#pragma once

#include "common/settings/settings.h"

// Apply flags set by the module's callers (beside the caller's DM_IN_PROMPT and
// DM_IN_BUFFER).
#define UI_APPLY_DEVICE_SHEET 0x2u
#define UI_APPLY_ADMIN_LIMITS 0x80000u
#define UI_APPLY_KEEP_NOTIFICATIONS 0x400000u
#define UI_APPLY_CAPABILITIES 0x1000000u
#define UI_APPLY_DOCUMENT 0x2000000u
#define UI_APPLY_SETUP 0x4000000u
#define UI_APPLY_PRINT_QUERY 0x8000000u
#define UI_APPLY_SETTINGS_FILE 0x10000000u
#define UI_APPLY_SILENT 0x20000000u
#define UI_APPLY_CHOICE_BLOCK 0x40000000u

// Merges the DEVMODE (or none) into the context by the flags; 1, or 0 when the
// working copy cannot be allocated (the context unchanged). Flags with neither
// UI_APPLY_DOCUMENT nor DM_IN_BUFFER do nothing and answer 1.
int UiApplyDevmode(SettingsContext* ctx, const void* devmode, DWORD flags);
// Every item reset to its model default, the interface build's way.
void UiResetToModelDefaults(SettingsContext* ctx);
// The printer's stored DEVMODE taken into the context when it matches.
void UiLoadPrinterDevmode(SettingsContext* ctx);
