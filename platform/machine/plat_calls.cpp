// The platform's own calls for the host (vdlxplat.h).
#include "platform/vdlxplat.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/kernel/file_internal.h"
#include "platform/kernel/whole_file.h"

namespace {

// Returns the length without the terminator once copied, otherwise the size needed with it,
// leaving the buffer untouched. For "abc", size 3 returns 4 and copies nothing; size 4 copies four
// bytes and returns 3.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size <= text.size()) return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

}  // namespace

PLATAPI DWORD WINAPI PlatMapPath(LPCWSTR winPath, LPSTR hostPath, DWORD size) try {
    std::string host;
    // Stands for a null winPath, which skips the mapping; a failed mapping overwrites it with its
    // own error.
    DWORD err = ERROR_INVALID_PARAMETER;
    // Asks for the path by name, since a "/proc/self/fd/N" route through a held folder means
    // nothing outside this process.
    if (!winPath || !plat::MapPathByName(winPath, &host, &err)) {
        SetLastError(err);
        return 0;
    }
    return CopyOut(host, hostPath, size);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI PlatGetMachineProfileText(LPSTR buffer, DWORD size) try {
    return CopyOut(plat::ProfileText(plat::Profile()), buffer, size);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI PlatSaveMachineProfile(BOOL replace) try {
    std::string root = plat::RootDir();
    if (root.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat st;
    // Without replace, an existing machine.ini counts as success and stays as it is; any stat
    // failure goes on to the save.
    if (!replace && stat((root + "/machine.ini").c_str(), &st) == 0) return TRUE;
    if (int err = plat::SaveProfile(plat::Profile())) {
        SetLastError(plat::ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI PlatWriteWholeFile(LPCSTR hostPath, LPCVOID data, SIZE_T size) try {
    // Null data is accepted only with size 0.
    if (!hostPath || (!data && size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (int err = plat::WriteWholeFile(hostPath, data, size, 0644)) {
        SetLastError(plat::ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI PlatMoveWholeFile(LPCSTR hostPath, LPCSTR hostTarget) try {
    if (!hostPath || !hostTarget) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Both are host paths already, so neither goes through MapPath.
    if (int err = plat::MoveWholeFile(hostPath, hostTarget)) {
        SetLastError(plat::ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)
