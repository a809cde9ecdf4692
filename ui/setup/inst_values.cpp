// The printer's own values that set-up keeps: printer data of the printer, the
// driver's registry values under HKLM, the driver information's file names and the
// Windows folder.

#include <string_view>

#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/setup/inst_printer_data.h"

namespace {

// Copies names and flags between a printer's driver information, the model's record and INI,
// printer data and HKLM. Names flow one way: a helper takes a text from PRINTER_INFO_2,
// DRIVER_INFO_3 or the model data, cuts a path to its file name where needed, and stores it as
// REG_SZ. Buffer sizes of the name readers count characters, while sizes handed to the writers
// count bytes, with TextBytes converting between them. The functions keep no state between calls;
// the two item functions change a descriptor's iniKey only while they run.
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
    // A copy would hold the same block, and the second destructor would free it again.
    PrinterInfo2(const PrinterInfo2&) = delete;
    PrinterInfo2& operator=(const PrinterInfo2&) = delete;
    const PRINTER_INFO_2W* get() const { return info_; }

private:
    PRINTER_INFO_2W* info_;
};

std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

constexpr LPCWSTR kPrintLogKey = u"Software\\QUARN\\PrintLog";
constexpr DWORD kLogFolderBytes = 520;
constexpr DWORD kStandardLogSize = 64;
constexpr DWORD kFileNameChars = 260;
constexpr DWORD kExtensionNameChars = 26;

// The bytes of a text, with or without its terminator.
DWORD TextBytes(LPCWSTR text, bool terminator) {
    // With the terminator "abc" gives (3 + 1) * 2 = 8 bytes, without it 6. A null text counts as
    // empty: 2 or 0.
    return DWORD((View(text).size() + (terminator ? 1 : 0)) * sizeof(WCHAR));
}

// The file-name part (after the last "\\") of one path of the printer's driver
// information into buffer; 0 when it cannot be read, has no "\\" or does not fit.
int DriverFilePart(LPWSTR buffer, DWORD size, SettingsContext* ctx, LPWSTR DRIVER_INFO_3W::*field) {
    // The member pointer chooses which path of DRIVER_INFO_3 is cut, so one body serves the help,
    // render and UI module getters. On every failure the buffer is left as it was, so callers must
    // test the result before using it.
    if (!buffer || size == 0 || !ctx) return 0;
    auto* info = static_cast<DRIVER_INFO_3W*>(StgGetPrinterDriverInfo(ctx->printer, 3));
    if (!info) return 0;
    std::u16string_view path = View(info->*field);
    size_t slash = path.rfind(u'\\');
    int done = 0;
    if (slash != std::u16string_view::npos) {
        std::u16string_view name = path.substr(slash + 1);
        // The strict comparison keeps one character for the terminator: a size of 260 takes names
        // of up to 259 characters. A path that ends in "\\" has an empty name and fails.
        if (!name.empty() && name.size() < size) {
            name.copy(buffer, name.size());
            buffer[name.size()] = 0;
            done = 1;
        }
    }
    // The view points into this block, so the name has to be copied out before it is freed.
    StgFree(info);
    return done;
}

// A name of the printer's PRINTER_INFO_2 written as a REG_SZ printer-data value with
// its terminator. 1 on success.
int WriteInfoName(HANDLE printer, LPWSTR PRINTER_INFO_2W::*field, LPCWSTR valueName) {
    // The holder must live until the write is done, because the name points into its block.
    PrinterInfo2 info(printer);
    if (!info.get() || !(info.get()->*field)) return 0;
    LPCWSTR name = info.get()->*field;
    return CmnSetPrinterDataTyped(printer, name, TextBytes(name, true), REG_SZ, valueName) ? 1 : 0;
}

// "VDLXPrinterName" is read into 522 bytes.
constexpr DWORD kPrinterNameChars = 261;

