// vdlx settings: a printer's settings as an outside program sees them through the
// settings module's driver API: the module is loaded from the printer's driver
// folder, a handle is opened at the level the driver offers, and the supported
// statuses are listed with the current value of each status's item in the
// printer's current DEVMODE.
#include <cstdio>
#include <cstring>
#include <string>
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
                  BindExport(module_, &api_.GetCaps, "VDLXDrvGetCaps");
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

int Run(const host::Args& args) {
    std::string printer;
    for (const std::string& a : args) {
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

    printf("printer %s, driver-API level %ld, DEVMODE %ld bytes\n", printer.c_str(), long(level), long(dmSize));
    printf("  %-6s %-38s %s\n", "status", "item", "current value");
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
            value = DevmodeValue(*item, dm);
            if (value.empty()) value = "(kept outside the DEVMODE)";
        }
        printf("  %-6ld %-38s %s\n", id, name.c_str(), value.c_str());
    }
    printf("%d supported statuses\n", shown);
    return 0;
}

}  // namespace

HOST_VERB(settings, "settings", "show a printer's supported statuses and current values through the driver API",
          "usage: vdlx settings PRINTER\n"
          "\n"
          "Loads the settings module (vdlxexc.dll) from the printer's driver folder, as an\n"
          "outside program does, opens a driver-API handle at the level the driver offers\n"
          "(the \"VDLXAPI\" section of the model INI), and lists the statuses the handle\n"
          "supports, each with its item and the item's value in the printer's current\n"
          "DEVMODE. Items kept outside the DEVMODE are marked so.\n",
          Run);
