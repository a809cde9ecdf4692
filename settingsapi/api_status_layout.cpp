// The layout and finishing functions of the driver API that an outside program
// switches on and off: scaling (11), cover sheet (12), mark sheet (13), N-up (14),
// duplex (15), image shift margin (18), sort (19), staple (20) and punch (21). A
// function is on while its switch item is; the record's switch field (offset 28) asks
// for it on or off. Lengths in the records are tenths of a millimetre.
#include "settingsapi/api_status_internal.h"

#include "common/settings/dm_paper_items.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

// Without an answer to this capability the sort status neither tests nor stores its separation
// fields, and its get reports them as 0.
constexpr long kCapsSeparation = 76;
constexpr long kCapsLockedDuplexTypes = 104;
// SetCover compares this with the model's validity answer, and asks for it with cover type 3
// alone.
constexpr int kValidityHidden = 5;
// Types from here up are posters: NupKind gives 32769 to 32772 the kind 9, and TakesLine keeps the
// line field away from them.
constexpr DWORD kFirstPosterType = 32769;

// The lowest level of each record version.
constexpr LONG kScaleLevels[] = {1, 14};
// Indexed by record version less one. A record of version 5 is handled as version 2 and so needs
// level 10, while version 0 counts as version 1 and needs level 1.
constexpr LONG kNupLevels[] = {1, 10};
constexpr LONG kSortLevels[] = {1, 10};

// Setters reach their final write of this field after SwitchedOff has returned false, so the value
// they store in the switch item is not 0.
DWORD SwitchField(const void* record) { return U32(record, kSwitchOffset); }

// The switch-off path: a record whose switch field is 0 switches the function off
// without a look at its other fields.
bool SwitchedOff(SettingsContext* ctx, const void* record, WORD switchItem) {
    if (SwitchField(record) != 0) return false;
    // The type, tray or length items keep their values, so a later get still shows the earlier
    // choice beside a switch of 0.
    Put(ctx, switchItem, 0);
    return true;
}

// Works from the items as they stand, so it has to run after the duplex items or their switch have
// been written, not before.
void SyncDuplex(SettingsContext* ctx) { DmSetDuplexFromItems(DmGetContextDevmode(ctx), ctx); }

// The verify steps that the own verify handlers share: -1 without switch item, 1 for
// a switch field of 0, -1 while the switch item is off, else 0 (go on comparing).
LONG SwitchedVerify(SettingsContext* ctx, DWORD id, const void* record) {
    // The item is looked up from the status id, which lets scale, sheets, N-up and sort share
    // these steps.
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    if (!switchItem) return -1;
    if (SwitchField(record) == 0) return 1;
    // Callers test the result for nonzero, so both 1 and -1 end their verify and 0 alone leads on
    // to the field comparison.
    return Item(ctx, switchItem) == 0 ? -1 : 0;
}

bool SeparationSupported(SettingsContext* ctx) { return CapsAnswers(ctx, kCapsSeparation); }

// ---- Scale (11) ----

bool TakesPercentages(DWORD type) { return type == 1 || type == 3; }

