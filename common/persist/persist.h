// Settings persistence and the feature modules of the common library: what other
// folders may call.
#pragma once

#include <cstdint>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"

// ---- Feature modules ----

// A command: non-zero when the module handled it.
typedef int (*FeatureCommandHandler)(SettingsContext* ctx, WORD command, void* storage);
// A dialog message offered to the module (interface module only): non-zero when consumed.
typedef int (*FeatureDialogHook)(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                                 WPARAM wParam, LPARAM lParam, void* storage);
// An event: non-zero when the module answered; answers travel in the param record.
typedef int (*FeatureEventHandler)(SettingsContext* ctx, int32_t event, void* param, void* storage);

// One record of the module table; the context's list holds a copy with its storage.
struct FeatureModule {
    int64_t storageSize;  // zero bytes the module wants per context (0: none)
    void* storage;        // null in the static table
    FeatureCommandHandler command;
    FeatureDialogHook dialogHook;
    FeatureEventHandler event;
};

struct FeatureModuleList {
    FeatureModule* records;
    int32_t count;
};

#define EXT_MODULE_COUNT 10

// Events of the feature modules (StgBroadcastEvent and each module's handler), one name
// for each number; the param record of each, or null.
enum ExtEvent : int32_t {
    EXT_EVENT_MODULES_CREATED = 1,       // null
    EXT_EVENT_MODULES_DESTROYING = 2,    // null
    EXT_EVENT_CONTROL_STATE = 3,         // ExtHiddenQuery: is the control greyed (hidden)?
    EXT_EVENT_SAVE_ITEM_BY_NAME = 4,     // ExtItemOffer
    EXT_EVENT_LOAD_ITEM_BY_NAME = 5,     // ExtItemOffer
    EXT_EVENT_TRANSFER_ITEM = 6,         // ExtTransferOffer
    EXT_EVENT_STAMP_PREVIEW = 7,         // UiStampPreviewEvent: the stamp painted into the preview
    EXT_EVENT_TRAY_FLAG_TEST = 8,        // ExtTrayFlagEvent
    EXT_EVENT_TRAY_RECORDED = 9,         // ExtTrayRecordEvent
    EXT_EVENT_TRAYS_RESET = 10,          // null: the device's trays are about to be read
    EXT_EVENT_SETTINGS_APPLIED = 11,     // null: a preset, a settings file or a tray option taken
    EXT_EVENT_LOAD_MODULE_DATA = 12,     // ExtAnswer, preset 1
    EXT_EVENT_FIELDS_MERGED = 13,        // null: a DEVMODE's public fields taken
    EXT_EVENT_CONTROL_DOUBLE_CLICK = 14, // UiControlEvent: the control-and-shift right double click
    EXT_EVENT_SETTINGS_INI_SEEDED = 15,  // ExtNewIniEvent: a settings INI made from another
    EXT_EVENT_DECORATE_STRING = 16,      // ExtStringEvent
    EXT_EVENT_DEVICE_QUERY = 17,         // ExtDeviceQuery
    EXT_EVENT_ITEMS_LOADED = 18,         // ExtItemClassEvent (ExtBlockTransfer for printer blocks)
    EXT_EVENT_TRAY_DETAILS_WANTED = 21,  // ExtWideAnswer
    EXT_EVENT_DEVICE_READ = 22,          // null: the device's answers were read
    EXT_EVENT_ITEMS_SAVED = 23,          // ExtItemClassEvent (ExtBlockTransfer for printer blocks)
    EXT_EVENT_SETTINGS_FILE_DONE = 24,   // ExtFileTransfer
    EXT_EVENT_DIALOG_CLOSING = 25,       // UiCommandEvent: a dialog ends with a command
    EXT_EVENT_HISTORY_PUSHED = 26,       // null
    EXT_EVENT_HISTORY_RESTORED = 27,     // null
    EXT_EVENT_DOCUMENT_APPLIED = 28,     // null
    EXT_EVENT_PICTURE_PAINTED = 29,      // UiPicturePaintedEvent
    EXT_EVENT_RESOLUTIONS_LISTED = 30,   // ExtWideAnswer
    EXT_EVENT_RESOLUTION_REJECTED = 32,  // DmResolutionEvent: a module may change the value
    EXT_EVENT_BINS_LISTED = 33,          // ExtWideAnswer
    EXT_EVENT_DIALOG_CANCELLED = 34,     // the dialog record
    EXT_EVENT_DIALOG_KEPT = 35,          // the dialog record
    EXT_EVENT_SETTINGS_REPLACED = 36,    // null: the items refreshed as a whole
    EXT_EVENT_JOB_PAPER_RULES = 37,      // the rendering module's paper rules of a job
    EXT_EVENT_ASK_SHOWN_VALUE = 38,      // ExtControlValue: a module's value of a field shown
    EXT_EVENT_VALUE_TYPED = 39,          // ExtControlValue
    EXT_EVENT_ASK_TYPED_VALUE = 40,      // ExtControlValue: a module's value of a field typed
    EXT_EVENT_VALUE_TAKEN = 41,          // ExtControlValue
    EXT_EVENT_VALUE_REFUSED = 42,        // ExtControlValue
    EXT_EVENT_POSITION_TAKEN = 43,       // ExtControlValue
    EXT_EVENT_CUSTOM_SIZE_TAKEN = 44,    // the DEVMODE
    EXT_EVENT_USER_SIZE_TO_DEVMODE = 45, // DmUserSizeEvent
    EXT_EVENT_CONTROL_RANGE = 46,        // ExtRangeEvent
    EXT_EVENT_NODE_CHANGED = 47,         // ExtNodeChangedEvent
    EXT_EVENT_SETUP_DONE = 48,           // null
    EXT_EVENT_REGISTRATION = 49,         // the set-up's registration query
    EXT_EVENT_ASK_EXACT_VALUE = 51,      // ExtControlValue: 1 when the field shows the exact value
    EXT_EVENT_REFRESHED = 52,            // null
    EXT_EVENT_ITEMS_FROM_DEVMODE = 53,   // null
    EXT_EVENT_AUTO_OUTPUT_CLASS = 54,    // ExtWideAnswer
    EXT_EVENT_STEPPED = 55,              // ExtControlValue
    EXT_EVENT_PICTURE_BRIGHTNESS = 56,   // UiPictureBrightnessEvent (ExtDensityEvent)
    EXT_EVENT_DRIVER_VERSION = 57,       // JcDriverVersionOffer
    EXT_EVENT_ASK_REVERSED = 58,         // ExtControlValue: 1 when the slider runs the other way
    EXT_EVENT_LOCK_PRESETS = 59,         // null: the administrator's locks into the presets
    EXT_EVENT_LOCK_QUALITY_LISTS = 60,   // null: the same for the quality lists
    EXT_EVENT_WRITE_STAMP_LOCKS = 61,    // null
    EXT_EVENT_DELETE_STAMP_LOCKS = 62,   // null
    EXT_EVENT_STRIP_PRESET_LOCKS = 63,   // a pointer to the package main file's path
    EXT_EVENT_STRIP_QUALITY_LOCKS = 64,  // the same
    EXT_EVENT_FRESH_QUERY_WANTED = 65,   // ExtWideAnswer
    EXT_EVENT_PLUGIN_CONTROL = 66,       // ExtControlOffer
    EXT_EVENT_COMBO_PICKED = 67,         // the control record itself
};

