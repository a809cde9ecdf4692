// Change propagation: a control's change runs the model's conflict rules, their
// messages and resolutions, the node's actions and its follow-up dialog; the page
// refresh brings the controls in line with the settings; the item change marks and the
// re-initialisation of fixed lists of controls.
#include "ui/engine/ui_page_refresh.h"

#include <algorithm>

#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_conditions.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_feature_dialogs.h"
#include "ui/engine/ui_hover_tips.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_lock_icon.h"
#include "ui/engine/ui_settings.h"
#include "ui/setup/ui_messages.h"

namespace {

// Value codes 119-134 of the preset lists name presets 0-15.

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

constexpr int kCaptionCch = 260;
// The launcher's mode for a follow-up dialog, and its answer for a cancelled dialog.
constexpr int kFollowUpMode = 4;
constexpr int kLaunchCancelled = 2;
// Item 37 := 118 selects no preset.
constexpr uint64_t kNoPreset = 118;

// The message key of the node's first holding conflict; the conflict test runs on a
// copy of the item table while an apply is in progress.
WORD ConflictKey(SettingsContext* ctx, const BYTE* node) {
    if (!ctx->state->applyInProgress) return MdlGetConditionalValue(node, ctx);
    ItemTable* snapshot = StgSnapshotItemTable(ctx);
    WORD key = MdlGetConditionalValue(node, ctx);
    StgRestoreItemTable(ctx, snapshot);
    return key;
}

const BYTE* FirstConflict(SettingsContext* ctx, const BYTE* node) {
    const BYTE* rule = MdlNodeRule(node);
    return rule ? UiFindTrueRule(MdlGetLink(rule, MDL_RULE_ALERTS), ctx) : nullptr;
}

WPARAM DeferredParameter(WORD controlId, uint64_t start) {
    return WPARAM(controlId) | (WPARAM(uint32_t(start)) << 32);
}

// The follow-up dialog of a node opens once: the guard holds until apply, reset or a
// closing command.
void OpenFollowUp(SettingsContext* ctx, DialogRecord* page, const BYTE* node, WORD dialog) {
    ctx->state->followUpGuard = 1;
    ctx->state->guardedNode = node;
    if (UiLaunchDialog(ctx, kFollowUpMode, dialog, static_cast<HWND>(page->page)) == kLaunchCancelled)
        UiRefreshPage(ctx, page, 1);
}

// A preset chosen by the change (item 37 moved) is loaded, and the preset list shows it.
void PresetFollowUp(SettingsContext* ctx, DialogRecord* page, uint64_t before) {
    uint64_t now = UiPresetNumber(ctx);
    if (now == before) return;
    int16_t slot = int16_t(now - UI_FIRST_PRESET);
    UiGetFeatureDialogs().loadPresetByIndex(ctx, slot);
    StgSetValueCode(ctx, QDV_qdmPresetNo, uint64_t(int64_t(slot) + int64_t(UI_FIRST_PRESET)));
    ControlRecord* list = page ? StgFindControlById(ctx, page, CTLID_PRESET_qdmPresetNo) : nullptr;
    if (!list) return;
    if (HWND window = static_cast<HWND>(list->window)) SendMessageW(window, LB_SETCURSEL, WPARAM(slot), 0);
    UiRefreshPage(ctx, page, 1);
}

// Conflicts of the print method that are told but never refuse the change.
bool NeverRefuses(SettingsContext* ctx, const BYTE* entry) {
    const MessageSymbol* message = StgFindMessage(ctx, MdlGet<WORD>(entry, MDL_ALERT_MESSAGE));
    WORD text = message ? message->message : 0;
    uint64_t method = StgGetValueCode(ctx, QDV_qdmPrnMethod, nullptr);
    return (method == 56 && (text == 10011 || text == 10012)) || (method == 13360 && text == 12061);
}

bool Accepted(const BYTE* entry, int answer) {
    auto icon = WORD(MdlGet<SHORT>(entry, MDL_ALERT_ICON));
    auto buttons = WORD(MdlGet<SHORT>(entry, MDL_ALERT_BUTTONS));
    return (buttons == MB_OKCANCEL && answer == IDOK) || (buttons == MB_OK && icon == MB_ICONINFORMATION);
}

// The answer of a conflict's message decides: the resolution of the answer runs, and a
// refused change goes back to the kept value (when there is one), is announced to the
// feature modules (event 42) and to the hooks (WM_APP+7 with the message key). 1 when
// refused.
int CarryOutAnswer(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const BYTE* entry, int answer,
                   const uint64_t* kept, uint64_t presetBefore) {
    auto* node = static_cast<const BYTE*>(control->node);
    if (NeverRefuses(ctx, entry)) {
        UiRunConflictChoiceForNode(node, entry, SHORT(answer), ctx);
        return 0;
    }
    if (Accepted(entry, answer)) {
        UiRunConflictChoiceForNode(node, entry, SHORT(answer), ctx);
        PresetFollowUp(ctx, page, presetBefore);
        return 0;
    }
    if (kept) UiSetControlValue(ctx, control, *kept);
    UiRunConflictChoiceForNode(node, entry, SHORT(answer), ctx);
    ExtControlValue refused{control, int64_t(UiGetControlValue(ctx, control))};
    StgBroadcastEvent(ctx, EXT_EVENT_VALUE_REFUSED, &refused);
    PresetFollowUp(ctx, page, presetBefore);
    UiRunMessageHooks(ctx, page, nullptr, UI_WM_REFUSED, WPARAM(MdlGet<WORD>(entry, MDL_ALERT_MESSAGE)), 0);
    return 1;
}

constexpr uint32_t kReinitClasses = 0x11F0000;
constexpr uint32_t kNoStateReinit = 0x4000000;
constexpr uint32_t kLengthControl = 0x80000000u;
constexpr int32_t kExtraLocked = 0x1;
constexpr int32_t kExtraReinitDone = 0x2;
constexpr int kLockIconSize = 20;

bool MarkedId(SettingsContext* ctx, WORD id) { return UiItemMarked(StgFindItem(ctx, id)); }
uint64_t Value(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

// Items that never take a preset's selection away: the preset's own name and comment,
// the UI mode switch, the log code and the chapter count.
bool KeepsPreset(SettingsContext* ctx, const ItemDescriptor* item) {
    switch (item->id) {
    case QDV_wdmPresetName:
    case QDV_qdmUIModeChange:
    case QDV_qdmLogCode:
    case QDV_wdmChapterNum:
        return true;
    default:
        break;
    }
    ControlRecord* comment = StgFindControlById(ctx, nullptr, CTLID_MAINTENANCE_wdmPresetComment);
    return comment && comment->symbolKey != 0 && WORD(comment->symbolKey) == WORD(item->symbolKey);
}

// The selection falls back to no preset as soon as a setting differs from the loaded
// preset.
void PresetFallback(SettingsContext* ctx, DialogRecord* page) {
    if (page->id == DLGID_MAINTENANCE || page->id == DLGID_DIALOG_SAVE_PRESET) return;
    uint64_t n = UiPresetNumber(ctx) - UI_FIRST_PRESET;
    if (n >= uint64_t(UI_PRESET_SLOTS) || Value(ctx, QDV_qdmPresentUIMode) != 0 || MarkedId(ctx, QDV_qdmPresetNo)) return;
    if (page->id == DLGID_DIALOG_OPTION) {
        // The option page counts only inside a sheet of this context.
        HWND parent = page->page ? GetParent(static_cast<HWND>(page->page)) : nullptr;
        if (!parent || !UiFindPageByWindow(ctx, parent)) return;
    }
    ItemTable* table = ctx->itemTable;
    for (int i = 0; table && table->items && i < table->count; ++i) {
        const ItemDescriptor* item = &table->items[i];
        if (!UiItemMarked(item) || KeepsPreset(ctx, item)) continue;
        StgSetValueCode(ctx, QDV_qdmPresetNo, kNoPreset);
        UiRefreshPresetSelectors(ctx);
        UiGetFeatureDialogs().loadPresetByIndex(ctx, -1);
        return;
    }
}

// Whether anything but the copy count was written since the last refresh.
bool OtherThanCopiesWritten(SettingsContext* ctx) {
    ItemTable* table = ctx->itemTable;
    for (int i = 0; table && table->items && i < table->count; ++i)
        if ((table->items[i].stateBits & 3) == 1 && table->items[i].id != QDV_dmCopies) return true;
    return false;
}

bool AnyMarked(SettingsContext* ctx, const uint16_t* ids, int count) {
    for (int i = 0; i < count; ++i)
        if (ids[i] && MarkedId(ctx, ids[i])) return true;
    return false;
}

// Whether an item that the control shows without being bound to it has changed.
bool DependencyChanged(SettingsContext* ctx, DialogRecord* page, const ControlRecord* control) {
    // A spin steps the number of the field it is linked to: it moves with that field's
    // setting.
    if (control->kind == UI_KIND_SPIN && control->linkedId)
        if (const ControlRecord* field = StgFindControlById(ctx, page, WORD(control->linkedId)))
            if (UiItemMarked(static_cast<const ItemDescriptor*>(field->item))) return true;
    if (auto* sample = static_cast<const KindDataColourSample*>(UiGetControlKindData(control, KDC_COLOUR_SAMPLE)))
        if (AnyMarked(ctx, sample->ids, 6)) return true;
    if (auto* stamp = static_cast<const KindDataStampPreview*>(UiGetControlKindData(control, KDC_STAMP_PREVIEW))) {
        if (MarkedId(ctx, QDV_qdmFuncSelectWaterMark)) return true;
        if (Value(ctx, QDV_qdmFuncSelectWaterMark) != 0 && AnyMarked(ctx, stamp->keys, 14)) return true;
    }
    if (Value(ctx, QDV_qdmFuncSelectCopyProtect) != 0) {
        for (WORD id = 512; id <= 529; ++id)
            if (id != 521 && MarkedId(ctx, id)) return true;
    }
    static constexpr uint16_t kFreeSizeItems[] = {918, 919, 342, 343, 346, 347, 1167, 1168, 1163, 1164, 1165, 1166};
    static constexpr uint16_t kPage4024Items[] = {604, 605, 606};
    if ((page->id == 1017 || page->id == 1041) && AnyMarked(ctx, kFreeSizeItems, 12)) return true;
    if (page->id == 4024 && AnyMarked(ctx, kPage4024Items, 3)) return true;
    if (page->id == 4031 && StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) &&
        MarkedId(ctx, QDV_qdmLock000InfoBitNupKindAll))
        return true;
    return false;
}

bool HasUpdateRegion(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != 0; }
bool WindowShown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// The label a template sets right before a control (a static text without an id of
// its own) shows and hides with the control, so that a hidden field leaves no label
// behind.
void ShowLabelWith(HWND window, bool hidden) {
    HWND label = GetWindow(window, GW_HWNDPREV);
    if (!label || WORD(GetDlgCtrlID(label)) != 0xFFFF) return;
    WCHAR kind[16] = {};
    GetClassNameW(label, kind, 16);
    if (lstrcmpiW(kind, u"Static") != 0) return;
    if (WindowShown(label) == hidden) ShowWindow(label, hidden ? SW_HIDE : SW_SHOW);
}

bool InTabGroup(const TabGroup& group, WORD controlId) {
    for (int c = 0; group.controls && c < group.count; ++c)
        if (group.controls[c] == controlId) return true;
    return false;
}

// A control listed in a tab group other than the selected tab of the page's tab
// control, and not under the selected tab as well (a control of two tabs stays shown).
bool InOtherTab(DialogRecord* page, const ControlRecord* control) {
    for (int i = 0; i < page->controlCount; ++i) {
        const ControlRecord& tab = page->controls[i];
        if (tab.kind != UI_KIND_TAB) continue;
        auto* tabs = static_cast<const KindDataTabs*>(UiGetControlKindData(&tab, KDC_TABS));
        if (!tabs || !tabs->tabs) continue;
        LRESULT selected = tab.window ? SendMessageW(static_cast<HWND>(tab.window), TCM_GETCURSEL, 0, 0) : -1;
        if (selected >= 0 && selected < tabs->count && InTabGroup(tabs->tabs[selected], control->controlId))
            return false;
        for (int t = 0; t < tabs->count; ++t)
            if (t != selected && InTabGroup(tabs->tabs[t], control->controlId)) return true;
        return false;
    }
    return false;
}

// The lock note of a control: a 20 x 20 STATIC window of the page that carries the
// control record but not the control's id.
HWND FindLockIcon(HWND page, const ControlRecord* control) {
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (reinterpret_cast<const ControlRecord*>(GetWindowLongPtrW(child, GWLP_USERDATA)) == control &&
            GetDlgCtrlID(child) != control->controlId)
            return child;
    }
    return nullptr;
}

