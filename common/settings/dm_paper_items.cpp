// Paper, resolution, duplex and media items: source and output paper items in dots from
// a paper id or from the DEVMODE's size, the resolution items, and dmDuplex and
// dmMediaType from the items.
#include <utility>

#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kCustomPaper = 256;
constexpr DWORD kDeviceDpi = 1200;
constexpr WORD kDuplexGroupA = 0;  // indexed allowed-values records
// The six items of a group are length, width, printable length, printable width, left margin and
// top margin, in that order.
constexpr int kSizeItemCount = 6;

uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }
void Put(SettingsContext* ctx, WORD id, uint64_t value) { StgSetItemValue(ctx, id, value); }

DEVMODEW* Public(void* devmode) { return static_cast<DEVMODEW*>(devmode); }

// A length in 1200-dpi units as dots at a resolution (0 for resolution 0).
DWORD UnitsToDots(LONG units, LONG dpi) {
    // One inch is 1200 units, so 1200 units at 600 dpi give 600 dots. A zero or negative length
    // gives 0 and does not turn into a huge unsigned number.
    return units > 0 && dpi > 0 ? StgRescaleUnits(DWORD(units), kDeviceDpi, DWORD(dpi)) : 0;
}

// 1200-dpi units as tenths of a millimetre, as the DEVMODE keeps sizes.
SHORT UnitsToTenthMm(LONG units) { return SHORT(StgDotsToUserUnits(STG_UNIT_TENTH_MM, units, LONG(kDeviceDpi))); }

// The printable area of a page option at the current resolution and orientation: the
// paper's width and length in dots and the printable rectangle.
struct PaperArea {
    // The size array has the width first, while the item groups start with the length, so the two
    // can't be copied across by index.
    bool found = false;
    RECT rect = {};
    LONG size[2] = {};  // width, length
    LONG Width() const { return size[0]; }
    LONG Length() const { return size[1]; }
};

PaperArea AreaOf(SettingsContext* ctx, uint64_t code) {
    PaperArea area;
    area.found = MdlGetPrintableArea(ctx, &area.rect, area.size, WORD(code)) != FALSE;
    // A failed lookup may have filled some of the fields. Resetting them matters because the
    // user-size paths use the margins without checking found; they then get 0.
    if (!area.found) area = PaperArea{};
    return area;
}

// The value code of a paper id in the map of the paper item (the id itself without one).
uint64_t PaperCode(SettingsContext* ctx, WORD paperItem, DWORD paperId) {
    ItemDescriptor* item = StgFindItem(ctx, paperItem);
    return item ? StgStoredToValueCode(ctx, item, paperId) : paperId;
}

// Width and length in 0.1 mm of the paper the paper item holds, when it holds this id.
bool PaperDims(SettingsContext* ctx, WORD paperItem, DWORD paperId, LONG out[2]) {
    // MdlGetPaperDims is given the item and not the paper id, so its answer fits only while the
    // item holds that very paper.
    if (DWORD(Get(ctx, paperItem)) != paperId) return false;
    return MdlGetPaperDims(ctx, out, paperItem) != FALSE;
}

// Lengths, printable lengths and margins into six consecutive items.
void PutSizeItems(SettingsContext* ctx, WORD first, const DWORD values[kSizeItemCount]) {
    for (int i = 0; i < kSizeItemCount; ++i) Put(ctx, WORD(first + i), values[i]);
}

void PutDotItems(SettingsContext* ctx, WORD first, DWORD length, DWORD width, const RECT& rect) {
    // The printable size assumes equal margins on opposite sides: a length of 7000 dots with a top
    // margin of 100 gives 7000 - 2 x 100 = 6800.
    const DWORD values[kSizeItemCount] = {length,
                                          width,
                                          length - 2 * DWORD(rect.top),
                                          width - 2 * DWORD(rect.left),
                                          DWORD(rect.left),
                                          DWORD(rect.top)};
    PutSizeItems(ctx, first, values);
}

void LoadFreeSizesOnce(SettingsContext* ctx) {
    // Must run before a slot is looked up. Without a state nothing is loaded.
    if (ctx->state && !ctx->state->freeSizesLoaded) PrsLoadAllFreeSizes(ctx);
}

