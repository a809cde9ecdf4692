// Judging item values against the model: the validity of a value, the tests that only
// ask and the operations that reset a rejected value, the fixed tests of the public
// DEVMODE fields, and the validate-or-default pass over items 35-634.
// Included by settings.h; not included on its own.
#pragma once

// ---- Validity of a value for an item ----
enum ItemValidity {
    IV_INVALID = 0,   // not an option of the node, not a Boolean, outside the range
    IV_VALID = 1,
    IV_NOT_OPEN = 2,  // not in the item table, or without a symbol key: the model cannot describe it
    IV_NO_NODE = 3,   // the model has no constraint node for the item
    IV_DISABLED = 4,  // an option that a condition of the model disables
    IV_HIDDEN = 5,    // an option that a condition of the model hides
};

// ValidateMode of the validate-or-default pass and its callbacks.
#define DM_MODE_WRITE_DEFAULTS 1
#define DM_MODE_VALIDATE 2

// Refresh flags (SettingsState.refreshFlags) read by the reset.
#define STG_REFRESH_KEEP_DISABLED 0x80000u
#define STG_REFRESH_CLAMP_ZOOM 0x40000000u

// The full test (0, 1, 4 or 5) on the node given (null: no node). Validating qdmNUPType
// (92) while N-up is on also brings qdmNUPPOSTKind (91) and the type in line with each
// other; the other answers change nothing.
int DmGetValueValidity(const ItemDescriptor* item, WORD itemId, LONG value, SettingsContext* ctx, const BYTE* node);
// The same test on the item's node, for callers that only ask: nothing is written.
int DmGetValueValidityByNode(const ItemDescriptor* item, WORD itemId, LONG value, SettingsContext* ctx);
// 0 or 1: without hidden state and item-specific rules; a disabled option is invalid.
int DmGetValueValiditySimple(const ItemDescriptor* item, WORD itemId, LONG value, SettingsContext* ctx);

// 2 not open to the model, 3 no node, else 1 after resetting a rejected value (a disabled
// one is kept under refresh flag 0x80000; the zoom items clamp under 0x40000000).
int DmValidateItemValue(WORD itemId, LONG value, SettingsContext* ctx);
// 2, 3, 1 (valid or hidden) or 0 (invalid or disabled). Changes nothing.
int DmIsItemValueAllowed(WORD itemId, LONG value, SettingsContext* ctx);
// The same two on the simple test; a node whose kind word is exactly 0x2000 counts as none.
int DmValidateItemValueSimple(WORD itemId, LONG value, SettingsContext* ctx);
int DmIsItemValueAllowedSimple(WORD itemId, LONG value, SettingsContext* ctx);
// qdmPresetNo (37): the preset ids 119-134 stand for slots 0-15 and 118 for none (255);
// a value that is neither a slot (0-127) nor none is replaced by value code 0.
void DmKeepOrClearPreset(SettingsContext* ctx, LONG value);
// Resets the item to its node default; qdmScaleH and qdmScaleV (89, 90) on a range node
// are clamped to the range instead when the value lies outside it.
void DmResetOrClampItem(SettingsContext* ctx, ItemDescriptor* item, WORD itemId, LONG value);
// The qdmNUPPOSTKind of a qdmNUPType value (0 for none); writes 1 through out when given.
int DmNupTypeToKind(LONG nupType, int* out);

// ---- Public DEVMODE fields: the model's answer, else a fixed test ----
// 16-bit fields are judged as signed 16-bit values. Each answers 1 or 0.
int DmIsValidDefaultSource(LONG value, SettingsContext* ctx);
int DmIsValidOrientation(LONG value, SettingsContext* ctx);  // may reset item 7
int DmIsValidPaperSize(LONG value, SettingsContext* ctx);
int DmIsValidPrintQuality(LONG value, SettingsContext* ctx);
int DmIsValidDuplex(LONG value, SettingsContext* ctx);
int DmIsValidColor(LONG value, SettingsContext* ctx);
int DmIsValidTTOption(LONG value, SettingsContext* ctx);
int DmIsValidICMMethod(LONG value, SettingsContext* ctx);
int DmIsValidICMIntent(LONG value, SettingsContext* ctx);
int DmIsValidMediaType(LONG value, SettingsContext* ctx);
int DmIsValidDitherType(LONG value, SettingsContext* ctx);
// The fixed tests.
int DmIsDefaultSourceValue(LONG value);
int DmIsOneOrTwo(LONG value);
int DmIsAllowedPrintQuality(LONG value);
int DmIsDuplexValue(LONG value);
int DmIsTTOptionValue(LONG value);
int DmIsICMMethodValue(LONG value);
int DmIsICMIntentValue(LONG value);
int DmIsMediaTypeValue(LONG value);
int DmIsDitherTypeValue(LONG value);
// 1 to 118, or allowed for item 8.
int DmIsStandardPaperId(LONG value);
// -4 to -1 (the DMRES values).
int DmIsDeviceResolutionCode(LONG value);
// Every form name is accepted.
int DmIsValidFormName(LPCWSTR name);

// ---- The validate-or-default pass ----
// A row's callback: 1 when the current value is kept, 0 when a value was written (or,
// for qdmWmID, when nothing is). The descriptor may be null for an item the table lacks.
typedef int (*ItemDefaultCallback)(WORD itemId, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode,
                                   SettingsContext* ctx);
// The row of the item, or null when it has none.
const ItemDefaultRow* DmFindItemDefaultRow(WORD itemId);
// The row's callback; null for a row without one.
ItemDefaultCallback DmGetItemDefaultCallback(const ItemDefaultRow* row);
// Items 35-634 in order: each is validated with its stored value; an item the model
// cannot describe goes to its row's callback. The DEVMODE is not read. Answers 600.
int DmValidateItems(const void* devmode, SettingsContext* ctx, int mode);

// ---- Small item queries and notices ----
// Feature-module events 11 and 13 without a parameter.
void StgNotifyCode11(SettingsContext* ctx);
void StgNotifyCode13(SettingsContext* ctx);
// qdmWmID (118) while the watermark function (60) is on, else -1.
LONG StgGetWatermarkId(SettingsContext* ctx);
// The value code of qdmUserPrintMacro (179) less 135 while qdmUseUserMacro (176) is 1, else -1.
LONG StgGetUserMacroIndex(SettingsContext* ctx);