// The descriptor's value name replaced by the alternate name of its name record for
// the holder's lifetime; not ok without a descriptor or an alternate name.
class AltNamed {
public:
    explicit AltNamed(ItemDescriptor* item) : item_(item) {
        if (!item_ || !item_->nameRef || !item_->nameRef->keyName || !item_->nameRef->keyName[0]) {
            // Clearing the pointer makes ok() false and also keeps the destructor from putting
            // back a name that was never saved.
            item_ = nullptr;
            return;
        }
        saved_ = item_->iniKey;
        item_->iniKey = item_->nameRef->keyName;
    }
    // Puts the usual value name back on every way out, so the descriptor must outlive this holder.
    ~AltNamed() {
        if (item_) item_->iniKey = saved_;
    }
    AltNamed(const AltNamed&) = delete;
    AltNamed& operator=(const AltNamed&) = delete;
    bool ok() const { return item_ != nullptr; }

private:
    ItemDescriptor* item_;
    LPCWSTR saved_ = nullptr;
};

}  // namespace

int InstGetHelpFileName(LPWSTR buffer, DWORD size, HANDLE printer) {
    return CmnGetPrinterData(printer, buffer, size, u"HelpFileName") ? 1 : 0;
}

int InstGetDriverInfoFileName(LPWSTR buffer, DWORD size, SettingsContext* ctx) {
    return DriverFilePart(buffer, size, ctx, &DRIVER_INFO_3W::pHelpFile);
}

int InstGetRenderModuleFileName(LPWSTR buffer, DWORD size, SettingsContext* ctx) {
    return DriverFilePart(buffer, size, ctx, &DRIVER_INFO_3W::pDriverPath);
}

int InstGetUiModuleFileName(LPWSTR buffer, DWORD size, SettingsContext* ctx) {
    return DriverFilePart(buffer, size, ctx, &DRIVER_INFO_3W::pConfigFile);
}

int InstWriteRenderModuleName(SettingsContext* ctx) {
    WCHAR name[kFileNameChars];
    if (!ctx || !InstGetRenderModuleFileName(name, kFileNameChars, ctx)) return 0;
    return InstSetPrinterDataString(ctx->printer, name, TextBytes(name, true), u"DriverGRFileName");
}

int InstWriteHelpFileName(SettingsContext* ctx) {
    WCHAR name[kFileNameChars];
    if (!ctx || !InstGetDriverInfoFileName(name, kFileNameChars, ctx)) return 0;
    return InstSetPrinterDataString(ctx->printer, name, TextBytes(name, true), u"HelpFileName");
}

int InstWriteExtensionModuleName(SettingsContext* ctx) {
    // Without a model INI path the zeroed buffer still gives an empty text, stored as 2 bytes of
    // terminator.
    if (!ctx) return 0;
    WCHAR name[kExtensionNameChars] = {};
    LPCWSTR modelIni = CmnGetModelIniPath(ctx);
    if (modelIni && modelIni[0])
        CmnIniGetString(u"DriversFileName", u"DriverEDFileName", u"", name, kExtensionNameChars, modelIni);
    // The empty text is written too: the value is always there.
    return CmnSetPrinterDataTyped(ctx->printer, name, TextBytes(name, true), REG_SZ, u"DriverEDFileName") ? 1 : 0;
}

int InstWriteDriverFileNames(HANDLE printer, SettingsContext* ctx) {
    if (!ctx) return 0;
    int done = 1;
    // The two names of the model record go without their terminator.
    const ModelRecord* record = ctx->modelRecord;
    // A name the record does not have is skipped and does not count as a failure. A failed write
    // clears the result but does not stop the later writes. These two names go to the printer
    // passed in, whereas the render and extension module names go to ctx->printer.
    if (record && record->resourceModule && record->resourceModule[0] &&
        !InstSetPrinterDataString(printer, record->resourceModule, TextBytes(record->resourceModule, false),
                                  u"SPLUserModePrinterDriver"))
        done = 0;
    if (record && record->driverIni && record->driverIni[0] &&
        !InstSetPrinterDataString(printer, record->driverIni, TextBytes(record->driverIni, false),
                                  u"DriverIniFileName"))
        done = 0;
    // These two do not count.
    InstWriteRenderModuleName(ctx);
    InstWriteExtensionModuleName(ctx);
    return done;
}

