/*
 * Opens a printer's settings through the driver API: Load fills the table of exports, and Open
 * uses that table to get a handle and settle the level. Load must therefore have succeeded before
 * Open is called. Both report failure as text and leave what they already took in the members,
 * where the destructor releases it.
 */
#include "host/driver_api.h"

#include "host/spool_admin.h"

namespace host {

std::string CannotOpenSettings(const std::string& printer) {
    const std::string problem = ModelProblem(printer);
    return "the settings of \"" + printer + "\" cannot be opened" + (problem.empty() ? "" : ": " + problem);
}

DriverApi::~DriverApi() {
    // The handle goes before the module, since Disable is code inside that module. Either may be
    // missing after a partial Load or Open.
    if (handle_ && api_.Disable) api_.Disable(handle_);
    if (module_) FreeLibrary(module_);
}

std::string DriverApi::Load(const std::string& printer) {
    if (std::string failure = LoadSettingsModule(printer, &module_); !failure.empty()) return failure;
    // The chain stops at the first export that cannot be bound, so a failed Load can leave later
    // pointers null.
    bool ok = BindExport(module_, &api_.CheckAPIVer, "VDLXDrvCheckAPIVer") &&
              BindExport(module_, &api_.Enable, "VDLXDrvEnable") && BindExport(module_, &api_.Init, "VDLXDrvInit") &&
              BindExport(module_, &api_.Disable, "VDLXDrvDisable") &&
              BindExport(module_, &api_.GetLastError, "VDLXDrvGetLastError") &&
              BindExport(module_, &api_.GetDevmode, "VDLXDrvGetDevmode") &&
              BindExport(module_, &api_.GetCaps, "VDLXDrvGetCaps") &&
              BindExport(module_, &api_.SetStatus, "VDLXDrvSetStatus") &&
              BindExport(module_, &api_.GetStatus, "VDLXDrvGetStatus");
    return ok ? "" : "the settings module lacks the driver API's exports";
}

std::string DriverApi::Open(const std::string& printer, LONG* level) {
    std::string ansi;
    if (std::string failure = AnsiPrinterName(printer, &ansi); !failure.empty()) return failure;
    *level = api_.CheckAPIVer(ansi.c_str());
    handle_ = api_.Enable(ansi.c_str());
    if (!handle_) return CannotOpenSettings(printer);
    const DWORD info[2] = {0, DWORD(*level)};
    // The handle is already stored here, so a refused level still gets it disabled by the
    // destructor.
    if (!api_.Init(handle_, info)) return "the driver API refuses level " + std::to_string(*level);
    // A description the driver cannot print with still opens a handle, on settings
    // without their values' names (it offers not even a paper): what is wrong with
    // the description is told instead.
    if (api_.GetCaps(handle_, kCapsPaperNames, nullptr) <= 0)
        if (const std::string problem = ModelProblem(printer); !problem.empty())
            return "the settings of \"" + printer + "\" cannot be used: " + problem;
    return "";
}

}  // namespace host
