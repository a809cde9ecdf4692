// The remaining finishing and output statuses of the driver API: fold (51) and the
// folding unit (79), index rotation (62), the margin group of the image shift margin
// (edge corner 68, margin overlap 69, crop marks 70, creep margin 71), the manual
// tray's orientation (58), the on/off outputs (45, 48, 49, 72, 73, 74, 268), and a
// read-only report of one tray (63).
#include "settingsapi/api_status_internal.h"

#include "settingsapi/api_caps_internal.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

// Value the media type item must hold for SetIndexRotation to accept a record. Even a record that
// turns the rotation off (value 0) is refused under other media.
constexpr DWORD kIndexMedia = 272;
// Stands for "off" in the type field of a folding record only. SetFolding never stores it in the
// type item, and GetFolding puts it in place of the stored type while folding is off.
constexpr DWORD kFoldingOff = 255;
constexpr long kCapsPrinterSide = 280;
constexpr DWORD kPageSeparationFlag = 0x200;

DWORD Second(const void* record) { return U32(record, 8); }

// ---- On/off outputs whose record is one value of their item ----

struct SimpleStatus {
    DWORD id;
    WORD item;
};
// Each id here also needs its row in kHandlers. An id routed to the simple handlers without an
// entry here gets item 0, and all three then return -1.
constexpr SimpleStatus kSimple[] = {{45, 383}, {48, 193}, {49, 174}, {72, 393}, {74, 394}, {268, QDV_qdmExtOutputprinterSide},
                                    {73, QDV_qdmFunc2SelectPageSeparation}, {69, QDV_qdmFuncSelectMarginOverlap}};

WORD SimpleItem(DWORD id) {
    for (const SimpleStatus& s : kSimple) {
        if (s.id == id) return s.item;
    }
    return 0;
}

// The margin group needs the switch of the image shift margin, shown.
bool MarginShown(SettingsContext* ctx) {
    // A model without the switch item's node counts as not shown. With a node, only the answer 1
    // means hidden; any other result lets the margin group through.
    const BYTE* node = ApiFindItemNode(ApiFindSwitchItem(18, nullptr), ctx);
    return node && MdlIsOptionHidden(node, 0, ctx) != 1;
}

// The page separation is offered by the function flags of the model INI, read anew.
bool PageSeparationOffered(SettingsContext* ctx) { return ApiHasFuncFlags(ctx, kPageSeparationFlag) != 0; }

LONG SetSimple(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD item = SimpleItem(id);
    const DWORD value = Value(record);
    if (!item) return -1;
    // The printer side is settable only where capability 280 answers. GetSimple makes the same
    // test, so set and get agree on whether the status exists.
    if (id == 268 && !CapsAnswers(ctx, kCapsPrinterSide)) return -1;
    if (id == 69 && !MarginShown(ctx)) return -1;
    // Page separation does not go through Allowed: the model's function flag decides whether it is
    // offered, and the range is checked by hand, so 0 and 1 pass and 2 is refused.
    if (id == 73) {
        if (!PageSeparationOffered(ctx) || value > 1) return -1;
    } else if (!Allowed(ctx, item, value)) {
        return -1;
    }
    // Setting the overlap turns on the image shift margin it belongs to, even when the overlap
    // value is 0. This comes after all the checks, so a refused record changes no item.
    if (id == 69) Put(ctx, QDV_qdmFuncSelectMargin, 1);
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
    // These two tests come before the look at the record, so a call without a record, which only
    // asks for the size, also fails when the status is not offered.
    if (id == 268 && !CapsAnswers(ctx, kCapsPrinterSide)) return -1;
    if (id == 73 && !PageSeparationOffered(ctx)) return -1;
    if (record) PutU32(record, 4, DWORD(Item(ctx, item)));
    return kRecordSize;
}

// ---- Fold (51) ----

