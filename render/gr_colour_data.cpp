// Colour-data file names of the job header: a colour device is told which
// colour-matching data to use for each kind of object, chosen from the model
// code and the colour-matching setting, or the profile of a user entry.
#include <cstdio>
#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/settings/settings.h"
#include "render/gr_script.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kFirstUserEntry = 200;
constexpr DWORD kLastUserEntry = 215;
constexpr DWORD kProfileCch = 522;

// One row of the colour-data file table: the data files of a model are named by
// the base, a class character and ".qcm". Models with H data take it for 32 (and
// for 36 when h36 is set); models with B data take it for 37; others take the
// default class for those values. A model with a single data file names it.
struct ColourDataRow {
    uint64_t modelCode;
    const char* base;  // seven characters
    bool h, h36, b;
    const char* single;
};

// Model codes of the colour models this driver ships data for; every other model
// uses the default row.
constexpr ColourDataRow kRows[] = {
    {148, "QCM148C", true, false, false, nullptr},
    {149, "QCM149C", true, true, true, nullptr},
    {150, nullptr, false, false, false, "Mekor.dat"},
};
constexpr ColourDataRow kDefaultRow = {0, "QCMDEFC", false, false, false, nullptr};

const ColourDataRow& RowOf(uint64_t modelCode) {
    for (const ColourDataRow& row : kRows)
        if (row.modelCode == modelCode) return row;
    return kDefaultRow;
}

char ClassCharacter(const ColourDataRow& row, DWORD matching) {
    switch (matching) {
        case 2: return '2';
        case 6: return '3';
        case 32: return row.h ? 'H' : '1';
        case 36: return row.h36 ? 'H' : '1';
        case 37: return row.b ? 'B' : '1';
        default: return '1';
    }
}

// The profile path of the user entry that the colour-matching module made current.
void UserEntryProfile(SettingsContext* ctx, char letter, const BYTE* node, GrTextSink* sink) {
    StgBroadcastCommand(ctx, WORD(static_cast<unsigned char>(letter)));
    ControlRecord* control = ExtFindCmmProfileOption(ctx);
    ItemDescriptor* item = control ? StgFindItemByKey(ctx, WORD(control->symbolKey)) : nullptr;
    if (!item || !StgIsTextValueType(STG_TYPE_VALUE(item->typeWord)) ||
        STG_TYPE_LENGTH(item->typeWord) + 1 > kProfileCch)
        return;
    WCHAR path[kProfileCch] = {};
    if (!StgReadItemText(ctx, item, path) || !path[0]) return;
    char ansi[kGrTextMax + 1];
    CmnWideToAnsi(ansi, path, int(sizeof ansi));
    GrAppendAffixedOutside(node, ansi, kGrTextMax, sink);
}

}  // namespace

LPCSTR GrColourDataFileName(uint64_t modelCode, DWORD matching, char out[16]) {
    const ColourDataRow& row = RowOf(modelCode);
    if (row.single) {
        snprintf(out, 16, "%s", row.single);
    } else {
        snprintf(out, 16, "%s%c.qcm", row.base, ClassCharacter(row, matching));
    }
    return out;
}

// The matching values are the stored values (a user entry is stored as 200 + its
// number), not the value codes a model names them by.
DWORD GrColourMatchingValue(SettingsContext* ctx, int objectClass, char* letter) {
    if (StgGetItemValue(ctx, QDV_qdmAdjustMode, nullptr) == 1) {
        const WORD item = objectClass == 0 ? QDV_wdmColorMatchingText : objectClass <= 2 ? QDV_wdmColorMatchingLine : QDV_wdmColorMatchingImage;
        *letter = objectClass == 0 ? 's' : objectClass <= 2 ? 't' : 'u';
        return DWORD(StgGetItemValue(ctx, item, nullptr));
    }
    *letter = 'r';
    const auto matching = DWORD(StgGetItemValue(ctx, QDV_qdmColorMatchingMode, nullptr));
    if (matching < 128 || matching > 131) return matching;
    if (matching == 129 || objectClass == 3) return 2;
    if (matching == 128 || matching == 130) {
        if (objectClass == 1 || objectClass == 2) return 1;
        if (objectClass == 0) return 6;
    }
    return 0;
}

int GrColourFileByMatching(uint64_t, const BYTE* node, GrTextSink* sink, SettingsContext* ctx) {
    if (StgGetItemValue(ctx, QDV_qdmMachineTypeColor, nullptr) == 0) return 1;
    char letter = 'r';
    const DWORD matching = GrColourMatchingValue(ctx, WORD(MdlNodeVariant(node)), &letter);
    if (matching == 0) return 1;
    if (matching >= kFirstUserEntry && matching <= kLastUserEntry) {
        UserEntryProfile(ctx, letter, node, sink);
        return 1;
    }
    LPCWSTR folder = CmnGetDriverDir(ctx);
    if (!folder || !ctx->modelRecord) return 1;
    char ansi[kGrTextMax + 1];
    CmnWideToAnsi(ansi, folder, int(sizeof ansi));
    char name[16];
    GrColourDataFileName(ctx->modelRecord->modelCode, matching, name);
    GrAppendPrefix(node, sink);
    GrSinkAppendOutside(sink, ansi, kGrTextMax);
    GrSinkAppendText(sink, name);
    GrAppendSuffix(node, sink);
    return 1;
}

int GrFmtColourData(SettingsContext* ctx, const ItemDescriptor* item, uint64_t value, const BYTE* node,
                    GrTextSink* sink) {
    if (item->textKind != 102) return 0;
    return GrColourFileByMatching(value, node, sink, ctx);
}
