// Custom paper-size limits (module 3): the limits of the custom size by feed tray and
// feed direction, and the custom size kept alike in 1200-dpi units, hundredths of an
// inch as shown, and the public DEVMODE's tenths of a millimetre.
#include <algorithm>

#include "common/persist/persist.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"

namespace {

// Decides which custom paper sizes a control accepts and keeps the inch items in step with what is
// typed, stepped or loaded. A range question goes from ExtPaperLimitEvent to
// ExtGetOptionPaperLimits, which picks the tray and direction items for the open dialog, and on to
// ExtGetPaperSizeLimits, which finds the table row and rounds its limits to the display unit.
// Value events take another path: they pass the check for an inch custom size at the end of the
// event switch and then read or write the two inch items. The state lives in the context's items;
// nothing is kept here between calls.
constexpr DWORD kSubstitutionFeature = 15;
constexpr LONG kDeviceDpi = 1200;

// Limits of the user and custom size dialogs: the length pair or the width pair.
constexpr WORD kLengthControls[] = {CTLID_wdmFreeSizeLength,
                                    CTLID_FREESIZE_SPIN_LENGTH_MM,
                                    CTLID_FREESIZE_EDIT_LENGTH_INCH,
                                    CTLID_FREESIZE_SPIN_LENGTH_INCH,
                                    CTLID_FREESIZE_EDIT_LENGTH_MISC,
                                    CTLID_FREESIZE_SPIN_LENGTH_MISC,
                                    CTLID_qdmPaperFreeSizeLength,
                                    CTLID_FREESIZE_INPUT_11,
                                    CTLID_FREESIZE_INPUT_12,
                                    CTLID_FREESIZE_INPUT_01,
                                    CTLID_FREESIZE_INPUT_02,
                                    CTLID_FREESIZE_INPUT_03};
constexpr WORD kWidthControls[] = {CTLID_wdmFreeSizeWidth,
                                   CTLID_FREESIZE_SPIN_WIDTH_MM,
                                   CTLID_FREESIZE_EDIT_WIDTH_INCH,
                                   CTLID_FREESIZE_SPIN_WIDTH_INCH,
                                   CTLID_FREESIZE_EDIT_WIDTH_MISC,
                                   CTLID_FREESIZE_SPIN_WIDTH_MISC,
                                   CTLID_qdmPaperFreeSizeWidth,
                                   CTLID_FREESIZE_INPUT_13,
                                   CTLID_FREESIZE_INPUT_14,
                                   CTLID_FREESIZE_INPUT_04,
                                   CTLID_FREESIZE_INPUT_05,
                                   CTLID_FREESIZE_INPUT_06};
// Controls in inch units whose range is exact.
constexpr WORD kExactControls[] = {CTLID_wdmFreeSizeLength,
                                   CTLID_wdmFreeSizeWidth,
                                   CTLID_FREESIZE_EDIT_LENGTH_INCH,
                                   CTLID_FREESIZE_EDIT_WIDTH_INCH,
                                   CTLID_FREESIZE_EDIT_WIDTH_MISC,
                                   CTLID_FREESIZE_EDIT_LENGTH_MISC,
                                   CTLID_qdmPaperFreeSizeLength,
                                   CTLID_FREESIZE_INPUT_11,
                                   CTLID_FREESIZE_INPUT_12,
                                   CTLID_qdmPaperFreeSizeWidth,
                                   CTLID_FREESIZE_INPUT_13,
                                   CTLID_FREESIZE_INPUT_14};

uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

bool In(WORD id, const WORD* first, const WORD* last) { return std::find(first, last, id) != last; }

template <size_t N>
bool In(WORD id, const WORD (&list)[N]) {
    return In(id, list, list + N);
}

// The caller passes platform 1 for Windows 9x and 2 otherwise; a row marked 3 fits both.
bool Fits(const PaperLimitRow& row, int16_t key1, int16_t key2, int16_t platform) {
    return row.key1 == key1 && row.key2 == key2 && (row.platform == 3 || row.platform == platform);
}

// With the substitution switch on, a tray that a set substitution item names takes
// the next row of the same keys.
bool Substituted(SettingsContext* ctx, int16_t key1) {
    if (!StgIsGlobalFeatureOn(kSubstitutionFeature)) return false;
    ItemDescriptor* source = StgFindItem(ctx, QDV_dmDefaultSource);
    // The table ends at a row whose three fields are all zero, so a row with only some of them
    // zero still counts.
    for (const ValueSubstitutionRow* s = StgGetValueSubstitutionTable(); s->trayCode || s->value || s->itemId; ++s) {
        // The table holds tray codes while key1 is a stored item value, so the code is converted
        // before the comparison. Without the source item no row can match and the answer is false.
        if (!source || int16_t(StgValueCodeToStored(ctx, source, s->trayCode)) != key1) continue;
        // With administrator locks on and the tray lock item set, the lock's own item decides in
        // place of the one the row names.
        bool locked = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && Get(ctx, QDV_qdmLock000InfoBitTray);
        // The first row for the tray settles the answer, even when its item is zero; later rows
        // are not tried.
        return Get(ctx, locked ? WORD(QDV_qdmLockInfoLockSmallPaperTray) : s->itemId) != 0;
    }
    return false;
}

// A maximum in 1200-dpi units lowered to the largest whole display unit within it,
// a minimum raised to the smallest.
int32_t RoundMaximum(DWORD flag, int32_t maximum) {
    // The limit is converted to display units and back to see whether the shown number overshoots
    // it. With a unit of a hundredth of an inch, 12 dots, a maximum of 14410 shown as 1201 comes
    // back as 14412, so 1200 units or 14400 dots is returned. Shown as 1200 it comes back as
    // 14400, and the unrounded 14410 is returned.
    DWORD shown = StgDotsToUserUnits(flag, maximum, kDeviceDpi);
    // The test for zero keeps the unsigned shown - 1 from wrapping.
    if (LONG(StgUserUnitsToDots(flag, shown, kDeviceDpi)) > maximum && shown > 0) {
        return int32_t(StgUserUnitsToDots(flag, shown - 1, kDeviceDpi));
    }
    return maximum;
}

int32_t RoundMinimum(DWORD flag, int32_t minimum) {
    // The mirror of RoundMaximum: with 12 dots to the unit, a minimum of 1205 shown as 100 comes
    // back as 1200, which is too small, so 101 units or 1212 dots is returned.
    DWORD shown = StgDotsToUserUnits(flag, minimum, kDeviceDpi);
    if (LONG(StgUserUnitsToDots(flag, shown, kDeviceDpi)) < minimum) {
        return int32_t(StgUserUnitsToDots(flag, shown + 1, kDeviceDpi));
    }
    return minimum;
}

// The item a numeric control of the custom size dialog stands for; 0 for none.
WORD InchItemOf(const ControlRecord* control, bool scroll) {
    if (!control) return 0;
    WORD id = control->controlId;
    // Without scroll the ids are 2682 to 2684 for the length and 2689 to 2691 for the width; with
    // scroll each range starts three higher. An id of the other family gives 0, so 2685 is a
    // length only when scroll is true.
    WORD lengthFirst = scroll ? 2685 : 2682, widthFirst = scroll ? 2692 : 2689;
    if (id >= lengthFirst && id <= lengthFirst + 2) return QDV_qdmPaperINCHLength;
    if (id >= widthFirst && id <= widthFirst + 2) return QDV_qdmPaperINCHWidth;
    return 0;
}

// One dimension of the custom size in display units, held to the range its control
// shows where the device value lies within the node's own range.
uint64_t ClampedDisplay(SettingsContext* ctx, WORD item, const ControlRecord* control) {
    auto dots = LONG(StgGetValueCode(ctx, item, nullptr));
    auto shown = LONG(StgItemToUserUnits(ctx, item, 0));
    // A control not bound yet stands for the item's node.
    ControlRecord bound = *control;
    // Only the local copy is bound, so the caller's control record stays as it was.
    if (!bound.node) bound.node = const_cast<BYTE*>(MdlGetItemNode(item, ctx));
    const BYTE* node = static_cast<const BYTE*>(bound.node);
    const BYTE* values = node && MdlKindOf(MdlNodeKindWord(node)) == MDL_KIND_NUMERIC ? MdlNodeData(node) : nullptr;
    LONG shownMin = 0, shownMax = 0;
    // Without a numeric node or a range to compare with, the converted value goes out unclamped.
    if (!values || !StgGetNodeRangeInUnits(ctx, &bound, &shownMin, &shownMax)) return uint64_t(shown);
    // This corrects a value that is within the node's limit in device units but passes the shown
    // limit once converted. A device value above the node's own maximum is not pulled down here.
    if (dots <= MdlNumericMaximum(values) && shown > shownMax) return uint64_t(shownMax);
    if (dots >= MdlNumericMinimum(values) && shown < shownMin) return uint64_t(shownMin);
    return uint64_t(shown);
}

// The division drops the fraction: 2970 tenths of a millimetre give 297000 / 254 = 1169. Zero and
// negative lengths give 0.
LONG HundredthInchOf(SHORT tenthMm) { return tenthMm > 0 ? LONG(tenthMm) * 100 / 254 : 0; }

SHORT TenthMmOf(uint64_t hundredthInch) {
    // The 64-bit item value is capped before the cast, since a plain cast would wrap a large value
    // into a small one.
    DWORD tenthMm = StgHundredthInchToTenthMm(DWORD(std::min<uint64_t>(hundredthInch, 0xffffffffu)));
    // The DEVMODE fields are signed 16-bit, so the result stops at 32767 rather than turning
    // negative.
    return SHORT(std::min<DWORD>(tenthMm, 0x7fff));
}

}  // namespace

