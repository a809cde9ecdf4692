// Saving the user paper sizes when the custom-size dialog closes with OK.
#include "ui/dialogs/dlg_free_sizes.h"

#include "common/persist/prs_user_lists.h"

namespace {

constexpr int kUserSizeSlots = 10;

}  // namespace

void DlgRefreshFreeSizeSlots(SettingsContext* ctx) {
    if (!ctx) return;
    // Each slot passes through the edit items on its way to its section.
    StgPushHistory(ctx);
    for (int slot = 0; slot < kUserSizeSlots; ++slot) {
        PrsFreeSizeSlotToItems(ctx, slot);
        PrsSaveFreeSize(ctx, slot);
    }
    StgPopHistory(ctx, 1);
}
