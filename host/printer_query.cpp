// `vdlx printer query`: the device option query of the settings module run against
// the printer's device (the bidirectional provider of the driver folder), and what
// it changed in the printer's installed options.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/persist/bid_query.h"
#include "common/settings/settings.h"
#include "host/host.h"
#include "host/spool_admin.h"
#include "platform/vdlxplat.h"

namespace host {

namespace {

constexpr char16_t kDeviceKey[] = u"SOFTWARE\\QUARN\\BidiDevices";
constexpr char16_t kDeviceFolder[] = u"C:\\ProgramData\\QUARN\\BidiDevices";

struct ItemRange {
    WORD first, last;
};
// The printer-option items and the custom-media items that a query writes.
constexpr ItemRange kQueried[] = {{STG_FIRST_OPTION_ID, STG_LAST_OPTION_ID}, {1452, 1542}};

std::string ItemValue(SettingsContext* ctx, ItemDescriptor* item) {
    if (StgIsTextValueType(STG_TYPE_VALUE(item->typeWord))) {
        std::vector<WCHAR> text(STG_TYPE_LENGTH(item->typeWord) + 2);
        StgReadItemText(ctx, item, text.data());
        return "\"" + Utf8(text.data()) + "\"";
    }
    return std::to_string(StgReadItem(ctx, item));
}

std::vector<std::string> Snapshot(SettingsContext* ctx) {
    std::vector<std::string> values;
    for (const ItemRange& r : kQueried)
        for (DWORD id = r.first; id <= r.last; ++id) {
            ItemDescriptor* item = StgFindItem(ctx, WORD(id));
            values.push_back(item ? ItemValue(ctx, item) : std::string());
        }
    return values;
}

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

}  // namespace

std::string QueryPrinter(const std::string& name, const std::string& deviceFile) {
    if (!deviceFile.empty())
        if (std::string failure = UseDevice(name, deviceFile); !failure.empty()) return failure;
    std::u16string n = Wide(name);
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(n.data(), &printer, &d)) {
        d.DesiredAccess = PRINTER_ACCESS_USE;
        if (!OpenPrinterW(n.data(), &printer, &d)) return "cannot open printer \"" + name + "\"";
    }
    SettingsContext* ctx = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
    if (!ctx) {
        ClosePrinter(printer);
        return "cannot open the settings of printer \"" + name + "\"";
    }
    std::string failure;
    if (!StgIsBidiEnabledPrinter(ctx)) {
        failure = "printer \"" + name + "\" has bidirectional communication turned off (vdlx printer add --bidi)";
    } else {
        ApiHandleRecord record{};
        ctx->state->apiHandle = &record;
        std::vector<std::string> before = Snapshot(ctx);
        int ok = BidQueryDeviceConfiguration(ctx, nullptr, BID_FLAG_OLD_PROVIDER);
        std::vector<std::string> after = Snapshot(ctx);
        ctx->state->apiHandle = nullptr;
        if (!ok) {
            failure = "the device of printer \"" + name + "\" did not answer" +
                      (record.lastError ? " (status " + std::to_string(record.lastError) + ")" : "");
        } else {
            printf("printer \"%s\": device queried\n", name.c_str());
            size_t at = 0, changes = 0;
            for (const ItemRange& r : kQueried)
                for (DWORD id = r.first; id <= r.last; ++id, ++at) {
                    if (before[at] == after[at]) continue;
                    LPCWSTR key = StgGetItemKeyName(ctx, WORD(id));
                    std::string label = (key ? Utf8(key) : std::string("item")) + " (" + std::to_string(id) + ")";
                    printf("    %-34s %s -> %s\n", label.c_str(), before[at].c_str(), after[at].c_str());
                    ++changes;
                }
            if (!changes) printf("    (no installed option changed)\n");
        }
    }
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    ClosePrinter(printer);
    return failure;
}

}  // namespace host
