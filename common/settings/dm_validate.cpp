// The validity of an item value under the model: the full and the simple test, the
// operations that reset a rejected value, and the tests of the public DEVMODE fields.
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

// A node whose whole kind word is this carries no constraint for the simple tests.
constexpr WORD kNoConstraintKind = 0x2000;

bool IsListKind(WORD kind) { return kind == 1 || kind == 2 || kind == 257 || kind == 513; }

// Any link of the chain may be null. Without a map the stored value itself serves as the option
// value.
bool HasValueMap(const ItemDescriptor* item) { return item && item->nameRef && item->nameRef->valueMap; }

// A node or option list that the model leaves out counts as absent.
const BYTE* OptionsOf(const BYTE* node) { return node ? MdlNodeData(node) : nullptr; }

// A null list answers false, so the callers test for a missing list first, because they judge that
// case by the item's code instead.
bool IsListed(const BYTE* options, WORD optionValue) {
    for (const BYTE* o = options; o; o = MdlOptionNext(o)) {
        if (MdlOptionValue(o) == optionValue) return true;
    }
    return false;
}

// Kind 8: inside the signed range of the node's value record.
int RangeValidity(const BYTE* node, LONG value) {
    const BYTE* record = OptionsOf(node);
    // Without a value record there are no limits to compare with, so every value is rejected.
    if (!record) return IV_INVALID;
    // Both ends belong to the range: limits of 10 and 400 accept 10 and 400 and reject 9.
    return MdlNumericMinimum(record) <= value && value <= MdlNumericMaximum(record) ? IV_VALID : IV_INVALID;
}

// The node of the setting is there and neither disabled nor hidden as a whole.
bool IsOpenSetting(SettingsContext* ctx, WORD itemId) {
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    return node && !MdlIsOptionDisabled(node, 0, ctx) && !MdlIsOptionHidden(node, 0, ctx);
}

// The type a post kind falls back on when its chosen type is disabled (0: none).
LONG FallbackNupType(LONG kind, bool portrait) {
    // Each type returned here maps back to the same kind through DmNupTypeToKind (163 to 10, 130
    // to 11), so a fallback never moves the item to another post kind. Keep the two tables in
    // step.
    switch (kind) {
        case 1:
            return portrait ? 1 : 3;
        case 10:
            return portrait ? 161 : 163;
        case 11:
            return portrait ? 129 : 130;
        default:
            return 0;
    }
}

// qdmNUPType: the post kind follows the type chosen; a disabled type of the kind already
// chosen falls back on the first type of its kind for the orientation.
void AlignNupItems(SettingsContext* ctx, const BYTE* node, LONG value, WORD optionValue) {
    // With the switch closed or at 0, neither the type nor the post kind is touched.
    if (!IsOpenSetting(ctx, QDV_qdmFuncSelectNup) || StgGetItemValue(ctx, QDV_qdmFuncSelectNup, nullptr) == 0) return;
    LONG current = LONG(StgGetItemValue(ctx, QDV_qdmNUPPOSTKind, nullptr));
    // The kind comes from the stored value, whereas the disabled test below needs the mapped
    // option value; that is why both are passed in.
    LONG kind = DmNupTypeToKind(value, nullptr);
    bool portrait = StgGetItemValue(ctx, QDV_dmOrientation, nullptr) == 1;
    switch (current) {
        case 1:
        case 10:
        case 11:
            if (kind == current) {
                // With post kind 10 in portrait, a disabled type 162 becomes 161; an enabled 162
                // stays as chosen.
                if (MdlIsOptionDisabled(node, SHORT(optionValue), ctx))
                    StgSetItemValue(ctx, QDV_qdmNUPType, uint64_t(FallbackNupType(current, portrait)));
                return;
            }
            break;
        case 2:
        case 3:
        case 4:
        case 9:
            // These kinds have no fallback type, so a type of the same kind is left alone without
            // asking whether it is disabled.
            if (kind == current) return;
            break;
        // Any other current post kind, 0 included, ends here with nothing written.
        default:
            return;
    }
    // Another kind: it becomes the post kind; the first kind also takes its first type.
    if (kind != 0) StgSetItemValue(ctx, QDV_qdmNUPPOSTKind, uint64_t(kind));
    // The type just chosen can be replaced here: with post kind 2 in landscape, choosing type 2
    // gives kind 1 and type 3.
    if (kind == 1) StgSetItemValue(ctx, QDV_qdmNUPType, uint64_t(FallbackNupType(1, portrait)));
}

