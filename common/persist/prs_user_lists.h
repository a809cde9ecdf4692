// The user's lists: presets, quality lists, stamps and user paper sizes, kept in the
// per-printer settings INI, with the preset images and user-size slots of a context.
// Included by persist.h.
#pragma once

#include "common/settings/settings.h"

// ---- The list section and its values ----

// The section of the settings INI that holds the indexes: the printer's name.
LPCWSTR PrsGetListSection(SettingsContext* ctx);
// A value of the list section (260 characters); false when empty.
BOOL PrsReadListValue(SettingsContext* ctx, LPCWSTR key, LPWSTR dst);
// The path of a list entry that is to be written to, read from the settings INI into
// dst (260 characters): true only for a path that lies directly in one of this
// printer's settings folders; any other path is refused (dst emptied), so that no
// list entry steers a write.
BOOL PrsReadListPath(SettingsContext* ctx, LPCWSTR key, LPWSTR dst);
BOOL PrsIsListPathAllowed(SettingsContext* ctx, LPCWSTR path);
// One load (save) of the settings INI under another section than the printer's.
BOOL PrsTransferUnderSection(SettingsContext* ctx, LPCWSTR section, DWORD flags, BOOL save);
// A value of an INI file (260 characters); false when an argument is null or the
// value is empty.
BOOL PrsReadIniString(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPWSTR out);
// The value in decimal; always 1.
int PrsWriteIniNumber(LPCWSTR file, LPCWSTR section, int32_t value, LPCWSTR key);
// The face name of the UI language: the Japanese gothic face for a Japanese resource
// file, else "Arial".
BOOL PrsGetDefaultFontName(SettingsContext* ctx, LPWSTR face, int cch);

// ---- Presets ----

#define PRS_PRESET_LIMIT 16
#define PRS_PRESET_IMAGE_COUNT 16
int PrsGetPresetCount(SettingsContext* ctx);
// "PresetList%d", followed by "Name" (kind 1) or "Comment" (kind 2).
void PrsFormatPresetKey(LPWSTR buffer, DWORD n, DWORD kind);
// Appends an entry to the preset index and frees the preset images; an index that
// holds 16 entries takes no more (false).
BOOL PrsAddPresetListEntry(SettingsContext* ctx, LPCWSTR file, LPCWSTR name, LPCWSTR comment);
// A copy of the preset index ("Count" and every slot's file, name and comment), taken
// under the global mutex; null without memory. Freed with PrsFreePresetList.
struct PrsPresetListCopy;
PrsPresetListCopy* PrsCopyPresetList(SettingsContext* ctx);
// Puts the copied index back in one rewrite of the settings INI, and only the keys that
// differ from it; nothing is written when none does. FALSE when the rewrite failed.
BOOL PrsRestorePresetList(SettingsContext* ctx, const PrsPresetListCopy* copy);
void PrsFreePresetList(PrsPresetListCopy* copy);
// "Count" = 0 (the entries stay in the file); frees the preset images.
void PrsClearPresetList(SettingsContext* ctx);
// Loads the preset of an index key (an empty key: preset 0's file), keeps its stamp
// while the stamp exists, captures the preset's image and sends event 11.
void PrsApplyPreset(SettingsContext* ctx, LPCWSTR key);
// The stamp a loaded preset names: applied while it exists and is of kind 1-3, else
// the stamp switch and number are cleared.
void PrsFollowPresetStamp(SettingsContext* ctx);
// Presets 0-15; other numbers do nothing.
void PrsApplyPresetByIndex(SettingsContext* ctx, int n);
// Mode 0 forgets all images without freeing them; mode 3 frees them all; mode 2
// captures the preset-class items into the image of the key (0); mode 1 applies that
// image (1; 0 without an image or for a key other than "PresetList0"-"PresetList15").
int PrsManagePresetImages(SettingsContext* ctx, LPCWSTR key, int mode);
// "DefaultQst" of the list section while the settings INI has a drive path.
BOOL PrsGetDefaultPresetFile(SettingsContext* ctx, LPWSTR path);

