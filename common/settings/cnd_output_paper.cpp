// The output-paper rules, the feed-edge rule, the resolution fallback for large paper
// and the paper-limit tests.
#include <initializer_list>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/settings/cnd_internal.h"
#include "data/item_ids.h"

using namespace cnd;

namespace {

constexpr int32_t kSameAsPaper = 1024;
// Splits the automatic paper list in two: the papers before it go with the small automatic output
// (9 or 1), those after it with the large one (8 or 3).
constexpr int32_t kAutoListMarker = 1027;
constexpr SHORT kFallbackResolution = 600;

// Includes 1024, so a caller that treats "same as paper" differently must test for it before
// calling this.
bool AutoOutput(int32_t out) { return out >= 1024 && out <= 1028; }

// The no-punch items that turn the family's punch step off in the feed-edge rule.
bool PunchBarred(SettingsContext* ctx, int family) {
    // Option answers 0 for an item outside the family's member list, so each item has to be read
    // with the family that owns it. The default only covers the families for which the feed-edge
    // rule skips punching altogether.
    switch (family) {
        case CND_FIN2250: return Option(ctx, family, 10077) || Option(ctx, family, 10081);
        case CND_FIN1: return Option(ctx, family, 10089) != 0;
        // FIN2 is barred by the FIN3 no-punch item, not by its own.
        case CND_FIN2: return Option(ctx, CND_FIN3, 10097) != 0;
        case CND_FIN50: return Option(ctx, family, 10093) != 0;
        case CND_FIN3: return Option(ctx, family, 10097) != 0;
        case CND_FIN4: return Option(ctx, family, 10101) != 0;
        default: return true;
    }
}

// The staple step of the feed-edge rule: the answer for the staple code.
SHORT StapleEdge(int family, int32_t code, bool landscape) {
    // Both values follow the image: a top position needs the short edge first on a portrait page
    // but the long edge first on a landscape one, and a side position is the reverse.
    SHORT along = landscape ? 2 : 1;   // a top position
    SHORT across = landscape ? 1 : 2;  // a side position
    // The same code can mean different things by family, so the cases can't be merged: 49 allows
    // either edge on FIN2250 but is a top position on FIN500. A code the family doesn't list gives
    // 0, finishing not possible.
    switch (family) {
        case CND_FIN2250:
            if (In(code, {49, 50})) return 3;
            if (In(code, {33, 65})) return along;
            return In(code, {34, 66, 67}) ? across : 0;
        case CND_FIN1000: return code == 33 ? along : code == 34 ? across : 0;
        case CND_FINBF11:
            if (In(code, {33, 34})) return 3;
            if (code == 65) return along;
            if (In(code, {66, 67})) return across;
            // Code 68 needs the short edge first whichever way the image lies.
            return code == 68 ? 1 : 0;
        case CND_FIN500: return code == 49 ? along : code == 50 ? across : 0;
        case CND_FINVORN:
            if (In(code, {49, 50})) return 3;
            if (code == 65) return along;
            return In(code, {66, 67}) ? across : 0;
        default:  // FIN1, FIN2, FIN3, FIN4 and Fin50 (without code 68)
            if (In(code, {49, 50})) return 3;
            if (In(code, {33, 65})) return along;
            if (In(code, {34, 66, 67})) return across;
            return code == 68 && family != CND_FIN50 ? 1 : 0;
    }
}

bool Within(int32_t width, int32_t length, int32_t limit) { return width <= limit && length <= limit; }

}  // namespace

SHORT StgGetEffectiveOutPaper(SettingsContext* ctx) {
    if (!ctx) return 0;
    int32_t out = int32_t(StgGetItemValue(ctx, QDV_qdmOutPaperSize, nullptr));
    // Tested before AutoOutput, which would also accept 1024 and replace the page's own paper with
    // the automatic one even when no fit applies.
    if (out == kSameAsPaper)
        return StgIsA4FitOutput(ctx) ? StgGetAutoOutputPaper(ctx) : SHORT(StgGetItemValue(ctx, QDV_dmPaperSize, nullptr));
    if (AutoOutput(out)) return StgGetAutoOutputPaper(ctx);
    return SHORT(out);
}