LONG SetFold(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    // The type counts only while the switch is non-zero. A record that switches folding off is not
    // checked for its type, and the stored type stays for the next time.
    const DWORD on = U32(record, kSwitchOffset), type = Value(record);
    if (on != 0) {
        // The short circuit matters: the type is tried together with the fold function only once
        // it is allowed for its item. Both tests must pass before anything is stored.
        if (!Allowed(ctx, QDV_qdmFoldType, type) || !ApiTryFunctionValue(ctx, 51, QDV_qdmFuncSelectFold, QDV_qdmFoldType, type)) return -1;
        Put(ctx, QDV_qdmFoldType, type);
    }
    Put(ctx, QDV_qdmFuncSelectFold, on);
    return 1;
}

LONG GetFold(SettingsContext* ctx, DWORD, void* record, DWORD) {
    return PutSwitched(record, Item(ctx, QDV_qdmFoldType), Item(ctx, QDV_qdmFuncSelectFold));
}

// ---- Orientation of the manual tray (58) ----

LONG SetManualTray(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD on = Value(record), orientation = Second(record);
    // A non-zero first value is checked as a value of its own item, not just as a flag. Zero skips
    // both checks and leaves the stored orientation untouched.
    if (on != 0) {
        if (!Allowed(ctx, QDV_qdmExtOutput2OrientationManualTray, on) || !Allowed(ctx, QDV_qdmOrientationManualTray, orientation))
            return -1;
        Put(ctx, QDV_qdmOrientationManualTray, orientation);
    }
    Put(ctx, QDV_qdmExtOutput2OrientationManualTray, on);
    return 1;
}

LONG VerifyManualTray(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD on = Value(record);
    if (on != Item(ctx, QDV_qdmExtOutput2OrientationManualTray)) return -1;
    // With the first value 0 the orientation is not compared, because SetManualTray ignored it in
    // that case and the item may hold an older one.
    return on == 0 || Second(record) == Item(ctx, QDV_qdmOrientationManualTray) ? 1 : -1;
}

LONG GetManualTray(SettingsContext* ctx, DWORD, void* record, DWORD) {
    return PutPair(record, Item(ctx, QDV_qdmExtOutput2OrientationManualTray), Item(ctx, QDV_qdmOrientationManualTray));
}

// ---- Index rotation (62) ----

LONG SetIndexRotation(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD value = Value(record);
    if (value > 2) return -1;
    if (Item(ctx, QDV_qdmMediaType) != kIndexMedia) {
        // Only this refusal sets the media type error; a value above 2 has already returned -1
        // without it.
        ApiSetLastError(ctx, API_ERROR_MEDIA_TYPE);
        return -1;
    }
    // One record value is spread over two items: 0 stores rotation 0 and shift 0, 1 stores 1 and
    // 0, 2 stores 1 and 1. IndexRotation joins them again, so a change to this coding must be made
    // in both and in VerifyIndexRotation.
    Put(ctx, QDV_qdmExtOutputIndexRotation, value >= 1 ? 1 : 0);
    Put(ctx, QDV_qdmExtOutputShiftPrint, value == 2 ? 1 : 0);
    return 1;
}

DWORD IndexRotation(SettingsContext* ctx) {
    // The shift item is looked at only when rotation is on, since value 2 means both together.
    if (Item(ctx, QDV_qdmExtOutputIndexRotation) == 0) return 0;
    return Item(ctx, QDV_qdmExtOutputShiftPrint) == 0 ? 1 : 2;
}

LONG VerifyIndexRotation(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD value = Value(record);
    if (value > 2) return 1;
    const bool rotation = Item(ctx, QDV_qdmExtOutputIndexRotation) != 0, shift = Item(ctx, QDV_qdmExtOutputShiftPrint) != 0;
    const bool matches = value == 0 ? !rotation && !shift : value == 1 ? rotation && !shift : rotation && shift;
    return matches ? 1 : -1;
}

LONG GetIndexRotation(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (record) PutU32(record, 4, IndexRotation(ctx));
    return kRecordSize;
}

// ---- Edge corner (68), crop marks (70), creep margin (71) ----

