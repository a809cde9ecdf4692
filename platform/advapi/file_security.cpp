// Security of files and folders: SetFileSecurityW (by name) and SetSecurityInfo
// (through an open handle) keep the owner and the DACL with the file or folder itself
// (an extended attribute), with the identity that applied each, so that they move and
// go with it.
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/advapi/security_internal.h"
#include "platform/kernel/file_internal.h"
#include "platform/kernel/sync_internal.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "platform/win32_fileinfo.h"

namespace {

constexpr const char* kSecurityAttribute = "user.vdlx.security";

BOOL Fail(DWORD err) {
    SetLastError(err);
    return FALSE;
}

// The kept record: four length-prefixed runs (owner SID, DACL, who set the owner,
// who set the DACL), little-endian lengths.
struct Kept {
    std::vector<BYTE> owner, dacl;
    std::u16string ownerBy, daclBy;
};

void PutRun(std::vector<BYTE>* out, const BYTE* bytes, size_t n) {
    for (int i = 0; i < 4; ++i) out->push_back(BYTE(n >> (8 * i)));
    out->insert(out->end(), bytes, bytes + n);
}

bool TakeRun(const std::vector<BYTE>& in, size_t* at, std::vector<BYTE>* run) {
    if (in.size() - *at < 4) return false;
    size_t n = 0;
    for (int i = 0; i < 4; ++i) n |= size_t(in[*at + i]) << (8 * i);
    *at += 4;
    if (in.size() - *at < n) return false;
    run->assign(in.begin() + long(*at), in.begin() + long(*at + n));
    *at += n;
    return true;
}

std::u16string TextOf(const std::vector<BYTE>& run) {
    std::u16string s(run.size() / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = char16_t(run[2 * i] | run[2 * i + 1] << 8);
    return s;
}

std::vector<BYTE> BytesOf(const std::u16string& s) {
    std::vector<BYTE> out;
    for (char16_t c : s) {
        out.push_back(BYTE(c));
        out.push_back(BYTE(c >> 8));
    }
    return out;
}

bool ReadKept(const std::string& host, Kept* k) {
    ssize_t n = getxattr(host.c_str(), kSecurityAttribute, nullptr, 0);
    if (n <= 0) return false;
    std::vector<BYTE> raw(static_cast<size_t>(n));
    n = getxattr(host.c_str(), kSecurityAttribute, raw.data(), raw.size());
    if (n < 0) return false;
    raw.resize(size_t(n));
    size_t at = 0;
    std::vector<BYTE> ownerBy, daclBy;
    if (!TakeRun(raw, &at, &k->owner) || !TakeRun(raw, &at, &k->dacl) || !TakeRun(raw, &at, &ownerBy) ||
        !TakeRun(raw, &at, &daclBy))
        return false;
    k->ownerBy = TextOf(ownerBy);
    k->daclBy = TextOf(daclBy);
    return true;
}

bool WriteKept(const std::string& host, const Kept& k) {
    std::vector<BYTE> raw;
    PutRun(&raw, k.owner.data(), k.owner.size());
    PutRun(&raw, k.dacl.data(), k.dacl.size());
    std::vector<BYTE> ownerBy = BytesOf(k.ownerBy), daclBy = BytesOf(k.daclBy);
    PutRun(&raw, ownerBy.data(), ownerBy.size());
    PutRun(&raw, daclBy.data(), daclBy.size());
    return setxattr(host.c_str(), kSecurityAttribute, raw.data(), raw.size(), 0) == 0;
}

// The owner and DACL of a valid descriptor in either form.
void PartsOf(const void* sd, const BYTE** owner, const ACL** dacl, bool* daclPresent) {
    auto* b = static_cast<const BYTE*>(sd);
    WORD control;
    std::memcpy(&control, b + 2, sizeof control);
    if (control & SE_SELF_RELATIVE) {
        SECURITY_DESCRIPTOR_RELATIVE r;
        std::memcpy(&r, b, sizeof r);
        *owner = r.Owner ? b + r.Owner : nullptr;
        *dacl = r.Dacl ? reinterpret_cast<const ACL*>(b + r.Dacl) : nullptr;
    } else {
        auto* a = static_cast<const SECURITY_DESCRIPTOR*>(sd);
        *owner = static_cast<const BYTE*>(a->Owner);
        *dacl = a->Dacl;
    }
    *daclPresent = (control & SE_DACL_PRESENT) != 0;
    if (!*daclPresent) *dacl = nullptr;
}

// True when the kept DACL grants the token WRITE_DAC.
bool DaclGrantsWriteDac(const std::vector<BYTE>& dacl, const plat::TokenData& token) {
    if (dacl.size() < sizeof(ACL)) return true;  // a null DACL grants everything
    ACL h;
    std::memcpy(&h, dacl.data(), sizeof h);
    size_t off = sizeof(ACL);
    for (WORD i = 0; i < h.AceCount && off + sizeof(ACCESS_ALLOWED_ACE) <= dacl.size(); ++i) {
        ACE_HEADER ah;
        ACCESS_MASK mask;
        std::memcpy(&ah, dacl.data() + off, sizeof ah);
        std::memcpy(&mask, dacl.data() + off + 4, sizeof mask);
        if (ah.AceSize < sizeof(ACE_HEADER) || off + ah.AceSize > dacl.size()) break;
        if (ah.AceType == ACCESS_ALLOWED_ACE_TYPE && !(ah.AceFlags & INHERIT_ONLY_ACE) &&
            (mask & (WRITE_DAC | GENERIC_ALL)) && token.Holds(dacl.data() + off + 8))
            return true;
        off += ah.AceSize;
    }
    return false;
}

// Keeps the owner and the DACL that info names with the entry at a host path (an
// open entry by "/proc/self/fd/N"), after the checks of the caller's token: 0 or the
// Windows error. A null DACL is kept as none, which grants everything.
DWORD Keep(const std::string& at, SECURITY_INFORMATION info, const BYTE* owner, const ACL* dacl) {
    auto token = plat::ThreadTokenData();
    if (!token) token = plat::ProcessTokenData();

    Kept k;
    bool hadRecord = ReadKept(at, &k);
    // Only an owner that the caller holds (or any, for an administrator) may be set.
    if ((info & OWNER_SECURITY_INFORMATION) && !token->admin && !token->Holds(owner)) return ERROR_INVALID_OWNER;
    if (info & DACL_SECURITY_INFORMATION) {
        // Changing the DACL takes WRITE_DAC: the owner and administrators have it.
        bool owns = !hadRecord || k.owner.empty() || token->Holds(k.owner.data());
        if (!token->admin && !owns && !DaclGrantsWriteDac(k.dacl, *token)) return ERROR_ACCESS_DENIED;
    }
    if (info & OWNER_SECURITY_INFORMATION) {
        k.owner.assign(owner, owner + plat::SidLength(owner));
        k.ownerBy = token->user;
    }
    if (info & DACL_SECURITY_INFORMATION) {
        if (dacl)
            k.dacl.assign(reinterpret_cast<const BYTE*>(dacl), reinterpret_cast<const BYTE*>(dacl) + dacl->AclSize);
        else
            k.dacl.clear();
        k.daclBy = token->user;
    }
    if (!WriteKept(at, k)) return plat::ErrorFromErrno(errno);
    return 0;
}

}  // namespace

PLATAPI BOOL WINAPI SetFileSecurityW(LPCWSTR name, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd) try {
    if (!sd || !plat::SecurityDescriptorIsValid(sd)) return Fail(ERROR_INVALID_SECURITY_DESCR);
    plat::FileTarget t;
    if (!plat::ResolveTarget(name, &t)) return FALSE;
    if (!t.exists) return Fail(t.missingError);
    if (DWORD err = 0; plat::CallShouldFail("SetFileSecurityW", &err)) return Fail(err);

    const BYTE* owner = nullptr;
    const ACL* dacl = nullptr;
    bool daclPresent = false;
    PartsOf(sd, &owner, &dacl, &daclPresent);
    if ((info & OWNER_SECURITY_INFORMATION) && !owner) return Fail(ERROR_INVALID_OWNER);
    if (DWORD err = Keep(t.host, info, owner, dacl)) return Fail(err);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI DWORD WINAPI SetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner,
                                     PSID group, PACL dacl, PACL sacl) try {
    auto f = plat::LookupAs<plat::FileObject>(handle, plat::Kind::File);
    if (!f) return ERROR_INVALID_HANDLE;
    if (type != SE_FILE_OBJECT) return ERROR_INVALID_PARAMETER;
    // The parts named are checked before the handle's rights, as the descriptor is
    // built before the object is asked.
    const bool setsOwner = info & OWNER_SECURITY_INFORMATION, setsGroup = info & GROUP_SECURITY_INFORMATION,
               setsDacl = info & DACL_SECURITY_INFORMATION, setsSacl = info & SACL_SECURITY_INFORMATION;
    if ((setsOwner && !owner) || (setsGroup && !group)) return ERROR_INVALID_PARAMETER;
    if ((setsOwner && !plat::SidIsValid(owner)) || (setsGroup && !plat::SidIsValid(group))) return ERROR_INVALID_SID;
    if ((setsDacl && dacl && !plat::AclIsValid(dacl)) || (setsSacl && sacl && !plat::AclIsValid(sacl)))
        return ERROR_INVALID_ACL;
    const DWORD need = (setsOwner || setsGroup ? DWORD(WRITE_OWNER) : 0) | (setsDacl ? DWORD(WRITE_DAC) : 0) |
                       (setsSacl ? DWORD(ACCESS_SYSTEM_SECURITY) : 0);
    if ((f->access & need) != need) return ERROR_ACCESS_DENIED;
    if (DWORD err = 0; plat::CallShouldFail("SetSecurityInfo", &err)) return err;
    // The stand-in's links keep no security of their own, and their targets' is not theirs.
    if (f->link) return ERROR_SUCCESS;
    return Keep("/proc/self/fd/" + std::to_string(f->fd), info, static_cast<const BYTE*>(owner), dacl);
} PLAT_GUARD_CODE(DWORD(ERROR_NOT_ENOUGH_MEMORY))

namespace plattest {

PLATTEST bool FileSecurityOf(const std::u16string& winPath, FileSecurityRecord* out) {
    std::string host = HostPath(winPath);
    Kept k;
    if (host.empty() || !out || !ReadKept(host, &k)) return false;
    out->owner = k.owner;
    out->dacl = k.dacl;
    out->ownerSetBy = k.ownerBy;
    out->daclSetBy = k.daclBy;
    return true;
}

}  // namespace plattest
