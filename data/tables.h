// The static tables of the common library: record types and accessors.
// The tables themselves are generated from the files in data/ (see data/README.md); every module
// flavour links one read-only copy. Layouts that other code indexes by byte are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- items

// ItemValueType, bits 24-29 of the ItemTypeWord.
enum ItemValueType : uint32_t {
    IVT_I8 = 1,
    IVT_I16 = 2,
    IVT_I32 = 3,
    IVT_U8 = 4,
    IVT_U16 = 5,
    IVT_U32 = 6,
    IVT_ANSI = 7,
    IVT_WIDE = 8,
    IVT_BYTES = 9,
    IVT_ANSI_TEXT = 10,
    IVT_WIDE_TEXT = 11,
    IVT_BYTE_BLOCK = 12,
    IVT_INI_WIDE = 13,
    IVT_INI_ANSI = 14,
    IVT_INI_WIDE2 = 15,
    IVT_BIT0 = 16,   // 16-47: one bit, bit (type - 16) of the little-endian word at the offset
    IVT_BIT31 = 47,
};

// ItemBlock, bits 30-31 of the ItemTypeWord.
enum ItemBlock : uint32_t {
    IB_NONE = 0,
    IB_DEVMODE = 1,    // DriverDevmode: items 1-722
    IB_PRINTER = 2,    // PrinterItemBlock: items 1452-1542, 10001-10434
    IB_EXTENDED = 3,   // ExtendedItemBlock: items 723-1451, 1543-1559
};

// Storage kind of an item: where its value persists.
enum ItemStorage : uint32_t {
    IS_NONE = 0,
    IS_PRINTER_DATA = 1,
    IS_SETTINGS_INI = 2,
};

constexpr uint32_t ItemTypeWord(uint32_t type, uint32_t block, uint32_t length) {
    return (length & 0xffffu) | ((type & 0x3fu) << 24) | (block << 30);
}
constexpr uint32_t ItemLength(uint32_t typeWord) { return typeWord & 0xffffu; }
constexpr uint32_t ItemType(uint32_t typeWord) { return (typeWord >> 24) & 0x3fu; }
constexpr uint32_t ItemBlockOf(uint32_t typeWord) { return typeWord >> 30; }
constexpr bool ItemIsBit(uint32_t typeWord) { return ItemType(typeWord) >= IVT_BIT0 && ItemType(typeWord) <= IVT_BIT31; }

// Class bits of an item (ItemStateBits 2-7 as the template carries them).
enum ItemClassBits : uint32_t {
    ICB_PRESET = 0x04,     // bits 2-3: the preset images hold the item
    ICB_QUALITY = 0x10,    // bits 4-5: quality data
    ICB_SETTINGS = 0x40,   // bits 6-7: stamp and settings-file class
};

// One stored value and its option code. A section ends at the first entry with code 0; a second
// section (items 92, 94, 120, 121) follows the end entry of the first. Code 0xffff: no option.
struct ValueMapEntry {
    uint32_t stored;
    uint16_t code;
    uint16_t zero;
};
static_assert(sizeof(ValueMapEntry) == 8);
constexpr uint16_t kValueCodeNone = 0xffff;

// The static template of one item, from which every context builds its ItemDescriptor.
struct ItemTemplate {
    uint16_t id;
    uint16_t symbolKey;           // key of the item's ItemSymbol; 0 for none
    uint32_t typeWord;            // ItemTypeWord
    uint32_t offset;              // byte offset inside the item's block
    uint32_t storage;             // ItemStorage
    const char16_t* iniSection;   // null: the printer's name
    const char16_t* iniKey;       // printer-data value name or INI key; null: none
    const ValueMapEntry* valueMap;
    uint32_t textKind;            // formatter code of the job-header scripts; 0 for most items
    uint32_t classBits;           // ItemClassBits
    const char16_t* keyName;      // null: never persisted by name
};

// ---------------------------------------------------------------- symbols

struct ItemSymbol {
    uint16_t item;     // 0 for a symbol of a dialog, control or rule only
    uint16_t key;
    uint32_t zero;
    const char* name;
};
static_assert(sizeof(ItemSymbol) == 16 && offsetof(ItemSymbol, key) == 2 && offsetof(ItemSymbol, name) == 8);

