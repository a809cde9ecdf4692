// The remaining finishing and output statuses of the driver API: fold (51) and the
// folding unit (79), index rotation (62), the margin group of the image shift margin
// (edge corner 68, margin overlap 69, crop marks 70, creep margin 71), the manual
// tray's orientation (58), the on/off outputs (45, 48, 49, 72, 73, 74, 268), and a
// read-only report of one tray (63).
#include "settingsapi/api_status_internal.h"

#include "settingsapi/api_caps_internal.h"

namespace {

using namespace apistatus;

enum : WORD {
    kDefaultSource = 13,
    kMediaType = 54,
    kSelectMargin = 67,
    kSelectFold = 78,
    kMarginOverlap = 80,
    kCrops = 81,
    kCropsFirst = 82,
    kShiftPrint = 195,
    kPrinterSide = 196,
    kIndexRotation = 197,
    kManualTrayOrientation = 386,
    kOrientationManualTray = 403,
    kFoldType = 511,
    kEdgeCorner = 537,
    kPageSeparation = 539,
    kSelectFolding = 543,
    kFoldingPunch = 544,
    kFoldingCorner = 545,
    kCornerPosition = 690,
    kCreepInside = 691,
    kCreepOutside = 692,
    kFoldingType = 693,
    kFoldingLongFan = 694,
};

constexpr DWORD kIndexMedia = 272;
constexpr DWORD kFoldingOff = 255;
constexpr long kCapsPrinterSide = 280;
constexpr DWORD kPageSeparationFlag = 0x200;

DWORD Value(const void* record) { return U32(record, 4); }
DWORD Second(const void* record) { return U32(record, 8); }

// ---- On/off outputs whose record is one value of their item ----

struct SimpleStatus {
    DWORD id;
    WORD item;
};
constexpr SimpleStatus kSimple[] = {{45, 383}, {48, 193}, {49, 174}, {72, 393}, {74, 394}, {268, kPrinterSide},
                                    {73, kPageSeparation}, {69, kMarginOverlap}};

WORD SimpleItem(DWORD id) {
    for (const SimpleStatus& s : kSimple) {
        if (s.id == id) return s.item;
    }
    return 0;
}

// The margin group needs the switch of the image shift margin, shown.
bool MarginShown(SettingsContext* ctx) {
    const BYTE* node = ApiFindItemNode(ApiFindSwitchItem(18, nullptr), ctx);
    return node && MdlIsOptionHidden(node, 0, ctx) != 1;
}

// The page separation is offered by the function flags of the model INI, read anew.
bool PageSeparationOffered(SettingsContext* ctx) { return ApiHasFuncFlags(ctx, kPageSeparationFlag) != 0; }

LONG SetSimple(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD item = SimpleItem(id);
    const DWORD value = Value(record);
    if (!item) return -1;
    if (id == 268 && !CapsAnswers(ctx, kCapsPrinterSide)) return -1;
    if (id == 69 && !MarginShown(ctx)) return -1;
    if (id == 73) {
        if (!PageSeparationOffered(ctx) || value > 1) return -1;
    } else if (!Allowed(ctx, item, value)) {
        return -1;
    }
    if (id == 69) Put(ctx, kSelectMargin, 1);
    Put(ctx, item, value);
    return 1;
}

LONG VerifySimple(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD item = SimpleItem(id);
    return item && Value(record) == Item(ctx, item) ? 1 : -1;
}

LONG GetSimple(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    const WORD item = SimpleItem(id);
    if (!item) return -1;
    if (id == 268 && !CapsAnswers(ctx, kCapsPrinterSide)) return -1;
    if (id == 73 && !PageSeparationOffered(ctx)) return -1;
    if (record) PutU32(record, 4, DWORD(Item(ctx, item)));
    return kRecordSize;
}

// ---- Fold (51) ----

LONG SetFold(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD on = U32(record, kSwitchOffset), type = Value(record);
    if (on != 0) {
        if (!Allowed(ctx, kFoldType, type) || !ApiTryFunctionValue(ctx, 51, kSelectFold, kFoldType, type)) return -1;
        Put(ctx, kFoldType, type);
    }
    Put(ctx, kSelectFold, on);
    return 1;
}

LONG GetFold(SettingsContext* ctx, DWORD, void* record, DWORD) {
    return PutSwitched(record, Item(ctx, kFoldType), Item(ctx, kSelectFold));
}

// ---- Orientation of the manual tray (58) ----

LONG SetManualTray(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD on = Value(record), orientation = Second(record);
    if (on != 0) {
        if (!Allowed(ctx, kManualTrayOrientation, on) || !Allowed(ctx, kOrientationManualTray, orientation))
            return -1;
        Put(ctx, kOrientationManualTray, orientation);
    }
    Put(ctx, kManualTrayOrientation, on);
    return 1;
}

LONG VerifyManualTray(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD on = Value(record);
    if (on != Item(ctx, kManualTrayOrientation)) return -1;
    return on == 0 || Second(record) == Item(ctx, kOrientationManualTray) ? 1 : -1;
}

LONG GetManualTray(SettingsContext* ctx, DWORD, void* record, DWORD) {
    return PutPair(record, Item(ctx, kManualTrayOrientation), Item(ctx, kOrientationManualTray));
}

// ---- Index rotation (62) ----

LONG SetIndexRotation(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD value = Value(record);
    if (value > 2) return -1;
    if (Item(ctx, kMediaType) != kIndexMedia) {
        ApiSetLastError(ctx, API_ERROR_MEDIA_TYPE);
        return -1;
    }
    Put(ctx, kIndexRotation, value >= 1 ? 1 : 0);
    Put(ctx, kShiftPrint, value == 2 ? 1 : 0);
    return 1;
}

DWORD IndexRotation(SettingsContext* ctx) {
    if (Item(ctx, kIndexRotation) == 0) return 0;
    return Item(ctx, kShiftPrint) == 0 ? 1 : 2;
}

LONG VerifyIndexRotation(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD value = Value(record);
    if (value > 2) return 1;
    const bool rotation = Item(ctx, kIndexRotation) != 0, shift = Item(ctx, kShiftPrint) != 0;
    const bool matches = value == 0 ? !rotation && !shift : value == 1 ? rotation && !shift : rotation && shift;
    return matches ? 1 : -1;
}

LONG GetIndexRotation(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (record) PutU32(record, 4, IndexRotation(ctx));
    return kRecordSize;
}

// ---- Edge corner (68), crop marks (70), creep margin (71) ----

LONG SetEdgeCorner(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (!MarginShown(ctx)) return -1;
    const DWORD on = U32(record, kSwitchOffset), position = Value(record);
    if (on != 0) {
        if (!Allowed(ctx, kCornerPosition, position)) return -1;
        Put(ctx, kSelectMargin, 1);
        Put(ctx, kCornerPosition, position);
    }
    Put(ctx, kEdgeCorner, on);
    return 1;
}

LONG VerifyEdgeCorner(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (U32(record, kSwitchOffset) == 0) return 1;
    return Item(ctx, kEdgeCorner) != 0 && Value(record) == Item(ctx, kCornerPosition) ? 1 : -1;
}

LONG GetEdgeCorner(SettingsContext* ctx, DWORD, void* record, DWORD) {
    return PutSwitched(record, Item(ctx, kCornerPosition), Item(ctx, kEdgeCorner));
}

LONG SetCrops(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (!MarginShown(ctx)) return -1;
    const DWORD crops = Value(record), first = Second(record);
    if (!Allowed(ctx, kCrops, crops)) return -1;
    if (crops == 1 && !Allowed(ctx, kCropsFirst, first)) return -1;
    Put(ctx, kCrops, crops);
    if (crops == 1) Put(ctx, kCropsFirst, first);
    Put(ctx, kSelectMargin, 1);
    return 1;
}

LONG VerifyCrops(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD crops = Value(record);
    if (crops != Item(ctx, kCrops)) return -1;
    return crops != 1 || Second(record) == Item(ctx, kCropsFirst) ? 1 : -1;
}

LONG GetCrops(SettingsContext* ctx, DWORD, void* record, DWORD) {
    return PutPair(record, Item(ctx, kCrops), Item(ctx, kCropsFirst));
}

LONG SetCreepMargin(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (!MarginShown(ctx)) return -1;
    const DWORD inside = TenthMmToDots(Value(record)), outside = TenthMmToDots(Second(record));
    if (!Allowed(ctx, kCreepInside, inside) || !Allowed(ctx, kCreepOutside, outside)) return -1;
    Put(ctx, kCreepInside, inside);
    Put(ctx, kCreepOutside, outside);
    Put(ctx, kSelectMargin, 1);
    return 1;
}

// A length that does not come back from 1200-dpi units as it was given is refused here.
LONG VerifyCreepMargin(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    return DotsToTenthMm(Item(ctx, kCreepInside)) == Value(record) &&
                   DotsToTenthMm(Item(ctx, kCreepOutside)) == Second(record)
               ? 1
               : -1;
}

LONG GetCreepMargin(SettingsContext* ctx, DWORD, void* record, DWORD) {
    const bool on = Item(ctx, kSelectMargin) != 0;
    return PutPair(record, on ? DotsToTenthMm(Item(ctx, kCreepInside)) : 0,
                   on ? DotsToTenthMm(Item(ctx, kCreepOutside)) : 0);
}

// ---- Folding unit (79) ----

// The sub-type item of folding types 5, 6 and 7, else 0.
WORD FoldingSubItem(DWORD type) { return type >= 5 && type <= 7 ? WORD(kFoldingLongFan + (type - 5)) : 0; }

LONG SetFolding(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD type = Value(record), sub = Second(record), flags = U32(record, 12);
    if (type == kFoldingOff) {
        Put(ctx, kSelectFolding, 0);
        return 1;
    }
    const DWORD punch = flags & 1, corner = (flags >> 1) & 1;
    const WORD subItem = FoldingSubItem(type);
    if (!Allowed(ctx, kSelectFolding, 1) || !Allowed(ctx, kFoldingPunch, punch) ||
        !Allowed(ctx, kFoldingCorner, corner) || !Allowed(ctx, kFoldingType, type) ||
        (subItem && !Allowed(ctx, subItem, sub)))
        return -1;
    Put(ctx, kSelectFolding, 1);
    Put(ctx, kFoldingPunch, punch);
    Put(ctx, kFoldingCorner, corner);
    Put(ctx, kFoldingType, type);
    if (subItem) Put(ctx, subItem, sub);
    return 1;
}

LONG VerifyFolding(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    if (!ApiFindSwitchItem(long(id), nullptr)) return -1;
    return Value(record) == kFoldingOff || Item(ctx, kSelectFolding) != 0 ? 1 : -1;
}

LONG GetFolding(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kRecordSize;
    const DWORD type = DWORD(Item(ctx, kFoldingType));
    const WORD subItem = FoldingSubItem(type);
    PutU32(record, 4, Item(ctx, kSelectFolding) != 0 ? type : kFoldingOff);
    PutU32(record, 8, subItem ? DWORD(Item(ctx, subItem)) : 0);
    PutU32(record, 12, (Item(ctx, kFoldingPunch) == 1 ? 1u : 0u) | (Item(ctx, kFoldingCorner) == 1 ? 2u : 0u));
    return kRecordSize;
}

// ---- Tray report (63) ----

constexpr LONG kTrayRecordSize = 56;
constexpr DWORD kManualTray = 4;
constexpr int kMultiPurposeEntry = 28;
constexpr SHORT kMultiPurposeOption = 8;
constexpr WORD kFirstPaper = 10175, kFirstOrientation = 10143, kFirstMedia = 10207, kFirstLock = 10239;

// Whether the trays of capability 2 (its handler asked directly) hold the tray; false
// also when the list cannot be had.
bool TrayAvailable(SettingsContext* ctx, DWORD tray) {
    const LONG n = ApiCapsAsk(ctx, 2, nullptr);
    if (n <= 0) return false;
    ApiCapsWork<LONG> trays(n);
    if (!trays) return false;
    const LONG filled = ApiCapsAsk(ctx, 2, trays.get());
    for (LONG i = 0; i < filled && i < n; ++i) {
        if (DWORD(trays.get()[i]) == tray) return true;
    }
    return false;
}

// The size limits of the tray in display units: the first row of feed direction 1 at
// 24-36, the first of another direction at 40-52.
void PutTrayLimits(SettingsContext* ctx, void* record, DWORD tray) {
    const PaperLimitRow* row = ExtGetModelPaperLimitTable(ctx);
    if (!row) row = StgGetDefaultPaperLimitTable();
    const int16_t platform = CmnIsWin9x() ? 1 : 2;
    bool filled[2] = {false, false};
    for (; row && row->key1 && !(filled[0] && filled[1]); ++row) {
        if (DWORD(row->key1) != tray || (row->platform != 3 && row->platform != platform)) continue;
        const int block = row->key2 == 1 ? 0 : 1;
        if (filled[block]) continue;
        filled[block] = true;
        const int32_t limits[4] = {row->metricLength[0], row->metricLength[1], row->metricWidth[0], row->metricWidth[1]};
        for (int i = 0; i < 4; ++i)
            PutU32(record, 24 + 16 * DWORD(block) + 4 * DWORD(i), StgItemToUserUnits(ctx, 0, limits[i]));
    }
}

LONG GetTrayInfo(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!record) return kTrayRecordSize;
    PutU32(record, 0, version);
    const DWORD tray = Value(record);
    if (!TrayAvailable(ctx, tray)) {
        ApiSetLastError(ctx, API_ERROR_REFUSED);
        return -1;
    }
    memset(static_cast<BYTE*>(record) + 8, 0, kTrayRecordSize - 8);
    int count = 0;
    const DWORD* trays = ApiGetStatus63Table(&count);
    // A later entry of the tray overwrites an earlier one: the multi-purpose tray's,
    // while its condition allows it, the manual tray's.
    const bool multiPurposeOff = MdlEvalItemCondition(kDefaultSource, kMultiPurposeOption, ctx) != 0;
    for (int i = 0; trays && i < count; ++i) {
        if (trays[i] != tray || (tray == kManualTray && i == kMultiPurposeEntry && multiPurposeOff)) continue;
        PutU32(record, 8, DWORD(Item(ctx, WORD(kFirstPaper + i))));
        PutU32(record, 12, DWORD(Item(ctx, WORD(kFirstOrientation + i))));
        PutU32(record, 16, DWORD(Item(ctx, WORD(kFirstMedia + i))));
        PutU32(record, 20, DWORD(Item(ctx, WORD(kFirstLock + i))));
    }
    PutTrayLimits(ctx, record, tray);
    return kTrayRecordSize;
}

