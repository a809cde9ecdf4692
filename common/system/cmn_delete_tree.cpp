// Removing trees and matched files. Every user may change the settings folders, and
// so may put a link where the driver expects a folder or a file: each path is looked
// at before anything is done to it, and a link, wherever it is met (the path given
// included), is removed as the link and never searched, so that no removal reaches
// outside the folder it means.
#include "common/system/cmn_delete_tree.h"
#include "common/system/system_internal.h"

namespace {

bool IsLinkAttributes(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A link goes with the call that removes its kind: a folder link with
// RemoveDirectoryW, any other with DeleteFileW. Its target is not touched.
BOOL RemoveLink(LPCWSTR path, DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path) : DeleteFileW(path);
}

// The folder part of a wildcard path, without its last "\"; empty without one.
std::u16string_view FolderOf(std::u16string_view wildcard) {
    size_t slash = wildcard.rfind(u'\\');
    if (slash == std::u16string_view::npos) return {};
    // "C:\*.*": the root keeps its "\".
    return wildcard.substr(0, slash == 2 && wildcard[1] == u':' ? 3 : slash);
}

void RemoveEntry(const WIN32_FIND_DATAW*, LPCWSTR path, void*) {
    if (path) CmnDeleteTree(path, 0);
}

struct Matching {
    CmnDeleteChoice choose;
    void* context;
    DWORD removed;
};

// Sub-folders are not descended: only a link of that kind goes.
void RemoveMatch(const WIN32_FIND_DATAW* entry, LPCWSTR path, void* context) {
    auto* m = static_cast<Matching*>(context);
    if (!path || (m->choose && !m->choose(entry, m->context))) return;
    const DWORD attributes = entry->dwFileAttributes;
    const bool done = IsLinkAttributes(attributes) ? RemoveLink(path, attributes) != FALSE
                      : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? false
                                                                : CmnDeleteFile(path) != FALSE;
    if (done) ++m->removed;
}

}  // namespace

BOOL CmnIsLink(LPCWSTR path) { return path && IsLinkAttributes(GetFileAttributesW(path)) ? TRUE : FALSE; }

bool CmnWalkFolder(LPCWSTR folder, LPCWSTR pattern, CmnFolderVisit visit, void* context) {
    if (!folder || !pattern || !visit) return false;
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || IsLinkAttributes(attributes) ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    std::u16string_view base = cmn::View(folder);
    while (!base.empty() && base.back() == u'\\') base.remove_suffix(1);
    WCHAR search[CMN_PATH_CCH];
    if (!cmn::PathWriter(search, CMN_PATH_CCH).Join(base, cmn::View(pattern)).Finish()) return false;
    WIN32_FIND_DATAW fd;
    CmnFolderSearch found(search, &fd);
    if (!found.found()) return false;
    do {
        if (CmnIsDotEntry(fd)) continue;
        WCHAR path[CMN_PATH_CCH];
        const bool fits = cmn::PathWriter(path, CMN_PATH_CCH).Join(base, cmn::View(fd.cFileName)).Finish();
        visit(&fd, fits ? path : nullptr, context);
    } while (found.next(&fd));
    return true;
}

BOOL CmnDeleteTree(LPCWSTR path, DWORD flags) {
    CmnFolderHold hold;
    if (path && !CmnHoldFolderOf(path, &hold, false)) return FALSE;
    DWORD attributes = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    if (IsLinkAttributes(attributes)) return RemoveLink(path, attributes);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return (flags & CMN_TREE_KEEP_TOP) ? FALSE : CmnDeleteFile(path);
    if (!CmnWalkFolder(path, u"*.*", RemoveEntry, nullptr)) return FALSE;
    if (flags & CMN_TREE_KEEP_TOP) return TRUE;
    return RemoveDirectoryW(path);
}

DWORD CmnDeleteMatching(LPCWSTR wildcard, CmnDeleteChoice choose, void* context) {
    if (!wildcard) return 0;
    std::u16string_view wild = cmn::View(wildcard);
    std::u16string_view folder = FolderOf(wild);
    WCHAR folderPath[CMN_PATH_CCH];
    if (folder.empty() || !cmn::PathWriter(folderPath, CMN_PATH_CCH).Add(folder).Finish()) return 0;
    WCHAR pattern[CMN_PATH_CCH];
    if (!cmn::PathWriter(pattern, CMN_PATH_CCH).Add(wild.substr(wild.rfind(u'\\') + 1)).Finish()) return 0;
    Matching m{choose, context, 0};
    CmnFolderHold hold(folderPath);
    if (hold.held()) CmnWalkFolder(folderPath, pattern, RemoveMatch, &m);
    return m.removed;
}
