// The public DEVMODE fields: model defaults, judging each field against the model, the
// merge of a caller's fields under its dmFields bits, the fields carried into the items
// and back, the private header texts and the setters of the private state bytes.
// Included by settings.h; not included on its own.
#pragma once

// How a field is judged when the context's DEVMODE is validated.
enum PublicFieldCheck : uint8_t {
    PFC_NONE,             // not judged
    PFC_KEEP,             // always kept, never written
    PFC_HAS_NODE,         // kept when the model has a node for it
    PFC_ORIENTATION,      // kind 1 and 1 or 2
    PFC_PAPER_SIZE,       // kind 257 and 1-118 or 256 and above
    PFC_PAPER_DIMENSION,  // kind 8 and above 0 (the bit follows the other size); 0 stays
    PFC_SCALE,            // kind 1 and above 0, or kind 8 within its range
    PFC_COPIES,           // kind 8 within its range and above 0
    PFC_SOURCE,           // kind 513 and 1-15 or 256 and above
    PFC_QUALITY,          // kind 1 and above 0, kind 8 within range, or -4 to -1 with kind 1 or 8
    PFC_POSITIVE,         // kind 1 and above 0
    PFC_DUPLEX,           // kind 1 or 4 and above 0
    PFC_Y_RESOLUTION,     // kind 1 and above 0, or kind 8 within range; else from dmPrintQuality
    PFC_COLLATE,          // the model's collation and qdmFuncSelectSort
    PFC_FORM_NAME,        // a node and a name
    PFC_NONZERO,          // kind 1 and not 0
};

// What the defaulter writes.
enum PublicFieldDefault : uint8_t {
    PFD_NONE,          // not written
    PFD_MODEL,         // the ModelRecord's default
    PFD_PUBLIC_SIZE,   // the current public size
    PFD_PRIVATE_SIZE,  // the DEVMODE size that leaves the process less the public size
    PFD_ZERO,
    PFD_FORM_NAME,     // the ModelRecord's form name, when it has one
};

// What a kept value or a written default does to the field's dmFields bit.
enum PublicFieldBit : uint8_t { PFB_KEEP, PFB_SET, PFB_CLEAR };

// One public field: where it lies, its bit, its check and its default.
struct PublicFieldRule {
    WORD itemId;
    WORD offset;     // from the start of the DEVMODE
    int8_t width;    // 2 or 4 bytes, negative: compared as a signed number; 64: a text
    DWORD bit;       // its dmFields bit, 0 for none
    PublicFieldCheck check;
    PublicFieldBit keptBit;
    PublicFieldDefault defaulter;
    PublicFieldBit defaultBit;
    uint64_t ModelRecord::*modelDefault;
};
// The rules of the 34 public fields, in field order.
const PublicFieldRule* DmGetPublicFieldRules(int* count);

// Feature-module events of the merge: 32 a resolution the model rejects (a module may
// change the value), 44 a custom size taken (parameter: the DEVMODE), 36 and 53 the
// items refreshed (no parameter); command 124 after the fields went to the items.
#define DM_COMMAND_FIELDS_TO_ITEMS 124
struct DmResolutionEvent {
    void* devmode;
    ItemDescriptor* item;
    int32_t value;  // a module may answer another value
};