// An existing preset while the default presets are installed.
struct PresetListEntry {
    WCHAR qsdPath[260];  // the stored path with the extension "qsd"
    WCHAR path[260];
    WCHAR name[513];
    WCHAR comment[513];
    WORD mark;  // 1: dropped
};
// Keeps the existing presets that still apply and adds the driver's default presets.
BOOL PrsInstallDefaultPresets(SettingsContext* ctx, int32_t ignored);
// Imports the files "Deficonfiles1".. of the list file's section by the flags below;
// 1 on success.
#define PRS_IMPORT_ADD 0x01u
#define PRS_IMPORT_REFRESH 0x02u
#define PRS_IMPORT_RULES 0x10u
#define PRS_IMPORT_DELETE 0x20u
#define PRS_IMPORT_CHECKED 0x40u
#define PRS_IMPORT_SKIP_KNOWN 0x80u
#define PRS_IMPORT_INSTALL 0x100u
#define PRS_IMPORT_KEEP_TARGET 0x1000u
int PrsImportPresetFiles(LPCWSTR listFile, LPCWSTR section, DWORD flags, SettingsContext* ctx, int count,
                         const PresetListEntry* entries);
// Where an import or an installation tells of each settings file that its rules
// refused: the file's path and the rule it failed.
struct PrsRefusalReport {
    void (*refused)(void* user, LPCWSTR file, CmnFileRule reason);
    void* user;
};
// The import and the installation above, telling of every file their rules refuse
// (a listed file not added, an existing preset dropped); report may be null.
int PrsImportPresetFilesReporting(LPCWSTR listFile, LPCWSTR section, DWORD flags, SettingsContext* ctx, int count,
                                  const PresetListEntry* entries, const PrsRefusalReport* report);
BOOL PrsInstallDefaultPresetsReporting(SettingsContext* ctx, const PrsRefusalReport* report);
// Asked once when existing presets are about to be dropped: 0 keeps the list as it is.
typedef BOOL (*PrsConfirmDrops)(void* user, SettingsContext* ctx);
// The installation in any module; with confirm, nothing changes (result 0) when it
// answers 0. 0 also when there is no default list to install from.
BOOL PrsReinstallDefaultPresets(SettingsContext* ctx, const PrsRefusalReport* report, PrsConfirmDrops confirm,
                                void* user);
// A listed default file brought up to date from the driver folder's file of its name.
BOOL PrsRefreshListedFile(LPCWSTR listed, SettingsContext* ctx);
// The file loads and its preset number is not refused by the model.
BOOL PrsPresetFileIsUsable(LPCWSTR file, SettingsContext* ctx);
// An entry whose stored file has the same first 8 characters of its file-name part.
BOOL PrsFindPresetEntry(LPCWSTR file, int count, const PresetListEntry* entries, int* index);
// "setname" and "setcomment" (260 characters each).
void PrsReadPresetNameComment(LPCWSTR file, LPCWSTR section, LPWSTR name, LPWSTR comment);

// ---- Quality lists ----

int PrsGetQualityCount(SettingsContext* ctx);
void PrsFormatQualityKey(LPWSTR buffer, DWORD n);
// The list's file loaded with the quality class, then its name into item 927.
void PrsApplyQualityList(SettingsContext* ctx, LPCWSTR key);
void PrsApplyQualityListByIndex(SettingsContext* ctx, int n);
void PrsApplyQualityListName(SettingsContext* ctx, LPCWSTR key);
// Saves the quality class into the list's file.
void PrsSaveQualityList(SettingsContext* ctx, LPCWSTR key);
void PrsSaveQualityListByIndex(SettingsContext* ctx, int n);
// The list's companion ".qsq" in the settings folder, then its name.
void PrsApplyQualityCompanionByIndex(SettingsContext* ctx, int n);
// The quality list that items 176 and 179 select.
void PrsApplyUserQualityList(SettingsContext* ctx);

// ---- Stamps ----

