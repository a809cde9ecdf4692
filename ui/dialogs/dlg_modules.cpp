// The interface module's services: what the common library, the dialog engine and the
// set-up call of the feature dialogs, and what the set-up calls of the engine, handed
// to each once.
#include "ui/dialogs/dlg_modules.h"

#include "common/persist/persist.h"
#include "ui/dialogs/dlg_chapters.h"
#include "ui/dialogs/dlg_drawing_app.h"
#include "ui/dialogs/dlg_files.h"
#include "ui/dialogs/dlg_fonts.h"
#include "ui/dialogs/dlg_free_sizes.h"
#include "ui/dialogs/dlg_job_module.h"
#include "ui/dialogs/dlg_limits.h"
#include "ui/dialogs/dlg_options.h"
#include "ui/dialogs/dlg_presets.h"
#include "ui/dialogs/dlg_refresh.h"
#include "ui/dialogs/dlg_stamps.h"
#include "ui/dialogs/dlg_summary.h"
#include "ui/dialogs/dlg_user_quality.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_choice_block.h"
#include "ui/engine/ui_feature_dialogs.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/setup/inst_engine_calls.h"
#include "ui/setup/inst_list_rewrites.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr UiFeatureDialogs kFeatureDialogs = {
    &DlgAdaptToDrawingApp,
    &DlgFindPresetByName,
    &DlgIsPresetWritable,
    &DlgSaveNewPreset,
    &DlgAssignPresetUserFile,
    &DlgSavePresetByIndex,
    &DlgLoadPresetByIndex,
    &DlgLoadPreset,
    &DlgNotifyDuplicatePresetName,
    &DlgGetPresetEntryKey,
    &DlgReadPresetListText,
    &DlgIsFileDialogEntry,
    &DlgRunFileDialogEntry,
    &DlgFileExists,
    &DlgMatchesFilePattern,
    &DlgRefreshFreeSizeSlots,
    &DlgGetFreeSizeRange,
};

constexpr InstListRewrites kListRewrites = {
    &DlgRefreshPresetFiles, &DlgRefreshQualityFiles, &DlgRefreshStampEntries, &DlgResaveFreeSizes,
    &DlgSavePresetEntryByIndex,
};

constexpr InstEngineCalls kEngineCalls = {
    [](SettingsContext* ctx, WORD dialogId, HWND owner) { return UiLaunchDialog(ctx, UI_LAUNCH_SINGLE, dialogId, owner); },
    &UiBuildCompactChoiceBlock,
};

// The engine and the set-up reach the feature dialogs (and the set-up the engine)
// through their tables from the start, as they would reach functions linked with them: the tables are handed in when
// the code that links this file is initialised, before any caller runs. (The loader
// runs a kept module's initialisers again; handing the same tables in again is no harm.)
struct HandInFeatureDialogs {
    HandInFeatureDialogs() {
        UiSetFeatureDialogs(&kFeatureDialogs);
        InstSetListRewrites(&kListRewrites);
        InstSetEngineCalls(&kEngineCalls);
    }
} g_handIn;

}  // namespace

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
    UiSetFeatureDialogs(&kFeatureDialogs);
    InstSetListRewrites(&kListRewrites);
    InstSetEngineCalls(&kEngineCalls);
}
