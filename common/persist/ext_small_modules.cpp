// The small feature modules: module 1 saves the selected stamp, module 6 hides one
// control, module 9 carries single rules (paper class, device queries, defaults for
// rejected DEVMODE values, the colour-selector backup, plug-in restrictions, copies and
// the separation-sheet cycle).
#include "common/persist/bid_query.h"
#include "common/persist/persist.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"

namespace {

// Carries out the commands and events of three small rows of the module table. Each command
// handler returns 1 for its own command, which ends the broadcast, and 0 for others. ExtMiscEvent
// picks a rule by event number and casts the parameter to the type that event carries. The
// colour-selector backup is kept in the context's state: cancelling a dialog writes the marked
// values back and then announces the dialog as kept, while keeping it just clears the marks.
constexpr WORD kCommandSaveStamp = 327;
constexpr WORD kCommandCopiesToCycle = 901;
constexpr WORD kCopyGuardControls[] = {CTLID_COPY_GUARD_2928, CTLID_COPY_GUARD_2929, CTLID_COPY_GUARD_2974};
constexpr WORD kWatermarkControls[] = {CTLID_qdmFuncSelectWaterMark, CTLID_qdmWmID,
                                       CTLID_EDIT_BUTTON_STAMP,      CTLID_EDIT_BUTTON_CHARSTAMP,
                                       CTLID_EDIT_BUTTON_IMAGESTAMP, CTLID_EDIT_BUTTON_STAMP_DEL,
                                       CTLID_EDIT_BUTTON_OVERLAY};

// The state word: bits 0-1 the disabled state, bits 2-3 the hidden state.
constexpr uint16_t kDisabledMask = 0x3;
constexpr uint16_t kHiddenMask = 0xc;
constexpr int32_t kKeepListContents = 0x2;

// The colour selectors whose values a secondary dialog backs up, by backup bit.
constexpr WORD kSelectorItems[4] = {133, 961, 962, 963};
constexpr uint16_t kCmmDialogFlag = 0x20;

template <size_t N>
bool Among(WORD id, const WORD (&ids)[N]) {
    for (WORD candidate : ids) {
        if (candidate == id) return true;
    }
    return false;
}

// Both disabled bits are cleared before 1 is set, and the hidden bits stay: 0xe becomes 0xd.
void Disable(ControlRecord* control) { control->state = uint16_t((control->state & ~kDisabledMask) | 1); }

// Event 66: the UI-control plug-ins that are on take their controls out of use.
void RestrictPluginControls(SettingsContext* ctx, const ExtControlOffer* offer) {
    // The restriction applies in this one dialog; the same control ids elsewhere are left alone.
    if (!offer || !offer->dialog || !offer->control || offer->dialog->id != DLGID_EDIT) return;
    WORD id = offer->control->controlId;
    if (StgGetItemValue(ctx, QDV_qdmFunc2SelectUICtrlCopyGuard, nullptr) != 0 && Among(id, kCopyGuardControls)) Disable(offer->control);
    if (StgGetItemValue(ctx, QDV_qdmFunc2SelectUICtrlWaterMark, nullptr) != 0 && Among(id, kWatermarkControls))
        Disable(offer->control);
}

// Event 32: a DEVMODE value the model rejects becomes the model's default, as the item
// stores it.
void DefaultForRejectedValue(SettingsContext* ctx, DmResolutionEvent* event) {
    if (!event || !event->item) return;
    auto id = WORD(event->item->id);
    uint64_t value = MdlGetNodeDefault(id, ctx);
    bool mapped = event->item->nameRef && event->item->nameRef->valueMap;
    // Only an item with a value map whose node kind has its low bit set needs its default
    // converted from a code to the stored form; other defaults are used directly.
    if (mapped && (MdlGetNodeKind(id, ctx) & 1)) value = StgValueCodeToStored(ctx, event->item, value);
    event->value = int32_t(uint32_t(value));
}

bool IsCmmDialog(const DialogRecord* dialog) { return dialog && (dialog->flags & kCmmDialogFlag); }

}  // namespace

BOOL ExtIsEmptyValueItem(WORD itemId) { return itemId == 524 || itemId == 1112 ? TRUE : FALSE; }

// The count is read as signed 16-bit, so 0 and values such as 0xFFFF, read as -1, leave the cycle
// unchanged. Equal values make judgement 1403 answer 0.
void ExtCopyItem12To411(SettingsContext* ctx) {
    auto copies = int16_t(StgGetItemValue(ctx, QDV_dmCopies, nullptr));
    if (copies > 0) StgSetItemValue(ctx, QDV_qdmSeparationSheetCycle, uint64_t(uint16_t(copies)));
}

