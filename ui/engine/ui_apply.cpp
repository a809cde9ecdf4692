// Merging a caller's DEVMODE into a settings context of the interface module: the
// common library's merge with the interface module's own steps (the compact choice
// block, the user-code provider, the job-control items), and the interface build's
// steps of the default construction.
#include "ui/engine/ui_apply.h"

#include <cstddef>

#include "common/persist/jc_bridge.h"
#include "common/persist/persist.h"
#include "ui/engine/ui_choice_block.h"
#include "ui/setup/jc_session.h"

namespace {

// The smallest public part of any DEVMODE layout the driver knows (version 0x320): a
// DEVMODE that claims less is no DEVMODE to take fields from.
constexpr WORD kSmallestPublicSize = 188;

void DecodeChoiceBlock(SettingsContext* ctx, void* working) {
    // A failure leaves the working copy as it stands; the merge goes on with it.
    UiApplyCompactChoiceBlock(ctx, working);
}

void RefreshBridges(SettingsContext* ctx, DWORD flags) {
    UcdRefreshProviderCode(ctx);
    if (flags & DM_IN_PROMPT) JcReadItemsOnce(ctx, JC_MASK_JOB_INFO);
}

constexpr StgRefreshSteps kInterfaceSteps = {DecodeChoiceBlock, RefreshBridges};

WORD PublicSizeOf(const void* devmode) {
    const BYTE* at = static_cast<const BYTE*>(devmode) + offsetof(DEVMODEW, dmSize);
    return WORD(at[0] | at[1] << 8);
}

}  // namespace

int UiApplyDevmode(SettingsContext* ctx, const void* devmode, DWORD flags) {
    // The common merge does nothing for flags with neither UI_APPLY_DOCUMENT nor
    // DM_IN_BUFFER (its STG_REFRESH_RUN).
    static_assert(STG_REFRESH_RUN == (UI_APPLY_DOCUMENT | DM_IN_BUFFER));
    // The flags the common merge tests are the callers' own.
    static_assert(STG_REFRESH_WORK_PROMPT == DM_IN_PROMPT && STG_REFRESH_QUIET == UI_APPLY_SETTINGS_FILE &&
                  STG_REFRESH_KEEP_NOTICES == UI_APPLY_KEEP_NOTIFICATIONS && STG_REFRESH_SYNC == UI_APPLY_CHOICE_BLOCK);
    if (devmode && PublicSizeOf(devmode) < kSmallestPublicSize) devmode = nullptr;
    return StgRefreshSettingsWith(ctx, devmode, flags, &kInterfaceSteps);
}

void UiResetToModelDefaults(SettingsContext* ctx) { StgApplyItemDefaultsAs(ctx, TRUE); }

void UiLoadPrinterDevmode(SettingsContext* ctx) { DmLoadPrinterDevmode(ctx); }