int PrsGetStampCount(SettingsContext* ctx);
// TRUE when the count was written.
BOOL PrsSetStampCount(SettingsContext* ctx, DWORD n);
// "Stamp%d%s" with the language code.
void PrsFormatStampSection(LPWSTR buffer, DWORD n, SettingsContext* ctx);
void PrsLoadStampSection(SettingsContext* ctx, LPCWSTR section);
// Stamp n loaded; item 118 := n.
void PrsApplyStamp(SettingsContext* ctx, int n);
// TRUE when the section was written.
BOOL PrsSaveStampSection(SettingsContext* ctx, LPCWSTR section);
// Saves the stamp class into stamp n's section (n other than 256 extends StampCount)
// and selects it. TRUE when the section and the count reached the settings INI.
BOOL PrsSaveStamp(SettingsContext* ctx, int n);
// Saves the stamp class as a new stamp behind the last one, its number taken from
// StampCount under the global mutex; the number, -1 when the list already holds limit
// stamps or the settings INI is unknown, PRS_STAMP_NOT_WRITTEN when the settings INI
// refused it (the count then stays as it was).
#define PRS_STAMP_NOT_WRITTEN (-2)
int PrsSaveNewStamp(SettingsContext* ctx, int limit);
// The stamp of item 118 again, while the stamp function is on with an allowed kind.
void PrsReapplySelectedStamp(SettingsContext* ctx);
// A stamp's colour: the channels its colour code names (1 red, 2 green, 3 blue,
// 4 cyan, 5 magenta, 6 yellow) at 255, the others at the channel value (clamped
// to 0-255); any other code is grey.
COLORREF PrsStampColour(int colourCode, int channel);

// ---- User paper sizes ----

#define PRS_FREE_SIZE_COUNT 10
#define PRS_USER_SIZES_LOADED 0x4000000u  // change class: the slots are filled
int PrsGetFreeSizeSlotCount(void);
int PrsGetFreeSizeMapCount(void);
// "FreeSize%d%s" with the language code.
void PrsFormatFreeSizeSection(LPWSTR buffer, DWORD n, SettingsContext* ctx);
// Papers 384-393.
BOOL PrsIsFreeSizePaper(WORD paper);
// The slot of a user or custom paper id (384-393: 0-9, 256: 10, 448: 11); 0 when the
// id has none.
int PrsPaperToFreeSizeSlot(WORD paper, SettingsContext* ctx);
// The paper of a slot among the first count rows of the map; 0 when there is none.
WORD PrsFreeSizeSlotToPaper(int slot, WORD count, SettingsContext* ctx);
// The context's slot record; null for a slot outside 0-11 or a context without a state.
FreeSizeSlot* PrsGetFreeSizeSlot(SettingsContext* ctx, int slot);
// For paper 256 (448) the slot takes UI string 752 (753) as its name, the value codes
// of items 340 and 341 (344, 345) as its size and items 342 and 343 (346, 347) as its
// tray and feed direction; other papers change nothing.
void PrsCustomSizeToSlot(SettingsContext* ctx, WORD paper, int slot);
// Items 915-919 (920-924) are zeroed and take user size n from its section.
void PrsLoadFreeSize(SettingsContext* ctx, int n);
void PrsLoadFreeSize2(SettingsContext* ctx, int n);
// Items 915-919 into user size n's section.
void PrsSaveFreeSize(SettingsContext* ctx, int n);
// Fills the ten user-size slots once per context (change class 0x4000000).
void PrsLoadAllFreeSizes(SettingsContext* ctx);
// Slot n into items 915-919 (920-924) and back.
void PrsFreeSizeSlotToItems(SettingsContext* ctx, int n);
void PrsFreeSizeSlotToItems2(SettingsContext* ctx, int n);
void PrsItemsToFreeSizeSlot(SettingsContext* ctx, int n);
void PrsItemsToFreeSizeSlot2(SettingsContext* ctx, int n);
// Slot n's size, tray and direction into its own items (1118 + 4n onward).
void PrsFreeSizeSlotToSlotItems(SettingsContext* ctx, int n);
