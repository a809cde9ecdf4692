// The colour statuses of the driver API: the use of the four colour planes (35), the
// adjustment mode (38) and the object it addresses (257), the colour mode (39), the
// colour adjustments per print object (brightness 40, contrast 41, saturation 42,
// colour balance 43, colour revision 46), eco colour (263) and colour matching with
// its ICM type and intent and its mode (265-267, 269).
//
// An adjustment exists once for all objects (its base item) and once per text, line
// art and image (its variants); a set tests the value against the base item and
// writes the variant that the adjustment mode and object make active.
#include "settingsapi/api_status_internal.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

constexpr long kCapsColorModes = 61;
constexpr long kCapsColorMatching = 276;
constexpr long kCapsIcmTypes = 277;
constexpr long kCapsIcmIntents = 278;
constexpr long kCapsMatchingModes = 281;

constexpr DWORD kObjectValueOffset = 8;
constexpr SHORT kExtraColorMode = 255;
constexpr DWORD kImageObject = 2;
constexpr LONG kFirstFavourite = 200;

SHORT I16(const void* record, DWORD offset) {
    const BYTE* p = static_cast<const BYTE*>(record) + offset;
    return SHORT(WORD(p[0] | p[1] << 8));
}
void PutI16(void* record, DWORD offset, SHORT value) {
    BYTE* p = static_cast<BYTE*>(record) + offset;
    p[0] = BYTE(WORD(value));
    p[1] = BYTE(WORD(value) >> 8);
}
bool AllowedI16(SettingsContext* ctx, WORD item, SHORT value) { return Allowed(ctx, item, DWORD(LONG(value))); }
void PutActive(SettingsContext* ctx, WORD base, SHORT value) {
    Put(ctx, ApiGetActiveVariantItem(ctx, base), uint64_t(int64_t(value)));
}
bool ActiveHolds(SettingsContext* ctx, WORD base, SHORT value) {
    return SHORT(Item(ctx, ApiGetActiveVariantItem(ctx, base))) == value;
}

// The base item and its text, line and image variants, as signed 16-bit numbers from
// an offset on.
void PutObjectValues(SettingsContext* ctx, void* record, DWORD offset, DWORD step, WORD base) {
    PutI16(record, offset, SHORT(Item(ctx, base)));
    for (int kind = 0; kind < 3; ++kind)
        PutI16(record, offset + step * DWORD(kind + 1), SHORT(Item(ctx, ApiMapVariantItem(ctx, base, kind))));
}

// ---- Adjustments of one item per object (40, 41, 42, 46) and the mode's variants ----

WORD AdjustmentItem(DWORD id) {
    switch (id) {
        case 39: return QDV_qdmColorMode;
        case 40: return QDV_qdmBrightness;
        case 41: return QDV_qdmContrast;
        case 42: return QDV_qdmSaturation;
        case 46: return QDV_qdmQualityFuncColorRevision;
        case 267: return QDV_qdmICMIntent;
        case 269: return QDV_qdmColorMatchingMode;
        default: return 0;
    }
}

LONG SetAdjustment(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD base = AdjustmentItem(id);
    const SHORT value = I16(record, kObjectValueOffset);
    // Only the base item is asked: its variants take what it takes.
    if (!base || !AllowedI16(ctx, base, value)) return -1;
    PutActive(ctx, base, value);
    return 1;
}

LONG VerifyAdjustment(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD base = AdjustmentItem(id);
    return base && ActiveHolds(ctx, base, I16(record, kObjectValueOffset)) ? 1 : -1;
}

LONG GetAdjustment(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    const WORD base = AdjustmentItem(id);
    if (!base) return -1;
    if (record) PutObjectValues(ctx, record, kObjectValueOffset, 2, base);
    return kRecordSize;
}

// ---- Colour balance (43) ----

constexpr WORD kBalance[] = {QDV_qdmColorBalanceR, QDV_qdmColorBalanceG, QDV_qdmColorBalanceB};

LONG SetBalance(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    for (int c = 0; c < 3; ++c) {
        if (!AllowedI16(ctx, kBalance[c], I16(record, kObjectValueOffset + 2 * DWORD(c)))) return -1;
    }
    for (int c = 0; c < 3; ++c) PutActive(ctx, kBalance[c], I16(record, kObjectValueOffset + 2 * DWORD(c)));
    return 1;
}

LONG VerifyBalance(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    for (int c = 0; c < 3; ++c) {
        if (!ActiveHolds(ctx, kBalance[c], I16(record, kObjectValueOffset + 2 * DWORD(c)))) return -1;
    }
    return 1;
}

// Red, green and blue of the base items at 8, then of the text, line and image
// variants in threes.
LONG GetBalance(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kRecordSize;
    for (int c = 0; c < 3; ++c) PutObjectValues(ctx, record, kObjectValueOffset + 2 * DWORD(c), 6, kBalance[c]);
    return kRecordSize;
}

// ---- Colour planes (35) ----

