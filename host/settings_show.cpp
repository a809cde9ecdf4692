// The persisted settings of a printer as `vdlx printer show` lists them: the items
// of the printer data and of the printer's section of the settings INI, by item key.
// Secrets show only whether they are set.
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/spool_admin.h"
#include "settingsapi/vdlxexc_api.h"
#include "settingsapi/vdlxexc_conflict.h"

namespace host {

namespace {

std::string SecretText(const std::string& stored) {
    for (char c : stored) {
        if (c != '\0') return "(set)";
    }
    return "(empty)";
}

// Text of the system code page as UTF-16, up to its first 0.
std::u16string FromAnsi(const std::string& bytes) {
    std::string ansi(bytes.c_str());
    std::u16string wide(ansi.size() + 1, u'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), int(wide.size()));
    wide.resize(n > 0 ? size_t(n - 1) : 0);
    return wide;
}

std::string AnsiText(const std::string& bytes) { return "\"" + Utf8(FromAnsi(bytes)) + "\""; }

uint32_t Le(const std::string& bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i) v |= uint32_t(uint8_t(bytes[i])) << (8 * i);
    return v;
}

// A stored printer-data value in the form of its item's value kind.
std::string ItemText(const VdlxStoredItem& item, const std::string& bytes) {
    if (item.secret) return SecretText(bytes);
    uint32_t v = Le(bytes);
    switch (item.kind) {
        case kVdlxItemAnsi: return AnsiText(bytes);
        case kVdlxItemSigned:
            return std::to_string(item.length == 1 ? int8_t(v) : item.length == 2 ? int16_t(v) : int32_t(v));
        case kVdlxItemBit: return v ? "1" : "0";
        default: return std::to_string(v);
    }
}

bool Read(HANDLE printer, const char16_t* name, std::string* bytes) {
    std::u16string n = name;
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, n.data(), &type, nullptr, 0, &needed) == ERROR_FILE_NOT_FOUND) return false;
    bytes->assign(needed, '\0');
    return GetPrinterDataW(printer, n.data(), &type, reinterpret_cast<BYTE*>(bytes->data()), needed, &needed) ==
           ERROR_SUCCESS;
}

void Line(const std::string& key, const std::string& item, const std::string& value) {
    printf("    %-24s %-34s %s\n", key.c_str(), item.c_str(), value.c_str());
}

std::string ItemName(const VdlxStoredItem& item) {
    return (item.key ? std::string(item.key) : std::string("item")) + " (" + std::to_string(item.id) + ")";
}

// Values of the printer data that hold more than one item, or none.
struct Whole {
    const char16_t* name;
    const char* what;
};
constexpr Whole kWholeValues[] = {
    {u"qdmLockInfo", "lock bits 10386-10417"},  {u"qdmLock000InfoBit", "lock bits 10418-10425"},
    {u"qdmLock001InfoBit", "lock bits 10426-10433"}, {u"DeviceFontNum", "device fonts"},
    {u"OptionFontNum", "option fonts"},          {u"FontTableNum", "font substitutions"},
    {u"BidiFlag", "bidirectional flag"},         {u"BidiFunc", "bidirectional trays"},
    {u"PresetRefresh", "server presets adopted"},
};

// The item of a key of the settings INI: the item kept under that key, else the item
// of that name.
const VdlxStoredItem* ItemByIniKey(std::u16string_view key) {
    for (const VdlxStoredItem& t : kVdlxStoredItems)
        if (t.storage == 2 && t.valueName && std::u16string_view(t.valueName) == key) return &t;
    for (const VdlxStoredItem& t : kVdlxStoredItems)
        if (t.key && Utf8(key) == t.key) return &t;
    return nullptr;
}

// The printer's settings INI as the settings module of its driver folder names it
// to outside programs (ExcGetIniFileName); "" when the module or the name is not there.
std::u16string SettingsIniPath(const std::u16string& printerName) {
    HMODULE module = nullptr;
    if (!LoadSettingsModule(Utf8(printerName), &module).empty()) return u"";
    decltype(&ExcGetIniFileName) getIniFileName = nullptr;
    std::string path, name;
    if (AnsiPrinterName(Utf8(printerName), &name).empty() && BindExport(module, &getIniFileName, "ExcGetIniFileName")) {
        LONG length = 0;
        getIniFileName(name.c_str(), 0, nullptr, &length);
        if (length > 0) {
            path.assign(size_t(length), '\0');
            if (getIniFileName(name.c_str(), length, path.data(), &length) != 0) path.clear();
        }
    }
    FreeLibrary(module);
    return FromAnsi(path);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> PrinterItemValues(HANDLE printer) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const VdlxStoredItem& t : kVdlxStoredItems) {
        std::string bytes;
        if (t.storage != 1 || !t.valueName || !t.printerBlock) continue;
        values.emplace_back(ItemName(t), Read(printer, t.valueName, &bytes) ? ItemText(t, bytes) : std::string());
    }
    return values;
}

std::string SecretValueText(std::u16string_view valueName, const std::string& bytes) {
    std::u16string name(valueName);
    for (const VdlxStoredItem& t : kVdlxStoredItems)
        if (t.storage == 1 && t.valueName && t.secret && lstrcmpiW(t.valueName, name.c_str()) == 0)
            return SecretText(bytes);
    return "";
}

void PrintSettings(HANDLE printer, const std::u16string& printerName) {
    printf("settings:\n  printer data\n");
    bool any = false;
    for (const VdlxStoredItem& t : kVdlxStoredItems) {
        std::string bytes;
        if (t.storage != 1 || !t.valueName || !t.printerBlock || !Read(printer, t.valueName, &bytes)) continue;
        Line(Utf8(t.valueName), ItemName(t), ItemText(t, bytes));
        any = true;
    }
    for (const Whole& w : kWholeValues) {
        std::string bytes;
        if (!Read(printer, w.name, &bytes)) continue;
        char hex[16];
        snprintf(hex, sizeof hex, "0x%0*x", int(bytes.size() * 2 > 8 ? 8 : bytes.size() * 2), Le(bytes));
        Line(Utf8(w.name), w.what, bytes.size() <= 4 ? hex : std::to_string(bytes.size()) + " bytes");
        any = true;
    }
    if (!any) printf("    (none)\n");

    std::u16string path = SettingsIniPath(printerName);
    if (path.empty()) {
        printf("  settings INI (no settings folder)\n");
        return;
    }
    std::u16string section = printerName;
    for (char16_t& c : section) {
        if (c == u'[' || c == u']') c = u',';
    }
    printf("  %s [%s]\n", Utf8(path).c_str(), Utf8(section).c_str());
    std::vector<WCHAR> keys(32768);
    DWORD n = GetPrivateProfileStringW(section.c_str(), nullptr, u"", keys.data(), DWORD(keys.size()), path.c_str());
    if (n == 0) printf("    (none)\n");
    for (LPCWSTR key = keys.data(); *key && key < keys.data() + n; key += std::u16string_view(key).size() + 1) {
        WCHAR value[1100] = {};
        GetPrivateProfileStringW(section.c_str(), key, u"", value, 1100, path.c_str());
        const VdlxStoredItem* item = ItemByIniKey(key);
        std::string shown = Utf8(value);
        if (item && item->secret) shown = value[0] ? "(set)" : "(empty)";
        Line(Utf8(key), item ? ItemName(*item) : std::string(), shown);
    }
}

}  // namespace host