SHORT StgGetAutoOutputPaper(SettingsContext* ctx) {
    bool letter = StgUseLetterSeries(ctx) != 0;
    // The feature module that knows the size class writes it; 1 when none does.
    ExtWideAnswer sizeClass{1};
    // Without a context nothing is broadcast and the letter test is 0, so the result is 9.
    if (ctx) StgBroadcastEvent(ctx, EXT_EVENT_AUTO_OUTPUT_CLASS, &sizeClass);
    if (letter) return sizeClass.answer == 1 ? 1 : 3;
    return sizeClass.answer == 1 ? 9 : 8;
}

int StgUseLetterSeries(SettingsContext* ctx) {
    if (!ctx) return 0;
    bool letter = StgGetItemValue(ctx, QDV_qdmDriverType, nullptr) != 0 && StgGetItemValue(ctx, QDV_qdmLocaleID, nullptr) != 0;
    // The value 1 inverts the choice in both directions, so it also turns the letter series on
    // where driver type and locale would not.
    if (StgGetItemValue(ctx, QDV_qdmHiddenFunc16, nullptr) == 1) letter = !letter;
    return letter ? 1 : 0;
}

int StgIsA4FitOutput(SettingsContext* ctx) {
    if (!ctx) return 0;
    if (!(StgGetItemValue(ctx, QDV_qdmFrontFunc, nullptr) & 8)) return 0;
    if (!StgGetItemValue(ctx, QDV_qdmExtOutput2A4Fit, nullptr)) return 0;
    // Reads the raw item, because StgGetEffectiveOutPaper itself calls this function and would
    // recurse. The value 1024 passes here, as that caller needs.
    if (!AutoOutput(int32_t(StgGetItemValue(ctx, QDV_qdmOutPaperSize, nullptr)))) return 0;
    if (In(int32_t(StgGetItemValue(ctx, QDV_qdmPrnMethod, nullptr)), {5, 7})) return 0;
    // Scaling of any type but 2 rules the fit out.
    if (StgGetItemValue(ctx, QDV_qdmFuncSelectScale, nullptr) != 0 && StgGetItemValue(ctx, QDV_qdmScaleType, nullptr) != 2) return 0;
    int32_t paper = int32_t(SHORT(StgGetItemValue(ctx, QDV_dmPaperSize, nullptr)));
    // A page already on the automatic paper needs no fitting. With automatic paper 9, a page on 8
    // goes on to the list test, while a page on 9 stops here.
    if (StgGetAutoOutputPaper(ctx) == paper) return 0;
    return CndIsAutoPaperListed(ctx, paper);
}

int CndIsAutoPaperListed(SettingsContext* ctx, int32_t paper) {
    const int32_t* list = StgGetAutoPaperList();
    if (!ctx || !list) return 0;
    SHORT automatic = StgGetAutoOutputPaper(ctx);
    // For 8 or 3 the search starts behind the marker; a list that ends without a marker has no
    // such part and matches nothing.
    if (automatic != 9 && automatic != 1) {
        while (*list && *list != kAutoListMarker) ++list;
        if (!*list) return 0;
        ++list;
    }
    // Stopping at the marker as well as at the final zero keeps a small-output search out of the
    // large-output papers.
    for (; *list && *list != kAutoListMarker; ++list)
        if (*list == paper) return 1;
    return 0;
}

SHORT CndGetRequiredFeedEdge(SettingsContext* ctx) {
    if (!ctx) return 0;
    int family = 0;
    // The first installed family in enum order decides alone; later ones are not consulted even if
    // they are installed too.
    for (int f = CND_FIN2250; f <= CND_FIN4 && !family; ++f)
        if (CndIsFinisherInstalled(ctx, f)) family = f;
    if (!family) return 0;
    SHORT paper = StgGetEffectiveOutPaper(ctx);
    bool landscape = CndIsEffectiveLandscape(ctx) != 0;
    bool extended = !In(family, {CND_FIN1000, CND_FINBF11, CND_FIN500, CND_FINVORN});
    // Unsuitable paper gives 0 even when neither punch nor staple is selected.
    if (!CndIsFinisherPaper(ctx, family, paper, extended ? 1 : 0)) return 0;
    // Punch is decided before staple, so a punch code with a definite edge overrides the staple
    // position. For example, punch 2 on a portrait page returns 2 whatever the staple type is.
    if (extended && !PunchBarred(ctx, family) && Item(ctx, QDV_qdmFuncSelectPunch) != 0) {
        int32_t punch = Item(ctx, QDV_qdmPunchType);
        // For FIN2 the codes 49 to 51 set no edge; like any unlisted punch code, they fall through
        // to the staple step.
        bool fin2High = family == CND_FIN2 && In(punch, {49, 50, 51});
        if (!fin2High && In(punch, {1, 17, 33, 49})) return landscape ? 2 : 1;
        if (!fin2High && In(punch, {2, 3, 18, 19, 34, 35, 50, 51})) return landscape ? 1 : 2;
    }
    if (Item(ctx, QDV_qdmFuncSelectStaple) == 0) return 3;
    return StapleEdge(family, Item(ctx, QDV_qdmStapleType), landscape);
}

