// Helpers of the model node and capability queries; nothing outside common/modeldata
// includes this.
#pragma once

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"

// The node in the image's own slot of an item (null without an image or a slot).
inline const BYTE* MdlImageSlotNode(const CompiledModelHeader* header, WORD itemId) {
    ModelNode* const* slot = header ? MdlHeaderSlot(header, itemId) : nullptr;
    return slot ? reinterpret_cast<const BYTE*>(*slot) : nullptr;
}
inline const BYTE* MdlImageSlotNode(SettingsContext* ctx, WORD itemId) {
    return ctx && ctx->model ? MdlImageSlotNode(MdlImageHeader(ctx->model), itemId) : nullptr;
}

// 1200-dpi units in tenths of a millimetre, rounded up.
inline LONG MdlUnitsToTenthMm(LONG units1200) {
    return LONG(StgDotsToUserUnits(STG_UNIT_TENTH_MM, units1200, 1200));
}

// Gives an item a value for the length of a query and puts back its value, its change
// mark, the context's dirty flag and change word afterwards: a query never leaves the
// settings changed.
class MdlTemporaryItemValue {
public:
    MdlTemporaryItemValue(SettingsContext* ctx, WORD itemId, uint64_t value) : ctx_(ctx) {
        item_ = ctx ? StgFindItem(ctx, itemId) : nullptr;
        if (!item_) return;
        saved_ = StgReadItem(ctx, item_);
        stateBits_ = item_->stateBits;
        if (ctx->state) {
            dirty_ = ctx->state->dirty;
            changeWord_ = ctx->state->changeWord;
        }
        StgWriteItem(ctx, item_, value);
    }
    ~MdlTemporaryItemValue() {
        if (!item_) return;
        StgWriteItem(ctx_, item_, saved_);
        item_->stateBits = stateBits_;
        if (ctx_->state) {
            ctx_->state->dirty = dirty_;
            ctx_->state->changeWord = changeWord_;
        }
    }
    MdlTemporaryItemValue(const MdlTemporaryItemValue&) = delete;
    MdlTemporaryItemValue& operator=(const MdlTemporaryItemValue&) = delete;

private:
    SettingsContext* ctx_;
    ItemDescriptor* item_ = nullptr;
    uint64_t saved_ = 0;
    uint64_t stateBits_ = 0;
    DWORD dirty_ = 0;
    DWORD changeWord_ = 0;
};
