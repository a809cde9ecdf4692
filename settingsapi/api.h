// The driver API of the settings module: handles, levels, the status and capability
// tables, and the routines the entries and handlers share. What the module's files
// and tests may call.
#pragma once

#include <cstdint>
#include <span>

#include "common/persist/persist.h"
#include "common/settings/settings.h"
#include "common/system/system.h"
#include "data/api_switches.h"
#include "data/tables.h"
#include "platform/win32.h"

// ---- Handles ----

// A driver-API handle: non-zero; it names one open settings context.
typedef DWORD ApiHandle;

// The context of an open handle, or null (0, closed or never issued).
SettingsContext* ApiContextOfHandle(ApiHandle handle);
// The handle of a context opened by the API, or 0.
ApiHandle ApiHandleOfContext(SettingsContext* ctx);
// Enters a context into the handle table: its handle, or 0 without memory.
ApiHandle ApiRegisterContext(SettingsContext* ctx);
void ApiForgetContext(SettingsContext* ctx);

// ---- Levels and id sets ----

#define API_LEVEL_MAX 16
#define API_SET_BYTES 64

// Byte and mask of an id in an id bit set; false for ids outside a 64-byte set.
inline bool ApiIdBit(long id, uint32_t* byte, BYTE* mask) {
    if (id < 1 || id > API_SET_BYTES * 8) return false;
    *byte = uint32_t(id - 1) / 8;
    *mask = BYTE(0x80u >> ((id - 1) % 8));
    return true;
}
bool ApiIdInSet(const BYTE* set, DWORD size, long id);
void ApiAddIdToSet(BYTE* set, DWORD size, long id);

LONG ApiGetActiveLevel(void);
LONG ApiGetRequestedLevel(void);
void ApiSetActiveLevel(LONG level);
void ApiSetRequestedLevel(LONG level);
// The set size handed to callers at the active level: 32 below level 6, else 64.
DWORD ApiGetIdSetSize(void);
// range 0: first, 1: second range; capabilities also range 2, the extra row (1).
LONG ApiGetStatusLimit(int range);
LONG ApiGetCapsLimit(int range);

// ---- Tables ----

struct ApiHandleRecord;
typedef LONG (*StatusSetHandler)(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode);
typedef LONG (*StatusVerifyHandler)(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode);
typedef LONG (*StatusGetHandler)(SettingsContext* ctx, DWORD id, void* record, DWORD version);
typedef LONG (*CapsHandler)(SettingsContext* ctx, DWORD id, void* buffer);

struct StatusRecord {
    DWORD id;
    DWORD on;
    DWORD version;
    DWORD mainItem;
    StatusSetHandler set;
    StatusVerifyHandler verify;
    StatusGetHandler get;
    WORD watched[8];
};

struct CapsRecord {
    DWORD id;
    DWORD on;
    DWORD version;
    DWORD item;
    CapsHandler handler;
};

// The records at the active level, or null for an id unknown there.
StatusRecord* ApiFindStatusRecord(long id);
CapsRecord* ApiFindCapsRecord(long id);
CapsRecord* ApiFindExtraCapsRecord(long id);
// kind 1: status, 0: capability.
BOOL ApiIsSupported(int kind, long id);
// Both supported sets rebuilt at the active level.
void ApiBuildSupportedSets(void);
// The build id mask of a kind (1 status, 0 capability), API_SET_BYTES bytes.
const BYTE* ApiGetBuildIdMask(int kind);
// The size of the status id set at the active level; with a buffer, the set itself.
DWORD ApiGetSupportedStatusSet(BYTE* buffer);

// ---- The record of a handle ----

#define API_STATUS_ROWS 269
#define API_WATCHED_PER_STATUS 8
struct AvailabilityEntry {
    DWORD disabled;
    DWORD hidden;
};
// Row id - 1 of every status id up to 269, one entry per watched item.
struct AvailabilityMatrix {
    AvailabilityEntry rows[API_STATUS_ROWS][API_WATCHED_PER_STATUS];
};
// One whole DriverDevmode image with its item blocks.
struct QualityDataBuffer {
    BYTE bytes[STG_SETTINGS_BUFFER_SIZE];
};

