// Build switches of this build of the library and the static tables other parts read.
#include "common/settings/settings_internal.h"

namespace {

// A test's value of a build feature: -1 the build's own, else 0 or 1.
int g_featureOverride[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

void StgSetBuildFeatureForTest(WORD feature, int on) {
    if (feature < 16) g_featureOverride[feature] = on < 0 ? -1 : on ? 1 : 0;
}

// Features 0-5 (job control, further API ids, administrator locks, background and
// UI-control plug-ins, custom media) are on in this build; the context is not read.
BOOL StgIsFeatureOn(SettingsContext*, WORD feature, DWORD) {
    if (feature < 16 && g_featureOverride[feature] >= 0) return g_featureOverride[feature] ? TRUE : FALSE;
    const BuildFeatureRow* rows = TblBuildFeatures();
    const int count = TblBuildFeatureCount();
    for (int i = 0; i < count; ++i) {
        if (rows[i].feature == feature) return rows[i].on ? TRUE : FALSE;
    }
    return FALSE;
}

namespace {

// The global feature bits: bit n is bit (n mod 32) of word (n div 32). Only bit 7 (the
// bidirectional component) is on in this build; only tests put others in place.
constexpr DWORD kGlobalFeatureBits[4] = {0x80, 0, 0, 0};
DWORD g_globalFeatureBits[4] = {0x80, 0, 0, 0};

}  // namespace

BOOL StgIsGlobalFeatureOn(DWORD bit) {
    if (bit >= 128) return FALSE;
    return (g_globalFeatureBits[bit / 32] >> (bit % 32)) & 1 ? TRUE : FALSE;
}

void StgSetGlobalFeatureBitsForTest(const DWORD* bits) {
    for (int i = 0; i < 4; ++i) g_globalFeatureBits[i] = bits ? bits[i] : kGlobalFeatureBits[i];
}

BOOL StgHasModelFeature(SettingsContext* ctx, DWORD bits) {
    return (ctx && ctx->state && (ctx->state->modelFeatureMask & bits)) ? TRUE : FALSE;
}

BOOL StgConstFalse(void) { return FALSE; }

BOOL StgConstTrue(void) { return TRUE; }

const LanguageRow* StgGetLanguageTable(void) { return TblLanguages(); }

const ResolutionEntry* StgGetResolutionTable(void) { return TblResolutions(); }
const AllowedValuesRecord* StgGetAllowedValuesTable(void) { return TblAllowedValues(); }
const CustomMediaSlot* StgGetCustomMediaSlotTable(void) { return TblCustomMediaSlots(); }
const int32_t* StgGetAutoPaperList(void) { return TblAutoPaperList(); }
const ItemGroupLink* StgGetItemGroupLinkTable(void) { return TblItemGroupLinks(); }
int StgGetItemGroupLinkCount(void) { return TblItemGroupLinkCount(); }

namespace {

bool Lists(const AllowedValuesRecord* record, LONG value) {
    for (int32_t i = 0; record && record->values && i < record->count; ++i) {
        if (record->values[i] == value) return true;
    }
    return false;
}

}  // namespace

namespace {

// The records before the one that ends the table.
int AllowedRecordCount() {
    int n = 0;
    for (const AllowedValuesRecord* r = TblAllowedValues(); r && r->item != 0; ++r) ++n;
    return n;
}

}  // namespace

// The records are indexed once per process for the ids of the settings below 2048.
BOOL StgIsValueAllowed(int16_t itemId, LONG value) {
    const AllowedValuesRecord* table = TblAllowedValues();
    static const stg::FirstRowIndex<2048> index(AllowedRecordCount(), [table](int i) { return table[i].item; });
    const int row = index.Find(itemId);
    if (row != -2) return row >= 0 && Lists(&table[row], value) ? TRUE : FALSE;
    for (const AllowedValuesRecord* r = table; r && r->item != 0; ++r) {
        if (r->item == itemId) return Lists(r, value) ? TRUE : FALSE;
    }
    return FALSE;
}

const AllowedValuesRecord* StgGetAllowedValuesAt(WORD index) {
    if (index >= 13 || int(index) >= TblItemClassListCount()) return nullptr;
    return &TblItemClassLists()[index];
}

BOOL StgIsValueAllowedAt(WORD index, LONG value) { return Lists(StgGetAllowedValuesAt(index), value) ? TRUE : FALSE; }
