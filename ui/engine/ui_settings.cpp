// The settings functions of the interface build.
#include "ui/engine/ui_settings.h"

#include <cstdio>
#include <new>

#include "common/persist/prs_user_lists.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"

namespace {

// A value code shown with another string than its own.
struct ValueString {
    WORD code;
    WORD stringId;
};

// Codes may share a string, as 2669 and 2672 do with 92. The row with code 0 ends the search, so
// rows added after it would not be found.
constexpr ValueString kValueStrings[] = {
    {2284, 261},   {2285, 262},   {2286, 263},   {2431, 1012},  {2435, 1013},  {2436, 1014},  {2447, 1018},
    {2448, 1019},  {2747, 1130},  {2746, 1131},  {2745, 1132},  {2856, 1143},  {2857, 1144},  {2122, 60401},
    {2126, 60402}, {2127, 60403}, {2128, 60404}, {2481, 491},   {2565, 60405}, {2883, 13014}, {2131, 60407},
    {2132, 60405}, {2026, 13479}, {2027, 13480}, {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468},
    {3087, 13469}, {3088, 13470}, {2669, 92},    {2670, 13471}, {2671, 13472}, {2672, 92},    {2673, 13471},
    {2674, 13473}, {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477},
    {3055, 13478}, {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376}, {3217, 13644},
    {3218, 13645}, {3219, 13646}, {3220, 13647}, {3221, 13648}, {3222, 13649}, {3224, 13650}, {3226, 13651},
    {3228, 13652}, {0, 0},
};
// The count takes in the closing row: 57 mappings and the end mark. It has to be raised with each
// row added.
static_assert(sizeof kValueStrings / sizeof kValueStrings[0] == 58);

// The texts of the stamp kinds 1 (text stamp), 2 (image stamp) and 3 (composite).
constexpr const char16_t* kStampKindTexts[] = {u"文字ｽﾀﾝﾌﾟ", u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ", u"合成"};

// The controls whose text names the stamp of each kind.
constexpr WORD kStampTextControls[] = {CTLID_wdmWmCharName, CTLID_DIALOG_STAMP_IMAGE_wdmWmImageName,
                                       CTLID_DIALOG_OVERLAY_wdmWmImageName};

constexpr UINT kBooleanOnString = 370;
constexpr UINT kBooleanOffString = 371;
constexpr UINT kNoStampTextString = 96;
constexpr int kUnitCch = 256;

// Notification-word bit of a length in 1200-dpi units shown in the display unit.
constexpr uint64_t kLengthMark = 0x80000000u;

// The values are compared for equality with the low byte of a node's kind word, not tested as
// bits.
enum : WORD { kKindPickOne = 1, kKindPickMany = 2, kKindBoolean = 4, kKindNumeric = 8, kKindString = 16 };

WORD StringOfValue(WORD code) {
    for (const ValueString* row = kValueStrings; row->code != 0; ++row)
        if (row->code == code) return row->stringId;
    // A code without a row is its own string id, so the table lists just the exceptions.
    return code;
}

ItemDescriptor* ItemOfControl(SettingsContext* ctx, const ControlRecord* control) {
    return control ? StgFindItemByKey(ctx, WORD(control->symbolKey)) : nullptr;
}

// text appended to buffer, cut so that the whole text stays within cch characters.
void Append(LPWSTR buffer, int cch, LPCWSTR text) {
    int at = lstrlenW(buffer);
    for (int i = 0; text[i] && at + 1 < cch; ++i) buffer[at++] = text[i];
    buffer[at] = 0;
}

void Copy(LPWSTR buffer, int cch, LPCWSTR text) {
    // Emptied first because Append starts at the terminator it finds.
    buffer[0] = 0;
    Append(buffer, cch, text);
}

// printf of one number into the wide buffer.
void FormatNumber(LPWSTR buffer, int cch, const char* format, long value) {
    char text[64];
    snprintf(text, sizeof text, format, value);
    int i = 0;
    // Widening through BYTE keeps a char above 0x7F from being sign-extended into another
    // character.
    for (; text[i] && i + 1 < cch; ++i) buffer[i] = WCHAR(BYTE(text[i]));
    buffer[i] = 0;
}

// The text of a text setting, cut to the buffer.
void ReadTextCut(SettingsContext* ctx, const ItemDescriptor* item, LPWSTR buffer, int cch) {
    // The setting may be longer than the caller's buffer and StgReadItemText takes no length, so
    // the text is read into a block of the setting's own length plus terminator and cut
    // afterwards. When memory or the read fails, buffer stays as the caller left it, which here is
    // empty.
    DWORD room = STG_TYPE_LENGTH(item->typeWord) + 1;
    auto* text = new (std::nothrow) WCHAR[room]();
    if (!text) return;
    if (StgReadItemText(ctx, item, text)) Copy(buffer, cch, text);
    delete[] text;
}

void FormatList(SettingsContext* ctx, uint64_t value, LPWSTR buffer, int cch) {
    WORD id = StringOfValue(WORD(value));
    StgLoadUiString(ctx, id, buffer, cch, 1);
    // An empty buffer is taken as a missing string. The number shown is the id after mapping: code
    // 2284 without its string reads "261 is not string-ID".
    if (!buffer[0]) FormatNumber(buffer, cch, "%ld is not string-ID", long(id));
}

void FormatNumeric(SettingsContext* ctx, const ItemDescriptor* item, const BYTE* node, uint64_t value,
                   LPWSTR buffer, int cch) {
    if (item->notifyClasses & kLengthMark) {
        // The stored length is converted to display units first; the scale given to the formatter
        // is 10 for metric and 100 otherwise.
        LONG units = LONG(StgItemToUserUnits(ctx, 0, LONG(int32_t(value))));
        StgFormatFixedPoint(buffer, cch, StgIsMetricUnit(ctx) ? 10 : 100, units, ctx);
    } else {
        // Narrowing to 32 bits brings the sign back: 0xFFFFFFFF shows as -1.
        FormatNumber(buffer, cch, "%ld", long(int32_t(value)));
    }
    // The number is already in the buffer, so a node without data shows it bare and the unit is
    // appended behind it otherwise.
    const BYTE* record = MdlNodeData(node);
    if (!record) return;
    WCHAR unit[kUnitCch] = {};
    StgLoadUiString(ctx, WORD(MdlGet<SHORT>(record, offsetof(NumericValue, lead))), unit, kUnitCch, 1);
    Append(buffer, cch, unit);
}

// The stamp kind is compared as stored (1 to 3): the item's value map gives its value
// codes other numbers.
void FormatStamp(SettingsContext* ctx, WORD itemId, LPWSTR buffer, int cch) {
    uint64_t kind = StgGetItemValue(ctx, QDV_qdmWmKind, nullptr);
    if (itemId == QDV_qdmWmKind) {
        // The range test also guards the array index: kind 2 takes entry 1, and 0 or 4 gets the
        // no-stamp string.
        if (kind >= 1 && kind <= 3)
            Copy(buffer, cch, kStampKindTexts[kind - 1]);
        else
            StgLoadUiString(ctx, kNoStampTextString, buffer, cch, 1);
        return;
    }
    if (kind < 1 || kind > 3) {
        StgLoadUiString(ctx, kNoStampTextString, buffer, cch, 1);
        return;
    }
    // The text comes from the setting bound to the control of the current kind, not from itemId.
    // When no such setting is found the buffer stays empty.
    ItemDescriptor* item = ItemOfControl(ctx, StgFindControlById(ctx, nullptr, kStampTextControls[kind - 1]));
    if (item) ReadTextCut(ctx, item, buffer, cch);
}

}  // namespace

uint64_t UiGetControlValue(SettingsContext* ctx, const ControlRecord* control) {
    ItemDescriptor* item = ItemOfControl(ctx, control);
    return item ? StgReadValueCode(ctx, item) : 0;
}

uint64_t UiSetControlValue(SettingsContext* ctx, const ControlRecord* control, uint64_t code) {
    ItemDescriptor* item = ItemOfControl(ctx, control);
    return item ? StgWriteValueCode(ctx, item, code) : 0;
}

BYTE* UiGetControlText(SettingsContext* ctx, WORD controlId, LPWSTR buffer) {
    ItemDescriptor* item = ItemOfControl(ctx, StgFindControlById(ctx, nullptr, controlId));
    return item ? StgReadItemText(ctx, item, buffer) : nullptr;
}

BYTE* UiSetControlText(SettingsContext* ctx, WORD controlId, LPCWSTR text) {
    ItemDescriptor* item = ItemOfControl(ctx, StgFindControlById(ctx, nullptr, controlId));
    return item ? StgWriteItemText(ctx, item, text) : nullptr;
}

uint64_t StgGetItemPointerValue(SettingsContext* ctx, WORD itemId, ItemDescriptor** out) {
    return StgGetValueCode(ctx, itemId, out);
}

void UiFormatItemValueText(SettingsContext* ctx, WORD itemId, LPWSTR buffer, int cch) {
    if (!buffer || cch < 1) return;
    // Emptied before anything else so that a branch that finds nothing still leaves a terminated
    // text.
    buffer[0] = 0;
    ItemDescriptor* item = nullptr;
    uint64_t value = StgGetItemPointerValue(ctx, itemId, &item);
    const BYTE* node = item ? StgGetItemNode(ctx, SHORT(item->symbolKey)) : nullptr;
    // The model node decides the format. Without an item or node the kind is 0, which leads past
    // the switch.
    WORD kind = node ? WORD(MdlNodeKindWord(node) & 0xff) : 0;
    switch (kind) {
        case kKindPickOne:
        case kKindPickMany:
            FormatList(ctx, value, buffer, cch);
            return;
        case kKindBoolean:
            StgLoadUiString(ctx, value ? kBooleanOnString : kBooleanOffString, buffer, cch, 1);
            return;
        case kKindNumeric:
            FormatNumeric(ctx, item, node, value, buffer, cch);
            return;
        case kKindString:
            ReadTextCut(ctx, item, buffer, cch);
            return;
        default:
            break;
    }
    // The stamp settings get here when their node has none of the kinds above; anything else left
    // over is shown as a signed number.
    if (item && (itemId == QDV_qdmWmKind || itemId == QDV_qdmWmID))
        FormatStamp(ctx, itemId, buffer, cch);
    else
        FormatNumber(buffer, cch, "%ld", long(int32_t(value)));
}

WORD UiGetChoiceValue(const BYTE* node, const BYTE* option, const BYTE** conditions) {
    WORD value = 0;
    if (node && option) {
        WORD kind = WORD(MdlNodeKindWord(node) & 0xff);
        if (kind == kKindPickOne || kind == kKindPickMany)
            value = MdlOptionValue(option);
        else if (kind == kKindString)
            value = MdlGet<WORD>(option, 0);
    }
    if (conditions) {
        *conditions = nullptr;
        // A nonzero value also proves that node is not null, since value stays 0 without one; the
        // test must therefore come before MdlNodeRule.
        const BYTE* rule = value ? MdlNodeRule(node) : nullptr;
        if (rule) *conditions = MdlRuleOptions(rule);
    }
    return value;
}

int UiGetFreeSizeTray(SettingsContext* ctx, WORD paper, int mode) {
    if (!CndIsCustomPaperId(paper, ctx)) return 0;
    int slot = PrsPaperToFreeSizeSlot(paper, ctx);
    // The paper is handed to its slot before the slot is read, so the tray below is taken after
    // that call.
    PrsCustomSizeToSlot(ctx, paper, slot);
    const FreeSizeSlot* s = PrsGetFreeSizeSlot(ctx, slot);
    if (!s) return 0;
    if (mode == 0) return s->tray;
    if (mode == 1) {
        // Going through int64_t keeps the sign of a negative tray when it is widened.
        StgSetItemValue(ctx, QDV_dmDefaultSource, uint64_t(int64_t(s->tray)));
        return 1;
    }
    return 0;
}

// With the first preset at 119, an answer of 121 means index 2.
uint64_t UiPresetNumber(SettingsContext* ctx) { return StgGetValueCode(ctx, QDV_qdmPresetNo, nullptr); }

// Either of the two low state bits counts as a mark; UiSettleSettings saves and restores the same
// pair.
bool UiItemMarked(const ItemDescriptor* item) { return item && (item->stateBits & 3) != 0; }