// The item whose switch must be on for the finishing types to be judged by their conditions.
WORD EnablingItem(WORD itemId) {
    // 0 means that the item has no such switch and goes through the ordinary disabled and hidden
    // tests.
    switch (itemId) {
        case 94:
            return 58;
        case 120:
            return 62;
        case 121:
            return 63;
        case 511:
            return 78;
        case 522:
            return 516;
        default:
            return 0;
    }
}

bool IsColorMatchingItem(WORD itemId) { return itemId == 133 || (itemId >= 961 && itemId <= 963); }

// Steps of the full test for the list kinds once the option is known to be listed.
int ListOptionValidity(const BYTE* node, WORD itemId, LONG value, WORD optionValue, SettingsContext* ctx,
                       bool apply) {
    // A listed type is always reported valid, even when disabled, so the caller does not reset it
    // to the default; the correction is left to AlignNupItems. Without apply nothing is written.
    if (itemId == QDV_qdmNUPType) {
        if (apply) AlignNupItems(ctx, node, value, optionValue);
        return IV_VALID;
    }
    if (WORD enabling = EnablingItem(itemId)) {
        // While the switch is closed or 0, a disabled option still counts as valid. Hidden options
        // are never reported for these items.
        if (IsOpenSetting(ctx, enabling) && StgGetItemValue(ctx, enabling, nullptr) != 0 &&
            MdlIsOptionDisabled(node, SHORT(optionValue), ctx))
            return IV_DISABLED;
        return IV_VALID;
    }
    // The range is tested on the stored value, not on the mapped option. Such a value skips the
    // disabled and hidden tests, but its option has already been found in the list.
    if (IsColorMatchingItem(itemId) && value >= 200 && value <= 215) return IV_VALID;
    // Disabled is asked before hidden because DmValidateItemValue keeps a hidden value but may
    // reset a disabled one; an option that is both must come out as disabled.
    if (MdlIsOptionDisabled(node, SHORT(optionValue), ctx)) return IV_DISABLED;
    if (MdlIsOptionHidden(node, SHORT(optionValue), ctx)) return IV_HIDDEN;
    return IV_VALID;
}

// Picks the test by the node's kind. A null node gives kind 0, and a kind that is neither numeric,
// boolean nor a list leaves the value valid. The apply flag matters only for qdmNUPType, where it
// permits the item writes.
int Validity(const ItemDescriptor* item, WORD itemId, LONG value, SettingsContext* ctx, const BYTE* node, bool apply) {
    WORD kind = node ? MdlKindOf(MdlNodeKindWord(node)) : 0;
    int validity = IV_VALID;
    if (kind == MDL_KIND_NUMERIC) {
        validity = RangeValidity(node, value);
    } else if (kind == MDL_KIND_BOOLEAN) {
        validity = value == 0 || value == 1 ? IV_VALID : IV_INVALID;
    } else if (IsListKind(kind)) {
        // Stays 0 for an item without a map, so when the option list is absent such an item is
        // rejected, while a mapped item with a nonzero code is accepted.
        uint64_t code = 0;
        WORD optionValue = WORD(value);
        bool unmapped = false;
        if (HasValueMap(item)) {
            code = StgStoredToValueCode(ctx, item, uint32_t(value));
            // A code equal to the value is ambiguous: the map may hold that very pair or have no
            // entry at all. Only then is the map asked; value 5 with code 5 goes on as option 5 if
            // mapped and is invalid if not.
            unmapped = code == uint32_t(value) && !StgIsStoredValueMapped(ctx, item, uint32_t(value));
            optionValue = WORD(code);
        }
        const BYTE* options = OptionsOf(node);
        if (unmapped) validity = IV_INVALID;
        else if (!options) validity = code != 0 ? IV_VALID : IV_INVALID;
        else if (!IsListed(options, optionValue)) validity = IV_INVALID;
        else validity = ListOptionValidity(node, itemId, value, optionValue, ctx, apply);
    }
    // The interface module judges these pairs like any other value.
    if (CmnGetFlavour() != CMN_FLAVOUR_UI &&
        ((itemId == QDV_qdmUserPrintMacro && value == 160) || (itemId == QDV_qdmColorMode && value == 255)))
        return IV_VALID;
    return validity;
}

// Missing, or without a symbol key: the model can never describe the item.
ItemDescriptor* OpenItem(SettingsContext* ctx, WORD itemId) {
    ItemDescriptor* item = StgFindItem(ctx, itemId);
    return item && item->symbolKey ? item : nullptr;
}

