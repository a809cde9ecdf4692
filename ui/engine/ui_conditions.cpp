// Condition, lock and conflict helpers of the dialog engine.
#include "ui/engine/ui_conditions.h"

#include "common/persist/persist.h"
#include "ui/engine/ui_control_lookup.h"

namespace {

// A program longer than the compiler ever writes is cut off here.
constexpr int kMaxProgramOps = 16384;

// The field offset picks the program kind, so one reader serves hide, disable, lock and alert
// records. A null answer means the record has no program of that kind; UiIsControlLocked relies on
// this to choose where a lock comes from.
const ConditionOp* ProgramAt(const BYTE* record, DWORD field) {
    return reinterpret_cast<const ConditionOp*>(MdlGetLink(record, field));
}

const BYTE* RuleOf(const ControlRecord* control) {
    return control && control->node ? MdlNodeRule(static_cast<const BYTE*>(control->node)) : nullptr;
}

// 1 when the node-level program or any per-option program of the kind refers to an
// item changed since the last refresh.
int RuleUsesChangedItem(SettingsContext* ctx, const BYTE* rule, DWORD ruleField, DWORD optionField) {
    if (!rule) return 0;
    if (UiProgramUsesChangedItem(ctx, ProgramAt(rule, ruleField))) return 1;
    // Every option's program is searched, not just that of the option the control stands for, so a
    // change that touches any option asks for a refresh.
    for (const BYTE* entry = MdlRuleOptions(rule); entry; entry = MdlOptionRuleNext(entry))
        if (UiProgramUsesChangedItem(ctx, ProgramAt(entry, optionField))) return 1;
    return 0;
}

}  // namespace

int UiGetControlGreyState(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control) {
    if (!control) return 0;
    // Saved before the broadcast, because a module answers by writing into these same bits; the
    // saved value is put back before the function returns.
    uint16_t stored = control->state & UI_CONTROL_ENABLED_BITS;
    ExtHiddenQuery query{control, dialog, 0};
    StgBroadcastEvent(ctx, EXT_EVENT_CONTROL_STATE, &query);
    int result;
    if (query.answered) {
        // The module's answer is the enabled state it wrote.
        result = (control->state & UI_CONTROL_ENABLED_BITS) >> 2;
    } else if (!control->node) {
        // The shift brings bits 2 and 3 down to 0 to 3: a stored UI_CONTROL_DISABLED (0x0004)
        // gives 1.
        result = stored >> 2;
    } else {
        auto* node = static_cast<const BYTE*>(control->node);
        result = MdlIsOptionHidden(node, 0, ctx);
        if (!result && MdlIsListKind(MdlNodeKindWord(node))) result = MdlIsOptionHidden(node, SHORT(control->controlId), ctx);
    }
    // What a module wrote into the bits while it was asked does not last.
    control->state = uint16_t((control->state & ~UI_CONTROL_ENABLED_BITS) | stored);
    return result;
}

int UiControlGreyStateChanged(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control) {
    if (!control) return 0;
    // Both sides are reduced to yes or no before they are compared, since the stored bits and the
    // condition's answer can be different non-zero numbers for the same state.
    bool stored = (control->state & UI_CONTROL_ENABLED_BITS) != 0;
    if (stored != (UiGetControlGreyState(ctx, dialog, control) != 0)) return 1;
    return RuleUsesChangedItem(ctx, RuleOf(control), MDL_RULE_HIDE, MDL_OPTION_RULE_HIDE);
}

int UiControlShownStateChanged(SettingsContext* ctx, ControlRecord* control) {
    if (!control) return 0;
    bool stored = (control->state & UI_CONTROL_SHOWN_BITS) != 0;
    if (stored != (UiIsNodeRestricted(ctx, control->node, control->controlId) != 0)) return 1;
    // The model's names cross over here: the control's shown state follows the disable programs,
    // as UiIsNodeRestricted does, while its grey state follows the hide programs. Both functions
    // must keep to the pair their condition test uses.
    return RuleUsesChangedItem(ctx, RuleOf(control), MDL_RULE_DISABLE, MDL_OPTION_RULE_DISABLE);
}

