// Tab controls (kind 104) and the dialog tree (kind 105).
#include "ui/engine/ui_tab_controls.h"

#include "common/system/system.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_item_window.h"
#include "ui/engine/ui_kind_handlers.h"

namespace {

// Fills tab controls from their kind data, switches a page's windows between the tabs' groups, and
// builds a tree of the context's dialogs with one line per control. Initialisation inserts the
// tabs and shows group 0; a later TCN_SELCHANGE sends the new selection through the same
// UiShowTabGroup. The tree is built in one pass over the dialog table. Its lines are composed in
// ctx->state->text, so whatever that shared buffer held before is lost.
constexpr WORD kDisplayPassword = 0x100;
constexpr int kTextCch = STG_TEXT_CCH;

const KindDataTabs* Tabs(const ControlRecord* control) {
    return static_cast<const KindDataTabs*>(UiGetControlKindData(control, KDC_TABS));
}

// A null list counts as an empty group, and an id that has no window on the page is skipped.
void ShowGroup(HWND page, const TabGroup& group, int show) {
    for (int c = 0; group.controls && c < group.count; ++c)
        if (HWND window = GetDlgItem(page, group.controls[c])) ShowWindow(window, show);
}

bool IsTextItem(const ItemDescriptor* item) {
    switch (STG_TYPE_VALUE(item->typeWord)) {
        case IVT_ANSI:
        case IVT_WIDE:
        case IVT_ANSI_TEXT:
        case IVT_WIDE_TEXT:
        case IVT_INI_WIDE:
        case IVT_INI_ANSI:
        case IVT_INI_WIDE2: return true;
        default: return false;
    }
}

// What the tree shows of a control's setting into value (cch characters): a text
// setting as its text ("*" for a password), any other as its value code.
void ValueText(SettingsContext* ctx, const ControlRecord* control, LPWSTR value, int cch) {
    // Terminated first, because a text item too long for the buffer writes nothing below and must
    // show as empty.
    value[0] = 0;
    const ItemDescriptor* item = UiControlItem(control);
    // A control without an item also takes the numeric path.
    if (!item || !IsTextItem(item)) {
        wnsprintfW(value, cch, u"%d", int(UiGetControlValue(ctx, control)));
        return;
    }
    UiStringSpec spec;
    if (control->node && UiGetStringSpec(control, &spec) && (spec.display & kDisplayPassword))
        lstrcpynW(value, u"*", cch);
    else if (STG_TYPE_LENGTH(item->typeWord) + 1 <= uint32_t(cch))
        StgReadItemText(ctx, item, value);
}

HTREEITEM InsertItem(HWND tree, HTREEITEM parent, LPWSTR text, SettingsContext* ctx) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    // TVI_LAST keeps the tree in the order of the table. The tree copies the text, so the caller
    // may reuse its buffer at once.
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text;
    insert.item.lParam = reinterpret_cast<LPARAM>(ctx);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

}  // namespace

void UiShowTabGroup(DialogRecord* page, ControlRecord* control, int n) {
    const KindDataTabs* tabs = Tabs(control);
    HWND window = UiDialogWindow(page);
    // Without a page window the tab control's parent serves, since the grouped controls are looked
    // up there by id.
    if (!window) window = UiControlWindow(control) ? GetParent(UiControlWindow(control)) : nullptr;
    if (!tabs || !tabs->tabs || !window) return;
    for (int t = 0; t < tabs->count; ++t)
        if (t != n) ShowGroup(window, tabs->tabs[t], SW_HIDE);
    // An n outside the tabs, such as the -1 TCM_GETCURSEL gives when nothing is selected, leaves
    // every group hidden.
    if (n >= 0 && n < tabs->count) ShowGroup(window, tabs->tabs[n], SW_SHOW);
}

INT_PTR UiInitTabControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    const KindDataTabs* tabs = Tabs(control);
    HWND window = UiControlWindow(control);
    if (!tabs || !tabs->tabs || !window) return 0;
    for (int t = 0; t < tabs->count; ++t) {
        WCHAR caption[kTextCch];
        StgLoadUiString(ctx, tabs->tabs[t].caption, caption, kTextCch, 1);
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = caption;
        item.lParam = reinterpret_cast<LPARAM>(ctx);
        SendMessageW(window, TCM_INSERTITEMW, WPARAM(t), reinterpret_cast<LPARAM>(&item));
    }
    // Inserting tabs sends no TCN_SELCHANGE, so the first group has to be shown here.
    UiShowTabGroup(page, control, 0);
    return 0;
}

INT_PTR UiTabMessage(SettingsContext*, DialogRecord* page, ControlRecord* control, UINT message, WPARAM,
                     LPARAM lParam) {
    if (message != WM_NOTIFY || !lParam || !control) return 0;
    auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Every control of the page is offered the notification: only this tab's counts.
    if (header->code != TCN_SELCHANGE || header->hwndFrom != UiControlWindow(control)) return 0;
    // TCN_SELCHANGE comes after the change, so the current selection is already the new tab.
    UiShowTabGroup(page, control, int(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)));
    return 0;
}

INT_PTR UiFillDialogTree(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    HWND tree = UiControlWindow(control);
    if (!ctx || !ctx->state || !tree) return 0;
    // Emptied first, so that filling the tree again does not double its entries.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    DialogTable* table = ctx->dialogTable;
    LPWSTR text = ctx->state->text;
    for (int d = 0; table && table->dialogs && d < table->count; ++d) {
        DialogRecord& dialog = table->dialogs[d];
        CmnAnsiToWide(text, dialog.name ? dialog.name : "", kTextCch);
        HTREEITEM parent = InsertItem(tree, TVI_ROOT, text, ctx);
        // With a null parent the children would be inserted at the root, so a dialog whose own
        // line failed is passed over whole.
        if (!parent) continue;
        for (int c = 0; dialog.controls && c < dialog.controlCount; ++c) {
            const ControlRecord& child = dialog.controls[c];
            const ItemSymbol* symbol = StgFindSymbolByKey(WORD(child.symbolKey));
            // A control without a named symbol still gets a line, which keeps one child per
            // control in table order.
            if (symbol && symbol->name) {
                // Name and value may each fill a buffer of their own; the joined line is then cut
                // to kTextCch characters.
                WCHAR name[kTextCch], value[kTextCch];
                CmnAnsiToWide(name, symbol->name, kTextCch);
                ValueText(ctx, &child, value, kTextCch);
                // Name and value are inserts, never formats.
                wnsprintfW(text, kTextCch, u"%s\uFF1A%s", name, value);
            } else {
                lstrcpynW(text, u"none", kTextCch);
            }
            InsertItem(tree, parent, text, ctx);
        }
    }
    return 0;
}

INT_PTR UiIgnoreMessage(SettingsContext*, DialogRecord*, ControlRecord*, UINT, WPARAM, LPARAM) { return 0; }
