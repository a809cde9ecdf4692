// The exports that describe the library itself: its version and profile, the
// language of its texts, and its bitmaps.
#include <cctype>
#include <cstring>

#include "statusdata/nol_internal.h"

namespace {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A global-heap block released on every path.
class GlobalBlock {
public:
    explicit GlobalBlock(SIZE_T size) : p_(GlobalAlloc(GMEM_FIXED, size)) {}
    ~GlobalBlock() {
        if (p_) GlobalFree(p_);
    }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    void* get() const { return p_; }

private:
    void* p_;
};

// The last error of a failed system call; never 0, so a failure is never success.
DWORD LastErrorOr(DWORD fallback) {
    DWORD e = GetLastError();
    return e ? e : fallback;
}

}  // namespace

NOLAPI BOOL NolGetDllVersion(DllVersionRecord* record) noexcept {
    if (!record || record->size < sizeof(DllVersionRecord)) return Fail(ERROR_INVALID_PARAMETER);
    std::memset(reinterpret_cast<BYTE*>(record) + 4, 0, sizeof(DllVersionRecord) - 4);

    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nol::ModuleHandle(), path, MAX_PATH);
    if (n == 0) return Fail(LastErrorOr(ERROR_MOD_NOT_FOUND));
    if (n >= MAX_PATH) return Fail(ERROR_INSUFFICIENT_BUFFER);
    DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    if (size == 0) return Fail(LastErrorOr(ERROR_RESOURCE_TYPE_NOT_FOUND));
    GlobalBlock block(size);
    if (!block.get()) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // A resource that cannot be read is a failure, not version 0.
    if (!GetFileVersionInfoW(path, 0, size, block.get())) return Fail(LastErrorOr(ERROR_RESOURCE_DATA_NOT_FOUND));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.get(), u"\\", reinterpret_cast<LPVOID*>(&fixed), &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
        return Fail(LastErrorOr(ERROR_RESOURCE_TYPE_NOT_FOUND));

    const DWORD parts[4] = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                            HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    DWORD version = 0;
    for (DWORD part : parts) version = (version << 8) | part;
    record->fileVersion = version;
    record->queryInterface = 0x02000000;
    record->statusInterface = 0x03000000;
    SetLastError(NO_ERROR);
    return TRUE;
}

NOLAPI BOOL NolGetPeripheralProfile(DWORD functionType, PeripheralProfile* profile, DWORD* size) noexcept {
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    if (*size < sizeof(PeripheralProfile)) {
        *size = sizeof(PeripheralProfile);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (!nol::IsFunctionType(functionType) || !profile) return Fail(ERROR_INVALID_PARAMETER);
    const DWORD function = functionType & 0xFFFF;
    profile->profileVersion = 0x00020000;
    profile->profileCount = 1;
    profile->functionCaps = function == NOL_FUNC_DEVICE ? 64 : 3;
    profile->printerCaps = function == NOL_FUNC_PRINTER ? 2 : 0;
    *size = sizeof(PeripheralProfile);
    SetLastError(NO_ERROR);
    return TRUE;
}

NOLAPI BOOL NolSetLocale(LPCSTR code) noexcept {
    if (!code) return Fail(ERROR_INVALID_PARAMETER);
    // At most 9 characters take part; the codes are ASCII, so ASCII upper-casing
    // decides a match as the locale's rules would.
    char upper[16] = {};
    for (size_t i = 0; i < 9 && code[i]; ++i) upper[i] = char(std::toupper(static_cast<unsigned char>(code[i])));
    for (const nol::LanguageRow& row : nol::kLanguages) {
        if (std::strcmp(row.code, upper) != 0) continue;
        nol::SetModuleLanguage(MAKELANGID(row.primary, row.sublanguage));
        SetLastError(NO_ERROR);
        return TRUE;
    }
    return Fail(NOL_ERROR_LANGUAGE);
}

NOLAPI HBITMAP NolLoadBitmap(LPCSTR name) noexcept {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP bitmap = LoadBitmapA(nol::ModuleHandle(), name);
    if (bitmap) SetLastError(NO_ERROR);  // a failure keeps the loader's code
    return bitmap;
}

NOLAPI BOOL NolDisposeBitmapInfo(BitmapInfo* info) noexcept {
    if (!info || info->marker != 200) return Fail(ERROR_INVALID_PARAMETER);
    if (info->records) GlobalFree(info->records);
    GlobalFree(info);
    SetLastError(NO_ERROR);
    return TRUE;
}