// Events 4 and 5: an item about to be written or read under its key name.
struct ExtItemOffer {
    DWORD mode;
    ItemDescriptor* item;
    int32_t skip;  // answer: 1 leaves the item out
};

// Event 6: an item about to be transferred with a settings file.
struct ExtTransferOffer {
    ItemDescriptor* item;
    int64_t skip;  // answer: 1 leaves the item out
};

// Events whose only field is the answer.
struct ExtAnswer {
    int32_t answer;
};

// Event 24: a settings file was read or written.
struct ExtFileTransfer {
    DWORD flags;  // ItemClassFlags of the transfer
    LPCWSTR path;
};

// The static table of the ten modules and its count.
const FeatureModule* ExtGetModuleTable(int* count);
// The event handler of the static table's modules that have none: it answers 0 to
// every event, so a broadcast passes over it without the call.
int ExtNoEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);
// Tests put a table of their own in place of the static one (null: the static one again).
void ExtSetModuleTableForTest(const FeatureModule* table, int count);

// The module that links this copy of the library gives a module of the static table
// its own dialog hook, event handler and command handler (null: the table's) and
// storage size (0: the table's); lists made afterwards carry them. A test table is
// taken as it is.
void ExtSetModuleHandlers(int module, int64_t storageSize, FeatureDialogHook hook, FeatureEventHandler event,
                          FeatureCommandHandler command = nullptr);
