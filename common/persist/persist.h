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

// Events the library sends (the param record of each is below or null).
enum : int32_t {
    EXT_EVENT_MODULES_CREATED = 1,      // null
    EXT_EVENT_MODULES_DESTROYING = 2,   // null
    EXT_EVENT_SAVE_ITEM_BY_NAME = 4,    // ExtItemOffer
    EXT_EVENT_LOAD_ITEM_BY_NAME = 5,    // ExtItemOffer
    EXT_EVENT_TRANSFER_ITEM = 6,        // ExtTransferOffer
    EXT_EVENT_LOAD_MODULE_DATA = 12,    // ExtAnswer, preset 1
    EXT_EVENT_SETTINGS_FILE_DONE = 24,  // ExtFileTransfer
    EXT_EVENT_HISTORY_PUSHED = 26,      // null
    EXT_EVENT_HISTORY_RESTORED = 27,    // null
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
// Tests put a table of their own in place of the static one (null: the static one again).
void ExtSetModuleTableForTest(const FeatureModule* table, int count);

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

// ---- User lists: the preset and quality indexes and the stamps ----

// The section of the settings INI that holds the indexes: the printer's name.
LPCWSTR PrsGetListSection(SettingsContext* ctx);
int PrsGetPresetCount(SettingsContext* ctx);
// "PresetList%d", followed by "Name" (kind 1) or "Comment" (kind 2).
void PrsFormatPresetKey(LPWSTR buffer, DWORD n, DWORD kind);
int PrsGetQualityCount(SettingsContext* ctx);
void PrsFormatQualityKey(LPWSTR buffer, DWORD n);
#define PRS_PRESET_LIMIT 16
// Appends an entry to the preset index and frees the preset images; an index that
// holds 16 entries takes no more (false).
BOOL PrsAddPresetListEntry(SettingsContext* ctx, LPCWSTR file, LPCWSTR name, LPCWSTR comment);
// The path of a list entry, read from the settings INI into dst (260 characters):
// true only for a path that lies directly in one of this printer's settings folders;
// any other path is refused (dst emptied), so that no list entry steers a write.
BOOL PrsReadListPath(SettingsContext* ctx, LPCWSTR key, LPWSTR dst);
BOOL PrsIsListPathAllowed(SettingsContext* ctx, LPCWSTR path);
int PrsGetStampCount(SettingsContext* ctx);
void PrsSetStampCount(SettingsContext* ctx, DWORD n);
// "Stamp%d%s" with the language code.
void PrsFormatStampSection(LPWSTR buffer, DWORD n, SettingsContext* ctx);
// Saves the stamp class into stamp n's section (n other than 256 extends StampCount)
// and selects it.
void PrsSaveStamp(SettingsContext* ctx, int n);
// Saves the quality class into the file of quality list n.
void PrsSaveQualityListByIndex(SettingsContext* ctx, int n);

// ---- Preset images ----

#define PRS_PRESET_IMAGE_COUNT 16
// Mode 0 forgets all images without freeing them; mode 3 frees them all.
int PrsManagePresetImages(SettingsContext* ctx, LPCWSTR key, int mode);

// ---- Settings sets as INI text ----

// ItemClassFlags of the transfers.
#define PRS_READ 0x1u
#define PRS_WRITE 0x2u
#define PRS_LANGUAGE_SECTION 0x8u

// One section of a settings file (the printer's name as section) read from or written
// to an absolute drive path: the header, then the items by their key names. The
// context's last status: 0 done, 1 header of another model or language (nothing
// read), 2 file cannot be read, else the system error of a failed rewrite.
BOOL PrsTransferItemsIni(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx);
// The items first to last that have a key name, under the given section; with flag 8
// items 10001-10003 are left out. Writes keep the section's other keys.
BOOL PrsTransferItemRange(LPCWSTR path, DWORD flags, SettingsContext* ctx, LPCWSTR section, LPWSTR keyBuffer,
                          WORD first, WORD last);
// One item by its INI key from the image section (position kept by the caller) or,
// without one, from the file. 1 when a value was taken or the item is not an INI
// item of that path, 0 when nothing was taken.
BOOL PrsReadIniItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, LPCSTR section, DWORD* position);
// The decimal text of a number or bit item's value (16 characters are enough).
void PrsFormatItemNumber(SettingsContext* ctx, const ItemDescriptor* item, LPWSTR out);
// One item by its INI key into the section text or, without one, into the file.
BOOL PrsWriteIniItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, CmnIniText* text, DWORD* position);

// ---- User paper sizes ----

#define PRS_FREE_SIZE_COUNT 10
// Papers 384-393.
BOOL PrsIsFreeSizePaper(WORD paper);
// The slot of a user or custom paper id (384-393: 0-9, 256: 10, 448: 11); 0 when the
// id has none.
int PrsPaperToFreeSizeSlot(WORD paper, SettingsContext* ctx);
// The context's slot record; null for a slot outside 0-11 or a context without a state.
FreeSizeSlot* PrsGetFreeSizeSlot(SettingsContext* ctx, int slot);
// For paper 256 (448) the slot takes UI string 752 (753) as its name, the value codes
// of items 340 and 341 (344, 345) as its size and items 342 and 343 (346, 347) as its
// tray and feed direction; other papers change nothing.
void PrsCustomSizeToSlot(SettingsContext* ctx, WORD paper, int slot);
// Items 915-919 are zeroed and take user size n (its name, size and tray).
void PrsLoadFreeSize(SettingsContext* ctx, int n);
// Fills the ten user-size slots once per context.
void PrsLoadAllFreeSizes(SettingsContext* ctx);
