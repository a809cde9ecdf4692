// Registry and printer-data reads that the settings folders rely on.
#include "common/system/system_internal.h"

BOOL CmnRegReadHklm(LPCWSTR keyPath, LPCWSTR valueName, void* buffer, DWORD bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return FALSE;
    DWORD size = bytes;
    LSTATUS status = RegQueryValueExW(key, valueName, nullptr, nullptr, static_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

BOOL CmnRegReadDrvValue(LPCWSTR valueName, void* buffer, DWORD bytes) {
    return CmnRegReadHklm(u"SOFTWARE\\QUARN\\VdlxDrv", valueName, buffer, bytes);
}

BOOL CmnGetPrinterData(HANDLE printer, void* buffer, DWORD bytes, LPCWSTR valueName) {
    if (!buffer || bytes == 0 || !valueName) return FALSE;
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), bytes,
                           &needed) == ERROR_SUCCESS;
}

namespace {

constexpr std::u16string_view kSystemRootVariable = u"%SYSTEMROOT%";
constexpr std::u16string_view kUserProfile = u"%USERPROFILE%";

bool IsFolder(LPCWSTR path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An absolute folder: a drive path (letter, colon, backslash) or a share
// ("\\server\share", both names given); no wildcards. The device namespaces
// ("\\.\", "\\?\") are no shares.
bool IsAbsoluteFolder(std::u16string_view path) {
    if (path.find_first_of(u"*?") != std::u16string_view::npos) return false;
    if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') {
        char16_t drive = path[0];
        return (drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z');
    }
    if (path.size() < 5 || path[0] != u'\\' || path[1] != u'\\') return false;
    size_t serverEnd = path.find(u'\\', 2);
    if (serverEnd == std::u16string_view::npos || serverEnd == 2 || path.substr(2, serverEnd - 2) == u".") return false;
    std::u16string_view share = path.substr(serverEnd + 1);
    share = share.substr(0, share.find(u'\\'));
    return !share.empty() && share != u"." && share != u"..";
}

}  // namespace

// The value comes from the printer's server and is outside input: only a folder
// below the Windows folder, the user's own settings folder or an existing folder on a
// drive or a share is taken. Relative paths and wildcards are refused.
int CmnGetPrinterDataFolder(HANDLE printer, LPCWSTR valueName, LPWSTR dst, DWORD capacity) {
    WCHAR value[CMN_PATH_CCH + 1] = {};
    if (!CmnGetPrinterData(printer, value, CMN_PATH_CCH * sizeof(WCHAR), valueName) || !value[0]) return 0;
    std::u16string_view text = cmn::View(value);
    WCHAR folder[CMN_PATH_CCH];
    if (cmn::StartsWithNoCase(value, kSystemRootVariable)) {
        cmn::Path windows = cmn::WindowsDir();
        std::u16string_view rest = text.substr(kSystemRootVariable.size());
        if (windows.Empty() || !cmn::PathWriter(folder, CMN_PATH_CCH).Add(windows.View()).Add(rest).Finish()) return 0;
        std::u16string_view joined = cmn::View(folder);
        if (joined.size() + 47 >= CMN_PATH_CCH || !IsAbsoluteFolder(joined) || !IsFolder(folder)) return 0;
    } else if (cmn::StartsWithNoCase(value, kUserProfile)) {
        WCHAR user[CMN_PATH_CCH] = {};
        DWORD n = CmnGetUserSettingsFolder(user, CMN_PATH_CCH);
        if (n == 0) return -1;
        if (n + 41 >= CMN_PATH_CCH) return 0;
        cmn::CopyFits(dst, capacity, std::u16string_view(user, n));
        return 1;
    } else {
        if (text.size() + 47 >= CMN_PATH_CCH || !IsAbsoluteFolder(text) || !IsFolder(value)) return 0;
        cmn::CopyFits(folder, CMN_PATH_CCH, text);
    }
    // The checks above leave room for the separator and the folder name.
    std::u16string_view base = cmn::View(folder);
    WCHAR settings[CMN_PATH_CCH];
    cmn::PathWriter writer(settings, CMN_PATH_CCH);
    if (writer.Add(base).Add(base.back() != u'\\' ? u"\\_vdlx" : u"_vdlx").Finish()) {
        CmnNoteDriverFolder(cmn::View(settings));
        cmn::CopyFits(dst, capacity, cmn::View(settings));
    }
    return 1;
}
