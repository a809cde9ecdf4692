// Settings store of the common library: settings contexts and their cache, the item
// store, the settings buffer with the private DEVMODE, and the settings state.
// What other folders may call.
#pragma once

#include <cstdint>

#include "common/modeldata/modeldata.h"
#include "data/tables.h"
#include "platform/win32.h"

// A context's dialogs: a copy of the static dialog records with their control lists.
struct DialogTable {
    int16_t count;
    DialogRecord* dialogs;
};

// ---- Records owned by other parts of the driver, passed here by address ----
struct CompiledModel;
struct FeatureModuleList;
struct ChapterEntry;
struct ApiHandleRecord;
struct JcLink;

// ---- Sizes of the settings buffer and the DEVMODE it begins with ----
#define STG_PUBLIC_DEVMODE_SIZE 220
#define STG_PRIVATE_DEVMODE_SIZE 1016
#define STG_DEVMODE_SIZE 1236
#define STG_PRINTER_BLOCK_SIZE 5264
#define STG_EXTENDED_BLOCK_SIZE 4228
#define STG_SETTINGS_BUFFER_SIZE 10728
static_assert(STG_PUBLIC_DEVMODE_SIZE + STG_PRIVATE_DEVMODE_SIZE == STG_DEVMODE_SIZE);
static_assert(sizeof(DEVMODEW) == STG_PUBLIC_DEVMODE_SIZE);
static_assert(STG_DEVMODE_SIZE + STG_PRINTER_BLOCK_SIZE + STG_EXTENDED_BLOCK_SIZE == STG_SETTINGS_BUFFER_SIZE);

// The item storage of a context: the DriverDevmode (public DEVMODEW and the private
// part), the printer item block and the extended item block. The same layout serves
// the baseline, defaults and history images.
struct SettingsBuffer {
    BYTE bytes[STG_SETTINGS_BUFFER_SIZE];
};
static_assert(sizeof(SettingsBuffer) == STG_SETTINGS_BUFFER_SIZE);

// Byte offsets of the private DEVMODE fields, from the start of the DEVMODE.
enum : uint32_t {
    DM_OFF_SIGNATURE = 220,
    DM_OFF_JOB_BINDER = 224,
    DM_OFF_INI_FILE_NAME = 228,
    DM_OFF_CDC_VERSION = 244,
    DM_OFF_QPJL_VERSION = 260,
    DM_OFF_QCOM_MARK = 276,
    DM_OFF_QCOM_VERSION = 284,
    DM_OFF_QCOM_MEMBER = 285,
    DM_OFF_QCOM_CAPS = 317,
    DM_OFF_MODEL_TAG = 349,
    DM_OFF_PRIVATE_SIZE = 353,
    DM_OFF_LAYOUT_VERSION = 357,
    DM_OFF_BLOCK1 = 361,
    DM_OFF_BLOCK2 = 363,
    DM_OFF_BLOCK3 = 365,
    DM_OFF_MACHINE_ID = 368,
    DM_OFF_QUALITY_FUNC = 576,
    DM_OFF_DRIVER_TYPE = 811,
    DM_OFF_FRONT_FUNC = 852,
    DM_OFF_HIDDEN2_FUNC = 896,
    DM_OFF_SUPPORT_FUNC2 = 1020,
    DM_OFF_LOCK_PRN_METHOD = 1178,
    DM_OFF_STATE_BYTES = 1218,  // items 705-722, one byte each
};

// ---- Items ----

// ItemTypeWord: byte length in bits 0-15, value type in bits 24-29, block in bits 30-31.
#define STG_TYPE_LENGTH(w) ((uint32_t)(w) & 0xffffu)
#define STG_TYPE_VALUE(w) (((uint32_t)(w) >> 24) & 0x3fu)
#define STG_TYPE_BLOCK(w) (((uint32_t)(w) >> 30) & 0x3u)
// Value types 7, 8, 10, 11, 13, 14 and 15: the item holds a text.
BOOL StgIsTextValueType(uint32_t type);

// ItemValueType and ItemBlock come with the static tables (data/tables.h).

// The value map and key name of an item.
struct ItemNameRef {
    const ValueMapEntry* valueMap;
    LPCWSTR keyName;
};

