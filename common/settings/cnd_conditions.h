// The driver's own finishing, paper and tray conditions: finisher families and their
// paper lists, tray matching, the effective orientation, the output-paper rules, the
// feed-edge rule, the resolution fallback for large paper, and the condition items
// 723-914 that the model's condition programs read. Everything is computed from the
// context's current items when asked. Included by settings.h; not included on its own.
#pragma once

// ---- Finisher families, in the order the feed-edge rule tries them ----
enum CndFinisher {
    CND_FIN2250 = 1,
    CND_FIN1000,
    CND_FINBF11,
    CND_FIN500,
    CND_FINVORN,
    CND_FIN1,
    CND_FIN2,
    CND_FIN50,
    CND_FIN3,
    CND_FIN4,
};

// The descriptor slots of the condition inputs (one per item read, with separate slots
// for the Fin50 family's view of the four FIN2 items and for the large-capacity tray
// besides tray 5); all empty in a new context.
#define CND_ITEM_SLOTS 86

// The item's value as StgReadItem gives it, through the slot; an item that does not
// exist reads 0 and leaves the slot empty.
uint64_t CndReadCachedItem(SettingsContext* ctx, WORD id, int slot);

// 1 when the page image lies landscape on the sheet: a portrait page printed 2-up or as
// a booklet counts as landscape, a landscape one as portrait.
int CndIsEffectiveLandscape(SettingsContext* ctx);

// ---- Finisher families and paper lists ----
int CndIsFinisherInstalled(SettingsContext* ctx, int family);
int CndIsFinisherPaper(SettingsContext* ctx, int family, SHORT paper, int extended);
int CndIsNotExcludedPaper(SettingsContext* ctx, int family, SHORT paper);
int CndIsLongPaper(SettingsContext* ctx, SHORT paper);

// ---- Trays ----
// Load orientation 0: fed short edge first; 1: long edge first. Source 7 searches every
// present, unlocked tray; an explicit source is its tray alone, without lock test.
int CndTrayHoldsPaper(SettingsContext* ctx, SHORT source, SHORT paper, int orientation);
int CndTrayHasPaper(SettingsContext* ctx, SHORT source, SHORT paper);
// Bit 0: the paper source (dmDefaultSource) holds the paper fed short edge first; bit 1:
// long edge first.
int CndGetSourceLoadBits(SettingsContext* ctx, SHORT paper);
// Writes the source's paper and load orientation; nothing for a source without paper
// items (callers set both to -1 first).
void CndGetTrayPaper(SettingsContext* ctx, SHORT source, SHORT* paper, LONG* orientation);
int CndSourceHoldsPaper(SettingsContext* ctx, SHORT paper, int orientation);
// As CndSourceHoldsPaper, with automatic selection standing for tray 1 on models that
// do not search every tray.
int CndSourceHoldsPaperAutoTray1(SettingsContext* ctx, SHORT paper, int orientation);
int CndIsAutoSourceAnyTray(SettingsContext* ctx);

// ---- Output paper ----
// Output paper values (qdmOutPaperSize): 1024 same as the paper size, 1025-1028 the
// automatic output paper.
SHORT StgGetEffectiveOutPaper(SettingsContext* ctx);
// 9 (A4), 8 (A3), 1 (Letter) or 3 (Tabloid), by the size class feature modules answer to
// event 54 (1 when none answers).
SHORT StgGetAutoOutputPaper(SettingsContext* ctx);
int StgUseLetterSeries(SettingsContext* ctx);
int StgIsA4FitOutput(SettingsContext* ctx);
int CndIsAutoPaperListed(SettingsContext* ctx, int32_t paper);

// ---- Feed edge ----
// 0 the finishing is not possible with this paper, 1 short edge first, 2 long edge
// first, 3 either.
SHORT CndGetRequiredFeedEdge(SettingsContext* ctx);
int CndNeedsShortEdgeFeed(SettingsContext* ctx);
int CndNeedsLongEdgeFeed(SettingsContext* ctx);

// ---- Resolution fallback and paper limits (1200-dpi dots) ----
#define CND_PAPER_LIMIT 30708
#define CND_PAPER_WIDE_LIMIT 32124
// The resolution to use instead (600, or the locked resolution), 0 when none is needed.
// Mode 0 examines dmPrintQuality, any other mode qdmDstResolutionW. Refreshes the
// resolution and paper items it tests, and under the resolution lock writes the locked
// resolution into the examined item.
SHORT CndGetResolutionFallback(SettingsContext* ctx, int mode, int atOrBelow);
int CndGetResolutionFallbackExact(SettingsContext* ctx, int mode);
int CndGetResolutionFallbackBelow(SettingsContext* ctx, int mode);
int CndIsDstPaperWithinLimit(SettingsContext* ctx);
int CndIsDstPaperWithinWideLimit(SettingsContext* ctx);
int CndIsSrcPaperWithinWideLimit(SettingsContext* ctx);
int CndIsScaledPaperWithinLimit(SettingsContext* ctx);

// ---- Condition items ----
// 1 or 0 for a condition item of 723-914; 0 for every id without a rule.
int CndEvaluateCondition(SettingsContext* ctx, WORD id);
// The class (1-3) of the paper for the machine id's position-class table, 0 otherwise.
int CndGetPaperPositionClass(SettingsContext* ctx, SHORT paper);
int CndAnyTrayHoldsPaper(SettingsContext* ctx, SHORT paper, int orientation);
int CndAnyTrayHoldsClass(SettingsContext* ctx, int cls, int orientation);
// 0 when the paper source or a tray an active feature uses is the bypass tray.
int CndIsBypassFree(SettingsContext* ctx);
