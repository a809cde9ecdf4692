// Option availability, alerts and rule actions of the model's conflict rules.
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "data/tables.h"
#include "data/item_ids.h"

namespace {

const ConditionOp* ProgramAt(const BYTE* record, DWORD field) {
    return reinterpret_cast<const ConditionOp*>(MdlGetLink(record, field));
}

int32_t Run(const BYTE* record, DWORD field, SettingsContext* ctx) {
    return MdlEvalCondition(ProgramAt(record, field), ctx);
}

// Custom media count as on when the build, the process and the model all offer them.
bool CustomMediaOn(SettingsContext* ctx) {
    return StgIsFeatureOn(ctx, STG_FEATURE_CUSTOM_MEDIA, 0) && StgIsGlobalFeatureOn(12) && StgHasModelFeature(ctx, 1);
}

// The media lock fixes the media type, so a custom medium's own option rule is all
// that decides.
bool MediaLocked(SettingsContext* ctx) {
    return StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) &&
           StgGetItemValue(ctx, QDV_qdmLock000InfoBitMedia, nullptr) != 0;
}

// Whether fewer custom media are defined than the slot's number.
bool SlotUndefined(SettingsContext* ctx, const CustomMediaSlot* slot) {
    return WORD(StgGetItemValue(ctx, QDV_wdmCustomMediaDataNum, nullptr)) < slot->slot;
}

const ValueSymbol* FindQuotedSymbol(const ValueSymbolTable* table, const BYTE* node, int64_t stored) {
    for (int i = 0; table && table->entries && i < table->count; ++i) {
        const ValueSymbol& s = table->entries[i];
        if (WORD(s.item) == MdlNodeItemId(node) && s.key == WORD(MdlNodeKey(node)) && s.stored == stored) return &s;
    }
    return nullptr;
}

}  // namespace

const CustomMediaSlot* MdlFindCustomMediaSlot(SHORT optionValue) {
    for (const CustomMediaSlot* s = StgGetCustomMediaSlotTable(); s && s->slot; ++s)
        if (s->stringId == WORD(optionValue)) return s;
    return nullptr;
}

// A custom medium inherits the disable rule of the ordinary media type its quote item
// holds, found through the control the rule's setting is bound to.
const ConditionOp* MdlGetQuotedMediaDisable(SettingsContext* ctx, const BYTE* rule, WORD quoteItem) {
    if (!ctx || !rule) return nullptr;
    ControlRecord* control = StgFindControlByKey(ctx, nullptr, MdlRuleKey(rule));
    const BYTE* node = control ? static_cast<const BYTE*>(control->node) : nullptr;
    if (!node || !MdlNodeData(node)) return nullptr;
    auto stored = int64_t(StgGetItemValue(ctx, quoteItem, nullptr));
    const ValueSymbol* symbol = FindQuotedSymbol(ctx->valueSymbols, node, stored);
    if (!symbol) symbol = FindQuotedSymbol(ctx->stringSymbols, node, stored);
    if (!symbol || symbol->code == 0) return nullptr;
    for (const BYTE* option = MdlNodeData(node); option; option = StgNextNodeValue(node, option)) {
        if (MdlOptionValue(option) != symbol->code) continue;
        const BYTE* optionRule = MdlFindOptionCondition(MdlNodeRule(node), SHORT(symbol->code));
        return optionRule ? ProgramAt(optionRule, MDL_OPTION_RULE_DISABLE) : nullptr;
    }
    return nullptr;
}

int MdlEvalDisable(const BYTE* rule, SHORT optionValue, SettingsContext* ctx) {
    if (!rule) return 0;
    if (optionValue == 0) return Run(rule, MDL_RULE_DISABLE, ctx);
    const BYTE* optionRule = MdlFindOptionCondition(rule, optionValue);
    bool customMedia = CustomMediaOn(ctx);
    const CustomMediaSlot* slot = customMedia ? MdlFindCustomMediaSlot(optionValue) : nullptr;
    if (optionRule) {
        int32_t own = Run(optionRule, MDL_OPTION_RULE_DISABLE, ctx);
        if (own != 0 || !slot || MediaLocked(ctx)) return own;
        if (SlotUndefined(ctx, slot)) return 1;
        const ConditionOp* quoted = MdlGetQuotedMediaDisable(ctx, rule, slot->quoteItem);
        return quoted ? MdlEvalCondition(quoted, ctx) : own;
    }
    if (!slot) return 0;
    if (SlotUndefined(ctx, slot)) return 1;
    const ConditionOp* quoted = MdlGetQuotedMediaDisable(ctx, rule, slot->quoteItem);
    return quoted ? MdlEvalCondition(quoted, ctx) : 0;
}

int MdlEvalHide(const BYTE* rule, SHORT optionValue, SettingsContext* ctx) {
    if (!rule) return 0;
    if (optionValue == 0) return Run(rule, MDL_RULE_HIDE, ctx);
    const BYTE* optionRule = MdlFindOptionCondition(rule, optionValue);
    return optionRule ? Run(optionRule, MDL_OPTION_RULE_HIDE, ctx) : 0;
}