// ---- Last error ----

#define API_ERROR_NONE 0
#define API_ERROR_FLAGS 1
#define API_ERROR_UNSUPPORTED 2
#define API_ERROR_MODEL_VARIANT 3
#define API_ERROR_NO_RECORD 5
#define API_ERROR_VERSION 6
#define API_ERROR_REFUSED 7
#define API_ERROR_GENERAL 100

// 1 when stored; 0 for a null context, at level 8 or lower, or without a record.
BOOL ApiSetLastError(SettingsContext* ctx, DWORD code);
// The stored code, or -1 (null context, level 8 or lower, no record).
LONG ApiGetLastError(SettingsContext* ctx);

// ---- Handle life ----

LONG ApiCheckApiVersion(LPCSTR printerName);
ApiHandle ApiOpenHandle(LPCSTR printerName);
// Frees the handle's record and closes its context; a null context does nothing.
void ApiCloseContext(SettingsContext* ctx);

// ---- The model INI ("Semvik.ini" of the driver folder) and the printer ----
// The model INI carries the "VDLXAPI" section; the per-printer settings INI is
// another file (CmnGetSettingsIniPath).

LONG ApiReadRequestedLevel(LPCSTR printerName);
// An integer of the model INI of a printer named in ANSI text; -1 when absent or
// when the printer or its INI cannot be found.
LONG ApiReadModelIniInt(LPCSTR printerName, LPCWSTR section, LPCWSTR key);
// The model INI path into buffer (size in characters): the model record's name as it
// stands when it begins with a drive letter and colon, else in the driver folder.
LPWSTR ApiGetModelIniPath(HANDLE printer, LPWSTR buffer, DWORD size);
LPWSTR ApiGetDriverDirectory(HANDLE printer, LPWSTR buffer, DWORD size);
DWORD ApiGetFuncFlags(HANDLE printer);
BOOL ApiHasFuncFlags(SettingsContext* ctx, DWORD mask);
// Bits 0-2 of the function flags of the context's printer: watermark kind 128 allowed,
// colour mode 255 offered, and bit 2 as its capability tells.
BOOL ApiIsFuncBit0On(SettingsContext* ctx);
BOOL ApiIsFuncBit1On(SettingsContext* ctx);
BOOL ApiIsFuncBit2On(SettingsContext* ctx);
BOOL ApiOpenPrinter(SettingsContext* ctx, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
void ApiClosePrinter(HANDLE printer);

// A printer opened for one call of a handle and closed at its end; a call made
// while another holds the printer uses that printer.
class ApiCallPrinter {
public:
    // fullAccess: full access is asked for first, default access second.
    explicit ApiCallPrinter(SettingsContext* ctx, bool fullAccess = false);
    ~ApiCallPrinter();
    ApiCallPrinter(const ApiCallPrinter&) = delete;
    ApiCallPrinter& operator=(const ApiCallPrinter&) = delete;
    bool ok() const { return ok_; }

private:
    SettingsContext* ctx_;
    HANDLE printer_ = nullptr;
    HANDLE saved_[2] = {};
    bool ok_ = false;
    CmnReadRun reads_;  // the call's reads of the settings folders
};

// ---- Items of the DEVMODE requests ----

void ApiRecordOsKind(SettingsContext* ctx);
void ApiPrepareDefaultsImage(SettingsContext* ctx);
void ApiPrepareDevmodeItems(SettingsContext* ctx, DWORD flags);
void ApiResetShiftItems(SettingsContext* ctx);
void ApiClearMarginItems(SettingsContext* ctx);
void ApiRestoreMacroColour(SettingsContext* ctx);
void ApiRunResolutionActions(SettingsContext* ctx);
void ApiRefreshFromDevmode(SettingsContext* ctx, const void* devmode);
void ApiReapplyDevmode(SettingsContext* ctx, const void* devmode);
BOOL ApiPaperFitsLimits(SettingsContext* ctx);
BOOL ApiIsFixedResolutionForm(SettingsContext* ctx);
// Items 38 and 39 := 600, item 152 := 3, DEVMODE and items brought in line.
void ApiApplyFixedResolution(SettingsContext* ctx);
// Which item carries the resolution of status 34: 1 item 152, 0 items 38 and 39,
// -1 neither.
int ApiGetResolutionKind(SettingsContext* ctx);
// The resolution and paper items re-derived from the DEVMODE; the answer of
// condition 863, which no predicate answers (0).
int ApiRereadPaperItems(SettingsContext* ctx);

// ---- Job-control values (user code, names, passwords) ----
// Mask bits: 0x1 user code, 0x2 owner, 0x4 job password, 0x8 user id, 0x10 document,
// 0x20 telephone number, 0x40 telephone line, 0x80 stored-job password, 0x800-0x2000
// the authentication user name, password and network key (only with build feature 0).

void ApiReadJobControlValues(SettingsContext* ctx, DWORD mask);
#define API_JC_READ_MASK 0x389Fu
// One item to job control; on Windows 9x the 1 of the value set, or a bit that names
// no value as it came. On the NT platform the bridge's answer (0 success).
DWORD ApiWriteJobControlValue(SettingsContext* ctx, DWORD bit);
// One value set through the printer's job-control module (Windows 9x); 1 on success.
BOOL ApiJobControlSetValue(HANDLE printer, DWORD code, DWORD kind, LPCWSTR value, DWORD bytes);

// ---- Helpers of the handlers ----

const BYTE* ApiFindItemNode(WORD item, SettingsContext* ctx);
const BYTE* ApiBindGroupNode(WORD item, SettingsContext* ctx);
BOOL ApiIsItemAvailable(SettingsContext* ctx, WORD item);
BOOL ApiIsItemInDialog(SettingsContext* ctx, WORD item, WORD dialogId);
BOOL ApiIsOptionUsable(SettingsContext* ctx, WORD item, SHORT option, DWORD flags);
void ApiRunPaperOrCommand(SettingsContext* ctx, WORD code);
WORD ApiMapVariantItem(SettingsContext* ctx, WORD item, int kind);
WORD ApiGetActiveVariantItem(SettingsContext* ctx, WORD item);
struct ApiColorRow {
    BYTE code, red, green, blue;
};
const ApiColorRow* ApiFindColorRow(DWORD code);
BOOL ApiIsUserMacroColour(SettingsContext* ctx);
struct LoadShareRow {
    DWORD code;
    DWORD kind;  // the stored value of item 227
    DWORD usable;
};
#define API_LOAD_SHARE_ROWS 6
// The load-share rows into rows (API_LOAD_SHARE_ROWS of them, or none) with the marks
// of the context's compiled model; their count.
int ApiGetLoadShareTable(SettingsContext* ctx, LoadShareRow* rows);
// Marks the rows whose option of item 227 the model's condition leaves open (0), for
// the context's compiled model; a mark is never cleared.
void ApiMarkLoadShareOptions(SettingsContext* ctx);
// The bytes of the printer's settings INI before a status set, read in its folder held
// through the file judged there; the folder stays held until the copy is freed. Null,
// with the last error, without memory or when the file or its folder is refused.
struct ApiIniCopy;
ApiIniCopy* ApiSaveIniCopy(SettingsContext* ctx);
// With restore, the settings INI's bytes as the copy holds them (a file made since goes),
// written only into the file judged again; the copy is freed. FALSE, with the last
// error, when the file was left as it stands (refused, or not written).
BOOL ApiRestoreIniCopy(SettingsContext* ctx, ApiIniCopy* copy, BOOL restore);
void* ApiSaveDevmodeCopy(SettingsContext* ctx);
void ApiRestoreDevmodeCopy(SettingsContext* ctx, void* copy, BOOL restore);
void* ApiSaveExtendedCopy(SettingsContext* ctx);
void ApiRestoreExtendedCopy(SettingsContext* ctx, void* copy, BOOL restore);
BOOL ApiIsTerminalServerSession(SettingsContext* ctx);
BOOL ApiIsLimitedUser(SettingsContext* ctx);
int ApiGetFavouriteCount(SettingsContext* ctx);
BOOL ApiSelectFavourite(SettingsContext* ctx, DWORD favourite, LPWSTR text);
BOOL ApiHasStampSection(SettingsContext* ctx);

// Option lists of an item's list node. Flag 1: usable options only (neither disabled
// nor hidden). Codes are the stored values of the options' value symbols, names the
// decorated UI strings of the option ids in slots of width characters; -1 when the
// item has no list node, no option qualifies, or (codes) an option has no value
// symbol with its flag set.
#define API_LIST_USABLE 0x1u
int ApiListOptionCodes(SettingsContext* ctx, WORD* codes, WORD item, DWORD flags);
int ApiListOptionNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD item, DWORD flags);
// The lister forms of the capability answers: every option of the item.
int ApiListEveryOptionCode(SettingsContext* ctx, WORD* codes, WORD item);
int ApiListEveryOptionName(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD item);
// The option id of the item's option whose value symbol (flag set) stores the value;
// 0 when none; for a node that is no list, 0 or -65536 (kind word bit 15).
LONG ApiFindOptionByCode(SettingsContext* ctx, WORD item, LONG value);
// Mode 1 tries the value in the item for the question and puts the old value back.
// 1 when the node's holding alert names a message whose text id is messageCode.
BOOL ApiTestOptionMessage(SettingsContext* ctx, WORD item, WORD messageCode, uint64_t value, DWORD mode);
// Flag 1: not disabled, flag 2: not hidden, by the rule of the control's key.
BOOL ApiIsControlUsable(SettingsContext* ctx, WORD dialogId, WORD controlId, DWORD flags);
// The item written to its store under "qdmAction" as an unsigned 16-bit word.
BOOL ApiWriteActionItem(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item, LPCWSTR iniPath);
// The watermark kinds of the capability answers, in their order.
const DWORD* ApiGetCapsKindList(int* count);
// Tray id of each per-tray item index of status 63 (0: no tray), 32 entries.
const DWORD* ApiGetStatus63Table(int* count);

