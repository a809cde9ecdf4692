// Kinds of paper ids: the user and custom sizes, and the output paper that follows
// the source paper.
#include "common/settings/settings.h"

namespace {

constexpr DWORD kSameAsSource = 1024;
constexpr DWORD kCustomSize = 256;
constexpr DWORD kCustomSize2 = 448;
// The user sizes are ten consecutive ids; the slot number is the distance from this first one, so
// the range must stay without gaps.
constexpr DWORD kFirstUserSize = 384;
constexpr DWORD kLastUserSize = 393;

}  // namespace

BOOL CndIsSameAsSourcePaper(DWORD paperId, SettingsContext*) { return paperId == kSameAsSource; }

BOOL CndIsCustomPaperId(DWORD paperId, SettingsContext*) {
    return (paperId >= kFirstUserSize && paperId <= kLastUserSize) || paperId == kCustomSize2 ||
           paperId == kCustomSize;
}

BOOL CndIsUserSizePaper(DWORD paperId, SettingsContext* ctx) {
    return paperId != 0 && CndIsCustomPaperId(paperId, ctx);
}

namespace {

int UserSlotOfItem(SettingsContext* ctx, WORD itemId) {
    DWORD paper = DWORD(StgGetItemValue(ctx, itemId, nullptr));
    // Id 384 gives slot 0 and 393 gives slot 9. The custom sizes 256 and 448 pass
    // CndIsCustomPaperId but have no slot, so they give -1 here, like every other id.
    return paper >= kFirstUserSize && paper <= kLastUserSize ? int(paper - kFirstUserSize) : -1;
}

}  // namespace

int StgGetPaperUserSlot(SettingsContext* ctx) { return UserSlotOfItem(ctx, 8); }

int StgGetOutPaperUserSlot(SettingsContext* ctx) { return UserSlotOfItem(ctx, 46); }
