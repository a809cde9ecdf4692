// Pages of the property sheets, the link to the common property-sheet UI and the
// control under a screen point.
#include "ui/engine/ui_sheet_pages.h"

#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_dialog_table.h"

namespace {

// The dialog-table flag of a page of each sheet kind.
constexpr WORD kDocumentPage = 0x0001;
constexpr WORD kDevicePage = 0x0002;

// The module holder of "compstui.dll": let go on every path.
struct LibraryHold {
    HMODULE module;
    // A holder whose load failed has nothing to free.
    ~LibraryHold() {
        if (module) FreeLibrary(module);
    }
};

}  // namespace

LONG UiCallCommonPropertySheet(HWND owner, PFNPROPSHEETUI callback, LPARAM parameter, LPDWORD result) {
    LibraryHold library{LoadLibraryA("compstui.dll")};
    if (!library.module) return -1;
    auto entry = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
        reinterpret_cast<void*>(GetProcAddress(library.module, "CommonPropertySheetUIW")));
    if (!entry) return -1;
    // The library is released after entry has returned, so its code stays loaded for the whole
    // call.
    return entry(owner, callback, parameter, result);
}

int UiAddSheetPages(SettingsContext* ctx, WORD kind) {
    if (!ctx || !ctx->state || !ctx->dialogTable) return 0;
    SettingsState* state = ctx->state;
    if (!state->comPropSheet || !state->comPropSheetHandle) return 0;
    // Reset once the link to the sheet is known to exist, even if no page is then added.
    state->uiSheetChanged = 0;
    // An unknown kind gives bit 0, which matches no record, so the walk adds nothing and answers
    // 0. A record with both flags gets a page in either kind of sheet.
    WORD bit = kind == UI_SHEET_DOCUMENT ? kDocumentPage : kind == UI_SHEET_DEVICE ? kDevicePage : 0;
    int added = 0;
    DialogTable* table = ctx->dialogTable;
    for (int i = 0; i < table->count; ++i) {
        const DialogRecord& record = table->dialogs[i];
        if (!(record.flags & bit) || StgIsItemDisabled(ctx, record.symbolKey)) continue;
        PROPSHEETPAGEW page{};
        // The size tells the system which layout of the structure it is given, so it must agree
        // with the fields filled in here.
        page.dwSize = UI_PAGE_SIZE;
        page.dwFlags = PSP_HASHELP;
        page.hInstance = StgLoadUiResourceDll(ctx);
        page.pszTemplate = MAKEINTRESOURCEW(record.id);
        page.pfnDlgProc = UiPageProc;
        // The page carries the bare context pointer, so the context must outlive the sheet.
        page.lParam = reinterpret_cast<LPARAM>(ctx);
        HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
        // A page the sheet refuses is left out of the count and the walk goes on with the next
        // record.
        if (state->comPropSheet(state->comPropSheetHandle, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle),
                                0) != 0)
            ++added;
    }
    return added;
}

ControlRecord* UiFindControlAtPoint(const DialogRecord* dialog, LONG x, LONG y) {
    if (!dialog || !dialog->controls) return nullptr;
    // Walking backwards lets the later of two overlapping controls win.
    for (int i = dialog->controlCount - 1; i >= 0; --i) {
        ControlRecord* control = &dialog->controls[i];
        if (!control->window) continue;
        RECT r{};
        if (!GetWindowRect(static_cast<HWND>(control->window), &r)) continue;
        // A rectangle from 100 to 120 holds 119 but not 120, so controls that touch do not both
        // match. A control with either low state bit set is passed over, and one beneath it can
        // answer.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom && (control->state & 3) == 0) return control;
    }
    return nullptr;
}