int UiProgramUsesChangedItem(SettingsContext* ctx, const ConditionOp* program) {
    if (!program) return 0;
    for (int i = 0; i < kMaxProgramOps; ++i) {
        ConditionOp op = MdlGet<ConditionOp>(program, DWORD(i * sizeof(ConditionOp)));
        // The end can appear as a step kind of its own or as an operator step whose operand is the
        // end code; both stop the walk.
        if (op.kind == MDL_OPR_END || (op.kind == MDL_OP_OPERATOR && op.operand == MDL_OPR_END)) return 0;
        if (op.kind != MDL_OP_SETTING) continue;
        ItemDescriptor* item = StgFindItem(ctx, op.operand);
        // The low two bits hold the change mark. A mark of 2 or 3 does not count as changed here,
        // and an item that is not found is passed over.
        if (item && (item->stateBits & 3) == 1) return 1;
    }
    return 0;
}

int UiIsRuleLocked(const BYTE* rule, SHORT optionValue, SettingsContext* ctx) {
    if (!rule) return 0;
    if (optionValue == 0) return MdlEvalCondition(ProgramAt(rule, MDL_RULE_THIRD), ctx);
    const BYTE* entry = MdlFindOptionCondition(rule, optionValue);
    return entry ? MdlEvalCondition(ProgramAt(entry, MDL_OPTION_RULE_THIRD), ctx) : 0;
}

int UiIsNodeLocked(const BYTE* node, SHORT optionValue, SettingsContext* ctx) {
    return node ? UiIsRuleLocked(MdlNodeRule(node), optionValue, ctx) : 0;
}

int UiIsControlLocked(SettingsContext* ctx, ControlRecord* control) {
    if (!control || !StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) || control->lockNoteId == 0) return 0;
    auto* node = static_cast<const BYTE*>(control->node);
    if (const BYTE* rule = RuleOf(control)) {
        // The first source that exists decides, even when it answers no: the option's lock
        // program, then the node's, then the lock item. A control whose option program yields 0 is
        // therefore unlocked although its lock item may be non-zero. An option entry without a
        // lock program falls through to the node's.
        const BYTE* entry = MdlFindOptionCondition(rule, SHORT(control->controlId));
        if (entry && ProgramAt(entry, MDL_OPTION_RULE_THIRD))
            return UiIsNodeLocked(node, SHORT(control->controlId), ctx) ? 1 : 0;
        if (ProgramAt(rule, MDL_RULE_THIRD)) return UiIsNodeLocked(node, 0, ctx) ? 1 : 0;
    }
    if (control->lockItem == 0) return 0;
    return StgGetItemValue(ctx, WORD(control->lockItem), nullptr) != 0 ? 1 : 0;
}

const BYTE* UiFindTrueRule(const BYTE* firstEntry, SettingsContext* ctx) {
    for (const BYTE* entry = firstEntry; entry; entry = MdlGetLink(entry, MDL_ALERT_NEXT))
        if (MdlEvalCondition(ProgramAt(entry, MDL_ALERT_PROGRAM), ctx) != 0) return entry;
    return nullptr;
}

WORD UiRunConflictChoice(const BYTE* entry, SHORT key, SettingsContext* ctx) {
    if (!entry) return 0;
    const BYTE* choice = MdlGetLink(entry, MDL_ALERT_ACTIONS);
    while (choice && MdlGet<SHORT>(choice, MDL_ALERT_ACTION_KEY) != key) choice = MdlGetLink(choice, MDL_ALERT_ACTION_NEXT);
    if (!choice) return 0;
    // The actions run before the dialog is looked up and focused, and their answer is returned
    // whether or not a control could take the focus.
    WORD answer = MdlRunActionList(MdlGetLink(choice, MDL_ALERT_ACTION_GROUPS), ctx);
    WORD dialogId = MdlGet<WORD>(choice, MDL_ALERT_ACTION_DIALOG);
    DialogRecord* dialog = dialogId ? StgFindDialog(ctx, dialogId) : nullptr;
    // A dialog that is not open has no control to focus.
    if (dialog && dialog->page) {
        if (HWND target = GetDlgItem(static_cast<HWND>(dialog->page), MdlGet<WORD>(choice, MDL_ALERT_ACTION_CONTROL)))
            SetFocus(target);
    }
    return answer;
}

WORD UiRunConflictChoiceForNode(const BYTE*, const BYTE* entry, SHORT key, SettingsContext* ctx) {
    return UiRunConflictChoice(entry, key, ctx);
}
