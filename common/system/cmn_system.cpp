// System tests: the Windows generation, server class, terminal services and whether
// the caller is an administrator.
#include <atomic>

#include "common/settings/settings.h"
#include "common/system/system_internal.h"

namespace {

// Zero is kept for "not asked", so a negative answer is stored as 2 and isn't queried again.
std::atomic<int> g_nt5{0};             // 0 not yet tested, 1 NT 5 or later, 2 older or unknown
std::atomic<int> g_terminalServer{0};  // 0 not yet tested, 1 yes, 2 no

bool QueryVersion(OSVERSIONINFOW* info) {
    *info = {};
    // GetVersionExW tells the structure's version by this size, so it has to be set after the
    // clearing and before the call.
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    return GetVersionExW(info) != FALSE;
}

}  // namespace

BOOL CmnIsNt5OrLater(void) {
    // Relaxed order is enough: the integer guards no other data, and threads that both find 0 run
    // the same query and store the same result.
    int cached = g_nt5.load(std::memory_order_relaxed);
    if (cached == 0) {
        OSVERSIONINFOW info;
        cached = (QueryVersion(&info) && info.dwMajorVersion >= 5) ? 1 : 2;
        g_nt5.store(cached, std::memory_order_relaxed);
    }
    return cached == 1;
}

void CmnResetSystemCachesForTest(void) {
    g_nt5.store(0);
    g_terminalServer.store(0);
}

BOOL CmnIsVistaOrLater(void) {
    OSVERSIONINFOW info;
    // Vista is 6.0, so XP (5.1) and Server 2003 (5.2) answer FALSE. A failed query answers FALSE
    // too.
    return QueryVersion(&info) && info.dwMajorVersion > 5;
}

