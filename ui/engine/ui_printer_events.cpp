// Printer events and the driver upgrade. The spooler calls these on behalf of a
// client; the work that must run as the spooler runs with the client's identity
// dropped, and the identity is taken up again on every way out.
#include "ui/engine/ui_printer_events.h"

#include "common/persist/jc_bridge.h"
#include "data/item_ids.h"
#include "ui/engine/ui_docprops.h"
#include "ui/setup/inst_batch_keys.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/jc_session.h"

namespace {

// Access rights tried, in order, when a printer is opened by name.
constexpr DWORD kAccessAdministerUse = 0xF0003;
// Job-control events of a removed connection and of a deleted printer, in the order sent.
constexpr DWORD kConnectionGoneEvents[] = {JC_TYPE_OWNER_NAME,    JC_TYPE_JOB_PASSWORD,    JC_TYPE_USER_ID,
                                           JC_TYPE_DOCUMENT_NAME, JC_TYPE_STORED_PASSWORD, JC_TYPE_AUTH_USER_NAME,
                                           JC_TYPE_AUTH_PASSWORD};
constexpr DWORD kPrinterGoneEvents[] = {JC_TYPE_DEVICE_LANGUAGE, JC_TYPE_DRIVER_VERSION, JC_TYPE_DISPLAY_LANGUAGE};

// A context of the printer (closed when the holder goes).
class PrinterContext {
public:
    explicit PrinterContext(HANDLE printer)
        : ctx_(printer ? StgOpenSettingsContext(printer, printer, nullptr, STG_MODE_UI) : nullptr) {}
    ~PrinterContext() {
        if (ctx_) StgCloseSettingsContext(ctx_);
    }
    PrinterContext(const PrinterContext&) = delete;
    PrinterContext& operator=(const PrinterContext&) = delete;
    SettingsContext* get() const { return ctx_; }

private:
    SettingsContext* ctx_;
};

template <size_t N>
void SendJobControlEvents(SettingsContext* ctx, const DWORD (&events)[N]) {
    for (DWORD event : events) JcSendEvent(ctx, event);
}

BOOL AddConnection(LPCWSTR printerName) {
    UiPrinterByName printer(printerName, {PRINTER_ALL_ACCESS, PRINTER_READ});
    if (!printer.get()) return FALSE;
    BOOL result = TRUE;
    {
        UiPrinterSetupScope setup;
        UiSetupMutex mutex(StgIsGlobalFeatureOn(7) != FALSE);
        if (!InstInitializePrinter(printer.get(), nullptr, INST_SETUP_CONNECTION)) result = FALSE;
    }
    if (!InstWriteInstallStamp(printer.get(), 1, 0)) result = FALSE;
    return result;
}

// The connection's job-control state ended and its install markers reset, so that a
// connection made again is set up anew.
void DeleteConnection(LPCWSTR printerName) {
    UiPrinterByName printer(printerName, {PRINTER_ALL_ACCESS, kAccessAdministerUse, PRINTER_ACCESS_USE});
    if (!printer.get()) return;
    PrinterContext ctx(printer.get());
    SettingsContext* c = ctx.get();
    if (!c) return;
    JcBeginSession(c);
    StgWriteItemText(c, StgFindItem(c, QDV_qdmUserCode), u"");
    JcSendExtendedCommandsIfEnabled(c, JC_MASK_USER_CODE);
    SendJobControlEvents(c, kConnectionGoneEvents);
    JcEndSession(c);
    LPCWSTR ini = CmnGetSettingsIniPath(c);
    LPCWSTR section = CmnGetPrinterName(c);
    if (ini && ini[0] && section) {
        InstSetBatchInstallDone(ini, section, 0);
        CmnIniWriteString(section, u"DrvInstVersion", u"", ini);
    }
}

BOOL InitializePrinter(LPCWSTR printerName) {
    UiPrinterByName printer(printerName, {PRINTER_ALL_ACCESS});
    if (!printer.get()) return FALSE;
    // Declared in this order so that the flag is cleared, then the identity taken up
    // again, then the printer closed, whichever way the set-up ends.
    UiSpoolerIdentity identity;
    UiPrinterSetupScope setup;
    if (InstIsBatchInstallDone(printer.get())) return TRUE;
    if (!CmnIsNt5OrLater()) {
        BOOL done = InstInitializePrinter(printer.get(), nullptr, INST_SETUP_INITIALIZE);
        setup.Clear();
        return done && InstWriteInstallStamp(printer.get(), 1, 0) ? TRUE : FALSE;
    }
    if (InstSystemIniHasPrinterSection(printer.get())) return TRUE;
    {
        UiSetupMutex mutex;
        if (!InstInitializePrinter(printer.get(), nullptr, INST_SETUP_INITIALIZE)) return FALSE;
    }
    setup.Clear();
    return InstWriteInstallStamp(printer.get(), 1, 0) ? TRUE : FALSE;
}

void DeletePrinterEvent(LPCWSTR printerName) {
    UiPrinterByName printer(printerName, {PRINTER_ALL_ACCESS, kAccessAdministerUse, PRINTER_ACCESS_USE});
    if (!printer.get()) return;
    PrinterContext ctx(printer.get());
    if (!ctx.get()) return;
    JcBeginSession(ctx.get());
    SendJobControlEvents(ctx.get(), kPrinterGoneEvents);
    JcEndSession(ctx.get());
}

}  // namespace

BOOL UiPrinterEvent(LPWSTR printerName, INT event, DWORD, LPARAM) {
    switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION: {
        UiSpoolerIdentity identity;
        return AddConnection(printerName);
    }
    case PRINTER_EVENT_DELETE_CONNECTION: {
        UiSpoolerIdentity identity;
        DeleteConnection(printerName);
        return TRUE;
    }
    case PRINTER_EVENT_INITIALIZE:
        return InitializePrinter(printerName);
    case PRINTER_EVENT_DELETE:
        DeletePrinterEvent(printerName);
        return TRUE;
    default:
        return TRUE;
    }
}

BOOL UiUpgradePrinter(DWORD level, LPBYTE info) {
    const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1W*>(info);
    if (level != 1 || !upgrade) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    UiPrinterByName printer(upgrade->pPrinterName, {PRINTER_ALL_ACCESS});
    if (!printer.get()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (InstCheckInstallState(printer.get()) != 1) return FALSE;
    PrinterContext ctx(printer.get());
    return ctx.get() && InstWriteDriverFileNames(printer.get(), ctx.get()) ? TRUE : FALSE;
}
