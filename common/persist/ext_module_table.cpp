// The static table of the ten feature modules and the handlers of the common build.
#include "common/persist/persist.h"

namespace {

constexpr int64_t kChapterStorage = 8;
constexpr WORD kFirstChapterItem = 996;
constexpr WORD kLastChapterItem = 1009;

int NoCommand(SettingsContext*, WORD, void*) { return 0; }

int NoDialogMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM, void*) { return 0; }

int NoEvent(SettingsContext*, int32_t, void*, void*) { return 0; }

// Module 4 (chapter pages): items written or read under their key names pass only
// when they are chapter items; every other item is left out here.
int ChapterEvent(SettingsContext* ctx, int32_t event, void* param, void*) {
    switch (event) {
        case EXT_EVENT_SAVE_ITEM_BY_NAME:
        case EXT_EVENT_LOAD_ITEM_BY_NAME: {
            auto* offer = static_cast<ExtItemOffer*>(param);
            if (!offer || ExtIsChapterItem(ctx, offer->item)) return 0;
            offer->skip = 1;
            return 1;
        }
        default:
            return 0;
    }
}

constexpr FeatureModule kModules[EXT_MODULE_COUNT] = {
    {0, nullptr, NoCommand, NoDialogMessage, NoEvent},
    {0, nullptr, ExtStampCommand, NoDialogMessage, NoEvent},
    {0, nullptr, NoCommand, NoDialogMessage, NoEvent},
    {0, nullptr, NoCommand, NoDialogMessage, NoEvent},
    {kChapterStorage, nullptr, NoCommand, NoDialogMessage, ChapterEvent},
    {0, nullptr, NoCommand, NoDialogMessage, NoEvent},
    {0, nullptr, NoCommand, NoDialogMessage, ExtHiddenControlEvent},
    {0, nullptr, NoCommand, NoDialogMessage, NoEvent},
    {0, nullptr, ExtLockCommand, NoDialogMessage, ExtLockEvent},
    {0, nullptr, ExtMiscCommand, NoDialogMessage, ExtMiscEvent},
};

}  // namespace

const FeatureModule* ExtGetModuleTable(int* count) {
    if (count) *count = EXT_MODULE_COUNT;
    return kModules;
}

BOOL ExtIsChapterItem(SettingsContext*, const ItemDescriptor* item) {
    return item && item->id >= kFirstChapterItem && item->id <= kLastChapterItem ? TRUE : FALSE;
}
