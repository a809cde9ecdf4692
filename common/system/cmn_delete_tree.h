// Removal of trees and matched files, and the folder search they share. A path is looked at before anything is done
// to it, and a link, wherever it is met (the path given included), is removed as the
// link and never searched: every user may change the settings folders, and a link
// planted there must never make the driver delete anything outside them.
#pragma once

#include "platform/win32.h"

// The path names a link (a reparse point), whether or not its target is there.
BOOL CmnIsLink(LPCWSTR path);
// The path removed with everything in it; single entries inside may stay. With
// CMN_TREE_KEEP_TOP a folder is only emptied (TRUE when it could be searched).
// Otherwise TRUE when the path itself was removed. FALSE when it is missing; a link
// answers its own removal.
#define CMN_TREE_KEEP_TOP 1u
BOOL CmnDeleteTree(LPCWSTR path, DWORD flags);
// The entries that a wildcard path ("folder\pattern") matches, without descending:
// files (read-only or not) and links; a folder among them stays. Where choose is
// given, only the entries it answers TRUE for. The wildcard's folder is looked at
// first: when it is a link nothing is searched. The number of entries removed.
typedef BOOL (*CmnDeleteChoice)(const WIN32_FIND_DATAW* entry, void* context);
DWORD CmnDeleteMatching(LPCWSTR wildcard, CmnDeleteChoice choose, void* context);

// Each entry of a real folder that pattern ("*.*", "*.qst" ...) matches, "." and ".."
// left out, handed to visit with its full path (null when that would not fit). The
// folder is looked at first: a link, a file or a missing folder is not searched, and
// nothing is ever entered here; a visit that goes deeper walks again, so that a link,
// at whatever depth, is never searched. False when the folder was not searched.
typedef void (*CmnFolderVisit)(const WIN32_FIND_DATAW* entry, LPCWSTR path, void* context);
bool CmnWalkFolder(LPCWSTR folder, LPCWSTR pattern, CmnFolderVisit visit, void* context);

// An entry "." or ".." of a folder search.
inline bool CmnIsDotEntry(const WIN32_FIND_DATAW& fd) {
    return fd.cFileName[0] == u'.' && (!fd.cFileName[1] || (fd.cFileName[1] == u'.' && !fd.cFileName[2]));
}

// A folder search (FindFirstFileW) closed on every path.
class CmnFolderSearch {
public:
    CmnFolderSearch(LPCWSTR pattern, WIN32_FIND_DATAW* fd) : h_(FindFirstFileW(pattern, fd)) {}
    CmnFolderSearch(const CmnFolderSearch&) = delete;
    CmnFolderSearch& operator=(const CmnFolderSearch&) = delete;
    ~CmnFolderSearch() {
        if (found()) FindClose(h_);
    }
    bool found() const { return h_ != INVALID_HANDLE_VALUE; }
    bool next(WIN32_FIND_DATAW* fd) { return FindNextFileW(h_, fd) != FALSE; }

private:
    HANDLE h_;
};