void AddLockIcon(HWND page, HWND window, ControlRecord* control) {
    if (FindLockIcon(page, control)) return;
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    int left = std::max(0, int(r.left) - kLockIconSize);
    int top = r.bottom - r.top > kLockIconSize ? int(r.top) : int(r.bottom) - kLockIconSize;
    top = std::max(0, top);
    HWND icon = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP, left,
                                top, kLockIconSize, kLockIconSize, page, nullptr, nullptr, nullptr);
    if (!icon) return;
    SetWindowPos(icon, window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    UiInstallLockIconProc(icon);
}

void RemoveLockIcon(HWND page, const ControlRecord* control) {
    if (HWND icon = FindLockIcon(page, control)) DestroyWindow(icon);
}

// The lock note follows a change of the enabled state: a user without the right to
// change anything on a client system sees no notes at all.
void LockNoteOnStateChange(SettingsContext* ctx, HWND page, HWND window, ControlRecord* control, bool grey) {
    if (!control->lockNoteId && !control->adminLockNoteId) return;
    uint64_t os = Value(ctx, QDV_qdmOSKind);
    if ((os == 1 || os == 2) && Value(ctx, QDV_qdmNoPermission) == 1 && Value(ctx, QDV_qdmCallSrc) == 1) {
        control->lockNoteId = 0;
        control->adminLockNoteId = 0;
        control->lockItem = 0;
        return;
    }
    bool noted = control->lockNoteId || (control->extraFlags & kExtraLocked);
    if ((grey && noted) || UiIsControlLocked(ctx, control)) AddLockIcon(page, window, control);
    else RemoveLockIcon(page, control);
}

