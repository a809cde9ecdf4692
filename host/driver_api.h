// The settings module's driver API as an outside program calls it: the module loaded
// from a printer's driver folder and a handle opened at the level the driver offers.
#pragma once

#include <string>

#include "platform/win32.h"
#include "settingsapi/vdlxexc_api.h"

namespace host {

// The exports an outside program takes from the settings module.
using DriverApiExports = VdlxDriverApi;

// The module and the handle, released on every path.
// VDLXDrvGetCaps ids of the paper list: the DMPAPER numbers, and the names in
// slots of 64 bytes.
inline constexpr DWORD kCapsPaperValues = 10, kCapsPaperNames = 11;
inline constexpr size_t kCapsPaperNameBytes = 64;

// That the settings module opens no handle on the printer, and why where the
// printer's model description tells it.
std::string CannotOpenSettings(const std::string& printer);

class DriverApi {
public:
    DriverApi() = default;
    ~DriverApi();
    DriverApi(const DriverApi&) = delete;
    DriverApi& operator=(const DriverApi&) = delete;
    // Loads the settings module of a printer's driver folder. "" or the reason.
    std::string Load(const std::string& printer);
    // Opens a handle at the level the driver offers. "" or the reason.
    std::string Open(const std::string& printer, LONG* level);
    const DriverApiExports& api() const { return api_; }
    DWORD handle() const { return handle_; }

private:
    HMODULE module_ = nullptr;
    DWORD handle_ = 0;
    DriverApiExports api_{};
};

}  // namespace host
