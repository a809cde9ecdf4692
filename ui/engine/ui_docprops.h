// Document properties without the sheet entries (a size query, the prompted sheet or a
// silent merge), DEVMODE conversion between versions with the driver's default DEVMODE,
// and the printer set-up that a conversion starts; with the small helpers that the
// printer events share: printers opened by name, the printer-setup flag held for a
// scope and the client's identity dropped for a scope.
#pragma once

#include <initializer_list>

#include "common/settings/settings.h"

// ---- Exported bodies ----

// fMode 0 or no output DEVMODE: the DEVMODE size. Otherwise the prompted sheet
// (DM_IN_PROMPT) or the silent merge: IDOK, IDCANCEL or -1 (also when the sheet
// cannot be shown at all).
LONG UiDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in, DWORD fMode);
// No output DEVMODE: the DEVMODE size. Otherwise the prompted advanced sheet: 1 when it
// ended with OK, else 0.
LONG UiAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in);
// CDM_CONVERT, CDM_CONVERT351 and CDM_DRIVER_DEFAULT; the first and the last set the
// printer up as its state asks. FALSE with the last error set on failure; a buffer too
// small gets the needed size and ERROR_INSUFFICIENT_BUFFER.
BOOL UiConvertDevMode(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode);

// ---- Conversion parts ----

// 0: failure (last error set); 1: converted (size := the output's size); 2: the
// defaults are to be produced (CDM_DRIVER_DEFAULT with room), or a mode it does not know.
int UiConvertDevmodeWorker(LPCWSTR printerName, const DEVMODEW* in, DEVMODEW* out, LONG* size, DWORD mode);
// 1 when the named printer is a connection served by another machine; 0 for a null
// name or a printer that cannot be opened.
BOOL UiIsServerPrinterName(LPCWSTR printerName);

// ---- Helpers of the conversion and the printer events ----

// A printer opened by name with the first of the access rights that opens it; closed
// when the holder goes.
class UiPrinterByName {
public:
    UiPrinterByName(LPCWSTR printerName, std::initializer_list<DWORD> accesses);
    ~UiPrinterByName() { Close(); }
    UiPrinterByName(const UiPrinterByName&) = delete;
    UiPrinterByName& operator=(const UiPrinterByName&) = delete;
    HANDLE get() const { return printer_; }
    // Closes the handle held and opens the printer again with the access given; false
    // when that fails (no handle is held then).
    bool Reopen(LPCWSTR printerName, DWORD access);
    void Close();

private:
    HANDLE printer_ = nullptr;
};

// The module's printer-setup flag set for a scope (and cleared early with Clear); it
// is clear again on every way out.
class UiPrinterSetupScope {
public:
    UiPrinterSetupScope();
    ~UiPrinterSetupScope() { Clear(); }
    UiPrinterSetupScope(const UiPrinterSetupScope&) = delete;
    UiPrinterSetupScope& operator=(const UiPrinterSetupScope&) = delete;
    void Clear();
};

// The global mutex around a printer's initialisation, taken when asked for and
// released early with Release or when the holder goes.
class UiSetupMutex {
public:
    explicit UiSetupMutex(bool take = true);
    ~UiSetupMutex() { Release(); }
    UiSetupMutex(const UiSetupMutex&) = delete;
    UiSetupMutex& operator=(const UiSetupMutex&) = delete;
    void Release();

private:
    bool held_;
};

// RevertToPrinterSelf's client token (null when the thread impersonated no one).
HANDLE UiRevertToPrinterSelf(void);
// ImpersonatePrinterClient for a non-null token; 0 for a null one.
BOOL UiImpersonatePrinterClient(HANDLE token);

// The client's identity dropped while the holder lives and taken up again when it goes.
class UiSpoolerIdentity {
public:
    UiSpoolerIdentity() : token_(UiRevertToPrinterSelf()) {}
    ~UiSpoolerIdentity() { UiImpersonatePrinterClient(token_); }
    UiSpoolerIdentity(const UiSpoolerIdentity&) = delete;
    UiSpoolerIdentity& operator=(const UiSpoolerIdentity&) = delete;

private:
    HANDLE token_;
};
