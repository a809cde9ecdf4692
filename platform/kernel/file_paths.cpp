// Folders of the system and of the process, full path names and module file names.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/kernel/file_internal.h"

namespace {

// A fresh root starts in the root folder of drive C.
[[maybe_unused]] const bool kCwdHook = (plat::OnRootChange([] { plat::SetCurrentDirectoryPath(u"C:\\"); }), true);

// The two-call rule of the folder queries: the length without the terminator when
// the text fits, else the size needed with the terminator (nothing is copied).
DWORD CopyOut(std::u16string_view s, LPWSTR buffer, DWORD size) {
    if (!buffer || size <= s.size()) return DWORD(s.size() + 1);
    std::memcpy(buffer, s.data(), s.size() * sizeof(WCHAR));
    buffer[s.size()] = 0;
    return DWORD(s.size());
}

// The folder without its trailing separators (a drive's root keeps its own); a view
// of the text given, so that the folder queries need no memory.
std::u16string_view WithoutTrailingSeparator(std::u16string_view s) {
    bool driveRoot = s.size() == 3 && s[1] == u':';
    while (!driveRoot && s.size() > 1 && s.back() == u'\\') s.remove_suffix(1);
    return s;
}

// Makes a host folder and the missing folders above it, within the root.
void MakeHostDirs(const std::string& host) {
    std::string root = plat::RootDir();
    for (size_t i = root.size() + 1; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '/') mkdir(host.substr(0, i).c_str(), 0777);
    }
}

}  // namespace


PLATAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size) try {
    return CopyOut(WithoutTrailingSeparator(plat::SharedProfile()->windowsDir), buffer, size);
} PLAT_GUARD(0)

PLATAPI UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) try {
    return CopyOut(WithoutTrailingSeparator(plat::SharedProfile()->windowsDir), buffer, size);
} PLAT_GUARD(0)

PLATAPI UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size) try {
    return CopyOut(WithoutTrailingSeparator(plat::SharedProfile()->systemDir), buffer, size);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) try {
    std::u16string windows(WithoutTrailingSeparator(plat::SharedProfile()->windowsDir));
    if (windows.back() != u'\\') windows += u'\\';
    std::u16string temp = windows + u"Temp\\";
    std::string host;
    DWORD err = 0;
    if (plat::MapPathByName(temp, &host, &err)) MakeHostDirs(host);
    return CopyOut(temp, buffer, size);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart) try {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string full = plat::CanonicalPath(name);
    if (full.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    // The drive letter keeps the case it was given in.
    if (name[0] && name[1] == u':' && full.size() >= 2 && full[1] == u':') full[0] = name[0];
    DWORD n = CopyOut(full, buffer, size);
    if (n == full.size() && filePart) {
        // The file part starts behind the last separator; a name ending in one has none.
        size_t sep = full.rfind(u'\\');
        *filePart = sep + 1 < full.size() ? buffer + sep + 1 : nullptr;
    }
    return n;
} PLAT_GUARD(0)

namespace {

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// The length of the part of a path that names no entry of a folder: a drive
// ("C:", "C:\\"), a share ("\\\\server\\share\\"), a leading separator, and the
// "\\\\?\\" forms before them.
size_t VolumePartOf(std::u16string_view p) {
    size_t at = 0;
    if (p.substr(0, 8) == u"\\\\?\\UNC\\") {
        at = 8;
    } else if (p.substr(0, 4) == u"\\\\?\\") {
        at = 4;
    } else if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
        at = 2;
    }
    if (at == 2 || at == 8) {
        // Server and share.
        for (int names = 0; names < 2 && at < p.size(); ++names) {
            while (at < p.size() && !IsSep(p[at])) ++at;
            while (at < p.size() && IsSep(p[at])) ++at;
        }
        return at;
    }
    if (p.size() >= at + 2 && p[at + 1] == u':') at += 2;
    while (at < p.size() && IsSep(p[at])) ++at;
    return at;
}

// An existing path with each name of a folder entry in its short form (toShort)
// or its long form; the rest stays as given: 8.3 names in the short form, names
// that are not short aliases in the long form, separators, "." and "..". Answers
// 0 or the error.
DWORD ConvertNames(std::u16string_view given, bool toShort, std::u16string* out) {
    plat::FileTarget t;
    std::u16string whole(given);
    if (!plat::ResolveTarget(whole.c_str(), &t)) return GetLastError();
    if (!t.exists) return t.missingError;
    size_t at = VolumePartOf(given);
    *out = std::u16string(given.substr(0, at));
    while (at < given.size()) {
        size_t end = at;
        while (end < given.size() && !IsSep(given[end])) ++end;
        std::u16string_view name = given.substr(at, end - at);
        std::u16string sofar = *out + std::u16string(name);
        std::string host;
        DWORD err = 0;
        if (name == u"." || name == u"..") {
            *out += name;
        } else if (!plat::MapPathByName(sofar, &host, &err)) {
            return err;
        } else {
            size_t slash = host.rfind('/');
            std::string dir = host.substr(0, slash), entry = host.substr(slash + 1);
            if (toShort)
                *out += plat::IsShortName(name) ? std::u16string(name) : plat::ShortNameOf(dir, entry);
            else
                *out += plat::EqualNoCase(plat::FromUtf8(entry), name) ? std::u16string(name) : plat::FromUtf8(entry);
        }
        at = end;
        while (at < given.size() && IsSep(given[at])) *out += given[at++];
    }
    return 0;
}

DWORD ConvertPath(LPCWSTR in, LPWSTR buffer, DWORD size, bool toShort) {
    if (!in) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string converted;
    if (DWORD err = ConvertNames(in, toShort, &converted)) {
        SetLastError(err);
        return 0;
    }
    // The text is taken first: the output may be the input's own buffer.
    return CopyOut(converted, buffer, size);
}

}  // namespace

PLATAPI DWORD WINAPI GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size) try {
    return ConvertPath(longPath, shortPath, size, true);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD size) try {
    return ConvertPath(shortPath, longPath, size, false);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) try {
    return CopyOut(plat::CurrentDirectory(), buffer, size);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI SetCurrentDirectoryW(LPCWSTR name) try {
    plat::FileTarget t;
    if (!plat::ResolveTarget(name, &t)) return FALSE;
    if (!t.exists) {
        SetLastError(t.missingError);
        return FALSE;
    }
    if (!t.isDir()) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    plat::SetCurrentDirectoryPath(WithoutTrailingSeparator(t.win));
    return TRUE;
} PLAT_GUARD(FALSE)