// Names, paths and files (ANSI text of the system code page).
BOOL ApiIsAlphanumeric(LPCSTR text);
BOOL ApiIsValidPathChars(LPCSTR text, BOOL backslashAllowed);
BOOL ApiIsPlainFileName(LPCSTR text);
BOOL ApiIsValidPath(LPCSTR text);
LPCSTR ApiGetFileNamePart(LPCSTR path);
LPCSTR ApiGetExtensionPart(LPCSTR path, int* length);
BOOL ApiIsPresetFilePath(LPCSTR path);
BOOL ApiIsMarginDuplexType(DWORD type);
BOOL ApiHasChar(LPCSTR text, char ch);
BOOL ApiIsFontInstalled(SettingsContext* ctx, LPCSTR face);
BOOL ApiGetFullPath(LPCSTR name, LPSTR output);
// Kind 2: an absolute path of a bitmap file; kind 3: an absolute path of an existing
// preset file ("qpo"); any other kind 0.
BOOL ApiCheckUserFile(SettingsContext* ctx, int kind, LPCSTR path);
// The short form of a path into output (CMN_PATH_CCH characters); 1 on success.
BOOL ApiGetShortPath(LPCWSTR path, LPWSTR output);

// ---- DEVMODE, quality data and capabilities ----

#define API_DM_DEFAULTS 0x1u
#define API_DM_CURRENT 0x2u
#define API_DM_FIXED_RES 0x4u
#define API_DM_MERGE 0x8u
#define API_DM_QUERY_DEVICE 0x10u
#define API_DM_NOTIFY_CAPS 0x20u
#define API_DM_DEFAULT_PRESETS 0x40u