// The run-time record of an item, one per item in each context.
struct ItemDescriptor {
    uint64_t id;
    uint64_t symbolKey;
    uint64_t typeWord;
    uint64_t offset;
    uint64_t storageKind;  // 0 nowhere, 1 printer data, 2 the settings INI
    LPCWSTR iniSection;    // null: the printer's name
    LPCWSTR iniKey;
    uint64_t textKind;
    uint64_t stateBits;  // bits 0-1 change mark, 2-3 preset, 4-5 quality, 6-7 settings file
    ItemNameRef* nameRef;
    uint64_t notifyClasses;  // change-word classes raised by a write (within 0x11f0000)
};

struct ItemTable {
    int16_t count;
    ItemDescriptor* items;
};

#define STG_ITEM_COUNT 1993
#define STG_LAST_DENSE_ID 1559
#define STG_FIRST_OPTION_ID 10001
#define STG_LAST_OPTION_ID 10434

// ---- Settings state: the work area of a context ----

// Open flags of StgCreateSettingsContext.
#define STG_OPEN_KIND_MASK 0xffu
#define STG_OPEN_NO_MUTEX 0x100u
#define STG_OPEN_SKIP_ADMIN 0x200u
#define STG_OPEN_LOAD_PRINTER 0x400u
#define STG_OPEN_REUSE_CACHED 0x800u
#define STG_OPEN_ANY_HANDLE 0x1000u

// Mode words.
#define STG_MODE_PDEV_REQUEST 0x10000u
#define STG_MODE_CONVERSION 0x40000u
#define STG_MODE_CONFLICT_API 0x100000u
#define STG_MODE_DRIVER_API 0x200000u
#define STG_MODE_DEVCAPS 0x1000000u
#define STG_MODE_DOCPROP_SILENT 0x2000000u
#define STG_MODE_PDEV 0x20000000u
#define STG_MODE_UI 0x80000000u

// Release kinds.
#define STG_RELEASE_CACHE 0
#define STG_RELEASE_CACHE_DEVCAPS 4
#define STG_RELEASE_DESTROY 5

#define STG_TEXT_CCH 1025
#define STG_DRIVER_NAME_CCH 65
#define STG_PRINTER_NAME_CCH 261
#define STG_MODEL_NAME_CCH 33

// A user paper size (slots 0-9: papers 384-393) or custom size (slot 10: paper 256,
// slot 11: paper 448), in 1200-dpi units.
struct FreeSizeSlot {
    char displayName[64];   // ANSI for slots 0-9; slots 10 and 11 hold UTF-16 text
    char displayName2[64];
    char userName[64];
    int32_t width;
    int32_t length;
    int16_t tray;           // a value of item 918
    int16_t orientation;    // feed direction, a value of item 919
};
static_assert(sizeof(FreeSizeSlot) == 204);
#define STG_FREE_SIZE_SLOTS 12

struct StgItemIndex;

