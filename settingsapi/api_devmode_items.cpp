// The item steps of the driver API's DEVMODE requests: preparing the items, merging a
// DEVMODE into them again, the margin and shift items and the fixed-resolution form.
#include <cstring>

#include "settingsapi/api.h"
#include "data/item_ids.h"

namespace {

// Carries out the item changes behind the DEVMODE requests, reading and writing settings items by
// id and keeping them in step with the DEVMODE in the context. The central path is
// ApiRefreshFromDevmode, which sets some items aside, has ApiReapplyDevmode push a DEVMODE through
// the settings, and then puts those items back. Around it stand steps that prepare, reset or clear
// items before a refresh, and checks that decide whether the fixed resolution applies. Some of
// these checks derive the paper items again before they answer, so they change the context too.
constexpr DWORD kChangeDevmodeRefresh = 0x4000000u;
// The two refresh values differ in one bit, 0x400000, which is set when the source is a copy of
// the context's own DEVMODE.
constexpr DWORD kRefreshOwnCopy = 0x2260000Au;
constexpr DWORD kRefreshCallerCopy = 0x2220000Au;
constexpr WORD kMacroColour = 160;
constexpr WORD kPaperRereadCondition = 863;

uint64_t Get(SettingsContext* ctx, WORD item) { return StgGetItemValue(ctx, item, nullptr); }
void Put(SettingsContext* ctx, WORD item, uint64_t value) { StgSetItemValue(ctx, item, value); }

// The item := its model default, as a value code.
void ResetToModelDefault(SettingsContext* ctx, WORD item) {
    // An item missing from the table is left alone. The default is written as a value code through
    // StgWriteValueCode, not as a plain value through Put.
    if (ItemDescriptor* d = StgFindItem(ctx, item)) StgWriteValueCode(ctx, d, MdlGetNodeDefault(item, ctx));
}

DEVMODEW* PublicDevmode(SettingsContext* ctx) { return reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx)); }

// The resolution and paper items again from the context's DEVMODE.
void RederivePaperItems(SettingsContext* ctx) {
    DEVMODEW* dm = PublicDevmode(ctx);
    DmApplyResolutionItems(dm, ctx);
    // Length and width count only together; with just one of them marked, the paper is taken from
    // its id instead.
    if ((dm->dmFields & DM_PAPERLENGTH) && (dm->dmFields & DM_PAPERWIDTH))
        DmSetSourcePaperItems(dm, ctx);
    else
        DmSetSourcePaperFromId(DWORD(dm->dmPaperSize), QDV_dmPaperSize, ctx, dm);
    // The output paper of the private part, as item 46 holds it.
    DmSetOutPaperFromId(DWORD(Get(ctx, QDV_qdmOutPaperSize)), QDV_qdmOutPaperSize, ctx, dm);
}

// Width and length marked as set, the paper size as not set: a custom size.
void MarkCustomSize(DEVMODEW* dm) { dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DWORD(DM_PAPERSIZE); }

}  // namespace

// The Windows 98 or Me test is made only inside the 9x branch, and whatever is neither 9x nor NT 5
// or later is recorded as NT 4.
void ApiRecordOsKind(SettingsContext* ctx) {
    if (!ctx) return;
    if (CmnIsWin9x()) {
        if (CmnIsWin98OrMe())
            DmSetOsKindWin98(ctx);
        else
            DmSetOsKindWin95(ctx);
    } else if (CmnIsNt5OrLater()) {
        DmSetOsKindNt5(ctx);
    } else {
        DmSetOsKindNt4(ctx);
    }
}

void ApiPrepareDefaultsImage(SettingsContext* ctx) {
    ApiRecordOsKind(ctx);
    // The OS kind is recorded on each platform, but the header changes below are for Windows 9x
    // only.
    if (!CmnIsWin9x() || !ctx || !ctx->buffer) return;
    DEVMODEW* dm = PublicDevmode(ctx);
    dm->dmSpecVersion = 0x400;
    dm->dmFields |= 0x2000000u;
    DmWritePrivateHeader(dm, ctx);
}

void ApiRestoreMacroColour(SettingsContext* ctx) {
    uint64_t macro = Get(ctx, QDV_qdmUserPrintMacro);
    // Macros 32 to 39 stand for quality lists 0 to 7, so macro 35 applies list 3. Any other macro,
    // or a user macro switch that is not 1, changes nothing.
    if (Get(ctx, QDV_qdmUseUserMacro) != 1 || macro < 32 || macro > 39) return;
    uint64_t planes[4];
    // The list is applied only to read its four plane values. The pop then brings the former
    // settings back, so the planes are held in a local array and written after it; written before,
    // they would be lost with the rest.
    StgPushHistory(ctx);
    PrsApplyQualityListByIndex(ctx, int(macro - 32));
    for (WORD i = 0; i < 4; ++i) planes[i] = Get(ctx, WORD(QDV_qdmPlaneUseCMYKCyan + i));
    StgPopHistory(ctx, 1);
    for (WORD i = 0; i < 4; ++i) Put(ctx, WORD(QDV_qdmPlaneUseCMYKCyan + i), planes[i]);
}