const PaperLimitRow* StgGetDefaultPaperLimitTable(void) { return TblDefaultPaperLimits(); }
const ModelPaperLimitEntry* StgGetModelPaperLimitTables(void) { return TblModelPaperLimits(); }
const ValueSubstitutionRow* StgGetValueSubstitutionTable(void) { return TblValueSubstitutions(); }
const BidiCodeRow* BidGetOptionCodeMap(int32_t) { return TblOptionCodes(); }

LPCSTR StgGetDefaultOtherText(BYTE driverType) { return driverType == 0 ? "8703870207d014" : "8702870207d014"; }

// No model of this driver has limits of its own: the list is empty.
const PaperLimitRow* ExtGetModelPaperLimitTable(SettingsContext*) {
    const ModelPaperLimitEntry* list = StgGetModelPaperLimitTables();
    return list && list->table ? list->table : nullptr;
}

// Returns 1 with the limits in 1200-dpi units, or 0 with both outputs untouched when no row fits.
// Either output pointer may be null. A row with key1 of 0 ends the table, so a request for key1 0
// finds nothing.
int ExtGetPaperSizeLimits(SettingsContext* ctx, int16_t key1, int16_t key2, int32_t* maximum, int32_t* minimum,
                          BOOL length) {
    int16_t platform = CmnIsWin9x() ? 1 : 2;
    const PaperLimitRow* table = ExtGetModelPaperLimitTable(ctx);
    if (!table) table = StgGetDefaultPaperLimitTable();
    const PaperLimitRow* row = table;
    while (row->key1 && !Fits(*row, key1, key2, platform)) ++row;
    if (!row->key1) return 0;
    // The substitute limits must stand after the ordinary row with the same keys, because the
    // search resumes just past the first match. If no second row fits, the answer is 0 and the
    // first row is not used instead.
    if (Substituted(ctx, key1)) {
        ++row;
        while (row->key1 && !Fits(*row, key1, key2, platform)) ++row;
        if (!row->key1) return 0;
    }
    DWORD flag = StgGetUnitFlag(ctx);
    bool metric = flag == STG_UNIT_TENTH_MM;
    // Each pair holds the maximum first and the minimum second, already in 1200-dpi units; the
    // unit flag only chooses between the metric and the inch columns.
    const int32_t* pair = metric ? (length ? row->metricLength : row->metricWidth)
                                 : (length ? row->inchLength : row->inchWidth);
    if (maximum) *maximum = RoundMaximum(flag, pair[0]);
    if (minimum) *minimum = RoundMinimum(flag, pair[1]);
    return 1;
}

