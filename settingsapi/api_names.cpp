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

// A file that does not exist yet, made for a moment (with one missing folder level)
// to show that the name can be made, and removed again with the folder when the
// probe goes. A file of that name is never truncated: it is made only as a new file.
class Probe {
public:
    explicit Probe(LPCWSTR path) : path_(path) {
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
            ok_ = true;
            return;
        }
        HANDLE file = Create();
        if (file == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || !MakeFolder()) return;
            file = Create();
            if (file == INVALID_HANDLE_VALUE) return;
        }
        CloseHandle(file);
        made_ = ok_ = true;
    }
    ~Probe() {
        if (made_) DeleteFileW(path_);
        if (folder_[0]) RemoveDirectoryW(folder_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    bool ok() const { return ok_; }

private:
    HANDLE Create() const {
        return CreateFileW(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // The folder that the name's last backslash ends; false without one or when it
    // cannot be made.
    bool MakeFolder() {
        WCHAR folder[CMN_PATH_CCH];
        lstrcpynW(folder, path_, CMN_PATH_CCH);
        LPWSTR slash = nullptr;
        for (LPWSTR p = folder; *p; ++p) {
            if (*p == u'\\') slash = p;
        }
        if (!slash) return false;
        *slash = 0;
        if (!CreateDirectoryW(folder, nullptr)) return false;
        lstrcpynW(folder_, folder, CMN_PATH_CCH);
        return true;
    }

    LPCWSTR path_;
    WCHAR folder_[CMN_PATH_CCH] = {};
    bool made_ = false;
    bool ok_ = false;
};

bool ProbeNewFile(LPCWSTR path) { return Probe(path).ok(); }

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
    if (!ProbeNewFile(path)) return FALSE;
    WCHAR full[CMN_PATH_CCH] = {};
    DWORD n = GetFullPathNameW(path, CMN_PATH_CCH, full, nullptr);
    if (!n || n >= CMN_PATH_CCH) return FALSE;
    if (output) CmnWideToAnsi(output, full, CMN_PATH_CCH);
    return TRUE;
}

BOOL ApiGetShortPath(LPCWSTR path, LPWSTR output) {
    if (!path || !output) return FALSE;
    if (!CmnIsWin9x()) {
        lstrcpynW(output, path, CMN_PATH_CCH);
        return TRUE;
    }
    // A name must exist to have a short form: a file to be is made for the question.
    Probe probe(path);
    if (!probe.ok()) return FALSE;
    DWORD n = GetShortPathNameW(path, output, CMN_PATH_CCH);
    if (!n || n >= CMN_PATH_CCH) {
        output[0] = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL ApiCheckUserFile(SettingsContext*, int kind, LPCSTR path) {
    if (!path || (kind != 2 && kind != 3)) return FALSE;
    WCHAR wide[CMN_PATH_CCH];
    CmnAnsiToWide(wide, path, CMN_PATH_CCH);
    if (!CmnIsAbsolutePath(wide)) return FALSE;
    if (kind == 2) {
        HFILE file = HFILE_ERROR;
        if (!StgOpenBitmapFile(wide, &file)) return FALSE;
        _lclose(file);
        return TRUE;
    }
    int length = 0;
    const char* extension = ApiGetExtensionPart(path, &length);
    return CmnFileExists(wide) && length == 3 && lstrcmpiA(extension, "qpo") == 0 ? TRUE : FALSE;
}
