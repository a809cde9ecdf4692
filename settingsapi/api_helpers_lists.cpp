// Helpers of the handlers over an item's options and the model's rules: the option
// lists of the capability answers, the option of a stored value, the alert message of
// a trial value, the usability of a dialog control, the action word written at once,
// and the fixed lists of watermark kinds and trays.
#include <climits>

#include "settingsapi/api.h"

namespace {

constexpr DWORD kWatermarkKinds[] = {1, 2, 3, 128};
constexpr LONG kNotListWithFlag = -65536;
constexpr WORD kKindHighBit = 0x8000;
constexpr LPCWSTR kActionKey = u"qdmAction";

// The item's node when it holds a list of options, else null.
const BYTE* ListNode(SettingsContext* ctx, WORD item) {
    const BYTE* node = ctx ? ApiFindItemNode(item, ctx) : nullptr;
    return node && MdlIsListKind(MdlNodeKindWord(node)) ? node : nullptr;
}

bool Usable(SettingsContext* ctx, const BYTE* node, const BYTE* option) {
    const SHORT value = SHORT(MdlOptionValue(option));
    return !MdlIsOptionDisabled(node, value, ctx) && !MdlIsOptionHidden(node, value, ctx);
}

// The value symbol that gives an option its stored value: null when missing or its
// flag is 0.
const ValueSymbol* Reportable(WORD item, const BYTE* option) {
    const ValueSymbol* symbol = StgFindValueSymbol(int16_t(item), MdlOptionValue(option));
    return symbol && symbol->flag ? symbol : nullptr;
}

// Visits the options of a list node in order until visit answers false; false then.
template <class Visit>
bool EachOption(const BYTE* node, Visit visit) {
    for (const BYTE* option = MdlNodeData(node); option; option = MdlOptionNext(option)) {
        if (!visit(option)) return false;
    }
    return true;
}

// Whether some alert of the node's rule names the message key.
bool AlertNames(const BYTE* node, WORD key) {
    const BYTE* rule = MdlNodeRule(node);
    for (const BYTE* alert = rule ? MdlGetLink(rule, MDL_RULE_ALERTS) : nullptr; alert;
         alert = MdlGetLink(alert, MDL_ALERT_NEXT)) {
        if (MdlGet<WORD>(alert, MDL_ALERT_MESSAGE) == key) return true;
    }
    return false;
}

bool MessageCarries(SettingsContext* ctx, const BYTE* node, WORD code) {
    if (!node) return false;
    const int16_t key = int16_t(MdlGetConditionalValue(node, ctx));
    if (key <= 0 || !AlertNames(node, WORD(key))) return false;
    const MessageSymbol* message = StgFindMessage(ctx, WORD(key));
    return message && message->message == code;
}

bool IsNumberItem(const ItemDescriptor* item) {
    if (!item) return false;
    const uint32_t type = ItemType(uint32_t(item->typeWord));
    return type <= IVT_U32 || ItemIsBit(uint32_t(item->typeWord));
}

}  // namespace

int ApiListOptionCodes(SettingsContext* ctx, WORD* codes, WORD item, DWORD flags) {
    const BYTE* node = ListNode(ctx, item);
    if (!node) return -1;
    int n = 0;
    bool complete = EachOption(node, [&](const BYTE* option) {
        const ValueSymbol* symbol = Reportable(item, option);
        if (!symbol) return false;
        if ((flags & API_LIST_USABLE) && !Usable(ctx, node, option)) return true;
        if (codes) codes[n] = WORD(symbol->stored);
        ++n;
        return true;
    });
    return complete && n > 0 ? n : -1;
}

int ApiListOptionNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD item, DWORD flags) {
    const BYTE* node = ListNode(ctx, item);
    if (!node) return -1;
    const int cch = int(width < ULONGLONG(INT_MAX) ? width : ULONGLONG(INT_MAX));
    int n = 0;
    EachOption(node, [&](const BYTE* option) {
        if ((flags & API_LIST_USABLE) && !Usable(ctx, node, option)) return true;
        if (names && cch > 0) StgLoadUiString(ctx, MdlOptionValue(option), names + ULONGLONG(n) * width, cch, 1);
        ++n;
        return true;
    });
    return n > 0 ? n : -1;
}

int ApiListEveryOptionCode(SettingsContext* ctx, WORD* codes, WORD item) {
    return ApiListOptionCodes(ctx, codes, item, 0);
}

int ApiListEveryOptionName(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD item) {
    return ApiListOptionNames(ctx, names, width, item, 0);
}

LONG ApiFindOptionByCode(SettingsContext* ctx, WORD item, LONG value) {
    const BYTE* node = ctx ? ApiFindItemNode(item, ctx) : nullptr;
    if (!node) return 0;
    if (!MdlIsListKind(MdlNodeKindWord(node))) return (MdlNodeKindWord(node) & kKindHighBit) ? kNotListWithFlag : 0;
    LONG found = 0;
    EachOption(node, [&](const BYTE* option) {
        const ValueSymbol* symbol = Reportable(item, option);
        if (!symbol || symbol->stored != value) return true;
        found = LONG(MdlOptionValue(option));
        return false;
    });
    return found;
}

BOOL ApiTestOptionMessage(SettingsContext* ctx, WORD item, WORD messageCode, uint64_t value, DWORD mode) {
    if (!ctx) return FALSE;
    const bool trial = mode == 1;
    // A trial value is a number: a text item would take it for the address of a text.
    if (trial && !IsNumberItem(StgFindItem(ctx, item))) return FALSE;
    const uint64_t before = trial ? StgGetItemValue(ctx, item, nullptr) : 0;
    if (trial) StgSetItemValue(ctx, item, value);
    const bool carries = MessageCarries(ctx, ApiFindItemNode(item, ctx), messageCode);
    if (trial) StgSetItemValue(ctx, item, before);
    return carries ? TRUE : FALSE;
}

BOOL ApiIsControlUsable(SettingsContext* ctx, WORD dialogId, WORD controlId, DWORD flags) {
    DialogRecord* dialog = ctx ? StgFindDialog(ctx, dialogId) : nullptr;
    const ControlRecord* control = dialog ? StgFindControlById(ctx, dialog, controlId) : nullptr;
    if (!control || control->symbolKey == 0) return FALSE;
    // A key without a rule answers -1: not a clear "enabled", so not usable.
    if ((flags & 1) && MdlEvalRuleDisable(control->symbolKey, 0, ctx) != 0) return FALSE;
    if ((flags & 2) && MdlEvalRuleHide(control->symbolKey, 0, ctx) != 0) return FALSE;
    return TRUE;
}

BOOL ApiWriteActionItem(HANDLE, SettingsContext* ctx, ItemDescriptor* item, LPCWSTR iniPath) {
    if (!ctx || !item) return FALSE;
    // The whole word of action bits is one unsigned 16-bit value of the settings INI,
    // whichever bit's descriptor names it; block and length stay.
    const ItemDescriptor kept = *item;
    item->iniKey = kActionKey;
    item->typeWord = (kept.typeWord & ~(uint64_t(0x3f) << 24)) | (uint64_t(IVT_U16) << 24);
    item->storageKind = IS_SETTINGS_INI;
    const BOOL written = PrsWriteItem(ctx->printer, ctx, item, iniPath);
    item->iniKey = kept.iniKey;
    item->typeWord = kept.typeWord;
    item->storageKind = kept.storageKind;
    return written;
}

const DWORD* ApiGetCapsKindList(int* count) {
    if (count) *count = int(sizeof kWatermarkKinds / sizeof kWatermarkKinds[0]);
    return kWatermarkKinds;
}

const DWORD* ApiGetStatus63Table(int* count) { return TblApiTrayIndex(count); }
