// File-name parts: the name behind the last backslash, extensions and base names.
#include <cstring>

#include "common/system/system_internal.h"

LPCWSTR CmnGetFileNamePart(LPCWSTR path) {
    if (!path || !path[0]) return path;
    LPCWSTR part = path;
    for (LPCWSTR p = path; *p; ++p) {
        if (*p == u'\\') part = p + 1;
    }
    return part;
}

// Answers the extension behind the last "." of the file-name part. Without a "."
// the file-name part itself comes back with length 0.
LPCWSTR CmnGetFileExtension(LPCWSTR path, int* length) {
    if (length) *length = 0;
    if (!path) return nullptr;
    LPCWSTR part = CmnGetFileNamePart(path);
    if (!part[0]) return path;
    LPCWSTR dot = nullptr;
    for (LPCWSTR p = part; *p; ++p) {
        if (*p == u'.') dot = p;
    }
    if (!dot) return part;
    if (length) *length = cmn::Len(dot + 1);
    return dot + 1;
}

// The file-name part and the number of its characters in front of its first ".".
LPCWSTR CmnGetBaseNamePart(LPCWSTR path, int* length) {
    if (length) *length = 0;
    if (!path) return nullptr;
    LPCWSTR part = CmnGetFileNamePart(path);
    if (!part[0]) return path;
    int n = 0;
    while (part[n] && part[n] != u'.') ++n;
    if (length) *length = n;
    return part;
}

BOOL CmnHasShortExtension(LPCWSTR path) {
    if (!path) return FALSE;
    int baseLength = 0;
    CmnGetBaseNamePart(path, &baseLength);
    int extLength = 0;
    CmnGetFileExtension(path, &extLength);
    return baseLength > 0 && extLength >= 1 && extLength <= 3;
}

int CmnIsDataFileName(LPCWSTR path) { return CmnHasShortExtension(path) ? 1 : 0; }

// A name without a "." gets one in front of the new extension. The source may be
// the destination itself.
BOOL CmnChangeExtension(LPWSTR dst, LPCWSTR source, LPCWSTR extension, DWORD capacity) {
    if (!dst || !source || !extension || !source[0] || capacity == 0) return FALSE;
    LPCWSTR dot = nullptr;
    for (LPCWSTR p = CmnGetFileNamePart(source); *p; ++p) {
        if (*p == u'.') dot = p;
    }
    size_t kept = dot ? size_t(dot + 1 - source) : size_t(cmn::Len(source));
    size_t added = (dot ? 0 : 1) + size_t(cmn::Len(extension));
    if (kept + added >= capacity) {
        dst[0] = 0;
        return FALSE;
    }
    std::memmove(dst, source, kept * sizeof(WCHAR));
    cmn::PathWriter out(dst, capacity, DWORD(kept));
    if (!dot) out.Add(u'.');
    return out.Add(cmn::View(extension)).Finish() ? TRUE : FALSE;
}

BOOL CmnChangeExtToQsq(LPWSTR dst, LPCWSTR source, DWORD capacity) {
    return CmnChangeExtension(dst, source, u"qsq", capacity);
}

LPCSTR CmnSkipLine(LPCSTR text, DWORD* count) {
    DWORD n = 0;
    if (text) {
        while (text[n] && text[n] != '\n') ++n;
        ++n;  // the line feed, or the terminator
    }
    if (count) *count = n;
    return text ? text + n : text;
}

BOOL CmnIsAbsolutePath(LPCWSTR path) {
    if (!path || !path[0]) return FALSE;
    if (path[0] == u'\\' && path[1] == u'\\') return TRUE;
    return path[1] == u':' && path[2] == u'\\';
}