// The node of the simple tests; null for none and for a node without a constraint.
const BYTE* SimpleNode(SettingsContext* ctx, WORD itemId) {
    // A node without a constraint is treated like a missing one, so FieldTest turns to its fixed
    // test instead of taking the model's word.
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    return node && MdlNodeKindWord(node) != kNoConstraintKind ? node : nullptr;
}

// Answers of the model's test: 1 accepted, 0 rejected, -1 the model cannot judge.
int ModelAnswer(int answer) { return answer == IV_NOT_OPEN || answer == IV_NO_NODE ? -1 : (answer == 1 ? 1 : 0); }

// The model's test-only answer for a field, else the fixed test.
int FieldTest(WORD itemId, LONG value, SettingsContext* ctx, int (*fixed)(LONG)) {
    int answer = ModelAnswer(DmIsItemValueAllowedSimple(itemId, value, ctx));
    // A rejection by the model is final as well; the fixed test runs only when the item is not
    // open or has no usable node.
    if (answer >= 0) return answer;
    return fixed ? fixed(value) : 0;
}

// Sign-extends the low 16 bits, so a WORD field widened to 65532 is judged as -4.
LONG Short(LONG value) { return LONG(int16_t(value)); }

int InRange(LONG value, LONG low, LONG high) { return value >= low && value <= high ? 1 : 0; }

}  // namespace

// ---- Validity ----

int DmGetValueValidity(const ItemDescriptor* item, WORD itemId, LONG value, SettingsContext* ctx, const BYTE* node) {
    // Not a pure query: for qdmNUPType it may write the type and the post kind even though the
    // answer is valid. Use DmIsItemValueAllowed where nothing may change.
    return Validity(item, itemId, value, ctx, node, true);
}

int DmGetValueValidityByNode(const ItemDescriptor* item, WORD itemId, LONG value, SettingsContext* ctx) {
    // Looks the node up itself and writes nothing. An item without a node comes out valid here,
    // not as IV_NO_NODE.
    return Validity(item, itemId, value, ctx, MdlGetItemNode(itemId, ctx), false);
}

// Knows only valid and invalid: a disabled option is folded into invalid, a hidden one is not
// noticed, and the switches of the finishing items and the N-up alignment play no part.
int DmGetValueValiditySimple(const ItemDescriptor* item, WORD itemId, LONG value, SettingsContext* ctx) {
    WORD kind = MdlGetNodeKind(itemId, ctx);
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    if (kind == MDL_KIND_NUMERIC) return RangeValidity(node, value);
    if (kind == MDL_KIND_BOOLEAN) return value == 0 || value == 1 ? IV_VALID : IV_INVALID;
    if (!IsListKind(kind)) return IV_VALID;
    uint64_t code = 0;
    WORD optionValue = WORD(value);
    if (HasValueMap(item)) {
        if (!StgIsStoredValueMapped(ctx, item, uint32_t(value))) return IV_INVALID;
        code = StgStoredToValueCode(ctx, item, uint32_t(value));
        optionValue = WORD(code);
    }
    const BYTE* options = OptionsOf(node);
    // With no list to search, a nonzero mapped code is enough; an item without a map still has
    // code 0 and is rejected.
    if (!options) return code != 0 ? IV_VALID : IV_INVALID;
    if (!IsListed(options, optionValue) || MdlIsOptionDisabled(node, SHORT(optionValue), ctx)) return IV_INVALID;
    return IV_VALID;
}

// ---- Validate or reset ----

void DmKeepOrClearPreset(SettingsContext* ctx, LONG value) {
    // Works on a copy that only decides between keeping and clearing; the shifted number is never
    // stored. 130 becomes 11 and is kept, 118 becomes 255 and is kept, -1 is kept for its low byte
    // 0xff, and 200 is cleared to code 0.
    uint32_t mapped = uint32_t(value);
    if (mapped >= 119 && mapped <= 134) mapped -= 119;
    else if (mapped == 118) mapped = 255;
    if (mapped <= 127 || (mapped & 0xff) == 0xff) return;
    StgSetValueCode(ctx, QDV_qdmPresetNo, 0);
}