// Tests every field it will use before the first write, so a refusal leaves the items as they
// were. The version test comes first: below level 14 a version 2 record is refused even when it
// asks for switching off.
LONG SetScale(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(U32(record, 0), 2);
    if (!LevelOffers(kScaleLevels, version)) return -1;
    if (SwitchedOff(ctx, record, QDV_qdmFuncSelectScale)) return 1;
    const DWORD type = U32(record, 4), h = U32(record, 8), v = U32(record, 12), centering = U32(record, 16);
    if (!Allowed(ctx, QDV_qdmScaleType, type)) return -1;
    // Type 1 takes one percentage and type 3 two separate ones. With type 1 the vertical field of
    // the record is neither tested nor stored, so any value there passes.
    if (TakesPercentages(type)) {
        if (!Allowed(ctx, QDV_qdmScaleH, h)) return -1;
        if (type == 3 && !Allowed(ctx, QDV_qdmScaleV, v)) return -1;
        // A version 1 record makes no promise about offset 16, so its content must not cause a
        // refusal.
        if (version == 2 && !Allowed(ctx, QDV_qdmScaleCentering, centering)) return -1;
    }
    Put(ctx, QDV_qdmScaleType, type);
    if (TakesPercentages(type)) {
        Put(ctx, QDV_qdmScaleH, h);  // type 1 copies it into the vertical percentage
        // Has to follow the horizontal write, which may change the vertical item; in this order
        // the record's own vertical percentage is the one that stays.
        if (type == 3) Put(ctx, QDV_qdmScaleV, v);
        if (version == 2) Put(ctx, QDV_qdmScaleCentering, centering);
    }
    Put(ctx, QDV_qdmFuncSelectScale, SwitchField(record));
    // Type 2 fits the page: the percentages follow from the paper sizes.
    if (type == 2) ApiRunPaperOrCommand(ctx, 1);
    return 1;
}

// Compares just what SetScale stored for the type. Type 2 ends after the type, since its
// percentages come from the paper sizes and not from the record; type 1 skips the vertical field.
LONG VerifyScale(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    if (LONG early = SwitchedVerify(ctx, id, record)) return early;
    const DWORD type = U32(record, 4);
    if (type != Item(ctx, QDV_qdmScaleType)) return -1;
    if (!TakesPercentages(type)) return 1;
    if (U32(record, 8) != Item(ctx, QDV_qdmScaleH)) return -1;
    if (type == 3 && U32(record, 12) != Item(ctx, QDV_qdmScaleV)) return -1;
    // A version 1 record ends here with a match, as it has no centering to compare.
    if (RecordVersion(U32(record, 0), 2) == 1) return 1;
    return U32(record, 16) == Item(ctx, QDV_qdmScaleCentering) ? 1 : -1;
}

LONG GetScale(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!record) return kRecordSize;
    // The paper sizes may have changed since the set, so the percentages of type 2 are worked out
    // again before they are read. This get can therefore change items.
    if (Item(ctx, QDV_qdmScaleType) == 2) ApiRunPaperOrCommand(ctx, 1);
    PutU32(record, 4, DWORD(Item(ctx, QDV_qdmScaleType)));
    PutU32(record, 8, DWORD(Item(ctx, QDV_qdmScaleH)));
    PutU32(record, 12, DWORD(Item(ctx, QDV_qdmScaleV)));
    // For a version 1 record offset 16 is left as the caller had it.
    if (RecordVersion(version, 2) == 2) PutU32(record, 16, DWORD(Item(ctx, QDV_qdmScaleCentering)));
    PutU32(record, kSwitchOffset, DWORD(Item(ctx, QDV_qdmFuncSelectScale)));
    return kRecordSize;
}

// ---- Cover sheet (12) and mark sheet (13) ----

bool IsBookletDuplex(uint64_t type) { return type >= 17 && type <= 19; }

// The option of the item that stores the value exists and is neither disabled nor hidden.
bool OptionUsable(SettingsContext* ctx, WORD item, DWORD value) {
    // An answer of 0 or below counts as no such option, and the usability question is then not
    // asked.
    const LONG option = ApiFindOptionByCode(ctx, item, LONG(value));
    return option > 0 && ApiIsOptionUsable(ctx, item, SHORT(option), 3);
}

