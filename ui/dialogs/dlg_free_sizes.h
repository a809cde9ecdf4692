// Feature module 3 of the interface module: the ten user paper sizes and their dialog
// 1017, the custom size of the document in dialog 1041, the display-unit dialog 1013,
// and the lists of user sizes that printer set-up fills from the model INI.
#pragma once

#include "common/settings/settings.h"

// The module's storage: the slot whose values are in the edit items 915-919 while
// dialog 1017 is open (0 after the entry list is built).
struct DlgFreeSizeStorage {
    int32_t currentSlot;
};
#define DLG_FREE_SIZE_STORAGE int64_t(sizeof(DlgFreeSizeStorage))

// The dialog hook: dialogs 1017, 1041 and 1013; non-zero when the message is handled.
int DlgUserSizeHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                    LPARAM lParam, void* storage);
// Commands 200-205 (1 for these, else 0): 200 and 201 bind the controls of dialog
// 1041 to the document paper's or the output paper's custom size, 202 keeps every
// length at least its width, 203 and 204 take the tray of the user size that item 8
// or 46 names into item 13, 205 stores the edit items into the current slot.
int DlgFreeSizeCommand(SettingsContext* ctx, WORD command, void* storage);
// The size range of a length or width control of dialogs 1017 and 1041 in 1200-dpi
// units (maximum first), from the limit table's row of the tray and feed direction
// the dialog edits; 0 for any other control or dialog.
int DlgGetFreeSizeRange(SettingsContext* ctx, const ControlRecord* control, int32_t* maximum, int32_t* minimum);

// Whether a limit option of dialog 1041 is active for the dimension (1 length, 0
// width) and the value is the numeric default of that option's node.
BOOL DlgIsLimitDefault(SettingsContext* ctx, int32_t value, BOOL length);
// The limits of a limit option in the display unit: the limit table's when it answers,
// else the node's range with the minimum rounded up and the maximum rounded down. 0
// when neither is known.
int DlgGetOptionLimitsInUnits(SettingsContext* ctx, DialogRecord* page, const ControlRecord* control, LONG* minimum,
                              LONG* maximum);
// The two-letter code of the display language: the section (and section suffix) of
// the per-language user lists.
LPWSTR DlgGetUiLanguageSection(SettingsContext* ctx);

// Every slot from string ids 109-118 and the model INI's "FreeSize%d%s" sections (a
// missing key takes 210 x 297 mm, tray 4, orientation 1). Without memory nothing changes.
void DlgResetFreeSizesToModel(SettingsContext* ctx);
// Saves every slot into its section; the edit items keep their values.
void DlgRefreshFreeSizeSlots(SettingsContext* ctx);
// 10 when the model INI's language section says "FreeSizeCount" is 10, else 0.
int DlgIsFreeSizeListFull(SettingsContext* ctx);
// "FreeSizeCount" into the language section of the settings INI.
BOOL DlgWriteFreeSizeCount(SettingsContext* ctx, int count);
// Slot n's section of the model INI into the edit items (name and sizes emptied first).
void DlgLoadFreeSizeByIndex(SettingsContext* ctx, int n);
// A section of the model INI into the user-size items, read as the printer's section.
void DlgLoadModelIniSection(SettingsContext* ctx, LPCWSTR section);
