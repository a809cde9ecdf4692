// vdlx settings: a printer's settings as an outside program sees them through the
// settings module's driver API: the module is loaded from the printer's driver
// folder, a handle is opened at the level the driver offers, and the supported
// statuses are listed with the current value of each status's item in the
// printer's current DEVMODE.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "data/tables.h"
#include "host/host.h"
#include "host/spool_admin.h"

namespace {

constexpr DWORD kDevmodeCurrent = 0x2;

struct Exports {
    LONG(WINAPI* CheckAPIVer)(LPCSTR);
    DWORD(WINAPI* Enable)(LPCSTR);
    BOOL(WINAPI* Init)(DWORD, const DWORD*);
    BOOL(WINAPI* Disable)(DWORD);
    LONG(WINAPI* GetLastError)(DWORD);
    LONG(WINAPI* GetDevmode)(DWORD, DWORD, void*);
    LONG(WINAPI* GetCaps)(DWORD, DWORD, void*);
    LONG(WINAPI* SetStatus)(DWORD, DWORD, void*, BYTE*, DWORD);
    LONG(WINAPI* GetStatus)(DWORD, DWORD, void*, DWORD);
};

// The module and the handle, released on every path.
class Session {
public:
    ~Session() {
        if (handle_ && api_.Disable) api_.Disable(handle_);
        if (module_) FreeLibrary(module_);
    }
    // Loads the settings module of a printer's driver folder. "" or the reason.
    std::string Load(const std::string& printer) {
        if (std::string failure = host::LoadSettingsModule(printer, &module_); !failure.empty()) return failure;
        using host::BindExport;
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
    // Opens a handle at the level the driver offers. "" or the reason.
    std::string Open(const std::string& printer, LONG* level) {
        *level = api_.CheckAPIVer(printer.c_str());
        handle_ = api_.Enable(printer.c_str());
        if (!handle_) return "the settings of \"" + printer + "\" cannot be opened";
        const DWORD info[2] = {0, DWORD(*level)};
        if (!api_.Init(handle_, info)) return "the driver API refuses level " + std::to_string(*level);
        return "";
    }
    const Exports& api() const { return api_; }
    DWORD handle() const { return handle_; }

private:
    HMODULE module_ = nullptr;
    DWORD handle_ = 0;
    Exports api_{};
};

const ItemTemplate* FindItem(WORD id) {
    const ItemTemplate* items = TblItemTemplates();
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        if (items[i].id == id) return &items[i];
    }
    return nullptr;
}

uint32_t Le(const BYTE* at, uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n && i < 4; ++i) v |= uint32_t(at[i]) << (8 * i);
    return v;
}

// The value of a DEVMODE item (block 1) in the bytes handed out; "" for an item
// kept outside the DEVMODE.
std::string DevmodeValue(const ItemTemplate& item, const std::vector<BYTE>& dm) {
    if (ItemBlockOf(item.typeWord) != 1) return "";
    const uint32_t length = ItemLength(item.typeWord), type = ItemType(item.typeWord);
    if (item.offset + length > dm.size() || !length) return "";
    const BYTE* at = dm.data() + item.offset;
    if (ItemIsBit(item.typeWord)) {
        uint32_t bit = type - IVT_BIT0;
        return std::to_string((at[bit / 8] >> (bit % 8)) & 1u);
    }
    uint32_t v = Le(at, length);
    switch (type) {
        case IVT_I8: return std::to_string(int8_t(v));
        case IVT_I16: return std::to_string(int16_t(v));
        case IVT_I32: return std::to_string(int32_t(v));
        case IVT_U8:
        case IVT_U16:
        case IVT_U32: return std::to_string(v);
        case IVT_WIDE:
        case IVT_WIDE_TEXT: {
            std::u16string text;
            for (uint32_t i = 0; i + 1 < length && (at[i] | at[i + 1]); i += 2) text += char16_t(at[i] | at[i + 1] << 8);
            return "\"" + host::Utf8(text) + "\"";
        }
        case IVT_ANSI:
        case IVT_ANSI_TEXT: {
            std::string ansi(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), length));
            std::vector<WCHAR> wide(ansi.size() + 1);
            CmnAnsiToWide(wide.data(), ansi.c_str(), int(wide.size()));
            return "\"" + host::Utf8(wide.data()) + "\"";
        }
        default: return "(" + std::to_string(length) + " bytes)";
    }
}

// A status as the driver API reads it: the value at offset 4, with the width and
// length of a paper size; "" when the status cannot be read.
std::string StatusValue(const Exports& api, DWORD h, long id) {
    const LONG size = api.GetStatus(h, DWORD(id), nullptr, 0);
    if (size < 8 || size > 4096) return "";
    std::vector<BYTE> record(size_t(size), 0);
    if (api.GetStatus(h, DWORD(id), record.data(), 0) != size) return "";
    std::string text = std::to_string(int32_t(Le(record.data() + 4, 4)));
    if ((id == 7 || id == 8) && size >= 16 && Le(record.data(), 4) >= 2)
        text += " (" + std::to_string(int32_t(Le(record.data() + 8, 4))) + " x " +
                std::to_string(int32_t(Le(record.data() + 12, 4))) + ")";
    return text;
}

// "ID=VALUE" into its numbers; false when it is not that.
bool ParseAssignment(const std::string& text, long* id, long* value) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) return false;
    char* end = nullptr;
    *id = strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + eq || *id <= 0) return false;
    *value = strtol(text.c_str() + eq + 1, &end, 10);
    return *end == 0;
}