// Puts the tray in on trial, asks about the type under it, restores the DEVMODE and only then
// writes for good. The trial is needed because the answers about the type can depend on the tray.
LONG SetCover(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (SwitchedOff(ctx, record, QDV_qdmFuncSelectCover)) return 1;
    const DWORD type = U32(record, 4), tray = U32(record, 8);
    if (!Allowed(ctx, QDV_qdmCoverType, type) || !Allowed(ctx, QDV_qdmCoverInputTray, tray)) return -1;
    // The tray stands for the questions about the type; the copy puts it back.
    void* copy = ApiSaveDevmodeCopy(ctx);
    Put(ctx, QDV_qdmCoverInputTray, tray);
    bool usable = true;
    if (type == 3 && DmGetValueValidityByNode(StgFindItem(ctx, QDV_qdmCoverType), QDV_qdmCoverType, LONG(type), ctx) ==
                         kValidityHidden)
        usable = false;
    // Asked only while duplex is on with one of the types 17 to 19; with other duplex types, or
    // duplex off, the option's state does not matter here.
    if (usable && Item(ctx, QDV_qdmFuncSelectDuplex) != 0 && IsBookletDuplex(Item(ctx, QDV_qdmDuplexType)))
        usable = OptionUsable(ctx, QDV_qdmCoverType, type);
    // Runs before the answer is acted on, so a refused record does not leave the trial tray
    // behind.
    ApiRestoreDevmodeCopy(ctx, copy, TRUE);
    if (!usable) return -1;
    Put(ctx, QDV_qdmCoverType, type);
    // Written a second time because the restore has just taken the trial tray back out.
    Put(ctx, QDV_qdmCoverInputTray, tray);
    Put(ctx, QDV_qdmFuncSelectCover, SwitchField(record));
    return 1;
}

LONG SetMarkSheet(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    if (SwitchedOff(ctx, record, QDV_qdmFuncSelectMark)) return 1;
    const DWORD type = U32(record, 4), tray = U32(record, 8);
    if (!Allowed(ctx, QDV_qdmMarkPaperType, type) || !Allowed(ctx, QDV_qdmMPInputTray, tray)) return -1;
    // Unlike the cover sheet, the mark sheet asks this for every type, whatever the duplex
    // setting, and without a trial of the tray.
    if (!OptionUsable(ctx, QDV_qdmMarkPaperType, type)) return -1;
    Put(ctx, QDV_qdmMarkPaperType, type);
    Put(ctx, QDV_qdmMPInputTray, tray);
    Put(ctx, QDV_qdmFuncSelectMark, SwitchField(record));
    return 1;
}

// The type and tray items of statuses 12 and 13.
void SheetItems(DWORD id, WORD* type, WORD* tray, WORD* on) {
    // Every id other than 12 is taken as the mark sheet; the handler table passes 12 and 13 only.
    const bool cover = id == 12;
    *type = cover ? QDV_qdmCoverType : QDV_qdmMarkPaperType;
    *tray = cover ? QDV_qdmCoverInputTray : QDV_qdmMPInputTray;
    *on = cover ? QDV_qdmFuncSelectCover : QDV_qdmFuncSelectMark;
}

// The shared steps have already settled the switch, so the third item goes unused and both type
// and tray must match.
LONG VerifySheet(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    if (LONG early = SwitchedVerify(ctx, id, record)) return early;
    WORD type, tray, on;
    SheetItems(id, &type, &tray, &on);
    return U32(record, 4) == Item(ctx, type) && U32(record, 8) == Item(ctx, tray) ? 1 : -1;
}

// Type and tray are reported even while the function is off; the caller tells from the switch
// field whether they apply.
LONG GetSheet(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    if (!record) return kRecordSize;
    WORD type, tray, on;
    SheetItems(id, &type, &tray, &on);
    PutU32(record, 4, DWORD(Item(ctx, type)));
    PutU32(record, 8, DWORD(Item(ctx, tray)));
    PutU32(record, kSwitchOffset, DWORD(Item(ctx, on)));
    return kRecordSize;
}

// ---- N-up (14) ----

// The N-up kind of a type, 0 for a type outside the table; the booklet and two-up
// kinds need level 15 (minLevel).
DWORD NupKind(DWORD type, LONG* minLevel) {
    *minLevel = 1;
    // The types are sparse codes, not a range: 33 and 34 give kind 2, but 35 falls through to 0.
    // Type 129 gives kind 11 and raises the minimum level to 15.
    switch (type) {
    case 1: case 2: case 3: return 1;
    case 33: case 34: case 37: case 38: return 2;
    case 65: case 66: case 69: case 70: return 3;
    case 97: case 98: case 101: case 102: return 4;
    case 129: case 130: *minLevel = 15; return 11;
    case 161: case 162: case 163: *minLevel = 15; return 10;
    case 32769: case 32770: case 32771: case 32772: return 9;
    // SetNup then leaves the kind item alone; whether the type is taken rests on the model's
    // tests.
    default: return 0;
    }
}

