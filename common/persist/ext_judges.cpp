// Judge-hook items: conditions of the model read items 1259-1418, sixteen per module,
// and the modules answer them instead of the settings buffer.
#include "common/persist/persist.h"

namespace {

constexpr WORD kCmmFirst = 1291;
constexpr WORD kCmmLast = 1306;
constexpr WORD kMiscFirst = 1403;
constexpr WORD kMiscLast = 1418;

constexpr DWORD kProfileCch = 521;

int CmmCounter(SettingsContext* ctx, LPCWSTR key, int absent) {
    LPCWSTR section = StgGetLanguageCode(ctx);
    LPCWSTR file = CmnGetSettingsIniPath(ctx);
    if (!section || !file) return absent;
    return int(CmnIniGetInt(section, key, absent, file));
}

// The profile control exists and its text can be read.
bool HasProfile(SettingsContext* ctx) {
    ControlRecord* control = ExtFindCmmProfileOption(ctx);
    ItemDescriptor* item = control ? StgFindItemByKey(ctx, WORD(control->symbolKey)) : nullptr;
    if (!control) return false;
    auto* text = static_cast<LPWSTR>(StgAllocZero(kProfileCch * sizeof(WCHAR)));
    if (!text) return false;
    if (item && STG_TYPE_LENGTH(item->typeWord) < kProfileCch) StgReadItemText(ctx, item, text);
    StgFree(text);
    return true;
}

}  // namespace

int ExtGetCmmCount(SettingsContext* ctx) { return CmmCounter(ctx, u"CmmCount", 0); }
int ExtGetCmmMax(SettingsContext* ctx) { return CmmCounter(ctx, u"CmmMax", 16); }
int ExtGetCmmDefault(SettingsContext* ctx) { return CmmCounter(ctx, u"CmmDefault", 4); }

int ExtCmmJudge(SettingsContext* ctx, WORD id) {
    switch (id) {
        case 1291:
            return ExtCmmSelectedSlot(ctx) < ExtGetCmmDefault(ctx) ? 1 : 0;
        case 1292:
            return ExtGetCmmCount(ctx) >= ExtGetCmmMax(ctx) ? 1 : 0;
        case 1293:
            return HasProfile(ctx) ? 1 : 0;
        default:
            return 0;
    }
}

// Judgement 1403: the copy count (item 12) is below the separation-sheet cycle
// (item 411), both read as signed 16-bit values.
int ExtMiscJudge(SettingsContext* ctx, WORD id) {
    if (id != kMiscFirst) return 0;
    auto copies = int16_t(StgGetItemValue(ctx, 12, nullptr));
    auto cycle = int16_t(StgGetItemValue(ctx, 411, nullptr));
    return copies < cycle ? 1 : 0;
}

// Needs no module list: a context whose list could not be made still answers.
int ExtEvalModuleCondition(SettingsContext* ctx, WORD item) {
    if (item >= kCmmFirst && item <= kCmmLast) return ExtCmmJudge(ctx, item);
    if (item >= kMiscFirst && item <= kMiscLast) return ExtMiscJudge(ctx, item);
    return 0;
}
