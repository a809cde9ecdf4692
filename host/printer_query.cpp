// `vdlx printer query`: the printers folder's "Printer properties" opened on the
// printer, whose driver asks the printer's device (through the bidirectional
// provider of the driver folder) for its installed options as the sheet opens and
// keeps what it answers; vdlx prints what that changed in the printer's data.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/host.h"
#include "host/message_boxes.h"
#include "host/property_sheets.h"
#include "host/spool_admin.h"
#include "platform/vdlxplat.h"

namespace host {

namespace {

constexpr char16_t kDeviceKey[] = u"SOFTWARE\\QUARN\\BidiDevices";
constexpr char16_t kDeviceFolder[] = u"C:\\ProgramData\\QUARN\\BidiDevices";
// The printer data value in which the driver records that the device has answered.
constexpr char16_t kAnsweredValue[] = u"BidiFlag";

// Copies the device description into the machine and names it for the printer, as
// the provider's installer would. "" or the reason.
std::string UseDevice(const std::string& printer, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read device description " + file;
    std::stringstream text;
    text << in.rdbuf();
    std::string safe;
    for (char c : printer) safe.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_');
    std::u16string win = std::u16string(kDeviceFolder) + u"\\" + Wide(safe) + u".ini";
    std::string hostFolder, hostFile;
    if (!HostPath(kDeviceFolder, &hostFolder) || !HostPath(win, &hostFile)) return "cannot map the device folder";
    std::error_code ec;
    std::filesystem::create_directories(hostFolder, ec);
    const std::string bytes = text.str();
    if (!PlatWriteWholeFile(hostFile.c_str(), bytes.data(), bytes.size())) return "cannot write " + hostFile;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return "cannot register the device (administrator needed)";
    std::u16string name = Wide(printer);
    LSTATUS rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(win.c_str()),
                                DWORD((win.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? "" : "cannot register the device";
}

// Whether the printer's bidirectional communication is on (its attributes, level 2).
bool BidiOn(HANDLE printer) {
    DWORD err = 0;
    const std::vector<BYTE> info = PrinterInfo(printer, 2, &err);
    return !info.empty() &&
           (reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) != 0;
}

// Whether the driver has recorded an answer of the device in the printer's data.
bool DeviceAnswered(HANDLE printer) {
    std::u16string name = kAnsweredValue;
    DWORD type = 0, value = 0, needed = 0;
    return GetPrinterDataW(printer, name.data(), &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed) ==
               ERROR_SUCCESS &&
           value != 0;
}

}  // namespace

std::string QueryPrinter(const std::string& name, const std::string& deviceFile) {
    const Printer opened(name, 0);
    if (!opened.h) return OpenFailure(name, opened.error);
    HANDLE printer = opened.h;
    if (!BidiOn(printer))
        return "printer \"" + name + "\" has bidirectional communication turned off (vdlx printer add --bidi)";
    if (!deviceFile.empty())
        if (std::string failure = UseDevice(name, deviceFile); !failure.empty()) return failure;

    const auto before = PrinterItemValues(printer);
    SheetVisit visit;
    visit.printer = name;
    visit.device = true;
    SheetSeen seen;
    std::string failure;
    {
        MessageBoxAnswerer boxes(BoxAnswer::kDefault);
        failure = VisitPropertySheet(visit, &seen);
    }
    if (!failure.empty()) return failure;
    if (!DeviceAnswered(printer)) return "the device of printer \"" + name + "\" did not answer";
    const auto after = PrinterItemValues(printer);

    printf("printer \"%s\": device queried\n", name.c_str());
    auto shown = [](const std::string& v) { return v.empty() ? std::string("(none)") : v; };
    size_t changes = 0;
    for (size_t at = 0; at < before.size() && at < after.size(); ++at) {
        if (before[at].second == after[at].second) continue;
        printf("    %-34s %s -> %s\n", after[at].first.c_str(), shown(before[at].second).c_str(),
               shown(after[at].second).c_str());
        ++changes;
    }
    if (!changes) printf("    (no installed option changed)\n");
    return "";
}

}  // namespace host
