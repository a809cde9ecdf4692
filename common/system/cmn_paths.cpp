// Path builders into the Windows, system, driver and settings folders, and the
// expansion of the path markers that INI files and printer data may hold. Paths
// are built in fixed storage or straight into the caller's buffer: nothing here
// allocates.
#include "common/settings/settings.h"
#include "common/system/system_internal.h"

namespace cmn {

namespace {

// Gets a folder by letting the query write straight into the Path's own text. Both Windows calls
// return the length without the terminator on success, 0 on failure, and the needed size when the
// buffer is too small. So n >= CMN_PATH_CCH is a failure too, and either way the caller gets an
// empty text.
Path FolderFrom(UINT (*query)(LPWSTR, UINT)) {
    Path folder;
    UINT n = query(folder.text, CMN_PATH_CCH);
    if (n == 0 || n >= CMN_PATH_CCH) {
        folder.text[0] = 0;
        return folder;
    }
    folder.length = n;
    return folder;
}

// These plain functions give FolderFrom one pointer type to call through; the Windows functions
// are declared WINAPI, which on 32-bit x86 is not the default calling convention.
UINT WindowsQuery(LPWSTR buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); }
UINT SystemQuery(LPWSTR buffer, UINT size) { return GetSystemDirectoryW(buffer, size); }

}  // namespace

Path WindowsDir() { return FolderFrom(WindowsQuery); }
Path SystemDir() { return FolderFrom(SystemQuery); }

// Cuts the file name off the driver's path and keeps the last backslash: "C:\d\drv.dll" becomes
// "C:\d\". Callers therefore append a name without a separator. The result stays empty when the
// driver info cannot be had or its path has no backslash.
Path DriverFolderOf(HANDLE printer) {
    Path folder;
    auto* info = static_cast<DRIVER_INFO_3W*>(StgGetPrinterDriverInfo(printer, 3));
    if (!info) return folder;
    std::u16string_view path = View(info->pDriverPath);
    size_t slash = path.rfind(u'\\');
    // The view points into info, so the folder must be copied out before StgFree.
    if (slash != std::u16string_view::npos) folder.Assign(path.substr(0, slash + 1));
    StgFree(info);
    return folder;
}

HANDLE PrinterOf(SettingsContext* ctx) { return ctx ? ctx->printer : nullptr; }

}  // namespace cmn

namespace {

// folder + "\" + name into dst, with the checks every builder shares.
LPWSTR JoinInto(LPWSTR dst, DWORD capacity, std::u16string_view folder, LPCWSTR name) {
    // Without this test an unknown folder would leave a path made of the name alone; an empty dst
    // tells the caller that nothing was built.
    if (folder.empty()) {
        cmn::Clear(dst, capacity);
        return dst;
    }
    cmn::PathWriter(dst, capacity).Join(folder, cmn::View(name)).Finish();
    return dst;
}

// Guards the builders: when it holds they return dst as it came, without writing even a
// terminator.
bool Untouchable(LPWSTR dst, DWORD capacity, LPCWSTR name) { return !dst || !name || capacity == 0; }

}  // namespace

LPWSTR CmnBuildSettingsPath(LPWSTR dst, DWORD capacity, LPCWSTR name, SettingsContext* ctx) {
    if (Untouchable(dst, capacity, name)) return dst;
    WCHAR folder[CMN_PATH_CCH] = {};
    DWORD n = CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx);
    return JoinInto(dst, capacity, std::u16string_view(folder, n), name);
}

LPWSTR CmnBuildWindowsPath(LPWSTR dst, DWORD capacity, LPCWSTR name) {
    if (Untouchable(dst, capacity, name)) return dst;
    // The temporary Path lives until the whole call has returned, so its view stays valid inside
    // JoinInto. Keeping only the view in a variable would leave it dangling.
    return JoinInto(dst, capacity, cmn::WindowsDir().View(), name);
}