// Builds the context's module list and sends event 1; a list that cannot be made
// leaves the context without modules, a storage block that cannot be made stays null.
void StgCreateFeatureModules(SettingsContext* ctx);
// Frees the chapter list and preset images, sends event 2, frees the list.
void StgDestroyFeatureModules(SettingsContext* ctx);
// The handlers in module order until one answers non-zero; nothing without a list.
void StgBroadcastCommand(SettingsContext* ctx, WORD command);
void StgBroadcastEvent(SettingsContext* ctx, int32_t event, void* param);

// The value of a judge-hook item (1259-1418) that a condition reads.
int ExtEvalModuleCondition(SettingsContext* ctx, WORD item);
// Judgements of the colour-matching module (1291-1293) and module 9 (1403).
int ExtCmmJudge(SettingsContext* ctx, WORD id);
int ExtMiscJudge(SettingsContext* ctx, WORD id);
// The colour-matching counters of the display language's section of the settings INI.
int ExtGetCmmCount(SettingsContext* ctx);
int ExtGetCmmMax(SettingsContext* ctx);
int ExtGetCmmDefault(SettingsContext* ctx);
// Items 996-1009, which the chapter module keeps in settings files under their names.
BOOL ExtIsChapterItem(SettingsContext* ctx, const ItemDescriptor* item);

// ---- Administrator locks and the small modules (0, 1, 5-9) ----

// Event 3 (interface module): is the control hidden? A module that knows sets the
// control's hidden state and answered.
struct ExtHiddenQuery {
    ControlRecord* control;
    DialogRecord* dialog;
    int32_t answered;
};
// Event 17: a device query for a state (an owner window); the result is the answer.
struct ExtDeviceQuery {
    void* state;
    int64_t result;
};
// Events 21, 30, 33 and 54: a single 64-bit answer, preset by the sender.
struct ExtWideAnswer {
    int64_t answer;
};
// Event 66: the page refresh treats one control. Events 34 and 35 pass the dialog
// record, event 67 the control record, as the param itself.
struct ExtControlOffer {
    DialogRecord* dialog;
    ControlRecord* control;
};

// Module 8. Each walk writes the locked value of its items into every preset (quality)
// file of the list, keeping the user's value under the key name followed by "Lock"
// while the lock holds, and putting it back when the lock is lifted.
int ExtLockItemsInPresets(SettingsContext* ctx);
int ExtLockItemInPresetFiles(SettingsContext* ctx, ItemDescriptor* item, WORD itemId, BOOL locked, int presetCount,
                             LPCWSTR settingsIni);
// Item 152 first; when a quality file has no resolution, items 38 and 39 on their own.
int ExtLockItemsInQualityLists(SettingsContext* ctx);
// 0 when item 152 is walked and a quality file has no value for it, else 1.
int ExtLockItemInQualityFiles(SettingsContext* ctx, ItemDescriptor* item, WORD itemId, BOOL locked, int listCount,
                              LPCWSTR settingsIni);
// Items 1202-1204 and 1207-1209 take the locked values.
void ExtSnapshotLockedItems(SettingsContext* ctx);
// One row per reset command: the command and the item it puts back to its default.
struct ExtResetCommand {
    WORD command;
    WORD item;
};
#define EXT_RESET_COMMAND_COUNT 1976
// The rows in command order, ended by a zero row.
const ExtResetCommand* ExtGetResetCommandTable(void);
// 1 when the command has a row (the item took its default), else 0.
int ExtResetItemForCommand(SettingsContext* ctx, WORD command);

// Module 9 and its helpers.
void ExtCopyItem12To411(SettingsContext* ctx);
void ExtRestoreCmmSelection(SettingsContext* ctx, DialogRecord* dialog);
void ExtClearCmmSelectionBackup(SettingsContext* ctx, DialogRecord* dialog);
// Items whose empty stored value is a value of its own (524, 1112).
BOOL ExtIsEmptyValueItem(WORD itemId);

// The command and event handlers of modules 1, 6, 8 and 9 of the common build.
int ExtStampCommand(SettingsContext* ctx, WORD command, void* storage);
int ExtHiddenControlEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);
int ExtLockCommand(SettingsContext* ctx, WORD command, void* storage);
int ExtLockEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);
int ExtMiscCommand(SettingsContext* ctx, WORD command, void* storage);
int ExtMiscEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);

// ---- User lists: presets, quality lists, stamps, user paper sizes, preset images ----

#include "common/persist/prs_user_lists.h"

// ---- Colour-matching favourites, custom paper-size limits and chapter pages ----