struct SettingsState {
    WCHAR settingsIniPath[CMN_PATH_CCH];  // also tells the per-user folder once absolute
    SettingsBuffer* history[3];
    DWORD requestWord;  // the interface module's document-properties mode
    int16_t evalTop;
    int32_t* evalStack;
    DWORD dirty;
    WORD kind;
    WCHAR driverName[STG_DRIVER_NAME_CCH];
    WCHAR text[STG_TEXT_CCH];
    WCHAR printerName[STG_PRINTER_NAME_CCH];
    WCHAR sectionPrinterName[STG_PRINTER_NAME_CCH];
    HANDLE uiDeviceContexts[2];
    void* uiDevmodeIn;
    void* uiDevmodeOut;
    DWORD uiSheetChanged;  // the interface module's open sheet ended accepted (OK or apply)
    DWORD historyChange[3];
    DWORD changeWord;
    DWORD perUse[2];
    LONG lastStatus;
    WCHAR text2[STG_PRINTER_NAME_CCH];
    void* valueCodeSide;
    FreeSizeSlot freeSizes[STG_FREE_SIZE_SLOTS];
    BYTE freeSizesLoaded;
    DWORD refreshFlags;
    // The output paper, scale function and scale type (items 46, 55, 87) that the
    // rendering module's job paper rules replaced, with a flag that the set holds them:
    // [0] by the A4-fit rule, [1] by the automatic output-paper rule.
    struct {
        DWORD saved;
        DWORD outPaper;
        DWORD scale;
        DWORD scaleType;
    } savedOutPaper[2];
    HANDLE uiDrawObjects[2];
    SettingsBuffer* baseline;
    JcLink* jcLink;
    ApiHandleRecord* apiHandle;
    ChapterEntry* chapters;
    BYTE chaptersLoaded;  // the chapter list was read once for this context
    int32_t chapterCount;     // entries allocated in chapters
    int32_t chapterOldCount;  // item 996 before the last deletion or clearing
    // Colour-matching selectors backed up (items 133, 961, 962, 963) and which hold one.
    BYTE cmmBackup[4];
    BYTE cmmBackupFlags;
    void* presetImages[16];
    DWORD mutexSwitch;  // 0: the context does not take the global mutex
    DWORD adminSwitch;  // 0: the context counts as administrator without a test
    DWORD mode;
    FeatureModuleList* featureModules;
    SettingsBuffer* defaults;
    DWORD modelFeatureMask;
    DWORD servedCache;  // 0 unknown, 1 served by another machine, 2 local
    DWORD attributesCached;
    DWORD attributes;
    void* itemSide[2];  // per-item side arrays of other parts of the driver
    WCHAR languageCode[3];
    WCHAR driverDir[CMN_PATH_CCH];
    WCHAR modelIniPath[CMN_PATH_CCH];
    WCHAR installerIniPath[CMN_PATH_CCH];  // the interface module's installer INI
    // Locale defaults (StgApplyLocaleDefaults) and the model name of the model INI.
    WORD localeCountry;
    WORD letterLocale;
    WORD localeDefaultPaper;
    WCHAR modelName[STG_MODEL_NAME_CCH];
    // The install values of printer set-up ("Vinsk.ini"): user code in use and fixed,
    // the user code, display language, default paper, display unit and locale class.
    struct {
        BYTE userCodeUse;
        BYTE userCodeFixed;
        WCHAR userCode[9];
        WORD displayLanguage;
        WORD defaultPaper;
        WORD displayUnit;
        WORD localeClass;
    } install;
    // Descriptor slots of the condition inputs (CndReadCachedItem).
    ItemDescriptor* conditionSlots[86];
    // The refresh pass's check of the background-pattern plug-in: in the list, path known.
    BYTE backgroundPlugin;
    BYTE backgroundPluginPath;
    // The item passes' lists of the context (stg_item_index.cpp); freed with the context.
    StgItemIndex* itemIndex;
    // The interface module's open sheet or dialog of the context (its other fields are
    // uiSheetChanged, dirty, text, changeWord, chapters and featureModules above).
    HWND tipWindow;
    WORD tipControl;
    UINT_PTR tipTimer;  // 0: none
    int32_t tipKey;     // list index or coordinate of the shown tip
    HWND tipTarget;
    WORD ownerDialog;   // the first dialog that initialised; only it does the apply work
    HDC paintDc;        // when set, painting draws into it and never releases it
    int32_t refreshGuard;
    int32_t fileDialogResult;  // 0 before a file dialog, then 5001, 5002 or 5003
    HCURSOR savedCursor;
    HCURSOR lockHoverCursor;    // resource cursor 8000
    HCURSOR lockPressedCursor;  // resource cursor 8001
    int32_t buttonFaceColour;
    HBRUSH buttonFaceBrush;
    // The preview composition of the interface module: composing, the natural size of
    // the base picture, the composition DC and the bitmap it replaced, the six colour
    // adjustments (brightness, contrast, saturation, red, green and blue balance) as
    // differences from the neutral 50, and the plain-once flag.
    int32_t previewComposing;
    int32_t previewNaturalKnown;
    int32_t previewNaturalWidth;
    int32_t previewNaturalHeight;
    HDC previewDc;
    HGDIOBJ previewSavedBitmap;
    int32_t previewAdjust[6];
    int32_t previewPlainOnce;
    HBRUSH whiteBrush;
    int32_t layoutPending;
    int32_t applyInProgress;
    WORD currentControlCode;  // the string id of the control's text, -1 or 0
    int32_t followUpGuard;
    const BYTE* guardedNode;
    int32_t lockDataPending;
    WORD lastCommandId;
    BYTE optionPageAtStart;
    // The open property sheet of the context, as its entry recorded it: the common
    // property-sheet UI's callback and sheet handle, the kind (1 document sheet, 2
    // device sheet), the applied and editable flags and the document sheet's saved
    // settings image (the caller's DEVMODEs and fMode are uiDevmodeIn, uiDevmodeOut
    // and requestWord).
    PFNCOMPROPSHEET comPropSheet;
    HANDLE comPropSheetHandle;
    WORD sheetKind;
    int32_t sheetApplied;
    int32_t sheetEditable;
    BYTE* savedImage;
    // The thread's count of refused folders and files (CmnFileRefusals) the open sheet
    // has told the user of: a command that refuses more says so in one box.
    DWORD refusalsTold;
    // Which refusal the sheet told last (a hash of the entry's path and why, 0 none): an
    // entry told once is not told again by the same sheet, where the user acted once.
    DWORD refusalToldKey;
    // The numeric edit that has the focus and the value its setting held when it took
    // the focus: a refused change of the edit goes back to it.
    ControlRecord* editStartControl;
    uint64_t editStartValue;
    // Substitution tables (item 10005) replaced while the context lives: a history
    // step may still name one, so they are freed with the context, not when replaced.
    DWORD* retainedFontTables;
    int32_t retainedFontTableCount;
    int32_t retainedFontTableCapacity;
    // The interface module's batch install: the system "VDLX.ini" path, which
    // authentication values the batch description set (bits 0 mode, 1 secure mode,
    // 2 network key set, 3 network key cleared, 4 user name set, 5 user name cleared),
    // 1 when it set or cleared the user code in this run, and 1 when it tried a
    // settings file (whose name the system "VDLX.ini" then keeps).
    WCHAR systemIniPath[CMN_PATH_CCH];
    BYTE batchAuthRecord;
    DWORD batchUserCodeMark;
    BYTE batchFileTried;
};