// The focus leaves a control that became disabled for the next enabled sibling.
void MoveFocusOffDisabled(HWND focus) {
    if (!focus || !IsWindow(focus) || IsWindowEnabled(focus)) return;
    HWND next = GetWindow(focus, GW_HWNDNEXT);
    bool wrapped = false;
    for (;;) {
        if (!next) {
            if (wrapped) return;
            wrapped = true;
            next = GetWindow(focus, GW_HWNDFIRST);
            continue;
        }
        if (next == focus) return;
        if (IsWindowEnabled(next)) {
            SetFocus(next);
            return;
        }
        next = GetWindow(next, GW_HWNDNEXT);
    }
}

// 1 for an option list the driver draws (kind 47) whose setting a rule moved to
// another of its options: the kind has no update of its own, so without a refill the
// page would show one option while OK keeps and the job prints another. A list the
// refresh never fills again (its module keeps it, as the user settings' list) and a
// list none of whose entries holds the value are left as they are.
bool ShowsAnotherOption(SettingsContext* ctx, const ControlRecord* control, HWND window) {
    if (control->kind != UI_KIND_PICTURE_LIST || (control->flags & kNoStateReinit) ||
        !UiItemMarked(static_cast<const ItemDescriptor*>(control->item)) || !UiChoiceItem(ctx, control))
        return false;
    const uint64_t value = UiChoiceValue(ctx, control);
    const LRESULT count = SendMessageW(window, LB_GETCOUNT, 0, 0);
    for (LRESULT entry = 0; entry < count; ++entry)
        if (UiChoiceCode(ctx, control, uint64_t(SendMessageW(window, LB_GETITEMDATA, WPARAM(entry), 0))) == value)
            return SendMessageW(window, LB_GETCURSEL, 0, 0) != entry;
    return false;
}

