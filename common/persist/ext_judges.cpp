// Judge-hook items: conditions of the model read items 1259-1418, sixteen per module,
// and the modules answer them instead of the settings buffer.
#include <cstring>

#include "common/persist/persist.h"
#include "data/item_ids.h"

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

// The bytes of an ICC profile header that the interface module requires: the CMM type,
// device class, colour space, profile signature and device maker of this driver's profiles.
constexpr struct {
    DWORD offset;
    char text[5];
} kProfileHeader[] = {{4, "QCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "QUAR"}};
constexpr DWORD kProfileHeaderBytes = 52;

// A readable file that starts with the header above.
bool IsDriverProfile(LPCWSTR path) {
    if (!path || !path[0]) return false;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BYTE header[kProfileHeaderBytes] = {};
    DWORD read = 0;
    BOOL ok = ReadFile(file, header, kProfileHeaderBytes, &read, nullptr);
    CloseHandle(file);
    if (!ok || read < kProfileHeaderBytes) return false;
    for (const auto& field : kProfileHeader) {
        if (std::memcmp(header + field.offset, field.text, 4) != 0) return false;
    }
    return true;
}

// The profile control exists and its text can be read; in the interface module the
// text must also name one of the driver's printer profiles.
bool HasProfile(SettingsContext* ctx) {
    ControlRecord* control = ExtFindCmmProfileOption(ctx);
    ItemDescriptor* item = control ? StgFindItemByKey(ctx, WORD(control->symbolKey)) : nullptr;
    if (!control) return false;
    // The item's text and its terminator.
    auto* text = static_cast<LPWSTR>(StgAllocZero((kProfileCch + 1) * sizeof(WCHAR)));
    if (!text) return false;
    if (item && STG_TYPE_LENGTH(item->typeWord) <= kProfileCch) StgReadItemText(ctx, item, text);
    bool answer = CmnGetFlavour() != CMN_FLAVOUR_UI || IsDriverProfile(text);
    StgFree(text);
    return answer;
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
    auto copies = int16_t(StgGetItemValue(ctx, QDV_dmCopies, nullptr));
    auto cycle = int16_t(StgGetItemValue(ctx, QDV_qdmSeparationSheetCycle, nullptr));
    return copies < cycle ? 1 : 0;
}

// Needs no module list: a context whose list could not be made still answers.
int ExtEvalModuleCondition(SettingsContext* ctx, WORD item) {
    if (item >= kCmmFirst && item <= kCmmLast) return ExtCmmJudge(ctx, item);
    if (item >= kMiscFirst && item <= kMiscLast) return ExtMiscJudge(ctx, item);
    return 0;
}
