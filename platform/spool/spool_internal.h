// Spooler internals shared by its files: printer handles, rows of the system
// database, the writer of self-contained information blocks and the calls into
// the driver's config module.
#pragma once

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/internal.h"
#include "platform/win32_comctl.h"
#include "platform/win32_docevents.h"

struct sqlite3;

namespace plat::spool {

// The environment of this machine's drivers and the folder their files live in.
inline constexpr char16_t kNativeEnvironment[] = u"Windows x64";
inline constexpr char16_t kPrinterDriverData[] = u"PrinterDriverData";

struct JobState;
class ConfigModule;

// An open printer: which printer, what the opener may do with it, the
// document it has started (StartDocPrinterW), if any, and the config module
// that its calls go to (document properties, the device sheet, document
// events), loaded by the first call that needs it and kept while the handle is
// open; a module that cannot be loaded is not looked for again through the
// same handle.
struct PrinterObject : KObject {
    int64_t id = 0;
    DWORD access = 0;
    std::shared_ptr<JobState> job;
    std::once_flag moduleOnce;
    std::shared_ptr<ConfigModule> module;
    Kind kind() const override { return Kind::Printer; }
};

// The printer behind a handle, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<PrinterObject> PrinterOf(HANDLE h);
// The config module of an open printer, loaded on first use (see PrinterObject);
// one that could not be loaded finds no entries.
std::shared_ptr<ConfigModule> HandleModule(PrinterObject& printer);

using Text = std::optional<std::u16string>;  // a string field that may be NULL

struct PrinterRow {
    int64_t id = 0;
    std::u16string name;  // full name: "\\server\name" for a served printer
    Text server, share, port, driver, comment, location, sepFile, processor, datatype, parameters;
    DWORD attributes = 0, priority = 0, defaultPriority = 0, startTime = 0, untilTime = 0, status = 0;
    std::string devmode;  // empty when the printer has none
};

struct DriverRow {
    std::u16string name, environment;
    DWORD version = 3;
    std::u16string driverPath, dataFile, configFile;
    Text helpFile, monitor, datatype;
    std::vector<std::u16string> dependentFiles;
};

// Rows by id or name; ERROR_PRINTER_DELETED / ERROR_INVALID_PRINTER_NAME /
// ERROR_UNKNOWN_PRINTER_DRIVER when missing.
DWORD LoadPrinter(sqlite3* db, int64_t id, PrinterRow* out);
DWORD FindPrinter(sqlite3* db, std::u16string_view name, PrinterRow* out);
// The row of a printer as the database holds it, read in a transaction of its own and
// kept for the process while no process writes the database (see sysdb::StampedCache);
// ERROR_PRINTER_DELETED when it is gone. A kept row is shared, not copied.
DWORD KeptPrinter(int64_t id, std::shared_ptr<const PrinterRow>* out);
// The config file of a printer's driver, kept as the printer's row is ("" when the
// printer or its driver is gone).
std::u16string KeptConfigFile(int64_t printerId);
DWORD LoadDriver(sqlite3* db, std::u16string_view name, std::u16string_view environment, DriverRow* out);
// Every printer in name order.
DWORD AllPrinters(sqlite3* db, std::vector<PrinterRow>* out);

// Normalised environment name ("" when unknown) and its folder below the
// system's "spool\drivers" folder.
std::u16string Environment(LPCWSTR requested);
std::u16string DriverDirectory(std::u16string_view environment);

// A valid DEVMODE of a caller: dmSize covers at least dmFields. Answers its
// whole size (public and private part) or 0.
size_t DevmodeSize(const DEVMODEW* dm);
// A DEVMODE as the store holds it, as it is handed out: its bytes when they hold a
// valid DEVMODE whole (dmSize + dmDriverExtra of them, what follows cut off), else
// none (empty), as for a printer without one.
std::string StoredDevmode(std::string bytes);

// Lays out an information block: fixed records first, then the strings and
// DEVMODEs they point to, each 8-byte aligned. With a null buffer it only
// measures; the same calls then fill a buffer of the measured size.
class Packer {
public:
    Packer(BYTE* buf, size_t fixedBytes) : buf_(buf), pos_(fixedBytes) {}
    LPWSTR Str(const Text& s) { return s ? Str(std::u16string_view(*s)) : nullptr; }
    LPWSTR Str(const std::u16string& s) { return Str(std::u16string_view(s)); }
    LPWSTR Str(std::u16string_view s);
    // A list of names as consecutive zero-terminated strings ending with an empty one.
    LPWSTR MultiStr(const std::vector<std::u16string>& list);
    void* Bytes(const std::string& b);
    // Places a fixed record at its offset.
    template <class T>
    void Put(size_t offset, const T& record) {
        if (buf_) std::memcpy(buf_ + offset, &record, sizeof record);
    }
    size_t size() const { return pos_; }

private:
    void* Reserve(size_t bytes);
    BYTE* buf_;
    size_t pos_;
};

// Final step of the two-call protocol: needed is always reported; a missing or
// short buffer fails with ERROR_INSUFFICIENT_BUFFER.
bool FitsOrFail(LPBYTE buf, DWORD size, size_t need, LPDWORD needed);

// ---- Calls into the driver's config module ----
// The module of a printer's driver (its config file), loaded for the life of
// this object; entries the module lacks come back null.
class ConfigModule {
public:
    explicit ConfigModule(int64_t printerId);
    ~ConfigModule();
    ConfigModule(const ConfigModule&) = delete;
    ConfigModule& operator=(const ConfigModule&) = delete;
    void* Find(const char* name) const;

private:
    void* module_ = nullptr;
};

// Entries of the config module that the spooler calls.
using DrvPrinterEventFn = BOOL (*)(LPWSTR printerName, INT event, DWORD flags, LPARAM param);
using DrvConvertDevModeFn = BOOL (*)(LPWSTR printerName, PDEVMODEW in, PDEVMODEW out, PLONG size, DWORD mode);
using DrvDocumentPropertiesFn = LONG (*)(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                                         DWORD mode);
using DrvDocumentPropertySheetsFn = PFNPROPSHEETUI;
using DrvDevicePropertySheetsFn = PFNPROPSHEETUI;
using DrvUpgradePrinterFn = BOOL (*)(DWORD level, LPBYTE info);
using DrvDeviceCapabilitiesFn = DWORD (*)(HANDLE printer, LPWSTR deviceName, WORD capability, PVOID output,
                                          PDEVMODEW devmode);
using DrvDocumentEventFn = int (*)(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID input, ULONG outSize,
                                   PVOID output);

// PRINTER_STATUS_INITIALIZING: a printer whose add has not ended.
constexpr DWORD kStatusInitializing = 0x00008000;

// The lock a process holds while it adds a printer or finishes an add that ended
// part-way (see AddPrinterW); dropped when the process ends.
class AddLock {
public:
    AddLock() = default;
    ~AddLock();
    AddLock(const AddLock&) = delete;
    AddLock& operator=(const AddLock&) = delete;
    // Takes the lock of the printer's add (dropping one held before); false when
    // another process, or this one through another lock, holds it or it cannot be made.
    bool Take(int64_t printerId);
    // Drops the lock; finished: the add is done and its lock file goes.
    void Release(bool finished);

private:
    std::string path_;
    int fd_ = -1;
};

// A printer's event for its config module; answers the module's result (TRUE
// when the module has no event entry).
BOOL SendPrinterEvent(int64_t printerId, const std::u16string& printerName, INT event);
// The driver's default DEVMODE from the config module; empty when it has none.
std::string DriverDefaultDevmode(int64_t printerId, const std::u16string& printerName);

// A printer of a driver that was installed again: the config module's
// DrvUpgradePrinter at level 2 with the driver's information, then at level 1 when
// that fails. What the module answers is not reported.
void UpgradePrinter(int64_t printerId, const std::u16string& printerName, const DriverRow& driver,
                    const std::u16string& oldDriverDirectory);

// Counts successful printer-data writes (for tests).
void CountPrinterDataWrite();

}  // namespace plat::spool
