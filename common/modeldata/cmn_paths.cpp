// Path builders into the Windows, system, driver and settings folders, and the
// expansion of the path markers that INI files and printer data may hold.
#include "common/modeldata/modeldata_internal.h"
#include "common/settings/settings.h"

namespace cmn {

namespace {

std::u16string FolderFrom(UINT (*query)(LPWSTR, UINT)) {
    WCHAR buffer[CMN_PATH_CCH] = {};
    UINT n = query(buffer, CMN_PATH_CCH);
    if (n == 0 || n >= CMN_PATH_CCH) return std::u16string();
    return std::u16string(buffer, n);
}

UINT WindowsQuery(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }
UINT SystemQuery(LPWSTR buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }

}  // namespace

std::u16string WindowsDir() { return FolderFrom(WindowsQuery); }
std::u16string SystemDir() { return FolderFrom(SystemQuery); }

std::u16string DriverFolderOf(HANDLE printer) {
    auto* info = static_cast<DRIVER_INFO_3W*>(StgGetPrinterDriverInfo(printer, 3));
    if (!info) return std::u16string();
    std::u16string path = info->pDriverPath ? std::u16string(info->pDriverPath) : std::u16string();
    StgFree(info);
    size_t slash = path.rfind(u'\\');
    if (slash == std::u16string::npos) return std::u16string();
    return path.substr(0, slash + 1);
}

HANDLE PrinterOf(SettingsContext* ctx) { return ctx ? ctx->printer : nullptr; }

}  // namespace cmn

namespace {

// folder + "\" + name into dst, with the checks every builder shares.
LPWSTR JoinInto(LPWSTR dst, DWORD capacity, const std::u16string& folder, LPCWSTR name) {
    if (folder.empty() || folder.size() >= capacity) {
        cmn::Clear(dst, capacity);
        return dst;
    }
    std::u16string path = folder + u'\\' + name;
    cmn::CopyFits(dst, capacity, path);
    return dst;
}

bool Untouchable(LPWSTR dst, DWORD capacity, LPCWSTR name) { return !dst || !name || capacity == 0; }

}  // namespace

LPWSTR CmnBuildSettingsPath(LPWSTR dst, DWORD capacity, LPCWSTR name, SettingsContext* ctx) {
    if (Untouchable(dst, capacity, name)) return dst;
    WCHAR folder[CMN_PATH_CCH] = {};
    DWORD n = CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx);
    return JoinInto(dst, capacity, std::u16string(folder, n), name);
}

LPWSTR CmnBuildWindowsPath(LPWSTR dst, DWORD capacity, LPCWSTR name) {
    if (Untouchable(dst, capacity, name)) return dst;
    return JoinInto(dst, capacity, cmn::WindowsDir(), name);
}

LPWSTR CmnBuildSystemPath(LPWSTR dst, DWORD capacity, LPCWSTR name) {
    if (Untouchable(dst, capacity, name)) return dst;
    return JoinInto(dst, capacity, cmn::SystemDir(), name);
}

LPWSTR CmnBuildDriverPath(LPWSTR dst, DWORD capacity, LPCWSTR name, HANDLE printer) {
    if (Untouchable(dst, capacity, name)) return dst;
    std::u16string folder = cmn::DriverFolderOf(printer);
    if (folder.empty()) return dst;
    cmn::CopyFits(dst, capacity, folder + name);
    return dst;
}

LPWSTR CmnBuildSystemRelativePath(LPWSTR dst, DWORD capacity, LPCWSTR path) {
    if (Untouchable(dst, capacity, path)) return dst;
    int groups = 0;
    LPCWSTR rest = path;
    while (rest[0] == u'.' && rest[1] == u'.' && rest[2] == u'\\') {
        ++groups;
        rest += 3;
    }
    std::u16string system = cmn::SystemDir();
    if (system.empty() || system.size() >= capacity) {
        cmn::Clear(dst, capacity);
        return dst;
    }
    // Each group climbs one folder: walk back over that many backslashes.
    size_t cut = system.size();
    for (size_t i = system.size(); groups > 0 && i-- > 0;) {
        if (system[i] == u'\\' && --groups == 0) cut = i;
    }
    if (groups != 0) {
        cmn::Clear(dst, capacity);
        return dst;
    }
    std::u16string out = system.substr(0, cut) + u'\\' + rest;
    cmn::CopyFits(dst, capacity, out);
    return dst;
}