// ---- The settings context ----

struct SettingsContext {
    HANDLE printer;
    HANDLE printer2;
    uint64_t currentDialog;
    ItemTable* itemTable;
    DialogTable* dialogTable;
    const ItemSymbolTable* itemSymbols;
    const ValueSymbolTable* valueSymbols;
    const ValueSymbolTable* stringSymbols;
    const MessageSymbolTable* messageSymbols;
    ModelRecord* modelRecord;
    SettingsBuffer* buffer;
    CompiledModel* model;
    SettingsState* state;
    HMODULE uiResource;
    HMODULE uiResource2;
    // The display language (its id + 1) whose UI resource module could not be loaded;
    // 0 when no load has failed since the module was last let go.
    WORD uiResourceMissing;
};

// ---- Memory ----
[[nodiscard]] void* StgAllocZero(uint32_t size);
void StgFree(void* block);

// ---- Opening, releasing and caching contexts ----

SettingsContext* StgOpenSettingsContext(HANDLE printer, HANDLE printer2, void* reserved, DWORD mode);
SettingsContext* StgCreateSettingsContext(HANDLE printer, HANDLE printer2, void* reserved, DWORD openFlags,
                                          DWORD mode, DWORD requestWord, const void* printerInfo2);
void StgCloseSettingsContext(SettingsContext* ctx);
// 0 and 4 offer the context to the cache, any other kind destroys it. Destroying a
// context frees the font lists its buffer holds; a caller that hands a list on sets
// the list's item to 0 first.
void StgReleaseSettingsContext(SettingsContext* ctx, DWORD releaseKind);
void StgInitContextCache(void);
// all = 0: destroys entries older than 500 ms; otherwise every entry. Answers the count.
int StgFlushContextCache(int all);
BOOL StgCaptureBaseline(SettingsContext* ctx);
BOOL StgFreeBaselineCopies(SettingsContext* ctx);
const ModelListEntry* StgFindModelListEntry(SettingsContext* ctx, LPCWSTR driverName);
const SettingsContext* StgGetTemplateContext(void);
// File names of the context's ModelRecord (the template's for a null context):
// the per-printer settings INI, the model INI and the driver name to fall back on.
LPCWSTR StgGetDriverIniName(SettingsContext* ctx);
LPCWSTR StgGetModelIniName(SettingsContext* ctx);
LPCWSTR StgGetFallbackDriverName(SettingsContext* ctx);
// The interface module's process-wide conversion switch (0 at load).
void StgSetConversionSwitch(DWORD on);
DWORD StgGetConversionSwitch(void);

// ---- Printer information ----
// Blocks come from StgAllocZero; the caller frees them with StgFree.
void* StgGetPrinterDriverInfo(HANDLE printer, DWORD level);
void* StgGetPrinterInfo(HANDLE printer, DWORD level);
void StgCachePrinterInfo(const void* printerInfo2, SettingsContext* ctx);
BOOL StgIsBidiEnabledPrinter(SettingsContext* ctx);
BOOL StgIsServedPrinter(SettingsContext* ctx);
BOOL StgIsServedPrinterHandle(HANDLE printer);
BOOL StgPrinterHasServerName(HANDLE printer);
LPWSTR StgCopyLanguageCode(SettingsContext* ctx);
LPWSTR StgGetLanguageCode(SettingsContext* ctx);
// The code straight from the language table, without a copy.
LPCWSTR StgGetLanguageCodeStatic(SettingsContext* ctx);

