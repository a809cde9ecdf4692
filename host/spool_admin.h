// The spooler's side of the host: installing the driver, adding, listing,
// showing and removing printers through the spooler calls, as the Windows
// printer folder and its set-up programs would.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"

namespace host {

inline constexpr char kDemoDriver[] = "VDLX Demo Printer";
inline constexpr char kDemoPrinter[] = "VDLX Demo Printer";

struct DriverInstall {
    std::string name = kDemoDriver;
    std::string model;      // host path of the model description ("" = the one in models/)
    std::string libDir;     // build output with the modules ("" = ../lib beside the program)
    std::string modelsDir;  // the driver's data files ("" = the project's models/ folder)
    bool remoteConfig = false;  // also the remote-configuration module, switched on
};

// Copies the driver's files into the driver folder and registers the driver.
// Answers "" or a one-line reason.
std::string InstallDriver(const DriverInstall& how);

struct PrinterAdd {
    std::string name;
    std::string driver = kDemoDriver;
    std::string server;  // "" = a local printer
    bool bidi = false;
    std::string port = "FILE:";
    std::string comment;
    struct Data {
        std::string name;
        DWORD type;
        std::string bytes;
    };
    std::vector<Data> data;
};

// Adds a printer and writes the printer data asked for. "" or a reason.
std::string AddPrinter(const PrinterAdd& how);

// A printer handle closed on every path; h is null (and error says why) when the
// printer cannot be opened with the access asked for (0: the default access).
struct Printer {
    HANDLE h = nullptr;
    DWORD error = 0;
    Printer(const std::string& name, DWORD access);
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;
};

// GetPrinterW's block of a level (empty on failure, error in *err).
std::vector<BYTE> PrinterInfo(HANDLE h, DWORD level, DWORD* err);

// What DeviceCapabilitiesW answers a printer for an index, for the DEVMODE given
// (null: the printer's own), into output when given.
int Capability(const std::u16string& printer, WORD index, void* output = nullptr, const DEVMODEW* devmode = nullptr);

// A list of entries of `per` elements each: sized by a first call, filled by a second.
template <class T>
std::vector<T> CapabilityList(const std::u16string& printer, WORD index, size_t per, const DEVMODEW* devmode = nullptr) {
    const int n = Capability(printer, index, nullptr, devmode);
    if (n <= 0) return {};
    std::vector<T> list(size_t(n) * per);
    const int filled = Capability(printer, index, list.data(), devmode);
    list.resize(filled < 0 ? 0 : size_t(std::min(filled, n)) * per);
    return list;
}

// The name in entry i of a list of names of cch characters (not terminated when full).
std::string NameAt(const std::vector<WCHAR>& names, size_t i, size_t cch);

// Prints the printers, one line each ("*" marks the default). "" or a reason.
std::string ListPrinters();
// Prints a printer's information and all its printer data. "" or a reason.
std::string ShowPrinter(const std::string& name);
// Prints the persisted settings of a printer (printer data and its section of the
// settings INI) by item key; secrets show only "(set)" or "(empty)".
void PrintSettings(HANDLE printer, const std::u16string& printerName);
// The printer's own items (installed options, codes, device state) that its printer
// data keeps, as `printer show` lists them: "key (id)" and the value's text, "" where
// the printer data has no value.
std::vector<std::pair<std::string, std::string>> PrinterItemValues(HANDLE printer);
// "(set)" or "(empty)" for the printer-data value of a secret item, "" for any other.
std::string SecretValueText(std::u16string_view valueName, const std::string& bytes);
// The lines "model ..." of a printer (named name): its model description and version,
// or why the description cannot serve printing; usable tells which. The settings
// module of the printer's driver folder checks the description.
std::string DescribeModel(HANDLE printer, const std::string& name, bool* usable);
// Why the model description of a printer cannot serve printing (its file, line and
// reason); "" when it can, or when the printer or its driver cannot be read.
std::string ModelProblem(const std::string& printer);
// Why a printer's driver failed a call with error: the model description's fault
// where it cannot serve printing (a description the driver cannot use fails its
// calls with whatever error the step that met it had), else the error in words.
std::string DriverFailure(const std::string& printer, DWORD error);
// The same for an installed driver of this machine, by its name: "" also when no
// driver has the name or its settings module cannot check the description.
std::string DriverModelProblem(const std::string& driver);
// Prints the installed driver of a printer. "" or a reason.
std::string ShowDriver(const std::string& printer);
std::string RemovePrinter(const std::string& name);
// Renames a printer through the spooler, then asks its driver for the printer's
// defaults as the printers folder does, so that the driver takes its files to the
// new name. "" or a reason.
std::string RenamePrinter(const std::string& name, const std::string& newName);
// Prints the install stamps of a printer from its settings INI (the one the settings
// module names for this user).
void PrintInstallState(const std::string& printer);
// Asks the printer's device for its installed options (with deviceFile: the device
// description that the provider's stand-in plays from then on) and prints what
// changed. "" or the reason.
std::string QueryPrinter(const std::string& name, const std::string& deviceFile);
bool PrinterExists(const std::string& name);
// The file the spooler wrote a job to that went to the printer's port: the
// port's file ("FILE:" followed by a path, or a path), else the job's file in the
// spool folder. Empty when the printer cannot be read.
std::u16string PortFile(const std::string& printer, DWORD jobId);

// "dword:7", "sz:text" or "hex:0a0b" as printer-data type and bytes; false when malformed.
bool ParseDataValue(const std::string& text, DWORD* type, std::string* bytes);

// Makes the device-status library loadable from the system folder, where a
// status monitor looks for it: copies NOLWAd64.dll from libDir ("" = ../lib
// beside the program) when the folder has none or another build of it. Answers
// "" and the module's Windows path, or a one-line reason.
std::string InstallStatusLibrary(const std::string& libDir, std::u16string* modulePath);

// Copies the remote-configuration module from libDir into the system folder and turns
// it on, as its installer does. "" or a one-line reason.
std::string InstallRemoteConfig(const std::string& libDir);

// Copies a module file of the host into a folder of the machine when the folder
// has none or another build of it. Answers "" and the module's Windows path, or
// a one-line reason.
std::string CopyModuleIn(const std::string& from, const std::u16string& folder, std::u16string* modulePath);

// A Windows error in words, with its number.
std::string ErrorText(DWORD error);
// The one answer of every verb to a printer name the machine does not know.
std::string NoPrinter(const std::string& name);
// Why a printer could not be opened by its name (purpose, when given, follows the
// name: " to remove it"): NoPrinter for a name the machine does not know.
std::string OpenFailure(const std::string& name, DWORD error, const std::string& purpose = "");

// A printer's name in the system's ANSI code page, as an ANSI program passes it to the
// settings module's exports: "" and *ansi, or why the name cannot be passed (the code
// page cannot hold a character of it).
std::string AnsiPrinterName(const std::string& printer, std::string* ansi);
// Why a printer may not take a name (self: the printer that takes it in a rename):
// the driver keeps each printer's settings in sections of its INI files named in
// the system's ANSI code page, where names that differ only in characters the page
// cannot hold read alike, so that a name reading as another printer's would take
// over (and rewrite) that printer's settings. "" when no other printer's name reads
// the same.
std::string SectionClash(const std::string& name, const std::string& self = "");

// The settings module (vdlxexc.dll) loaded from the printer's driver folder, as an
// outside program loads it. "" and the module, or a one-line reason.
std::string LoadSettingsModule(const std::string& printer, HMODULE* module);
// The same for an open printer; printer names it in the reason.
std::string LoadSettingsModule(HANDLE h, const std::string& printer, HMODULE* module);
// An export of a module as a function pointer; false when the module lacks it.
template <class F>
bool BindExport(HMODULE module, F* slot, const char* name) {
    FARPROC proc = GetProcAddress(module, name);
    static_assert(sizeof proc == sizeof *slot);
    std::memcpy(slot, &proc, sizeof *slot);
    return proc != nullptr;
}

}  // namespace host