LPWSTR CmnBuildSystemRootPath(LPWSTR dst, DWORD capacity, LPCWSTR rest) { return CmnBuildWindowsPath(dst, capacity, rest); }

LPWSTR CmnBuildSystemDrivePath(LPWSTR dst, DWORD capacity, LPCWSTR rest) {
    if (Untouchable(dst, capacity, rest)) return dst;
    std::u16string system = cmn::SystemDir();
    if (system.size() < 3 || system.size() >= capacity) {
        cmn::Clear(dst, capacity);
        return dst;
    }
    cmn::CopyFits(dst, capacity, system.substr(0, 3) + rest);
    return dst;
}

namespace {

constexpr std::u16string_view kWindir = u"%windir%";
constexpr std::u16string_view kSysdir = u"%sysdir%";
constexpr std::u16string_view kSystemDrive = u"%SYSTEMDRIVE%";
constexpr std::u16string_view kSystemRoot = u"%SYSTEMROOT%";

// The driver folder + name into path. Unlike the bare builder, a driver folder that
// cannot be read fails the expansion rather than leaving the marker text in place.
void IntoDriverFolder(LPWSTR path, DWORD capacity, const std::u16string& name, SettingsContext* ctx) {
    cmn::Clear(path, capacity);
    CmnBuildDriverPath(path, capacity, name.c_str(), cmn::PrinterOf(ctx));
}

BOOL Expanded(LPWSTR path) { return path[0] ? TRUE : FALSE; }

}  // namespace

BOOL CmnExpandPath(LPWSTR path, DWORD capacity, int mode, SettingsContext* ctx) {
    if (!path || capacity == 0) return FALSE;
    if (path[0] && path[1] == u':') return TRUE;
    int length = cmn::Len(path);
    if (length >= CMN_PATH_CCH) return FALSE;
    bool driverFolders = mode == 1 && CmnIsNt5OrLater();
    std::u16string whole(path, size_t(length));
    if (cmn::StartsWithNoCase(path, kWindir)) {
        std::u16string rest = whole.substr(kWindir.size());
        if (driverFolders) {
            IntoDriverFolder(path, capacity, rest, ctx);
        } else {
            CmnBuildWindowsPath(path, capacity, rest.c_str());
        }
    } else if (cmn::StartsWithNoCase(path, kSysdir)) {
        std::u16string rest = whole.substr(kSysdir.size());
        if (driverFolders) {
            CmnBuildSettingsPath(path, capacity, rest.c_str(), ctx);
        } else {
            CmnBuildSystemPath(path, capacity, rest.c_str());
        }
    } else if (cmn::StartsWithNoCase(path, u"..\\")) {
        CmnBuildSystemRelativePath(path, capacity, whole.c_str());
    } else {
        // ".\" and bare names both name a file of the driver (or system) folder.
        std::u16string name = cmn::StartsWithNoCase(path, u".\\") ? whole.substr(2) : whole;
        if (driverFolders) {
            IntoDriverFolder(path, capacity, name, ctx);
        } else {
            CmnBuildSystemPath(path, capacity, name.c_str());
        }
    }
    return Expanded(path);
}

BOOL CmnExpandFilePath(LPWSTR path, DWORD capacity, SettingsContext* ctx) {
    if (!CmnExpandPath(path, capacity, 1, ctx)) return FALSE;
    return CmnIsDataFileName(path) ? TRUE : FALSE;
}

BOOL CmnExpandSystemPath(LPWSTR path, DWORD capacity, SettingsContext*) {
    if (!path || capacity == 0) return FALSE;
    if (path[0] && path[1] == u':') return TRUE;
    bool drive = cmn::StartsWithNoCase(path, kSystemDrive);
    bool root = !drive && cmn::StartsWithNoCase(path, kSystemRoot);
    if (!drive && !root) return FALSE;
    int length = cmn::Len(path);
    if (length >= CMN_PATH_CCH) return FALSE;
    std::u16string rest(path + (drive ? kSystemDrive.size() : kSystemRoot.size()));
    if (drive) {
        CmnBuildSystemDrivePath(path, capacity, rest.c_str());
    } else {
        CmnBuildSystemRootPath(path, capacity, rest.c_str());
    }
    return Expanded(path);
}

BOOL CmnIsCompanionFileUsable(LPCWSTR, SettingsContext*) { return TRUE; }