LONG SetEdgeCorner(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    // The margin switch must be shown even for a record that turns the edge corner off.
    if (!MarginShown(ctx)) return -1;
    const DWORD on = U32(record, kSwitchOffset), position = Value(record);
    if (on != 0) {
        if (!Allowed(ctx, QDV_qdmCornerPosi, position)) return -1;
        // Only switching the corner on also switches the image shift margin on. Switching it off
        // leaves the margin and the stored position as they are, as other settings of the group
        // may still use the margin.
        Put(ctx, QDV_qdmFuncSelectMargin, 1);
        Put(ctx, QDV_qdmCornerPosi, position);
    }
    Put(ctx, QDV_qdmFunc2SelectEdgeCorner, on);
    return 1;
}

LONG VerifyEdgeCorner(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (U32(record, kSwitchOffset) == 0) return 1;
    return Item(ctx, QDV_qdmFunc2SelectEdgeCorner) != 0 && Value(record) == Item(ctx, QDV_qdmCornerPosi) ? 1 : -1;
}

LONG GetEdgeCorner(SettingsContext* ctx, DWORD, void* record, DWORD) {
    return PutSwitched(record, Item(ctx, QDV_qdmCornerPosi), Item(ctx, QDV_qdmFunc2SelectEdgeCorner));
}

LONG SetCrops(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (!MarginShown(ctx)) return -1;
    const DWORD crops = Value(record), first = Second(record);
    if (!Allowed(ctx, QDV_qdmFuncSelectCrops, crops)) return -1;
    // The second value belongs to crops value 1 alone. For other values it is neither checked nor
    // stored, and VerifyCrops does not compare it.
    if (crops == 1 && !Allowed(ctx, QDV_qdmFuncSelectCropsFirst, first)) return -1;
    Put(ctx, QDV_qdmFuncSelectCrops, crops);
    if (crops == 1) Put(ctx, QDV_qdmFuncSelectCropsFirst, first);
    // Unlike the edge corner, this turns the margin on for every accepted record, including one
    // with crops 0.
    Put(ctx, QDV_qdmFuncSelectMargin, 1);
    return 1;
}

LONG VerifyCrops(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD crops = Value(record);
    if (crops != Item(ctx, QDV_qdmFuncSelectCrops)) return -1;
    return crops != 1 || Second(record) == Item(ctx, QDV_qdmFuncSelectCropsFirst) ? 1 : -1;
}

LONG GetCrops(SettingsContext* ctx, DWORD, void* record, DWORD) {
    return PutPair(record, Item(ctx, QDV_qdmFuncSelectCrops), Item(ctx, QDV_qdmFuncSelectCropsFirst));
}

LONG SetCreepMargin(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (!MarginShown(ctx)) return -1;
    // The record holds tenths of a millimetre and the items hold device units, so the conversion
    // must come before Allowed, whose limits apply to the stored values. At 1200 units to the
    // inch, 1 mm (10 in the record) is about 47 units.
    const DWORD inside = TenthMmToDots(Value(record)), outside = TenthMmToDots(Second(record));
    // Both lengths are checked before either is stored, so a bad outside value cannot leave a new
    // inside value behind.
    if (!Allowed(ctx, QDV_qdmCreepMarginInside, inside) || !Allowed(ctx, QDV_qdmCreepMarginOutside, outside)) return -1;
    Put(ctx, QDV_qdmCreepMarginInside, inside);
    Put(ctx, QDV_qdmCreepMarginOutside, outside);
    Put(ctx, QDV_qdmFuncSelectMargin, 1);
    return 1;
}

// A length that does not come back from 1200-dpi units as it was given is refused here.
LONG VerifyCreepMargin(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    return DotsToTenthMm(Item(ctx, QDV_qdmCreepMarginInside)) == Value(record) &&
                   DotsToTenthMm(Item(ctx, QDV_qdmCreepMarginOutside)) == Second(record)
               ? 1
               : -1;
}

