// Tokens and identity: the process token made from the machine profile, thread
// impersonation, token handles, user names and the printer-client calls.
#include <cstring>

#include "platform/internal.h"
#include "platform/kernel/nls_internal.h"
#include "platform/advapi/security_internal.h"
#include "platform/kernel/sync_internal.h"
#include "platform/testing.h"

namespace {

// Builds tokens from the machine profile, hands them out as handles and tracks which one each
// thread impersonates, null meaning none. ImpersonateSelf stores a copy of the process token here,
// and the user name, thread token and membership calls consult it until RevertToSelf or
// RevertToPrinterSelf clears it. The printer pair carries it through a handle: RevertToPrinterSelf
// parks it there and ImpersonatePrinterClient puts it back. Tokens are shared as const snapshots,
// so one already made keeps its identity when the profile changes. A mutex guards the log of
// printer calls.
thread_local std::shared_ptr<const plat::TokenData> t_threadToken;

std::mutex g_recordMutex;
// The list is never deleted, so it stays usable while static objects are being destroyed. It is
// returned without a lock; callers must hold g_recordMutex for as long as they use it.
std::vector<std::string>& Records() {
    static auto* v = new std::vector<std::string>;
    return *v;
}
void Record(const char* what) {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    Records().push_back(what);
}

// The constant exists for its initializer, which runs at static initialization: it registers token
// handles as closeable and has the printer log emptied whenever the root changes.
const bool g_registered = [] {
    plat::RegisterCloseable(plat::Kind::Token);
    plat::OnRootChange([] { plattest::ClearPrinterClientCalls(); });
    return true;
}();

// FNV-1a over whole 16-bit units rather than bytes. Each unit goes through FoldChar first, so
// names that fold alike hash alike. An empty name gives the start value 2166136261.
uint32_t Fnv1a(std::u16string_view s) {
    uint32_t h = 2166136261u;
    for (char16_t c : s) {
        h ^= uint32_t(plat::FoldChar(c));
        h *= 16777619u;
    }
    return h;
}

// A local account SID, S-1-5-21-<machine>-<rid>: stable for a machine and user name.
plat::SidBytes UserSid(const plat::MachineProfile& p) {
    uint32_t m = Fnv1a(p.computer);
    // The result lies between 1000 and 100999: a hash of 2166136261 leaves 36261 and gives 37261.
    // Two user names can therefore share a value.
    DWORD rid = 1000 + Fnv1a(p.user) % 100000;
    // The three machine parts all derive from the one computer-name hash; the multiplication wraps
    // at 32 bits.
    return plat::MakeSid(5, {SECURITY_NT_NON_UNIQUE, m, m * 2654435761u, m ^ 0x5A5A5A5Au, rid});
}

bool Fail(DWORD err) {
    SetLastError(err);
    return false;
}

// Token rights a generic right stands for.
ACCESS_MASK MapTokenAccess(ACCESS_MASK a) {
    // Requests are granted as asked, with no access check. Generic rights are expanded when the
    // handle is made because TokenForHandle compares specific bits: GENERIC_READ has to become
    // TOKEN_READ for a TOKEN_QUERY test to pass.
    if (a & MAXIMUM_ALLOWED) a = (a & ~DWORD(MAXIMUM_ALLOWED)) | TOKEN_ALL_ACCESS;
    if (a & GENERIC_READ) a |= TOKEN_READ;
    if (a & GENERIC_WRITE) a |= TOKEN_WRITE;
    if (a & GENERIC_EXECUTE) a |= TOKEN_EXECUTE;
    if (a & GENERIC_ALL) a |= TOKEN_ALL_ACCESS;
    return a & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

HANDLE NewTokenHandle(std::shared_ptr<const plat::TokenData> token, ACCESS_MASK access) {
    auto obj = std::make_shared<plat::TokenObject>();
    obj->token = std::move(token);
    obj->access = MapTokenAccess(access);
    return plat::AddHandle(obj);
}

std::shared_ptr<const plat::TokenData> ImpersonationCopy(SECURITY_IMPERSONATION_LEVEL level) {
    // The process token is const and primary, so a copy is made whose type and level can be
    // changed.
    auto t = std::make_shared<plat::TokenData>(*plat::ProcessTokenData());
    t->type = TokenImpersonation;
    t->level = level;
    return t;
}

std::u16string EffectiveUser() {
    // An impersonating thread reports the name captured when its token was made; other threads
    // read the current profile.
    auto t = t_threadToken;
    return t ? t->user : plat::SharedProfile()->user;
}

}  // namespace

namespace plat {

SidBytes MakeSid(uint64_t authority, std::initializer_list<DWORD> subAuthorities) {
    SidBytes s(8 + 4 * subAuthorities.size());
    s[0] = SID_REVISION;
    s[1] = BYTE(subAuthorities.size());
    // The authority is stored with its highest byte first, unlike the sub-authorities, which are
    // copied in machine order. Authority 5 becomes 0, 0, 0, 0, 0, 5.
    for (int i = 0; i < 6; ++i) s[2 + i] = BYTE(authority >> (8 * (5 - i)));
    size_t off = 8;
    for (DWORD sub : subAuthorities) {
        std::memcpy(&s[off], &sub, 4);
        off += 4;
    }
    return s;
}

// Only the first two bytes are read. Whether the sub-authorities fit in the memory is up to the
// caller, who can compare SidLength with the space, as AccessCheck does.
bool SidIsValid(const void* sid) {
    auto* b = static_cast<const BYTE*>(sid);
    return b && b[0] == SID_REVISION && b[1] <= SID_MAX_SUB_AUTHORITIES;
}

// Needs a SID that passed SidIsValid; the longest, with 15 sub-authorities, takes 68 bytes.
DWORD SidLength(const void* sid) { return 8 + 4 * DWORD(static_cast<const BYTE*>(sid)[1]); }

// An invalid SID equals nothing, not even itself. Lengths are compared first so that memcmp stays
// within both.
bool SidEquals(const void* a, const void* b) {
    if (!SidIsValid(a) || !SidIsValid(b)) return false;
    DWORD n = SidLength(a);
    return n == SidLength(b) && std::memcmp(a, b, n) == 0;
}

bool TokenData::Holds(const void* sid) const {
    if (SidEquals(userSid.data(), sid)) return true;
    for (auto& g : groups)
        if (SidEquals(g.data(), sid)) return true;
    return false;
}

// Each call builds a new token from the current profile, so two calls around a profile change can
// differ.
std::shared_ptr<const TokenData> ProcessTokenData() {
    MachineProfile p = Profile();
    auto t = std::make_shared<TokenData>();
    t->user = p.user;
    t->admin = p.admin;
    t->userSid = UserSid(p);
    t->groups = {
        MakeSid(1, {SECURITY_WORLD_RID}),                                // Everyone
        MakeSid(2, {SECURITY_LOCAL_RID}),                                // LOCAL
        MakeSid(5, {SECURITY_INTERACTIVE_RID}),                          // INTERACTIVE
        MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}),                   // Authenticated Users
        MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}),  // BUILTIN\Users
    };
    // This group is what makes a membership check for the administrators alias succeed; the admin
    // flag itself only feeds TokenElevation.
    if (p.admin) t->groups.push_back(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
    return t;
}