// Not the opposite of the long-edge test: for results 0 and 3 both return 0.
int CndNeedsShortEdgeFeed(SettingsContext* ctx) { return CndGetRequiredFeedEdge(ctx) == 1 ? 1 : 0; }
int CndNeedsLongEdgeFeed(SettingsContext* ctx) { return CndGetRequiredFeedEdge(ctx) == 2 ? 1 : 0; }

SHORT CndGetResolutionFallback(SettingsContext* ctx, int mode, int atOrBelow) {
    if (!ctx) return 0;
    auto* dm = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx));
    if (!dm) return 0;
    const WORD examined = mode == 0 ? QDV_dmPrintQuality : QDV_qdmDstResolutionW;
    const DWORD fields = dm->dmFields;
    const bool locked = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && CndIsResolutionLocked(ctx);
    int32_t limit = 0, before = 0;
    if (locked) {
        // A lock value without a resolution entry gives limit 0, which is written to the item and
        // later caps the answer at 0.
        const ResolutionEntry* entry = MdlFindResolution(WORD(StgGetItemValue(ctx, QDV_qdmLockDstResolutionBoth, nullptr)));
        limit = entry ? entry->xDpi : 0;
        // Must be read before the next line overwrites the item, since the final comparison needs
        // the value from before the lock.
        before = int32_t(SHORT(StgGetItemValue(ctx, examined, nullptr)));
        StgSetItemValue(ctx, examined, uint64_t(limit));
    }
    int32_t result = 0;
    // In mode 0 a nonzero fixed resolution becomes the result directly, skipping the item refresh
    // and the paper tests; the lock adjustment at the end still applies.
    LONG fixed = mode == 0 ? DmGetFixedResolution(ctx) : 0;
    if (fixed) {
        result = fixed;
    } else {
        if (mode == 0)
            DmApplyPrintQuality(dm, ctx);
        else
            DmApplyResolutionItems(dm, ctx);
        // The custom dimensions count only when both length and width are flagged; with just one,
        // the paper id decides.
        if (mode == 0 && (fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH))
            DmSetSourcePaperItems(dm, ctx);
        else
            DmSetSourcePaperFromId(DWORD(dm->dmPaperSize), QDV_dmPaperSize, ctx, dm);
        DmSetOutPaperFromId(DWORD(StgGetItemValue(ctx, QDV_qdmOutPaperSize, nullptr)), QDV_qdmOutPaperSize, ctx, dm);
        bool ok = true;
        // At 600 or below no paper is too large, so the limits matter only above it.
        if (int32_t(SHORT(StgGetItemValue(ctx, QDV_dmPrintQuality, nullptr))) > 600) {
            // From load share 3 up, both the output paper and the scaled source must meet the
            // tighter limit.
            if (StgGetItemValue(ctx, QDV_qdmLoadShare, nullptr) >= 3) {
                ok = CndIsDstPaperWithinLimit(ctx) && CndIsScaledPaperWithinLimit(ctx);
            } else if (CmnIsWin9x()) {
                ok = Within(int32_t(StgGetItemValue(ctx, QDV_qdmSrcPaperWidthDot, nullptr)),
                            int32_t(StgGetItemValue(ctx, QDV_qdmSrcPaperLengthDot, nullptr)), CND_PAPER_LIMIT) &&
                     CndIsDstPaperWithinWideLimit(ctx);
            } else {
                // Only one paper is tested here: the source when the output is the same as the
                // paper, otherwise the destination.
                ok = StgGetItemValue(ctx, QDV_qdmOutPaperSize, nullptr) == uint64_t(kSameAsPaper)
                         ? CndIsSrcPaperWithinWideLimit(ctx)
                         : CndIsDstPaperWithinWideLimit(ctx);
            }
        }
        result = ok ? 0 : kFallbackResolution;
    }
    if (locked) {
        // A result that would not change the earlier value is reported as no fallback, and any
        // other is capped at the lock. With 1200 before and a lock of 300, a result of 600 comes
        // back as 300.
        if (atOrBelow ? result >= before : result == before)
            result = 0;
        else if (result > limit)
            result = limit;
    }
    return SHORT(result);
}