LONG GetCreepMargin(SettingsContext* ctx, DWORD, void* record, DWORD) {
    // While the margin is off both lengths are reported as 0, although the items keep their values
    // and show again once it is switched on.
    const bool on = Item(ctx, QDV_qdmFuncSelectMargin) != 0;
    return PutPair(record, on ? DotsToTenthMm(Item(ctx, QDV_qdmCreepMarginInside)) : 0,
                   on ? DotsToTenthMm(Item(ctx, QDV_qdmCreepMarginOutside)) : 0);
}

// ---- Folding unit (79) ----

// The sub-type item of folding types 5, 6 and 7, else 0.
WORD FoldingSubItem(DWORD type) { return type >= 5 && type <= 7 ? WORD(QDV_qdmFoldingLongFanType + (type - 5)) : 0; }

LONG SetFolding(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD type = Value(record), sub = Second(record), flags = U32(record, 12);
    // Switching off returns before any check and clears just the switch; type, sub-type, punch and
    // corner stay stored.
    if (type == kFoldingOff) {
        Put(ctx, QDV_qdmFunc2SelectFolding, 0);
        return 1;
    }
    // Bit 0 of the flags is punch and bit 1 is corner: flags 3 give 1 and 1, flags 2 give 0 and 1.
    // Higher bits are ignored.
    const DWORD punch = flags & 1, corner = (flags >> 1) & 1;
    // Types 5 to 7 map onto three consecutive item ids, so type 6 uses the one after
    // QDV_qdmFoldingLongFanType. For other types this is 0, and the sub-type in the record is
    // neither checked nor stored.
    const WORD subItem = FoldingSubItem(type);
    if (!Allowed(ctx, QDV_qdmFunc2SelectFolding, 1) || !Allowed(ctx, QDV_qdmFunc2SelectFoldingPunch, punch) ||
        !Allowed(ctx, QDV_qdmFunc2SelectFoldingCorner, corner) || !Allowed(ctx, QDV_qdmFoldingType, type) ||
        (subItem && !Allowed(ctx, subItem, sub)))
        return -1;
    Put(ctx, QDV_qdmFunc2SelectFolding, 1);
    Put(ctx, QDV_qdmFunc2SelectFoldingPunch, punch);
    Put(ctx, QDV_qdmFunc2SelectFoldingCorner, corner);
    Put(ctx, QDV_qdmFoldingType, type);
    if (subItem) Put(ctx, subItem, sub);
    return 1;
}

LONG VerifyFolding(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    if (!ApiFindSwitchItem(long(id), nullptr)) return -1;
    return Value(record) == kFoldingOff || Item(ctx, QDV_qdmFunc2SelectFolding) != 0 ? 1 : -1;
}

LONG GetFolding(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kRecordSize;
    const DWORD type = DWORD(Item(ctx, QDV_qdmFoldingType));
    const WORD subItem = FoldingSubItem(type);
    PutU32(record, 4, Item(ctx, QDV_qdmFunc2SelectFolding) != 0 ? type : kFoldingOff);
    // The sub-type follows the stored type, not the reported one: with type 6 stored and folding
    // off, the record shows 255 here beside the sub-type of type 6.
    PutU32(record, 8, subItem ? DWORD(Item(ctx, subItem)) : 0);
    // Packs the bits as SetFolding unpacks them: punch and corner both 1 give 3.
    PutU32(record, 12, (Item(ctx, QDV_qdmFunc2SelectFoldingPunch) == 1 ? 1u : 0u) | (Item(ctx, QDV_qdmFunc2SelectFoldingCorner) == 1 ? 2u : 0u));
    return kRecordSize;
}

// ---- Tray report (63) ----

constexpr LONG kTrayRecordSize = 56;
constexpr DWORD kManualTray = 4;
// An index into the status 63 tray table, not a tray number.
constexpr int kMultiPurposeEntry = 28;
constexpr SHORT kMultiPurposeOption = 8;
// Item ids are one of these bases plus the table index. The bases lie 32 apart, so the index must
// stay below 32: orientation entry 32 would be 10175, the first paper item. Entry 28 uses paper
// 10203, orientation 10171, media 10235 and lock 10267.
constexpr WORD kFirstPaper = 10175, kFirstOrientation = 10143, kFirstMedia = 10207, kFirstLock = 10239;