// A user-size length brought inside the limits of its item (916 width, 917 length),
// compared in display units as the user sees them.
LONG ClampFreeSize(SettingsContext* ctx, WORD itemId, LONG units) {
    LONG min = 0, max = 0;
    if (!StgGetFreeSizeLimits(ctx, itemId, &min, &max)) return units;
    // A length inside the limits is returned as it came, not converted to display units and back,
    // which could change it by rounding. An item without limits is not clamped.
    LONG shown = LONG(StgItemToUserUnits(ctx, 0, units));
    if (shown < min) return LONG(StgUserUnitsToItem(ctx, 0, min));
    if (shown > max) return LONG(StgUserUnitsToItem(ctx, 0, max));
    return units;
}

// Whether a user size is turned for landscape, and whether it is turned back before
// the DEVMODE takes it: the settings module turns in the oriented mode and back; the
// interface module turns in the oriented mode only; the rendering module always turns.
struct SourceTurn {
    bool turn;
    bool turnBack;
};

SourceTurn SourceTurnFor(const DEVMODEW* dm, bool oriented) {
    // Without a DEVMODE nothing is turned, whichever module is running.
    bool landscape = dm && dm->dmOrientation == DMORIENT_LANDSCAPE;
    switch (CmnGetFlavour()) {
        case CMN_FLAVOUR_RENDER:
            return {landscape, false};
        case CMN_FLAVOUR_UI:
            return {oriented && landscape, false};
        default:
            return {oriented && landscape, true};
    }
}

