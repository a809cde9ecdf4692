// Number fields and spins: the number parser, the value records of a control's model node, and
// the handlers of the number field (kind 63) and of the spins (kinds 23 and 81).
#include <cstring>
#include <string>

#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_item_window.h"
#include "ui/engine/ui_kind_handlers.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr uint32_t kLengthFlag = 0x80000000u;
// The largest whole number of display units whose 1200-dpi value keeps within 31 bits.
constexpr LONG kMetricWholeLimit = 45455070;
constexpr LONG kInchWholeLimit = 1789569;
// A module that leaves this in the block did not answer.
constexpr int64_t kNoAnswer = INT64_MIN;
constexpr int kNumberTextCch = 32;
// The names of the display units and the warnings about a size outside the printer's.
constexpr UINT kMetricUnitString = 153;
constexpr UINT kInchUnitString = 154;
constexpr UINT kLengthOutsideLimits = 10140;
constexpr UINT kWidthOutsideLimits = 10141;


bool IsLength(const ControlRecord* control) { return (control->flags & kLengthFlag) != 0; }
void Mark(ItemDescriptor* item) { item->stateBits = (item->stateBits & ~uint64_t(3)) | 1; }


// Whether the value fits the item's number type.
bool FitsItem(const ItemDescriptor* item, int64_t value) {
    switch (STG_TYPE_VALUE(item->typeWord)) {
        case IVT_I8: return value >= INT8_MIN && value <= INT8_MAX;
        case IVT_I16: return value >= INT16_MIN && value <= INT16_MAX;
        case IVT_I32: return value >= INT32_MIN && value <= INT32_MAX;
        case IVT_U8: return value >= 0 && value <= UINT8_MAX;
        case IVT_U16: return value >= 0 && value <= UINT16_MAX;
        default: return value >= 0 && value <= INT64_C(0xffffffff);
    }
}

// The number as parsed, and whether it outgrew 31 bits.
struct Parsed {
    LONG value;
    bool overflow;
};

Parsed ParseNumber(LPCWSTR text, int scale, SettingsContext* ctx) {
    int decimals = 0;
    for (int s = scale; s > 1; s /= 10) ++decimals;
    const WCHAR separator = CndIsDecimalCommaLanguage(ctx) ? u',' : u'.';
    int64_t sign = 1;
    const WCHAR* p = text;
    while (p && *p && !(*p >= '0' && *p <= '9')) {
        if (*p == '-') sign = -1;
        ++p;
    }
    if (!p || !*p) return {0, false};
    int64_t value = 0;
    bool overflow = false;
    auto take = [&](WCHAR digit) {
        value = value * 10 + (digit - '0');
        if (value > INT32_MAX) {
            overflow = true;
            value = INT32_MAX;
        }
    };
    for (; *p >= '0' && *p <= '9'; ++p) take(*p);
    int read = 0;
    if (*p == separator)
        for (++p; read < decimals && *p >= '0' && *p <= '9'; ++p, ++read) take(*p);
    for (; read < decimals; ++read) take('0');
    if (overflow) return {0, true};
    return {LONG(sign * value), false};
}

// 38 and 40 stand for the setting while a field is compared; the answer in 1200-dpi
// units, or kNoAnswer.
int64_t AskValue(SettingsContext* ctx, int32_t event, ControlRecord* control) {
    ExtControlValue block{control, kNoAnswer};
    StgBroadcastEvent(ctx, event, &block);
    return block.value;
}

