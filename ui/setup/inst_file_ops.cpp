// The small file operations that the install steps share: wildcard delete,
// read-only removal, folder creation, copy when changed and INI writes that keep
// the file's time.
#include "common/system/cmn_delete_tree.h"
#include "common/system/system.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_safety.h"

namespace {

constexpr DWORD kInfoValueChars = 260;

bool HasDriveLetter(LPCWSTR path) { return path && path[0] && path[1] == u':'; }

bool SamePath(LPCWSTR a, LPCWSTR b) { return lstrcmpiW(a, b) == 0; }

}  // namespace

int InstDeleteMatchingFiles(LPCWSTR wildcard) { return CmnDeleteMatching(wildcard, nullptr, nullptr) ? 1 : 0; }

int InstClearReadOnly(LPCWSTR path) {
    CmnFolderHold hold;
    if (path && CmnHoldFolderOf(path, &hold)) CmnChangeFileAttributes(path, FILE_ATTRIBUTE_READONLY, 0);
    return 1;
}

int InstCreateDirectory(LPCWSTR path) {
    if (!path) return 0;
    // Made, or found, as the last level of a folder reached from the volume's root
    // without a link: a file of that name is no folder to work in, and a link there or
    // above is not used either (every user may plant one where set-up keeps a folder):
    // it stays as it is, reported.
    CmnFolderHold hold(path, CMN_HOLD_MAKE_LAST);
    return hold.held() ? 1 : 0;
}

int InstSyncDriverFile(LPCWSTR target, LPCWSTR source, int mode, SettingsContext* ctx, int flags) {
    return CmnSyncDriverFileEx(target, source, mode, ctx, flags) ? 1 : 0;
}

int InstCopyFileIfChanged(LPCWSTR target, LPCWSTR source, DWORD mode) {
    if (!HasDriveLetter(target) || !HasDriveLetter(source)) return 0;
    if (SamePath(target, source)) return 1;
    if (!CmnFileExists(source)) return 0;
    if (mode == 1) {
        if (CmnFileExists(target)) return 1;
    } else {
        if (CmnCompareFileTimes(source, target, 0)) return 0;
        if (CmnFileExists(target)) CmnDeleteFile(target);
    }
    return CmnCopyFile(source, target, FALSE) ? 1 : 0;
}

int InstIniWriteKeepTime(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    if (!file) return 0;
    CmnFolderHold hold;
    if (!CmnHoldFolderOf(file, &hold)) return 0;
    FILETIME lastWrite{};
    bool timeRead = false;
    HANDLE h = CmnOpenFile(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    if (h != INVALID_HANDLE_VALUE) {
        timeRead = GetFileTime(h, nullptr, nullptr, &lastWrite) != FALSE;
        CloseHandle(h);
    }
    int written = CmnIniWriteString(section, key, value, file) ? 1 : 0;
    if (timeRead) {
        h = CmnOpenFile(file, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        if (h != INVALID_HANDLE_VALUE) {
            SetFileTime(h, nullptr, nullptr, &lastWrite);
            CloseHandle(h);
        }
    }
    return written;
}

int InstCopyPrinterInfoKey(LPCWSTR sourceIni, LPCWSTR targetIni) {
    WCHAR value[kInfoValueChars] = {};
    CmnIniGetString(u"PrinterInformation", u"QUARNINFO", u"", value, kInfoValueChars, sourceIni);
    CmnIniWriteString(u"PrinterInformation", u"QUARNINFO", value, targetIni);
    return 1;
}