void ApiPrepareDevmodeItems(SettingsContext* ctx, DWORD flags) {
    if (!ctx) return;
    // The UI mode is cleared here for each request, which is why the callers keep its value and
    // set it again at the end.
    Put(ctx, QDV_qdmUIModeChange, 0);
    DmClearUiModeChange(ctx);
    StgClearChange(ctx, kChangeDevmodeRefresh);
    // The fixed-resolution flag keeps the macro items as they are even if another form flag is set
    // with it. Otherwise a defaults request switches the user macro off, and a current request
    // restores the macro's planes only below active level 6.
    if (!(flags & API_DM_FIXED_RES)) {
        if (flags & API_DM_DEFAULTS) {
            Put(ctx, QDV_qdmUseUserMacro, 0);
            Put(ctx, QDV_qdmUserPrintMacro, 0);
        } else if ((flags & API_DM_CURRENT) && ApiGetActiveLevel() < 6) {
            ApiRestoreMacroColour(ctx);
        }
    }
    ApiRunPaperOrCommand(ctx, 1);
}

void ApiResetShiftItems(SettingsContext* ctx) {
    // The null pointers ask only whether the model has a shift margin range; if it has one, the
    // shift items keep their values.
    if (!ctx || MdlGetShiftMarginRange(ctx, nullptr, nullptr, nullptr, nullptr)) return;
    ResetToModelDefault(ctx, QDV_qdmShiftDir);
    ResetToModelDefault(ctx, QDV_qdmShiftMarginX);
}

// The shift direction goes back to the model default, while the items in the table are set to a
// plain 0.
void ApiClearMarginItems(SettingsContext* ctx) {
    if (!ctx) return;
    ResetToModelDefault(ctx, QDV_qdmShiftDir);
    static constexpr WORD kCleared[] = {96, 97, 98, 99, 100, 101, 102, 537, 81, 82, 691, 692};
    for (WORD item : kCleared) Put(ctx, item, 0);
}

void ApiRunResolutionActions(SettingsContext* ctx) {
    // The prompt item is 1 only while the node actions run. It is set to 0 afterwards, not to its
    // earlier value, and that happens even when no node was found.
    Put(ctx, QDV_wdmCtrlWorkPrompt, 1);
    if (const BYTE* node = ApiFindItemNode(QDV_qdmDstResolutionBoth, ctx)) MdlRunNodeActions(node, ctx);
    Put(ctx, QDV_wdmCtrlWorkPrompt, 0);
}

// Takes a caller's DEVMODE, or with null a copy of the context's own, so that the source does not
// share memory with the settings being refreshed. If that copy cannot be allocated, nothing is
// refreshed and the caller is not told.
void ApiReapplyDevmode(SettingsContext* ctx, const void* devmode) {
    if (!ctx || !ctx->buffer) return;
    const DWORD size = DmGetDevmodeSize();
    void* copy = nullptr;
    DWORD flags = kRefreshCallerCopy;
    const void* source = devmode;
    if (!source) {
        copy = StgAllocZero(size);
        if (!copy) return;
        memcpy(copy, DmGetContextDevmode(ctx), size);
        source = copy;
        flags = kRefreshOwnCopy;
    }
    // A caller's DEVMODE is read only through its public fields up to dmFields..dmPaperWidth.
    DEVMODEW in{};
    memcpy(&in, source, sizeof in);
    // Both field bits and two non-zero sizes are needed; a length of 2970 with a width of 0 is not
    // a custom size.
    const bool customSize = (in.dmFields & DM_PAPERLENGTH) && (in.dmFields & DM_PAPERWIDTH) && in.dmPaperLength &&
                            in.dmPaperWidth;
    StgRefreshSettings(ctx, source, flags);
    // The sizes were read before the refresh and are written again after it, so a custom size
    // given in the source ends up in the context's DEVMODE whatever the refresh made of it.
    if (customSize) {
        DEVMODEW* dm = PublicDevmode(ctx);
        dm->dmPaperWidth = in.dmPaperWidth;
        dm->dmPaperLength = in.dmPaperLength;
        MarkCustomSize(dm);
    }
    const ItemGroupLink* links = StgGetItemGroupLinkTable();
    for (int i = 0, n = StgGetItemGroupLinkCount(); i < n; ++i) {
        // The media type actions run once for each link row that names the media type, and after
        // the refresh, so they see the new settings.
        if (links[i].item != QDV_qdmMediaType) continue;
        if (const BYTE* node = ApiFindItemNode(QDV_qdmMediaType, ctx)) MdlRunNodeActions(node, ctx);
    }
    StgFree(copy);
}

