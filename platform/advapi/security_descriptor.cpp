// SIDs, ACLs, security descriptors and the access check, over the real byte
// layouts so that descriptors built by callers read as Windows reads them.
#include <cstring>

#include "platform/internal.h"
#include "platform/advapi/security_internal.h"
#include "platform/kernel/sync_internal.h"

namespace {

// Builds and checks SIDs, ACLs and security descriptors in memory, and decides access from them. A
// caller allocates a SID, initializes an ACL, appends allow entries to it and attaches it to an
// initialized absolute descriptor, which keeps pointers rather than copies. WalkAcl and ReadSd are
// the shared readers: validation and AccessCheck go through both, and AddAccessAllowedAce uses
// WalkAcl to find where the next entry goes. AccessCheck separates a failed call, which returns
// FALSE, from a refused access, which returns TRUE with a FALSE status.
bool Fail(DWORD err) {
    SetLastError(err);
    return false;
}

// True means the call must fail, with the last error already set, so callers just return FALSE.
// They ask before validating arguments or writing any output.
bool Injected(const char* name) {
    DWORD err = 0;
    if (!plat::CallShouldFail(name, &err)) return false;
    SetLastError(err);
    return true;
}

constexpr ACCESS_MASK kGenericBits = GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL;

// Walks the ACEs of an ACL; false when the ACL is malformed. *used is the
// number of bytes the header and the ACEs take.
bool WalkAcl(const ACL* acl, size_t* used) {
    // The header is vetted first because AclSize is the bound for the whole walk.
    if (!acl || acl->AclRevision < ACL_REVISION || acl->AclRevision > ACL_REVISION_DS || acl->AclSize < sizeof(ACL))
        return false;
    auto* bytes = reinterpret_cast<const BYTE*>(acl);
    size_t off = sizeof(ACL);
    for (WORD i = 0; i < acl->AceCount; ++i) {
        if (off + sizeof(ACE_HEADER) > acl->AclSize) return false;
        ACE_HEADER h;
        std::memcpy(&h, bytes + off, sizeof h);
        // An AceSize of 0 would keep the walk in place, and one that is not a multiple of 4 would
        // misalign the next entry. In a 28-byte ACL the first entry, at offset 8, can take at most
        // 20 bytes.
        if (h.AceSize < sizeof(ACE_HEADER) || (h.AceSize & 3) != 0 || off + h.AceSize > acl->AclSize) return false;
        off += h.AceSize;
    }
    if (used) *used = off;
    return true;
}

// The parts of a descriptor in either form.
struct SdView {
    // The pointers refer to the caller's memory and own nothing, so a view must not outlive the
    // descriptor it was read from.
    WORD control = 0;
    const void* owner = nullptr;
    const void* group = nullptr;
    const ACL* dacl = nullptr;
};

// Turns both descriptor forms into plain pointers. Only the revision is checked here; the SIDs and
// the ACL behind the pointers are left for the callers to validate.
bool ReadSd(const void* sd, SdView* v) {
    auto* b = static_cast<const BYTE*>(sd);
    if (!b || b[0] != SECURITY_DESCRIPTOR_REVISION) return false;
    // The control word sits at offset 2 in both layouts, so it can be read before the form is
    // known.
    std::memcpy(&v->control, b + 2, sizeof v->control);
    if (v->control & SE_SELF_RELATIVE) {
        SECURITY_DESCRIPTOR_RELATIVE r;
        std::memcpy(&r, b, sizeof r);
        // The self-relative form stores byte offsets from the start of the descriptor, with 0 for
        // an absent part. An Owner of 20 means the SID begins right after the 20-byte header.
        v->owner = r.Owner ? b + r.Owner : nullptr;
        v->group = r.Group ? b + r.Group : nullptr;
        v->dacl = r.Dacl ? reinterpret_cast<const ACL*>(b + r.Dacl) : nullptr;
    } else {
        auto* a = static_cast<const SECURITY_DESCRIPTOR*>(sd);
        v->owner = a->Owner;
        v->group = a->Group;
        v->dacl = a->Dacl;
    }
    // The pointer counts only with the flag set. From here on an absent DACL and a NULL DACL look
    // the same: both are null.
    if (!(v->control & SE_DACL_PRESENT)) v->dacl = nullptr;
    return true;
}

// The absolute descriptor a Set call may change, or null with the error set.
SECURITY_DESCRIPTOR* Writable(PSECURITY_DESCRIPTOR sd) {
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
    if (!d) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (d->Revision != SECURITY_DESCRIPTOR_REVISION) {
        SetLastError(ERROR_UNKNOWN_REVISION);
        return nullptr;
    }
    // The self-relative form has 32-bit offsets where the absolute form has pointers, so a Set
    // call cannot store its pointer there.
    if (d->Control & SE_SELF_RELATIVE) {
        SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return nullptr;
    }
    return d;
}

void SetFlag(SECURITY_DESCRIPTOR* d, WORD flag, bool on) {
    d->Control = on ? WORD(d->Control | flag) : WORD(d->Control & ~flag);
}

}  // namespace

