// Picture controls: previews composed from the options of the control's node, option
// icons, and the click that moves the setting to the next option.
#include "ui/engine/ui_picture_controls.h"

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_kind_handlers.h"
#include "ui/engine/ui_resource_pictures.h"

namespace {

constexpr WORD kColourSampleData = 1;
constexpr WORD kStampPreviewData = 8;
// Preset in the brightness event before the broadcast; still there afterwards, it means that no
// module set a brightness.
constexpr WORD kNoAnswer = 0xFFFF;

// The stamp pictures: the paper the stamp lies on, portrait or landscape.
constexpr WORD kPortraitStampPictures[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021, 6023,
                                           6025, 6027, 6029, 6031, 6033, 6037, 6040, 6043, 6046, 7414, 0};
constexpr WORD kLandscapeStampPictures[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018,
                                            6020, 6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035,
                                            6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415, 0};

// The list ends at its 0 entry, so the value 0 is never found.
bool Listed(const WORD* list, WORD value) {
    for (; *list; ++list)
        if (*list == value) return true;
    return false;
}

const BYTE* NodeOf(const ControlRecord* control) { return control ? static_cast<const BYTE*>(control->node) : nullptr; }

bool IsSingleChoice(const BYTE* node) { return (MdlNodeKindWord(node) & 0xFF) == 1; }

// The value a picture shows alone: the setting's, for a single-choice node of a control
// that is not linked to another; none (every option) otherwise.
struct Selection {
    // With one false, value is not looked at and Shows lets every option through.
    bool one;
    uint64_t value;
    bool Shows(SettingsContext* ctx, const ControlRecord* control, WORD option) const {
        // The option's value is turned into the setting's code first, because value holds a code
        // and not an option value.
        return !one || UiChoiceCode(ctx, control, option) == value;
    }
};
Selection SelectedValue(SettingsContext* ctx, const ControlRecord* control, const BYTE* node) {
    // A linked single-choice control gets no selection either; its paint still stops at the first
    // option it draws, see the break in UiPaintPictureControl.
    if (!IsSingleChoice(node) || control->linkedId != 0) return Selection{false, 0};
    return Selection{true, UiChoiceValue(ctx, control)};
}

// Restores the preview background colour and the six adjustments when a paint ends.
struct PaintStateHolder {
    SettingsContext* ctx;
    int32_t face;
    // Created before the paint touches the state, so that the colour kept here is the one from
    // before any change.
    explicit PaintStateHolder(SettingsContext* c) : ctx(c), face(c->state->buttonFaceColour) {}
    ~PaintStateHolder() {
        UiResetPreviewAdjustments(ctx);
        ctx->state->buttonFaceColour = face;
    }
};

}  // namespace