void ApiRefreshFromDevmode(SettingsContext* ctx, const void* devmode) {
    if (!ctx) return;
    struct Finishing {
        WORD switchItem;
        WORD detailItem;
        bool hidden;
        uint64_t detail;
    } kept[] = {{QDV_qdmFuncSelectDuplex, QDV_qdmDuplexType, false, 0},
                {QDV_qdmFuncSelectStaple, QDV_qdmStapleType, false, 0},
                {QDV_qdmFuncSelectPunch, QDV_qdmPunchType, false, 0},
                {QDV_qdmFuncSelectFold, QDV_qdmFoldType, false, 0}};
    // A missing node counts as not hidden, so its detail item is neither kept nor put back.
    auto hidden = [ctx](WORD item) {
        const BYTE* node = ApiFindItemNode(item, ctx);
        return node && MdlIsOptionHidden(node, 0, ctx) == 1;
    };
    for (Finishing& f : kept) {
        // Each detail value is read before the refresh, which may change it. It is put back only
        // if the switch is hidden both before and after; if the refresh makes the switch visible,
        // the new detail value stands.
        f.hidden = hidden(f.switchItem);
        if (f.hidden) f.detail = Get(ctx, f.detailItem);
    }
    const bool adjust = Get(ctx, QDV_qdmAdjustMode) == 1;
    // Adjust mode is off during the refresh and set to 1 again afterwards only if it was 1 before.
    if (adjust) Put(ctx, QDV_qdmAdjustMode, 0);
    ApiReapplyDevmode(ctx, devmode);
    if (adjust) Put(ctx, QDV_qdmAdjustMode, 1);
    for (const Finishing& f : kept) {
        if (f.hidden && hidden(f.switchItem)) Put(ctx, f.detailItem, f.detail);
    }
    // Collate follows the sort function after the refresh: any non-zero sort value gives 1,
    // otherwise 0.
    Put(ctx, QDV_dmCollate, Get(ctx, QDV_qdmFuncSelectSort) ? 1 : 0);
}

// Derives the paper items again before testing them, so a call can change settings as well as
// answer. A print quality of 600 passes without the limit checks; otherwise both the destination
// paper and the scaled paper must be within their limits.
BOOL ApiPaperFitsLimits(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer) return FALSE;
    RederivePaperItems(ctx);
    if (Get(ctx, QDV_dmPrintQuality) == 600) return TRUE;
    return CndIsDstPaperWithinLimit(ctx) && CndIsScaledPaperWithinLimit(ctx) ? TRUE : FALSE;
}

// Returns what the condition gives for the paper items just derived, or 0 when there is no context
// or buffer.
int ApiRereadPaperItems(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer) return 0;
    RederivePaperItems(ctx);
    return CndEvaluateCondition(ctx, kPaperRereadCondition);
}

BOOL ApiIsFixedResolutionForm(SettingsContext* ctx) {
    if (!ctx || Get(ctx, QDV_qdmMachineID) != 130) return FALSE;
    // The expected memory value is 160 only when both CF unit items are non-zero; if either is 0
    // it is 32.
    const uint64_t memory = Get(ctx, QDV_qdmOutOptionSupportCFUnit) && Get(ctx, QDV_qdmOutputOptionTypeCFUnit) ? 160 : 32;
    // Paper beyond the limits is enough by itself. Paper that fits needs all the conditions below
    // together: a duplex option, duplex switched on, the memory value worked out above and a
    // combined resolution of 4.
    if (!ApiPaperFitsLimits(ctx)) return TRUE;
    return MdlHasDuplexOption(ctx) && Get(ctx, QDV_qdmFuncSelectDuplex) && Get(ctx, QDV_qdmPrinterMemory) == memory &&
                   Get(ctx, QDV_qdmDstResolutionBoth) == 4
               ? TRUE
               : FALSE;
}

// Used by the fixed-resolution form of the DEVMODE request.
void ApiApplyFixedResolution(SettingsContext* ctx) {
    // Width, height and the combined item are set together before the sync, so that it does not
    // meet a mix of old and new resolution values.
    Put(ctx, QDV_qdmDstResolutionW, 600);
    Put(ctx, QDV_qdmDstResolutionH, 600);
    Put(ctx, QDV_qdmDstResolutionBoth, 3);
    DmSyncDevmodeAndItems(DmGetContextDevmode(ctx), ctx, 3);
}

BOOL ApiIsUserMacroColour(SettingsContext* ctx) {
    return Get(ctx, QDV_qdmUseUserMacro) != 0 && Get(ctx, QDV_qdmUserPrintMacro) == kMacroColour ? TRUE : FALSE;
}

// Gives 0 for a pick-one node with options and node data, 1 for a numeric node whose current width
// is not 0, and -1 otherwise, also without a context or node. FixedResolution runs the resolution
// actions only for 1.
int ApiGetResolutionKind(SettingsContext* ctx) {
    const BYTE* node = ctx ? ApiFindItemNode(QDV_qdmDstResolutionW, ctx) : nullptr;
    if (!node) return -1;
    const WORD kind = MdlKindOf(MdlNodeKindWord(node));
    if (kind == MDL_KIND_PICK_ONE && MdlGetOptionCount(QDV_qdmDstResolutionW, ctx) > 0 &&
        MdlGetNodeData(QDV_qdmDstResolutionW, ctx, nullptr))
        return 0;
    if (kind == MDL_KIND_NUMERIC && Get(ctx, QDV_qdmDstResolutionW) != 0) return 1;
    return -1;
}
