// The two small control tables of the dialog table (list-entry values and texts of
// controls by key, and the controls whose text is a fixed string), and the helpers
// that every dialog and control of the engine shares.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

// A list entry of a control by key: the value shown while the control is enabled and
// while it is disabled (0: the normal value serves), and an extra value (the tip
// string id of the entry). A row with key 0 ends the table.
struct ControlKeyRow {
    int16_t control;
    int16_t key;
    int16_t normal;
    int16_t locked;
    int16_t extra;
};

// The code of a control (the string id of its text, or -1). A row with control 0 ends
// the table.
struct ControlCodeRow {
    int16_t control;
    int16_t code;
};

const ControlKeyRow* UiGetControlKeyTable(void);
const ControlCodeRow* UiGetControlCodeTable(void);

// The locked value when the row has one and the control's enabled-state bits are not
// zero, else the normal value; 0 without a matching row (or without a control).
int16_t UiGetControlKeyValue(const ControlRecord* control, int16_t key);
// The extra value of the matching row, 0 when none matches.
int16_t UiGetControlKeyExtra(const ControlRecord* control, int16_t key);
// The current control code := 0, then the code of the control's row when it has one.
void UiSetCurrentControlCode(SettingsContext* ctx, const ControlRecord* control);
void UiClearCurrentControlCode(SettingsContext* ctx);
WORD UiGetCurrentControlCode(SettingsContext* ctx);

// The context's current dialog id (the dialog being opened or the active page).
void UiSetCurrentDialog(SettingsContext* ctx, WORD dialogId);
WORD UiGetCurrentDialog(SettingsContext* ctx);

// The high 16 bits (a WM_COMMAND's notification code).
WORD UiHiWord(uint64_t parameter);
// 1 when a and b are equal; the list kinds compare with it.
BOOL UiIsSameValue(void* ignored, uint64_t a, uint64_t b);
// The extent of the text over its full length; without a text, the average
// character width and the character height of the DC's font.
BOOL UiMeasureText(HDC dc, LPCWSTR text, SIZE* size);
// The sheet's paint DC when one is set; otherwise the window's DC with its clip
// narrowed to the client area. The release lets the DC go only when no paint DC is set.
HDC UiGetPaintDc(SettingsContext* ctx, HWND window);
void UiReleasePaintDc(SettingsContext* ctx, HWND window, HDC dc);
// Every font derived from a dialog font passes through here; the height stays.
LONG UiScaleFontHeight(HDC dc, LONG height);
// The per-user settings folder, "\" and the name, when the folder is known, shorter
// than the capacity and the whole path with its terminator fits; otherwise the buffer
// becomes empty. A null buffer, a null name or capacity 0 leaves the buffer alone.
// Answers the buffer.
LPWSTR UiJoinUserDataPath(LPWSTR buffer, DWORD capacity, LPCWSTR fileName);