// The largest record of a first version: a status whose read is refused takes this.
constexpr size_t kLargestFirstRecord = 1024;

// Sets one status with a record of its first version, as large as that version's
// record is (the driver API reads a record by its version, without a size); "" or
// the reason.
std::string SetStatus(const Exports& api, DWORD h, long id, long value) {
    const LONG size = api.GetStatus(h, DWORD(id), nullptr, 1);
    std::vector<BYTE> record(size > 64 && size <= 4096 ? size_t(size) : kLargestFirstRecord, 0);
    record[0] = 1;
    for (int i = 0; i < 4; ++i) record[4 + i] = BYTE(uint32_t(value) >> (8 * i));
    BYTE changed[64] = {};
    if (api.SetStatus(h, DWORD(id), record.data(), changed, 0) == -1)
        return "status " + std::to_string(id) + " refuses " + std::to_string(value) + " (driver-API error " +
               std::to_string(api.GetLastError(h)) + ")";
    std::string also;
    for (long other = 1; other <= 512; ++other) {
        if (other != id && (changed[(other - 1) / 8] & (0x80 >> ((other - 1) % 8)))) also += " " + std::to_string(other);
    }
    printf("status %ld set to %ld%s\n", id, value, also.empty() ? "" : ("; also changed:" + also).c_str());
    return "";
}

int Run(const host::Args& args) {
    std::string printer;
    std::vector<std::pair<long, long>> sets;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--set") {
            long id = 0, value = 0;
            if (i + 1 >= args.size() || !ParseAssignment(args[i + 1], &id, &value))
                return host::UsageError("--set takes ID=VALUE (see vdlx settings --help)");
            sets.emplace_back(id, value);
            ++i;
            continue;
        }
        if (!a.empty() && a[0] == '-') return host::RefuseArgument("settings", a);
        if (!printer.empty()) return host::UsageError("settings takes one printer name");
        printer = a;
    }
    if (printer.empty()) return host::UsageError("settings needs a printer name (see vdlx settings --help)");
    std::string failure;
    if (host::EnsureRoot(&failure).empty()) return host::Fail(failure);

    Session session;
    if (std::string failure = session.Load(printer); !failure.empty()) return host::Fail(failure);
    LONG level = 0;
    if (std::string failure = session.Open(printer, &level); !failure.empty()) return host::Fail(failure);
    const Exports& api = session.api();
    const DWORD h = session.handle();

    const LONG setSize = api.GetCaps(h, 0, nullptr);
    if (setSize <= 0 || setSize > 64) return host::Fail("the driver API gives no status set");
    std::vector<BYTE> set(size_t(setSize), 0);
    if (api.GetCaps(h, 0, set.data()) != setSize) return host::Fail("the driver API gives no status set");
    const LONG dmSize = api.GetDevmode(h, kDevmodeCurrent, nullptr);
    std::vector<BYTE> dm(dmSize > 0 ? size_t(dmSize) : 0);
    if (dmSize <= 0 || api.GetDevmode(h, kDevmodeCurrent, dm.data()) != dmSize)
        return host::Fail("the current DEVMODE cannot be had (driver-API error " +
                          std::to_string(api.GetLastError(h)) + ")");
    // The current DEVMODE is built afresh from the printer's settings, so the sets come
    // after it: they live on the handle.
    for (const auto& [id, value] : sets) {
        if (std::string failure = SetStatus(api, h, id, value); !failure.empty()) return host::Fail(failure);
    }

    printf("printer %s, driver-API level %ld, DEVMODE %ld bytes\n", printer.c_str(), long(level), long(dmSize));
    printf("  %-6s %-38s %s\n", "status", "item", "value");
    int count = 0;
    const ApiStatusRow* rows = TblApiStatusRows(&count);
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        const long id = rows[i].id;
        if (id < 1 || id > setSize * 8 || !(set[size_t(id - 1) / 8] & (0x80 >> ((id - 1) % 8)))) continue;
        ++shown;
        const ItemTemplate* item = rows[i].mainItem ? FindItem(rows[i].mainItem) : nullptr;
        std::string name = "-", value;
        if (item) {
            name = (item->keyName ? host::Utf8(item->keyName) : std::string("item")) + " (" +
                   std::to_string(item->id) + ")";
        }
        value = StatusValue(api, h, id);
        if (value.empty() && item) {
            value = DevmodeValue(*item, dm);
            value = value.empty() ? "(kept outside the DEVMODE)" : value + " (DEVMODE)";
        }
        printf("  %-6ld %-38s %s\n", id, name.c_str(), value.c_str());
    }
    printf("%d supported statuses\n", shown);
    return 0;
}

}  // namespace

HOST_VERB(settings, "settings", "show and change a printer's statuses through the driver API",
          "usage: vdlx settings PRINTER [--set ID=VALUE]...\n"
          "\n"
          "Loads the settings module (vdlxexc.dll) from the printer's driver folder, as an\n"
          "outside program does, opens a driver-API handle at the level the driver offers\n"
          "(the \"VDLXAPI\" section of the model INI), and lists the statuses the handle\n"
          "supports, each with its item and its value as VDLXDrvGetStatus reads it (a paper\n"
          "size with its width and length). A status the driver API cannot read shows its\n"
          "item's value in the printer's current DEVMODE, marked so.\n"
          "\n"
          "--set ID=VALUE sets a status on the handle first (VDLXDrvSetStatus with a record\n"
          "of the first version) and names the other statuses that changed with it; the\n"
          "change lives as long as the handle, the printer's stored settings stay as they are.\n",
          Run);
