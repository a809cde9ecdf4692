// Files that a run of writes changes several times, put on disk whole once the run is
// done: a run ended half way (its process killed) leaves each file as it was.
#pragma once

#include "common/system/system.h"

// A staged folder: made in parent under a staging name as CmnCreateStagedFile names its
// files, once the staged folders of writers that have ended are gone from parent with
// everything in them; its path into staged. FALSE with the last error.
BOOL CmnCreateStagedFolder(LPCWSTR parent, LPWSTR staged, DWORD capacity);

// A file replaced whole once a run of writes into it is done: the writes go to a staged
// copy beside it that starts with the file's bytes (empty when there is no file), and
// Commit renames the copy over the file, written through; a copy not committed is
// deleted. Where no copy can be made (a missing folder, a name too long, a file that
// cannot be read) Path() is the file itself, and the writes meet there what they meet.
// The file's folder is held while the copy lasts (CmnHoldFolderOf): where it cannot be,
// nothing is staged, and the writes to the file itself are refused as they come.
class CmnStagedCopy {
public:
    // target must outlive the copy.
    explicit CmnStagedCopy(LPCWSTR target);
    ~CmnStagedCopy();
    CmnStagedCopy(const CmnStagedCopy&) = delete;
    CmnStagedCopy& operator=(const CmnStagedCopy&) = delete;
    LPCWSTR Path() const { return staged_[0] ? staged_ : target_; }
    // TRUE when the file holds what was written (always without a copy); FALSE with the
    // last error, the file then as it was and the copy gone.
    BOOL Commit();

private:
    LPCWSTR target_;
    WCHAR staged_[CMN_PATH_CCH] = {};
    CmnFolderHold hold_;
};

// A settings file that a run of steps rewrites in turn, held in memory while they run:
// the common library's section rewrites (CmnIniFileReplaceSection and the merges) and
// the images it loads work on the bytes held, and the file is replaced once, when the
// hold ends (only when its bytes changed). The profile functions still see the file on
// disk. Holds of a thread do not nest: an inner one holds nothing, as does one without
// memory, and the rewrites then reach the file as they come.
class CmnIniFileHold;
class CmnIniHeldFile {
public:
    CmnIniHeldFile(SettingsContext* ctx, LPCWSTR path);
    ~CmnIniHeldFile();
    CmnIniHeldFile(const CmnIniHeldFile&) = delete;
    CmnIniHeldFile& operator=(const CmnIniHeldFile&) = delete;

private:
    CmnIniFileHold* hold_;
};