// Kind 1: the context's fields judged; kind 2: every item to its default, the printer's
// stored DEVMODE over the context's, then judged; other kinds: the model defaults into
// the given DEVMODE.
void DmInitPublicFields(void* devmode, int kind, SettingsContext* ctx);
// Every public field of the DEVMODE to its model default (dmFields first).
void DmSetPublicDefaults(void* devmode, SettingsContext* ctx);
// Every public field of the context's DEVMODE kept or defaulted, in field order. The
// number is not used.
void DmValidatePublicFields(int number, SettingsContext* ctx);
// The same for a DEVMODE taken from the store: a field the merge of a caller's DEVMODE
// judges is kept exactly when the merge would take it (dmYResolution follows
// dmPrintQuality), the others as above.
void DmJudgeStoredPublicFields(SettingsContext* ctx);
// The last step of building default settings: items judged, items from the DEVMODE,
// header texts.
void DmFinishDefaultSettings(void* devmode, SettingsContext* ctx);
// Driver INI name, version texts and the interface module's mark into the context's
// private header.
void DmWriteHeaderTexts(SettingsContext* ctx);
// Merges the public fields of source into target (normally the context's DEVMODE) under
// the source's dmFields; fields beyond the source's dmSize are absent. Nothing when
// either is null.
void DmMergePublicFields(void* target, const void* source, SettingsContext* ctx);
// The dmPrintQuality step of the merge.
void DmMergePrintQuality(void* target, const void* source, SettingsContext* ctx);
// Carries the merged fields into the items. Nothing when either is null.
void DmPublicFieldsToItems(void* target, const void* source, SettingsContext* ctx);
// Resolution, paper and output-paper items and state bytes from the DEVMODE.
void DmRefreshItemsFromDevmode(void* devmode, SettingsContext* ctx, int mode);
// DmRefreshItemsFromDevmode, then dmDuplex and dmMediaType from the items.
void DmSyncDevmodeAndItems(void* devmode, SettingsContext* ctx, int mode);
// Copies at most count bytes of the text and pads the rest of count with zero bytes.
void StgCopyAnsi(LPSTR destination, LPCSTR source, size_t count);

// ---- Private state bytes of the context's DEVMODE ----
void DmSetPreviewInstalled(SettingsContext* ctx);
void DmClearPreviewInstalled(SettingsContext* ctx);
void DmSetInitialFlagOn(SettingsContext* ctx);
void DmSetOsKindWin95(SettingsContext* ctx);
void DmSetOsKindNt4(SettingsContext* ctx);
void DmSetOsKindNt5(SettingsContext* ctx);
void DmSetOsKindWin98(SettingsContext* ctx);
void DmSetFlag1221On(SettingsContext* ctx);
void DmSetFlag1222Off(SettingsContext* ctx);
void DmSetBidiActive(SettingsContext* ctx);
void DmClearBidiActive(SettingsContext* ctx);
void DmClearFlag1224(SettingsContext* ctx);
void DmSetUiModeChange(SettingsContext* ctx);
void DmClearUiModeChange(SettingsContext* ctx);
void DmSetBidiEnabled(SettingsContext* ctx);
void DmClearBidiEnabled(SettingsContext* ctx);
void DmSetServedPrinter(SettingsContext* ctx);
void DmClearServedPrinter(SettingsContext* ctx);
void DmSetLogCodeUse(SettingsContext* ctx);
void DmClearLogCodeUse(SettingsContext* ctx);
void DmClearDllUserCode(SettingsContext* ctx);
void DmSetJobBinderInstalled(SettingsContext* ctx);
void DmClearJobBinderInstalled(SettingsContext* ctx);
void DmClearFlag1231(SettingsContext* ctx);
void DmClearDllUserCode2(SettingsContext* ctx);
// The interface build's members of the family.
void DmSetInitialFlagOff(SettingsContext* ctx);
void DmClearFlag1221(SettingsContext* ctx);
void DmSetFlag1222On(SettingsContext* ctx);
void DmSetFlag1224(SettingsContext* ctx);
void DmSetDllUserCode(SettingsContext* ctx);
void DmSetFlag1231(SettingsContext* ctx);
void DmSetDllUserCode2(SettingsContext* ctx);
LONG DmGetFlag1222(SettingsContext* ctx);
LONG DmGetBidiActive(SettingsContext* ctx);
LONG DmGetFlag1224(SettingsContext* ctx);
LONG DmGetUiModeChange(SettingsContext* ctx);
LONG DmGetDllUserCode(SettingsContext* ctx);