BOOL CmnIsWin9x(void) {
    OSVERSIONINFOW info;
    return QueryVersion(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

BOOL CmnIsWin98OrMe(void) {
    OSVERSIONINFOW info;
    // Within this platform the minor version tells the releases apart: Windows 95 is 4.0, 98 is
    // 4.10 and Me is 4.90.
    return QueryVersion(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMinorVersion != 0;
}

BOOL CmnIsServerClassSystem(void) {
    OSVERSIONINFOW info;
    if (!QueryVersion(&info)) return FALSE;
    if (info.dwMajorVersion >= 6) return TRUE;
    if (info.dwMajorVersion != 5 || info.dwMinorVersion != 2) return FALSE;
    OSVERSIONINFOEXW extended = {};
    extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) return FALSE;
    return extended.wProductType != VER_NT_WORKSTATION;
}

BOOL CmnIsTerminalServer(HANDLE printer) {
    if (!printer || !CmnIsServerClassSystem()) {
        OSVERSIONINFOEXW wanted = {};
        wanted.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
        wanted.wSuiteMask = VER_SUITE_TERMINAL;
        // VER_OR makes the test pass when the system has at least one of the wanted suite bits;
        // here just one is wanted.
        ULONGLONG condition = VerSetConditionMask(0, VER_SUITENAME, VER_OR);
        return VerifyVersionInfoW(&wanted, VER_SUITENAME, condition) ? TRUE : FALSE;
    }
    // Server class with a printer: the printer's terminal-services module alone decides.
    WCHAR path[CMN_PATH_CCH] = {};
    // The path is tested as well as the result, since a folder that can't be found leaves it
    // empty. The folder ends in "\", so the file name is appended directly.
    if (!CmnGetDriverDirForPrinter(printer, path, CMN_PATH_CCH) || !path[0]) return FALSE;
    if (!cmn::PathWriter(path, CMN_PATH_CCH, DWORD(cmn::Len(path))).Add(u"Trume.dll").Finish()) return FALSE;
    HMODULE module = LoadLibraryW(path);
    if (!module) return FALSE;
    BOOL answer = FALSE;
    auto query = cmn::ProcAs<int (*)(void)>(module, "_IsTSE_WMICOM_VDLX_Printer_Driver");
    // A missing export, or an answer other than exactly 1, leaves FALSE. The module is freed only
    // after the call, because the function lies in it.
    if (query && query() == 1) answer = TRUE;
    FreeLibrary(module);
    return answer;
}

// The cache isn't kept per printer: the printer of the first call, or its null, settles the answer
// for later calls with other printers.
BOOL CmnIsTerminalServerCached(HANDLE printer) {
    int cached = g_terminalServer.load(std::memory_order_relaxed);
    if (cached == 0) {
        cached = CmnIsTerminalServer(printer) ? 1 : 2;
        // A failed exchange puts the stored value into expected. If one thread stored 1 while this
        // one worked out 2, this one returns TRUE as well.
        int expected = 0;
        // The first answer stays, even when two threads ask together.
        if (!g_terminalServer.compare_exchange_strong(expected, cached)) cached = expected;
    }
    return cached == 1;
}

BOOL CmnIsAdminCtx(SettingsContext* ctx) {
    // The token is tested only without a context or state, or when the switch is exactly 1; other
    // values answer TRUE at once.
    if (ctx && ctx->state && ctx->state->adminSwitch != 1) return TRUE;
    return CmnIsAdministrator();
}

namespace {

// Everything the administrator test obtained, released on every path.
struct AdminCheck {
    bool impersonating = false;
    HANDLE token = nullptr;
    PSID admins = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The descriptor points to the ACL and the SID instead of copying them, so all three must last
    // until AccessCheck is done. Members still null or false are skipped, which lets the test
    // return at any step.
    ~AdminCheck() {
        if (acl) LocalFree(acl);
        if (descriptor) LocalFree(descriptor);
        if (admins) FreeSid(admins);
        if (token) CloseHandle(token);
        if (impersonating) RevertToSelf();
    }
};

}  // namespace

// True when the caller's token passes an access check against a descriptor that
// admits only BUILTIN\Administrators.
BOOL CmnIsAdministrator(void) {
    AdminCheck check;
    // AccessCheck takes an impersonation token, not a primary one, so the thread is first given a
    // copy of the process's own.
    check.impersonating = ImpersonateSelf(SecurityImpersonation) != FALSE;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &check.token)) {
        check.token = nullptr;
        // Only a thread without a token falls back to the process token; any other error ends the
        // test as "not an administrator".
        if (GetLastError() != ERROR_NO_TOKEN) return FALSE;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &check.token)) {
            check.token = nullptr;
            return FALSE;
        }
    }
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &check.admins)) {
        check.admins = nullptr;
        return FALSE;
    }
    check.descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    if (!check.descriptor || !InitializeSecurityDescriptor(check.descriptor, SECURITY_DESCRIPTOR_REVISION)) {
        return FALSE;
    }
    // The 16 bytes are the ACL header (8) and the allowed entry without its SID start (12 - 4).
    // This SID has two sub-authorities and takes 16 bytes, so the ACL gets 32.
    DWORD aclSize = GetLengthSid(check.admins) + 16;
    check.acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
    // Owner and group are set although only the DACL grants anything, because AccessCheck refuses
    // a descriptor that lacks them.
    if (!check.acl || !InitializeAcl(check.acl, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAce(check.acl, ACL_REVISION, 3, check.admins) ||
        !SetSecurityDescriptorDacl(check.descriptor, TRUE, check.acl, FALSE) ||
        !SetSecurityDescriptorGroup(check.descriptor, check.admins, FALSE) ||
        !SetSecurityDescriptorOwner(check.descriptor, check.admins, FALSE) ||
        !IsValidSecurityDescriptor(check.descriptor)) {
        return FALSE;
    }
    // Access bits private to this test: read is 1, write 2, execute none, all 3. The entry grants
    // 3 and the check asks for 1.
    GENERIC_MAPPING mapping = {1, 2, 0, 3};
    alignas(8) BYTE privileges[20] = {};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL status = FALSE;
    if (!AccessCheck(check.descriptor, check.token, 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges),
                     &privilegesSize, &granted, &status)) {
        return FALSE;
    }
    // The call can succeed and still deny. An elevation-filtered token carries the group for deny
    // only, so it gets FALSE here.
    return status ? TRUE : FALSE;
}