bool SameText(LPCWSTR a, LPCWSTR b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

int DisplayScale(SettingsContext* ctx) { return StgIsMetricUnit(ctx) ? 10 : 100; }

// The value the field's text stands for, in the setting's units.
int64_t TypedValue(SettingsContext* ctx, const ControlRecord* control, LPCWSTR text, const UiNumericSpec* spec) {
    if (IsLength(control)) {
        LONG shown = UiParseNumber(text, DisplayScale(ctx), ctx);
        return shown < 0 ? -1 : int64_t(StgUserUnitsToItem(ctx, 0, shown));
    }
    return UiParseNumber(text, spec ? spec->scale : 0, ctx);
}

// The text a field shows for the value: fixed point in the display unit for a length,
// else in the node's scale, followed by the unit.
void FormatValue(SettingsContext* ctx, ControlRecord* control, const UiNumericSpec* spec, int64_t value, LPWSTR out,
                 int cch) {
    if (IsLength(control)) {
        LONG shown = LONG(StgItemToUserUnits(ctx, 0, LONG(value)));
        // Rounding must not show a device value inside the range outside the shown range.
        LONG low, high;
        if (spec && value >= spec->minimum && value <= spec->maximum &&
            StgGetNodeRangeInUnits(ctx, control, &low, &high)) {
            if (shown < low) shown = low;
            if (shown > high) shown = high;
        }
        StgFormatFixedPoint(out, cch, DisplayScale(ctx), shown, ctx);
    } else {
        StgFormatFixedPoint(out, cch, spec ? spec->scale : 0, LONG(value), ctx);
    }
    if (!spec || !spec->unitString) return;
    int length = int(std::char_traits<char16_t>::length(out));
    if (length + 1 < cch) StgLoadUiString(ctx, spec->unitString, out + length, cch - length, 1);
}

int UnitLength(SettingsContext* ctx, WORD unitString, LPWSTR unit, int cch) {
    StgLoadUiString(ctx, unitString, unit, cch, 1);
    return int(std::char_traits<char16_t>::length(unit));
}

INT_PTR OnEditUpdate(SettingsContext* ctx, ControlRecord* control, HWND window) {
    UiNumericSpec spec;
    if (!UiGetNumericSpec(control, &spec) || !spec.unitString) return 0;
    WCHAR unit[16];
    int unitLength = UnitLength(ctx, spec.unitString, unit, 16);
    WCHAR text[STG_TEXT_CCH];
    int length = GetWindowTextW(window, text, STG_TEXT_CCH);
    WPARAM limit = spec.maxText;
    if (unitLength > 0 && length >= unitLength &&
        std::memcmp(text + length - unitLength, unit, size_t(unitLength) * sizeof(WCHAR)) == 0)
        limit += WPARAM(unitLength);
    SendMessageW(window, EM_LIMITTEXT, limit, 0);
    return 0;
}

// Typed text is stored at once; a number the setting cannot hold is taken back with a
// backspace.
INT_PTR OnEditChange(SettingsContext* ctx, ControlRecord* control, HWND window) {
    ItemDescriptor* item = UiControlItem(control);
    if (!item) return 0;
    DWORD type = STG_TYPE_VALUE(item->typeWord);
    if (type < IVT_I8 || type > IVT_U32) return 1;
    UiNumericSpec spec;
    bool hasSpec = UiGetNumericSpec(control, &spec) != 0;
    WCHAR text[STG_TEXT_CCH];
    GetWindowTextW(window, text, STG_TEXT_CCH);
    // An emptied field keeps the stored value until the focus leaves.
    if (!text[0]) return 1;
    const bool length = IsLength(control);
    Parsed raw = ParseNumber(text, length ? DisplayScale(ctx) : (hasSpec ? spec.scale : 0), ctx);
    int64_t value = TypedValue(ctx, control, text, hasSpec ? &spec : nullptr);
    bool refuse = raw.overflow || !FitsItem(item, value) || (length && value > INT32_MAX);
    if (!refuse && length) {
        LONG whole = ParseNumber(text, 0, ctx).value;
        refuse = whole > (StgIsMetricUnit(ctx) ? kMetricWholeLimit : kInchWholeLimit);
    }
    if (refuse) {
        PostMessageW(window, WM_CHAR, 8, 0);
        return 0;
    }
    int64_t stored = UiSignedItemValue(ctx, item);
    // A text that only changed its form, or that the page itself wrote, leaves the
    // setting alone and is not taken as a change of the sheet (no PSM_CHANGED).
    if (length && raw.value == LONG(StgItemToUserUnits(ctx, 0, LONG(stored)))) return 0;
    if (value == stored) return 0;
    ExtControlValue told{control, raw.value};
    StgBroadcastEvent(ctx, EXT_EVENT_VALUE_TYPED, &told);
    StgWriteValueCode(ctx, item, uint64_t(value));
    return 1;
}

// The warning that a typed length lay outside the sizes the printer takes, with the
// range in the display unit; the field then shows the nearest size it takes.
void TellSizeLimits(SettingsContext* ctx, HWND field, const ControlRecord* control, LONG low, LONG high) {
    WCHAR range[2 * kNumberTextCch + 24], unit[16] = {};
    StgFormatFixedPoint(range, kNumberTextCch, DisplayScale(ctx), low, ctx);
    int length = int(std::char_traits<char16_t>::length(range));
    lstrcpynW(range + length, u" - ", 4);
    length += 3;
    StgFormatFixedPoint(range + length, kNumberTextCch, DisplayScale(ctx), high, ctx);
    length = int(std::char_traits<char16_t>::length(range));
    StgLoadUiString(ctx, StgIsMetricUnit(ctx) ? kMetricUnitString : kInchUnitString, unit, 16, 0);
    if (unit[0] && unit[0] != u' ') range[length++] = u' ';
    lstrcpynW(range + length, unit, int(sizeof range / sizeof range[0]) - length);
    const WORD id = control->controlId;
    const bool lengthField = id == 2220 || id == 2392 || id == 2400 || (id >= 2682 && id <= 2684);
    UiWarningWithTextService(ctx, GetParent(field), lengthField ? kLengthOutsideLimits : kWidthOutsideLimits, range);
}

// The focus leaves: the typed number is stored within the node's range, the model's
// conflicts are checked and the field shows the value in normal form again.
INT_PTR OnKillFocus(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window) {
    ItemDescriptor* item = UiControlItem(control);
    if (!item) return 0;
    UiNumericSpec spec;
    bool hasSpec = UiGetNumericSpec(control, &spec) != 0;
    int64_t stored = UiSignedItemValue(ctx, item);
    WCHAR text[STG_TEXT_CCH];
    GetWindowTextW(window, text, STG_TEXT_CCH);
    int64_t value = stored;
    // An emptied field keeps the stored value.
    if (hasSpec && text[0]) {
        if (IsLength(control)) {
            WCHAR normal[kNumberTextCch];
            FormatValue(ctx, control, &spec, stored, normal, kNumberTextCch);
            if (!SameText(normal, text)) value = TypedValue(ctx, control, text, &spec);
        } else {
            value = TypedValue(ctx, control, text, &spec);
        }
    }
    if (hasSpec) {
        if (value > spec.maximum) value = spec.maximum;
        if (value < spec.minimum) value = spec.minimum;
    }
    int64_t answer = AskValue(ctx, EXT_EVENT_ASK_TYPED_VALUE, control);
    int64_t current = answer != kNoAnswer ? int64_t(StgUserUnitsToItem(ctx, 0, LONG(answer))) : stored;
    if (current != value && FitsItem(item, value)) {
        if (answer != kNoAnswer) {
            ExtControlValue told{control, value};
            StgBroadcastEvent(ctx, EXT_EVENT_VALUE_TAKEN, &told);
        }
        StgWriteValueCode(ctx, item, uint64_t(value));
    }
    UiApplyControlChange(ctx, page, control, 0, 0);
    // The user-size dialogs keep the shown value within the shown range, and say so
    // when the number typed lay outside it.
    LONG low, high;
    if (page && (page->id == 1017 || page->id == 1041) && IsLength(control) &&
        StgGetNodeRangeInUnits(ctx, control, &low, &high)) {
        LONG shown = LONG(StgItemToUserUnits(ctx, 0, LONG(UiSignedItemValue(ctx, item))));
        if (hasSpec && (shown < low || shown > high)) {
            int64_t bound = StgUserUnitsToItem(ctx, 0, shown < low ? low : high);
            ExtControlValue told{control, bound};
            StgBroadcastEvent(ctx, EXT_EVENT_VALUE_TAKEN, &told);
            StgWriteValueCode(ctx, item, uint64_t(bound));
        }
        const LONG typed = text[0] ? UiParseNumber(text, DisplayScale(ctx), ctx) : low;
        if (typed < low || typed > high) TellSizeLimits(ctx, window, control, low, high);
    }
    Mark(item);
    // The number typed shows in normal form even where it left the setting as it was
    // ("0" typed over "0.00 in"), when no change refreshes the page.
    UiUpdateControl(ctx, page, control);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

// The setting a spin moves: its own, else that of the number field it is linked to.
ItemDescriptor* SpinItem(SettingsContext* ctx, DialogRecord* page, const ControlRecord* control) {
    if (ItemDescriptor* item = UiControlItem(control)) return item;
    if (!control->linkedId || !page) return nullptr;
    return UiControlItem(StgFindControlById(ctx, page, WORD(control->linkedId)));
}

}  // namespace

int64_t UiSignedItemValue(SettingsContext* ctx, const ItemDescriptor* item) {
    if (!item) return 0;
    uint64_t code = StgReadValueCode(ctx, item);
    switch (STG_TYPE_VALUE(item->typeWord)) {
        case IVT_I8: return int8_t(code);
        case IVT_I16: return int16_t(code);
        case IVT_I32: return int32_t(code);
        default: return int64_t(code & 0xffffffffu);
    }
}

namespace {

// The value record of the control's node when the node is of the kind, else null.
const BYTE* ValueRecord(const ControlRecord* control, WORD kind) {
    const BYTE* node = control ? static_cast<const BYTE*>(control->node) : nullptr;
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != kind) return nullptr;
    return MdlNodeData(node);
}

}  // namespace