struct ValueSymbol {
    int16_t item;
    uint16_t key;      // symbol key of the item
    uint16_t code;     // value code (option id)
    uint16_t zero;
    uint32_t flag;
    uint32_t zero2;
    const char* name;
    int64_t stored;
};
static_assert(sizeof(ValueSymbol) == 32 && offsetof(ValueSymbol, flag) == 8 && offsetof(ValueSymbol, name) == 16 &&
              offsetof(ValueSymbol, stored) == 24);

struct MessageSymbol {
    uint16_t key;
    uint16_t message;   // message string id
    uint16_t caption;   // caption string id; 0: the printer name
    uint16_t zero;
    const char* name;
    uint64_t zero2;
};
static_assert(sizeof(MessageSymbol) == 24 && offsetof(MessageSymbol, name) == 8);

struct ItemSymbolTable {
    int16_t count;
    const ItemSymbol* entries;
};
struct ValueSymbolTable {
    int16_t count;
    const ValueSymbol* entries;
};
struct MessageSymbolTable {
    int16_t count;
    const MessageSymbol* entries;
};

// ---------------------------------------------------------------- dialogs

struct ControlRecord {
    int16_t symbolKey;
    uint16_t controlId;
    uint16_t kind;            // item-kind code
    uint16_t partnerId;
    uint16_t helpId;
    uint16_t tipId;
    uint16_t lockNoteId;
    int16_t linkedId;
    uint16_t reserved;
    int16_t command;
    uint32_t reserved2;
    void* node;               // bound model node (run time)
    const void* item;         // the item's template; the context copy binds its descriptor
    void* savedProc;
    const void* kindData;
    uint32_t flags;
    uint16_t state;
    uint16_t reserved3;
    void* window;
    int32_t extraFlags;
    int16_t adminLockNoteId;
    int16_t lockItem;
};
static_assert(sizeof(ControlRecord) == 80 && offsetof(ControlRecord, node) == 24 &&
              offsetof(ControlRecord, flags) == 56 && offsetof(ControlRecord, window) == 64);

struct DialogRecord {
    uint16_t id;
    int16_t symbolKey;
    uint16_t flags;
    uint16_t reserved;
    const char* name;
    uint64_t helpId;
    ControlRecord* controls;
    int16_t reserved2;
    int16_t controlCount;     // the records of controls
    int32_t reserved3;
    void* page;               // run time: window of the open dialog or page
    int32_t modal;
};
static_assert(sizeof(DialogRecord) == 56 && offsetof(DialogRecord, name) == 8 &&
              offsetof(DialogRecord, controls) == 24 && offsetof(DialogRecord, controlCount) == 34 &&
              offsetof(DialogRecord, page) == 40);

// Kind data: the parameter block behind a control's kind-data pointer. The first u16 is the
// sub-kind code, except for kind 49, whose pointer is a plain array of item ids.
struct KindDataColourSample {     // sub-kind 1
    uint16_t code;
    uint16_t zero;
    uint16_t zero2;
    uint16_t ids[6];              // control ids; binding replaces them by the bound items' ids
};
static_assert(sizeof(KindDataColourSample) == 18 && offsetof(KindDataColourSample, ids) == 6);

struct KindDataStep {             // sub-kind 3: sliders and spins
    uint16_t code;
    int16_t smallStep;
    int16_t largeStep;
    uint16_t trackPicture;        // 0 none
};
static_assert(sizeof(KindDataStep) == 8);

struct KindDataList {             // sub-kind 4: lists, combos, text edits
    uint16_t code;
    uint16_t zero;
    uint32_t refuse;              // non-zero: a hidden option is drawn greyed and refused
    uint32_t picture;             // drawn beside such an option; 0 none
};
static_assert(sizeof(KindDataList) == 12 && offsetof(KindDataList, refuse) == 4);

struct StepEntry {
    uint16_t controlId;           // a number control on the same page
    int16_t step;                 // added per tick
};
static_assert(sizeof(StepEntry) == 4);

struct KindDataSteps {            // sub-kind 5: step buttons (kind 21)
    uint16_t code;
    uint16_t count;
    const StepEntry* entries;
};
static_assert(sizeof(KindDataSteps) == 16 && offsetof(KindDataSteps, entries) == 8);

