// The static table of the ten feature modules and the handlers of the common build.
#include "common/persist/persist.h"

namespace {

// Supplies the built-in handlers that StgCreateFeatureModules copies into a context's own list,
// where handlers set through ExtSetModuleHandlers may replace them. A handler that returns 0 lets
// the broadcast go on to the next row.
constexpr int64_t kChapterStorage = 8;

int NoCommand(SettingsContext*, WORD, void*) { return 0; }

int NoDialogMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

// A row's position is its module number, so the order must stay. The storage pointer is null here
// because each context's copy gets its own block.
constexpr FeatureModule kModules[EXT_MODULE_COUNT] = {
    {0, nullptr, NoCommand, NoDialogMessage, ExtNoEvent},
    {0, nullptr, ExtStampCommand, NoDialogMessage, ExtNoEvent},
    {0, nullptr, ExtCmmCommand, NoDialogMessage, ExtCmmEvent},
    {0, nullptr, NoCommand, NoDialogMessage, ExtPaperLimitEvent},
    {kChapterStorage, nullptr, ExtChapterCommand, NoDialogMessage, ExtChapterEvent},
    {0, nullptr, NoCommand, NoDialogMessage, ExtNoEvent},
    {0, nullptr, NoCommand, NoDialogMessage, ExtHiddenControlEvent},
    {0, nullptr, NoCommand, NoDialogMessage, ExtNoEvent},
    {0, nullptr, ExtLockCommand, NoDialogMessage, ExtLockEvent},
    {0, nullptr, ExtMiscCommand, NoDialogMessage, ExtMiscEvent},
};

}  // namespace

// StgBroadcastEvent compares against this address to skip the call.
int ExtNoEvent(SettingsContext*, int32_t, void*, void*) { return 0; }

const FeatureModule* ExtGetModuleTable(int* count) {
    if (count) *count = EXT_MODULE_COUNT;
    return kModules;
}