// Poster types carry no N-up line.
bool TakesLine(DWORD version, DWORD type) { return version == 2 && type < kFirstPosterType; }

// The kind is written before the type is tried, so that the trial runs under the kind belonging to
// the type. Every refusal after that write must put the old kind back.
LONG SetNup(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(U32(record, 0), 2);
    if (!LevelOffers(kNupLevels, version)) return -1;
    const DWORD type = U32(record, 4), line = U32(record, 8);
    // A locked N-up kind cannot be switched off by a type of 0, not even with the switch.
    if (StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && CndIsNupKindLocked(ctx) && type == 0) return -1;
    if (SwitchedOff(ctx, record, QDV_qdmFuncSelectNup)) return 1;
    if (!Allowed(ctx, QDV_qdmNUPType, type)) return -1;
    const uint64_t kindBefore = Item(ctx, QDV_qdmNUPPOSTKind);
    LONG minLevel = 1;
    if (const DWORD kind = NupKind(type, &minLevel)) {
        // Both tests come before the kind is written, so this refusal has nothing to undo.
        if (ApiGetActiveLevel() < minLevel || !Allowed(ctx, QDV_qdmNUPPOSTKind, kind)) return -1;
        Put(ctx, QDV_qdmNUPPOSTKind, kind);
    }
    // The trial restores the settings it found, which already include the new kind; it does not
    // bring back the kind from before this call.
    if (!ApiTryFunctionValue(ctx, 14, QDV_qdmFuncSelectNup, QDV_qdmNUPType, type) ||
        (TakesLine(version, type) && !Allowed(ctx, QDV_qdmNUPLine, line))) {
        // When the type had no kind of its own this writes the unchanged value back.
        Put(ctx, QDV_qdmNUPPOSTKind, kindBefore);
        return -1;
    }
    Put(ctx, QDV_qdmNUPType, type);
    if (TakesLine(version, type)) Put(ctx, QDV_qdmNUPLine, line);
    Put(ctx, QDV_qdmFuncSelectNup, SwitchField(record));
    return 1;
}

// Compares the line but not the type. A version 1 record or a poster type therefore matches as
// soon as the switch item is on.
LONG VerifyNup(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    if (LONG early = SwitchedVerify(ctx, id, record)) return early;
    if (!TakesLine(RecordVersion(U32(record, 0), 2), U32(record, 4))) return 1;
    return U32(record, 8) == Item(ctx, QDV_qdmNUPLine) ? 1 : -1;
}

// Gives the record size or -1 with the version error. For N-up, version 2 at level 9 is refused
// and at level 10 gives 32.
LONG GetVersioned(SettingsContext* ctx, const LONG (&levels)[2], DWORD version) {
    if (!LevelOffers(levels, version)) {
        ApiSetLastError(ctx, API_ERROR_VERSION);
        return -1;
    }
    return kRecordSize;
}

LONG GetNup(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    const LONG size = GetVersioned(ctx, kNupLevels, version);
    // The version is judged before the null test, so a caller asking just for the size is also
    // refused a version its level does not offer.
    if (size == -1 || !record) return size;
    PutU32(record, 4, DWORD(Item(ctx, QDV_qdmNUPType)));
    if (RecordVersion(version, 2) == 2) PutU32(record, 8, DWORD(Item(ctx, QDV_qdmNUPLine)));
    PutU32(record, kSwitchOffset, DWORD(Item(ctx, QDV_qdmFuncSelectNup)));
    return size;
}

// ---- Duplex (15) and image shift margin (18) ----

