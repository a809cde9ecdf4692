// Checks of the names, paths and files that outside programs hand the driver API, in
// ANSI text of the system code page (double-byte characters are passed over whole).
#include <cstring>

#include "settingsapi/api.h"

namespace {

// The next character of ANSI text: two bytes for a lead byte followed by a trail.
inline const char* NextChar(const char* p) {
    if (IsDBCSLeadByte(BYTE(*p)) && p[1]) return p + 2;
    return p + 1;
}

bool IsForbidden(char c, BOOL backslashAllowed) {
    if (c == '\\') return !backslashAllowed;
    return strchr("/:;,*?\"<>|", c) != nullptr;
}

// The first single-byte character for which test holds, passing over double-byte
// characters whole; null when none.
template <class Test>
const char* FindSingleByte(const char* text, Test test) {
    for (const char* p = text; *p; p = NextChar(p)) {
        if (test(*p)) return p;  // a lead byte is never an ASCII character
    }
    return nullptr;
}

// The last single-byte occurrence of a character, passing over double-byte characters.
const char* LastChar(const char* text, char ch) {
    const char* found = nullptr;
    for (const char* p = text; (p = FindSingleByte(p, [ch](char c) { return c == ch; })); ++p) found = p;
    return found;
}

// The font search's mark of one enumeration.
struct FontSearch {
    WCHAR face[33];
    bool found;
};

int CALLBACK MatchFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
    auto* search = reinterpret_cast<FontSearch*>(param);
    if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == u'@') return 1;
    if (lstrcmpW(font->lfFaceName, search->face) == 0) {
        search->found = true;
        return 0;
    }
    return 1;
}

}  // namespace

BOOL ApiIsAlphanumeric(LPCSTR text) {
    if (!text) return FALSE;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return FALSE;
    }
    return TRUE;
}

BOOL ApiIsValidPathChars(LPCSTR text, BOOL backslashAllowed) {
    if (!text) return FALSE;
    return FindSingleByte(text, [backslashAllowed](char c) { return IsForbidden(c, backslashAllowed); }) ? FALSE
                                                                                                       : TRUE;
}

BOOL ApiIsPlainFileName(LPCSTR text) { return ApiIsValidPathChars(text, FALSE); }

BOOL ApiIsValidPath(LPCSTR text) {
    if (!text) return FALSE;
    if (((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) && text[1] == ':') text += 2;
    return ApiIsValidPathChars(text, TRUE);
}

LPCSTR ApiGetFileNamePart(LPCSTR path) {
    if (!path) return nullptr;
    const char* slash = LastChar(path, '\\');
    return slash ? slash + 1 : path;
}

LPCSTR ApiGetExtensionPart(LPCSTR path, int* length) {
    if (length) *length = 0;
    if (!path) return nullptr;
    const char* name = ApiGetFileNamePart(path);
    const char* dot = name != path ? LastChar(name, '.') : nullptr;
    if (!dot) return path;
    if (length) *length = int(strlen(dot + 1));
    return dot + 1;
}

BOOL ApiIsPresetFilePath(LPCSTR path) {
    if (!ApiIsValidPath(path)) return FALSE;
    const char* name = ApiGetFileNamePart(path);
    if (name == path || !ApiIsPlainFileName(name)) return FALSE;
    int length = 0;
    const char* ext = ApiGetExtensionPart(path, &length);
    return length == 3 && lstrcmpiA(ext, "qpo") == 0 ? TRUE : FALSE;
}

BOOL ApiIsMarginDuplexType(DWORD type) { return type >= 1 && type <= 3 ? TRUE : FALSE; }

BOOL ApiHasChar(LPCSTR text, char ch) {
    return text && FindSingleByte(text, [ch](char c) { return c == ch; }) ? TRUE : FALSE;
}

BOOL ApiIsFontInstalled(SettingsContext*, LPCSTR face) {
    if (!face) return FALSE;
    FontSearch search{};
    CmnAnsiToWide(search.face, face, 33);
    HDC dc = GetDC(nullptr);
    if (!dc) return FALSE;
    EnumFontFamiliesW(dc, nullptr, MatchFace, reinterpret_cast<LPARAM>(&search));
    ReleaseDC(nullptr, dc);
    return search.found ? TRUE : FALSE;
}

BOOL ApiGetFullPath(LPCSTR name, LPSTR output) {
    if (!name) return FALSE;
    WCHAR path[CMN_PATH_CCH];
    CmnAnsiToWide(path, name, CMN_PATH_CCH);
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        // A probe file shows that the name can be made; it is made only where no file
        // of that name exists, and removed again with any folder made for it.
        WCHAR folder[CMN_PATH_CCH] = {};
        bool madeFolder = false;
        HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return FALSE;
            lstrcpynW(folder, path, CMN_PATH_CCH);
            LPWSTR slash = nullptr;
            for (LPWSTR p = folder; *p; ++p) {
                if (*p == u'\\') slash = p;
            }
            if (!slash) return FALSE;
            *slash = 0;
            if (!CreateDirectoryW(folder, nullptr)) return FALSE;
            madeFolder = true;
            file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                RemoveDirectoryW(folder);
                return FALSE;
            }
        }
        CloseHandle(file);
        DeleteFileW(path);
        if (madeFolder) RemoveDirectoryW(folder);
    }
    WCHAR full[CMN_PATH_CCH] = {};
    DWORD n = GetFullPathNameW(path, CMN_PATH_CCH, full, nullptr);
    if (!n || n >= CMN_PATH_CCH) return FALSE;
    if (output) CmnWideToAnsi(output, full, CMN_PATH_CCH);
    return TRUE;
}
