// Shared helpers of the condition files: the slot layout of the condition inputs and
// the readers the rules use.
#pragma once

#include "common/settings/settings_internal.h"
#include "data/tables.h"

namespace cnd {

// Slots 74-85: the single items the rules read through a slot.
enum : WORD {
    kOrientation = 7,
    kPaperSize = 8,
    kDefaultSource = 13,
    kPrintQuality = 14,
    kMachineId = 35,
    kDstResolutionW = 38,
    kSrcPaperLength = 40,
    kSrcPaperWidth = 41,
    kOutPaperSize = 46,
    kDstPaperLength = 47,
    kDstPaperWidth = 48,
    kSelectScale = 55,
    kSelectNup = 56,
    kSelectDuplex = 58,
    kSelectPunch = 62,
    kSelectStaple = 63,
    kScaleType = 87,
    kScaleH = 89,
    kScaleV = 90,
    kNupPosterKind = 91,
    kNupType = 92,
    kDuplexType = 94,
    kPunchType = 120,
    kStapleType = 121,
    kMarkTray = 123,
    kCoverTray = 125,
};

// A single item read through its slot (one of the items listed above that has one),
// or by id when it has none.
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
