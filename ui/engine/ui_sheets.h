// The bodies of the module's exported entry and property-sheet entries, and the
// silent DEVMODE merge of a document-properties call without a sheet. Each export of
// the module forwards to the body of the same arguments.
#pragma once

#include "common/settings/settings.h"

// The exported DllMain: attach records the module handle and starts the common
// library, detach frees its process-wide state. Always 1.
BOOL UiDllMainBody(HINSTANCE module, DWORD reason, LPVOID reserved);
// The module handle DllMain recorded (null until it ran).
HINSTANCE UiGetModuleInstance(void);

// The device sheet's callback of the common property-sheet UI: 1, or -1 on failure.
LONG UiDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM parameter);
// The document sheet's callback; with a null info the parameter is a
// DOCUMENTPROPERTYHEADER and the call is UiSilentDocumentMerge.
LONG UiDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM parameter);
// The device sheet for callers without the common property-sheet UI: TRUE unless
// the sheet reports no result.
BOOL UiPrinterProperties(HWND window, HANDLE printer);
// The caller's DEVMODE merged into the printer's settings and the result written to
// the output DEVMODE by fMode: the DEVMODE size for a size query (cbOut := the size),
// 1, or -1; a cbOut smaller than the DEVMODE gets -1 with ERROR_INSUFFICIENT_BUFFER
// and nothing written.
LONG UiSilentDocumentMerge(DOCUMENTPROPERTYHEADER* header);