// ---- Item lookup ----

ItemDescriptor* StgFindItem(SettingsContext* ctx, WORD id);
ItemDescriptor* StgFindItemByKey(SettingsContext* ctx, WORD key);
LPCWSTR StgGetItemKeyName(SettingsContext* ctx, WORD id);
const ItemSymbol* StgFindSymbolByKey(WORD key);
const ItemSymbol* StgFindSymbol(LPCSTR name);
const ValueSymbol* StgFindValueSymbol(int16_t itemId, WORD valueCode);
const ValueSymbol* StgFindValueSymbolByName(LPCSTR name);
DialogRecord* StgFindDialog(SettingsContext* ctx, WORD dialogId);
DialogRecord* StgFindDialogByName(SettingsContext* ctx, LPCSTR name);
ControlRecord* StgGetControl(DialogRecord* dialog, int index);
ControlRecord* StgFindControlById(SettingsContext* ctx, DialogRecord* dialog, WORD controlId);
ControlRecord* StgFindControlByKey(SettingsContext* ctx, DialogRecord* dialog, int16_t key);
ControlRecord* StgFindControlBySymbol(SettingsContext* ctx, DialogRecord* dialog, LPCSTR name);
const MessageSymbol* StgFindMessage(SettingsContext* ctx, WORD key);
const MessageSymbol* StgFindMessageByName(SettingsContext* ctx, LPCSTR name);

// ---- Typed item access ----

BYTE* StgItemAddress(SettingsContext* ctx, const ItemDescriptor* item);
BYTE* StgBaselineItemAddress(SettingsContext* ctx, const ItemDescriptor* item);
BYTE* StgDefaultItemAddress(SettingsContext* ctx, const ItemDescriptor* item);
uint64_t StgReadItem(SettingsContext* ctx, const ItemDescriptor* item);
uint64_t StgReadBaselineItem(SettingsContext* ctx, const ItemDescriptor* item);
uint64_t StgReadDefaultItem(SettingsContext* ctx, const ItemDescriptor* item);
uint64_t StgGetItemValue(SettingsContext* ctx, WORD id, ItemDescriptor** out);
uint64_t StgGetBaselineItemValue(SettingsContext* ctx, WORD id, ItemDescriptor** out);
uint64_t StgGetDefaultItemValue(SettingsContext* ctx, WORD id, ItemDescriptor** out);
// Stores the value with its side effects; answers the new change word when the item
// raised classes, else 0 (also 0 when the item has no storage).
uint64_t StgWriteItem(SettingsContext* ctx, ItemDescriptor* item, uint64_t value);
uint64_t StgSetItemValue(SettingsContext* ctx, WORD id, uint64_t value);
void StgWriteBaselineItem(SettingsContext* ctx, const ItemDescriptor* item, uint64_t value);
void StgSetBaselineItemValue(SettingsContext* ctx, WORD id, uint64_t value);
uint64_t StgStoredToValueCode(SettingsContext* ctx, const ItemDescriptor* item, uint64_t stored);
uint64_t StgValueCodeToStored(SettingsContext* ctx, const ItemDescriptor* item, uint64_t code);
BOOL StgIsStoredValueMapped(SettingsContext* ctx, const ItemDescriptor* item, uint64_t stored);
uint64_t StgReadValueCode(SettingsContext* ctx, const ItemDescriptor* item);
uint64_t StgGetValueCode(SettingsContext* ctx, WORD id, ItemDescriptor** out);
uint64_t StgWriteValueCode(SettingsContext* ctx, ItemDescriptor* item, uint64_t code);
uint64_t StgSetValueCode(SettingsContext* ctx, WORD id, uint64_t code);
uint64_t StgSetItemFromStringId(SettingsContext* ctx, WORD id, uint64_t value);
// Wide text of a text item into buffer (at least the item's length + 1 characters;
// "wrong" for a numeric item). Answers the item's address or null.
BYTE* StgReadItemText(SettingsContext* ctx, const ItemDescriptor* item, LPWSTR buffer);
// Zeroes and marks the item, then stores the text up to its terminator and at most
// the item's length. Answers the item's address or null.
BYTE* StgWriteItemText(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR text);
BOOL StgIsMetricUnit(SettingsContext* ctx);
LONG StgMulDiv(LONG a, LONG b, LONG c);

// ---- Change and status words ----

DWORD StgRaiseChange(SettingsContext* ctx, DWORD bits);
DWORD StgGetChangeWord(SettingsContext* ctx);
void StgClearChange(SettingsContext* ctx, DWORD bits);
void StgSetLastStatus(SettingsContext* ctx, LONG value);
LONG StgGetLastStatus(SettingsContext* ctx);

