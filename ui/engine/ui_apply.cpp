// Merging a caller's DEVMODE into a settings context of the interface module: the
// common library's merge with the interface module's own steps (the compact choice
// block, the user-code provider, the job-control items), and the interface build's
// steps of the default construction.
#include "ui/engine/ui_apply.h"

#include <cstddef>

#include "common/persist/persist.h"
#include "ui/dialogs/dlg_chapters.h"
#include "ui/dialogs/dlg_fonts.h"
#include "ui/dialogs/dlg_free_sizes.h"
#include "ui/dialogs/dlg_job_module.h"
#include "ui/dialogs/dlg_limits.h"
#include "ui/dialogs/dlg_options.h"
#include "ui/dialogs/dlg_presets.h"
#include "ui/dialogs/dlg_stamps.h"
#include "ui/dialogs/dlg_summary.h"
#include "ui/dialogs/dlg_user_quality.h"
#include "ui/engine/ui_choice_block.h"
#include "ui/engine/ui_messages.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/setup/inst_services.h"

namespace {

// The job-control items read once when the user is asked (DM_IN_PROMPT).
constexpr DWORD kJobControlItems = 14495;
// The smallest public part of any DEVMODE layout the driver knows (version 0x320): a
// DEVMODE that claims less is no DEVMODE to take fields from.
constexpr WORD kSmallestPublicSize = 188;

void DecodeChoiceBlock(SettingsContext* ctx, void* working) {
    // A failure leaves the working copy as it stands; the merge goes on with it.
    UiApplyCompactChoiceBlock(ctx, working);
}

void RefreshBridges(SettingsContext* ctx, DWORD flags) {
    UcdRefreshProviderCode(ctx);
    if (flags & DM_IN_PROMPT) JcReadItemsOnce(ctx, kJobControlItems);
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

void UiInitStateFlags(SettingsContext* ctx) { DmInitPrivateStateAs(ctx, TRUE); }

void UiResetToModelDefaults(SettingsContext* ctx) { StgApplyItemDefaultsAs(ctx, TRUE); }

void UiLoadPrinterDevmode(SettingsContext* ctx) { DmLoadPrinterDevmode(ctx); }

void UiSetCommonServices(void) {
    CmnUiServices services{};
    services.runItemCommand = &UiItemCommandService;
    services.applyDevmode = &UiApplyDevmode;
    services.showWarningWithText = &UiWarningWithTextService;
    services.readItemByAltName = &InstReadItemByAltName;
    CmnSetUiServices(&services);
    // The feature modules of this module's dialogs: 0 the presets, 1 the stamps, 2 colour
    // and quality, 3 the user paper sizes, 4 the chapter pages, 5 the installable
    // options page (its events are the common module's), 6 the font substitution, 7 the
    // status dialog (no event handler of its own), 8 the administrator's limitation
    // dialog and lock copies, 9 the small dialogs and page reactions.
    ExtSetModuleHandlers(0, DLG_PRESET_STORAGE, &DlgPresetDialogHook, &DlgPresetEventHandler);
    ExtSetModuleHandlers(1, 0, &DlgStampModuleHook, &DlgStampModuleEvent);
    ExtSetModuleHandlers(2, 0, &DlgColorModuleHook, nullptr, &DlgColorModuleCommand);
    ExtSetModuleHandlers(3, DLG_FREE_SIZE_STORAGE, &DlgUserSizeHook, nullptr, &DlgFreeSizeCommand);
    ExtSetModuleHandlers(4, 0, &DlgChapterHook, &DlgChapterEvent, &DlgChapterCommand);
    ExtSetModuleHandlers(5, 0, &DlgOptionsHook, nullptr);
    ExtSetModuleHandlers(6, 0, &DlgFontHook, nullptr);
    ExtSetModuleHandlers(7, 0, &DlgStatusDialogHook, nullptr);
    ExtSetModuleHandlers(8, 0, &DlgLockDialogHook, &DlgLockEventHandler, &DlgLockCommandHandler);
    ExtSetModuleHandlers(9, DLG_JOB_STORAGE, &DlgJobHook, &DlgJobEvent, &DlgJobCommand);
}
