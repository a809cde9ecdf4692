// Feature module 5: the device sheet's installable options page (dialog 1011) with its
// option list, the companion rules of the options and the tray list.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

// An {item, value code} pair of an option's switch-on or switch-off list.
struct OptionPair {
    uint32_t item;
    uint16_t value;
};

// One option of the option list, looked up by its code.
struct OptionRow {
    uint16_t code;             // 0 ends the table
    uint32_t item;             // the option is installed when item has value ...
    uint16_t value;
    uint32_t item2;            // ... and item2 has value2 (item2 0: no second item)
    uint16_t value2;
    uint16_t companions[2];    // at least one of them must be installed (0 ends)
    OptionPair on[8];          // applied when the option is switched on (item 0 ends)
    OptionPair off[8];         // applied when it is switched off
    uint8_t tray;              // the tray list is rebuilt after a change
    uint8_t repaint;           // the option list is repainted after a change
};

// A row of the tray-code table: the tray number of a tray value code and its label.
struct TrayRow {
    int32_t tray;
    uint16_t code;  // 0 in the terminating row
    uint16_t stringId;
};

// Trays 0-31 have per-tray items; higher tray numbers have none.
constexpr int DLG_TRAY_SLOTS = 32;

// Feature module 5's dialog hook: dialog 1011 goes to DlgHandleOptionsPage, else 0.
int DlgOptionsHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam, void* storage);
// The options page's control messages; messages without a control are not handled.
int DlgHandleOptionsPage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam);
// The row of the option code, or null (the model code is not used).
const OptionRow* DlgFindOptionRow(WORD code, int modelCode);
// Installs a companion wherever an installed option needs one and none is there; bit 0
// of the result: a tray option was switched on, bit 1: the list needs a repaint.
int DlgAddRequiredOptions(SettingsContext* ctx, const OptionRow* changed);
// Whether the option of the row is installed.
BOOL DlgIsOptionInstalled(SettingsContext* ctx, const OptionRow* row);
// The row of the tray value code, or the terminating row (code 0).
const TrayRow* DlgFindTrayRow(WORD code);
