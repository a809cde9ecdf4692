// The settings folders of printer set-up: where the common folder is, its creation
// and removal, and the owner and access rights that let every user of the printer
// change its files.
#include "common/system/cmn_delete_tree.h"
#include "common/system/system.h"
#include "platform/win32_fileinfo.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/ui_build.h"

namespace {

constexpr char16_t kSettingsFolderName[] = u"_vdlx";
constexpr char16_t kOrbekIni[] = u"Orbek.ini";
constexpr BYTE kInheritFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

DWORD Length(LPCWSTR s) {
    DWORD n = 0;
    while (s[n]) ++n;
    return n;
}

// A SID from AllocateAndInitializeSid, freed on every path.
class Sid {
public:
    Sid(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1) {
        if (!AllocateAndInitializeSid(&authority, count, s0, s1, 0, 0, 0, 0, 0, 0, &sid_)) sid_ = nullptr;
    }
    Sid(const Sid&) = delete;
    Sid& operator=(const Sid&) = delete;
    ~Sid() {
        if (sid_) FreeSid(sid_);
    }
    PSID get() const { return sid_; }

private:
    PSID sid_ = nullptr;
};

// What securing sets: the owner or the DACL (info names which) for one entry or a tree.
struct Rights {
    PSID owner;
    PACL dacl;
    SECURITY_INFORMATION info;
};

// An open handle, closed on every path.
class OpenEntry {
public:
    OpenEntry(LPCWSTR path, DWORD access) : h_(CmnOpenEntry(path, access)) {}
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;
    ~OpenEntry() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

constexpr int kEntryLeft = -1;

// Sets the rights of one entry through a handle opened on the entry itself, never by
// its name again: a link met there, planted before or after the entry was looked at,
// is the handle's own entry and is left alone, and nothing planted after the open can
// redirect the change. A file must have this one name, so that no change reaches
// through to another file. 1 when set, 0 when the set failed, kEntryLeft when the
// entry could not be opened or was left alone; *attributes are the entry's then, or
// INVALID_FILE_ATTRIBUTES.
int SecureEntry(LPCWSTR path, const Rights& r, DWORD* attributes) {
    *attributes = INVALID_FILE_ATTRIBUTES;
    const DWORD access = ((r.info & OWNER_SECURITY_INFORMATION) ? DWORD(WRITE_OWNER) : 0) |
                         ((r.info & DACL_SECURITY_INFORMATION) ? DWORD(WRITE_DAC) : 0);
    OpenEntry entry(path, access);
    BY_HANDLE_FILE_INFORMATION info{};
    if (entry.get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(entry.get(), &info)) return kEntryLeft;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return kEntryLeft;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks != 1) return kEntryLeft;
    *attributes = info.dwFileAttributes;
    return SetSecurityInfo(entry.get(), SE_FILE_OBJECT, r.info, r.owner, nullptr, r.dacl, nullptr) == ERROR_SUCCESS
               ? 1
               : 0;
}

int ApplyToTree(LPCWSTR folder, const Rights& r, DWORD flags);

// The rights on the path and, without INST_SECURE_PATH_ONLY, on the folder's entries.
// A path that is itself a link is left alone.
int ApplyRights(LPCWSTR path, const Rights& r, DWORD flags) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    const int set = SecureEntry(path, r, &attributes);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    int done = set == 1 ? 1 : 0;
    if (!(flags & INST_SECURE_PATH_ONLY) && (attributes & FILE_ATTRIBUTE_DIRECTORY)) done &= ApplyToTree(path, r, flags);
    return done;
}

}  // namespace

// ---- Folders ----

DWORD InstGetCommonFolderForInfo(LPWSTR buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!buffer || size == 0) return 0;
    if (!info) return CmnGetCommonSettingsFolderForPrinter(buffer, size, printer);
    if (UiInfoNamesServer(info) && CmnGetPrinterDataFolder(printer, u"_VDLXDirectoryClient", buffer, size) == 1 &&
        buffer[0])
        return Length(buffer);
    // Not served: the registry value or the system drive's folder, as for no printer.
    return CmnGetCommonSettingsFolderForPrinter(buffer, size, nullptr);
}

DWORD InstGetSettingsRoot(LPWSTR buffer, DWORD size, HANDLE printer, const PRINTER_INFO_2W* info) {
    if (!CmnIsNt5OrLater()) return CmnGetSystemDir(buffer, size, nullptr);
    return InstGetCommonFolderForInfo(buffer, size, printer, info);
}

DWORD InstGetSystemDriveFolder(LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    CmnBuildSystemDrivePath(buffer, size, kSettingsFolderName);
    return Length(buffer);
}

int InstEnsureCommonFolder(SettingsContext* ctx) { return InstCreateCommonFolder(ctx ? ctx->printer : nullptr); }

int InstIsFolderRefused(LPCWSTR folder) {
    if (!folder || !folder[0]) return 0;
    CmnFolderHold hold;
    return !hold.Hold(folder) && GetLastError() == ERROR_STOPPED_ON_SYMLINK ? 1 : 0;
}