// While the administrator locks duplex only the types of capability 104 are taken.
LONG LockedDuplexRefuses(SettingsContext* ctx, DWORD type) {
    // 0 means the lock does not object, so callers treat any nonzero answer as a refusal.
    if (!StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) || !CndIsDuplexLocked(ctx)) return 0;
    CapsList offered(ctx, kCapsLockedDuplexTypes);
    // A list that could not be held says nothing about the type, so it sets an error code; a type
    // missing from a good list is refused without one.
    if (offered.failed()) {
        ApiSetLastError(ctx, API_ERROR_GENERAL);
        return -1;
    }
    return offered.Holds(LONG(type)) ? 0 : -1;
}

LONG SetDuplex(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD type = U32(record, 4);
    // Stands before the switch-off path, so under the lock even a record that switches duplex off
    // must carry a type from the list.
    if (LockedDuplexRefuses(ctx, type)) return -1;
    if (SwitchedOff(ctx, record, QDV_qdmFuncSelectDuplex)) {
        // The switch item has just changed, so the DEVMODE has to be brought in line before
        // returning.
        SyncDuplex(ctx);
        return 1;
    }
    if (!Allowed(ctx, QDV_qdmDuplexType, type) || !ApiTryFunctionValue(ctx, 15, QDV_qdmFuncSelectDuplex, QDV_qdmDuplexType, type))
        return -1;
    const bool margins = ApiIsMarginDuplexType(type);
    // The margin items hold 1200-dpi units, so the model's test needs the converted lengths. 10 mm
    // arrives as 100 tenths, which is 472.4 units and becomes 472.
    const DWORD odd = TenthMmToDots(U32(record, 8)), even = TenthMmToDots(U32(record, 12));
    // Still ahead of the first write. Types without margins skip the test, and whatever their
    // length fields hold is ignored.
    if (margins && (!Allowed(ctx, QDV_qdmMarginOdd, odd) || !Allowed(ctx, QDV_qdmMarginEven, even))) return -1;
    Put(ctx, QDV_qdmDuplexType, type);
    Put(ctx, QDV_qdmFuncSelectDuplex, SwitchField(record));
    SyncDuplex(ctx);
    if (margins) {
        // Margin types also switch the margin function on. A type without margins leaves that
        // switch and both lengths as they are.
        Put(ctx, QDV_qdmFuncSelectMargin, 1);
        Put(ctx, QDV_qdmMarginOdd, odd);
        Put(ctx, QDV_qdmMarginEven, even);
    }
    return 1;
}

// Two lengths of the margin function in tenths of a millimetre, 0 and 0 while it is off.
void PutMarginPair(SettingsContext* ctx, void* record, WORD first, WORD second) {
    // The items keep their lengths while the function is off, so the switch has to be asked to
    // report 0.
    const bool on = Item(ctx, QDV_qdmFuncSelectMargin) != 0;
    // Rounding up here makes good the rounding down on the way in: 472 units are 99.9 tenths and
    // come back as the 100 that was set.
    PutU32(record, 8, on ? DotsToTenthMm(Item(ctx, first)) : 0);
    PutU32(record, 12, on ? DotsToTenthMm(Item(ctx, second)) : 0);
}

LONG GetDuplex(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kRecordSize;
    PutU32(record, 4, DWORD(Item(ctx, QDV_qdmDuplexType)));
    // The lengths depend on the margin switch, not on the duplex switch written below.
    PutMarginPair(ctx, record, QDV_qdmMarginOdd, QDV_qdmMarginEven);
    PutU32(record, kSwitchOffset, DWORD(Item(ctx, QDV_qdmFuncSelectDuplex)));
    return kRecordSize;
}

// The margin is switched on by every accepted record and never off here.
LONG SetMargin(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD direction = U32(record, 4);
    const DWORD x = TenthMmToDots(U32(record, 8)), y = TenthMmToDots(U32(record, 12));
    // Tests the converted units, since these are what the items receive, and does so for all three
    // values before writing any.
    if (!Allowed(ctx, QDV_qdmShiftDir, direction) || !Allowed(ctx, QDV_qdmShiftMarginX, x) || !Allowed(ctx, QDV_qdmShiftMarginY, y)) return -1;
    Put(ctx, QDV_qdmShiftDir, direction);
    Put(ctx, QDV_qdmShiftMarginX, x);
    Put(ctx, QDV_qdmShiftMarginY, y);
    Put(ctx, QDV_qdmFuncSelectMargin, 1);
    return 1;
}

