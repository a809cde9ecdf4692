// SEAM (temporary): the settings helpers the compiler needs before they land on
// main: CmnMapFileForRead (with UnmapViewOfFile to release its view) and
// CmnAnsiToWide. Each function here becomes a one-line call of the real one when
// those land; nothing else in the compiler changes.
#include <cstring>

#include "common/modeldata/mdl_internal.h"

BOOL MdlMapFile(LPCWSTR path, const BYTE** view, DWORD* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) {
        CloseHandle(file);
        return FALSE;
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (!mapping) return FALSE;
    void* base = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    if (!base) return FALSE;
    *view = static_cast<const BYTE*>(base);
    *size = low;
    return TRUE;
}

void MdlUnmapFile(const BYTE* view, DWORD) {
    if (view) UnmapViewOfFile(view);
}

LPWSTR MdlAnsiToWide(LPWSTR out, LPCSTR text, int length) {
    if (length < 1) length = int(std::strlen(text)) + 1;
    ULONG written = 0;
    RtlMultiByteToUnicodeN(out, ULONG(length) * sizeof(WCHAR), &written, text, ULONG(std::strlen(text) + 1));
    out[length - 1] = 0;
    return out;
}
