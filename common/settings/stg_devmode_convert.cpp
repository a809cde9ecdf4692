// Conversion of an older private layout, one layout version at a time, by the
// model's own rule, and the validation of item ranges with their stored values.
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

constexpr char kConvertSymbol[] = "QDV_ConvertDevmode";

}  // namespace

// Each step sets wdmConvertVersion to its version and runs the rule; a rule may end
// the conversion early by raising the item to the target or beyond. The versions
// count in 64 bits, so a stored version at the top of the range runs no steps
// instead of wrapping round to the oldest.
int DmRunConvertSteps(DWORD from, DWORD to, SettingsContext* ctx) {
    if (!ctx) return 0;
    const ItemSymbol* symbol = stg::FindSymbolIn(ctx->itemSymbols, kConvertSymbol);
    if (!symbol || symbol->key == 0) return 0;
    for (uint64_t v = uint64_t(from) + 1; v <= to; ++v) {
        StgSetItemValue(ctx, QDV_wdmConvertVersion, v);
        MdlRunRuleActions(SHORT(symbol->key), 0, ctx);
        if (StgGetItemValue(ctx, QDV_wdmConvertVersion, nullptr) >= to) break;
    }
    return 1;
}

// The steps act on the context's items: the caller has copied the DEVMODE into the
// context and takes the converted one back. The context's private part is stamped
// with the driver's layout version whether or not the model has a conversion rule.
int DmUpgradePrivateDevmode(const void* devmode, SettingsContext* ctx) {
    if (DmCheckPrivateVersion(devmode) != 1) return 0;
    DWORD stored = 0;
    stg::DevmodeReader(devmode).Word32(DM_OFF_LAYOUT_VERSION, &stored);
    const DWORD current = stg::ModelLayoutVersion(ctx ? ctx->modelRecord : nullptr);
    int result = DmRunConvertSteps(stored, current, ctx);
    if (BYTE* own = DmGetContextDevmode(ctx)) stg::Put32(own + DM_OFF_LAYOUT_VERSION, current);
    return result;
}

WORD StgValidateItemRange(SettingsContext* ctx, WORD first, WORD last) {
    for (DWORD id = first; id <= last; ++id) {
        ItemDescriptor* item = StgFindItem(ctx, WORD(id));
        if (item) DmValidateItemValue(WORD(id), LONG(StgReadItem(ctx, item)), ctx);
    }
    return last;
}