// OK and Cancel of a template end the dialog they belong to.
bool EndsItsOwnDialog(const ControlRecord* control) {
    return control->controlId == IDOK || control->controlId == IDCANCEL;
}

// 1 for a dialog shown inside another window (a page of a property sheet, or a page
// shown inside another page) rather than as a dialog of its own: its template's OK
// and Cancel would close nothing there, so they are hidden and the sheet's own
// buttons serve.
bool InsideAnotherWindow(HWND pageWindow) {
    return pageWindow && (GetWindowLongW(pageWindow, GWL_STYLE) & WS_CHILD) != 0;
}

// Hides the template's OK and Cancel that no control record refreshes, on a dialog
// shown inside another window (see InsideAnotherWindow).
void HideUnboundEndButtons(SettingsContext* ctx, DialogRecord* page, HWND pageWindow) {
    if (!InsideAnotherWindow(pageWindow)) return;
    for (int id : {IDOK, IDCANCEL}) {
        HWND button = GetDlgItem(pageWindow, id);
        if (!button || StgFindControlById(ctx, page, WORD(id))) continue;
        if (IsWindowVisible(button)) ShowWindow(button, SW_HIDE);
        if (IsWindowEnabled(button)) EnableWindow(button, FALSE);
    }
}

// One control of the refresh: refill, shown and enabled state, lock note, display.
void RefreshControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, int full, bool pending) {
    HWND pageWindow = static_cast<HWND>(page->page);
    if (!control->window && pageWindow) control->window = GetDlgItem(pageWindow, control->controlId);
    HWND window = static_cast<HWND>(control->window);
    if (!window) return;
    if ((full || pending) && control->kind == UI_KIND_PRESET_LIST && WindowShown(window))
        InvalidateRect(window, nullptr, FALSE);

    // A control whose shown or greyed state the changes move (its rule reads a changed
    // item) is brought in line even where its own item and dependencies are unchanged:
    // the binding of both sides greys as soon as one-sided printing is chosen.
    const bool stateMoved = UiControlGreyStateChanged(ctx, page, control) || UiControlShownStateChanged(ctx, control);
    DWORD classes = StgGetChangeWord(ctx) & control->flags & kReinitClasses;
    if (classes) {
        UiInitControl(ctx, page, control);
        StgClearChange(ctx, classes);
    } else if (stateMoved && control->kind >= 42 && control->kind <= 49 && !(control->flags & kNoStateReinit) &&
               !(control->extraFlags & kExtraReinitDone)) {
        UiInitControl(ctx, page, control);
    } else if (ShowsAnotherOption(ctx, control, window)) {
        UiInitControl(ctx, page, control);
    }

    if (!full && !stateMoved && !UiItemMarked(static_cast<const ItemDescriptor*>(control->item)) &&
        !DependencyChanged(ctx, page, control) && control->controlId != CTLID_EDIT_BUTTON_STAMP_DEL &&
        !HasUpdateRegion(window))
        return;
    control->extraFlags &= ~kExtraReinitDone;

    bool hidden = UiIsNodeRestricted(ctx, control->node, control->controlId) != 0;
    if (!hidden && InOtherTab(page, control)) hidden = true;
    if (page->id == DLGID_DIALOG_OPTION && control->controlId == 2 && ctx->state->optionPageAtStart) hidden = true;
    if (EndsItsOwnDialog(control) && InsideAnotherWindow(pageWindow)) hidden = true;
    control->state = uint16_t((control->state & ~UI_CONTROL_SHOWN_BITS) | (hidden ? 1 : 0));
    bool grey = hidden || UiGetControlGreyState(ctx, page, control) != 0;
    control->state = uint16_t((control->state & ~UI_CONTROL_ENABLED_BITS) | (grey ? 4 : 0));

    if ((IsWindowEnabled(window) != 0) == grey) {
        if (!grey || control->controlId != CTLID_wdmOptionList) EnableWindow(window, grey ? FALSE : TRUE);
        if (control->kind == UI_KIND_SPIN) EnableScrollBar(window, SB_CTL, grey ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
        if (control->kind == UI_KIND_PICTURE_LIST || control->kind == UI_KIND_PRESET_LIST)
            InvalidateRect(window, nullptr, TRUE);
        if (!hidden) LockNoteOnStateChange(ctx, pageWindow, window, control, grey);
    } else if (UiIsControlLocked(ctx, control)) {
        AddLockIcon(pageWindow, window, control);
    } else if (!grey || (!control->lockNoteId && !(control->extraFlags & kExtraLocked))) {
        RemoveLockIcon(pageWindow, control);
    }

    if (WindowShown(window) == hidden) ShowWindow(window, hidden ? SW_HIDE : SW_SHOW);
    ShowLabelWith(window, hidden);
    // A length keeps its text up to date while hidden; a disabled spin keeps its value.
    if ((!hidden || (control->flags & kLengthControl)) && !(control->kind == UI_KIND_SPIN && grey))
        UiUpdateControl(ctx, page, control);
}

}  // namespace