void ExtRestoreCmmSelection(SettingsContext* ctx, DialogRecord* dialog) {
    if (!ctx || !ctx->state || !IsCmmDialog(dialog)) return;
    SettingsState* state = ctx->state;
    for (int bit = 0; bit < 4; ++bit) {
        // Each bit guards the backup entry of the same index: flags of 0x5 restore items 133 and
        // 962 and leave the other two.
        if (state->cmmBackupFlags & (1u << bit))
            StgSetItemValue(ctx, kSelectorItems[bit], state->cmmBackup[bit]);
    }
    // Sent after the whole loop, so listeners see all the restored selectors together.
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_REPLACED, nullptr);
    LONG list = StgGetUserMacroIndex(ctx);
    // An index of -1 means there is no list to save.
    if (list != -1) PrsSaveQualityListByIndex(ctx, int(list));
    // The restore is done: the same dialog's keep clears the backup.
    StgBroadcastEvent(ctx, EXT_EVENT_DIALOG_KEPT, dialog);
}

void ExtClearCmmSelectionBackup(SettingsContext* ctx, DialogRecord* dialog) {
    if (!ctx || !ctx->state || !IsCmmDialog(dialog)) return;
    // Only the four selector bits are cleared. The saved values stay in cmmBackup, but a restore
    // ignores them without their bits.
    ctx->state->cmmBackupFlags = BYTE(ctx->state->cmmBackupFlags & ~0xfu);
}

int ExtStampCommand(SettingsContext* ctx, WORD command, void*) {
    if (command != kCommandSaveStamp) return 0;
    if (StgGetItemValue(ctx, QDV_qdmFuncSelectWaterMark, nullptr) != 0) {
        auto stamp = int32_t(StgGetItemValue(ctx, QDV_qdmWmID, nullptr));
        // The signed index must lie below the stamp count; a stored 0xFFFFFFFF reads as -1 and
        // saves nothing. The command still counts as handled.
        if (stamp >= 0 && stamp < PrsGetStampCount(ctx)) PrsSaveStamp(ctx, stamp);
    }
    return 1;
}

int ExtHiddenControlEvent(SettingsContext* ctx, int32_t event, void* param, void*) {
    auto* query = static_cast<ExtHiddenQuery*>(param);
    if (event != EXT_EVENT_CONTROL_STATE || !query || !query->control ||
        query->control->controlId != CTLID_TTF_CHOICE_DEVICEFONT)
        return 0;
    bool userDefaults = StgGetItemValue(ctx, QDV_qdmCallSrc, nullptr) != 0;
    // With a zero call source the control is hidden everywhere; otherwise it is hidden only in the
    // user font dialog.
    if (!userDefaults || (query->dialog && query->dialog->id == DLGID_DIALOG_USER_TTF)) {
        // Sets the two hidden bits to 1 and keeps the disabled bits: 0xd becomes 0x5.
        query->control->state = uint16_t((query->control->state & ~kHiddenMask) | (1u << 2));
        query->answered = 1;
    }
    return 1;
}

int ExtMiscCommand(SettingsContext* ctx, WORD command, void*) {
    if (command != kCommandCopiesToCycle) return 0;
    ExtCopyItem12To411(ctx);
    return 1;
}

int ExtMiscEvent(SettingsContext* ctx, int32_t event, void* param, void*) {
    bool render = CmnGetFlavour() == CMN_FLAVOUR_RENDER;
    switch (event) {
        case EXT_EVENT_DEVICE_QUERY: {
            // The render flavour declines this event and the tray details with 0; the other cases
            // do not look at the flavour.
            if (render) return 0;
            auto* query = static_cast<ExtDeviceQuery*>(param);
            if (query) query->result = BidQueryDeviceForState(ctx, query->state);
            return 1;
        }
        case EXT_EVENT_TRAY_DETAILS_WANTED:
            if (render) return 0;
            if (param) static_cast<ExtWideAnswer*>(param)->answer = 1;
            return 1;
        case EXT_EVENT_RESOLUTIONS_LISTED:
            if (param) static_cast<ExtWideAnswer*>(param)->answer = 0;
            return 1;
        case EXT_EVENT_RESOLUTION_REJECTED:
            DefaultForRejectedValue(ctx, static_cast<DmResolutionEvent*>(param));
            return 1;
        case EXT_EVENT_DIALOG_CANCELLED:
            // The restore broadcasts EXT_EVENT_DIALOG_KEPT while this call is still running, so
            // this handler can be entered again for the next case, which clears the backup bits.
            ExtRestoreCmmSelection(ctx, static_cast<DialogRecord*>(param));
            return 1;
        case EXT_EVENT_DIALOG_KEPT:
            ExtClearCmmSelectionBackup(ctx, static_cast<DialogRecord*>(param));
            return 1;
        case EXT_EVENT_AUTO_OUTPUT_CLASS:
            // The smaller size class: Letter or A4 rather than Tabloid or A3.
            if (param) static_cast<ExtWideAnswer*>(param)->answer = 1;
            return 1;
        case EXT_EVENT_PLUGIN_CONTROL:
            RestrictPluginControls(ctx, static_cast<ExtControlOffer*>(param));
            return 1;
        case EXT_EVENT_COMBO_PICKED:
            // The flag is added to the others already set on the control.
            if (param) static_cast<ControlRecord*>(param)->extraFlags |= kKeepListContents;
            return 1;
        default:
            return 0;
    }
}