// Goes by the context's current dialog, not by the dialog the control belongs to. Returns 0 for
// other dialogs and for controls in neither the length nor the width list, which leaves the
// asker's range unanswered.
int ExtGetOptionPaperLimits(SettingsContext* ctx, const ControlRecord* control, int32_t* maximum, int32_t* minimum) {
    if (!ctx || !control) return 0;
    WORD trayItem, orientItem;
    switch (ctx->currentDialog) {
        case DLGID_DIALOG_FREESIZE:
            trayItem = 918, orientItem = 919;
            break;
        case DLGID_DIALOG_FREESIZE_INPUT:
            // The input dialog serves two kinds of size, and each has its own pair of tray and
            // direction items: 342 and 343 for type 1, 346 and 347 for the rest.
            if (Get(ctx, QDV_wdmInputFreeSizeType) == 1) {
                trayItem = 342, orientItem = 343;
            } else {
                trayItem = 346, orientItem = 347;
            }
            break;
        default:
            return 0;
    }
    bool length = In(control->controlId, kLengthControls);
    if (!length && !In(control->controlId, kWidthControls)) return 0;
    return ExtGetPaperSizeLimits(ctx, int16_t(Get(ctx, trayItem)), int16_t(Get(ctx, orientItem)), maximum, minimum,
                                 length ? TRUE : FALSE);
}