// Whether the trays of capability 2 (its handler asked directly) hold the tray; false
// also when the list cannot be had.
bool TrayAvailable(SettingsContext* ctx, DWORD tray) {
    // The first call, without a buffer, yields the number of trays, and the second fills the list.
    // Zero or a negative answer ends the search.
    const LONG n = ApiCapsAsk(ctx, 2, nullptr);
    if (n <= 0) return false;
    ApiCapsWork<LONG> trays(n);
    if (!trays) return false;
    const LONG filled = ApiCapsAsk(ctx, 2, trays.get());
    // The second answer may differ from the first, so the loop is bounded by both: it reads
    // neither past the buffer nor past what was filled, and a negative answer skips it.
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
    // Rows marked 3 apply to both platforms; otherwise the row must carry 1 on Windows 9x or 2
    // elsewhere.
    const int16_t platform = CmnIsWin9x() ? 1 : 2;
    bool filled[2] = {false, false};
    // A row with key1 0 ends the table. The walk also stops once both blocks are filled, and does
    // not start when neither table exists.
    for (; row && row->key1 && !(filled[0] && filled[1]); ++row) {
        if (DWORD(row->key1) != tray || (row->platform != 3 && row->platform != platform)) continue;
        const int block = row->key2 == 1 ? 0 : 1;
        if (filled[block]) continue;
        filled[block] = true;
        const int32_t limits[4] = {row->metricLength[0], row->metricLength[1], row->metricWidth[0], row->metricWidth[1]};
        // Each block takes four 4-byte values: block 0 starts at 24, and the last value of block 1
        // lies at 24 + 16 + 12 = 52, which ends exactly at the 56 bytes of the record.
        for (int i = 0; i < 4; ++i)
            PutU32(record, 24 + 16 * DWORD(block) + 4 * DWORD(i), StgItemToUserUnits(ctx, 0, limits[i]));
    }
}

LONG GetTrayInfo(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!record) return kTrayRecordSize;
    PutU32(record, 0, version);
    // The record is input as well as output: the caller names the tray in it, so it must be read
    // before the rest is filled.
    const DWORD tray = Value(record);
    if (!TrayAvailable(ctx, tray)) {
        ApiSetLastError(ctx, API_ERROR_REFUSED);
        return -1;
    }
    // Clearing starts at 8 to keep the version and the tray number. Fields for which no table
    // entry or limit row is found therefore read 0.
    memset(static_cast<BYTE*>(record) + 8, 0, kTrayRecordSize - 8);
    int count = 0;
    const DWORD* trays = ApiGetStatus63Table(&count);
    // A later entry of the tray overwrites an earlier one: the multi-purpose tray's,
    // while its condition allows it, the manual tray's.
    const bool multiPurposeOff = MdlEvalItemCondition(QDV_dmDefaultSource, kMultiPurposeOption, ctx) != 0;
    for (int i = 0; trays && i < count; ++i) {
        // The index i, not the tray number, selects the items below, so several entries may name
        // the same tray.
        if (trays[i] != tray || (tray == kManualTray && i == kMultiPurposeEntry && multiPurposeOff)) continue;
        PutU32(record, 8, DWORD(Item(ctx, WORD(kFirstPaper + i))));
        PutU32(record, 12, DWORD(Item(ctx, WORD(kFirstOrientation + i))));
        PutU32(record, 16, DWORD(Item(ctx, WORD(kFirstMedia + i))));
        PutU32(record, 20, DWORD(Item(ctx, WORD(kFirstLock + i))));
    }
    PutTrayLimits(ctx, record, tray);
    return kTrayRecordSize;
}

// Status 63 has neither a set nor a verify handler, as it only reports. Fold leaves its
// verification to the shared switch check instead of one of its own.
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

const StatusHandlerRows kApiOutputStatusHandlers = kHandlers;
