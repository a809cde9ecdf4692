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

// ---- Preset images ----

#define PRS_PRESET_IMAGE_COUNT 16
// Mode 0 forgets all images without freeing them; mode 3 frees them all.
int PrsManagePresetImages(SettingsContext* ctx, LPCWSTR key, int mode);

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
// Global feature switch 12 and model feature 1.
BOOL PrsIsCustomMediaInForce(SettingsContext* ctx);
// One item by its INI key from the image section (position kept by the caller) or,
// without one, from the file. 1 when a value was taken or the item is not an INI
// item of that path, 0 when nothing was taken.
BOOL PrsReadIniItem(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR path, LPCSTR section, DWORD* position);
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
// Items 915-919 (920-924) are zeroed and take user size n (its name, size and tray).
void PrsLoadFreeSize(SettingsContext* ctx, int n);
void PrsLoadFreeSize2(SettingsContext* ctx, int n);
// Fills the ten user-size slots once per context.
void PrsLoadAllFreeSizes(SettingsContext* ctx);