// ---- Heap-held font lists (items 10005, 10007, 10009 hold handles into this table) ----

// Registers a block from StgAllocZero; answers its handle (never 0), or 0 when the
// table is full or cannot grow (the block is then freed).
[[nodiscard]] DWORD StgFontListAdd(void* block);
// The block of a live handle, null for 0 or a handle already freed.
void* StgFontListGet(DWORD handle);
// Frees the block of a live handle; a stale or zero handle does nothing.
void StgFontListFree(DWORD handle);
long StgFontListLiveCount(void);

// ---- Settings buffer and private DEVMODE ----

DWORD DmGetPublicSize(void);
DWORD DmGetPrivateSize(void);
DWORD DmGetDevmodeSize(void);
DWORD StgGetPrinterBlockSize(void);
DWORD StgGetExtendedBlockSize(void);
DWORD StgGetDriverDevmodeSize(void);
BYTE* DmGetContextDevmode(SettingsContext* ctx);
BYTE* DmGetPrivateDevmode(SettingsContext* ctx);
BYTE* DmGetPrivateBytes(SettingsContext* ctx);
BYTE* StgGetPrinterBlock(SettingsContext* ctx);
BYTE* StgGetExtendedBlock(SettingsContext* ctx);
void DmWritePrivateHeader(void* devmode, SettingsContext* ctx);
void DmWriteBlockOffsets(void* devmode);
// Whether a caller's DEVMODE carries this driver's private part: read only inside
// the dmSize + dmDriverExtra bytes it says it has (a field beyond them: not ours).
BOOL DmIsPrivateCurrent(const void* devmode, DWORD unused);
BOOL DmIsPrivateSameModel(const void* devmode, DWORD unused);
BOOL DmIsPrivateSameSize(const void* devmode, DWORD unused);

// ---- DEVMODE versions, copies and layout conversion ----

// The dmSpecVersion by public size (188 0x320, 212 0x400, 220 0x401, else
// the dmSpecVersion field); 0 for null.
WORD DmGetSpecVersion(const void* devmode);
// Copy of a DEVMODE into another: answers the public plus private bytes copied, or
// -1. The target keeps its dmDriverVersion, dmSize and dmDriverExtra. sourceBytes is
// the size of the caller's buffer that holds the source (0: none given); a source
// that claims more than it is refused before anything is read or written. The
// public part is read up to the size its dmSpecVersion defines, at most
// DmGetPublicSize bytes. The strict copy takes the private part only from a source
// of the current private size and the target's driver version.
int DmCopyDevmode(const void* source, void* target, DWORD sourceBytes = 0);
int DmCopyDevmodeStrict(const void* source, void* target, DWORD sourceBytes = 0);
// 1: the stored layout is an older minor of the current major and converts; 0 the
// same or newer; 2 it cannot be converted.
int DmCompareVersions(DWORD stored, DWORD current);
// -1 for null, else DmCompareVersions of the DEVMODE's private layout version and the
// driver's.
int DmCheckPrivateVersion(const void* devmode);
// 0 unless the DEVMODE's layout converts; else the result of DmRunConvertSteps on the
// context's items, after which the context's private part carries the driver's
// layout version.
int DmUpgradePrivateDevmode(const void* devmode, SettingsContext* ctx);
// Runs the model rule of "QDV_ConvertDevmode" once per version from + 1 .. to with
// wdmConvertVersion set to it; 0 when the model has no such rule symbol, else 1.
int DmRunConvertSteps(DWORD from, DWORD to, SettingsContext* ctx);
// Validates every item of first..last with its own stored value; answers last.
WORD StgValidateItemRange(SettingsContext* ctx, WORD first, WORD last);