int UiShowConflictMessage(SettingsContext* ctx, const void* conflictEntry, HWND owner) {
    if (!ctx || !ctx->state || !conflictEntry) return 0;
    auto* entry = static_cast<const BYTE*>(conflictEntry);
    const MessageSymbol* message = StgFindMessage(ctx, MdlGet<WORD>(entry, MDL_ALERT_MESSAGE));
    if (!message) return 0;
    WCHAR caption[kCaptionCch];
    if (message->caption) StgLoadUiString(ctx, message->caption, caption, kCaptionCch, 0);
    else lstrcpynW(caption, CmnGetPrinterName(ctx), kCaptionCch);
    LPWSTR text = ctx->state->text;
    StgLoadUiString(ctx, message->message, text, STG_TEXT_CCH, 0);
    // The page behind the box is drawn first.
    if (owner) PostMessageW(owner, WM_PAINT, 0, 0);
    UINT type = UINT(WORD(MdlGet<SHORT>(entry, MDL_ALERT_ICON))) | UINT(WORD(MdlGet<SHORT>(entry, MDL_ALERT_BUTTONS)));
    return UiMessageBox(owner, text, caption, type);
}

namespace {

int ApplyChange(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, uint64_t value, int set) {
    UiTrackHoverTip(ctx, nullptr, nullptr, 0, 0);
    uint64_t kept = 0;
    if (set) {
        kept = UiGetControlValue(ctx, control);
        UiSetControlValue(ctx, control, value);
    }
    auto* node = static_cast<const BYTE*>(control->node);
    if (!node) return 0;
    uint64_t presetBefore = UiPresetNumber(ctx);
    if (!ConflictKey(ctx, node)) {
        UiNotifyNodeChange(ctx, page, node, control->command);
        PresetFollowUp(ctx, page, presetBefore);
        return 0;
    }
    const BYTE* entry = FirstConflict(ctx, node);
    if (!entry) return 0;
    if (control->kind == UI_KIND_NUMBER_FIELD) {
        // The edit is in the middle of its own message: the box comes once that is over,
        // and the change stands or falls with the user's answer then.
        uint64_t start = set ? kept : UiGetControlValue(ctx, control);
        if (ctx->state->editStartControl == control) start = ctx->state->editStartValue;
        HWND window = static_cast<HWND>(page->page);
        if (window) PostMessageW(window, UI_WM_CONFLICT, DeferredParameter(control->controlId, start), LPARAM(entry));
        return 0;
    }
    int answer = UiShowConflictMessage(ctx, entry, static_cast<HWND>(page->page));
    return CarryOutAnswer(ctx, page, control, entry, answer, set ? &kept : nullptr, presetBefore);
}

}  // namespace

