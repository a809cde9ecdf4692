// The conflict API of the settings module: a job's settings held as "@PJL SET"
// lines, the PJL command table's lookups and value texts, the update engine that
// applies a line with the driver's rules and reports the lines it changed, and the
// bodies of the Exc* exports. What the module's files and tests may call.
#pragma once

#include <cstdint>

#include "common/settings/pjl.h"
#include "common/settings/settings.h"
#include "data/tables.h"
#include "platform/win32.h"

// ---- The handle ----

constexpr int32_t kExcRecordedItems = 724;  // one slot per item id 1-724
constexpr uint32_t kExcLastContextItem = 722;  // items above exist only in the recorded arrays
constexpr uint32_t kExcBookletItem = 724;      // BOOKLET's booklet kind

struct ExcHandle {
    SettingsContext* context;  // opened in conflict-API mode
    HANDLE printer;
    int32_t recordedCount;     // kExcRecordedItems
    BYTE* recorded;            // slot n-1 non-zero: item n recorded
    int32_t* values;           // slot n-1: the value recorded for item n
    int32_t baseLength;        // with the NUL; 0 without a base text
    char* base;
    int32_t changeLength;      // with the NUL; 0 without a change text
    char* change;
};

// ---- Lookups of the PJL command table ----

// The first record named `name` (case-sensitive) when its usage shares a bit with
// the mask and, for a printer option with option conditions, they hold on the
// model's support items; else null.
const PjlCommandRecord* PjlFindCommand(ExcHandle* handle, const char* name, uint64_t mask);
// The first record of the item when its usage shares a bit with the mask.
const PjlCommandRecord* PjlFindCommandByItem(SettingsContext* ctx, uint32_t item, uint64_t mask);
// The item the switch-item map gives an item (61 gives 119), else 0.
uint32_t PjlMapSwitchItem(uint32_t item);
// Among the nodes of the item: the first of the variant with command texts, else
// the last of the variant, else the first of the item; null when it has none.
const BYTE* PjlFindModelNode(SettingsContext* ctx, uint32_t item, uint32_t variant);
// Among the entries with the text: the first whose condition holds, else the first.
const PjlValueEntry* PjlFindValueEntry(SettingsContext* ctx, const PjlCommandRecord* record, const char* text);
// The command's value entries (0 without an own list).
int PjlValueCount(const PjlCommandRecord* record);
const PjlValueEntry* PjlValueAt(const PjlCommandRecord* record, int index);

// ---- Value texts ----

// A PJL value text of a node-backed command as the item's value. False when the
// value is refused: a numeric text with a "-", one beyond 32 bits, a result beyond
// 32 bits, a zero scale factor in the model or a zero resolution item.
[[nodiscard]] bool PjlNodeTextToValue(SettingsContext* ctx, const BYTE* node, uint64_t kind, const char* text,
                                      uint32_t* value);
// The text of an item value by a node: written when room suffices; the length
// needed with the NUL, 0 when there is no text.
int PjlNodeValueToText(SettingsContext* ctx, const BYTE* node, uint64_t value, uint64_t kind, int room, char* buffer);
// The value text of an own-list command for a value (with a handle, only entries
// whose set-list pairs agree with the recorded items): needed length with the NUL,
// 0 when no entry gives one; the entry's position goes to *index (0 when none).
int PjlFindListEntryText(ExcHandle* handle, const PjlCommandRecord* record, uint64_t value, int room, char* buffer,
                         int* index);
// The current value of a printer-value command as text: 1 when room is short, else
// 0; *length receives the needed length with the NUL (0: no text).
int PjlFormatPrinterValue(SettingsContext* ctx, const PjlCommandRecord* record, int room, char* buffer,
                          int* length);

// ---- Recorded items and the update engine ----

void PjlRecordValue(ExcHandle* handle, uint32_t item, uint32_t value);
bool PjlIsRecorded(const ExcHandle* handle, uint32_t item);
uint32_t PjlRecordedValue(const ExcHandle* handle, uint32_t item);
bool PjlRecordDiffers(const ExcHandle* handle, uint32_t item, uint32_t value);
void PjlSetRecorded(ExcHandle* handle, uint32_t item, uint32_t value, bool resolve);
void PjlRefreshRecorded(ExcHandle* handle);
bool PjlCommandPresent(const ExcHandle* handle, const PjlCommandRecord* record);
// 0, or -1 when a numeric value is refused (nothing written).
[[nodiscard]] int PjlApplyLine(ExcHandle* handle, const PjlCommandRecord* record, const char* value, bool resolve);
// Regenerates the job text, stores the lines that differ from the base as the
// change text and normalises the base: 0 no change text, 1 change text stored, -1
// no memory (the base stays).
[[nodiscard]] int PjlComputeChanges(ExcHandle* handle, const char* candidate);
bool PjlIsValueAvailable(SettingsContext* ctx, const PjlCommandRecord* record, const PjlValueEntry* entry);
bool PjlTryValue(ExcHandle* handle, const PjlCommandRecord* record, const PjlValueEntry* entry);
bool PjlForceFeedAvailable(ExcHandle* handle, int index);
// The NUL-separated list of ExcGetCommandValue; -1 when no memory.
[[nodiscard]] int PjlListCommandValues(ExcHandle* handle, const PjlCommandRecord* record, bool possibleNow,
                                       PjlText* list);

// ---- Watermarks ----

struct WatermarkListRow {
    int32_t key;   // 0 text, 1 image, any of 0xf0 both
    int32_t skip;  // rows passed over after this one
    int32_t kind;  // 1 enumerated, 4 on/off, 8 numeric, 16 text, 256 fixed line
    int32_t item;  // or the fixed name pair
};
struct WatermarkListTable {
    int32_t count;
    const WatermarkListRow* rows;
};
const WatermarkListTable* PjlGetWatermarkListTable();
const char* PjlGetWatermarkListName(int n);
// Appends the lines of the stamp now loaded; -1 when no memory.
[[nodiscard]] int PjlWriteWatermarkLines(PjlText* text, SettingsContext* ctx, int kind);

// ---- The bodies of the exports ----

ExcHandle* ExcApiGetExclusive(LPCSTR printerName);
void ExcApiFreeExclusive(ExcHandle* handle);
LONG ExcApiSetCommandBase(ExcHandle* handle, LPCSTR text, LONG* length);
LONG ExcApiGetCommandBase(ExcHandle* handle, LONG size, LPSTR buffer, LONG* length);
LONG ExcApiUpdateCommand(ExcHandle* handle, LPCSTR line, LONG* length);
LONG ExcApiGetCommandChange(ExcHandle* handle, LONG size, LPSTR buffer, LONG* length);
LONG ExcApiGetCommandValue(ExcHandle* handle, LPCSTR name, LONG possibleNow, LONG size, LPSTR buffer, LONG* length);
LONG ExcApiGetPrinterOption(ExcHandle* handle, LPCSTR name, LONG size, LPSTR buffer, LONG* length);
LONG ExcApiGetPrinterValue(ExcHandle* handle, LPCSTR name, LONG size, LPSTR buffer, LONG* length);
LONG ExcApiGetWaterMarkList(ExcHandle* handle, LONG kind, LONG size, LPSTR buffer, LONG* length);
LONG ExcApiGetDriverDevmode(LPCSTR printerName, DWORD flags, LONG size, void* devmode, LONG* length);
LONG ExcApiGetIniFileName(LPCSTR printerName, LONG size, LPSTR buffer, LONG* length);
