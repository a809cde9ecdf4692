// The exports of the printer-interface module (vdlxui.dll), as the spooler and the
// applications call them: the module's definitions are compiled against these
// declarations, and a program that takes an export with GetProcAddress types it as
// decltype(&DrvConvertDevMode) and the like. It needs no library. No C++ exception
// leaves an export. PrinterProperties, which the module exports as well, is declared
// by the spooler (platform/win32_spool.h).
#pragma once

#include <type_traits>

#include "platform/win32.h"
#include "platform/win32_docevents.h"

#define UIAPI extern "C" __attribute__((visibility("default")))

// The module's entry for callers that start the module's library themselves (the
// loader runs its own entry).
UIAPI BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) noexcept;

// The property sheets of a document's settings and of the printer.
UIAPI LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM parameter) noexcept;
UIAPI LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM parameter) noexcept;

// Document properties and DEVMODE conversion.
UIAPI LONG WINAPI DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                        DWORD fMode) noexcept;
UIAPI LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out,
                                                PDEVMODEW in) noexcept;
UIAPI BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode) noexcept;

// Document events and the print query.
UIAPI int WINAPI DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID input, ULONG outSize,
                                  PVOID output) noexcept;
UIAPI BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) noexcept;

// Printer events and upgrade.
UIAPI BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM parameter) noexcept;
UIAPI BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) noexcept;

// Device capabilities.
UIAPI DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                                         PDEVMODEW devmode) noexcept;

// The sheets are the callbacks the common property sheets call.
static_assert(std::is_convertible_v<decltype(&DrvDocumentPropertySheets), PFNPROPSHEETUI> &&
              std::is_convertible_v<decltype(&DrvDevicePropertySheets), PFNPROPSHEETUI>);