int InstCreateCommonFolder(HANDLE printer) {
    WCHAR folder[MAX_PATH] = {};
    if (!InstGetCommonFolderForInfo(folder, MAX_PATH, printer, nullptr)) return 0;
    // Held while it is made hidden and given its rights: they reach this folder.
    CmnFolderHold hold(folder, CMN_HOLD_MAKE_LAST);
    if (!hold.held()) return 0;
    int done = CmnChangeFileAttributes(folder, ~DWORD(0), FILE_ATTRIBUTE_HIDDEN) ? 1 : 0;
    done &= InstApplyAdminOwner(folder, INST_SECURE_PATH_ONLY);
    done &= InstApplyOpenDacl(folder, INST_SECURE_PATH_ONLY);
    return done;
}

int InstDeleteTree(LPCWSTR folder) { return CmnDeleteTree(folder, CMN_TREE_KEEP_TOP) ? 1 : 0; }

int InstRemoveSystemDriveFolder(HANDLE) {
    WCHAR folder[MAX_PATH] = {};
    if (!InstGetSystemDriveFolder(folder, MAX_PATH)) return 0;
    return CmnDeleteTree(folder, 0) ? 1 : 0;
}

// ---- Access rights ----

namespace {

struct Securing {
    Rights rights;
    DWORD flags;
    int done;
};

// One entry of a folder being secured; a link is left as it is, and so is a file
// with more than one name.
void SecureFolderEntry(const WIN32_FIND_DATAW* entry, LPCWSTR path, void* context) {
    auto* s = static_cast<Securing*>(context);
    if (entry->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return;
    if (!path) {
        s->done = 0;
        return;
    }
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if ((s->flags & INST_SECURE_SUBFOLDERS) && SecureEntry(path, s->rights, &attributes) == 0) s->done = 0;
        if ((s->flags & INST_SECURE_DESCEND) && !ApplyToTree(path, s->rights, s->flags)) s->done = 0;
    } else if (SecureEntry(path, s->rights, &attributes) == 0) {
        s->done = 0;
    }
}

int ApplyToTree(LPCWSTR folder, const Rights& r, DWORD flags) {
    Securing s{r, flags, 1};
    // A folder that is itself a link is not searched.
    if (!CmnWalkFolder(folder, u"*.*", SecureFolderEntry, &s)) return 0;
    return s.done;
}

}  // namespace

int InstApplySecurityToTree(LPCWSTR folder, PSECURITY_DESCRIPTOR sd, DWORD flags, SECURITY_INFORMATION info) {
    if (!folder || !sd || !IsValidSecurityDescriptor(sd)) return 0;
    // The descriptor in the absolute form that InitializeSecurityDescriptor makes.
    const auto* absolute = static_cast<const SECURITY_DESCRIPTOR*>(sd);
    if (absolute->Control & SE_SELF_RELATIVE) return 0;
    const Rights r{absolute->Owner, (absolute->Control & SE_DACL_PRESENT) ? absolute->Dacl : nullptr, info};
    if ((info & OWNER_SECURITY_INFORMATION) && !r.owner) return 0;
    return ApplyToTree(folder, r, flags);
}

int InstApplyOpenDacl(LPCWSTR path, DWORD flags) {
    if (!path) return 0;
    Sid everyone(SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0);
    if (!everyone.get()) return 0;
    // One ACE: its header and mask, then the SID.
    const DWORD aclSize = DWORD(sizeof(ACL)) + DWORD(sizeof(ACE_HEADER)) + 4 + GetLengthSid(everyone.get());
    alignas(4) BYTE acl[sizeof(ACL) + sizeof(ACE_HEADER) + 4 + SECURITY_MAX_SID_SIZE] = {};
    auto* dacl = reinterpret_cast<PACL>(acl);
    if (aclSize > sizeof acl || !InitializeAcl(dacl, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAce(dacl, ACL_REVISION, INST_OPEN_ACCESS, everyone.get()))
        return 0;
    acl[sizeof(ACL) + 1] = kInheritFlags;  // the ACE's flags
    return ApplyRights(path, Rights{nullptr, dacl, DACL_SECURITY_INFORMATION}, flags);
}

int InstApplyAdminOwner(LPCWSTR path, DWORD flags) {
    if (!path) return 0;
    Sid admins(SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
    if (!admins.get()) return 0;
    return ApplyRights(path, Rights{admins.get(), nullptr, OWNER_SECURITY_INFORMATION}, flags);
}

int InstSecureCommonFolder(HANDLE printer) {
    WCHAR folder[MAX_PATH] = {};
    if (!InstGetCommonFolderForInfo(folder, MAX_PATH, printer, nullptr)) return 0;
    int owner = InstApplyAdminOwner(folder, 0);
    return InstApplyOpenDacl(folder, 0) & owner;
}

void InstSecureOrbekIniFile(SettingsContext* ctx) {
    WCHAR path[MAX_PATH] = {};
    CmnBuildSettingsPath(path, MAX_PATH, kOrbekIni, ctx);
    CmnFolderHold hold;
    if (!path[0] || !CmnHoldFolderOf(path, &hold)) return;
    if (!CmnFileExists(path)) {
        // Put in place whole, never through a link planted at its name.
        const CmnByteRun lineEnd{"\r\n", 2};
        if (!CmnWriteWholeFile(path, &lineEnd, 1)) return;
    }
    InstApplyOpenDacl(path, INST_SECURE_PATH_ONLY);
}

void InstSecureSettingsFiles(SettingsContext* ctx) {
    if (!ctx) return;
    if (CmnIsNt5OrLater())
        InstSecureCommonFolder(ctx->printer);
    else
        InstSecureOrbekIniFile(ctx);
}