// Answers 1 whenever the item and its node exist, even after the value was reset or clamped, so a
// caller must read the item again to learn what it now holds.
int DmValidateItemValue(WORD itemId, LONG value, SettingsContext* ctx) {
    ItemDescriptor* item = OpenItem(ctx, itemId);
    if (!item) return IV_NOT_OPEN;
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    if (!node) return IV_NO_NODE;
    int validity = DmGetValueValidity(item, itemId, value, ctx, node);
    if (validity == IV_VALID || validity == IV_HIDDEN) return 1;
    // Must come before the flags and the reset: a rejected preset number is kept or set to code 0,
    // never put back to its default.
    if (itemId == QDV_qdmPresetNo) {
        DmKeepOrClearPreset(ctx, value);
        return 1;
    }
    DWORD flags = ctx->state ? ctx->state->refreshFlags : 0;
    // The flag spares disabled values only; a value outside the list or range is still replaced.
    if (validity == IV_DISABLED && (flags & STG_REFRESH_KEEP_DISABLED)) return 1;
    if (flags & STG_REFRESH_CLAMP_ZOOM) DmResetOrClampItem(ctx, item, itemId, value);
    else StgResetItemToDefault(ctx, item);
    return 1;
}

// The test-only partner of DmValidateItemValue: the same judgement, hidden values accepted, but no
// item is written. It ignores the refresh flags and the preset rule, so it can answer 0 for a
// value the other would keep.
int DmIsItemValueAllowed(WORD itemId, LONG value, SettingsContext* ctx) {
    ItemDescriptor* item = OpenItem(ctx, itemId);
    if (!item) return IV_NOT_OPEN;
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    if (!node) return IV_NO_NODE;
    int validity = Validity(item, itemId, value, ctx, node, false);
    return validity == IV_VALID || validity == IV_HIDDEN ? 1 : 0;
}

int DmValidateItemValueSimple(WORD itemId, LONG value, SettingsContext* ctx) {
    ItemDescriptor* item = OpenItem(ctx, itemId);
    if (!item) return IV_NOT_OPEN;
    const BYTE* node = SimpleNode(ctx, itemId);
    if (!node) return IV_NO_NODE;
    if (DmGetValueValiditySimple(item, itemId, value, ctx) == IV_VALID) return 1;
    // A mapped item with either of these kind bits is never reset here. A mapped value whose
    // option is disabled stays and answers 1; an unmapped value also stays but answers 0, leaving
    // the next step to the caller.
    if (HasValueMap(item) && (MdlNodeKindWord(node) & 3))
        return StgIsStoredValueMapped(ctx, item, uint32_t(value)) ? 1 : 0;
    if (itemId == QDV_qdmPresetNo) {
        DmKeepOrClearPreset(ctx, value);
        return 1;
    }
    // The answer is 1 after a reset too, so it does not tell that the value was kept.
    StgResetItemToDefault(ctx, item);
    return 1;
}

int DmIsItemValueAllowedSimple(WORD itemId, LONG value, SettingsContext* ctx) {
    ItemDescriptor* item = OpenItem(ctx, itemId);
    if (!item) return IV_NOT_OPEN;
    if (!SimpleNode(ctx, itemId)) return IV_NO_NODE;
    return DmGetValueValiditySimple(item, itemId, value, ctx) == IV_VALID ? 1 : 0;
}

void DmResetOrClampItem(SettingsContext* ctx, ItemDescriptor* item, WORD itemId, LONG value) {
    if (itemId == QDV_qdmScaleH || itemId == QDV_qdmScaleV) {
        const BYTE* node = MdlGetItemNode(itemId, ctx);
        // Only a numeric node's data holds limits; for another kind the record stays null and the
        // item goes to its default.
        const BYTE* record = node && MdlKindOf(MdlNodeKindWord(node)) == MDL_KIND_NUMERIC ? OptionsOf(node) : nullptr;
        if (record && value < MdlNumericMinimum(record)) {
            StgWriteItem(ctx, item, uint32_t(MdlNumericMinimum(record)));
            return;
        }
        if (record && value > MdlNumericMaximum(record)) {
            // With limits of 25 and 400, a scale of 500 is written as 400 and one of 10 as 25,
            // where a plain reset would lose the direction of the request.
            StgWriteItem(ctx, item, uint32_t(MdlNumericMaximum(record)));
            return;
        }
    }
    StgResetItemToDefault(ctx, item);
}

// The kind is the return value, 0 for an unknown type: 34 gives 2, 102 gives 4, 35 gives 0. The
// optional out parameter receives 1 whatever the type.
int DmNupTypeToKind(LONG nupType, int* out) {
    if (out) *out = 1;
    switch (nupType) {
        case 1:
        case 2:
        case 3:
            return 1;
        case 33:
        case 34:
        case 37:
        case 38:
            return 2;
        case 65:
        case 66:
        case 69:
        case 70:
            return 3;
        case 97:
        case 98:
        case 101:
        case 102:
            return 4;
        case 129:
        case 130:
            return 11;
        default:
            break;
    }
    if (nupType >= 161 && nupType <= 164) return 10;
    if (nupType >= 32769 && nupType <= 32771) return 9;
    return 0;
}