int UiApplyControlChange(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, uint64_t value, int set) {
    if (!ctx || !ctx->state || !page || !control) return 0;
    int refused = ApplyChange(ctx, page, control, value, set);
    UiSettleSettings(ctx);
    return refused;
}

int UiApplyControlValue(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, uint64_t value) {
    return UiApplyControlChange(ctx, page, control, value, 1);
}

void UiNoteEditStart(SettingsContext* ctx, ControlRecord* control) {
    if (!ctx || !ctx->state || !control) return;
    ctx->state->editStartControl = control;
    ctx->state->editStartValue = UiGetControlValue(ctx, control);
}

int UiAnswerDeferredConflict(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, const void* entry,
                             WPARAM wParam) {
    if (!ctx || !ctx->state || !page || !control || !entry) return 0;
    auto* conflict = static_cast<const BYTE*>(entry);
    uint64_t presetBefore = UiPresetNumber(ctx);
    int answer = UiShowConflictMessage(ctx, conflict, static_cast<HWND>(page->page));
    // The value travels as the signed number the edit shows.
    uint64_t start = uint64_t(int64_t(int32_t(uint32_t(uint64_t(wParam) >> 32))));
    int refused = CarryOutAnswer(ctx, page, control, conflict, answer, &start, presetBefore);
    UiSettleSettings(ctx);
    return refused;
}