// Handlers of modules 2 (colour-matching favourites), 3 (custom paper-size limits)
// and 4 (chapter pages).
int ExtCmmCommand(SettingsContext* ctx, WORD command, void* storage);
int ExtCmmEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);
int ExtPaperLimitEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);
int ExtChapterCommand(SettingsContext* ctx, WORD command, void* storage);
int ExtChapterEvent(SettingsContext* ctx, int32_t event, void* param, void* storage);

// The driver API's record of one handle, as far as the common library reads it.
struct AvailabilityMatrix;
struct QualityDataBuffer;
struct ApiHandleRecord {
    AvailabilityMatrix* availability;
    QualityDataBuffer* qualityData;
    DWORD lastError;
    DWORD chapterWork;  // the chapter that operation 3 of ExtModuleOperation deletes
};

// Event params of these modules.
struct ExtNewIniEvent {  // 15: a settings INI made from another
    LPCWSTR source;
    LPCWSTR destination;
    int32_t keepCount;
};
struct ExtStringEvent {  // 16: a resource string decorated with a detail
    int32_t stringId;
    LPWSTR destination;  // 260 characters
};
struct ExtDensityEvent {  // 56: the density of a sample picture
    ControlRecord* control;
    WORD option;
    int32_t density;  // preset 0xffff
};
struct ExtControlValue {  // 38-43, 55: a numeric control's value; 51 and 58: its answer
    ControlRecord* control;
    int64_t value;
};
struct ExtRangeEvent {  // 46: a scroll bar's range
    ControlRecord* control;
    int64_t maximum;
    int64_t minimum;
    int64_t answered;
};
struct ExtNodeChangedEvent {  // 47: a node changed without conflict
    DialogRecord* dialog;
    const BYTE* node;
};
struct ExtTrayFlagEvent {  // 8: one tray's attribute flags tested
    DWORD flags;
    DWORD kind;
    WORD result;
};
struct ExtTrayRecordEvent {  // 9: a tray with an attribute recorded
    DWORD flags;
    DWORD trayValue;
    BYTE* bits;
};
struct ExtItemClassEvent {  // 18, 23: a storage class loaded or saved
    DWORD storageClass;
    DWORD mode;
};

// Colour-matching favourites: per display language in the settings INI.
void ExtSetCmmCount(SettingsContext* ctx, DWORD count);
ControlRecord* ExtFindCmmModeOption(SettingsContext* ctx);
ControlRecord* ExtFindCmmProfileOption(SettingsContext* ctx);
ControlRecord* ExtFindCmmSelectOption(SettingsContext* ctx);
// "ColorMatching%d%s" into a buffer of at least 32 characters.
void ExtFormatCmmSection(SettingsContext* ctx, LPWSTR buffer, DWORD n);
// Favourite n into the name and profile work items (n at or above the count: 0;
// negative: both emptied).
void ExtReadCmmSlot(SettingsContext* ctx, int n);
void ExtSelectCmmSlot(SettingsContext* ctx, int n);
// The work items into favourite n, when there is one.
void ExtWriteCmmSlot(SettingsContext* ctx, int n);
// Moves the later favourites down over n; 1 when n was a favourite.
int ExtDeleteCmmSlot(SettingsContext* ctx, int n);
// The favourite a selector value (200 + n) names, or -1.
int ExtCmmSlotOfValue(SettingsContext* ctx, int value);
int ExtCmmSlotOfItem(SettingsContext* ctx, WORD itemId);
int ExtCmmSelectedSlot(SettingsContext* ctx);
void ExtCmmNoOp(SettingsContext* ctx, int n);
void ExtBackupCmmSelection(SettingsContext* ctx);
// The driver API's operations on the favourites and the chapter list: 1 for a known
// operation, 0 otherwise. Operation 1 takes the destination (260 characters) in
// record[2..3] as a pointer, operation 6 two chapter arrays in record[0..3].
int ExtModuleOperation(SettingsContext* ctx, int32_t operation, DWORD* record);

// Custom paper-size limits (the row types are those of data/tables.h).
const PaperLimitRow* StgGetDefaultPaperLimitTable(void);
const ModelPaperLimitEntry* StgGetModelPaperLimitTables(void);
const ValueSubstitutionRow* StgGetValueSubstitutionTable(void);
const BidiCodeRow* BidGetOptionCodeMap(int32_t modelCode);
LPCSTR StgGetDefaultOtherText(BYTE driverType);
const PaperLimitRow* ExtGetModelPaperLimitTable(SettingsContext* ctx);
// 1 with the limits of a tray and feed direction in 1200-dpi units, rounded to whole
// display units; 0 when no row fits.
int ExtGetPaperSizeLimits(SettingsContext* ctx, int16_t key1, int16_t key2, int32_t* maximum, int32_t* minimum,
                          BOOL length);