// The direction is reported whether or not the function is on, and the switch field at offset 28
// is not written.
LONG GetMargin(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kRecordSize;
    PutU32(record, 4, DWORD(Item(ctx, QDV_qdmShiftDir)));
    PutMarginPair(ctx, record, QDV_qdmShiftMarginX, QDV_qdmShiftMarginY);
    return kRecordSize;
}

// ---- Sort (19) ----

LONG SetSort(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(U32(record, 0), 2);
    if (!LevelOffers(kSortLevels, version)) return -1;
    if (SwitchedOff(ctx, record, QDV_qdmFuncSelectSort)) return 1;
    const DWORD type = U32(record, 4), sheet = U32(record, 8), cycle = U32(record, 12);
    if (!Allowed(ctx, QDV_qdmSortType, type)) return -1;
    // Where this is false the sheet and cycle fields are ignored, not refused, so a version 2
    // record still works on a model without separation.
    const bool separation = version == 2 && SeparationSupported(ctx);
    if (separation) {
        if (!Allowed(ctx, QDV_qdmExtOutput2SeparationSheet, sheet)) return -1;
        // The cycle matters with sheet value 1 alone; for other values it is neither tested nor
        // stored, and the item keeps its earlier cycle.
        if (sheet == 1 && !Allowed(ctx, QDV_qdmSeparationSheetCycle, cycle)) return -1;
    }
    Put(ctx, QDV_qdmSortType, type);
    if (separation) {
        Put(ctx, QDV_qdmExtOutput2SeparationSheet, sheet);
        if (sheet == 1) Put(ctx, QDV_qdmSeparationSheetCycle, cycle);
    }
    Put(ctx, QDV_qdmFuncSelectSort, SwitchField(record));
    return 1;
}

// The sort type is not compared: the model's rules may change it with the output bin.
LONG VerifySort(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    if (LONG early = SwitchedVerify(ctx, id, record)) return early;
    if (RecordVersion(U32(record, 0), 2) == 1 || !SeparationSupported(ctx)) return 1;
    // The cycle is left out of the comparison.
    return U32(record, 8) == Item(ctx, QDV_qdmExtOutput2SeparationSheet) ? 1 : -1;
}

LONG GetSort(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    const LONG size = GetVersioned(ctx, kSortLevels, version);
    if (size == -1 || !record) return size;
    PutU32(record, 4, DWORD(Item(ctx, QDV_qdmSortType)));
    if (RecordVersion(version, 2) == 2) {
        const bool separation = SeparationSupported(ctx);
        // A version 2 caller gets a plain 0 in both fields when the model has no separation,
        // rather than whatever the record held before.
        PutU32(record, 8, separation ? DWORD(Item(ctx, QDV_qdmExtOutput2SeparationSheet)) : 0);
        PutU32(record, 12, separation ? DWORD(Item(ctx, QDV_qdmSeparationSheetCycle)) : 0);
    }
    PutU32(record, kSwitchOffset, DWORD(Item(ctx, QDV_qdmFuncSelectSort)));
    return size;
}

// ---- Staple (20) and punch (21) ----

void FinisherItems(DWORD id, WORD* type, WORD* on) {
    *type = id == 20 ? QDV_qdmStapleType : QDV_qdmPunchType;
    *on = id == 20 ? QDV_qdmFuncSelectStaple : QDV_qdmFuncSelectPunch;
}