// Tries three neighbouring ids, 2682 to 2684 for the length or 2689 to 2691 for the width, and
// returns the first control whose two low state bits, the disabled state, are clear. Null when
// there is no dialog or no such control.
ControlRecord* ExtFindPaperLimitOption(SettingsContext* ctx, DialogRecord* dialog, BOOL length) {
    if (!dialog) return nullptr;
    WORD first = length ? 2682 : 2689;
    for (WORD id = first; id < first + 3; ++id) {
        ControlRecord* control = StgFindControlById(ctx, dialog, id);
        if (control && (control->state & 3) == 0) return control;
    }
    return nullptr;
}

void ExtClampCustomPaperItems(SettingsContext* ctx) {
    DialogRecord* dialog = StgFindDialog(ctx, DLGID_DIALOG_FREESIZE_INPUT);
    const ControlRecord* lengthControl = ExtFindPaperLimitOption(ctx, dialog, TRUE);
    const ControlRecord* widthControl = ExtFindPaperLimitOption(ctx, dialog, FALSE);
    // Both dimensions need a usable control; with only one, neither item is changed.
    if (!lengthControl || !widthControl) return;
    uint64_t length = ClampedDisplay(ctx, QDV_qdmPaperFreeSizeLength, lengthControl);
    uint64_t width = ClampedDisplay(ctx, QDV_qdmPaperFreeSizeWidth, widthControl);
    // Comparing first avoids setting an item that already holds the value.
    if (Get(ctx, QDV_qdmPaperINCHLength) != length) StgSetItemValue(ctx, QDV_qdmPaperINCHLength, length);
    if (Get(ctx, QDV_qdmPaperINCHWidth) != width) StgSetItemValue(ctx, QDV_qdmPaperINCHWidth, width);
}

