// Stand-in for the print-notification module "Quelt.dll" of the system folder.
//
// The module tells which job notifications a printer's device can send and which the
// user has chosen. Here both come from the registry that the installer of the
// notification service fills:
//   HKLM "SOFTWARE\QUARN\PrintNotification", a REG_DWORD named by the printer: the
//        capability bits (bit 0 job complete, bit 1 job error);
//   HKCU "SOFTWARE\QUARN\PrintNotification" "NotifyFlags" (REG_DWORD): the user's
//        choice, the same bits.
// Both calls answer 0 on success or a Windows error code.
#include "platform/win32.h"

#define QUELTAPI extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kKey[] = "SOFTWARE\\QUARN\\PrintNotification";

DWORD ReadDword(HKEY root, LPCSTR valueName, DWORD* out) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExA(root, kKey, 0, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS) return DWORD(status);
    DWORD type = 0, value = 0, size = sizeof value;
    status = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return DWORD(status);
    if (type != REG_DWORD || size != sizeof value) return ERROR_INVALID_DATA;
    *out = value;
    return ERROR_SUCCESS;
}

}  // namespace

// The capability bits of the printer's device; ERROR_INVALID_PRINTER_NAME for a
// printer that the service does not know.
QUELTAPI DWORD WINAPI TolGetPrintNotificationCapability(LPCSTR printerName, DWORD* capabilities) {
    if (!printerName || !printerName[0] || !capabilities) return ERROR_INVALID_PARAMETER;
    *capabilities = 0;
    DWORD status = ReadDword(HKEY_LOCAL_MACHINE, printerName, capabilities);
    return status == ERROR_FILE_NOT_FOUND ? DWORD(ERROR_INVALID_PRINTER_NAME) : status;
}

// The notifications the user has chosen.
QUELTAPI DWORD WINAPI TolGetPrintNotificationValue(DWORD* values) {
    if (!values) return ERROR_INVALID_PARAMETER;
    *values = 0;
    return ReadDword(HKEY_CURRENT_USER, "NotifyFlags", values);
}