// ---- Public DEVMODE fields ----

int DmIsDefaultSourceValue(LONG value) { return InRange(value, 1, 15) || StgIsValueAllowed(QDV_dmDefaultSource, value); }
int DmIsOneOrTwo(LONG value) { return InRange(value, 1, 2); }
// There is no fixed range here; the list of allowed values decides alone.
int DmIsAllowedPrintQuality(LONG value) { return StgIsValueAllowed(QDV_dmPrintQuality, value) ? 1 : 0; }
int DmIsDuplexValue(LONG value) { return InRange(value, 1, 3); }
int DmIsTTOptionValue(LONG value) { return InRange(value, 1, 4); }
int DmIsICMMethodValue(LONG value) { return InRange(value, 1, 4) || StgIsValueAllowed(QDV_dmICMMethod, value); }
int DmIsICMIntentValue(LONG value) { return InRange(value, 1, 2) || StgIsValueAllowed(QDV_dmICMIntent, value); }
int DmIsMediaTypeValue(LONG value) { return InRange(value, 1, 3) || StgIsValueAllowed(QDV_dmMediaType, value); }
// The fixed values are tried first, so 1 to 4 and 10 pass whatever the allowed list holds.
int DmIsDitherTypeValue(LONG value) {
    return InRange(value, 1, 4) || value == 10 || StgIsValueAllowed(QDV_dmDitherType, value);
}
int DmIsStandardPaperId(LONG value) { return InRange(value, 1, 118) || StgIsValueAllowed(QDV_dmPaperSize, value); }
int DmIsDeviceResolutionCode(LONG value) { return InRange(value, -4, -1); }
// Accepts any text, null included, since the argument is never read.
int DmIsValidFormName(LPCWSTR) { return 1; }

int DmIsValidDefaultSource(LONG value, SettingsContext* ctx) {
    return FieldTest(QDV_dmDefaultSource, Short(value), ctx, DmIsDefaultSourceValue);
}

int DmIsValidOrientation(LONG value, SettingsContext* ctx) {
    value = Short(value);
    // Unlike its neighbours this calls the validating test, so a rejected value can put the
    // orientation item back to its default and still answer 1. The fixed test for 1 or 2 counts
    // only when the model cannot judge.
    int answer = ModelAnswer(DmValidateItemValueSimple(QDV_dmOrientation, value, ctx));
    return answer >= 0 ? answer : DmIsOneOrTwo(value);
}

// No fixed test stands behind this one: when the model cannot judge the paper size, the answer is
// 0.
int DmIsValidPaperSize(LONG value, SettingsContext* ctx) { return FieldTest(QDV_dmPaperSize, Short(value), ctx, nullptr); }
int DmIsValidPrintQuality(LONG value, SettingsContext* ctx) {
    return FieldTest(QDV_dmPrintQuality, Short(value), ctx, DmIsAllowedPrintQuality);
}
int DmIsValidDuplex(LONG value, SettingsContext* ctx) { return FieldTest(QDV_dmDuplex, Short(value), ctx, DmIsDuplexValue); }
int DmIsValidColor(LONG value, SettingsContext* ctx) { return FieldTest(QDV_dmColor, Short(value), ctx, DmIsOneOrTwo); }
int DmIsValidTTOption(LONG value, SettingsContext* ctx) {
    return FieldTest(QDV_dmTTOption, Short(value), ctx, DmIsTTOptionValue);
}
// This field and the three after it are DWORDs in the DEVMODE, so the value is passed whole;
// cutting it to 16 bits would turn 65537 into 1.
int DmIsValidICMMethod(LONG value, SettingsContext* ctx) { return FieldTest(QDV_dmICMMethod, value, ctx, DmIsICMMethodValue); }
int DmIsValidICMIntent(LONG value, SettingsContext* ctx) { return FieldTest(QDV_dmICMIntent, value, ctx, DmIsICMIntentValue); }
int DmIsValidMediaType(LONG value, SettingsContext* ctx) { return FieldTest(QDV_dmMediaType, value, ctx, DmIsMediaTypeValue); }
int DmIsValidDitherType(LONG value, SettingsContext* ctx) {
    return FieldTest(QDV_dmDitherType, value, ctx, DmIsDitherTypeValue);
}