int SourceFromUserSize(DWORD paperId, SettingsContext* ctx, DEVMODEW* dm, const PaperArea& area, bool oriented) {
    LoadFreeSizesOnce(ctx);
    LONG dpi = LONG(Get(ctx, QDV_qdmDstResolutionW));
    // The slot is found and filled first and read back only afterwards, so length and width come
    // from the updated slot. A missing slot gives 0 for both before clamping.
    int slotIndex = PrsPaperToFreeSizeSlot(WORD(paperId), ctx);
    PrsCustomSizeToSlot(ctx, WORD(paperId), slotIndex);
    PrsFreeSizeSlotToItems2(ctx, slotIndex);
    const FreeSizeSlot* slot = PrsGetFreeSizeSlot(ctx, slotIndex);
    LONG length = slot ? slot->length : 0;
    LONG width = slot ? slot->width : 0;
    // The limits belong to the unturned width and length, so clamping has to come before the swap.
    width = ClampFreeSize(ctx, QDV_wdmFreeSizeWidth, width);
    length = ClampFreeSize(ctx, QDV_wdmFreeSizeLength, length);

    SourceTurn turn = SourceTurnFor(dm, oriented);
    if (turn.turn) std::swap(length, width);
    // Tested on the clamped size. One side over the limit is enough, so the swap has no effect on
    // the result.
    bool tooLarge = length > DM_FREE_SIZE_DEVMODE_MAX || width > DM_FREE_SIZE_DEVMODE_MAX;
    Put(ctx, QDV_qdmFuncSelectFreeShortOver, tooLarge ? 1 : 0);
    PutDotItems(ctx, QDV_qdmSrcPaperLengthDot, UnitsToDots(length, dpi), UnitsToDots(width, dpi), area.rect);
    // The dot items above already hold the turned size. Swapping back here gives the DEVMODE the
    // unturned one, with its own orientation field saying how the page lies.
    if (turn.turn && turn.turnBack) std::swap(length, width);
    if (!dm) return 1;

    if (tooLarge) {
        dm->dmPaperLength = 0;
        dm->dmPaperWidth = 0;
        // With both sizes at 0 their field bits are cleared too, so the DEVMODE names the paper by
        // its id alone and the 0 is not taken for a real size.
        dm->dmFields = (dm->dmFields & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
        return 1;
    }
    DmUserSizeEvent event = {dm, 0};
    // A listener may fill in the size itself and set handled; otherwise it is converted here, 1200
    // units giving 254 tenths of a millimetre. The field bits are set in both cases.
    StgBroadcastEvent(ctx, EXT_EVENT_USER_SIZE_TO_DEVMODE, &event);
    if (!event.handled) {
        dm->dmPaperLength = UnitsToTenthMm(length);
        dm->dmPaperWidth = UnitsToTenthMm(width);
    }
    dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE;
    return 1;
}

// Returns 0 for a missing context or an invalid paper id, and 1 otherwise. User sizes branch off
// before the validity check, and a missing DEVMODE only skips the part that fills it.
int SourceFromId(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode, bool oriented) {
    if (!ctx) return 0;
    DEVMODEW* dm = Public(devmode);
    PaperArea area = AreaOf(ctx, PaperCode(ctx, paperItem, paperId));
    // Cleared before anything else, so a fixed paper does not inherit the mark of an oversized
    // user size chosen earlier.
    Put(ctx, QDV_qdmFuncSelectFreeShortOver, 0);
    if (CndIsUserSizePaper(paperId, ctx)) return SourceFromUserSize(paperId, ctx, dm, area, oriented);

    if (!DmIsValidPaperSize(LONG(paperId), ctx)) return 0;
    // A valid paper without a printable area still counts as success, but its size items and the
    // DEVMODE stay as they were.
    if (!area.found) return 1;
    const RECT& r = area.rect;
    // The printable size of a fixed paper comes from the rectangle itself, not from doubled
    // margins as in PutDotItems.
    const DWORD values[kSizeItemCount] = {DWORD(area.Length()), DWORD(area.Width()), DWORD(r.bottom - r.top),
                                          DWORD(r.right - r.left), DWORD(r.left),   DWORD(r.top)};
    PutSizeItems(ctx, QDV_qdmSrcPaperLengthDot, values);
    if (!dm) return 1;
    LONG dims[2] = {};
    if (PaperDims(ctx, paperItem, paperId, dims)) {
        dm->dmPaperWidth = SHORT(dims[0]);
        dm->dmPaperLength = SHORT(dims[1]);
    }
    // The size fields may have just been filled, but their bits are cleared: for a fixed paper the
    // id is what counts.
    dm->dmFields = (dm->dmFields & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
    return 1;
}

// Items 47-52 := items 40-45.
void CopySourceToOutItems(SettingsContext* ctx) {
    DWORD values[kSizeItemCount];
    // Both groups keep the same order, so the copy goes by offset.
    for (int i = 0; i < kSizeItemCount; ++i) values[i] = DWORD(Get(ctx, WORD(QDV_qdmSrcPaperLengthDot + i)));
    PutSizeItems(ctx, QDV_qdmDstPaperLengthDot, values);
}

// Tenths of a millimetre to whole millimetres, to the nearest.
DWORD TenthMmToMm(LONG tenths) { return tenths > 0 ? DWORD((tenths + 5) / 10) : 0; }

void OutFromId(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode, bool oriented) {
    if (!ctx) return;
    DEVMODEW* dm = Public(devmode);
    bool render = CmnGetFlavour() == CMN_FLAVOUR_RENDER;
    LONG dims[2] = {};
    if (MdlGetOutputPaperDims(ctx, dims)) {
        // dims holds the width first and the length second. The millimetre items are written
        // before the branches below, so they are set even on the paths that return early. Rounding
        // takes 2794 tenths to 279 mm and 2795 to 280 mm.
        Put(ctx, QDV_qdmDstPaperLengthMM, TenthMmToMm(dims[1]));
        Put(ctx, QDV_qdmDstPaperWidthMM, TenthMmToMm(dims[0]));
    }

    // The output paper that follows the source paper.
    if (CndIsSameAsSourcePaper(paperId, ctx)) {
        if (render) {
            // The copy takes the source items as they stand, so the source paper has to be set
            // before the output paper.
            CopySourceToOutItems(ctx);
            DWORD source = dm ? DWORD(WORD(dm->dmPaperSize)) : 0;
            if (CndIsUserSizePaper(source, ctx)) {
                LoadFreeSizesOnce(ctx);
                PrsFreeSizeSlotToItems(ctx, PrsPaperToFreeSizeSlot(WORD(source), ctx));
            }
            return;
        }
        // Outside the rendering module the id comes from the context's own DEVMODE, not from the
        // one passed in. A fixed paper then goes on below like an explicitly chosen output paper.
        const auto* own = reinterpret_cast<const DEVMODEW*>(DmGetContextDevmode(ctx));
        paperId = own ? DWORD(WORD(own->dmPaperSize)) : 0;
        if (CndIsUserSizePaper(paperId, ctx)) {
            CopySourceToOutItems(ctx);
            return;
        }
    }

    ItemDescriptor* item = StgFindItem(ctx, paperItem);
    // The output item's map may lack this id, for instance after the id was replaced by the source
    // paper's. The map of dmPaperSize is used in that case.
    WORD codeItem = item && StgIsStoredValueMapped(ctx, item, paperId) ? paperItem : WORD(QDV_dmPaperSize);
    PaperArea area = AreaOf(ctx, PaperCode(ctx, codeItem, paperId));
    if (CndIsUserSizePaper(paperId, ctx)) {
        LoadFreeSizesOnce(ctx);
        int slotIndex = PrsPaperToFreeSizeSlot(WORD(paperId), ctx);
        PrsCustomSizeToSlot(ctx, WORD(paperId), slotIndex);
        PrsFreeSizeSlotToItems(ctx, slotIndex);
        LONG dpiW = LONG(Get(ctx, QDV_qdmDstResolutionW));
        LONG dpiH = LONG(Get(ctx, QDV_qdmDstResolutionH));
        const FreeSizeSlot* slot = PrsGetFreeSizeSlot(ctx, slotIndex);
        LONG length = slot ? slot->length : 0;
        LONG width = slot ? slot->width : 0;
        // The rendering module goes by the orientation stored in the slot and ignores the oriented
        // argument; the others turn only in oriented mode with a landscape DEVMODE.
        bool turn = render ? slot && slot->orientation == DMORIENT_LANDSCAPE
                           : oriented && dm && dm->dmOrientation == DMORIENT_LANDSCAPE;
        if (turn) std::swap(length, width);
        // Length and width are converted with separate resolutions, vertical for the length and
        // horizontal for the width, after the swap.
        DWORD lengthDots = UnitsToDots(length, dpiH);
        DWORD widthDots = UnitsToDots(width, dpiW);
        Put(ctx, QDV_qdmDstPaperLengthDot, lengthDots);
        Put(ctx, QDV_qdmDstPaperLengthDot + 1, widthDots);
        Put(ctx, QDV_qdmDstPaperLengthDot + 2, lengthDots - 2 * DWORD(area.rect.top));
        Put(ctx, QDV_qdmDstPaperLengthDot + 3, widthDots - 2 * DWORD(area.rect.left));
    } else {
        // Leaves the dot items untouched for an invalid paper or one without an area, although the
        // millimetre items may have changed already.
        if (!DmIsValidPaperSize(LONG(paperId), ctx) || !area.found) return;
        const RECT& r = area.rect;
        Put(ctx, QDV_qdmDstPaperLengthDot, DWORD(area.Length()));
        Put(ctx, QDV_qdmDstPaperLengthDot + 1, DWORD(area.Width()));
        Put(ctx, QDV_qdmDstPaperLengthDot + 2, DWORD(r.bottom - r.top));
        Put(ctx, QDV_qdmDstPaperLengthDot + 3, DWORD(r.right - r.left));
    }
    // Both branches share the margins, which come unturned from the paper's printable area.
    Put(ctx, QDV_qdmDstPaperLengthDot + 4, DWORD(area.rect.left));
    Put(ctx, QDV_qdmDstPaperLengthDot + 5, DWORD(area.rect.top));
}

}  // namespace

// ---- Resolution items ----

LONG DmGetPrintQualityItem(SettingsContext* ctx) { return LONG(SHORT(Get(ctx, QDV_dmPrintQuality))); }
LONG DmGetResolutionW(SettingsContext* ctx) { return LONG(Get(ctx, QDV_qdmDstResolutionW)); }
LONG DmGetResolutionH(SettingsContext* ctx) { return LONG(Get(ctx, QDV_qdmDstResolutionH)); }
void DmPutPrintQuality(LONG value, SettingsContext* ctx) { Put(ctx, QDV_dmPrintQuality, uint64_t(value)); }
void DmPutYResolution(LONG value, SettingsContext* ctx) { Put(ctx, QDV_dmYResolution, uint64_t(value)); }
void DmPutResolutionW(LONG value, SettingsContext* ctx) { Put(ctx, QDV_qdmDstResolutionW, uint64_t(value)); }
void DmPutResolutionH(LONG value, SettingsContext* ctx) { Put(ctx, QDV_qdmDstResolutionH, uint64_t(value)); }

// The print quality item leads here and the three resolution items follow it.
// DmApplyResolutionItems goes the other way, from the horizontal resolution, so which one to call
// depends on the item that changed.
void DmApplyPrintQuality(void*, SettingsContext* ctx) {
    if (!ctx) return;
    LONG q = DmGetPrintQualityItem(ctx);
    DmPutYResolution(q, ctx);
    DmPutResolutionW(q, ctx);
    DmPutResolutionH(q, ctx);
}

void DmApplyResolutionItems(void*, SettingsContext* ctx) {
    if (!ctx) return;
    LONG r = DmGetResolutionW(ctx);
    DmPutResolutionH(r, ctx);
    DmPutPrintQuality(r, ctx);
    DmPutYResolution(r, ctx);
}

LONG DmGetFixedResolution(SettingsContext*) { return 0; }

// ---- Source and output paper ----

void DmSetSourcePaperItems(void* devmode, SettingsContext* ctx) {
    if (!ctx || !devmode) return;
    const DEVMODEW* dm = Public(devmode);
    // The dots are counted at the print quality item, not at the destination resolution that the
    // functions working from a paper id use.
    LONG dpi = DmGetPrintQualityItem(ctx);
    PaperArea area = AreaOf(ctx, PaperCode(ctx, QDV_dmPaperSize, kCustomPaper));
    // The DEVMODE sizes are signed, so 0 and negative values are turned into 0 before the unsigned
    // conversion.
    auto dots = [dpi](SHORT tenths) { return tenths > 0 ? StgUserUnitsToDots(STG_UNIT_TENTH_MM, DWORD(tenths), dpi) : 0; };
    PutDotItems(ctx, QDV_qdmSrcPaperLengthDot, dots(dm->dmPaperLength), dots(dm->dmPaperWidth), area.rect);
}

// This and the oriented form differ only for user sizes, and not in the rendering module, where
// SourceTurnFor turns a landscape size in either form.
int DmSetSourcePaperFromId(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode) {
    return SourceFromId(paperId, paperItem, ctx, devmode, false);
}

int DmSetSourcePaperFromIdOriented(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode) {
    return SourceFromId(paperId, paperItem, ctx, devmode, true);
}

// The oriented argument reaches only the user-size branch of OutFromId, and there only outside the
// rendering module.
void DmSetOutPaperFromId(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode) {
    OutFromId(paperId, paperItem, ctx, devmode, false);
}

void DmSetOutPaperFromIdOriented(DWORD paperId, WORD paperItem, SettingsContext* ctx, void* devmode) {
    OutFromId(paperId, paperItem, ctx, devmode, true);
}

// ---- dmDuplex, dmMediaType and collation ----

void DmSetDuplexFromItems(void* devmode, SettingsContext* ctx) {
    if (!ctx || !devmode) return;
    DEVMODEW* dm = Public(devmode);
    if (!Get(ctx, QDV_qdmFuncSelectDuplex)) {
        dm->dmDuplex = DMDUP_SIMPLEX;
        return;
    }
    bool twoSided = dm->dmDuplex == DMDUP_VERTICAL || dm->dmDuplex == DMDUP_HORIZONTAL;
    // With the custom function set, a DEVMODE that is not two-sided keeps its dmDuplex as it is,
    // even though the duplex item is on.
    if (StgGetCustomFuncValue(ctx, QDV_wdmCustomFunc0) && !twoSided) return;
    LONG type = LONG(Get(ctx, QDV_qdmDuplexType));
    // The result depends on dmOrientation, so the orientation must be in the DEVMODE before this
    // call. A type in group A gives horizontal on portrait and vertical on landscape; the other
    // non-zero types give the reverse.
    bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
    if (type == 0)
        dm->dmDuplex = DMDUP_SIMPLEX;
    else if (StgIsValueAllowedAt(kDuplexGroupA, type))
        dm->dmDuplex = landscape ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
    else
        dm->dmDuplex = landscape ? DMDUP_HORIZONTAL : DMDUP_VERTICAL;
}

void DmSetMediaTypeFromItem(void* devmode, SettingsContext* ctx) {
    if (!ctx || !devmode) return;
    // Only the value is copied; dmFields is not changed here.
    Public(devmode)->dmMediaType = DWORD(Get(ctx, QDV_qdmMediaType));
}

BOOL CndIsCollateSupported(SettingsContext* ctx) { return StgIsSortSelectable(ctx) ? TRUE : FALSE; }