struct TabGroup {
    uint16_t caption;             // string id of the tab caption
    uint16_t count;
    const uint16_t* controls;     // shown while the tab is selected
};
static_assert(sizeof(TabGroup) == 16 && offsetof(TabGroup, controls) == 8);

struct KindDataTabs {             // sub-kind 6: tab controls (kind 104)
    uint16_t code;
    uint16_t count;
    const TabGroup* tabs;
};
static_assert(sizeof(KindDataTabs) == 16 && offsetof(KindDataTabs, tabs) == 8);

struct KindDataStampPreview {     // sub-kind 8: 14 symbol keys; binding replaces them by item ids
    uint16_t code;
    uint16_t keys[14];
};
static_assert(sizeof(KindDataStampPreview) == 30);

struct KindDataCaptions {         // sub-kind 9: buttons of kinds 21 and 24
    uint16_t code;
    uint16_t first;               // caption string ids
    uint16_t second;
    uint32_t separator;           // non-zero: a line between the two captions
};
static_assert(sizeof(KindDataCaptions) == 12 && offsetof(KindDataCaptions, separator) == 8);

enum KindDataCode : uint16_t {
    KDC_COLOUR_SAMPLE = 1,
    KDC_STEP = 3,
    KDC_LIST = 4,
    KDC_STEPS = 5,
    KDC_TABS = 6,
    KDC_STAMP_PREVIEW = 8,
    KDC_CAPTIONS = 9,
};

// Picture areas of the paper-path pictures (a row with tray value 0 ends a table).
struct PictureShift {
    int16_t item;                 // 0 ends the list
    int32_t dx;
    int32_t dy;
};
static_assert(sizeof(PictureShift) == 12 && offsetof(PictureShift, dx) == 4);

struct PictureAreaRow {
    int32_t picture;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int16_t conditionItem;        // 0 always
    uint16_t tray;                // the value code a hit selects
    int16_t valueItem;            // 0 none
    int32_t value;
    const PictureShift* shifts;   // null or ends with item 0
};
static_assert(sizeof(PictureAreaRow) == 40 && offsetof(PictureAreaRow, conditionItem) == 20 &&
              offsetof(PictureAreaRow, value) == 28 && offsetof(PictureAreaRow, shifts) == 32);

// ---------------------------------------------------------------- small tables

struct AllowedValuesRecord {
    int16_t item;      // -1 in the item-class lists; 0 ends the allowed-values table
    int32_t count;
    const int32_t* values;
};
static_assert(sizeof(AllowedValuesRecord) == 16 && offsetof(AllowedValuesRecord, count) == 4 &&
              offsetof(AllowedValuesRecord, values) == 8);

struct CustomMediaSlot {
    uint16_t slot;
    uint16_t stringId;
    uint16_t quoteItem;
    uint16_t nameItem;
    uint16_t charsetItem;
};
static_assert(sizeof(CustomMediaSlot) == 10);

struct ItemGroupLink {
    uint16_t item;
    uint16_t dialog;
    uint16_t control;
};
static_assert(sizeof(ItemGroupLink) == 6);

struct CharsetCode {
    uint16_t charset;   // Windows charset
    uint16_t code;      // printer charset code
};

struct LanguageRow {
    uint16_t id;
    uint16_t primary;    // primary LANGID
    uint16_t sublang;    // 0: any
    uint16_t langClass;
    const char16_t* code;
};
static_assert(sizeof(LanguageRow) == 16);
constexpr uint16_t kLanguageEnd = 0xffff;

// One row of the resolution table.
struct ResolutionEntry {
    uint16_t id;
    uint16_t xDpi;
    uint16_t yDpi;
};
static_assert(sizeof(ResolutionEntry) == 6);

struct ModelListEntry {
    const char16_t* driverName;
    const void* reserved;
    int32_t featureMask;
};

struct ModelList {
    uint16_t count;
    const ModelListEntry* entries;
};