int UiGetNumericSpec(const ControlRecord* control, UiNumericSpec* spec) {
    const BYTE* values = ValueRecord(control, MDL_KIND_NUMERIC);
    if (!values || !spec) return 0;
    spec->unitString = MdlGet<WORD>(values, offsetof(NumericValue, lead));
    spec->maxText = MdlGet<WORD>(values, offsetof(NumericValue, number1));
    spec->scale = MdlGet<WORD>(values, offsetof(NumericValue, number5));
    spec->pageStep = MdlGet<WORD>(values, offsetof(NumericValue, number6));
    spec->defaultValue = MdlNumericDefault(values);
    spec->minimum = MdlNumericMinimum(values);
    spec->maximum = MdlNumericMaximum(values);
    return 1;
}

int UiGetStringSpec(const ControlRecord* control, UiStringSpec* spec) {
    const BYTE* values = ValueRecord(control, MDL_KIND_STRING);
    if (!values || !spec) return 0;
    spec->maxLength = MdlGet<WORD>(values, offsetof(StringValue, number1));
    spec->textKind = MdlGet<WORD>(values, offsetof(StringValue, textKind));
    spec->display = MdlGet<WORD>(values, offsetof(StringValue, textDisplay));
    return 1;
}

LONG UiParseNumber(LPCWSTR text, int scale, SettingsContext* ctx) { return ParseNumber(text, scale, ctx).value; }

