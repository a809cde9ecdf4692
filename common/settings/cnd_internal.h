// Shared helpers of the condition files: the slot layout of the condition inputs and
// the readers the rules use.
#pragma once

#include "common/settings/settings_internal.h"
#include "data/tables.h"

namespace cnd {

// A single item read through its slot (slots 74-85 hold the single items the rules read
// most), or by id when it has none.
int32_t Item(SettingsContext* ctx, WORD id);
// The model code and variant of the context's ModelRecord.
DWORD Model(SettingsContext* ctx);
// A finisher option item of the family's member list, read through the family's slot;
// 0 for an item that is not a member.
int32_t Option(SettingsContext* ctx, int family, WORD id);
// 1 when the zero-terminated list holds the paper.
bool Listed(const int16_t* list, int32_t paper);
bool In(int32_t v, std::initializer_list<int32_t> set);

}  // namespace cnd