int InstSetPrinterDataString(HANDLE printer, LPCWSTR data, DWORD size, LPCWSTR valueName) {
    if (!printer || !data || !size || !valueName) return 0;
    return CmnSetPrinterDataTyped(printer, data, size, REG_SZ, valueName) ? 1 : 0;
}

int InstWriteLogSettings(int writeFileName, SettingsContext* ctx) {
    // Runs before the context is checked, so the log folder and size are set up even when no file
    // name is wanted or the context is null.
    InstEnsureLogRegistry(ctx);
    if (!writeFileName) return 1;
    // The 4 extra characters leave room for the new ending: a 259-character name ending in "." has
    // its cut at 259, and "log" with its terminator then fills indexes 259 to 262.
    WCHAR name[kFileNameChars + 4];
    if (!ctx || !InstGetRenderModuleFileName(name, kFileNameChars, ctx)) return 0;
    // Cut after the last "."; a name without one is dropped whole.
    DWORD cut = 0;
    // The last "." wins: "abc.dll" gives cut 4 and becomes "abc.log", "a.b.dll" becomes "a.b.log",
    // and "abc" becomes just "log".
    for (DWORD i = 0; name[i]; ++i)
        if (name[i] == u'.') cut = i + 1;
    for (char16_t c : std::u16string_view(u"log")) name[cut++] = c;
    name[cut] = 0;
    return InstSetPrinterDataString(ctx->printer, name, TextBytes(name, true), u"LogFileName");
}

int InstEnsureLogRegistry(SettingsContext*) {
    BYTE folder[kLogFolderBytes] = {};
    // A folder that is already stored stays untouched; only a missing value or one whose first
    // character is zero gets the standard folder. Both bytes are tested because they form one
    // UTF-16 character.
    if (!CmnRegReadHklm(kPrintLogKey, u"LogFileDirectory", folder, sizeof folder - 2) || (!folder[0] && !folder[1])) {
        WCHAR text[kPathChars];
        UINT n = GetSystemWindowsDirectoryW(text, kPathChars);
        std::u16string_view rest = u"\\temp\\PrintLog";
        // For "C:\\Windows" n is 10 and the rest 14 characters, so the text ends at index 24. When
        // the folder does not fit, GetSystemWindowsDirectoryW returns the size it needs, which
        // this test turns away too.
        if (n > 0 && n + rest.size() < kPathChars) {
            rest.copy(text + n, rest.size());
            text[n + rest.size()] = 0;
            InstWriteHklmValue(kPrintLogKey, u"LogFileDirectory", text, TextBytes(text, true), REG_SZ);
        }
    }
    BYTE size[kLogFolderBytes];
    // Only the value's presence matters here; what was read is not looked at, so an existing size
    // is kept.
    if (!CmnRegReadHklm(kPrintLogKey, u"MaxLogFileSize", size, sizeof size)) {
        DWORD standard = kStandardLogSize;
        InstWriteHklmValue(kPrintLogKey, u"MaxLogFileSize", &standard, sizeof standard, REG_DWORD);
    }
    return 1;
}

