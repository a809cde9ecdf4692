// Kinds of paper ids: the user and custom sizes, and the output paper that follows
// the source paper.
#include "common/settings/settings.h"

namespace {

constexpr DWORD kSameAsSource = 1024;
constexpr DWORD kCustomSize = 256;
constexpr DWORD kCustomSize2 = 448;
constexpr DWORD kFirstUserSize = 384;
constexpr DWORD kLastUserSize = 393;

}  // namespace

BOOL CndIsSameAsSourcePaper(DWORD paperId, SettingsContext*) { return paperId == kSameAsSource; }

BOOL CndIsCustomPaperId(DWORD paperId, SettingsContext*) {
    return (paperId >= kFirstUserSize && paperId <= kLastUserSize) || paperId == kCustomSize2 ||
           paperId == kCustomSize;
}