int UiResolveNodeConflict(SettingsContext* ctx, DialogRecord* page, const void* node) {
    if (!ctx || !ctx->state || !page || !node) return 0;
    auto* bytes = static_cast<const BYTE*>(node);
    if (!ConflictKey(ctx, bytes)) return 0;
    const BYTE* entry = FirstConflict(ctx, bytes);
    if (!entry) return 0;
    HWND window = static_cast<HWND>(page->page);
    int answer = UiShowConflictMessage(ctx, entry, window);
    if (WORD dialog = UiRunConflictChoiceForNode(bytes, entry, SHORT(answer), ctx)) OpenFollowUp(ctx, page, bytes, dialog);
    return answer;
}

int UiNotifyNodeChange(SettingsContext* ctx, DialogRecord* page, const void* node, int16_t commandCode) {
    if (!ctx || !ctx->state || !node) return 0;
    SettingsState* state = ctx->state;
    auto* bytes = static_cast<const BYTE*>(node);
    if (state->followUpGuard && state->guardedNode == bytes) return 0;
    ExtNodeChangedEvent changed{page, bytes};
    StgBroadcastEvent(ctx, EXT_EVENT_NODE_CHANGED, &changed);
    WORD dialog = MdlRunNodeActions(bytes, ctx);
    UiItemCommandService(ctx, WORD(commandCode));
    if (!dialog || !page) return 0;
    OpenFollowUp(ctx, page, bytes, dialog);
    return 1;
}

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

void UiRefreshPage(SettingsContext* ctx, DialogRecord* page, int full) {
    if (!ctx || !ctx->state || !page || ctx->state->layoutPending) return;
    SettingsState* state = ctx->state;
    HWND focus = GetFocus();
    // A refresh asked for while one runs (from a handler, a hook or a nested message)
    // is dropped.
    if (state->refreshGuard) return;
    state->refreshGuard = 1;
    PresetFallback(ctx, page);
    bool pending = state->dirty != 0;
    state->dirty = 0;
    pending = pending && OtherThanCopiesWritten(ctx);
    if (MarkedId(ctx, QDV_dmOrientation)) UiRefreshOrientationPictureLists(ctx);
    ItemTable* table = ctx->itemTable;
    if (full && table && table->items)
        for (int i = 0; i < table->count; ++i) table->items[i].stateBits = (table->items[i].stateBits & ~uint64_t(3)) | 1;
    for (int i = 0; page->controls && i < page->controlCount; ++i)
        RefreshControl(ctx, page, &page->controls[i], full, pending);
    UiClearItemMarks(ctx);
    // The lock notes draw over whatever the controls drew.
    if (HWND pageWindow = static_cast<HWND>(page->page)) {
        HideUnboundEndButtons(ctx, page, pageWindow);
        for (HWND child = GetWindow(pageWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            auto* owner = reinterpret_cast<ControlRecord*>(GetWindowLongPtrW(child, GWLP_USERDATA));
            if (owner && owner >= page->controls && owner < page->controls + page->controlCount && owner->window != child)
                InvalidateRect(child, nullptr, TRUE);
        }
    }
    MoveFocusOffDisabled(focus);
    state->refreshGuard = 0;
}

void UiRefreshStampList(SettingsContext* ctx) {
    if (StgGetWatermarkId(ctx) == -1) return;
    DialogRecord* dialog = nullptr;
    ControlRecord* list = OpenControl(ctx, {1003, 2089}, &dialog);
    if (!list) return;
    HWND window = list->window ? static_cast<HWND>(list->window) : GetDlgItem(static_cast<HWND>(dialog->page), 2089);
    if (window) SendMessageW(window, CB_RESETCONTENT, 0, 0);
    UiInitControl(ctx, dialog, list);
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
        if (code >= UI_FIRST_PRESET && int64_t(code - UI_FIRST_PRESET) >= PrsGetPresetCount(ctx))
            StgWriteValueCode(ctx, item, UI_FIRST_PRESET);
    }
    UiReinitControls(ctx, kPresetSelectors);
}
