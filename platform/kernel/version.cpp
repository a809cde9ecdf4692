// Version of the running system (GetVersionEx, VerifyVersionInfo) and the computer
// name, all from the machine profile.
#include <atomic>
#include <cstring>

#include "platform/kernel/nls_internal.h"
#include "platform/testing.h"

namespace {

// Answers version queries by copying the machine profile into the caller's record, and version
// checks by comparing such a record with the profile. A check takes its conditions from a 64-bit
// mask: VerSetConditionMask packs three bits per member, and VerifyVersionInfoW reads them back
// from the same positions. The computer name calls follow a size protocol of their own. The only
// state kept here is a count of GetVersionEx queries, which a root change sets back to zero.
std::atomic<long> g_versionQueries{0};

const bool g_hooked = [] {
    plat::OnRootChange([] { g_versionQueries = 0; });
    return true;
}();

// The fields both forms share; false with the last error set when the call fails.
bool FillCommon(DWORD size, DWORD plainSize, DWORD exSize, const plat::MachineProfile& p) {
    // Counted before the checks, so a query refused below counts too; one with a null record never
    // gets here.
    ++g_versionQueries;
    if (size != plainSize && size != exSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    if (p.versionQueryFails) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    return true;
}

// Windows 9x kept the version in the high word of the build number.
DWORD BuildNumber(const plat::MachineProfile& p) {
    // Version 4.10 build 2222 gives 0x04000000 | 0x000A0000 | 0x08AE = 0x040A08AE.
    if (p.platformId == VER_PLATFORM_WIN32_WINDOWS)
        return (p.major << 24) | ((p.minor & 0xFF) << 16) | (p.build & 0xFFFF);
    return p.build;
}

// The comparison of one member under its condition.
bool Meets(DWORD system, DWORD wanted, BYTE condition) {
    switch (condition) {
        case VER_EQUAL:
            return system == wanted;
        case VER_GREATER:
            return system > wanted;
        case VER_GREATER_EQUAL:
            return system >= wanted;
        case VER_LESS:
            return system < wanted;
        case VER_LESS_EQUAL:
            return system <= wanted;
        default:
            return false;
    }
}

// The bit must not be zero, for which __builtin_ctz has no defined result.
int BitIndex(DWORD bit) { return __builtin_ctz(bit); }

// VER_PLATFORMID is 8, bit 3, so its condition sits in bits 9 to 11 of the mask.
BYTE ConditionOf(ULONGLONG mask, DWORD bit) { return BYTE((mask >> (BitIndex(bit) * 3)) & 7); }

// The service-pack text in the characters of each form: the wide text, or the
// text in the ANSI code page.
const std::u16string& CsdText(WCHAR, const plat::MachineProfile& p) { return p.csdVersion; }
// The unnamed first parameter only selects the overload by character type.
std::string CsdText(CHAR, const plat::MachineProfile& p) { return plat::WideToAnsi(p.acp, p.csdVersion); }

// GetVersionExA and GetVersionExW: Info is the form's plain record, InfoEx its
// extended one, which the size the caller gives selects.
template <class Info, class InfoEx>
BOOL GetVersion(Info* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // One copy serves the whole call, and the wide service-pack text is a reference into it, so it
    // must outlive csd.
    plat::MachineProfile p = plat::Profile();
    DWORD size = info->dwOSVersionInfoSize;
    if (!FillCommon(size, sizeof(Info), sizeof(InfoEx), p)) return FALSE;
    info->dwMajorVersion = p.major;
    info->dwMinorVersion = p.minor;
    info->dwBuildNumber = BuildNumber(p);
    info->dwPlatformId = p.platformId;
    const auto& csd = CsdText(info->szCSDVersion[0], p);
    memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    // The text holds 128 characters: at most 127 are copied over the zeros, so a longer text is
    // cut and still terminated.
    memcpy(info->szCSDVersion, csd.data(), std::min<size_t>(csd.size(), 127) * sizeof csd[0]);
    // The extended members lie past the end of the plain record, so they are written only when the
    // caller's size covers them.
    if (size == sizeof(InfoEx)) {
        auto* ex = reinterpret_cast<InfoEx*>(info);
        ex->wServicePackMajor = p.spMajor;
        ex->wServicePackMinor = p.spMinor;
        ex->wSuiteMask = p.suiteMask;
        ex->wProductType = p.productType;
        ex->wReserved = 0;
    }
    return TRUE;
}

constexpr DWORD kAllTypes = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER | VER_PLATFORMID |
                            VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR | VER_SUITENAME | VER_PRODUCT_TYPE;

}  // namespace

PLATAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) try {
    return GetVersion<OSVERSIONINFOW, OSVERSIONINFOEXW>(info);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) try {
    return GetVersion<OSVERSIONINFOA, OSVERSIONINFOEXA>(info);
} PLAT_GUARD(FALSE)

