// What the choice kinds share: the options a list shows, the value a list compares,
// and the refusal of an option that the model hides.
#pragma once

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_settings.h"

// Calls visit(value code) for every option of the control's list node that the model
// does not disable, in option-list order; a value code of 0 ends the list. visit
// answers false to stop. Nothing for a control without a list node.
template <class Visit>
void UiForEachShownOption(SettingsContext* ctx, const ControlRecord* control, Visit visit) {
    const BYTE* node = control ? static_cast<const BYTE*>(control->node) : nullptr;
    if (!node || !MdlIsListKind(MdlNodeKindWord(node))) return;
    for (const BYTE* option = MdlNodeData(node); option; option = MdlOptionNext(option)) {
        WORD value = UiGetChoiceValue(node, option, nullptr);
        if (value == 0) return;
        if (MdlIsOptionDisabled(node, SHORT(value), ctx)) continue;
        if (!visit(value)) return;
    }
}

// The numeric setting bound to the control, found by its symbol key as the settings
// functions find it; null for a control without a key or bound to a text.
ItemDescriptor* UiChoiceItem(SettingsContext* ctx, const ControlRecord* control);
// An entry's text for a value code, into text (STG_TEXT_CCH characters).
typedef void (*UiEntryText)(SettingsContext* ctx, WORD value, LPWSTR text);
// Empties the control's list (or combo) and adds one entry per shown option: as its
// text the one entryText makes, by default the decorated UI string of the value code
// (an empty text without withText); the value code as its item data; at most limit
// entries (-1: no limit). An entry the list cannot take gets no item data.
void UiFillOptionEntries(SettingsContext* ctx, const ControlRecord* control, bool combo, bool withText, int limit,
                         UiEntryText entryText = nullptr);
// The control's setting as a list compares it: the value code, only its low 16 bits
// for 16-bit items.
uint64_t UiChoiceValue(SettingsContext* ctx, const ControlRecord* control);
// The value as a list of the control compares it (low 16 bits for 16-bit items).
uint64_t UiChoiceCode(SettingsContext* ctx, const ControlRecord* control, uint64_t value);
// 1 when choosing the option is refused: the model hides it, the control's kind data 4
// has its refuse flag and the control has a lock note.
int UiIsOptionRefused(SettingsContext* ctx, const ControlRecord* control, uint64_t value);
// The picture drawn beside a hidden option when kind data 4 refuses it; 0 otherwise.
uint32_t UiRefusedOptionPicture(SettingsContext* ctx, const ControlRecord* control, uint64_t value);
// Tells the user that the option cannot be chosen: the control's lock note in an
// "Information" box on the control.
void UiShowRefusedOption(SettingsContext* ctx, const ControlRecord* control);
// Selects the first list entry (LB_ or CB_ messages by combo) whose item data equals
// the value in the bits of the mask; when none does, the selection is cleared when
// clear is set, else left alone.
void UiSelectEntryByValue(HWND list, bool combo, uint64_t value, uint64_t mask, bool clear);
// The bits of a value code that a drop-down list compares: the low 16 for 16-bit
// items, else all.
uint64_t UiChoiceMask(SettingsContext* ctx, const ControlRecord* control);
// 1 while the control's enabled-state bits say it is disabled or locked.
inline int UiIsControlDisabled(const ControlRecord* control) {
    return control && (control->state & UI_CONTROL_ENABLED_BITS) != 0;
}
// The page's window, or the control window's parent when the page has none.
HWND UiPageWindowOf(const DialogRecord* page, const ControlRecord* control);
