// Identity and tokens: the user name, thread impersonation, token handles and
// their information, group membership and the printer-client calls.
#include <thread>

#include "tests/support/testkit.h"

namespace {

class TokenTest : public testkit::RootTest {};

TEST_F(TokenTest, UserNameFollowsTheSizeProtocol) {
    Profile().user = u"M\u00fcller";
    DWORD size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 7u);  // terminator included
    WCHAR small[6];
    size = 6;
    EXPECT_FALSE(GetUserNameW(small, &size));
    EXPECT_EQ(size, 7u);
    WCHAR buf[257];
    size = 257;
    ASSERT_TRUE(GetUserNameW(buf, &size));
    EXPECT_EQ(std::u16string(buf), u"M\u00fcller");
    EXPECT_EQ(size, 7u);

    char ansi[16];
    DWORD bytes = sizeof ansi;
    ASSERT_TRUE(GetUserNameA(ansi, &bytes));
    EXPECT_STREQ(ansi, "M\xfcller");  // code page 1252
    EXPECT_EQ(bytes, 7u);
}

TEST_F(TokenTest, ThreadTokenExistsOnlyWhileImpersonating) {
    HANDLE t = reinterpret_cast<HANDLE>(0x1);
    SetLastError(0);
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));

    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
    DWORD otherError = 0;
    std::thread([&] {
        HANDLE other = nullptr;
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &other)) otherError = GetLastError();
    }).join();
    EXPECT_EQ(otherError, DWORD(ERROR_NO_TOKEN));  // impersonation is per thread

    DWORD level = 0, returned = 0;
    ASSERT_TRUE(GetTokenInformation(t, TokenImpersonationLevel, &level, sizeof level, &returned));
    EXPECT_EQ(level, DWORD(SecurityImpersonation));
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_TRUE(RevertToSelf());
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));

    ASSERT_TRUE(ImpersonateSelf(SecurityAnonymous));
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANT_OPEN_ANONYMOUS));
    RevertToSelf();
}

TEST_F(TokenTest, TokenUserFollowsTheSizeProtocol) {
    HANDLE process = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &process));
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(GetTokenInformation(process, TokenUser, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_EQ(needed, sizeof(TOKEN_USER) + 28);  // S-1-5-21-a-b-c-rid

    alignas(8) BYTE buf[64];
    ASSERT_TRUE(GetTokenInformation(process, TokenUser, buf, sizeof buf, &needed));
    auto* user = reinterpret_cast<TOKEN_USER*>(buf);
    ASSERT_TRUE(IsValidSid(user->User.Sid));
    const BYTE* sid = static_cast<const BYTE*>(user->User.Sid);
    EXPECT_EQ(sid[1], 5);  // five sub-authorities
    EXPECT_EQ(sid[7], 5);  // NT authority
    EXPECT_EQ(sid[8], 21);

    // The same user gets the same SID; another user another one.
    alignas(8) BYTE again[64];
    HANDLE second = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &second));
    ASSERT_TRUE(GetTokenInformation(second, TokenUser, again, sizeof again, &needed));
    EXPECT_TRUE(EqualSid(user->User.Sid, reinterpret_cast<TOKEN_USER*>(again)->User.Sid));
    CloseHandle(second);
    Profile().user = u"someone else";
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &second));
    ASSERT_TRUE(GetTokenInformation(second, TokenUser, again, sizeof again, &needed));
    EXPECT_FALSE(EqualSid(user->User.Sid, reinterpret_cast<TOKEN_USER*>(again)->User.Sid));
    CloseHandle(second);

    DWORD type = 0;
    ASSERT_TRUE(GetTokenInformation(process, TokenType, &type, sizeof type, &needed));
    EXPECT_EQ(type, DWORD(TokenPrimary));
    SetLastError(0);
    EXPECT_FALSE(GetTokenInformation(process, TokenType, &type, 2, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_LENGTH));

    HANDLE noQuery = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &noQuery));
    EXPECT_FALSE(GetTokenInformation(noQuery, TokenUser, buf, sizeof buf, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(noQuery);
    CloseHandle(process);
}

TEST_F(TokenTest, MembershipOfAdministratorsFollowsTheProfile) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr, users = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 545, 0, 0, 0, 0, 0, 0, &users));
    for (bool admin : {true, false}) {
        Profile().admin = admin;
        BOOL member = 2, user = 2;
        ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
        ASSERT_TRUE(CheckTokenMembership(nullptr, users, &user));
        EXPECT_EQ(member, admin ? TRUE : FALSE);
        EXPECT_EQ(user, TRUE);
    }
    HANDLE primary = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &primary));
    BOOL member = 2;
    EXPECT_FALSE(CheckTokenMembership(primary, admins, &member));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_IMPERSONATION_TOKEN));
    CloseHandle(primary);
    EXPECT_EQ(FreeSid(admins), nullptr);
    EXPECT_EQ(FreeSid(users), nullptr);
}

TEST_F(TokenTest, PrinterClientCallsSuspendAndResumeImpersonation) {
    EXPECT_EQ(RevertToPrinterSelf(), nullptr);  // nobody impersonated

    ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation));
    HANDLE client = RevertToPrinterSelf();
    ASSERT_NE(client, nullptr);
    HANDLE t = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));  // the thread is itself again
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));

    EXPECT_TRUE(ImpersonatePrinterClient(client));
    EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t));
    CloseHandle(t);
    EXPECT_FALSE(CloseHandle(client));  // ImpersonatePrinterClient closed it
    EXPECT_FALSE(ImpersonatePrinterClient(client));
    RevertToSelf();

    EXPECT_EQ(plattest::PrinterClientCalls(),
              (std::vector<std::string>{"RevertToPrinterSelf: not impersonating", "RevertToPrinterSelf: client token",
                                        "ImpersonatePrinterClient: resumed", "ImpersonatePrinterClient: invalid handle"}));
}

}  // namespace