int MdlIsOptionDisabled(const BYTE* node, SHORT optionValue, SettingsContext* ctx) {
    return node ? MdlEvalDisable(MdlNodeRule(node), optionValue, ctx) : 0;
}

int MdlIsOptionHidden(const BYTE* node, SHORT optionValue, SettingsContext* ctx) {
    return node ? MdlEvalHide(MdlNodeRule(node), optionValue, ctx) : 0;
}

int MdlEvalRuleDisable(SHORT key, SHORT optionValue, SettingsContext* ctx) {
    const BYTE* rule = MdlFindRuleByKey(key, ctx);
    return rule ? MdlEvalDisable(rule, optionValue, ctx) : -1;
}

int MdlEvalRuleHide(SHORT key, SHORT optionValue, SettingsContext* ctx) {
    const BYTE* rule = MdlFindRuleByKey(key, ctx);
    return rule ? MdlEvalHide(rule, optionValue, ctx) : -1;
}

int MdlEvalDisableStrict(const BYTE* rule, SHORT optionValue, SettingsContext* ctx) {
    if (!rule) return 0;
    if (optionValue == 0) return Run(rule, MDL_RULE_DISABLE, ctx);
    const BYTE* optionRule = MdlFindOptionCondition(rule, optionValue);
    return optionRule ? Run(optionRule, MDL_OPTION_RULE_DISABLE, ctx) : 1;
}

int MdlEvalItemCondition(WORD itemId, SHORT optionValue, SettingsContext* ctx) {
    const BYTE* rule = MdlFindNodeRule(itemId, ctx);
    return rule ? MdlEvalDisableStrict(rule, optionValue, ctx) : -1;
}

// ---- Alerts and actions ----

WORD MdlFirstAlertKey(const BYTE* firstAlert, SettingsContext* ctx) {
    for (const BYTE* alert = firstAlert; alert; alert = MdlGetLink(alert, MDL_ALERT_NEXT)) {
        const ConditionOp* program = ProgramAt(alert, MDL_ALERT_PROGRAM);
        if (program && MdlEvalCondition(program, ctx) != 0) return MdlGet<WORD>(alert, MDL_ALERT_MESSAGE);
    }
    return 0;
}

WORD MdlGetConditionalValue(const BYTE* node, SettingsContext* ctx) {
    const BYTE* rule = node ? MdlNodeRule(node) : nullptr;
    return rule ? MdlFirstAlertKey(MdlGetLink(rule, MDL_RULE_ALERTS), ctx) : 0;
}

namespace {

constexpr SHORT kTargetDialog = 1;

}  // namespace

WORD MdlRunActionList(const BYTE* firstGroup, SettingsContext* ctx) {
    const ConditionOp* previous = nullptr;
    bool previousHeld = true;
    for (const BYTE* group = firstGroup; group; group = MdlGetLink(group, MDL_GROUP_NEXT)) {
        const ConditionOp* program = ProgramAt(group, MDL_GROUP_PROGRAM);
        bool holds;
        if (!program) holds = true;
        else if (program == previous && !previousHeld) holds = false;  // the same test failed just now
        else holds = MdlEvalCondition(program, ctx) != 0;
        previous = program;
        previousHeld = holds;
        if (!holds) continue;
        for (const BYTE* action = MdlGetLink(group, MDL_GROUP_ACTIONS); action;
             action = MdlGetLink(action, MDL_ACTION_NEXT)) {
            WORD target = MdlGet<WORD>(action, MDL_ACTION_TARGET);
            auto value = MdlGet<LONG>(action, MDL_ACTION_VALUE);
            if (MdlGet<SHORT>(action, MDL_ACTION_TARGET_KIND) == kTargetDialog) return target;
            if (target == QDV_wdmBuiltInFunc && CmnGetFlavour() == CMN_FLAVOUR_UI)
                UiRunItemCommand(ctx, WORD(value));
            else
                StgSetItemFromStringId(ctx, target, uint64_t(uint32_t(value)));
        }
    }
    return 0;
}

WORD MdlRunNodeActions(const BYTE* node, SettingsContext* ctx) {
    const BYTE* rule = node ? MdlNodeRule(node) : nullptr;
    return rule ? MdlRunActionList(MdlGetLink(rule, MDL_RULE_ACTIONS1), ctx) : 0;
}

BOOL MdlNodeHasActions(const BYTE* node) {
    const BYTE* rule = node ? MdlNodeRule(node) : nullptr;
    return rule && MdlGetLink(rule, MDL_RULE_ACTIONS1) ? TRUE : FALSE;
}

WORD MdlRunRuleActions(SHORT key, int, SettingsContext* ctx) {
    const BYTE* rule = MdlFindRuleByKey(key, ctx);
    return rule ? MdlRunActionList(MdlGetLink(rule, MDL_RULE_ACTIONS1), ctx) : 0;
}