// The two variants differ only under the lock. With 300 before, a lock of 1200 and a result of
// 600, this one returns 600 and the other 0.
int CndGetResolutionFallbackExact(SettingsContext* ctx, int mode) { return CndGetResolutionFallback(ctx, mode, 0); }
int CndGetResolutionFallbackBelow(SettingsContext* ctx, int mode) { return CndGetResolutionFallback(ctx, mode, 1); }

int CndIsDstPaperWithinLimit(SettingsContext* ctx) {
    return ctx && Within(int32_t(StgGetItemValue(ctx, QDV_qdmDstPaperWidthDot, nullptr)),
                         int32_t(StgGetItemValue(ctx, QDV_qdmDstPaperLengthDot, nullptr)), CND_PAPER_LIMIT);
}

// A side of 31000 dots passes here but fails the tighter limit of 30708.
int CndIsDstPaperWithinWideLimit(SettingsContext* ctx) {
    return ctx && Within(int32_t(StgGetItemValue(ctx, QDV_qdmDstPaperWidthDot, nullptr)),
                         int32_t(StgGetItemValue(ctx, QDV_qdmDstPaperLengthDot, nullptr)), CND_PAPER_WIDE_LIMIT);
}

int CndIsSrcPaperWithinWideLimit(SettingsContext* ctx) {
    return ctx && Within(int32_t(StgGetItemValue(ctx, QDV_qdmSrcPaperWidthDot, nullptr)),
                         int32_t(StgGetItemValue(ctx, QDV_qdmSrcPaperLengthDot, nullptr)), CND_PAPER_WIDE_LIMIT);
}

int CndIsScaledPaperWithinLimit(SettingsContext* ctx) {
    if (!ctx) return 0;
    // Held in 64 bits because the multiplications below could overflow 32.
    int64_t w = int32_t(StgGetItemValue(ctx, QDV_qdmSrcPaperWidthDot, nullptr));
    int64_t l = int32_t(StgGetItemValue(ctx, QDV_qdmSrcPaperLengthDot, nullptr));
    if (StgGetItemValue(ctx, QDV_qdmFuncSelectScale, nullptr) != 0) {
        int32_t type = int32_t(StgGetItemValue(ctx, QDV_qdmScaleType, nullptr));
        // Type 2 leaves the size unscaled, and type 1 uses the horizontal percentage for both
        // sides. A width of 14000 at 220 percent becomes 30800 and exceeds the limit.
        if (type != 2) {
            int64_t h = WORD(StgGetItemValue(ctx, QDV_qdmScaleH, nullptr));
            int64_t v = type == 1 ? h : int64_t(WORD(StgGetItemValue(ctx, QDV_qdmScaleV, nullptr)));
            w = w * h / 100;
            l = l * v / 100;
        }
    } else if (StgGetItemValue(ctx, QDV_qdmFuncSelectNup, nullptr) != 0 && StgGetItemValue(ctx, QDV_qdmNUPPOSTKind, nullptr) == 9 &&
               StgGetItemValue(ctx, QDV_qdmNUPType, nullptr) > 32768) {
        // The amount above 32768 is the enlargement factor: 32770 gives 2 and doubles both sides.
        int64_t k = int64_t(StgGetItemValue(ctx, QDV_qdmNUPType, nullptr)) - 32768;
        // Factor 1 doubles only the shorter side, so 10000 by 14000 becomes 20000 by 14000; when
        // the sides are equal, the length is doubled.
        if (k == 1) {
            (w < l ? w : l) *= 2;
        } else {
            w *= k;
            l *= k;
        }
    }
    return w <= CND_PAPER_LIMIT && l <= CND_PAPER_LIMIT ? 1 : 0;
}