// A result of 1 ends the broadcast, so modules after this one do not hear the event. The type
// behind param depends on the event, and each cast below relies on the sender passing the matching
// one.
int ExtPaperLimitEvent(SettingsContext* ctx, int32_t event, void* param, void*) {
    switch (event) {
        case EXT_EVENT_ASK_SHOWN_VALUE:
        case EXT_EVENT_VALUE_TYPED:
        case EXT_EVENT_ASK_TYPED_VALUE:
        case EXT_EVENT_VALUE_TAKEN:
        case EXT_EVENT_VALUE_REFUSED:
        case EXT_EVENT_POSITION_TAKEN:
        case EXT_EVENT_CUSTOM_SIZE_TAKEN:
        case EXT_EVENT_USER_SIZE_TO_DEVMODE:
        case EXT_EVENT_STEPPED:
            break;
        case EXT_EVENT_CONTROL_RANGE: {
            auto* range = static_cast<ExtRangeEvent*>(param);
            int32_t maximum = 0, minimum = 0;
            // The range is written only when limits were found; the answered mark tells the asker
            // that they are valid.
            if (range && ExtGetOptionPaperLimits(ctx, range->control, &maximum, &minimum)) {
                range->maximum = maximum;
                range->minimum = minimum;
                range->answered = 1;
            }
            return 1;
        }
        case EXT_EVENT_NODE_CHANGED: {
            // The render flavour returns 0 here, so the event travels on to later modules.
            if (CmnGetFlavour() == CMN_FLAVOUR_RENDER) return 0;
            auto* changed = static_cast<ExtNodeChangedEvent*>(param);
            // An accepted user paper-size dialog: the slots may have changed under their items.
            if (changed && changed->dialog && changed->dialog->id == DLGID_DIALOG_FREESIZE && ctx && ctx->state &&
                ctx->state->uiSheetChanged) {
                for (int n = 0; n < PrsGetFreeSizeSlotCount(); ++n) PrsFreeSizeSlotToSlotItems(ctx, n);
            }
            ControlRecord* control =
                changed && changed->node ? StgFindControlByKey(ctx, nullptr, MdlNodeKey(changed->node)) : nullptr;
            if (control && control->controlId == 2017) StgUpdatePaperDependents(ctx, 3);
            if (control && (control->controlId == 2023 || control->controlId == 2053)) {
                StgUpdatePaperDependents(ctx, 4);
            }
            return 1;
        }
        case EXT_EVENT_ASK_EXACT_VALUE: {
            auto* exact = static_cast<ExtControlValue*>(param);
            if (exact && exact->control && In(exact->control->controlId, kExactControls)) exact->value = 1;
            return 1;
        }
        default:
            return 0;
    }

    // The custom size shown in inches, edited as the paper size.
    if (!StgIsInchCustomPaper(ctx) || Get(ctx, QDV_wdmInputFreeSizeType) != 1 || !param) return 1;
    // This must come before the cast to ExtControlValue below; for a refusal param is only tested
    // for null and never read.
    if (event == EXT_EVENT_VALUE_REFUSED) {
        ExtClampCustomPaperItems(ctx);
        return 1;
    }
    if (event == EXT_EVENT_CUSTOM_SIZE_TAKEN) {
        const auto* dm = static_cast<const DEVMODEW*>(param);
        StgSetItemValue(ctx, QDV_qdmPaperINCHLength, uint64_t(HundredthInchOf(dm->dmPaperLength)));
        StgSetItemValue(ctx, QDV_qdmPaperINCHWidth, uint64_t(HundredthInchOf(dm->dmPaperWidth)));
        return 1;
    }
    if (event == EXT_EVENT_USER_SIZE_TO_DEVMODE) {
        auto* size = static_cast<DmUserSizeEvent*>(param);
        auto* dm = static_cast<DEVMODEW*>(size->devmode);
        if (!dm) return 1;
        dm->dmPaperLength = TenthMmOf(Get(ctx, QDV_qdmPaperINCHLength));
        dm->dmPaperWidth = TenthMmOf(Get(ctx, QDV_qdmPaperINCHWidth));
        // Tells the sender that both paper dimensions have been filled in.
        size->handled = 1;
        return 1;
    }
    // The events that get this far all carry an ExtControlValue.
    auto* control = static_cast<ExtControlValue*>(param);
    // A position event comes from the scroll family of ids, every other event from the edit
    // family.
    WORD item = InchItemOf(control->control, event == EXT_EVENT_POSITION_TAKEN);
    if (!item) return 1;
    switch (event) {
        case EXT_EVENT_ASK_SHOWN_VALUE:
        case EXT_EVENT_ASK_TYPED_VALUE:
            control->value = int64_t(Get(ctx, item));
            break;
        case EXT_EVENT_VALUE_TAKEN:
        case EXT_EVENT_STEPPED:
            // Taken and stepped values are converted to display units before they are stored;
            // typed values and positions are stored as they come.
            StgSetItemValue(ctx, item, StgItemToUserUnits(ctx, 0, LONG(control->value)));
            break;
        default:  // EXT_EVENT_VALUE_TYPED, EXT_EVENT_POSITION_TAKEN
            StgSetItemValue(ctx, item, uint64_t(control->value));
            break;
    }
    return 1;
}