INT_PTR UiInitNumberField(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    HWND window = static_cast<HWND>(control->window);
    if (!window) return 0;
    UiNumericSpec spec;
    WPARAM limit = 6;
    if (UiGetNumericSpec(control, &spec)) {
        WCHAR unit[16] = {};
        limit = spec.maxText;
        if (spec.unitString) limit += WPARAM(UnitLength(ctx, spec.unitString, unit, 16));
    }
    SendMessageW(window, EM_LIMITTEXT, limit, 0);
    return 0;
}

void UiUpdateNumberField(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    ItemDescriptor* item = UiControlItem(control);
    HWND window = static_cast<HWND>(control->window);
    if (!item || !window) return;
    UiNumericSpec spec;
    const UiNumericSpec* specOf = UiGetNumericSpec(control, &spec) ? &spec : nullptr;
    WCHAR text[STG_TEXT_CCH];
    GetWindowTextW(window, text, STG_TEXT_CCH);
    const bool length = IsLength(control);
    const bool metric = StgIsMetricUnit(ctx) != 0;
    // A new display unit rewrites every length, typed or not.
    WCHAR empty[1] = {0};
    LPCWSTR typedText = length && UiItemMarked(StgFindItem(ctx, QDV_qdmDspUnit)) ? empty : text;
    int64_t typed = TypedValue(ctx, control, typedText, specOf);
    int64_t answer = AskValue(ctx, EXT_EVENT_ASK_SHOWN_VALUE, control);
    int64_t stored = answer != kNoAnswer ? int64_t(StgUserUnitsToItem(ctx, 0, LONG(answer))) : UiSignedItemValue(ctx, item);
    bool inchMatch = false;
    if (length && !metric) {
        ExtControlValue exact{control, 0};
        StgBroadcastEvent(ctx, EXT_EVENT_ASK_EXACT_VALUE, &exact);
        if (exact.value) inchMatch = UiParseNumber(typedText, 100, ctx) == LONG(StgItemToUserUnits(ctx, 0, LONG(stored)));
    }
    // What the user typed stays while it stands for the stored value.
    const bool focused = GetFocus() == window;
    if ((typedText[0] || focused) && (!UiItemMarked(item) || focused) && (typed == stored || inchMatch)) return;
    int64_t value = stored;
    if (length && specOf && !typedText[0] && !UiIsControlHidden(control)) {
        if (value > spec.maximum) value = spec.maximum;
        if (value < spec.minimum) value = spec.minimum;
        if (value != stored) StgWriteValueCode(ctx, item, uint64_t(value));
    }
    WCHAR shown[STG_TEXT_CCH];
    FormatValue(ctx, control, specOf, value, shown, STG_TEXT_CCH);
    if (!SameText(shown, text)) SetWindowTextW(window, shown);
}

