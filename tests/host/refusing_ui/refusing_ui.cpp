// A printer-interface module whose device sheet has one page; the page's button opens
// a dialog that answers every OK and Cancel with a message box and stays open. The
// host's tests put it in the driver folder in place of the driver's own, so that the
// properties verb meets a dialog that never closes, as the outside world would show it.
#include "platform/win32.h"

namespace {

constexpr WORD kPage = 100;
constexpr WORD kRefusingDialog = 110;
constexpr WORD kOpenButton = 1001;

HINSTANCE Self() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Self), &self);
    return self;
}

INT_PTR CALLBACK RefusingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        MessageBoxW(dialog, u"The settings cannot be kept or dropped now.", u"Unsaved settings", MB_OK | MB_ICONSTOP);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == kOpenButton && HIWORD(wParam) == BN_CLICKED) {
        DialogBoxParamW(Self(), MAKEINTRESOURCEW(kRefusingDialog), page, RefusingProc, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info,
                                                                                     LPARAM parameter) noexcept {
    if (!info || !info->lParamInit) return -1;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = Self();
        page.pszTemplate = MAKEINTRESOURCEW(kPage);
        page.pfnDlgProc = PageProc;
        return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page),
                                     0) > 0
                   ? 1
                   : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* sheet = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(parameter);
        if (!sheet) return -1;
        sheet->pTitle = header->pszPrinterName;
        sheet->hInst = Self();
        return 1;
    }
    default:
        return 1;
    }
}