// The model record: 65 slots of 64 bits.
struct ModelRecord {
    uint64_t specVersion;
    uint64_t driverVersion;
    const char16_t* driverIni;
    const char16_t* resourceModule;
    uint64_t fields;
    uint64_t maxCopies;
    uint64_t constant6;
    uint64_t constant7;
    uint64_t landscapeAngle;
    uint64_t defaultResolution;
    uint64_t zero10;
    uint64_t orientation;
    uint64_t paperSize;
    uint64_t paperLength;
    uint64_t paperWidth;
    uint64_t scale;
    uint64_t copies;
    uint64_t defaultSource;
    uint64_t printQuality;
    uint64_t color;
    uint64_t duplex;
    uint64_t yResolution;
    uint64_t ttOption;
    uint64_t collate;
    const char16_t* formName;
    uint64_t icmMethod;
    uint64_t icmIntent;
    uint64_t mediaType;
    uint64_t ditherType;
    uint64_t scaleMin;
    uint64_t scaleMax;
    uint64_t copiesMin;
    uint64_t copiesMax;
    uint64_t familyTag;
    uint64_t zero34;
    uint64_t layoutVersion;
    uint64_t modelCode;
    uint64_t modelVariant;
    uint64_t item38;
    uint64_t item39;
    uint64_t constant40;
    uint64_t item169;
    uint64_t item170;
    uint64_t item171;
    uint64_t item233;
    uint64_t item173;
    uint64_t constant46;
    const char16_t* versionText1;   // item 698
    const char16_t* versionText2;   // item 699
    const char16_t* languageCode;
    uint64_t spare50;
    const char16_t* modelIni;
    const char16_t* auxModule1;
    const char16_t* auxModule2;
    const char16_t* auxModule3;
    const char16_t* modelFileVersion;
    uint64_t settingsFileVersion;
    uint64_t userWidthMin;
    uint64_t userWidthMax;
    uint64_t userLengthMin;
    uint64_t userLengthMax;
    uint64_t spare61;
    uint64_t spare62;
    const char16_t* installerIni;
    const ModelList* models;
};
static_assert(sizeof(ModelRecord) == 65 * 8);
static_assert(offsetof(ModelRecord, driverIni) == 2 * 8 && offsetof(ModelRecord, resourceModule) == 3 * 8 &&
              offsetof(ModelRecord, formName) == 24 * 8 && offsetof(ModelRecord, familyTag) == 33 * 8 &&
              offsetof(ModelRecord, modelCode) == 36 * 8 && offsetof(ModelRecord, languageCode) == 49 * 8 &&
              offsetof(ModelRecord, modelIni) == 51 * 8 && offsetof(ModelRecord, modelFileVersion) == 55 * 8 &&
              offsetof(ModelRecord, installerIni) == 63 * 8 && offsetof(ModelRecord, models) == 64 * 8);

// The callback of a row of the validate-or-default table (item_defaults.tsv names them); the
// code that judges the value of each kind comes with the settings store.
enum ItemDefaultKind : uint32_t {
    IDK_NONE = 0,            // no callback: the row acts as absent
    IDK_ALWAYS = 1,          // the default is written in every mode
    IDK_ALWAYS_VERSION,      // the ModelRecord's version default is written in every mode
    IDK_ALLOWED,             // kept when allowed for its own item, else the default
    IDK_ALLOWED_RECORD,      // kept when allowed, else the ModelRecord's default of the item
    IDK_RANGE,               // kept inside minimum-maximum compared unsigned, else the default
    IDK_RANGE_SIGNED,        // the same compared signed
    IDK_MARGIN,              // kept up to the dots of 50 mm at the horizontal resolution
    IDK_MACHINE,             // kept when it is the template's model code, else the context's
    IDK_PRESET,              // kept for 0-127 and for a low byte of 255
    IDK_RESOLUTION,          // kept when allowed, else the DEVMODE's print quality, else the record's default
    IDK_OUT_PAPER,           // kept for a standard paper id or 1024
    IDK_OUTPUT_TRAY,         // kept
    IDK_TRAY,                // kept when it is a paper source value
    IDK_LANGUAGE,            // kept when it is a language id, else the record's default
    IDK_KEEP,                // always kept, nothing written, in every mode
    IDK_NOTHING,             // nothing written, answers 0
};