int InstWriteHklmValue(LPCWSTR keyPath, LPCWSTR valueName, const void* data, DWORD size, DWORD type) {
    HKEY key = nullptr;
    // Creates the key when it is missing and opens it otherwise. The size is in bytes and, for
    // REG_SZ, has to include the terminator. An account without write access to the key gets 0.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    LSTATUS status = RegSetValueExW(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

int InstGetWindowsFolder(LPWSTR buffer, UINT size) {
    // The system call gives the shared Windows folder even in a terminal server session, where
    // GetWindowsDirectoryW may give a folder of the user's own. The size is in characters.
    GetSystemWindowsDirectoryW(buffer, size);
    return 1;
}

int InstIsExplorerHost(void) {
    WCHAR expected[kPathChars];
    WCHAR running[kPathChars];
    UINT length = GetSystemWindowsDirectoryW(expected, kPathChars);
    if (length == 0 || length >= kPathChars) return 0;
    // A Windows folder at a drive root, such as "C:\\", already ends in a backslash, so a second
    // one would spoil the comparison.
    std::u16string_view name = length && expected[length - 1] == u'\\' ? u"explorer.exe" : u"\\explorer.exe";
    if (length + name.size() >= kPathChars) return 0;
    name.copy(expected + length, name.size());
    expected[length + name.size()] = 0;
    // A null module means the program file of the running process, not the library this code is
    // in. A result that fills the buffer was cut short and cannot be compared.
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
    return WriteInfoName(printer, &PRINTER_INFO_2W::pPrinterName, u"VDLXPrinterName");
}

int InstWriteDriverName(HANDLE printer) { return WriteInfoName(printer, &PRINTER_INFO_2W::pDriverName, u"DriverName"); }

int InstReadPrinterName(HANDLE printer, LPWSTR buffer, SettingsContext* ctx) {
    // A null buffer selects the settings state's printerName. A caller's own buffer has no size
    // passed along, so it must hold 261 characters: up to 260 of the name and the terminator.
    if (!buffer) {
        if (!ctx || !ctx->state) return 0;
        buffer = ctx->state->printerName;
    }
    // A stored name that fills the whole buffer without its terminator is no name.
    WCHAR name[kPrinterNameChars + 1] = {};
    // The read is limited to 522 bytes, that is indexes 0 to 260, and the zeroed index 261 keeps
    // the text terminated. A 260-character name leaves index 260 zero and passes; a longer one is
    // refused rather than cut.
    if (!CmnGetPrinterData(printer, name, kPrinterNameChars * sizeof(WCHAR), u"VDLXPrinterName") ||
        name[kPrinterNameChars - 1] != 0)
        return 0;
    View(name).copy(buffer, kPrinterNameChars);
    buffer[View(name).size()] = 0;
    return 1;
}

int InstIsPrinterOptionItem(const ItemDescriptor* item) { return PrsIsPrinterOptionItem(item) ? 1 : 0; }

int InstReadItemByAltName(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item) {
    // The item is read while iniKey holds the alternate name; the holder restores it after the
    // result has been worked out.
    AltNamed named(item);
    if (!named.ok()) return 0;
    return PrsReadPrinterDataItem(printer, ctx, item, 0, nullptr) ? 1 : 0;
}

int InstWriteItemByAltName(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item) {
    AltNamed named(item);
    if (!named.ok()) return 0;
    return PrsWritePrinterDataItem(printer, ctx, item) ? 1 : 0;
}

int InstWriteDrvRegistryValue(LPCWSTR valueName, LPCWSTR data, DWORD size) {
    return InstWriteHklmValue(kDriverKey, valueName, data, size, REG_SZ);
}

int InstIsSaveDeviceSetup(SettingsContext*) {
    BYTE value[kCustomSetupBytes] = {};
    if (!CmnRegReadHklm(kCustomSetupKey, u"SaveDeviceSetup", value, sizeof value)) return 0;
    // Tests the first two bytes as a little-endian 16-bit 1, so a REG_DWORD of 1 (01 00 00 00)
    // counts while the text "1" (31 00) does not. A missing value means no.
    return value[0] == 1 && value[1] == 0 ? 1 : 0;
}

int InstReadLockInfoBits(HANDLE printer, BYTE* out, WORD itemId) {
    // Only these two item ids have a value name; any other id returns 0 and leaves the output byte
    // alone.
    LPCWSTR name = itemId == QDV_qdmLock000InfoBitDefault  ? u"qdmLock000InfoBit"
                  : itemId == QDV_qdmLock001InfoBitColor ? u"qdmLock001InfoBit" : nullptr;
    if (!name || !out) return 0;
    return CmnGetPrinterData(printer, out, 1, name) ? 1 : 0;
}
