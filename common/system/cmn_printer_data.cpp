// Registry switches of installed companions and of the user, typed printer-data
// writes, and the printer's stored DEVMODE.
#include <cstring>

#include "common/settings/settings.h"
#include "common/system/system_internal.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kGlobalBitSettingsEnabled = 1;

// A 4-byte value of a key read with query access only; false when either is missing.
bool ReadDword(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, DWORD* value) {
    *value = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    DWORD size = sizeof *value;
    LSTATUS status = RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace

BOOL CmnIsZavudoziRozInstalled(int kind, SettingsContext*) {
    LPCWSTR key = nullptr;
    LPCWSTR value = nullptr;
    switch (kind) {
        case 2:
            key = u"Software\\QUARN\\ZavudoziRoz\\RuvAvorud";
            value = u"INSTALL_COUNT";
            break;
        case 8:
            key = u"Software\\QUARN\\ZavudoziRoz\\Preview";
            value = u"VERSION";
            break;
        default:
            return FALSE;
    }
    DWORD number = 0;
    return CmnRegReadHklm(key, value, &number, sizeof number) && number != 0;
}

BOOL CmnReadDriverSettingsEnabled(DWORD* out) {
    DWORD value = 0;
    bool read = ReadDword(HKEY_CURRENT_USER, u"SOFTWARE\\QUARN\\DRIVER\\SETTINGS", u"Enabled", &value);
    if (out) *out = !read ? 0 : value == 1 ? 2 : value == 0 ? 1 : 0;
    return read ? TRUE : FALSE;
}

void CmnLoadDriverSettingsEnabled(SettingsContext* ctx) {
    if (!StgIsGlobalFeatureOn(kGlobalBitSettingsEnabled)) return;
    DWORD enabled = 0;
    if (!CmnReadDriverSettingsEnabled(&enabled)) enabled = 0;
    StgSetItemValue(ctx, QDV_wdmSpecial2, enabled);
}

BOOL CmnSetPrinterDataBinary(HANDLE printer, const void* data, DWORD bytes, LPCWSTR valueName) {
    return CmnSetPrinterDataTyped(printer, data, bytes, REG_BINARY, valueName);
}

BOOL CmnSetPrinterDataTyped(HANDLE printer, const void* data, DWORD bytes, DWORD type, LPCWSTR valueName) {
    if (!valueName) return FALSE;
    return SetPrinterDataW(printer, const_cast<LPWSTR>(valueName), type,
                           static_cast<LPBYTE>(const_cast<void*>(data)), bytes) == ERROR_SUCCESS;
}

BOOL CmnGetHelpFileName(LPWSTR buffer, DWORD bytes, SettingsContext* ctx) {
    if (!buffer || bytes == 0) return FALSE;
    return CmnGetPrinterData(cmn::PrinterOf(ctx), buffer, bytes, u"HelpFileName");
}

void* CmnAllocPrinterInfo(HANDLE printer, DWORD level) { return StgGetPrinterInfo(printer, level); }

// A stored DEVMODE of 220 public bytes has dmSpecVersion 0x401, so only the
// sizes need testing. The spooler's block is read only within its own size.
BOOL CmnCopyStoredDevmode(SettingsContext* ctx) {
    BYTE* target = DmGetContextDevmode(ctx);
    if (!target) return FALSE;
    auto* info = static_cast<PRINTER_INFO_2W*>(StgGetPrinterInfo(ctx->printer, 2));
    if (!info) return FALSE;
    BOOL copied = FALSE;
    auto* block = reinterpret_cast<const BYTE*>(info);
    auto* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
    SIZE_T size = GlobalSize(info);
    if (dm && dm >= block && SIZE_T(dm - block) <= size && size - SIZE_T(dm - block) >= DmGetDevmodeSize() &&
        info->pDevMode->dmSize == DmGetPublicSize() && info->pDevMode->dmDriverExtra == DmGetPrivateSize()) {
        std::memcpy(target, dm, DmGetDevmodeSize());
        // The block offsets are facts of this layout, not settings: a stored header
        // never moves the item blocks.
        DmWriteBlockOffsets(target);
        copied = TRUE;
    }
    StgFree(info);
    return copied;
}

BOOL CmnLoadPrinterDevmode(SettingsContext* ctx, BOOL* copied) {
    const BOOL taken = CmnCopyStoredDevmode(ctx);
    if (copied) *copied = taken;
    return taken && DmIsPrivateSameSize(DmGetContextDevmode(ctx), 0);
}