// Serves staple and punch alike; the id picks the items and is passed on to the trial.
LONG SetFinisher(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    WORD typeItem, on;
    FinisherItems(id, &typeItem, &on);
    if (SwitchedOff(ctx, record, on)) return 1;
    const DWORD type = U32(record, 4);
    // The plain value test goes first and spares the trial, which copies and restores the
    // settings, for a value the model refuses outright.
    if (!Allowed(ctx, typeItem, type) || !ApiTryFunctionValue(ctx, long(id), on, typeItem, type)) return -1;
    Put(ctx, typeItem, type);
    Put(ctx, on, SwitchField(record));
    return 1;
}

LONG GetFinisher(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    WORD type, on;
    FinisherItems(id, &type, &on);
    // PutSwitched deals with a null record by returning the size, so no test is needed here.
    return PutSwitched(record, Item(ctx, type), Item(ctx, on));
}

// Each row gives the set, verify and get handler of a status. Duplex, margin, staple and punch
// have their switch verified but not their values.
constexpr StatusHandlerRow kHandlers[] = {
    {11, SetScale, VerifyScale, GetScale},
    {12, SetCover, VerifySheet, GetSheet},
    {13, SetMarkSheet, VerifySheet, GetSheet},
    {14, SetNup, VerifyNup, GetNup},
    {15, SetDuplex, ApiVerifySwitchState, GetDuplex},
    {18, SetMargin, ApiVerifySwitchState, GetMargin},
    {19, SetSort, VerifySort, GetSort},
    {20, SetFinisher, ApiVerifySwitchState, GetFinisher},
    {21, SetFinisher, ApiVerifySwitchState, GetFinisher},
};

}  // namespace

// The handlers sit in an unnamed namespace, so other source files reach them through these rows.
const StatusHandlerRows kApiLayoutStatusHandlers = kHandlers;

// Tells whether a function that is off would stay on with the value once the model's rules have
// run. It switches the function on for a trial, looks at the outcome and restores both blocks, so
// the caller still has to write the value itself.
BOOL ApiTryFunctionValue(SettingsContext* ctx, long id, WORD switchItem, WORD valueItem, DWORD value) {
    if (!ctx || !ctx->buffer) return FALSE;
    // With the function already on no trial is made and the value is not looked at, so callers
    // need their own value test beside this call.
    if (Item(ctx, switchItem) != 0) return TRUE;
    // The trial runs the model's rules, which may touch any setting of the DEVMODE and
    // of the extended block: both are put back whatever the answer.
    void* devmode = ApiSaveDevmodeCopy(ctx);
    void* extended = devmode ? ApiSaveExtendedCopy(ctx) : nullptr;
    if (!extended) {
        // Nothing has been written yet, so there is no trial to undo, and FALSE is passed where
        // the end of the trial passes TRUE.
        ApiRestoreDevmodeCopy(ctx, devmode, FALSE);
        ApiSetLastError(ctx, API_ERROR_GENERAL);
        return FALSE;
    }
    Put(ctx, switchItem, 1);
    Put(ctx, valueItem, value);
    // For duplex the DEVMODE must already show the trial values when the item actions run.
    if (id == 15) SyncDuplex(ctx);
    ApiRunItemActions(ctx, switchItem);
    // Repeated for every id, because the actions may have changed the duplex items.
    SyncDuplex(ctx);
    ApiReapplyDevmode(ctx, nullptr);
    // Has to be read before the restores below, which wipe out the result of the trial. The rules
    // may have switched the function off again or made the value one the model no longer allows;
    // either counts as a failure.
    const bool survives = Item(ctx, switchItem) != 0 && Allowed(ctx, valueItem, value);
    ApiRestoreDevmodeCopy(ctx, devmode, TRUE);
    ApiRestoreExtendedCopy(ctx, extended, TRUE);
    return survives ? TRUE : FALSE;
}

// Checks the switch and nothing else, so a type or length that differs from the record does not
// fail it.
LONG ApiVerifySwitchState(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const WORD switchItem = ApiFindSwitchItem(long(id), nullptr);
    if (!switchItem || !record) return -1;
    // A switch field of 0 matches whatever the item holds; any other value needs the item to be
    // on, not equal to the field.
    return SwitchField(record) == 0 || Item(ctx, switchItem) != 0 ? 1 : -1;
}