int ExtGetOptionPaperLimits(SettingsContext* ctx, const ControlRecord* control, int32_t* maximum, int32_t* minimum);
ControlRecord* ExtFindPaperLimitOption(SettingsContext* ctx, DialogRecord* dialog, BOOL length);
void ExtClampCustomPaperItems(SettingsContext* ctx);

// Chapter pages. The array holds chapterCount entries (item 994 + 1 when it was made);
// item 996 entries are used, in ascending page order, the first with page 0 ends them.
#define EXT_CHAPTER_RANGE_CCH 16
struct ChapterEntry {
    WORD page;  // 0: unused
    WORD tray;
    BYTE kind;  // 3: a page range
    BYTE printMode;
    WCHAR range[EXT_CHAPTER_RANGE_CCH];
};
static_assert(sizeof(ChapterEntry) == 38);
// The array, made or grown to item 994 + 1 entries; null without memory.
ChapterEntry* ExtEnsureChapterArray(SettingsContext* ctx);
ChapterEntry* ExtGetChapterEntry(SettingsContext* ctx, int n);
// The list from a settings file (null: the settings INI); answers item 996.
int ExtReadChaptersIni(SettingsContext* ctx, LPCWSTR file);
// The same from the text of the list's section (null: no section).
int ExtReadChaptersSection(SettingsContext* ctx, LPCSTR section);
int ExtWriteChaptersIni(SettingsContext* ctx, LPCWSTR file);
// Merges pages (ended by 0), with one range text of 16 characters per page or
// without; 0 accepted, 1 refused (the list unchanged). A refusal leaves in reason,
// when given, the string id that tells why: 10065 more entries than item 994, 10066
// more distinct trays than item 995, 10068 a tray used with print modes 1 and 2,
// 12045 a page or range meeting a range of the list, 12046 a range from page 1 while
// a front cover is printed (0 when nothing could be merged at all).
int ExtMergeChapterPages(SettingsContext* ctx, DialogRecord* dialog, const DWORD* pages, int32_t ignored,
                         const WCHAR* ranges, UINT* reason = nullptr);
int ExtDeleteChapter(SettingsContext* ctx);
int ExtClearChapters(SettingsContext* ctx);
int ExtCompareChapterLists(SettingsContext* ctx, const ChapterEntry* a, const ChapterEntry* b);
int32_t ExtTrayCodeOfValue(WORD valueCode);
int32_t ExtChapterTrayCode(SettingsContext* ctx, WORD trayValue);
void ExtRevalidateChapterTrays(SettingsContext* ctx);
int ExtLoadPrinterDataOnce(SettingsContext* ctx);
void ExtRefreshIfItem69(SettingsContext* ctx);
WORD ExtTrayFlagTest(DWORD flags, DWORD kind);
void ExtSetTrayFlagItem(DWORD flags, DWORD trayValue, BYTE* bits, SettingsContext* ctx);
void ExtResetTrayFlagItems(SettingsContext* ctx);
void ExtCopyFinishingItem(SettingsContext* ctx, WORD itemId);
BOOL ExtAcceptChapterItem(SettingsContext* ctx, const ItemDescriptor* item);
// Items 994 and 995 from the list section of the settings INI.
uint64_t StgLoadChapterLimits(SettingsContext* ctx);

// ---- Settings sets as INI text ----

// ItemClassFlags: the direction, the section, the header and which items take part.
#define PRS_READ 0x1u               // set by the loader
#define PRS_WRITE 0x2u              // set by the saver
#define PRS_PRESET 0x4u             // preset-class items (on writes with 0x2000 or 0x20000)
#define PRS_LANGUAGE_SECTION 0x8u   // the language code as section on reads; no header
#define PRS_QUALITY 0x10u           // quality-class items
#define PRS_STAMP 0x20u             // stamp-class items; header "QstVersion" alone
#define PRS_USER_SIZE 0x80u         // items 915-919 only; header "QstVersion" alone
#define PRS_OPTION_SET 0x100u       // the whole table, printer-option and custom-media items only
#define PRS_USER_SIZE2 0x200u       // items 920-924 only; no header
#define PRS_QSD_SECTION 0x800u      // section "VDLXQsdSection", preset-class items
#define PRS_BLOCK3 0x1000u          // items of block 3 only
#define PRS_USER_LIST 0x2000u       // language code on reads, printer's name on writes; header not checked
#define PRS_QUIET 0x8000u           // a plain load shows no mismatch message
#define PRS_SAVE_LANGUAGE 0x10000u  // save under the language-code section
#define PRS_PRESET_ON_WRITE 0x20000u  // with 0x4 the preset filter on writes too; loads look for the driver's section