// Private DEVMODE fields: Put/Get on the context's DEVMODE, Write/Read on any DEVMODE.
DWORD DmReadModelTag(const void* dm);
DWORD DmReadPrivateSizeField(const void* dm);
DWORD DmReadLayoutVersion(const void* dm);
void DmPutUserDefaultMode(SettingsContext* ctx, LONG v);
LONG DmGetUserDefaultMode(SettingsContext* ctx);
void DmWriteUserDefaultMode(void* dm, LONG v);
LONG DmReadUserDefaultMode(const void* dm);
void DmPutOsKind(SettingsContext* ctx, LONG v);
LONG DmGetOsKind(SettingsContext* ctx);
void DmWriteOsKind(void* dm, LONG v);
LONG DmReadOsKind(const void* dm);
void DmPutFlag1221(SettingsContext* ctx, LONG v);
void DmWriteFlag1221(void* dm, LONG v);
LONG DmReadFlag1221(const void* dm);
void DmPutFlag1222(SettingsContext* ctx, LONG v);
void DmWriteFlag1222(void* dm, LONG v);
LONG DmReadFlag1222(const void* dm);
void DmPutBidiActive(SettingsContext* ctx, LONG v);
void DmWriteBidiActive(void* dm, LONG v);
LONG DmReadBidiActive(const void* dm);
void DmPutNoPermission(SettingsContext* ctx, LONG v);
void DmWriteNoPermission(void* dm, LONG v);
LONG DmReadNoPermission(const void* dm);
void DmPutUiModeChange(SettingsContext* ctx, LONG v);
LONG DmReadUiModeChange(const void* dm);
void DmPutBidiEnabled(SettingsContext* ctx, LONG v);
void DmPutServedPrinter(SettingsContext* ctx, LONG v);
LONG DmGetServedPrinter(SettingsContext* ctx);
void DmWriteServedPrinter(void* dm, LONG v);
LONG DmReadServedPrinter(const void* dm);
void DmPutLogCodeUse(SettingsContext* ctx, LONG v);
void DmPutDllUserCode(SettingsContext* ctx, LONG v);
LONG DmReadDllUserCode(const void* dm);
void DmPutJobBinderInstalled(SettingsContext* ctx, LONG v);
void DmPutPreviewInstalled(SettingsContext* ctx, LONG v);
void DmPutFlag1231(SettingsContext* ctx, LONG v);
void DmWriteFlag1231(void* dm, LONG v);
LONG DmReadFlag1231(const void* dm);
void DmPutDllUserCode2(SettingsContext* ctx, LONG v);
void DmPutTerminalServer(SettingsContext* ctx, LONG v);
LONG DmGetTerminalServer(SettingsContext* ctx);
void DmWriteTerminalServer(void* dm, LONG v);
LONG DmReadTerminalServer(const void* dm);
void DmPutAdministrator(SettingsContext* ctx, LONG v);
LONG DmGetAdministrator(SettingsContext* ctx);
void DmWriteAdministrator(void* dm, LONG v);
LONG DmReadAdministrator(const void* dm);
void DmPutBidiFunc(SettingsContext* ctx, LONG v);
LONG DmGetBidiFunc(SettingsContext* ctx);
void DmWriteBidiFunc(void* dm, LONG v);
LONG DmReadBidiFunc(const void* dm);
void DmWriteFrontFunc(void* dm, LONG v);
LONG DmReadFrontFunc(const void* dm);
void DmWriteQualityFuncBits(void* dm, LONG v);
LONG DmReadQualityFuncBits(const void* dm);
void DmWriteHidden2FuncBits(void* dm, LONG v);
LONG DmReadHidden2FuncBits(const void* dm);
void DmWriteJobCompleteNotify(void* dm, LONG v);
void DmWriteJobErrorNotify(void* dm, LONG v);
LONG DmReadSupportFunc2Bits(const void* dm);
void DmWriteLockPrnMethod(void* dm, LONG v);
LONG DmReadLockPrnMethod(const void* dm);
LONG DmReadMachineId(const void* dm);
LONG DmReadDriverType(const void* dm);

// ---- Feature switches ----

// The process-wide global feature bits (bit 7 alone is on in this build).
BOOL StgIsGlobalFeatureOn(DWORD bit);
// Tests put four words of other bits in place; null puts this build's bits back.
void StgSetGlobalFeatureBitsForTest(const DWORD* bits);
// 1 when any of the bits is in the context's model feature mask (bit 0: custom media).
BOOL StgHasModelFeature(SettingsContext* ctx, DWORD bits);

// ---- Settings history and item-table snapshots ----

