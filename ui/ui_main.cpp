// Entry point of the printer-interface module and its exports, above the dialog
// engine, the feature dialogs and the set-up. The common library's locks and mutex are
// created on first use here, so attach only turns off thread notices and hands out the
// module's services (UiSetCommonServices); the exported DllMain, which the loader does
// not run, is for callers that start the module's library themselves. Every export
// forwards to its body.
#include "common/system/system.h"
#include "platform/win32.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/engine/ui_caps.h"
#include "ui/engine/ui_docevents.h"
#include "ui/engine/ui_docprops.h"
#include "ui/engine/ui_printer_events.h"
#include "ui/engine/ui_sheets.h"
#include "ui/vdlxui_api.h"

namespace {

BOOL UiDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        UiSetCommonServices();
    } else if (reason == DLL_PROCESS_DETACH) {
        // The module's contexts and compiled models go with the module, as in the
        // other modules.
        CmnProcessDetach();
    }
    return TRUE;
}

}  // namespace

VDLX_DLL_ENTRY(UiDllMain)

UIAPI BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) noexcept {
    return UiDllMainBody(module, reason, reserved);
}

UIAPI LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM parameter) noexcept {
    return UiDocumentPropertySheets(info, parameter);
}

UIAPI LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM parameter) noexcept {
    return UiDevicePropertySheets(info, parameter);
}

// The spooler declares a call of this name for applications; the module's export
// is the driver's own, found by the spooler in the module.
UIAPI BOOL WINAPI PrinterProperties(HWND window, HANDLE printer) { return UiPrinterProperties(window, printer); }

// Document properties and DEVMODE conversion.
UIAPI LONG WINAPI DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                        DWORD fMode) noexcept {
    return UiDocumentProperties(window, printer, deviceName, out, in, fMode);
}

UIAPI LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out,
                                                PDEVMODEW in) noexcept {
    return UiAdvancedDocumentProperties(window, printer, deviceName, out, in);
}

UIAPI BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode) noexcept {
    return UiConvertDevMode(printerName, in, out, size, mode);
}

// Document events and the print query.
UIAPI int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID input, ULONG outSize,
                                  PVOID output) noexcept {
    return UiDocumentEvent(printer, dc, event, inSize, input, outSize, output);
}

UIAPI BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) noexcept { return UiDevQueryPrintEx(info); }

// Printer events and upgrade.
UIAPI BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM parameter) noexcept {
    return UiPrinterEvent(printerName, event, flags, parameter);
}

UIAPI BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) noexcept { return UiUpgradePrinter(level, info); }

// Device capabilities.
UIAPI DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                                         PDEVMODEW devmode) noexcept {
    return UiDeviceCapabilities(printer, deviceName, capability, output, devmode);
}