constexpr StatusHandlerRow kHandlers[] = {
    {45, SetSimple, VerifySimple, GetSimple},
    {48, SetSimple, VerifySimple, GetSimple},
    {49, SetSimple, VerifySimple, GetSimple},
    {51, SetFold, ApiVerifySwitchState, GetFold},
    {58, SetManualTray, VerifyManualTray, GetManualTray},
    {62, SetIndexRotation, VerifyIndexRotation, GetIndexRotation},
    {63, nullptr, nullptr, GetTrayInfo},
    {68, SetEdgeCorner, VerifyEdgeCorner, GetEdgeCorner},
    {69, SetSimple, VerifySimple, GetSimple},
    {70, SetCrops, VerifyCrops, GetCrops},
    {71, SetCreepMargin, VerifyCreepMargin, GetCreepMargin},
    {72, SetSimple, VerifySimple, GetSimple},
    {73, SetSimple, VerifySimple, GetSimple},
    {74, SetSimple, VerifySimple, GetSimple},
    {79, SetFolding, VerifyFolding, GetFolding},
    {268, SetSimple, VerifySimple, GetSimple},
};

}  // namespace

const StatusHandlerRow* ApiOutputStatusHandlers(int* count) {
    if (count) *count = int(sizeof kHandlers / sizeof kHandlers[0]);
    return kHandlers;
}