PLATAPI ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) try {
    if (condition == 0) return conditionMask;
    // VER_MAJORVERSION is bit 1, so VER_GREATER_EQUAL (3) is added as 3 << 3 = 24. Bits are only
    // ORed in: a second condition for the same member merges with the first.
    for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1)
        if (typeMask & bit) conditionMask |= ULONGLONG(condition & 7) << (BitIndex(bit) * 3);
    return conditionMask;
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) try {
    if (!info || typeMask == 0 || (typeMask & ~kAllTypes) || conditionMask == 0) {
        SetLastError(ERROR_BAD_ARGUMENTS);
        return FALSE;
    }
    constexpr DWORD kVersionLevels = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR;
    bool levelRuled = false;
    // The order matters: levels run from major down to service-pack minor, so a level may lean on
    // a condition seen earlier. All conditions are checked before any comparison, so a bad one is
    // reported even if the versions differ.
    for (DWORD bit : {DWORD(VER_MAJORVERSION), DWORD(VER_MINORVERSION), DWORD(VER_SERVICEPACKMAJOR),
                      DWORD(VER_SERVICEPACKMINOR), DWORD(VER_BUILDNUMBER), DWORD(VER_PLATFORMID),
                      DWORD(VER_PRODUCT_TYPE), DWORD(VER_SUITENAME)}) {
        if (!(typeMask & bit)) continue;
        BYTE c = ConditionOf(conditionMask, bit);
        // A version level without a condition of its own follows the one above it.
        if (c == 0 && (bit & kVersionLevels) && levelRuled) continue;
        if (bit & kVersionLevels) levelRuled = true;
        bool andOr = c == VER_AND || c == VER_OR;
        // The suite mask takes only VER_AND or VER_OR; every other member takes only the five
        // comparisons.
        if (c == 0 || c > VER_OR || (bit == VER_SUITENAME) != andOr) {
            SetLastError(ERROR_BAD_ARGUMENTS);
            return FALSE;
        }
    }
    plat::MachineProfile p = plat::Profile();
    bool ok = true;

    // Major, minor and service pack form one version: the first condition given
    // rules them all, and a member decides only while the ones before it are equal.
    struct Level {
        DWORD bit;
        DWORD system, wanted;
    } levels[] = {
        {VER_MAJORVERSION, p.major, info->dwMajorVersion},
        {VER_MINORVERSION, p.minor, info->dwMinorVersion},
        {VER_SERVICEPACKMAJOR, p.spMajor, info->wServicePackMajor},
        {VER_SERVICEPACKMINOR, p.spMinor, info->wServicePackMinor},
    };
    BYTE rule = 0;
    bool decided = false;
    for (auto& l : levels) {
        if (!(typeMask & l.bit)) continue;
        // With VER_GREATER_EQUAL, system 6.1 against wanted 5.2 passes on 6 >= 5 and the minor is
        // not looked at; 5.1 against 5.2 has equal majors and fails on 1 >= 2.
        if (rule == 0) rule = ConditionOf(conditionMask, l.bit);
        if (l.system != l.wanted) {
            ok = Meets(l.system, l.wanted, rule);
            decided = true;
            break;
        }
    }
    // All requested levels were equal, so the result is whether the rule admits equality:
    // VER_GREATER and VER_LESS fail here. A zero rule means no level was requested.
    if (rule != 0 && !decided) ok = Meets(0, 0, rule);

    if (ok && (typeMask & VER_BUILDNUMBER))
        ok = Meets(p.build, info->dwBuildNumber, ConditionOf(conditionMask, VER_BUILDNUMBER));
    if (ok && (typeMask & VER_PLATFORMID))
        ok = Meets(p.platformId, info->dwPlatformId, ConditionOf(conditionMask, VER_PLATFORMID));
    if (ok && (typeMask & VER_PRODUCT_TYPE))
        ok = Meets(p.productType, info->wProductType, ConditionOf(conditionMask, VER_PRODUCT_TYPE));
    if (ok && (typeMask & VER_SUITENAME)) {
        WORD want = info->wSuiteMask;
        // VER_AND needs every wanted suite bit, VER_OR at least one; a wanted mask of 0 passes the
        // first and fails the second.
        ok = ConditionOf(conditionMask, VER_SUITENAME) == VER_AND ? (p.suiteMask & want) == want
                                                                   : (p.suiteMask & want) != 0;
    }
    if (!ok) {
        SetLastError(ERROR_OLD_WIN_VERSION);
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) try {
    // A null buffer with size 0 is a way to ask for the needed length: it always ends in the
    // overflow branch, before the copy.
    if (!size || (!buffer && *size != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string name = plat::SharedProfile()->computer;
    // Equality fails too, as the terminator needs room: a six-character name needs 7, which is
    // stored on failure, while success stores 6.
    if (*size <= name.size()) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *size = DWORD(name.size());
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) try {
    if (!size || (!buffer && *size != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Converted first, because the sizes here count bytes of the ANSI text, not wide characters.
    std::string name = plat::WideToAnsi(CP_ACP, plat::SharedProfile()->computer);
    if (*size <= name.size()) {
        *size = DWORD(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return TRUE;
} PLAT_GUARD(FALSE)

namespace plattest {

PLATTEST long VersionQueryCount() { return g_versionQueries.load(); }

}  // namespace plattest
