// The printer's own values that set-up keeps: printer data of the printer, the
// driver's registry values under HKLM, the driver information's file names and the
// Windows folder.
#include "ui/setup/inst_services.h"

#include <string_view>

#include "data/item_ids.h"

namespace {

constexpr LPCWSTR kDriverKey = u"SOFTWARE\\QUARN\\VdlxDrv";
constexpr LPCWSTR kCustomSetupKey = u"Software\\QUARN\\VdlxDrvCustomSetup";
constexpr DWORD kCustomSetupBytes = 520;
constexpr DWORD kPathChars = 260;

// PRINTER_INFO_2 of a printer, freed on every path.
class PrinterInfo2 {
public:
    explicit PrinterInfo2(HANDLE printer) : info_(static_cast<PRINTER_INFO_2W*>(CmnAllocPrinterInfo(printer, 2))) {}
    ~PrinterInfo2() {
        if (info_) GlobalFree(info_);
    }
    PrinterInfo2(const PrinterInfo2&) = delete;
    PrinterInfo2& operator=(const PrinterInfo2&) = delete;
    const PRINTER_INFO_2W* get() const { return info_; }

private:
    PRINTER_INFO_2W* info_;
};

std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

}  // namespace

int InstGetHelpFileName(LPWSTR buffer, DWORD size, HANDLE printer) {
    return CmnGetPrinterData(printer, buffer, size, u"HelpFileName") ? 1 : 0;
}

int InstGetDriverInfoFileName(LPWSTR buffer, DWORD size, SettingsContext* ctx) {
    if (!buffer || size == 0 || !ctx) return 0;
    auto* info = static_cast<DRIVER_INFO_3W*>(StgGetPrinterDriverInfo(ctx->printer, 3));
    if (!info) return 0;
    std::u16string_view path = View(info->pHelpFile);
    size_t slash = path.rfind(u'\\');
    int done = 0;
    if (slash != std::u16string_view::npos) {
        std::u16string_view name = path.substr(slash + 1);
        if (!name.empty() && name.size() < size) {
            name.copy(buffer, name.size());
            buffer[name.size()] = 0;
            done = 1;
        }
    }
    StgFree(info);
    return done;
}

int InstGetWindowsFolder(LPWSTR buffer, UINT size) {
    GetSystemWindowsDirectoryW(buffer, size);
    return 1;
}

int InstIsExplorerHost(void) {
    WCHAR expected[kPathChars];
    WCHAR running[kPathChars];
    UINT length = GetSystemWindowsDirectoryW(expected, kPathChars);
    if (length == 0 || length >= kPathChars) return 0;
    std::u16string_view name = length && expected[length - 1] == u'\\' ? u"explorer.exe" : u"\\explorer.exe";
    if (length + name.size() >= kPathChars) return 0;
    name.copy(expected + length, name.size());
    expected[length + name.size()] = 0;
    DWORD got = GetModuleFileNameW(nullptr, running, kPathChars);
    if (got == 0 || got >= kPathChars) return 0;
    return lstrcmpiW(running, expected) == 0 ? 1 : 0;
}

int InstHasPrinterDevmode(HANDLE printer) {
    PrinterInfo2 info(printer);
    return info.get() && info.get()->pDevMode ? 1 : 0;
}

int InstWritePermission(HANDLE printer, const void* data, DWORD size) {
    return CmnSetPrinterDataTyped(printer, data, size, REG_DWORD, u"Permission") ? 1 : 0;
}

int InstWritePrinterName(HANDLE printer) {
    PrinterInfo2 info(printer);
    if (!info.get() || !info.get()->pPrinterName) return 0;
    std::u16string_view name = info.get()->pPrinterName;
    DWORD bytes = DWORD((name.size() + 1) * sizeof(WCHAR));
    return CmnSetPrinterDataTyped(printer, name.data(), bytes, REG_SZ, u"VDLXPrinterName") ? 1 : 0;
}

int InstWriteDrvRegistryValue(LPCWSTR valueName, LPCWSTR data, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    LSTATUS status = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int InstIsSaveDeviceSetup(SettingsContext*) {
    BYTE value[kCustomSetupBytes] = {};
    if (!CmnRegReadHklm(kCustomSetupKey, u"SaveDeviceSetup", value, sizeof value)) return 0;
    return value[0] == 1 && value[1] == 0 ? 1 : 0;
}

int InstReadLockInfoBits(HANDLE printer, BYTE* out, WORD itemId) {
    LPCWSTR name = itemId == QDV_qdmLock000InfoBitDefault  ? u"qdmLock000InfoBit"
                  : itemId == QDV_qdmLock001InfoBitColor ? u"qdmLock001InfoBit" : nullptr;
    if (!name || !out) return 0;
    return CmnGetPrinterData(printer, out, 1, name) ? 1 : 0;
}
