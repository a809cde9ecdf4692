// The item window procedure that subclasses bound controls, the lock icon's procedure,
// and what the number, spin and slider kinds share with it: the numeric and string
// value records of a control's node, the number parser, the slider's reversal and painting,
// and the owner-drawn button face.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"
#include "ui/engine/ui_control_lookup.h"

// The private message that starts (wParam low word: the message that pressed the step
// button) and stops (wParam 0) a step button's auto-repeat.
#define UI_WM_AUTOREPEAT (WM_APP + 2)

// The number format of a control's model node: range, scale and unit.
struct UiNumericSpec {
    WORD unitString;  // appended after the number; 0 none
    WORD maxText;     // digits and separator the field takes, without the unit
    WORD scale;       // 1, 10 or 100: the value is the shown number times the scale
    WORD pageStep;
    LONG defaultValue;
    LONG minimum;
    LONG maximum;
};
// The text format of a control's model node.
struct UiStringSpec {
    WORD maxLength;
    WORD textKind;  // 2: ASCII letters and digits only
    WORD display;
};
// The control's setting, or null.
inline ItemDescriptor* UiControlItem(const ControlRecord* control) {
    return control ? static_cast<ItemDescriptor*>(const_cast<void*>(control->item)) : nullptr;
}
// Items held as UTF-16: their lengths count two bytes a character.
inline bool UiIsWideTextItem(const ItemDescriptor* item) {
    switch (STG_TYPE_VALUE(item->typeWord)) {
        case IVT_WIDE:
        case IVT_WIDE_TEXT:
        case IVT_INI_WIDE:
        case IVT_INI_WIDE2: return true;
        default: return false;
    }
}
// Bits 0-1 of the state: hidden; bits 2-3: greyed or locked.
inline bool UiIsControlHidden(const ControlRecord* control) { return (control->state & 0x0003) != 0; }
inline bool UiIsControlGreyed(const ControlRecord* control) { return (control->state & UI_CONTROL_ENABLED_BITS) != 0; }
// The value code of a number setting with its sign, by the item's width.
int64_t UiSignedItemValue(SettingsContext* ctx, const ItemDescriptor* item);

// 1 with the format of the control's node when the node is Numeric (String) and has its
// value record; 0 otherwise (the format untouched).
int UiGetNumericSpec(const ControlRecord* control, UiNumericSpec* spec);
int UiGetStringSpec(const ControlRecord* control, UiStringSpec* spec);

// The first number of the text times scale (0 or 1: a whole number), with the display
// language's decimal separator; digits beyond the scale's decimals are dropped, not
// rounded. 0 for a text without digits and for a number beyond 31 bits.
LONG UiParseNumber(LPCWSTR text, int scale, SettingsContext* ctx);
// True for '0'-'9', the display language's decimal separator and backspace.
BOOL UiIsNumericChar(SettingsContext* ctx, WCHAR character);
// Adds each step entry of the button's kind data to its number control on the page,
// clamped to that control's range. 1.
int UiStepLinkedFields(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);

// 1 when a feature module runs the slider reversed (event 58 answered).
int UiIsSliderReversed(SettingsContext* ctx, ControlRecord* control);
// The slider's setting as its scroll position shows it: mirrored within [minimum,
// maximum] when reversed.
LONG UiSliderShownValue(SettingsContext* ctx, ControlRecord* control, LONG minimum, LONG maximum);
// Width of a scroll bar's arrows (and of a picture slider's thumb).
int UiGetArrowWidth(void);
// Paints a picture slider (minus, track, thumb, plus), reversed with the signs swapped.
void UiPaintSlider(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiPaintSliderReversed(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
void UiPaintSliderBar(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, int mode);
// The 3D face of an owner-drawn button (style 2) with, given a caption window, the
// caption of the sheet's current control code ("<" and ">" as triangles); answers the
// caption's width, 0 without one.
int UiDrawButtonFace(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND captionWindow, HDC dc,
                     const RECT* rect, int style, BOOL pressed, BOOL focused);
// Fills the rectangle, its border included, with the colour.
void UiFillSolidRect(HDC dc, const RECT* rect, COLORREF colour);