LPWSTR CmnBuildSystemPath(LPWSTR dst, DWORD capacity, LPCWSTR name) {
    if (Untouchable(dst, capacity, name)) return dst;
    return JoinInto(dst, capacity, cmn::SystemDir().View(), name);
}

LPWSTR CmnBuildDriverPath(LPWSTR dst, DWORD capacity, LPCWSTR name, HANDLE printer) {
    if (Untouchable(dst, capacity, name)) return dst;
    cmn::Path folder = cmn::DriverFolderOf(printer);
    // A folder that could not be read leaves dst as it was, whereas one that is too long empties
    // it. A caller that must tell failure from success has to clear dst first, as IntoDriverFolder
    // does.
    if (folder.Empty()) {
        if (folder.tooLong) cmn::Clear(dst, capacity);
        return dst;
    }
    cmn::PathWriter(dst, capacity).Add(folder.View()).Add(cmn::View(name)).Finish();
    return dst;
}

LPWSTR CmnBuildSystemRelativePath(LPWSTR dst, DWORD capacity, LPCWSTR path) {
    if (Untouchable(dst, capacity, path)) return dst;
    int groups = 0;
    LPCWSTR rest = path;
    // Counts and strips the leading groups: "..\..\a.ini" gives groups 2 and rest "a.ini". The
    // tests run left to right, so a short string stops at its terminator. A "..\" further inside
    // the path is not counted.
    while (rest[0] == u'.' && rest[1] == u'.' && rest[2] == u'\\') {
        ++groups;
        rest += 3;
    }
    cmn::Path system = cmn::SystemDir();
    // The whole system folder must fit in dst, even when the climb would shorten it.
    if (system.Empty() || system.length >= capacity) {
        cmn::Clear(dst, capacity);
        return dst;
    }
    // Each group climbs one folder: walk back over that many backslashes.
    DWORD cut = system.length;
    // With "C:\Windows\System32" (length 19), one group stops at the backslash at index 10 and
    // keeps "C:\Windows"; two stop at index 2 and keep "C:". With no groups the loop does not run
    // and cut stays at the full length.
    for (DWORD i = system.length; groups > 0 && i-- > 0;) {
        if (system.text[i] == u'\\' && --groups == 0) cut = i;
    }
    // More groups than the folder has backslashes, three in that example, is a failure and not a
    // stop at the root.
    if (groups != 0) {
        cmn::Clear(dst, capacity);
        return dst;
    }
    cmn::PathWriter(dst, capacity).Join(system.View().substr(0, cut), cmn::View(rest)).Finish();
    return dst;
}

LPWSTR CmnBuildSystemRootPath(LPWSTR dst, DWORD capacity, LPCWSTR rest) { return CmnBuildWindowsPath(dst, capacity, rest); }

LPWSTR CmnBuildSystemDrivePath(LPWSTR dst, DWORD capacity, LPCWSTR rest) {
    if (Untouchable(dst, capacity, rest)) return dst;
    cmn::Path system = cmn::SystemDir();
    // The drive root is the first three characters of the system folder, such as "C:\", so a
    // shorter folder cannot supply it.
    if (system.length < 3 || system.length >= capacity) {
        cmn::Clear(dst, capacity);
        return dst;
    }
    cmn::PathWriter(dst, capacity).Add(system.View().substr(0, 3)).Add(cmn::View(rest)).Finish();
    return dst;
}

namespace {

constexpr std::u16string_view kWindir = u"%windir%";
constexpr std::u16string_view kSysdir = u"%sysdir%";
constexpr std::u16string_view kSystemDrive = u"%SYSTEMDRIVE%";
constexpr std::u16string_view kSystemRoot = u"%SYSTEMROOT%";

// The driver folder + name into path. Unlike the bare builder, a driver folder that
// cannot be read fails the expansion rather than leaving the marker text in place.
void IntoDriverFolder(LPWSTR path, DWORD capacity, LPCWSTR name, SettingsContext* ctx) {
    // CmnBuildDriverPath may leave its target alone, so the clearing is what makes Expanded report
    // that failure. For the same reason name must not point into path.
    cmn::Clear(path, capacity);
    CmnBuildDriverPath(path, capacity, name, cmn::PrinterOf(ctx));
}

// The builders return dst and no status, so an empty string is the one sign of failure the
// expanders can test.
BOOL Expanded(LPWSTR path) { return path[0] ? TRUE : FALSE; }

}  // namespace

