// Conversions between the system ANSI code page and UTF-16.
#include <cstring>

#include "common/system/system_internal.h"

LPWSTR CmnAnsiToWide(LPWSTR dst, LPCSTR src, int length) {
    if (!dst) return dst;
    // The computed length counts the terminator, so dst must hold the whole text: "abc" needs 4
    // characters.
    if (length < 1) {
        if (!src) return dst;
        length = int(strlen(src)) + 1;
    }
    dst[0] = 0;
    if (!src) return dst;
    ULONG written = 0;
    // Sizes are in bytes and a long text is cut silently. With length 4, "abcdef" first gives
    // "abcd"; the next line makes it "abc".
    RtlMultiByteToUnicodeN(dst, ULONG(length) * sizeof(WCHAR), &written, src, ULONG(strlen(src)) + 1);
    dst[length - 1] = 0;
    return dst;
}

int CmnAnsiToWideN(LPWSTR dst, int dstCch, LPCSTR src, int srcBytes) {
    if (!dst || dstCch < 1) return 0;
    dst[0] = 0;
    if (!src || srcBytes < 1) return 0;
    ULONG written = 0;
    RtlMultiByteToUnicodeN(dst, ULONG(dstCch - 1) * sizeof(WCHAR), &written, src, ULONG(srcBytes));
    // The count comes back in bytes: 6 written are 3 characters. One slot was held back, so the
    // terminator fits.
    int chars = int(written / sizeof(WCHAR));
    dst[chars] = 0;
    return chars;
}

// The text is cut at a whole character so that the terminator always fits.
LPSTR CmnWideToAnsi(LPSTR dst, LPCWSTR src, int length) {
    if (!dst) return dst;
    if (length < 1) {
        if (!src) return dst;
        length = cmn::Len(src) + 1;
    }
    std::memset(dst, 0, size_t(length));
    // A length of 1 has room for the terminator alone, which the clearing already wrote.
    if (!src || length < 2) return dst;
    ULONG written = 0;
    RtlUnicodeToMultiByteN(dst, ULONG(length - 1), &written, src, ULONG(cmn::Len(src)) * sizeof(WCHAR));
    dst[written < ULONG(length) ? written : ULONG(length - 1)] = 0;
    return dst;
}