// The context's last status after a load or save.
#define PRS_STATUS_DONE 0
#define PRS_STATUS_HEADER 1       // the header is of another model, language or version: nothing read
#define PRS_STATUS_UNREADABLE 2   // the file cannot be read
#define PRS_STATUS_LOCKED 3       // an administrator-locked item has another value in the file
#define PRS_STATUS_SYSTEM 0x10000 // plus the system error code of a failed rewrite of the file

// Loads the chosen items of a settings file into the context (0x1 is added), then
// settles the context after a plain load. 1 or 0; the status says why.
BOOL PrsLoadSettingsIni(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx);
// Saves the chosen items into a settings file (0x2 is added); 1 when written.
BOOL PrsSaveSettingsIni(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx);
// One section of a settings file read (0x1) or written (0x2) whole at an absolute drive
// path: the header, then the items by their key names. Sets the last status.
BOOL PrsTransferItemsIni(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx);
// The printer-option items of a plain load (10354, 10355 while printer data holds a
// "BidiFlag" that can be written back) or a plain save (10354, 10355, 10386 as the
// any-lock test, 10418-10434) within first..last; other flags transfer nothing (1).
BOOL PrsTransferOptionItems(LPCWSTR path, DWORD flags, SettingsContext* ctx, WORD first, WORD last);
// "QstVersion" and, unless versionOnly, "QstMachine", "QstLanguage" and "QstOSKind"
// into the section text (null: into the file's section). The result of the last write.
BOOL PrsWriteIniHeader(LPCWSTR path, CmnIniText* text, SettingsContext* ctx, LPCWSTR section, DWORD* position,
                       BOOL versionOnly);
// 1 accepts the section, 0 rejects it. Writes the header when writing. On a read that
// is accepted, convertFrom (optional) receives the file's version when the items read
// must be converted to the layout version afterwards (PrsConvertIniItems), else 0.
// With majorOnly 0 the version must be equal. The interface module tells the user of
// a rejection when showMessage is set and the flags hold neither 0x8000 nor 0x10.
BOOL PrsCheckIniHeader(LPCWSTR path, LPCWSTR section, DWORD flags, BOOL showMessage, SettingsContext* ctx,
                       LPCSTR image, CmnIniText* text, DWORD* position, BOOL majorOnly, DWORD* convertFrom);
// The conversion steps from the file's version to the layout version on the items.
void PrsConvertIniItems(SettingsContext* ctx, DWORD fileVersion);
// True when the low 16 bits of a and b divided by 100 are equal.
BOOL PrsSameMajorVersion(DWORD a, DWORD b);
// 1 when every administrator-locked item has its current value in the file's section.
BOOL PrsCheckLockedItems(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, DWORD flags);
// 1 when the item is not locked or the file's value agrees with it; 0 otherwise.
BOOL PrsCheckLockedItem(SettingsContext* ctx, LPCWSTR path, LPCWSTR section, LPCWSTR key, WORD item);
// The printer-option copy written as a template text (flag 8: "Zanth.txt" in the
// settings folder, the path ignored).
BOOL PrsExportSettingsText(LPCWSTR path, DWORD flags, SettingsContext* ctx);
// Items 10001-10434 and 1452-1542 under "VDLXPrnSection" (a read with flag 8: under the
// language code).
BOOL PrsWriteSettingsSections(LPCWSTR path, DWORD flags, SettingsContext* ctx);
// The items first to last that have a key name, under the given section; with flag 8
// items 10001-10003 are left out. Writes keep the section's other keys.
BOOL PrsTransferItemRange(LPCWSTR path, DWORD flags, SettingsContext* ctx, LPCWSTR section, LPWSTR keyBuffer,
                          WORD first, WORD last);
// Items 10001-10434 other than 10001-10011, 10354 and 10355.
BOOL PrsIsPrinterOptionItem(const ItemDescriptor* item);
// Items 1494-1542 while the custom-media feature is in force.
BOOL PrsIsCustomMediaItem(SettingsContext* ctx, const ItemDescriptor* item);
// One item by its INI key from the image section (position kept by the caller) or,
// without one, from the file. 1 when a value was taken or the item is not an INI
// item of that path, 0 when nothing was taken.
BOOL PrsReadIniItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, LPCSTR section, DWORD* position);
// The decimal text of a number or bit item's value (16 characters are enough).
void PrsFormatItemNumber(SettingsContext* ctx, const ItemDescriptor* item, LPWSTR out);
// One item by its INI key into the section text or, without one, into the file.
BOOL PrsWriteIniItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, CmnIniText* text, DWORD* position);

