// The page refresh as far as the controls' shown state and display go, the item change
// marks, the commands run after a change and the re-initialisation of fixed control
// lists. Changes are taken as they come: no conflict is found and no follow-up dialog
// opens.
#include "ui/engine/ui_page_refresh.h"

#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_settings.h"

namespace {

constexpr uint16_t kVisibilityBits = 0x0003;
// Value codes 119-134 of the preset lists name presets 0-15.
constexpr uint64_t kFirstPreset = 119;

constexpr UiControlRow kInputTrayLists[] = {{1001, 2007}, {1002, 2007}, {0, 0}};
constexpr UiControlRow kPaperSizeLists[] = {{1001, 2017}, {1001, 2023}, {1002, 2017}, {1002, 2053}, {0, 0}};
constexpr UiControlRow kOutputTrayLists[] = {{1001, 2011}, {1002, 2066}, {0, 0}};
constexpr UiControlRow kOrientationPictureLists[] = {{1003, 2085}, {1003, 2087}, {0, 0}};
constexpr UiControlRow kPresetSelectors[] = {
    {1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388}, {1003, 2078}, {1003, 2389},
    {1004, 2095}, {1004, 2390}, {4016, 2921}, {4016, 2924}, {4030, 3112}, {4030, 3113},
    {1005, 2109}, {1005, 2391}, {1042, 2713}, {1042, 2733}, {0, 0},
};
// The preset lists, checked before the selectors are re-initialised.
constexpr UiControlRow kPresetLists[] = {{1007, 2139}, {1001, 2001}, {0, 0}};

ControlRecord* OpenControl(SettingsContext* ctx, const UiControlRow& row, DialogRecord** dialog) {
    DialogRecord* d = StgFindDialog(ctx, row.dialog);
    if (!d || !d->page) return nullptr;
    if (dialog) *dialog = d;
    return StgFindControlById(ctx, d, row.control);
}

}  // namespace

int UiApplyControlChange(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, uint64_t value, int set) {
    if (!page || !control) return 0;
    if (set) UiSetControlValue(ctx, control, value);
    return 0;
}

int UiShowConflictMessage(SettingsContext*, const void*, HWND) { return 0; }

int UiNotifyNodeChange(SettingsContext*, DialogRecord*, const void*, int16_t) { return 0; }

void UiItemCommandService(SettingsContext* ctx, WORD command) {
    int16_t code = int16_t(command);
    switch (code) {
    case 1:
    case 3:
    case 4:
        StgUpdatePaperDependents(ctx, code);
        break;
    case 2:
        StgRaiseChange(ctx, 0x10000000);
        break;
    default:
        StgBroadcastCommand(ctx, WORD(code));
        break;
    }
}

void UiRefreshPage(SettingsContext* ctx, DialogRecord* page, int) {
    if (!ctx || !ctx->state || !page || ctx->state->layoutPending) return;
    SettingsState* state = ctx->state;
    // A refresh asked for while one runs (from a handler, a hook or a nested message)
    // is dropped.
    if (state->refreshGuard) return;
    state->refreshGuard = 1;
    HWND pageWindow = static_cast<HWND>(page->page);
    for (int i = 0; page->controls && i < page->controlCount; ++i) {
        ControlRecord* control = &page->controls[i];
        if (!control->window && pageWindow) control->window = GetDlgItem(pageWindow, control->controlId);
        HWND window = static_cast<HWND>(control->window);
        if (!window) continue;
        bool hidden = UiIsNodeRestricted(ctx, control->node, control->controlId) != 0;
        control->state = uint16_t((control->state & ~kVisibilityBits) | (hidden ? 1 : 0));
        // The window's own style: the page itself may not be shown yet.
        bool shown = (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
        if (shown == hidden) ShowWindow(window, hidden ? SW_HIDE : SW_SHOW);
        // A length keeps its text up to date while hidden.
        if (!hidden || (control->flags & 0x80000000u)) UiUpdateControl(ctx, page, control);
    }
    UiClearItemMarks(ctx);
    state->refreshGuard = 0;
}

int UiAnyItemChanged(SettingsContext* ctx) {
    if (!ctx || !ctx->itemTable || !ctx->itemTable->items) return 0;
    for (int i = 0; i < ctx->itemTable->count; ++i)
        if (ctx->itemTable->items[i].stateBits & 3) return 1;
    return 0;
}

void UiClearItemMarks(SettingsContext* ctx) {
    if (!ctx || !ctx->itemTable || !ctx->itemTable->items) return;
    for (int i = 0; i < ctx->itemTable->count; ++i) ctx->itemTable->items[i].stateBits &= ~uint64_t(3);
}

void UiReinitControls(SettingsContext* ctx, const UiControlRow* rows) {
    for (const UiControlRow* row = rows; row && row->dialog != 0; ++row) {
        DialogRecord* dialog = nullptr;
        if (ControlRecord* control = OpenControl(ctx, *row, &dialog)) UiInitControl(ctx, dialog, control);
    }
}

void UiRefreshInputTrayLists(SettingsContext* ctx) { UiReinitControls(ctx, kInputTrayLists); }

void UiRefreshPaperSizeLists(SettingsContext* ctx) { UiReinitControls(ctx, kPaperSizeLists); }

void UiRefreshOutputTrayLists(SettingsContext* ctx) { UiReinitControls(ctx, kOutputTrayLists); }

void UiRefreshOrientationPictureLists(SettingsContext* ctx) { UiReinitControls(ctx, kOrientationPictureLists); }

void UiRefreshPresetSelectors(SettingsContext* ctx) {
    for (const UiControlRow* row = kPresetLists; row->dialog != 0; ++row) {
        ControlRecord* list = OpenControl(ctx, *row, nullptr);
        auto* item = list ? static_cast<ItemDescriptor*>(const_cast<void*>(list->item)) : nullptr;
        if (!item) continue;
        uint64_t code = StgReadValueCode(ctx, item);
        if (code >= kFirstPreset && int64_t(code - kFirstPreset) >= PrsGetPresetCount(ctx))
            StgWriteValueCode(ctx, item, kFirstPreset);
    }
    UiReinitControls(ctx, kPresetSelectors);
}
