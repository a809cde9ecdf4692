// Font character sets and their code pages (TranslateCharsetInfo).
#include "platform/kernel/nls_internal.h"

namespace {

struct CharsetRow {
    UINT charset;
    UINT codePage;
    DWORD csb;  // the code-page bit of FONTSIGNATURE.fsCsb[0]
};

const CharsetRow kCharsets[] = {
    {0, 1252, 0x00000001},    // ANSI
    {238, 1250, 0x00000002},  // Eastern Europe
    {204, 1251, 0x00000004},  // Cyrillic
    {161, 1253, 0x00000008},  // Greek
    {162, 1254, 0x00000010},  // Turkish
    {177, 1255, 0x00000020},  // Hebrew
    {178, 1256, 0x00000040},  // Arabic
    {186, 1257, 0x00000080},  // Baltic
    {163, 1258, 0x00000100},  // Vietnamese
    {222, 874, 0x00010000},   // Thai
    {128, 932, 0x00020000},   // Shift-JIS
    {134, 936, 0x00040000},   // GB2312
    {129, 949, 0x00080000},   // Hangul
    {136, 950, 0x00100000},   // Big5
    {130, 1361, 0x00200000},  // Johab
    {2, 42, 0x80000000},      // Symbol
};

}  // namespace

PLATAPI BOOL WINAPI TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD flags) try {
    if (!lpCs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const CharsetRow* found = nullptr;
    auto value = DWORD(reinterpret_cast<ULONG_PTR>(lpSrc));
    switch (flags) {
        case TCI_SRCCHARSET:
            for (auto& r : kCharsets)
                if (r.charset == value) found = &r;
            break;
        case TCI_SRCCODEPAGE:
            for (auto& r : kCharsets)
                if (r.codePage == value) found = &r;
            break;
        case TCI_SRCFONTSIG:
            // The lowest code-page bit that the signature has decides.
            if (lpSrc)
                for (int bit = 0; bit < 32 && !found; ++bit)
                    if (lpSrc[0] & (DWORD(1) << bit))
                        for (auto& r : kCharsets)
                            if (r.csb == (DWORD(1) << bit)) found = &r;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
    if (!found) return FALSE;
    *lpCs = CHARSETINFO{};
    lpCs->ciCharset = found->charset;
    lpCs->ciACP = found->codePage;
    lpCs->fs.fsCsb[0] = found->csb;
    return TRUE;
} PLAT_GUARD(FALSE)