// ---- Printer-data items, packed groups, font tables and the bidirectional record ----

// Events EXT_EVENT_ITEMS_LOADED and EXT_EVENT_ITEMS_SAVED about whole blocks of printer
// items pass an ExtBlockTransfer.
struct ExtBlockTransfer {
    int32_t block;
    DWORD mode;
};

// Modes of PrsLoadItems: 2 items admitted by the feature modules are read by their
// key names from the settings INI; 0x10 printer-data values come from the server.
#define PRS_MODE_BY_NAME 2u
#define PRS_MODE_FROM_SERVER 0x10u
// Flags of PrsSaveItems: printer-option and custom-media items only; items 1461-1492
// only; written even when equal to the baseline. The rest is the mode.
#define PRS_SAVE_OPTIONS 0x1u
#define PRS_SAVE_CUSTOM_FUNCS 0x4u
#define PRS_SAVE_ALWAYS 0x80000000u
// Flags of the font savers: the model's list instead of the items; only when it
// differs from the baseline; the default substitution table.
#define PRS_FONTS_FROM_MODEL 0x1u
#define PRS_FONTS_IF_CHANGED 0x2u
#define PRS_FONTS_DEFAULT_TABLE 0x100u
// Sources of the packed groups.
#define PRS_SOURCE_INI 1
#define PRS_SOURCE_PRINTER_DATA 2

// The interface module's connection to the remote-configuration module of a served
// printer; the common library only reads it. The entries answer 0 on success.
typedef LONG (*TolGetPrinterDataSizeFn)(HANDLE connection, BYTE serverType, LPCSTR printer, LPCSTR key,
                                        LPCSTR value, DWORD* size);
typedef LONG (*TolGetPrinterDataFn)(HANDLE connection, BYTE serverType, LPCSTR printer, LPCSTR key, LPCSTR value,
                                    DWORD size, BYTE* buffer);
struct RemoteConfigLink {
    HANDLE connection;
    BYTE serverType;
    char serverPrinterA[260];
    WCHAR serverPrinterW[260];
    char keyName[260];    // filled by each fetch: "PrinterDriverData"
    char valueName[260];  // filled by each fetch: the value asked for
    TolGetPrinterDataSizeFn TolGetPrinterDataSize;
    TolGetPrinterDataFn TolGetPrinterData;
};

// The job passwords, file names and authentication keys: never written to a
// settings file, never shown.
BOOL PrsIsSecretItem(uint64_t id);
// Global feature switch 12 with model feature 1.
BOOL PrsIsCustomMediaInForce(SettingsContext* ctx);

// The load at context creation: the printer's items and font lists, then the hand-over
// of an Orbek.ini record. Always 1.
BOOL PrsLoadPrinterSettings(SettingsContext* ctx);
// Selection -1: every block and the font lists; 1: blocks 3 and 1; 2: block 2 and the
// font lists; anything else: nothing. Always 1.
BOOL PrsLoadPrinterData(HANDLE printer, int selection, SettingsContext* ctx);
BOOL PrsLoadItemClass(HANDLE printer, SettingsContext* ctx, int block, int mode);
// Block -1 is every block. A value that is absent or unreadable leaves its item as it
// was; always 1. Only the interface module passes a link (mode 0x10).
BOOL PrsLoadItems(HANDLE printer, SettingsContext* ctx, int block, DWORD mode, RemoteConfigLink* link);
BOOL PrsSaveAllItems(HANDLE printer, SettingsContext* ctx);
// Always 1; a failed single write is not reported.
BOOL PrsSaveItems(HANDLE printer, SettingsContext* ctx, int block, DWORD flags);
// The work items (block 3) that the feature modules keep by name, into the settings INI;
// always 1.
BOOL StgSaveWorkItems(SettingsContext* ctx);

// One item of the printer data under its INI key: 1 read (or no key), 0 not read.
BOOL PrsReadPrinterDataItem(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item, DWORD mode,
                            RemoteConfigLink* link);
// 1 written (or no key), 0 when the spooler refuses.
BOOL PrsWritePrinterDataItem(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item);
// To its store: printer data or the INI (null: the settings INI); 1 without a store.
BOOL PrsWriteItem(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item, LPCWSTR iniPath);

