// The copy of the printer's settings INI that a status set keeps until it stands. Handlers
// and the set's own steps write keys of that file at once (the print method, preview
// printing, the action word, the work items); a refused set puts the file back byte for
// byte as the copy found it.
//
// Every user may change the folder the file is in. The copy is taken in that folder held,
// through the handle of the file judged there (a link or a second name of another file is
// refused, never read), and the folder stays held until the set ends: the file the set
// writes is the file copied, and what a rollback writes back are only the bytes read from
// it, into it.
#include <cstring>
#include <new>

#include "settingsapi/api.h"

namespace {

// A settings INI is far smaller; a file beyond this is not copied, so no set is tried.
constexpr DWORD kMostBytes = DWORD(1) << 24;

}  // namespace

struct ApiIniCopy {
    WCHAR path[CMN_PATH_CCH] = {};
    CmnFolderHold folder;   // the file's folder, from the copy to the set's end
    LPSTR bytes = nullptr;  // the file as it was; null when there was none
    DWORD size = 0;

    ~ApiIniCopy() {
        if (bytes) GlobalFree(bytes);
    }
};

ApiIniCopy* ApiSaveIniCopy(SettingsContext* ctx) {
    auto* copy = new (std::nothrow) ApiIniCopy;
    if (!copy) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LPCWSTR path = ctx ? CmnGetSettingsIniPath(ctx) : nullptr;
    if (!path || !path[0] || lstrlenW(path) >= int(CMN_PATH_CCH)) return copy;
    lstrcpyW(copy->path, path);
    // A folder that is not there holds no file; nothing is given back then, nor taken
    // from whatever folder stands at its name by the set's end.
    if (!CmnHoldFolderOf(copy->path, &copy->folder)) {
        const DWORD error = GetLastError();
        copy->path[0] = 0;
        if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) return copy;
        delete copy;
        SetLastError(error);
        return nullptr;
    }
    copy->bytes = CmnReadWholeFile(copy->path, &copy->size, kMostBytes);
    if (copy->bytes || GetLastError() == ERROR_FILE_NOT_FOUND) return copy;
    const DWORD error = GetLastError();
    delete copy;
    SetLastError(error);
    return nullptr;
}

BOOL ApiRestoreIniCopy(SettingsContext* ctx, ApiIniCopy* copy, BOOL restore) {
    BOOL done = TRUE;
    if (copy && restore && copy->path[0]) {
        CmnGlobalMutexHold hold(ctx);
        // The file as it stands now, judged again: a write of the set that replaced it
        // whole let go of the file judged at the copy.
        DWORD size = 0;
        LPSTR now = CmnReadWholeFile(copy->path, &size, kMostBytes);
        const DWORD error = now ? 0 : GetLastError();
        if (!now && error != ERROR_FILE_NOT_FOUND) {
            // Refused (or unreadable): left as it stands, and the set says why it failed.
            done = FALSE;
        } else if (!copy->bytes) {
            // There was no file: one the set made goes again.
            if (now && !CmnDeleteFile(copy->path)) done = FALSE;
        } else if (!now || size != copy->size || memcmp(now, copy->bytes, size) != 0) {
            const CmnByteRun run{copy->bytes, copy->size};
            done = CmnWriteWholeFile(copy->path, &run, 1);
        }
        const DWORD why = done ? 0 : GetLastError();
        if (now) GlobalFree(now);
        if (!done) SetLastError(why ? why : error);
    }
    const DWORD error = GetLastError();
    delete copy;
    SetLastError(error);
    return done;
}