// Saves the settings as the newest of three steps (the oldest falls off); event 26.
void StgPushHistory(SettingsContext* ctx);
// With restore the newest step becomes the settings again (change word with it, no
// item marked, not dirty; event 27); either way the older steps move up. The device
// and option font lists the settings hold stay: history steps never own lists. The
// substitution table (items 10004/10005) comes back as the step names it while that
// table is alive; the table it replaces is retained with the context.
void StgPopHistory(SettingsContext* ctx, int restore);
// Keeps a substitution table that the settings no longer name alive until the context
// ends (a history step may name it). FALSE when it cannot be kept (no memory): the
// caller still owns it.
BOOL StgRetainFontTable(SettingsContext* ctx, DWORD handle);
// Frees the retained tables, except one the settings name again.
void StgFreeRetainedFontTables(SettingsContext* ctx);
// A byte copy of the item table's descriptors (sharing their names); null without
// memory. The restore puts the copy back and frees it (null does nothing).
[[nodiscard]] ItemTable* StgSnapshotItemTable(SettingsContext* ctx);
void StgRestoreItemTable(SettingsContext* ctx, ItemTable* snapshot);
// Zeroes the font-list counts and references (items 10004-10009) of an image that
// must not own lists (history steps, defaults images).
void StgClearFontListRefs(SettingsContext* ctx, SettingsBuffer* image);

// ---- The printer's defaults section ("<printer>.DefaultSection" of the settings INI) ----

// 1 when the section holds "qdmMachineID" and was read; 0 otherwise (nothing changes).
int StgLoadDefaultSection(SettingsContext* ctx);
// Writes the settings into the section; 0 when the section name cannot be formed.
int StgSaveDefaultSection(SettingsContext* ctx);

// ---- Paper ids ----

// 1024: the output paper is the source paper.
BOOL CndIsSameAsSourcePaper(DWORD paperId, SettingsContext* ctx);
// The user sizes 384-393 and the custom sizes 448 and 256.
BOOL CndIsCustomPaperId(DWORD paperId, SettingsContext* ctx);

// ---- Administrator lock bits (items 10418-10433) ----

BOOL CndIsAnyLockSet(SettingsContext* ctx);
BOOL CndIsDefaultLocked(SettingsContext* ctx);
BOOL CndIsTrayLocked(SettingsContext* ctx);
BOOL CndIsMediaLocked(SettingsContext* ctx);
BOOL CndIsNupKindLocked(SettingsContext* ctx);
BOOL CndIsNupKindAllLocked(SettingsContext* ctx);
BOOL CndIsDuplexLocked(SettingsContext* ctx);
BOOL CndIsPrintTypeLocked(SettingsContext* ctx);
BOOL CndIsResolutionLocked(SettingsContext* ctx);
BOOL CndIsColorLocked(SettingsContext* ctx);

// ---- Build switches and static tables ----

// The common library's build features (data/build_features.tsv), all on in this build.
enum StgFeature : WORD {
    STG_FEATURE_USER_AUTHENTICATION = 0,  // job control and user authentication items 1112-1114
    STG_FEATURE_DRIVER_API_IDS = 1,       // further driver-API ids
    STG_FEATURE_ADMIN_LOCKS = 2,          // administrator locks and the defaults buffer
    STG_FEATURE_BACKGROUND_PLUGIN = 3,    // background-pattern plug-in check
    STG_FEATURE_CONTROL_PLUGIN = 4,       // UI-control plug-in query
    STG_FEATURE_CUSTOM_MEDIA = 5,         // custom media
};

BOOL StgIsFeatureOn(SettingsContext* ctx, WORD feature, DWORD unused);
// Tests switch a build feature off (0) or on (1), or back to this build's value (-1).
void StgSetBuildFeatureForTest(WORD feature, int on);
BOOL StgConstFalse(void);
BOOL StgConstTrue(void);
const LanguageRow* StgGetLanguageTable(void);
const ResolutionEntry* StgGetResolutionTable(void);
const AllowedValuesRecord* StgGetAllowedValuesTable(void);
const CustomMediaSlot* StgGetCustomMediaSlotTable(void);
const int32_t* StgGetAutoPaperList(void);
const ItemGroupLink* StgGetItemGroupLinkTable(void);
int StgGetItemGroupLinkCount(void);
BOOL StgIsValueAllowed(int16_t itemId, LONG value);
const AllowedValuesRecord* StgGetAllowedValuesAt(WORD index);
BOOL StgIsValueAllowedAt(WORD index, LONG value);

// ---- Units, locale, charsets, languages and item rules ----
#include "common/settings/stg_rules.h"

// ---- The UI resource module and value-decorated strings ----
#include "common/settings/stg_ui_strings.h"

// ---- Item validation ----
#include "common/settings/dm_validate.h"

// ---- Paper, resolution, duplex and media items ----
#include "common/settings/dm_paper_items.h"

// ---- Public DEVMODE fields ----
#include "common/settings/dm_public_fields.h"

// ---- Finishing, paper and tray conditions ----
#include "common/settings/cnd_conditions.h"
// ---- Default settings, the printer DEVMODE and the refresh pass ----
#include "common/settings/stg_defaults.h"
