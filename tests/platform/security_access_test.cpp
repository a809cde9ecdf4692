// Access checks over real SID, ACL and descriptor bytes: the administrator test
// of the common library answers as the machine profile says.
#include <cstring>

#include "tests/support/testkit.h"

namespace {

// The administrator test of the common library, step for step: impersonate,
// open the thread token (the process token when there is none), check access
// to a descriptor that lets only BUILTIN\Administrators in, free everything.
int IsAdministrator() {
    BOOL impersonated = ImpersonateSelf(SecurityImpersonation);
    HANDLE token = nullptr;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        token = nullptr;
        if (GetLastError() != ERROR_NO_TOKEN || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            token = nullptr;
    }
    int answer = 0;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL acl = nullptr;
    if (token && AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                          0, &admins)) {
        DWORD aclSize = GetLengthSid(admins) + 16;
        sd = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
        acl = static_cast<PACL>(LocalAlloc(LPTR, aclSize));
        GENERIC_MAPPING mapping{1, 2, 0, 3};
        BYTE privileges[20];
        DWORD privilegesLength = sizeof privileges;
        DWORD granted = 0;
        BOOL status = FALSE;
        if (sd && acl && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
            InitializeAcl(acl, aclSize, ACL_REVISION) && AddAccessAllowedAce(acl, ACL_REVISION, 3, admins) &&
            SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) && SetSecurityDescriptorGroup(sd, admins, FALSE) &&
            SetSecurityDescriptorOwner(sd, admins, FALSE) && IsValidSecurityDescriptor(sd) &&
            AccessCheck(sd, token, 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges), &privilegesLength,
                        &granted, &status))
            answer = status ? 1 : 0;
    }
    LocalFree(acl);
    LocalFree(sd);
    if (admins) FreeSid(admins);
    if (token) CloseHandle(token);
    if (impersonated) RevertToSelf();
    return answer;
}

class AccessTest : public testkit::RootTest {
protected:
    // A descriptor owned by BUILTIN\Administrators with the given DACL.
    void Describe(SECURITY_DESCRIPTOR* sd, BOOL daclPresent, PACL dacl) {
        ASSERT_TRUE(InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(SetSecurityDescriptorDacl(sd, daclPresent, dacl, FALSE));
        ASSERT_TRUE(SetSecurityDescriptorOwner(sd, admins_, FALSE));
        ASSERT_TRUE(SetSecurityDescriptorGroup(sd, admins_, FALSE));
    }
    HANDLE ImpersonationToken(DWORD access = TOKEN_QUERY) {
        HANDLE t = nullptr;
        EXPECT_TRUE(ImpersonateSelf(SecurityImpersonation));
        EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), access, TRUE, &t));
        RevertToSelf();
        return t;
    }
    void SetUp() override {
        RootTest::SetUp();
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                             0, 0, &admins_));
    }
    void TearDown() override {
        FreeSid(admins_);
        RootTest::TearDown();
    }
    PSID admins_ = nullptr;
};

TEST_F(AccessTest, AdministratorTestAnswersAsTheProfileSays) {
    struct Case {
        bool admin;
        const char* failing;  // a call made to fail, or null
        int expected;
    } cases[] = {
        {true, nullptr, 1},
        {false, nullptr, 0},
        // Without impersonation the process token is primary: AccessCheck refuses it.
        {true, "ImpersonateSelf", 0},
        {true, "OpenThreadToken", 0},
        {true, "AllocateAndInitializeSid", 0},
        {true, "InitializeAcl", 0},
        {true, "IsValidSecurityDescriptor", 0},
        {true, "AccessCheck", 0},
    };
    for (auto& c : cases) {
        Profile().admin = c.admin;
        plattest::ClearFailedCalls();
        if (c.failing) plattest::FailCall(c.failing, ERROR_ACCESS_DENIED);
        long live = plattest::LiveHeapBlocks();
        EXPECT_EQ(IsAdministrator(), c.expected) << c.admin << " " << (c.failing ? c.failing : "");
        EXPECT_EQ(plattest::LiveHeapBlocks(), live) << (c.failing ? c.failing : "");
        HANDLE t = nullptr;
        EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));  // reverted on every path
    }
}

TEST_F(AccessTest, SidsAclsAndDescriptorsHaveTheWindowsBytes) {
    const BYTE sid[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};  // S-1-5-32-544
    ASSERT_EQ(GetLengthSid(admins_), sizeof sid);
    EXPECT_TRUE(testkit::BytesEqual(admins_, sid, sizeof sid));

    alignas(4) BYTE acl[32];
    std::memset(acl, 0xCC, sizeof acl);
    ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl), sizeof acl, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl), ACL_REVISION, 3, admins_));
    const BYTE expected[32] = {2, 0, 32, 0, 1, 0, 0, 0,                                     // header
                               0, 0, 24, 0, 3, 0, 0, 0,                                     // allow, 24 bytes, mask 3
                               1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};         // the SID
    EXPECT_TRUE(testkit::BytesEqual(acl, expected, sizeof acl));

    SetLastError(0);
    EXPECT_FALSE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl), ACL_REVISION, 3, admins_));  // full
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALLOTTED_SPACE_EXCEEDED));
    EXPECT_FALSE(InitializeAcl(reinterpret_cast<PACL>(acl), 7, ACL_REVISION));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    acl[2] = 4;  // AclSize below its own ACE
    EXPECT_FALSE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl), ACL_REVISION, 3, admins_));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ACL));

    SECURITY_DESCRIPTOR sd;
    std::memset(&sd, 0xCC, sizeof sd);
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
    EXPECT_EQ(sd.Revision, 1);
    EXPECT_EQ(sd.Control, SE_DACL_PRESENT);
    EXPECT_EQ(sd.Dacl, nullptr);
    EXPECT_EQ(sd.Owner, nullptr);
    EXPECT_TRUE(IsValidSecurityDescriptor(&sd));
    EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_REVISION));
}