INT_PTR UiNumberFieldCommand(SettingsContext* ctx, DialogRecord*, ControlRecord* control, WPARAM wParam, LPARAM) {
    HWND window = static_cast<HWND>(control->window);
    if (UiIsControlHidden(control) || !window) return 0;
    switch (HIWORD(wParam)) {
        case EN_SETFOCUS:
            // A conflict of the typed number is answered later; Cancel goes back to this value.
            UiNoteEditStart(ctx, control);
            return 0;
        case EN_UPDATE: return OnEditUpdate(ctx, control, window);
        case EN_CHANGE: return OnEditChange(ctx, control, window);
        default: return 0;
    }
}

INT_PTR UiNumberFieldMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM,
                             LPARAM) {
    HWND window = static_cast<HWND>(control->window);
    if (message != WM_KILLFOCUS || !window) return 0;
    return OnKillFocus(ctx, page, control, window);
}

INT_PTR UiInitSpinBar(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    HWND window = static_cast<HWND>(control->window);
    if (!SpinItem(ctx, page, control) || !window) return 0;
    LONG low = -100, high = 100;
    UiNumericSpec spec;
    if (UiGetNumericSpec(control, &spec)) {
        low = spec.minimum;
        high = spec.maximum;
    }
    if (IsLength(control)) {
        // The range in display units already holds the modules' limits (event 46).
        StgGetNodeRangeInUnits(ctx, control, &low, &high);
    } else {
        ExtRangeEvent range{control, 0, 0, 0};
        StgBroadcastEvent(ctx, EXT_EVENT_CONTROL_RANGE, &range);
        if (range.answered == 1) {
            high = LONG(range.maximum);
            low = LONG(range.minimum);
        }
    }
    SendMessageW(window, SBM_SETRANGE, WPARAM(low), LPARAM(high));
    UiUpdateControl(ctx, page, control);
    return 0;
}

void UiUpdateSpinBar(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    HWND window = static_cast<HWND>(control->window);
    ItemDescriptor* item = SpinItem(ctx, page, control);
    if (!item || !window) return;
    int64_t position = UiSignedItemValue(ctx, item);
    if (IsLength(control)) {
        LONG low, high;
        INT min = 0, max = 0;
        SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max));
        if (StgGetNodeRangeInUnits(ctx, control, &low, &high) && (low != min || high != max))
            SendMessageW(window, SBM_SETRANGE, WPARAM(low), LPARAM(high));
        position = StgItemToUserUnits(ctx, 0, LONG(position));
    }
    SendMessageW(window, SBM_SETPOS, WPARAM(position), TRUE);
    if (UiIsControlGreyed(control) && IsWindowEnabled(window)) EnableWindow(window, FALSE);
}

INT_PTR UiSpinBarMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                         LPARAM lParam) {
    HWND window = static_cast<HWND>(control->window);
    if (message != WM_VSCROLL || !window || reinterpret_cast<HWND>(lParam) != window || UiIsControlGreyed(control)) return 0;
    ItemDescriptor* item = SpinItem(ctx, page, control);
    if (!item) return 0;
    LONG position = LONG(SendMessageW(window, SBM_GETPOS, 0, 0));
    auto* steps = static_cast<const KindDataStep*>(UiGetControlKindData(control, 3));
    LONG large = steps && steps->trackPicture ? steps->largeStep : 0;
    switch (LOWORD(wParam)) {
        case SB_LINEUP: position += 1; break;
        case SB_LINEDOWN: position -= 1; break;
        case SB_PAGEUP: position += large; break;
        case SB_PAGEDOWN: position -= large; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: position = SHORT(HIWORD(wParam)); break;
        default: break;
    }
    INT low = 0, high = 0;
    SendMessageW(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    if (position > high) position = high;
    if (position < low) position = low;
    int64_t value = position;
    if (IsLength(control)) {
        ExtControlValue told{control, position};
        StgBroadcastEvent(ctx, EXT_EVENT_POSITION_TAKEN, &told);
        value = StgUserUnitsToItem(ctx, 0, position);
    }
    StgWriteValueCode(ctx, item, uint64_t(value));
    // The arrow moves at once: the end of the scroll reads the position again.
    SendMessageW(window, SBM_SETPOS, WPARAM(position), TRUE);
    HWND pageWindow = UiDialogWindow(page);
    if (control->linkedId) {
        ControlRecord* field = page ? StgFindControlById(ctx, page, WORD(control->linkedId)) : nullptr;
        if (field && field->window) PostMessageW(static_cast<HWND>(field->window), WM_PAINT, 0, 0);
    }
    if (pageWindow) SendMessageW(GetParent(pageWindow), PSM_CHANGED, reinterpret_cast<WPARAM>(pageWindow), 0);
    return 1;
}
