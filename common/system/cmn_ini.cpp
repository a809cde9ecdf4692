// INI access: every section name is cleaned of "[" and "]" before the profile call,
// and every write is followed by a flush of the system's profile cache. Writes a
// group gathers wait for it (cmn_ini_gather.cpp); any other access settles them first.
// A read reaches a file by its name only once the file is judged (CmnJudgeRead): a
// file of the driver's folders is never read through a link put there.
#include "common/system/system_internal.h"

namespace {

// Section names reach the profile calls through a cleaned copy of this size. A
// longer name is refused rather than cut: a cut name would reach another section.
constexpr int kSectionCch = 261;

struct CleanSection {
    WCHAR text[kSectionCch] = {};
    bool ok = true;
    LPCWSTR name = nullptr;  // what the profile call receives (null stays null)

    explicit CleanSection(LPCWSTR section) {
        if (!section) return;
        int length = cmn::Len(section);
        if (length >= kSectionCch) {
            ok = false;
            return;
        }
        std::u16string_view(section, size_t(length)).copy(text, size_t(length));
        CmnCleanSectionName(text);
        name = text;
    }
};

}  // namespace

LPWSTR CmnCleanSectionName(LPWSTR name) {
    if (!name) return nullptr;
    for (LPWSTR p = name; *p; ++p) {
        if (*p == u'[' || *p == u']') *p = u',';
    }
    return name;
}

UINT CmnIniGetInt(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file) {
    CleanSection clean(section);
    if (!clean.ok) return UINT(defaultValue);
    CmnIniSettleWrites(file);
    CmnFolderHold hold;
    if (CmnJudgeRead(file, &hold) != CMN_READ_BY_NAME) return UINT(defaultValue);
    return GetPrivateProfileIntW(clean.name, key, defaultValue, file);
}

DWORD CmnIniGetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR dst, DWORD capacity,
                      LPCWSTR file) {
    CleanSection clean(section);
    CmnFolderHold hold;
    if (clean.ok) CmnIniSettleWrites(file);
    if (!clean.ok || CmnJudgeRead(file, &hold) != CMN_READ_BY_NAME) {
        // As the profile call answers for a file that is not there: no names, or the
        // default without its trailing blanks.
        if (!dst || capacity == 0) return 0;
        dst[0] = 0;
        if (!section || !key) {
            if (capacity > 1) dst[1] = 0;
            return 0;
        }
        DWORD length = DWORD(cmn::Len(defaultValue));
        while (length > 0 && (defaultValue[length - 1] == u' ' || defaultValue[length - 1] == u'\t')) --length;
        DWORD n = 0;
        for (; n < length && n + 1 < capacity; ++n) dst[n] = defaultValue[n];
        dst[n] = 0;
        return n;
    }
    return GetPrivateProfileStringW(clean.name, key, defaultValue, dst, capacity, file);
}

BOOL CmnIniWriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    CleanSection clean(section);
    if (!clean.ok) return FALSE;
    if (CmnIniKeyWrites::Take(clean.name, key, value, file)) return TRUE;
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(file, &hold)) return FALSE;
    // The profile write reads the file by its name: it must lead to the file judged.
    // Nothing is deleted from a file that is not there.
    bool missing = false;
    if (!CmnFileIsHeldForWrite(file, key && value, &missing)) return FALSE;
    if (missing) return TRUE;
    BOOL written = WritePrivateProfileStringW(clean.name, key, value, file);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
    return written;
}

DWORD CmnIniGetSection(LPCWSTR section, LPWSTR dst, DWORD capacity, LPCWSTR file) {
    if (!dst || capacity == 0) return 0;
    dst[0] = 0;
    if (capacity > 1) dst[1] = 0;
    CleanSection clean(section);
    if (!clean.ok || !section) return 0;
    CmnIniSettleWrites(file);
    CmnFolderHold hold;
    if (CmnJudgeRead(file, &hold) != CMN_READ_BY_NAME) return 0;
    return GetPrivateProfileSectionW(clean.name, dst, capacity, file);
}

BOOL CmnIniWriteSection(LPCWSTR section, LPCWSTR entries, LPCWSTR file) {
    CleanSection clean(section);
    if (!clean.ok || !section) return FALSE;
    CmnIniSettleWrites(file);
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(file, &hold)) return FALSE;
    // As a key write: the profile write reaches the file judged, and a section is not
    // deleted from a file that is not there.
    bool missing = false;
    if (!CmnFileIsHeldForWrite(file, entries != nullptr, &missing)) return FALSE;
    if (missing) return TRUE;
    BOOL written = WritePrivateProfileSectionW(clean.name, entries, file);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
    return written;
}

void CmnIniFlush(LPCWSTR file) {
    if (file) WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
}