TEST_F(AccessTest, AccessCheckWalksTheDacl) {
    alignas(4) BYTE adminsOnly[32];
    ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(adminsOnly), sizeof adminsOnly, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(adminsOnly), ACL_REVISION, 3, admins_));
    alignas(4) BYTE empty[8];
    ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(empty), sizeof empty, ACL_REVISION));

    struct Case {
        const char* what;
        BOOL daclPresent;
        BYTE* dacl;
        bool admin;
        DWORD desired;
        BOOL status;
        DWORD granted;
    } cases[] = {
        {"admins only, admin", TRUE, adminsOnly, true, 1, TRUE, 1},
        {"admins only, user", TRUE, adminsOnly, false, 1, FALSE, 0},
        {"admins only, more than granted", TRUE, adminsOnly, true, 5, FALSE, 0},
        {"admins only, maximum", TRUE, adminsOnly, true, MAXIMUM_ALLOWED, TRUE, 3 | READ_CONTROL | WRITE_DAC},
        {"NULL DACL, user", TRUE, nullptr, false, 2, TRUE, 2},
        {"no DACL, user", FALSE, nullptr, false, 2, TRUE, 2},
        {"empty DACL, admin", TRUE, empty, true, 1, FALSE, 0},
        {"empty DACL, owner reads its descriptor", TRUE, empty, true, READ_CONTROL, TRUE, READ_CONTROL},
    };
    GENERIC_MAPPING mapping{1, 2, 0, 3};
    for (auto& c : cases) {
        Profile().admin = c.admin;
        SECURITY_DESCRIPTOR sd;
        Describe(&sd, c.daclPresent, reinterpret_cast<PACL>(c.dacl));
        HANDLE token = ImpersonationToken();
        PRIVILEGE_SET privileges;
        DWORD length = sizeof privileges, granted = 0xDEAD;
        BOOL status = 2;
        SetLastError(0);
        ASSERT_TRUE(AccessCheck(&sd, token, c.desired, &mapping, &privileges, &length, &granted, &status)) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(granted, c.granted) << c.what;
        EXPECT_EQ(privileges.PrivilegeCount, 0u);
        if (!c.status) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << c.what;
        }
        CloseHandle(token);
    }
}

TEST_F(AccessTest, AccessCheckRefusesWhatWindowsRefuses) {
    SECURITY_DESCRIPTOR sd;
    Describe(&sd, TRUE, nullptr);
    SECURITY_DESCRIPTOR ownerless;
    ASSERT_TRUE(InitializeSecurityDescriptor(&ownerless, SECURITY_DESCRIPTOR_REVISION));
    HANDLE primary = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &primary));
    HANDLE good = ImpersonationToken();
    HANDLE noQuery = ImpersonationToken(TOKEN_IMPERSONATE);

    struct Case {
        const char* what;
        SECURITY_DESCRIPTOR* sd;
        HANDLE token;
        DWORD desired;
        DWORD length;
        DWORD error;
    } cases[] = {
        {"primary token", &sd, primary, 1, 20, ERROR_NO_IMPERSONATION_TOKEN},
        {"token opened without TOKEN_QUERY", &sd, noQuery, 1, 20, ERROR_ACCESS_DENIED},
        {"not a token", &sd, reinterpret_cast<HANDLE>(0x7777), 1, 20, ERROR_INVALID_HANDLE},
        {"generic right not mapped", &sd, good, GENERIC_READ, 20, ERROR_GENERIC_NOT_MAPPED},
        {"descriptor without owner and group", &ownerless, good, 1, 20, ERROR_INVALID_SECURITY_DESCR},
        {"privilege buffer too small", &sd, good, 1, 8, ERROR_INSUFFICIENT_BUFFER},
    };
    GENERIC_MAPPING mapping{1, 2, 0, 3};
    for (auto& c : cases) {
        PRIVILEGE_SET privileges;
        DWORD length = c.length, granted = 0xDEAD;
        BOOL status = 2;
        SetLastError(0);
        EXPECT_FALSE(AccessCheck(c.sd, c.token, c.desired, &mapping, &privileges, &length, &granted, &status))
            << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(granted, 0xDEADu) << c.what;  // untouched when the call fails
        if (c.error == ERROR_INSUFFICIENT_BUFFER) {
            EXPECT_EQ(length, sizeof(PRIVILEGE_SET));
        }
    }
    for (HANDLE h : {primary, good, noQuery}) CloseHandle(h);
}

TEST_F(AccessTest, MapGenericMaskReplacesGenericRights) {
    GENERIC_MAPPING mapping{1, 2, 4, 7};
    DWORD mask = GENERIC_READ | GENERIC_EXECUTE | 0x100;
    MapGenericMask(&mask, &mapping);
    EXPECT_EQ(mask, 0x105u);
    mask = GENERIC_ALL;
    MapGenericMask(&mask, &mapping);
    EXPECT_EQ(mask, 7u);
}

}  // namespace
