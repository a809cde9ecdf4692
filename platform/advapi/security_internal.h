// The token model behind the security calls: tokens made from the machine
// profile (user name, administrator or not). Only platform/ includes this.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace plat {

using SidBytes = std::vector<BYTE>;

// A SID from its identifier authority and sub-authorities.
SidBytes MakeSid(uint64_t authority, std::initializer_list<DWORD> subAuthorities);
// Structural check of a SID in memory (revision 1, at most 15 sub-authorities).
bool SidIsValid(const void* sid);
DWORD SidLength(const void* sid);
bool SidEquals(const void* a, const void* b);
// Structural check of an ACL: its revision, size and the ACEs inside it.
bool AclIsValid(const void* acl);
// Structural check of a security descriptor in either form.
bool SecurityDescriptorIsValid(const void* sd);

struct TokenData {
    std::u16string user;
    bool admin = false;
    TOKEN_TYPE type = TokenPrimary;
    SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
    SidBytes userSid;
    std::vector<SidBytes> groups;  // enabled groups

    // The user or an enabled group of the token is this SID.
    bool Holds(const void* sid) const;
};

struct TokenObject : KObject {
    std::shared_ptr<const TokenData> token;
    ACCESS_MASK access = 0;
    Kind kind() const override { return Kind::Token; }
};

// The process token as the machine profile describes it now.
std::shared_ptr<const TokenData> ProcessTokenData();
// The calling thread's impersonation token, or null.
std::shared_ptr<const TokenData> ThreadTokenData();
// The token behind a handle that was opened with all of `need`; null with *err
// (ERROR_INVALID_HANDLE, ERROR_ACCESS_DENIED) otherwise.
std::shared_ptr<const TokenData> TokenForHandle(HANDLE h, ACCESS_MASK need, DWORD* err);

}  // namespace plat
