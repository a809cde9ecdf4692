// The common property-sheet UI: CommonPropertySheetUIW runs a driver's sheet
// callback through INIT (pages are added through the sheet function),
// GET_INFO_HEADER (title and flags), the property sheet itself and DESTROY.
#include <algorithm>
#include <memory>

#include "platform/user/user_internal.h"

namespace {

struct ComSheet {
    std::vector<HPROPSHEETPAGE> pages;
    bool resultSet = false;
    LRESULT result = 0;
    HPROPSHEETPAGE start = nullptr;
};

// The handle of a sheet (or of a page added to it) is the address of its record;
// the function checks it against the sheets that run.
std::vector<ComSheet*>& Running() {
    static auto* v = new std::vector<ComSheet*>;
    return *v;
}

ComSheet* SheetOf(HANDLE h) {
    for (ComSheet* s : Running())
        if (s == h) return s;
    return nullptr;
}

// Adds a page to a sheet: the page's handle (its number, never 0), or 0 with
// ERROR_NOT_ENOUGH_MEMORY when the sheet cannot hold another page.
LONG_PTR AddPage(ComSheet* s, HPROPSHEETPAGE page) {
    try {
        s->pages.push_back(page);
    } PLAT_GUARD(LONG_PTR(0))
    return LONG_PTR(s->pages.size());
}

LONG_PTR ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    ComSheet* s = SheetOf(hComPropSheet);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
        auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
        return page ? AddPage(s, page) : 0;  // a page not added stays its caller's
    }
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
        HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
        if (!page) return 0;
        LONG_PTR added = AddPage(s, page);
        if (!added) DestroyPropertySheetPage(page);
        return added;
    }
    case CPSFUNC_GET_PAGECOUNT:
        return LONG_PTR(s->pages.size());
    case CPSFUNC_SET_HSTARTPAGE:
        if (lParam1 <= 0 || size_t(lParam1) > s->pages.size()) return 0;
        s->start = s->pages[size_t(lParam1 - 1)];
        return 1;
    case CPSFUNC_SET_RESULT:
        s->resultSet = true;
        s->result = lParam2;
        return 1;
    default:
        (void)lParam2;
        return 0;
    }
}

}  // namespace

PLATAPI LONG WINAPI CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI callback, LPARAM lParam, LPDWORD result) {
    if (!callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_INVALID_PDATA;
    }
    // The sheet's record is all this function allocates; without it the callback is never called.
    std::unique_ptr<ComSheet> sheet;
    try {
        sheet = std::make_unique<ComSheet>();
        Running().push_back(sheet.get());
    } PLAT_GUARD(LONG(ERR_CPSUI_ALLOCMEM_FAILED))
    struct Unregister {
        ComSheet* s;
        ~Unregister() { Running().erase(std::remove(Running().begin(), Running().end(), s), Running().end()); }
    } unregister{sheet.get()};

    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = sheet.get();
    info.pfnComPropSheet = &ComPropSheet;
    info.lParamInit = lParam;
    LONG init = callback(&info, lParam);
    if (init <= 0) {
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        callback(&info, 0);
        if (result) *result = CPSUI_CANCEL;
        return ERR_CPSUI_GETLASTERROR;
    }

    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = owner;
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    callback(&info, reinterpret_cast<LPARAM>(&header));

    INT_PTR sheetResult = -1;
    if (!sheet->pages.empty()) {
        PROPSHEETHEADERW psh{};
        psh.dwSize = sizeof psh;
        psh.dwFlags = PSH_NOCONTEXTHELP;
        if (header.Flags & PSUIHDRF_NOAPPLYNOW) psh.dwFlags |= PSH_NOAPPLYNOW;
        if (header.Flags & PSUIHDRF_PROPTITLE) psh.dwFlags |= PSH_PROPTITLE;
        psh.hwndParent = owner;
        psh.hInstance = header.hInst;
        psh.pszCaption = header.pTitle;
        psh.nPages = UINT(sheet->pages.size());
        psh.phpage = sheet->pages.data();
        for (size_t i = 0; i < sheet->pages.size(); ++i)
            if (sheet->pages[i] == sheet->start) psh.nStartPage = UINT(i);
        sheetResult = PropertySheetW(&psh);
    }

    info.Reason = PROPSHEETUI_REASON_DESTROY;
    callback(&info, sheetResult > 0 ? TRUE : FALSE);
    for (HPROPSHEETPAGE p : sheet->pages) DestroyPropertySheetPage(p);

    DWORD answer = sheet->resultSet ? DWORD(sheet->result) : sheetResult > 0 ? CPSUI_OK : CPSUI_CANCEL;
    if (result) *result = answer;
    if (sheet->pages.empty()) return ERR_CPSUI_NO_PROPSHEETPAGE;
    return sheetResult < 0 ? ERR_CPSUI_GETLASTERROR : 1;
}
