// Removing trees and matched files. Every user may change the settings folders, and
// so may put a link where the driver expects a folder or a file: each path is looked
// at before anything is done to it, and a link, wherever it is met (the path given
// included), is removed as the link and never searched, so that no removal reaches
// outside the folder it means.
#include "common/modeldata/modeldata_internal.h"
#include "common/system/cmn_delete_tree.h"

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

// Every entry of a real folder removed as CmnDeleteTree removes it; single entries
// may stay. False when the folder could not be searched.
bool EmptyFolder(std::u16string_view folder) {
    WCHAR pattern[CMN_PATH_CCH];
    if (!cmn::PathWriter(pattern, CMN_PATH_CCH).Join(folder, u"*.*").Finish()) return false;
    WIN32_FIND_DATAW fd;
    CmnFolderSearch search(pattern, &fd);
    if (!search.found()) return false;
    do {
        WCHAR path[CMN_PATH_CCH];
        if (CmnIsDotEntry(fd) || !cmn::PathWriter(path, CMN_PATH_CCH).Join(folder, cmn::View(fd.cFileName)).Finish())
            continue;
        CmnDeleteTree(path, 0);
    } while (search.next(&fd));
    return true;
}

}  // namespace

BOOL CmnIsLink(LPCWSTR path) { return path && IsLinkAttributes(GetFileAttributesW(path)) ? TRUE : FALSE; }

BOOL CmnDeleteTree(LPCWSTR path, DWORD flags) {
    DWORD attributes = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    if (IsLinkAttributes(attributes)) return RemoveLink(path, attributes);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return (flags & CMN_TREE_KEEP_TOP) ? FALSE : CmnDeleteFile(path);
    std::u16string_view folder = cmn::View(path);
    while (folder.size() > 3 && folder.back() == u'\\') folder.remove_suffix(1);
    if (!EmptyFolder(folder)) return FALSE;
    if (flags & CMN_TREE_KEEP_TOP) return TRUE;
    return RemoveDirectoryW(path);
}

DWORD CmnDeleteMatching(LPCWSTR wildcard, CmnDeleteChoice choose, void* context) {
    if (!wildcard) return 0;
    std::u16string_view folder = FolderOf(cmn::View(wildcard));
    WCHAR folderPath[CMN_PATH_CCH];
    if (folder.empty() || !cmn::PathWriter(folderPath, CMN_PATH_CCH).Add(folder).Finish()) return 0;
    // The folder itself first: a link there is not searched.
    DWORD folderAttributes = GetFileAttributesW(folderPath);
    if (folderAttributes == INVALID_FILE_ATTRIBUTES || IsLinkAttributes(folderAttributes) ||
        !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    if (folder.back() == u'\\') folder.remove_suffix(1);
    WIN32_FIND_DATAW fd;
    CmnFolderSearch search(wildcard, &fd);
    if (!search.found()) return 0;
    DWORD removed = 0;
    do {
        WCHAR path[CMN_PATH_CCH];
        if (CmnIsDotEntry(fd) || (choose && !choose(&fd, context)) ||
            !cmn::PathWriter(path, CMN_PATH_CCH).Join(folder, cmn::View(fd.cFileName)).Finish())
            continue;
        // Sub-folders are not descended: only a link of that kind goes.
        bool done = IsLinkAttributes(fd.dwFileAttributes) ? RemoveLink(path, fd.dwFileAttributes) != FALSE
                    : (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? false
                                                                        : CmnDeleteFile(path) != FALSE;
        if (done) ++removed;
    } while (search.next(&fd));
    return removed;
}
