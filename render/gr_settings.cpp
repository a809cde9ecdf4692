// The rendering module's settings functions: the merge of a DEVMODE into its
// context, the initial settings image and the refresh at document start.
#include "render/gr_settings.h"

#include <iterator>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/settings/cnd_conditions.h"
#include "common/settings/dm_paper_items.h"
#include "common/settings/dm_public_fields.h"
#include "common/settings/stg_defaults.h"
#include "render/gr_escape.h"
#include "render/gr_job_control.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kFrontA4Fit = 0x08;
constexpr DWORD kFrontAutoOutput = 0x20;

constexpr size_t kKeptCch = 130;  // room for the longest kept item's text and its terminator

uint64_t Item(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

bool IsAutomaticOutput(uint64_t paper) { return paper >= 1024 && paper <= 1028; }

// Duplex printing with a duplex type the scaling rules cannot follow.
bool DuplexOutsideTypes(SettingsContext* ctx) {
    const uint64_t type = Item(ctx, QDV_qdmDuplexType);
    return Item(ctx, QDV_qdmFuncSelectDuplex) != 0 && (type < 1 || type > 3);
}

void SaveOutputPaper(SettingsContext* ctx, int set) {
    auto& saved = ctx->state->savedOutPaper[set];
    saved.outPaper = DWORD(Item(ctx, QDV_qdmOutPaperSize));
    saved.scale = DWORD(Item(ctx, QDV_qdmFuncSelectScale));
    saved.scaleType = DWORD(Item(ctx, QDV_qdmScaleType));
    saved.saved = 1;
}

void UseAutoOutputPaper(SettingsContext* ctx) {
    const SHORT paper = StgGetAutoOutputPaper(ctx);
    StgSetItemValue(ctx, QDV_qdmOutPaperSize, uint64_t(paper));
    DmSetOutPaperFromId(DWORD(paper), QDV_qdmOutPaperSize, ctx, DmGetContextDevmode(ctx));
}

// A text item's value and its length in characters.
size_t ReadKept(SettingsContext* ctx, WORD id, WCHAR (&text)[kKeptCch]) {
    text[0] = 0;
    ItemDescriptor* item = StgFindItem(ctx, id);
    if (!item || STG_TYPE_LENGTH(item->typeWord) >= kKeptCch) return 0;
    if (!StgReadItemText(ctx, item, text)) text[0] = 0;
    size_t n = 0;
    while (n + 1 < kKeptCch && text[n]) ++n;
    text[n] = 0;
    return n;
}

}  // namespace

// The common library runs its rendering flavour of the refresh pass in this module.
int GrMergeDevmodeIntoContext(SettingsContext* ctx, const DEVMODEW* devmode, DWORD flags) {
    return StgRefreshSettings(ctx, devmode, flags);
}

SettingsBuffer* GrCreateInitialState(SettingsContext* ctx, int type) {
    // The common library's default construction in its rendering flavour keeps the
    // stored DEVMODE's extended block.
    return StgBuildDefaultSettings(ctx, type);
}

void GrApplyJobPaperRules(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    const BYTE* dm = DmGetContextDevmode(ctx);
    if (!dm) return;
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(dm);
    if (!(devmode->dmFields & DM_COLLATE))
        StgSetItemValue(ctx, QDV_qdmFuncSelectSort, 0);
    else if (devmode->dmCollate == DMCOLLATE_TRUE)
        StgSetItemValue(ctx, QDV_qdmFuncSelectSort, 1);

    const uint64_t front = Item(ctx, QDV_qdmFrontFunc);
    if ((front & kFrontA4Fit) && IsAutomaticOutput(Item(ctx, QDV_qdmOutPaperSize))) {
        if (StgIsA4FitOutput(ctx)) {
            SaveOutputPaper(ctx, 0);
            UseAutoOutputPaper(ctx);
            if (Item(ctx, QDV_qdmFuncSelectNup) == 0 && !DuplexOutsideTypes(ctx)) {
                StgSetItemValue(ctx, QDV_qdmFuncSelectScale, 1);
                StgSetItemValue(ctx, QDV_qdmScaleType, 2);
            }
        } else {
            ctx->state->savedOutPaper[0].saved = 0;
        }
    }
    if ((front & kFrontAutoOutput) && IsAutomaticOutput(Item(ctx, QDV_qdmOutPaperSize))) {
        if (StgIsA4FitOutput(ctx)) {
            ctx->state->savedOutPaper[1].saved = 0;
        } else {
            SaveOutputPaper(ctx, 1);
            if (CndIsAutoPaperListed(ctx, int32_t(Item(ctx, QDV_dmPaperSize)))) {
                UseAutoOutputPaper(ctx);
                const bool ownScale = Item(ctx, QDV_qdmFuncSelectScale) != 0 && Item(ctx, QDV_qdmScaleType) != 2;
                if (Item(ctx, QDV_qdmFuncSelectNup) == 0 && !DuplexOutsideTypes(ctx) && !ownScale) {
                    StgSetItemValue(ctx, QDV_qdmFuncSelectScale, 1);
                    StgSetItemValue(ctx, QDV_qdmScaleType, 1);
                }
            }
        }
    }
    StgBroadcastEvent(ctx, EXT_EVENT_JOB_PAPER_RULES, nullptr);
}

void GrRefreshBidiState(SettingsContext* ctx) {
    if (!ctx) return;
    const bool fromPrinter = DmGetServedPrinter(ctx) == 1 || !BidIniHasFlag(ctx);
    const bool on = fromPrinter ? BidPrinterFlagOn(ctx->printer, ctx) != FALSE : BidIniFlagOn(ctx) != FALSE;
    if (on)
        DmSetBidiActive(ctx);
    else
        DmClearBidiActive(ctx);
}

int GrRefreshJobSettings(SettingsContext* ctx, const DEVMODEW* devmode, DWORD flags, HANDLE printer, DWORD jobId) {
    if (!ctx || !ctx->state) return 0;
    // The job strings that escapes placed before the document, where short enough to keep.
    WCHAR kept[std::size(kGrJobStrings)][kKeptCch];
    for (size_t i = 0; i < std::size(kGrJobStrings); ++i) {
        const GrJobString& job = kGrJobStrings[i];
        if (!job.keptChars || ReadKept(ctx, job.item, kept[i]) > job.keptChars) kept[i][0] = 0;
    }
    const uint64_t telLine = Item(ctx, QDV_qdmTelLine);

    PrsLoadItemClass(printer, ctx, -1, 0);
    PrsLoadItemClass(printer, ctx, 3, 2);
    if (BidIniFlagOn(ctx)) BidImportIniSettings(ctx);
    // The document does not start on settings the merge could not bring up to date.
    if (!GrMergeDevmodeIntoContext(ctx, devmode, flags)) return 0;
    GrApplyJobPaperRules(ctx);
    GrRefreshBidiState(ctx);

    for (size_t i = 0; i < std::size(kGrJobStrings); ++i) {
        if (!kept[i][0]) continue;
        if (ItemDescriptor* item = StgFindItem(ctx, kGrJobStrings[i].item)) StgWriteItemText(ctx, item, kept[i]);
    }
    StgSetItemValue(ctx, QDV_qdmTelLine, telLine);

    GrJobControlAtStart(ctx, printer, jobId);
    StgSetItemValue(ctx, QDV_qdmFunc2SelectPreviewFlag, 1);
    return 1;
}