// One row of the validate-or-default table: rows in ascending item order, then a row of zeros.
struct ItemDefaultRow {
    uint32_t item;
    uint32_t callback;       // ItemDefaultKind
    uint32_t defaultValue;
    int32_t minimum;         // the range kinds only
    int32_t maximum;
};

struct BuildFeatureRow {
    uint16_t feature;
    uint16_t on;
};

// ---------------------------------------------------------------- PJL command table

// One term of a condition or set list: joiner 0 ends an alternative, 2 joins the next term by AND,
// 1 ends a clause that must hold on its own. Set lists read the terms as item := value.
struct ConditionChain {
    const ConditionChain* next;
    uint32_t flags;
    int32_t item;
    uint32_t value;
};
static_assert(sizeof(ConditionChain) == 24 && offsetof(ConditionChain, flags) == 8);

struct PjlExtraLine {
    const PjlExtraLine* next;
    const char* name;
    const char* value;
};

enum PjlValueFlags : uint64_t {
    PJLV_NEUTRAL = 0x1,   // the off value: does not write the command's item
    PJLV_HIDDEN = 0x10,
};

struct PjlValueEntry {
    uint64_t flags;
    uint64_t value;
    const char* text;
    const char* commandName;
    const ConditionChain* setList;
    const ConditionChain* condition;
    const PjlExtraLine* extraLines;
};
static_assert(sizeof(PjlValueEntry) == 56);

// A hidden entry is offered only where a condition of its own holds: one without a
// condition only turns an item value back into text and is never offered.
inline bool PjlIsNeverOffered(const PjlValueEntry* entry) { return (entry->flags & PJLV_HIDDEN) && !entry->condition; }

struct PjlValueList {
    int32_t count;
    const PjlValueEntry* entries;
};

// The value source of PAPERSCALEH and PAPERSCALEW: only the condition is read.
struct PjlRangeRecord {
    uint32_t maximum;
    uint32_t minimum;
    const ConditionChain* condition;
};

enum PjlCommandFlags : uint64_t {
    PJLF_OWN_LIST = 0x1,
    PJLF_NODE = 0x2,
    PJLF_VALUE_TRIAL = 0x8,      // values are tried by applying them; no static record sets it
    PJLF_FEED_EDGE = 0x100,
    PJLF_BINDING = 0x800,
    PJLF_BOOKLET_KIND = 0x1000,
    PJLF_SPECIAL = 0x10000,
};

enum PjlUsage : uint64_t {
    PJLU_JOB = 0x1,
    PJLU_PRINTER_OPTION = 0x2,
    PJLU_PRINTER_VALUE = 0x4,
};

enum PjlKind : uint64_t {
    PJLK_ENUM = 1,
    PJLK_NUMERIC = 8,
    PJLK_TEXT = 16,
};

struct PjlCommandRecord {
    uint32_t item;
    uint32_t variant;
    uint64_t flags;
    uint64_t usage;
    uint64_t kind;
    const char* name;
    const ConditionChain* presetPairs;
    const void* values;            // PjlValueList (flag PJLF_OWN_LIST) or PjlRangeRecord
    const ConditionChain* optionConditions;
};
static_assert(sizeof(PjlCommandRecord) == 64 && offsetof(PjlCommandRecord, name) == 32 &&
              offsetof(PjlCommandRecord, values) == 48);

struct PjlCommandTable {
    int32_t count;
    const PjlCommandRecord* records;
};

struct PjlItemList {
    int32_t count;
    const int32_t* items;
};

struct PjlSwitchRow {
    int32_t item;
    int32_t target;
};
struct PjlSwitchMap {
    int32_t count;
    const PjlSwitchRow* rows;
};

struct PjlFeedEdge {
    const char* name;
    int32_t valueCount;
    const char* const* values;
    int32_t itemCount;
    const int32_t* items;
};

struct PjlBookletKind {
    int32_t kind;
    int32_t baseCode;
};

// ---------------------------------------------------------------- accessors

// Items: 1,993 templates in id order.
const ItemTemplate* TblItemTemplates();
int TblItemTemplateCount();

const ItemSymbolTable* TblItemSymbols();
const ValueSymbolTable* TblValueSymbols();
const ValueSymbolTable* TblStringSymbols();
const MessageSymbolTable* TblMessageSymbols();

