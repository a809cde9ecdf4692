// The settings functions of the interface build: the setting bound to a control as a
// value code or a text, an item's value shown as text, the value code of an option of
// a model node and the tray of a user or custom paper size.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

// The value code of the control's setting (0 without a control or setting).
uint64_t UiGetControlValue(SettingsContext* ctx, const ControlRecord* control);
// Writes the value code into the control's setting; what the write answers.
uint64_t UiSetControlValue(SettingsContext* ctx, const ControlRecord* control, uint64_t code);
// The text of the setting of the control with the id, found in every dialog, into
// buffer (at least the setting's length + 1 characters); its address, or null (buffer
// untouched) when no control has the id.
BYTE* UiGetControlText(SettingsContext* ctx, WORD controlId, LPWSTR buffer);
// The text into the setting of the control with the id; null when no control has it.
BYTE* UiSetControlText(SettingsContext* ctx, WORD controlId, LPCWSTR text);
// The value code of the item; its descriptor through out when given.
uint64_t StgGetItemPointerValue(SettingsContext* ctx, WORD itemId, ItemDescriptor** out);
// The display text of the item's current value into buffer (cch characters with the
// terminator); nothing for a null buffer or cch below 1.
void UiFormatItemValueText(SettingsContext* ctx, WORD itemId, LPWSTR buffer, int cch);
// The value code of one option of a node: the option's value for lists (kinds 1 and
// 2), the record's first field for strings (kind 16), else 0. conditions, when given,
// receives the head of the node's per-option condition list when the value is not 0
// and the node has one, else null.
WORD UiGetChoiceValue(const BYTE* node, const BYTE* option, const BYTE** conditions);
// The first preset's value of item 37 (the preset number) and the number of preset slots.
constexpr uint64_t UI_FIRST_PRESET = 119;
constexpr int UI_PRESET_SLOTS = 16;
// The value code of item 37: UI_FIRST_PRESET + the chosen preset's index, or below it
// when no preset is chosen.
uint64_t UiPresetNumber(SettingsContext* ctx);
// Whether the item carries a change mark (written since the marks were last cleared).
bool UiItemMarked(const ItemDescriptor* item);
// The tray of a user or custom paper size (0 for any other paper): mode 0 answers it,
// mode 1 writes it to item 13 and answers 1, any other mode answers 0.
int UiGetFreeSizeTray(SettingsContext* ctx, WORD paper, int mode);
