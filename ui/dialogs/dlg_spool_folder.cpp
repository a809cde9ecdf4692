// The folder for intermediate files ("SpoolDirectory"): what dialog 4015 starts in and
// how its choice is stored for all printers or for this printer.
#include "common/system/system.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_files_internal.h"
#include "ui/setup/inst_batch.h"
#include "ui/setup/inst_printer_data.h"

namespace {

constexpr WCHAR kSpoolValue[] = u"SpoolDirectory";
constexpr DWORD kValueBytes = DLG_FILE_CCH * sizeof(WCHAR);  // 2,050
constexpr WCHAR kEmpty[] = u"";

bool IsFolder(LPCWSTR path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// The "\temp" part stays only when that folder exists: "C:\Windows" becomes "C:\Windows\temp", or
// is cut back to its 10 characters. The buffer must hold MAX_PATH characters.
void DlgGetTempFolder(LPWSTR folder) {
    folder[0] = 0;
    InstGetWindowsFolder(folder, MAX_PATH);
    int length = lstrlenW(folder);
    if (length + 5 >= MAX_PATH) return;
    lstrcatW(folder, u"\\temp");
    if (!IsFolder(folder)) folder[length] = 0;
}

void DlgPrepareFolderChoice(SettingsContext* ctx, FileDialogBlock* block) {
    StgSetItemValue(ctx, QDV_wdmSpoolDirectoryAll, 0);
    WCHAR value[DLG_FILE_CCH] = {};
    // One character less than the buffer is offered, so the zero-filled array still ends in a null
    // when the stored text brings none.
    if (!CmnRegReadDrvValue(kSpoolValue, value, kValueBytes - sizeof(WCHAR))) {
        value[0] = 0;
        InstWriteDrvRegistryValue(kSpoolValue, kEmpty, sizeof(WCHAR));
    }
    // A value for all printers wins and sets the item to 1; this printer's own value is read only
    // when the shared one is empty.
    if (value[0]) {
        StgSetItemValue(ctx, QDV_wdmSpoolDirectoryAll, 1);
    } else if (!CmnGetPrinterData(ctx->printer, value, kValueBytes - sizeof(WCHAR), kSpoolValue)) {
        value[0] = 0;
        CmnSetPrinterDataTyped(ctx->printer, kEmpty, sizeof(WCHAR), REG_SZ, kSpoolValue);
    }
    // With nothing stored the dialog starts in the temporary folder; a stored path that cannot be
    // reached gives the Windows folder itself.
    if (!value[0]) {
        DlgGetTempFolder(value);
    } else if (GetFileAttributesW(value) == INVALID_FILE_ATTRIBUTES) {
        InstGetWindowsFolder(value, MAX_PATH);
    }
    lstrcpynW(block->folder, value, DLG_FILE_CCH);
    block->file[0] = 0;
    block->filter[0] = block->filter[1] = 0;
    block->ofn.lpstrDefExt = nullptr;
    block->ofn.lpstrCustomFilter = nullptr;
    block->ofn.nFilterIndex = 0;
}

DWORD DlgWriteSpoolFolder(SettingsContext* ctx, LPCWSTR folder, int allPrinters) {
    if (!ctx || !folder) return ERROR_INVALID_PARAMETER;
    // An empty folder skips these checks, since it is stored as it is and read back as the
    // temporary folder.
    if (folder[0]) {
        if (lstrlenW(folder) >= MAX_PATH || !IsFolder(folder)) return ERROR_PATH_NOT_FOUND;
        if (!InstIsUsableSpoolFolder(folder)) return ERROR_CANT_RESOLVE_FILENAME;
    }
    if (allPrinters && !CmnIsAdministrator()) return ERROR_ACCESS_DENIED;
    // The Windows temporary folder is what an empty value means.
    WCHAR temp[MAX_PATH + 8] = {};
    InstGetWindowsFolder(temp, MAX_PATH);
    if (lstrlenW(temp) + 5 < MAX_PATH) lstrcatW(temp, u"\\temp");
    LPCWSTR value = lstrcmpiW(folder, temp) == 0 ? kEmpty : folder;
    DWORD bytes = DWORD(lstrlenW(value) + 1) * sizeof(WCHAR);
    if (allPrinters) return InstWriteDrvRegistryValue(kSpoolValue, value, bytes) ? 0 : ERROR_ACCESS_DENIED;
    // Cleared first, so that an older error of this thread is not returned when the call fails
    // without setting one.
    SetLastError(0);
    if (CmnSetPrinterDataTyped(ctx->printer, value, bytes, REG_SZ, kSpoolValue)) return 0;
    DWORD error = GetLastError();
    return error ? error : ERROR_ACCESS_DENIED;
}
