// Pages of the property sheets, the link to the common property-sheet UI and the
// control under a screen point.
#include "ui/engine/ui_sheet_pages.h"

#include "data/item_ids.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/setup/inst_services.h"

namespace {

// The dialog-table flag of a page of each sheet kind.
constexpr WORD kDocumentPage = 0x0001;
constexpr WORD kDevicePage = 0x0002;
constexpr WORD kDocumentGroup = 0x0010;

// "wdmUIStart": 0 while the owner page commits the sheet's settings.
constexpr WORD kCommitItem = 989;
// The present-UI mode (item 712): 1 leaves the apply work to the owner sheet.
constexpr WORD kPresentUiMode = 712;

// The module holder of "compstui.dll": let go on every path.
struct LibraryHold {
    HMODULE module;
    ~LibraryHold() {
        if (module) FreeLibrary(module);
    }
};

DialogRecord* FindPageByWindow(SettingsContext* ctx, HWND window) {
    if (!ctx || !ctx->dialogTable || !window) return nullptr;
    DialogTable* table = ctx->dialogTable;
    for (int i = 0; i < table->count; ++i)
        if (table->dialogs[i].page == window) return &table->dialogs[i];
    return nullptr;
}

// WM_INITDIALOG: the context comes with the page description; the page becomes the
// context's current dialog, and the first page of the sheet its owner.
INT_PTR OnInitDialog(HWND window, const PROPSHEETPAGEW* page) {
    auto* ctx = page ? reinterpret_cast<SettingsContext*>(page->lParam) : nullptr;
    if (!ctx || !ctx->state) return TRUE;
    WORD dialogId = WORD(reinterpret_cast<uintptr_t>(page->pszTemplate));
    UiSetCurrentDialog(ctx, dialogId);
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx));
    if (DialogRecord* record = StgFindDialog(ctx, dialogId)) record->page = window;
    if (ctx->state->ownerDialog == 0) ctx->state->ownerDialog = dialogId;
    return TRUE;
}

// Whether the page does the sheet's apply work: a page of either sheet, or of the
// document group while the present-UI mode is not 1.
bool DoesApplyWork(SettingsContext* ctx, const DialogRecord* record) {
    if (record->flags & (kDocumentPage | kDevicePage)) return true;
    return (record->flags & kDocumentGroup) && StgGetItemValue(ctx, kPresentUiMode, nullptr) != 1;
}

// PSN_APPLY: the sheet is accepted; the owner page commits the settings.
INT_PTR OnApply(HWND window, SettingsContext* ctx) {
    SettingsState* state = ctx->state;
    state->applyInProgress = 1;
    SetWindowLongPtrW(window, DWLP_MSGRESULT, PSNRET_NOERROR);
    state->uiSheetChanged = 1;
    DialogRecord* record = FindPageByWindow(ctx, window);
    if (record && record->id == state->ownerDialog && DoesApplyWork(ctx, record)) {
        state->sheetApplied = 1;
        if (CmnIsNt5OrLater()) {
            SendMessageW(GetParent(window), PSM_UNCHANGED, reinterpret_cast<WPARAM>(window), 0);
            StgSetItemValue(ctx, kCommitItem, 0);
            InstCommitPrinterSettings(ctx);
            StgSetItemValue(ctx, kCommitItem, 1);
        } else {
            StgSetItemValue(ctx, kCommitItem, 0);
        }
    }
    state->applyInProgress = 0;
    return TRUE;
}

}  // namespace

LONG UiCallCommonPropertySheet(HWND owner, PFNPROPSHEETUI callback, LPARAM parameter, LPDWORD result) {
    LibraryHold library{LoadLibraryA("compstui.dll")};
    if (!library.module) return -1;
    auto entry = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
        reinterpret_cast<void*>(GetProcAddress(library.module, "CommonPropertySheetUIW")));
    if (!entry) return -1;
    return entry(owner, callback, parameter, result);
}

int UiAddSheetPages(SettingsContext* ctx, WORD kind) {
    if (!ctx || !ctx->state || !ctx->dialogTable) return 0;
    SettingsState* state = ctx->state;
    if (!state->comPropSheet || !state->comPropSheetHandle) return 0;
    state->uiSheetChanged = 0;
    WORD bit = kind == UI_SHEET_DOCUMENT ? kDocumentPage : kind == UI_SHEET_DEVICE ? kDevicePage : 0;
    int added = 0;
    DialogTable* table = ctx->dialogTable;
    for (int i = 0; i < table->count; ++i) {
        const DialogRecord& record = table->dialogs[i];
        if (!(record.flags & bit) || StgIsItemDisabled(ctx, record.symbolKey)) continue;
        PROPSHEETPAGEW page{};
        page.dwSize = UI_PAGE_SIZE;
        page.dwFlags = PSP_HASHELP;
        page.hInstance = StgLoadUiResourceDll(ctx);
        page.pszTemplate = MAKEINTRESOURCEW(record.id);
        page.pfnDlgProc = UiPageProc;
        page.lParam = reinterpret_cast<LPARAM>(ctx);
        HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
        if (state->comPropSheet(state->comPropSheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle),
                                0) != 0)
            ++added;
    }
    return added;
}

// The page shows its template's controls as the template makes them; the sheet's
// acceptance is recorded in the context and committed by the owner page.
INT_PTR UiPageProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog(window, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
    auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!ctx || !ctx->state) return FALSE;
    if (message == WM_DESTROY) {
        if (DialogRecord* record = FindPageByWindow(ctx, window)) record->page = nullptr;
        return FALSE;
    }
    if (message != WM_NOTIFY || !lParam) return FALSE;
    switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
    case PSN_APPLY:
        return OnApply(window, ctx);
    case PSN_RESET:
        ctx->state->uiSheetChanged = 0;
        return FALSE;
    case PSN_SETACTIVE:
        if (DialogRecord* record = FindPageByWindow(ctx, window)) UiSetCurrentDialog(ctx, record->id);
        return FALSE;
    default:
        return FALSE;
    }
}

ControlRecord* UiFindControlAtPoint(const DialogRecord* dialog, LONG x, LONG y) {
    if (!dialog || !dialog->controls) return nullptr;
    for (int i = dialog->controlCount - 1; i >= 0; --i) {
        ControlRecord* control = &dialog->controls[i];
        if (!control->window) continue;
        RECT r{};
        if (!GetWindowRect(static_cast<HWND>(control->window), &r)) continue;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom && (control->state & 3) == 0) return control;
    }
    return nullptr;
}