PLATAPI BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1,
                                             DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                                             PSID* sid) try {
    if (Injected("AllocateAndInitializeSid")) return FALSE;
    if (!authority || !sid) return Fail(ERROR_INVALID_PARAMETER);
    // The call has only eight sub-authority parameters, although a SID itself may hold up to 15.
    if (count < 1 || count > 8) return Fail(ERROR_INVALID_SID);
    const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
    // Revision, count and the 6-byte authority take 8 bytes, then 4 for each sub-authority: a
    // count of 2 gives 16.
    DWORD size = 8 + 4 * DWORD(count);
    // This must come from LocalAlloc because FreeSid releases the SID with LocalFree.
    auto* b = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size));
    if (!b) return FALSE;  // LocalAlloc set the error
    b[0] = SID_REVISION;
    b[1] = count;
    std::memcpy(b + 2, authority->Value, 6);
    std::memcpy(b + 8, subs, 4 * size_t(count));
    *sid = b;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI PVOID WINAPI FreeSid(PSID sid) try { return LocalFree(sid); } PLAT_GUARD(sid)

PLATAPI DWORD WINAPI GetLengthSid(PSID sid) try {
    if (!plat::SidIsValid(sid)) {
        SetLastError(ERROR_INVALID_SID);
        return 0;
    }
    return plat::SidLength(sid);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI IsValidSid(PSID sid) try {
    if (plat::SidIsValid(sid)) return TRUE;
    return Fail(ERROR_INVALID_SID);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI EqualSid(PSID a, PSID b) try {
    if (!plat::SidIsValid(a) || !plat::SidIsValid(b)) return Fail(ERROR_INVALID_SID);
    // Clearing the error lets a caller tell FALSE for two different SIDs from FALSE for an invalid
    // one.
    SetLastError(ERROR_SUCCESS);
    return plat::SidEquals(a, b) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI InitializeAcl(PACL acl, DWORD size, DWORD revision) try {
    if (Injected("InitializeAcl")) return FALSE;
    if (!acl) return Fail(ERROR_INVALID_PARAMETER);
    if (size < sizeof(ACL)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    // AclSize is a 16-bit field, so a larger size could not be recorded.
    if (size > 0xFFFF || revision < ACL_REVISION || revision > ACL_REVISION_DS) return Fail(ERROR_INVALID_PARAMETER);
    acl->AclRevision = BYTE(revision);
    acl->Sbz1 = 0;
    // Entry sizes are multiples of 4, so a ragged tail could never be used: 30 is recorded as 28.
    acl->AclSize = WORD(size & ~DWORD(3));  // whole DWORDs only
    acl->AceCount = 0;
    acl->Sbz2 = 0;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid) try {
    if (Injected("AddAccessAllowedAce")) return FALSE;
    size_t used = 0;
    // The walk both validates the existing entries and yields the offset of the first free byte,
    // so the ACL must have been initialized before.
    if (!WalkAcl(acl, &used)) return Fail(ERROR_INVALID_ACL);
    if (!plat::SidIsValid(sid)) return Fail(ERROR_INVALID_SID);
    if (revision < ACL_REVISION || revision > ACL_REVISION_DS) return Fail(ERROR_REVISION_MISMATCH);
    DWORD sidLen = plat::SidLength(sid);
    // The SID follows the 4-byte header and the 4-byte mask directly. One sub-authority makes a
    // 12-byte SID and a 20-byte entry, and the total stays a multiple of 4 as WalkAcl requires.
    size_t aceSize = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + sidLen;
    // Nothing is written before this last check, so a failed add leaves the ACL as it was. A
    // 28-byte ACL takes exactly one 20-byte entry (8 + 20), and a count of 0xFFFF would wrap to 0.
    if (used + aceSize > acl->AclSize || acl->AceCount == 0xFFFF) return Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
    BYTE* at = reinterpret_cast<BYTE*>(acl) + used;
    ACE_HEADER h{ACCESS_ALLOWED_ACE_TYPE, 0, WORD(aceSize)};
    std::memcpy(at, &h, sizeof h);
    std::memcpy(at + sizeof h, &mask, sizeof mask);
    std::memcpy(at + sizeof h + sizeof mask, sid, sidLen);
    ++acl->AceCount;
    // The revision only rises; adding with a lower one keeps the ACL's own.
    if (revision > acl->AclRevision) acl->AclRevision = BYTE(revision);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision) try {
    if (Injected("InitializeSecurityDescriptor")) return FALSE;
    if (!sd) return Fail(ERROR_INVALID_PARAMETER);
    if (revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
    // All zeros means absolute form with no owner, group or DACL. SE_SELF_RELATIVE is clear, as
    // Writable demands of later Set calls.
    std::memset(sd, 0, sizeof(SECURITY_DESCRIPTOR));
    static_cast<SECURITY_DESCRIPTOR*>(sd)->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted) try {
    if (Injected("SetSecurityDescriptorDacl")) return FALSE;
    SECURITY_DESCRIPTOR* d = Writable(sd);
    if (!d) return FALSE;
    if (!present) {
        // Only the flag goes; the DACL pointer and the defaulted flag are ignored.
        SetFlag(d, SE_DACL_PRESENT, false);
        return TRUE;
    }
    SetFlag(d, SE_DACL_PRESENT, true);
    SetFlag(d, SE_DACL_DEFAULTED, defaulted != FALSE);
    // Only the pointer is stored, so the ACL must live as long as the descriptor is used; the
    // owner and group SIDs follow the same rule.
    d->Dacl = dacl;  // null = a NULL DACL: access for everyone
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted) try {
    if (Injected("SetSecurityDescriptorOwner")) return FALSE;
    SECURITY_DESCRIPTOR* d = Writable(sd);
    if (!d) return FALSE;
    d->Owner = owner;
    SetFlag(d, SE_OWNER_DEFAULTED, defaulted != FALSE);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted) try {
    if (Injected("SetSecurityDescriptorGroup")) return FALSE;
    SECURITY_DESCRIPTOR* d = Writable(sd);
    if (!d) return FALSE;
    d->Group = group;
    SetFlag(d, SE_GROUP_DEFAULTED, defaulted != FALSE);
    return TRUE;
} PLAT_GUARD(FALSE)

namespace plat {

bool AclIsValid(const void* acl) { return WalkAcl(static_cast<const ACL*>(acl), nullptr); }

bool SecurityDescriptorIsValid(const void* sd) {
    SdView v;
    // A missing owner or group passes here, whereas AccessCheck insists on both.
    return ReadSd(sd, &v) && (!v.owner || SidIsValid(v.owner)) && (!v.group || SidIsValid(v.group)) &&
           (!v.dacl || WalkAcl(v.dacl, nullptr));
}

}  // namespace plat

PLATAPI BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd) try {
    if (Injected("IsValidSecurityDescriptor")) return FALSE;
    if (!plat::SecurityDescriptorIsValid(sd)) return Fail(ERROR_INVALID_SECURITY_DESCR);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI void WINAPI MapGenericMask(PDWORD mask, const GENERIC_MAPPING* mapping) try {
    if (!mask || !mapping) return;
    DWORD m = *mask;
    // Specific bits already in the mask are kept and the mapped ones are added. With GenericRead
    // 0x20019, a mask of GENERIC_READ | 0x2 ends as 0x2001B once the generic bits are dropped.
    if (m & GENERIC_READ) m |= mapping->GenericRead;
    if (m & GENERIC_WRITE) m |= mapping->GenericWrite;
    if (m & GENERIC_EXECUTE) m |= mapping->GenericExecute;
    if (m & GENERIC_ALL) m |= mapping->GenericAll;
    *mask = m & ~kGenericBits;
} PLAT_GUARD()

PLATAPI BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE token, DWORD desired, const GENERIC_MAPPING* mapping,
                                PPRIVILEGE_SET privileges, LPDWORD privilegesLength, LPDWORD granted,
                                LPBOOL status) try {
    if (Injected("AccessCheck")) return FALSE;
    // The descriptor must be whole, with an owner and a group.
    SdView v;
    // SidIsValid rejects null, which is how a missing owner or group fails. The ACL has to be
    // walked here because the loop below steps by AceSize without checking bounds again.
    if (!ReadSd(sd, &v) || !plat::SidIsValid(v.owner) || !plat::SidIsValid(v.group) ||
        (v.dacl && !WalkAcl(v.dacl, nullptr)))
        return Fail(ERROR_INVALID_SECURITY_DESCR);
    DWORD err = 0;
    auto t = plat::TokenForHandle(token, TOKEN_QUERY, &err);
    if (!t) return Fail(err);
    if (t->type != TokenImpersonation) return Fail(ERROR_NO_IMPERSONATION_TOKEN);
    if (t->level < SecurityIdentification) return Fail(ERROR_BAD_IMPERSONATION_LEVEL);
    // ACE masks are compared bit for bit, so the caller has to run MapGenericMask on the request
    // first.
    if (desired & kGenericBits) return Fail(ERROR_GENERIC_NOT_MAPPED);
    if (!mapping || !privilegesLength || !granted || !status) return Fail(ERROR_INVALID_PARAMETER);
    if (*privilegesLength < sizeof(PRIVILEGE_SET)) {
        *privilegesLength = sizeof(PRIVILEGE_SET);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    if (!privileges) return Fail(ERROR_INVALID_PARAMETER);
    privileges->PrivilegeCount = 0;  // no privilege takes part in these checks
    privileges->Control = 0;

    bool maximum = (desired & MAXIMUM_ALLOWED) != 0;
    ACCESS_MASK wanted = desired & ~DWORD(MAXIMUM_ALLOWED);
    // Caps what MAXIMUM_ALLOWED can return: bits in an ACE beyond the object's own rights and the
    // standard ones are dropped unless the caller asked for them by name.
    ACCESS_MASK everything = mapping->GenericAll | STANDARD_RIGHTS_ALL;
    ACCESS_MASK allowed = 0;
    if (!v.dacl) {
        allowed = everything | wanted;  // no DACL or a NULL DACL: everyone gets everything
    } else {
        // The owner may always read and change the DACL.
        if (t->Holds(v.owner)) allowed |= READ_CONTROL | WRITE_DAC;
        // The owner's rights are already in allowed when the loop starts, so no deny entry can
        // remove them. Order decides the rest: deny 0x2 then allow 0x3 leaves 0x1 allowed, while
        // allow 0x3 then deny 0x2 leaves 0x3.
        ACCESS_MASK denied = 0;
        auto* bytes = reinterpret_cast<const BYTE*>(v.dacl);
        size_t off = sizeof(ACL);
        for (WORD i = 0; i < v.dacl->AceCount; ++i) {
            ACE_HEADER h;
            std::memcpy(&h, bytes + off, sizeof h);
            // Inherit-only entries are meant for child objects, not this one. Allow and deny
            // entries share one layout, so a single size test serves both; other types are stepped
            // over.
            if (!(h.AceFlags & INHERIT_ONLY_ACE) && h.AceSize >= sizeof(ACCESS_ALLOWED_ACE) &&
                (h.AceType == ACCESS_ALLOWED_ACE_TYPE || h.AceType == ACCESS_DENIED_ACE_TYPE)) {
                ACCESS_MASK mask;
                std::memcpy(&mask, bytes + off + sizeof h, sizeof mask);
                const BYTE* sid = bytes + off + sizeof h + sizeof mask;
                size_t room = h.AceSize - sizeof h - sizeof mask;
                // The room test comes first so that the revision and count bytes read by
                // SidIsValid lie inside the entry; only then can the SID's full length be compared
                // with the room.
                if (room >= 8 && plat::SidIsValid(sid) && plat::SidLength(sid) <= room && t->Holds(sid)) {
                    // The first ACE that speaks of a right decides it.
                    if (h.AceType == ACCESS_ALLOWED_ACE_TYPE)
                        allowed |= mask & ~denied;
                    else
                        denied |= mask & ~allowed;
                }
            }
            off += h.AceSize;
        }
    }
    ACCESS_MASK result = maximum ? (allowed & (everything | wanted)) : wanted;
    // There is no partial grant: wanted 0x3 with allowed 0x1 leaves 0x2 and refuses everything. An
    // empty result is refused too, as when desired is 0 or MAXIMUM_ALLOWED finds nothing.
    bool ok = (wanted & ~allowed) == 0 && result != 0;
    *granted = ok ? result : 0;
    *status = ok ? TRUE : FALSE;
    if (!ok) SetLastError(ERROR_ACCESS_DENIED);
    return TRUE;
} PLAT_GUARD(FALSE)