// Dialogs: 79 records followed by one with id 0. Each record's controls are its authored control
// records (controlCount of them); TblDialogPlannedControls keeps the number the system defines,
// which a dialog with fewer authored records falls short of.
const DialogRecord* TblDialogs();
int TblDialogCount();
int TblDialogPlannedControls(int index);

// The paper-path pictures' areas of paper sources (combo box 2007) and of output trays (combo box
// 2066), each ended by a row with tray 0.
const PictureAreaRow* TblPictureAreasSource();
const PictureAreaRow* TblPictureAreasOutput();

// Allowed values: 259 records and an end record with item 0. Item-class lists: 13 lists.
const AllowedValuesRecord* TblAllowedValues();
int TblAllowedValuesCount();
const AllowedValuesRecord* TblItemClassLists();
int TblItemClassListCount();

const CustomMediaSlot* TblCustomMediaSlots();   // 16 rows and a zero row
const ItemGroupLink* TblItemGroupLinks();
int TblItemGroupLinkCount();
const CharsetCode* TblCharsetCodes();
int TblCharsetCodeCount();
const LanguageRow* TblLanguages();              // 19 rows and an end row (id kLanguageEnd)
const ModelRecord* TblModelRecord();
const int32_t* TblAutoPaperList();              // zero-terminated; empty in this build

// The paper lists of the finishing and tray conditions (cnd_paper_lists.tsv), zero-terminated;
// null for an id outside the enumeration.
enum CndPaperListId {
    CND_LIST_BASE_A,
    CND_LIST_FIN_BF11,
    CND_LIST_FIN500,
    CND_LIST_FIN_VORN,
    CND_LIST_FIN4,
    CND_LIST_EXCLUSION_E1,
    CND_LIST_EXCLUSION_E2,
    CND_LIST_LONG_PAPER,
    CND_LIST_POSITION_CLASS_1,
    CND_LIST_POSITION_CLASS_2,
    CND_LIST_POSITION_CLASS_3,
    CND_LIST_TRAYS_144,
    CND_LIST_TRAYS_158,
};
const int16_t* TblCndPaperList(CndPaperListId list);
const ItemDefaultRow* TblItemDefaultRows();   // 153 rows and a zero row
int TblItemDefaultRowCount();
const BuildFeatureRow* TblBuildFeatures();
const ResolutionEntry* TblResolutions();         // 15 rows and a row of zeros
int TblResolutionCount();
int TblBuildFeatureCount();

// ---------------------------------------------------------------- driver API tables

// One row of the driver API's status table (ids 1-79, then 257-269).
struct ApiStatusRow {
    uint16_t id;
    uint16_t on;
    uint16_t version;   // newest layout version of the value record
    uint16_t mainItem;  // 0: none
    uint16_t handlers;  // kApiHasSet | kApiHasVerify | kApiHasGet
    uint16_t watched[8];  // ended by the first 0
};
constexpr uint16_t kApiHasSet = 0x1, kApiHasVerify = 0x2, kApiHasGet = 0x4;

// One row of the capability table (ids 1-127, 257-282, then the extra row 0x30000).
struct ApiCapsRow {
    uint32_t id;
    uint16_t on;
    uint16_t item;  // 0: none
    const char* name;  // null for the rows that are off
    uint16_t form;       // ApiCapsForm
    uint16_t slotWidth;  // bytes of a name slot (name lists only)
    const char* answer;  // how the answer is made; null: no handler
    int32_t argCount;
    int32_t args[5];
};
enum ApiCapsForm : uint16_t {
    kCapsFormNone, kCapsFormFlag, kCapsFormNumber, kCapsFormValues, kCapsFormNames, kCapsFormPair16,
    kCapsFormPair32, kCapsFormSizes,
};

// The highest status and capability id of each range known at a driver-API level.
struct ApiLevelLimit {
    uint16_t status[2];
    uint16_t caps[2];
};

// A run of ids of a build id mask; feature -1: always in the mask. Ended by a zero row.
struct ApiIdMaskRow {
    int16_t status;  // 1 status ids, 0 capability ids
    int16_t feature;
    uint16_t first;
    uint16_t last;
};

