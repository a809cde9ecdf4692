// The system modules that drivers load by name, built into the platform:
// "userenv.dll" (user profile folder), "shell32.dll" (known folders) and
// "ole32.dll" (the task allocator that frees what shell32 hands out).
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/internal.h"
#include "platform/kernel/module_internal.h"
#include "platform/advapi/security_internal.h"
#include "platform/testing.h"

namespace {

HRESULT FromWin32(DWORD err) { return err == 0 ? S_OK : HRESULT(0x80070000u | (err & 0xFFFF)); }

// The profile folder of a user: "<system drive>:\Users\<user>".
std::u16string ProfileFolder(const std::u16string& user) {
    std::u16string windows = plat::SharedProfile()->windowsDir;
    std::u16string drive = windows.size() >= 2 && windows[1] == u':' ? windows.substr(0, 2) : u"C:";
    return drive + u"\\Users\\" + user;
}

// A user's profile folders exist on any installed machine: make them appear
// under the root the first time someone asks for them.
void EnsureFolder(const std::u16string& win) {
    std::string host;
    DWORD err = 0;
    if (!plat::MapPathByName(win, &host, &err)) return;
    for (size_t i = 1; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '/') {
            std::string part = host.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return;
        }
    }
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

BOOL UserenvGetUserProfileDirectory(HANDLE token, LPWSTR dir, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD err = 0;
    auto t = plat::TokenForHandle(token, TOKEN_QUERY, &err);
    if (!t) {
        SetLastError(err);
        return FALSE;
    }
    std::u16string path = ProfileFolder(t->user);
    DWORD need = DWORD(path.size() + 1);
    if (!dir || *size < need) {
        *size = need;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    EnsureFolder(path);
    std::memcpy(dir, path.c_str(), need * sizeof(WCHAR));
    *size = need;
    return TRUE;
}

HRESULT Shell32GetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* out) {
    (void)flags;  // the folders below always exist, so KF_FLAG_CREATE changes nothing
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    std::u16string user;
    if (!token) {
        auto t = plat::ThreadTokenData();
        user = t ? t->user : plat::SharedProfile()->user;
    } else if (token == INVALID_HANDLE_VALUE) {
        user = u"Default";  // the default user's profile
    } else {
        DWORD err = 0;
        auto t = plat::TokenForHandle(token, TOKEN_QUERY, &err);
        if (!t) return FromWin32(err);
        user = t->user;
    }
    std::u16string base = ProfileFolder(user);
    std::u16string path;
    if (SameGuid(id, FOLDERID_Profile))
        path = base;
    else if (SameGuid(id, FOLDERID_LocalAppData))
        path = base + u"\\AppData\\Local";
    else if (SameGuid(id, FOLDERID_LocalAppDataLow))
        path = base + u"\\AppData\\LocalLow";
    else if (SameGuid(id, FOLDERID_RoamingAppData))
        path = base + u"\\AppData\\Roaming";
    else if (SameGuid(id, FOLDERID_ProgramData))
        path = base.substr(0, 2) + u"\\ProgramData";
    else
        return E_INVALIDARG;
    EnsureFolder(path);
    auto* mem = static_cast<PWSTR>(CoTaskMemAlloc((path.size() + 1) * sizeof(WCHAR)));
    if (!mem) return E_OUTOFMEMORY;
    std::memcpy(mem, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    *out = mem;
    return S_OK;
}

// SHGetFolderPathW for the folders the driver asks for (CSIDL_PERSONAL, the user's
// documents); the path goes into a buffer of MAX_PATH characters.
HRESULT Shell32GetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path) {
    (void)owner;
    (void)flags;  // SHGFP_TYPE_CURRENT and SHGFP_TYPE_DEFAULT name the same folder here
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    std::u16string user;
    if (!token) {
        auto t = plat::ThreadTokenData();
        user = t ? t->user : plat::SharedProfile()->user;
    } else {
        DWORD err = 0;
        auto t = plat::TokenForHandle(token, TOKEN_QUERY, &err);
        if (!t) return FromWin32(err);
        user = t->user;
    }
    // The folder exists on any installed machine, so CSIDL_FLAG_CREATE changes nothing.
    if ((folder & ~CSIDL_FLAG_CREATE) != CSIDL_PERSONAL) return E_INVALIDARG;
    std::u16string full = ProfileFolder(user) + u"\\Documents";
    if (full.size() >= MAX_PATH) return FromWin32(ERROR_FILENAME_EXCED_RANGE);
    EnsureFolder(full);
    std::memcpy(path, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
    return S_OK;
}

template <class F>
void* Address(F* fn) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace

namespace plat {

namespace {

std::mutex g_missingMutex;
std::vector<std::u16string>& Missing() {
    static auto* v = new std::vector<std::u16string>;
    return *v;
}

const bool g_missingReset = [] {
    OnRootChange([] {
        std::lock_guard<std::mutex> lock(g_missingMutex);
        Missing().clear();
    });
    return true;
}();

}  // namespace

const BuiltinModule* FindBuiltinModule(std::u16string_view fileName) {
    {
        std::lock_guard<std::mutex> lock(g_missingMutex);
        for (auto& m : Missing())
            if (EqualNoCase(m, fileName)) return nullptr;
    }
    static const auto* modules = new std::vector<BuiltinModule>{
        {u"userenv.dll", {{"GetUserProfileDirectoryW", 0, Address(&UserenvGetUserProfileDirectory)}}},
        {u"shell32.dll",
         {{"SHGetKnownFolderPath", 0, Address(&Shell32GetKnownFolderPath)},
          {"SHGetFolderPathW", 0, Address(&Shell32GetFolderPath)}}},
        {u"ole32.dll", {{"CoTaskMemFree", 0, Address(&CoTaskMemFree)}, {"CoTaskMemAlloc", 0, Address(&CoTaskMemAlloc)}}},
    };
    static const auto* windowing = new std::vector<BuiltinModule>(WindowSystemModules());
    for (auto& m : *windowing)
        if (EqualNoCase(m.fileName, fileName)) return &m;
    for (auto& m : *modules)
        if (EqualNoCase(m.fileName, fileName)) return &m;
    return nullptr;
}

}  // namespace plat

namespace plattest {

PLATTEST void SetSystemModuleMissing(const std::u16string& name, bool missing) {
    std::lock_guard<std::mutex> lock(plat::g_missingMutex);
    auto& v = plat::Missing();
    v.erase(std::remove_if(v.begin(), v.end(), [&](const std::u16string& m) { return plat::EqualNoCase(m, name); }),
            v.end());
    if (missing) v.push_back(name);
}

}  // namespace plattest