// Walks the node's options and paints each one that counts into one off-screen composition, which
// UiEndPreviewCompose copies out at the end. The first picture is the base and later ones are laid
// over it. The return value 1 says that the composition ran, even when every option was skipped.
int UiPaintPictureControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HDC dc, const RECT* rect) {
    const BYTE* node = NodeOf(control);
    if (!ctx || !ctx->state || !node || !MdlNodeData(node) || (dc && !rect)) return 0;
    SettingsState* state = ctx->state;
    PaintStateHolder restore(ctx);
    const Selection selected = SelectedValue(ctx, control, node);
    HWND window = UiControlWindow(control);

    // The colour sample follows the six settings its kind data names.
    DWORD flags = 0;
    if (auto* sample = static_cast<const KindDataColourSample*>(UiGetControlKindData(control, kColourSampleData))) {
        int32_t values[6];
        // UiSetPreviewAdjustments subtracts 50 again, so a setting of 0 is neutral: a code of -10
        // is passed as 40 and kept as -10.
        for (int i = 0; i < 6; ++i) values[i] = int32_t(StgGetValueCode(ctx, sample->ids[i], nullptr)) + 50;
        UiSetPreviewAdjustments(ctx, values);
        flags |= UI_PREVIEW_BASE;
    }
    // With a caller's DC the paint goes there and the background colour stays. Without one, a
    // stamp preview gets a white background, which also differs from the usual button face and so
    // keeps PutBackground from drawing the theme.
    if (dc)
        state->paintDc = dc;
    else if (UiGetControlKindData(control, kStampPreviewData))
        state->buttonFaceColour = 0xFFFFFF;

    // The area the stamp module and event 29 are told of.
    RECT area{};
    if (dc)
        area = RECT{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    else if (window)
        GetClientRect(window, &area);

    UiBeginPreviewCompose(ctx);
    bool stampAsked = false;
    for (const BYTE* option = MdlNodeData(node); option; option = MdlOptionNext(option)) {
        const WORD value = UiGetChoiceValue(node, option, nullptr);
        // An option value of 0 ends the walk; options after it are not reached.
        if (value == 0) break;
        if (!selected.Shows(ctx, control, value)) continue;
        UiPictureBrightnessEvent brightness{control, value, kNoAnswer};
        StgBroadcastEvent(ctx, EXT_EVENT_PICTURE_BRIGHTNESS, &brightness);
        if (brightness.answer != kNoAnswer) {
            // An answer of 0 is neutral (50). The other five adjustments are set to neutral too,
            // replacing those of a colour sample.
            const int32_t values[6] = {int32_t(brightness.answer) + 50, 50, 50, 50, 50, 50};
            UiSetPreviewAdjustments(ctx, values);
            flags |= UI_PREVIEW_BASE;
            // Sends the next UiPaintPreview call through UiRenderPreviewPlain; that call clears
            // the mark.
            state->previewPlainOnce = 1;
        }
        if (MdlIsOptionDisabled(node, SHORT(value), ctx)) continue;
        if (dc)
            UiPaintPreview(ctx, page, control, nullptr, rect, value, flags, 1);
        else
            UiPaintPreview(ctx, page, control, window, nullptr, value, flags, 0);
        // Asked after the paper picture is painted, and for the first stamp picture alone, so that
        // several options do not raise the event twice.
        const bool portrait = Listed(kPortraitStampPictures, value);
        if (!stampAsked && (portrait || Listed(kLandscapeStampPictures, value))) {
            stampAsked = true;
            UiStampPreviewEvent stamp{control, portrait ? 50 : 68, portrait ? 69 : 50, dc, area,
                                      UiFindPreviewPicture(value)};
            StgBroadcastEvent(ctx, EXT_EVENT_STAMP_PREVIEW, &stamp);
        }
        // A single choice shows one picture. For other nodes the flags are replaced, not extended,
        // so that the base flag of the first picture does not carry over to those laid on top.
        if (IsSingleChoice(node)) break;
        flags = UI_PREVIEW_OVERLAY;
    }
    // Sent before the composition ends, so that what a module adds to the composition DC is still
    // copied out.
    if (control->controlId == 0) {
        UiPicturePaintedEvent painted{control, dc ? *rect : area, 0};
        StgBroadcastEvent(ctx, EXT_EVENT_PICTURE_PAINTED, &painted);
    }
    if (dc) {
        // The paint DC is cleared only after the composition has ended, because without a window
        // UiEndPreviewCompose has just that DC to copy to.
        UiEndPreviewCompose(ctx, nullptr, rect);
        state->paintDc = nullptr;
    } else {
        UiEndPreviewCompose(ctx, window, nullptr);
    }
    return 1;
}

// Finds the option the setting holds, then the next usable one, and writes it. Returns 1 after a
// write and 0 when nothing was written.
INT_PTR UiPictureClick(SettingsContext* ctx, DialogRecord*, ControlRecord* control, UINT, WPARAM, LPARAM) {
    const BYTE* node = NodeOf(control);
    ItemDescriptor* item = node ? UiChoiceItem(ctx, control) : nullptr;
    if (!item) return 0;
    const uint64_t current = UiChoiceValue(ctx, control);
    const BYTE* first = MdlNodeData(node);
    const BYTE* at = first;
    while (at && UiChoiceCode(ctx, control, UiGetChoiceValue(node, at, nullptr)) != current) at = MdlOptionNext(at);
    // The setting holds a value that none of the options has, so there is no place to step on
    // from.
    if (!at) return 0;

    // The next option that can be chosen, from the one after the current, once round.
    auto usable = [&](const BYTE* option) {
        const WORD value = UiGetChoiceValue(node, option, nullptr);
        // Unlike in the paint loop, an option value of 0 is passed over here and does not end the
        // search.
        return value != 0 && !MdlIsOptionDisabled(node, SHORT(value), ctx);
    };
    const BYTE* next = nullptr;
    for (const BYTE* option = MdlOptionNext(at); option && !next; option = MdlOptionNext(option))
        if (usable(option)) next = option;
    // Wraps to the start when nothing usable follows. With options A, B, C and C current, A is
    // taken; if C is the only usable one, the search comes back to C and writes it again.
    for (const BYTE* option = first; option && !next; option = MdlOptionNext(option))
        if (usable(option)) next = option;
    if (!next) return 0;
    StgWriteValueCode(ctx, item, UiGetChoiceValue(node, next, nullptr));
    return 1;
}

void UiInvalidateControl(SettingsContext*, DialogRecord*, ControlRecord* control) {
    // FALSE leaves the old background unerased until the repaint, which avoids flicker.
    if (HWND window = UiControlWindow(control)) InvalidateRect(window, nullptr, FALSE);
}

// Follows the paint's rules for selected, disabled and 0-valued options, but draws the icons
// straight into the window without a composition. A single choice stops after its first icon.
void UiUpdatePictureOption(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    const BYTE* node = NodeOf(control);
    if (!ctx || !node || !MdlNodeData(node)) return;
    const Selection selected = SelectedValue(ctx, control, node);
    for (const BYTE* option = MdlNodeData(node); option; option = MdlOptionNext(option)) {
        const WORD value = UiGetChoiceValue(node, option, nullptr);
        if (value == 0) return;
        if (!selected.Shows(ctx, control, value)) continue;
        if (MdlIsOptionDisabled(node, SHORT(value), ctx)) continue;
        UiDrawResourceIconInWindow(ctx, UiControlWindow(control), value);
        if (IsSingleChoice(node)) return;
    }
}