std::shared_ptr<const TokenData> ThreadTokenData() { return t_threadToken; }

std::shared_ptr<const TokenData> TokenForHandle(HANDLE h, ACCESS_MASK need, DWORD* err) {
    auto obj = LookupAs<TokenObject>(h, Kind::Token);
    if (!obj) {
        *err = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // Every needed bit must be present: a handle with only TOKEN_IMPERSONATE (0x4) fails a need of
    // TOKEN_QUERY (0x8).
    if ((obj->access & need) != need) {
        *err = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    return obj->token;
}

}  // namespace plat

PLATAPI BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size) try {
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string user = EffectiveUser();
    // The size counts the terminator on success and on failure alike: "sam" needs 4 and reports 4.
    DWORD need = DWORD(user.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, user.c_str(), need * sizeof(WCHAR));
    *size = need;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size) try {
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    // Converted before measuring, because a multibyte code page can need more bytes than the name
    // has UTF-16 units.
    std::string user = plat::WideToAnsi(CP_ACP, EffectiveUser());
    DWORD need = DWORD(user.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, user.c_str(), need);
    *size = need;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level) try {
    DWORD err = 0;
    if (plat::CallShouldFail("ImpersonateSelf", &err)) return Fail(err);
    if (level < SecurityAnonymous || level > SecurityDelegation) return Fail(ERROR_INVALID_PARAMETER);
    t_threadToken = ImpersonationCopy(level);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI RevertToSelf(void) try {
    t_threadToken.reset();
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token) try {
    (void)openAsSelf;  // one security context: opening as self changes nothing
    DWORD err = 0;
    if (plat::CallShouldFail("OpenThreadToken", &err)) return Fail(err);
    if (!token) return Fail(ERROR_INVALID_PARAMETER);
    // Only the value GetCurrentThread returns is accepted, since t_threadToken reaches no thread
    // but the calling one.
    if (thread != GetCurrentThread()) return Fail(ERROR_INVALID_HANDLE);
    auto t = t_threadToken;
    if (!t) return Fail(ERROR_NO_TOKEN);
    if (t->level == SecurityAnonymous) return Fail(ERROR_CANT_OPEN_ANONYMOUS);
    *token = NewTokenHandle(t, access);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) try {
    DWORD err = 0;
    if (plat::CallShouldFail("OpenProcessToken", &err)) return Fail(err);
    if (!token) return Fail(ERROR_INVALID_PARAMETER);
    if (process != GetCurrentProcess()) return Fail(ERROR_INVALID_HANDLE);
    *token = NewTokenHandle(plat::ProcessTokenData(), access);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS cls, LPVOID info, DWORD size,
                                        PDWORD returned) try {
    DWORD err = 0;
    if (plat::CallShouldFail("GetTokenInformation", &err)) return Fail(err);
    auto t = plat::TokenForHandle(token, TOKEN_QUERY, &err);
    if (!t) return Fail(err);
    if (!returned) return Fail(ERROR_INVALID_PARAMETER);
    // Handles the classes whose answer is one DWORD. The size is reported before the buffer is
    // tested, so a failed call still tells the caller how much to provide.
    auto fixed = [&](DWORD value) -> BOOL {
        *returned = sizeof(DWORD);
        if (!info || size < sizeof(DWORD)) return Fail(ERROR_BAD_LENGTH);
        std::memcpy(info, &value, sizeof value);
        return TRUE;
    };
    switch (cls) {
    case TokenUser: {
        // The SID is placed right behind the structure in the same buffer. A user SID has five
        // sub-authorities and takes 28 bytes, so with a 16-byte TOKEN_USER the need is 44. Sid
        // points into the buffer, so copying the buffer elsewhere leaves the pointer aimed at the
        // old place.
        DWORD need = DWORD(sizeof(TOKEN_USER) + t->userSid.size());
        *returned = need;
        if (!info || size < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
        auto* out = static_cast<TOKEN_USER*>(info);
        BYTE* sid = static_cast<BYTE*>(info) + sizeof(TOKEN_USER);
        std::memcpy(sid, t->userSid.data(), t->userSid.size());
        out->User.Sid = sid;
        out->User.Attributes = 0;
        return TRUE;
    }
    case TokenType:
        return fixed(DWORD(t->type));
    case TokenImpersonationLevel:
        // A primary token has no meaningful impersonation level, so the question is refused.
        if (t->type != TokenImpersonation) return Fail(ERROR_INVALID_PARAMETER);
        return fixed(DWORD(t->level));
    case TokenElevation:
        return fixed(t->admin ? 1 : 0);
    }
    return Fail(ERROR_INVALID_PARAMETER);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember) try {
    DWORD err = 0;
    if (plat::CallShouldFail("CheckTokenMembership", &err)) return Fail(err);
    if (!isMember) return Fail(ERROR_INVALID_PARAMETER);
    if (!plat::SidIsValid(sid)) return Fail(ERROR_INVALID_SID);
    std::shared_ptr<const plat::TokenData> t;
    if (!token) {
        // No token: the thread's impersonation token, else a copy of the process token.
        t = t_threadToken ? t_threadToken : ImpersonationCopy(SecurityIdentification);
    } else {
        t = plat::TokenForHandle(token, TOKEN_QUERY, &err);
        if (!t) return Fail(err);
        // A primary token, such as one from OpenProcessToken, is refused; passing null is the way
        // to ask about the process.
        if (t->type != TokenImpersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN);
    }
    *isMember = t->Holds(sid) ? TRUE : FALSE;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI HANDLE WINAPI RevertToPrinterSelf(void) try {
    auto t = t_threadToken;
    if (!t) {
        Record("RevertToPrinterSelf: not impersonating");
        return nullptr;
    }
    // The handle is made before the thread's token is dropped, so if making it throws, the thread
    // goes on impersonating.
    HANDLE h = NewTokenHandle(t, TOKEN_IMPERSONATE | TOKEN_QUERY);
    t_threadToken.reset();
    Record("RevertToPrinterSelf: client token");
    return h;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI ImpersonatePrinterClient(HANDLE token) try {
    auto obj = plat::LookupAs<plat::TokenObject>(token, plat::Kind::Token);
    if (!obj) {
        Record("ImpersonatePrinterClient: invalid handle");
        return Fail(ERROR_INVALID_HANDLE);
    }
    // The thread takes its own share of the token before the handle is removed. The handle is used
    // up by success, so the caller must not close it or pass it again.
    t_threadToken = obj->token;
    plat::RemoveHandle(token);
    Record("ImpersonatePrinterClient: resumed");
    return TRUE;
} PLAT_GUARD(FALSE)

namespace plattest {

// Returns a copy made under the lock, so the caller can read it while other threads go on
// recording.
PLATTEST std::vector<std::string> PrinterClientCalls() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return Records();
}

PLATTEST void ClearPrinterClientCalls() {
    std::lock_guard<std::mutex> lock(g_recordMutex);
    Records().clear();
}

}  // namespace plattest
