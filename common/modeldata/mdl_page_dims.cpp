// Page and output paper dimensions in tenths of a millimetre: from the page options
// of the model, or from the user and custom sizes kept in 1200-dpi units.
#include <utility>

#include "common/modeldata/mdl_nodes_internal.h"
#include "common/persist/persist.h"
#include "data/item_ids.h"

namespace {

constexpr int kOutputMode = 0;
constexpr int kPageMode = 1;
constexpr WORD kCustomPaper = 256;
constexpr WORD kCustomPaper2 = 448;

}  // namespace

BOOL MdlGetCustomPaperDims(SettingsContext* ctx, LONG out[2], WORD paperId, int mode) {
    if (!ctx || !out) return FALSE;
    bool landscape = StgGetItemValue(ctx, QDV_dmOrientation, nullptr) == DMORIENT_LANDSCAPE;
    // The slot pointer is fetched before any size is stored into the slot; the helpers below read
    // through it only when called, so they see values written in between.
    int slotIndex = PrsPaperToFreeSizeSlot(paperId, ctx);
    FreeSizeSlot* slot = PrsGetFreeSizeSlot(ctx, slotIndex);
    // The slot is loaded first because the width and length are then read from the settings.
    auto fromItems = [&] {
        PrsLoadFreeSize(ctx, slotIndex);
        out[0] = MdlUnitsToTenthMm(LONG(StgGetValueCode(ctx, QDV_wdmFreeSizeWidth, nullptr)));
        out[1] = MdlUnitsToTenthMm(LONG(StgGetValueCode(ctx, QDV_wdmFreeSizeLength, nullptr)));
    };
    auto fromSlot = [&] {
        // Without a slot the size is 0 by 0, and the function still returns TRUE.
        out[0] = slot ? MdlUnitsToTenthMm(slot->width) : 0;
        out[1] = slot ? MdlUnitsToTenthMm(slot->length) : 0;
    };
    bool turn = false;
    if (mode == kOutputMode) {
        if (paperId == kCustomPaper2) {
            PrsCustomSizeToSlot(ctx, paperId, slotIndex);
            fromSlot();
        } else {
            fromItems();
        }
        // Output mode turns by the slot's own orientation, not the orientation setting, and only
        // in the render flavour.
        turn = CmnGetFlavour() == CMN_FLAVOUR_RENDER && slot && slot->orientation == DMORIENT_LANDSCAPE;
    } else {
        const auto* devmode = reinterpret_cast<const DEVMODEW*>(DmGetContextDevmode(ctx));
        // The devmode names a paper other than kCustomPaper, so its own width and length fields
        // are not used.
        if (devmode && (devmode->dmFields & DM_PAPERSIZE) && devmode->dmPaperSize != kCustomPaper) {
            PrsCustomSizeToSlot(ctx, paperId, slotIndex);
            fromItems();
            turn = landscape;
        } else if (StgGetItemValue(ctx, QDV_qdmFuncSelectFreeShortOver, nullptr) == 1) {
            PrsCustomSizeToSlot(ctx, paperId, slotIndex);
            fromSlot();
            turn = landscape;
        } else {
            // These DEVMODE fields are already in tenths of a millimetre, so no conversion is
            // made.
            out[0] = devmode ? devmode->dmPaperWidth : 0;
            out[1] = devmode ? devmode->dmPaperLength : 0;
            turn = landscape && CmnGetFlavour() == CMN_FLAVOUR_UI;
        }
    }
    if (turn) std::swap(out[0], out[1]);
    return TRUE;
}

BOOL MdlGetCustomPageDims(SettingsContext* ctx, LONG out[2], WORD paperId) {
    MdlGetCustomPaperDims(ctx, out, paperId, kPageMode);
    return TRUE;
}

BOOL MdlGetCustomOutputDims(SettingsContext* ctx, LONG out[2], WORD paperId) {
    MdlGetCustomPaperDims(ctx, out, paperId, kOutputMode);
    return TRUE;
}

// The stored value of the page node's setting: a user or custom size, or a page option.
BOOL MdlGetPageSizeDims(SettingsContext* ctx, LONG out[2]) {
    const BYTE* page = MdlFindNode(QDV_dmPaperSize, ctx);
    if (!page || !out) return FALSE;
    // The stored value is read here, not the value code, because the custom paper test and the
    // slots work on paper ids.
    ItemDescriptor* item = StgFindItemByKey(ctx, WORD(MdlNodeKey(page)));
    DWORD paper = item ? DWORD(StgReadItem(ctx, item)) : 0;
    if (CndIsCustomPaperId(paper, ctx)) return MdlGetCustomPageDims(ctx, out, WORD(paper));
    // Item 0 makes MdlGetPaperDims use the page node's own setting.
    return MdlGetPaperDims(ctx, out, 0);
}

BOOL MdlGetOutputPaperDims(SettingsContext* ctx, LONG out[2]) {
    if (!ctx || !out) return FALSE;
    DWORD paper = DWORD(StgGetItemValue(ctx, QDV_qdmOutPaperSize, nullptr));
    // Must precede the lending below: this id refers to the page size setting, so that setting has
    // to keep its own value.
    if (CndIsSameAsSourcePaper(paper, ctx)) return MdlGetPageSizeDims(ctx, out);
    if (CndIsCustomPaperId(paper, ctx)) return MdlGetCustomOutputDims(ctx, out, WORD(paper));
    // Lends the output paper to the page size setting so the page lookup can measure it. It has to
    // be a named object: its destructor restores the setting after the return expression is
    // evaluated.
    MdlTemporaryItemValue source(ctx, QDV_dmPaperSize, paper);
    return MdlGetPageSizeDims(ctx, out);
}