// The path is rebuilt in place, so the text behind a marker is read from a copy.
BOOL CmnExpandPath(LPWSTR path, DWORD capacity, int mode, SettingsContext* ctx) {
    if (!path || capacity == 0) return FALSE;
    // A second character of ':' counts as a drive path and is left as it is. Testing path[0] first
    // keeps an empty string from being read past its terminator.
    if (path[0] && path[1] == u':') return TRUE;
    cmn::Path whole;
    if (!whole.Assign(cmn::View(path))) return FALSE;
    // Mode 1 on NT 5 or later redirects the markers: %windir% then means the driver folder and
    // %sysdir% the settings folder. Otherwise they mean the Windows and system folders.
    bool driverFolders = mode == 1 && CmnIsNt5OrLater();
    if (cmn::StartsWithNoCase(path, kWindir)) {
        LPCWSTR rest = whole.text + kWindir.size();
        if (driverFolders) {
            IntoDriverFolder(path, capacity, rest, ctx);
        } else {
            CmnBuildWindowsPath(path, capacity, rest);
        }
    } else if (cmn::StartsWithNoCase(path, kSysdir)) {
        LPCWSTR rest = whole.text + kSysdir.size();
        if (driverFolders) {
            CmnBuildSettingsPath(path, capacity, rest, ctx);
        } else {
            CmnBuildSystemPath(path, capacity, rest);
        }
    } else if (cmn::StartsWithNoCase(path, u"..\\")) {
        // The groups are passed on unstripped because the builder counts them itself. This case
        // starts from the system folder whatever the mode.
        CmnBuildSystemRelativePath(path, capacity, whole.text);
    } else {
        // ".\" and bare names both name a file of the driver (or system) folder.
        LPCWSTR name = cmn::StartsWithNoCase(path, u".\\") ? whole.text + 2 : whole.text;
        if (driverFolders) {
            IntoDriverFolder(path, capacity, name, ctx);
        } else {
            CmnBuildSystemPath(path, capacity, name);
        }
    }
    return Expanded(path);
}

// FALSE may also mean that the expansion worked but the name is not that of a data file; path has
// then already been rewritten.
BOOL CmnExpandFilePath(LPWSTR path, DWORD capacity, SettingsContext* ctx) {
    if (!CmnExpandPath(path, capacity, 1, ctx)) return FALSE;
    return CmnIsDataFileName(path) ? TRUE : FALSE;
}

BOOL CmnExpandSystemPath(LPWSTR path, DWORD capacity, SettingsContext*) {
    if (!path || capacity == 0) return FALSE;
    if (path[0] && path[1] == u':') return TRUE;
    bool drive = cmn::StartsWithNoCase(path, kSystemDrive);
    bool root = !drive && cmn::StartsWithNoCase(path, kSystemRoot);
    // Unlike CmnExpandPath, a path with neither marker is refused here and left unchanged.
    if (!drive && !root) return FALSE;
    cmn::Path whole;
    // The builders overwrite path, so rest has to point into this copy. Once one of them has
    // failed, path is empty and its former text is gone.
    if (!whole.Assign(cmn::View(path))) return FALSE;
    LPCWSTR rest = whole.text + (drive ? kSystemDrive.size() : kSystemRoot.size());
    if (drive) {
        CmnBuildSystemDrivePath(path, capacity, rest);
    } else {
        CmnBuildSystemRootPath(path, capacity, rest);
    }
    return Expanded(path);
}

// Answers TRUE for every name and context; neither argument is looked at.
BOOL CmnIsCompanionFileUsable(LPCWSTR, SettingsContext*) { return TRUE; }