const ApiStatusRow* TblApiStatusRows(int* count);  // 92 rows
const ApiCapsRow* TblApiCapsRows(int* count);      // 154 rows
const ApiLevelLimit* TblApiLevelLimits();          // levels 0-16
const ApiIdMaskRow* TblApiIdMaskRows();
// The tray of each per-tray item index of the tray status (0: none); 32 entries.
const uint32_t* TblApiTrayIndex(int* count);
// The API string that names an option string in the name lists of mode 0; each option once, api never 0.
struct ApiNameStringRow {
    uint16_t option;
    uint16_t api;
};
const ApiNameStringRow* TblApiNameStrings(int* count);  // 57 rows

// One field of the bulk capability block, in the order in which the build asks them.
struct ApiCapsBlockField {
    uint32_t cap;      // 0: the supported status set
    uint16_t offset;   // where the field begins; an array's count
    uint16_t pointer;  // an array's pointer, on a multiple of 8; else 0
    uint16_t kind;     // ApiCapsBlockKind
    uint16_t element;  // bytes of an array's element
    uint16_t status;   // the status whose supported bit lets it be asked; 0 always
    uint16_t level;    // the lowest driver-API level at which it is asked
    uint32_t needs;    // the capability whose answer must not be 0; 0 none
};
enum ApiCapsBlockKind : uint16_t {
    kCapsBlockSet, kCapsBlockI32, kCapsBlockArray, kCapsBlockPair16, kCapsBlockPair32,
};
constexpr uint32_t kApiCapsBlockSize = 1144;
const ApiCapsBlockField* TblApiCapsBlockFields(int* count);  // 151 rows

// ---------------------------------------------------------------- feature-module tables

// Limits of the custom paper size for one feed tray and feed direction; a row with tray 0 ends a table.
struct PaperLimitRow {
    int16_t platform;  // 1 Windows 9x, 2 NT, 3 both
    int16_t key1;      // tray
    int16_t key2;      // feed direction
    int16_t pad;
    int32_t metricLength[2];  // maximum, minimum in 1200-dpi units
    int32_t metricWidth[2];
    int32_t inchLength[2];
    int32_t inchWidth[2];
};
static_assert(sizeof(PaperLimitRow) == 40);
// The limits of the models whose name positions the mask holds; a null table ends the list.
struct ModelPaperLimitEntry {
    uint32_t modelMask;
    const PaperLimitRow* table;
};
// A row of zeros ends the substitution table.
struct ValueSubstitutionRow {
    uint16_t trayCode;
    uint16_t value;
    uint16_t itemId;
};
// An item by a device code; item 0 ends a table.
struct BidiCodeRow {
    uint16_t item;
    int32_t code;
};
struct ChapterTrayCodeRow {
    uint16_t valueCode;
    int32_t trayCode;
};

const PaperLimitRow* TblDefaultPaperLimits();
const ModelPaperLimitEntry* TblModelPaperLimits();   // empty in this build
const ValueSubstitutionRow* TblValueSubstitutions(); // empty in this build
const BidiCodeRow* TblOptionCodes();
const ChapterTrayCodeRow* TblChapterTrayCodes(int* count);  // and a row of zeros

// The PJL command table and its companions. The context argument is not read.
const PjlCommandTable* PjlGetCommandTable(const void* context);
const PjlItemList* PjlGetBaseCommandList();
const PjlSwitchMap* PjlGetSwitchValueMap();
const PjlFeedEdge* PjlGetFeedEdge();
const PjlBookletKind* PjlGetBookletKinds(int* count);

// Views of a command record for the readers that evaluate its conditions and values.
const PjlValueList* PjlCommandValueList(const PjlCommandRecord* record);   // null without an own list
const PjlRangeRecord* PjlCommandRange(const PjlCommandRecord* record);     // null without a range record
bool PjlIsValueTrialCommand(const PjlCommandRecord* record);
// Usage in the query form: 0x1 the command offers a value list, 0x2 its option-condition chain
// applies, 0x4 it belongs to the printer-option queries.
uint64_t PjlQueryUsage(const PjlCommandRecord* record);
constexpr uint64_t kPjlQueryValues = 0x1;
constexpr uint64_t kPjlQueryOptionConditions = 0x2;
constexpr uint64_t kPjlQueryPrinterOption = 0x4;