LONG ApiGetDevmode(SettingsContext* ctx, DWORD flags, void* output);
LONG ApiMergeDevmode(SettingsContext* ctx, void* output, const void* input);
BOOL ApiSaveQualityData(SettingsContext* ctx);
BOOL ApiRestoreQualityData(SettingsContext* ctx);
LONG ApiQueryCapability(SettingsContext* ctx, long id, void* buffer);
// The address of an item in a quality-data image, or null.
BYTE* ApiLocateQualityItem(SettingsContext* ctx, const BYTE* image, const ItemDescriptor* item);
uint64_t ApiReadQualityItem(SettingsContext* ctx, const BYTE* image, const ItemDescriptor* item);

// The answer VDLXDrvGetCaps gives an open handle for any id but the bulk block's: the
// supported status set for id 0, 0 for an id outside the supported capability set,
// else the dispatcher's answer.
LONG ApiGetCaps(SettingsContext* ctx, DWORD id, void* buffer);

#define API_CAPS_BUILD_BLOCK 0x80000001u
#define API_CAPS_FREE_BLOCK 0x80000002u
// The bulk capability block: a build answers the block's address (below 2 GB), or 0
// with error 100; a free answers 1, also for a null block or one this module did not
// build (nothing is freed then). The free needs no open handle.
LONG ApiCapsBuildBlock(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsFreeBlock(SettingsContext* ctx, DWORD id, void* block);
#define API_CAPS_EXTRA_ID 0x30000

// ---- The status engine ----

// The handlers of one status id; the row's handler flags decide which are bound.
struct StatusHandlerRow {
    DWORD id;
    StatusSetHandler set;
    StatusVerifyHandler verify;
    StatusGetHandler get;
};
using StatusHandlerRows = std::span<const StatusHandlerRow>;
// The handler rows of the paper, tray and page statuses (ids 2-9).
extern const StatusHandlerRows kApiPaperStatusHandlers;
// Print method, user ID and the job action switches (ids 10, 26, 29-33, 76-78).
extern const StatusHandlerRows kApiMethodStatusHandlers;
// The layout and finishing functions (ids 11-15 and 18-21).
extern const StatusHandlerRows kApiLayoutStatusHandlers;
// The preset file and the watermark (ids 1, 16, 17).
extern const StatusHandlerRows kApiWatermarkStatusHandlers;
// The remaining finishing, margin and output statuses (ids 45, 48, 49, 51, 58, 62, 63,
// 68-74, 79 and 268).
extern const StatusHandlerRows kApiOutputStatusHandlers;
// The output direction, orderly output, white paper, emulation, print area, paper
// rotation and resolution (ids 22-25, 27, 28, 34).
extern const StatusHandlerRows kApiPrintoutStatusHandlers;
// The colour planes, adjustment mode and object, colour mode, colour adjustments, eco
// colour and colour matching (ids 35, 38-43, 46, 257, 263, 265-267, 269).
extern const StatusHandlerRows kApiColourStatusHandlers;
// The quality macros and toner saving (ids 262, 264).
extern const StatusHandlerRows kApiQualityStatusHandlers;
// The header and footer, and copy protection (ids 47 and 55).
extern const StatusHandlerRows kApiPageTextStatusHandlers;
// Notices, preview, load share, reduce font and authentication (ids 52-54, 57, 59-61, 75).
extern const StatusHandlerRows kApiJobStatusHandlers;
// Covers and chapters (ids 64-67).
extern const StatusHandlerRows kApiCoverStatusHandlers;
// The sub-items and the preset number (ids 50 and 56).
extern const StatusHandlerRows kApiSubItemStatusHandlers;

// Whether switching a function on with a value would survive the model's rules: 1 or 0
// (1 at once while the switch item is on; 0 and error 100 without memory for the
// trial). Every setting the trial touched is put back.
BOOL ApiTryFunctionValue(SettingsContext* ctx, long id, WORD switchItem, WORD valueItem, DWORD value);
// Verify handler: 1 when the status has a switch item and the record's switch field is
// 0 or the switch item is on; else -1.
LONG ApiVerifySwitchState(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode);
// Verify handler that accepts every record.
LONG ApiAcceptAnyRecord(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode);
// Runs the rule actions of every node of an item, in node-list order.
void ApiRunItemActions(SettingsContext* ctx, WORD item);

#define API_ERROR_FONT 8             // a watermark font that is not installed
#define API_ERROR_NO_WATERMARK 9     // the driver API's watermark slot is empty
#define API_ERROR_FILE 10            // a file path that is not absolute, missing or not of its kind
#define API_ERROR_CHARACTERS 11      // a user ID, document name or password with characters it may not hold
#define API_ERROR_READ_ONLY 12       // a sub-item that is only read
#define API_ERROR_WRITE_ONLY 13      // a sub-item that is only written
#define API_ERROR_ADMINISTRATOR 14   // a change that only an administrator may make
#define API_ERROR_MEDIA_TYPE 15      // index rotation needs the index media type
#define API_ERROR_USER_MACRO 1000
#define API_ERROR_PRESET_HEADER 1001 // a preset file of another printer's version, model or language
#define API_ERROR_TERMINAL_SERVER 1002
#define API_SET_ONLY_IF_CURRENT 2u  // mode: a newer record only answers the version

LONG ApiSetStatus(SettingsContext* ctx, long id, void* record, BYTE* changed, DWORD mode);
LONG ApiGetStatus(SettingsContext* ctx, long id, void* record, DWORD version);
void ApiBeginChangeTracking(SettingsContext* ctx);
void ApiPropagateStatusChange(SettingsContext* ctx, const StatusRecord* status, const void* record, BYTE* changed);
// The switch item of a status and its row, or 0 (row null).
WORD ApiFindSwitchItem(long id, const ApiStatusSwitchRow** row);
// Item 8 := the record's paper id, the DEVMODE's paper width and length := the
// record's width and length in tenths of a millimetre when they fit its fields.
void ApiSetCustomPaper(SettingsContext* ctx, const void* record);
// A custom paper size in display units checked against the model's limits at the
// active level; the full 32-bit values are compared at every level.
BOOL ApiCheckCustomPaperLimits(SettingsContext* ctx, LONG width, LONG length);
// Display units <-> tenths of a millimetre, the DEVMODE's paper unit.
LONG ApiUserUnitsToTenthMm(SettingsContext* ctx, LONG value);
LONG ApiTenthMmToUserUnits(SettingsContext* ctx, LONG value);

// Little-endian fields of a caller's value record.
inline DWORD ApiRecordU32(const void* record, DWORD offset) {
    const BYTE* p = static_cast<const BYTE*>(record) + offset;
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
inline void ApiPutRecordU32(void* record, DWORD offset, DWORD value) {
    BYTE* p = static_cast<BYTE*>(record) + offset;
    for (int i = 0; i < 4; ++i) p[i] = BYTE(value >> (8 * i));
}

// ---- Capability answers ----

// The handler bound to a capability row by its answer, or null.
CapsHandler ApiCapsHandlerFor(const ApiCapsRow* row);
// The row of a capability id (1-127, 257-282, 0x30000), or null.
const ApiCapsRow* ApiCapsFindRow(DWORD id);

// Listers of model options: codes (context, 16-bit array or none, item) and names
// (context, wide slots or none, slot width in characters, item); count or -1.
typedef int (*ApiCapsCodeLister)(SettingsContext* ctx, WORD* codes, WORD item);
typedef int (*ApiCapsNameLister)(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD item);

// The shared list operations of the capability answers. A list is fetched with no
// buffer for its count, then with a buffer of that many elements; name slots hold
// ANSI text of the system code page.
LONG ApiCapsAlwaysOne(SettingsContext* ctx, DWORD id, void* buffer);
LONG ApiCapsCommandValues(SettingsContext* ctx, DWORD id, LONG* values, WORD item);
LONG ApiCapsCommandNames(SettingsContext* ctx, DWORD id, LPSTR slots, WORD item, int width, ApiCapsCodeLister codes,
                         ApiCapsNameLister names);
LONG ApiCapsOptionValues(SettingsContext* ctx, DWORD id, LONG* values, WORD item);
LONG ApiCapsOptionNames(SettingsContext* ctx, DWORD id, LPSTR slots, WORD item, int width, int mode);
LONG ApiCapsWidenCodes(SettingsContext* ctx, DWORD id, LONG* values, WORD item, ApiCapsCodeLister codes);
LONG ApiCapsNarrowNames(SettingsContext* ctx, DWORD id, LPSTR slots, int width, WORD item, ApiCapsNameLister names);
// A wide name into one slot of width bytes; false (the slot untouched) when its ANSI
// form with the terminator does not fit.
bool ApiCapsPutName(LPCWSTR name, LPSTR slot, int width);
// The API string that stands for an option's string in names of mode 0, or 0.
WORD ApiMapNameString(WORD optionString);
