// The spooler's calls into a printer driver's config module: printer events,
// the driver's default DEVMODE, document properties (silent, or with the
// document sheet), the device sheet and device capabilities.
// The module is loaded with the loader's LoadLibraryW / GetProcAddress /
// FreeLibrary (tests may put their own calls in place with plat::SetModuleCalls).
#include <vector>

#include "platform/spool/spool_internal.h"
#include "platform/machine/sysdb_internal.h"

namespace {

constexpr LONG kIdOk = 1;

void* LoaderLoad(const std::u16string& winPath) { return LoadLibraryW(winPath.c_str()); }
void* LoaderFind(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void LoaderRelease(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

constexpr plat::ModuleCalls kLoaderCalls{LoaderLoad, LoaderFind, LoaderRelease};

std::mutex g_callsMutex;
plat::ModuleCalls g_calls = kLoaderCalls;

plat::ModuleCalls Calls() {
    std::lock_guard<std::mutex> lock(g_callsMutex);
    return g_calls;
}

std::u16string PrinterName(int64_t printerId) {
    std::shared_ptr<const plat::spool::PrinterRow> p;
    return plat::spool::KeptPrinter(printerId, &p) == ERROR_SUCCESS ? p->name : std::u16string();
}

// Keeps the caller's last error across clean-up calls.
struct KeepLastError {
    DWORD saved = GetLastError();
    ~KeepLastError() { SetLastError(saved); }
};

}  // namespace

namespace plat {

void SetModuleCalls(const ModuleCalls& calls) {
    std::lock_guard<std::mutex> lock(g_callsMutex);
    bool complete = calls.load && calls.find && calls.release;
    g_calls = complete ? calls : kLoaderCalls;
}

}  // namespace plat

namespace plat::spool {

ConfigModule::ConfigModule(int64_t printerId) {
    std::u16string path = KeptConfigFile(printerId);
    if (!path.empty()) module_ = Calls().load(path);
}

ConfigModule::~ConfigModule() {
    if (module_) {
        KeepLastError keep;
        Calls().release(module_);
    }
}

void* ConfigModule::Find(const char* name) const { return module_ ? Calls().find(module_, name) : nullptr; }

std::shared_ptr<ConfigModule> HandleModule(PrinterObject& printer) {
    std::call_once(printer.moduleOnce, [&] { printer.module = std::make_shared<ConfigModule>(printer.id); });
    return printer.module;
}

BOOL SendPrinterEvent(int64_t printerId, const std::u16string& printerName, INT event) {
    ConfigModule m(printerId);
    auto fn = reinterpret_cast<DrvPrinterEventFn>(m.Find("DrvPrinterEvent"));
    if (!fn) return TRUE;
    std::u16string name = printerName;  // the entry takes a writable string
    return fn(name.data(), event, PRINTER_EVENT_FLAG_NO_UI, 0);
}

std::string DriverDefaultDevmode(int64_t printerId, const std::u16string& printerName) {
    ConfigModule m(printerId);
    auto fn = reinterpret_cast<DrvConvertDevModeFn>(m.Find("DrvConvertDevMode"));
    if (!fn) return {};
    std::u16string name = printerName;
    LONG size = 0;
    if (fn(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return {};
    if (size < LONG(sizeof(DEVMODEW)) || size > (1 << 20)) return {};
    std::vector<uint64_t> buf((size_t(size) + 7) / 8, 0);
    auto* dm = reinterpret_cast<PDEVMODEW>(buf.data());
    LONG have = size;
    if (!fn(name.data(), nullptr, dm, &have, CDM_DRIVER_DEFAULT)) return {};
    size_t n = DevmodeSize(dm);
    if (n == 0 || n > size_t(size)) return {};
    return std::string(reinterpret_cast<const char*>(dm), n);
}

void UpgradePrinter(int64_t printerId, const std::u16string& printerName, const DriverRow& driver,
                    const std::u16string& oldDriverDirectory) {
    ConfigModule m(printerId);
    auto fn = reinterpret_cast<DrvUpgradePrinterFn>(m.Find("DrvUpgradePrinter"));
    if (!fn) return;
    KeepLastError keep;
    // The entry takes writable strings.
    std::u16string name = printerName, old = oldDriverDirectory, driverName = driver.name, env = driver.environment,
                   path = driver.driverPath, data = driver.dataFile, config = driver.configFile,
                   help = driver.helpFile.value_or(u""), monitor = driver.monitor.value_or(u""),
                   datatype = driver.datatype.value_or(u""), dependent, previous(1, u'\0');
    for (const auto& file : driver.dependentFiles) dependent += file + u'\0';
    dependent += u'\0';
    DRIVER_UPGRADE_INFO_2W two{};
    two.pPrinterName = name.data();
    two.pOldDriverDirectory = old.data();
    two.cVersion = driver.version;
    two.pName = driverName.data();
    two.pEnvironment = env.data();
    two.pDriverPath = path.data();
    two.pDataFile = data.data();
    two.pConfigFile = config.data();
    two.pHelpFile = driver.helpFile ? help.data() : nullptr;
    two.pDependentFiles = dependent.data();
    two.pMonitorName = driver.monitor ? monitor.data() : nullptr;
    two.pDefaultDataType = driver.datatype ? datatype.data() : nullptr;
    two.pszzPreviousNames = previous.data();
    if (fn(2, reinterpret_cast<LPBYTE>(&two))) return;
    DRIVER_UPGRADE_INFO_1W one{name.data(), old.data()};
    fn(1, reinterpret_cast<LPBYTE>(&one));
}

}  // namespace plat::spool

namespace {

// Shows a sheet of the config module through the common property-sheet UI
// (compstui.dll, loaded for the call): the module's sheets entry is the sheet's
// callback and the header its parameter. Answers the UI's result (negative: the
// sheet could not be shown) and the result word (CPSUI_OK, CPSUI_CANCEL ...).
LONG ShowModuleSheet(HWND window, PFNPROPSHEETUI entry, void* header, DWORD* resultWord) {
    *resultWord = CPSUI_CANCEL;
    HMODULE ui = LoadLibraryW(u"compstui.dll");
    if (!ui) return ERR_CPSUI_GETLASTERROR;
    auto run = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
        reinterpret_cast<void*>(GetProcAddress(ui, "CommonPropertySheetUIW")));
    LONG r = run ? run(window, entry, reinterpret_cast<LPARAM>(header), resultWord)
                 : LONG(ERR_CPSUI_GETLASTERROR);
    KeepLastError keep;
    FreeLibrary(ui);
    return r;
}

}  // namespace

// Answered by the config module. A size query (no mode or no output DEVMODE)
// and a silent call go to its document-property-sheets entry without sheet
// information (with a DOCUMENTPROPERTYHEADER); a prompting call shows its
// document sheet through the common property-sheet UI and answers IDOK or
// IDCANCEL, or -1 when the sheet could not be shown. A call with an output
// DEVMODE first asks the module for the size (fMode 0) and tells it that size as
// the output buffer's (cbOut). A module without that
// entry is asked through its DrvDocumentProperties; without either the call
// fails with -1. The module is the handle's, kept until the handle is closed.
PLATAPI LONG WINAPI DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                        DWORD mode) try {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return -1;
    std::u16string device = deviceName ? std::u16string(deviceName) : PrinterName(h->id);
    auto m = plat::spool::HandleModule(*h);
    auto sheets = reinterpret_cast<plat::spool::DrvDocumentPropertySheetsFn>(m->Find("DrvDocumentPropertySheets"));
    if (sheets) {
        DOCUMENTPROPERTYHEADER dph{};
        dph.cbSize = sizeof dph;
        dph.hPrinter = printer;
        dph.pszPrinterName = device.data();
        dph.pdmIn = in;
        dph.pdmOut = out;
        dph.fMode = mode;
        if (mode != 0 && out) {
            // The module is told the size of the caller's buffer: the size it answers
            // to a size query, which is what the caller was told to allocate.
            DOCUMENTPROPERTYHEADER query = dph;
            query.pdmIn = nullptr;
            query.pdmOut = nullptr;
            query.fMode = 0;
            LONG size = sheets(nullptr, reinterpret_cast<LPARAM>(&query));
            if (size <= 0) return -1;
            dph.cbOut = query.cbOut ? query.cbOut : DWORD(size);
        }
        if ((mode & DM_IN_PROMPT) && out) {
            DWORD word = CPSUI_CANCEL;
            if (ShowModuleSheet(window, sheets, &dph, &word) < 0) return -1;
            return word == CPSUI_OK ? IDOK : IDCANCEL;
        }
        LONG r = sheets(nullptr, reinterpret_cast<LPARAM>(&dph));
        if (r <= 0) return -1;
        if (mode == 0 || !out) return dph.cbOut ? LONG(dph.cbOut) : r;
        return kIdOk;
    }
    auto props = reinterpret_cast<plat::spool::DrvDocumentPropertiesFn>(m->Find("DrvDocumentProperties"));
    if (!props) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    return props(window, printer, device.data(), out, in, mode);
} PLAT_GUARD(-1)

// Without an output DEVMODE: its size. Otherwise the document sheet with its
// advanced settings, prompted with the input DEVMODE; 1 when the person closed
// it with OK, else 0.
PLATAPI LONG WINAPI AdvancedDocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out,
                                                PDEVMODEW in) try {
    if (!out) return DocumentPropertiesW(window, printer, deviceName, nullptr, nullptr, 0);
    LONG r = DocumentPropertiesW(window, printer, deviceName, out, in,
                                 DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER | DM_ADVANCED);
    return r == IDOK ? 1 : 0;
} PLAT_GUARD(0)

// The printer's device sheet: the config module's device-property-sheets entry
// through the common property-sheet UI, with a DEVICEPROPERTYHEADER that says
// DPS_NOPERMISSION when the handle may not administer the printer. TRUE when the
// sheet was shown (whichever button closed it).
PLATAPI BOOL WINAPI PrinterProperties(HWND window, HANDLE printer) try {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return FALSE;
    std::u16string name = PrinterName(h->id);
    if (name.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto m = plat::spool::HandleModule(*h);
    auto sheets = reinterpret_cast<plat::spool::DrvDevicePropertySheetsFn>(m->Find("DrvDevicePropertySheets"));
    if (!sheets) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    DEVICEPROPERTYHEADER dph{};
    dph.cbSize = sizeof dph;
    dph.Flags = (h->access & PRINTER_ACCESS_ADMINISTER) ? 0 : DPS_NOPERMISSION;
    dph.hPrinter = printer;
    dph.pszPrinterName = name.data();
    DWORD word = CPSUI_CANCEL;
    return ShowModuleSheet(window, sheets, &dph, &word) < 0 ? FALSE : TRUE;
} PLAT_GUARD(FALSE)

// Opens the named printer for use and asks its config module.
PLATAPI int WINAPI DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, LPWSTR output,
                                       const DEVMODEW* devmode) try {
    HANDLE printer = nullptr;
    if (!device || !OpenPrinterW(const_cast<LPWSTR>(device), &printer, nullptr)) {
        if (!device) SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    int result = -1;
    auto fn = reinterpret_cast<plat::spool::DrvDeviceCapabilitiesFn>(
        plat::spool::HandleModule(*plat::spool::PrinterOf(printer))->Find("DrvDeviceCapabilities"));
    std::u16string name(device);
    if (fn)
        result = int(fn(printer, name.data(), capability, output, const_cast<PDEVMODEW>(devmode)));
    else
        SetLastError(ERROR_NOT_SUPPORTED);
    // Closing the handle frees its config module.
    KeepLastError keep;
    ClosePrinter(printer);
    return result;
} PLAT_GUARD(-1)

// The config module stays loaded until the handle is closed, as GDI keeps it
// for a printer context.
PLATAPI int WINAPI DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID input, ULONG outSize,
                                 PVOID output) try {
    auto h = plat::spool::PrinterOf(printer);
    if (!h) return DOCUMENTEVENT_FAILURE;
    auto fn = reinterpret_cast<plat::spool::DrvDocumentEventFn>(plat::spool::HandleModule(*h)->Find("DrvDocumentEvent"));
    if (!fn) return DOCUMENTEVENT_UNSUPPORTED;
    return fn(printer, dc, event, inSize, input, outSize, output);
} PLAT_GUARD(DOCUMENTEVENT_FAILURE)