LONG SetPlanes(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    bool any = false;
    for (DWORD i = 0; i < 4; ++i) {
        const DWORD use = U32(record, 4 + 4 * i);
        if (!Allowed(ctx, WORD(QDV_qdmPlaneUseCMYKCyan + i), use)) return -1;
        any = any || use != 0;
    }
    // At least one plane prints, whatever the model allows.
    if (!any) return -1;
    for (DWORD i = 0; i < 4; ++i) Put(ctx, WORD(QDV_qdmPlaneUseCMYKCyan + i), U32(record, 4 + 4 * i));
    return 1;
}

LONG VerifyPlanes(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    for (DWORD i = 0; i < 4; ++i) {
        if (U32(record, 4 + 4 * i) != DWORD(Item(ctx, WORD(QDV_qdmPlaneUseCMYKCyan + i)))) return -1;
    }
    return 1;
}

LONG GetPlanes(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kRecordSize;
    for (DWORD i = 0; i < 4; ++i) PutU32(record, 4 + 4 * i, DWORD(Item(ctx, WORD(QDV_qdmPlaneUseCMYKCyan + i))));
    return kRecordSize;
}

// ---- Colour mode (39) ----

// The extra colour mode 255 is for the image variant only while colours are adjusted
// by object, and only when capability 61 lists it.
bool ExtraModeTaken(SettingsContext* ctx) {
    CapsList modes(ctx, kCapsColorModes);
    if (modes.failed() || modes.count() == 0 || !modes.Holds(kExtraColorMode)) return false;
    return !(Item(ctx, QDV_qdmAdjustMode) == 1 && Item(ctx, QDV_qdmAdjustObject) != kImageObject);
}

LONG SetColorMode(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const SHORT value = I16(record, kObjectValueOffset);
    if (!AllowedI16(ctx, QDV_qdmColorMode, value)) return -1;
    if (value == kExtraColorMode && !ExtraModeTaken(ctx)) return -1;
    PutActive(ctx, QDV_qdmColorMode, value);
    return 1;
}

// ---- Colour matching (265, 266, 267, 269) ----

// Each needs its capability to answer; the ICM settings need matching on, the mode
// needs it off.
LONG SetMatching(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode) {
    return CapsAnswers(ctx, kCapsColorMatching) ? SetMainValue(ctx, id, record, changed, mode) : -1;
}

LONG GetMatching(SettingsContext* ctx, DWORD id, void* record, DWORD version) {
    return CapsAnswers(ctx, kCapsColorMatching) ? GetMainValue(ctx, id, record, version) : -1;
}

LONG SetIcmType(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode) {
    if (!CapsAnswers(ctx, kCapsIcmTypes) || Item(ctx, QDV_qdmColorMatching) == 0) return -1;
    return SetMainValue(ctx, id, record, changed, mode);
}

LONG GetIcmType(SettingsContext* ctx, DWORD id, void* record, DWORD version) {
    return CapsAnswers(ctx, kCapsIcmTypes) ? GetMainValue(ctx, id, record, version) : -1;
}

LONG SetIcmIntent(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode) {
    if (!CapsAnswers(ctx, kCapsIcmIntents) || Item(ctx, QDV_qdmColorMatching) == 0) return -1;
    return SetAdjustment(ctx, id, record, changed, mode);
}

LONG GetIcmIntent(SettingsContext* ctx, DWORD id, void* record, DWORD version) {
    return CapsAnswers(ctx, kCapsIcmIntents) ? GetAdjustment(ctx, id, record, version) : -1;
}

// Values from 200 name the colour-matching favourites; only those that exist are taken.
LONG SetMatchingMode(SettingsContext* ctx, DWORD id, void* record, BYTE* changed, DWORD mode) {
    if (!CapsAnswers(ctx, kCapsMatchingModes) || Item(ctx, QDV_qdmColorMatching) != 0) return -1;
    if (LONG(I16(record, kObjectValueOffset)) >= kFirstFavourite + ApiGetFavouriteCount(ctx)) return -1;
    return SetAdjustment(ctx, id, record, changed, mode);
}

LONG GetMatchingMode(SettingsContext* ctx, DWORD id, void* record, DWORD version) {
    return CapsAnswers(ctx, kCapsMatchingModes) ? GetAdjustment(ctx, id, record, version) : -1;
}

constexpr StatusHandlerRow kHandlers[] = {
    {35, SetPlanes, VerifyPlanes, GetPlanes},
    {38, SetMainValue, VerifyMainValue, GetMainValue},
    {39, SetColorMode, VerifyAdjustment, GetAdjustment},
    {40, SetAdjustment, VerifyAdjustment, GetAdjustment},
    {41, SetAdjustment, VerifyAdjustment, GetAdjustment},
    {42, SetAdjustment, VerifyAdjustment, GetAdjustment},
    {43, SetBalance, VerifyBalance, GetBalance},
    {46, SetAdjustment, VerifyAdjustment, GetAdjustment},
    {257, SetMainValue, VerifyMainValue, GetMainValue},
    {263, SetMainValue, VerifyMainValue, GetMainValue},
    {265, SetMatching, VerifyMainValue, GetMatching},
    {266, SetIcmType, VerifyMainValue, GetIcmType},
    {267, SetIcmIntent, VerifyAdjustment, GetIcmIntent},
    {269, SetMatchingMode, VerifyAdjustment, GetMatchingMode},
};

}  // namespace

const StatusHandlerRows kApiColourStatusHandlers = kHandlers;