// A run of bits stored as one value under a group name, typed for the moment as the
// value type; a group not stored yet is read bit by bit and then written whole.
// 0 for a null descriptor.
BOOL PrsLoadLockItemGroup(HANDLE printer, SettingsContext* ctx, ItemDescriptor* first, int source, DWORD valueType,
                          LPCWSTR groupName, WORD firstId, WORD lastId);
BOOL PrsSaveLockItemGroup(HANDLE printer, SettingsContext* ctx, ItemDescriptor* first, int source, DWORD valueType,
                          LPCWSTR groupName);

// Font lists of the printer data. Loaders: 1 when a list was taken (a stored empty
// substitution table counts), else 0 with the items 0 and nothing allocated.
BOOL PrsLoadFontLists(HANDLE printer, SettingsContext* ctx);
BOOL PrsLoadDeviceFonts(HANDLE printer, SettingsContext* ctx);
BOOL PrsLoadOptionFonts(HANDLE printer, SettingsContext* ctx);
BOOL PrsLoadFontSubstitution(HANDLE printer, SettingsContext* ctx);
BOOL PrsSaveDeviceFonts(HANDLE printer, SettingsContext* ctx, DWORD flags);
BOOL PrsSaveOptionFonts(HANDLE printer, SettingsContext* ctx, DWORD flags);
BOOL PrsSaveFontSubstitution(HANDLE printer, SettingsContext* ctx, DWORD flags);
// The pairs "TTFontTable%d"/"DevFontTable%d" (0x100: the "Def" names) and the count.
BOOL PrsWriteFontTable(HANDLE printer, const FontSubstEntry* records, DWORD count, DWORD flags);
// 0 done, 8 no destination or memory, else the spooler's error of the last pair that
// could not be read (its names are left empty).
DWORD PrsReadFontTable(HANDLE printer, FontSubstEntry* records, DWORD count, DWORD flags);
void PrsSplitFontTable(const FontSubstEntry* records, BYTE* faces, BYTE* deviceFonts, DWORD count);
void PrsJoinFontTable(FontSubstEntry* records, const BYTE* faces, const BYTE* deviceFonts, DWORD count);
// Frees the lists of items 10007, 10009 and 10005 and zeroes them. Always 1.
BOOL PrsFreeFontLists(SettingsContext* ctx);

// The bidirectional record in printer data.
BOOL BidReadBidiFlag(HANDLE printer, DWORD* value, SettingsContext* ctx);
BOOL BidPrinterFlagOn(HANDLE printer, SettingsContext* ctx);
BOOL BidWriteBidiFlag(HANDLE printer, DWORD value, SettingsContext* ctx);
BOOL BidWriteBidiFunc(HANDLE printer, DWORD value, SettingsContext* ctx);
// "BidiFlag" can be read and written back unchanged: the caller may change printer data.
BOOL BidHasPrinterFlag(SettingsContext* ctx);
BOOL BidReadRemoteConnection(HANDLE printer, DWORD* value, SettingsContext* ctx);

// The printer's section of "Orbek.ini" in the settings folder.
BOOL BidIniHasFlag(SettingsContext* ctx);
BOOL BidIniFlagOn(SettingsContext* ctx);
BOOL BidWriteIniBidiFlag(SettingsContext* ctx, BOOL on);
BOOL BidWriteIniBidiFunc(SettingsContext* ctx, DWORD value);
BOOL DevWriteIniBidiExFlag(SettingsContext* ctx, BOOL on);
BOOL BidReadIniBidiFunc(SettingsContext* ctx);
// Imports of the section's item set never change the administrator locks (10386-10434):
// the file is one that any user may write.
BOOL BidImportIniSettings(SettingsContext* ctx);
BOOL BidImportIniSettingsFrom(LPCWSTR path, SettingsContext* ctx);
BOOL BidSaveIniSettings(SettingsContext* ctx);
BOOL BidDeleteIniSection(SettingsContext* ctx);

// Served printers.
BOOL BidRemoteComponentPresent(SettingsContext* ctx);
LPWSTR BidGetRemoteComponentPath(LPWSTR buffer, DWORD capacity, SettingsContext* ctx);
// 0 no link possible, 1 the configuration comes from the server, 2 it does not.
int BidRemoteLinkState(SettingsContext* ctx);
BOOL PrsFetchServerPrinterData(HANDLE printer, LPCWSTR valueName, DWORD* type, BYTE* dst, DWORD expected,
                               DWORD* size, DWORD registryType, RemoteConfigLink* link);
BOOL BidAdoptServerIniSection(LPCWSTR path, RemoteConfigLink* link, SettingsContext* ctx);
