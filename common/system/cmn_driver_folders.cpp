// The driver's settings folders as the library names them: the common settings folder
// (the system drive's, the one the driver's registry value names, a served printer's
// own), the user's own folder, and the settings INI's folder wherever it lies. Each one
// the library works out is noted here, so that a read of a file at or below one holds
// the folder and judges the file (CmnJudgeRead), whoever asks and wherever the path
// came from. Files elsewhere (the driver folder, files a user chose) are read as their
// paths lead.
#include <atomic>
#include <mutex>

#include "common/system/system_internal.h"

namespace {

// Folders a process names are few (one common folder, the user's, a few served
// printers'); should more come, every file counts as the driver's.
constexpr int kMostFolders = 32;

struct Noted {
    WCHAR path[CMN_PATH_CCH];  // without a trailing "\"
    DWORD length;
};
Noted g_folders[kMostFolders];
// Entries below the count are written once, before the count covers them.
std::atomic<int> g_count{0};
std::atomic<bool> g_full{false};
std::mutex g_noting;

char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

// Whether the path is the folder or lies below it, without regard to case (the
// letters outside ASCII as lstrcmpiW folds them).
bool Within(std::u16string_view path, const Noted& folder) {
    if (path.size() < folder.length) return false;
    // A volume's root ("C:\") keeps its "\".
    if (path.size() > folder.length && path[folder.length] != u'\\' && folder.path[folder.length - 1] != u'\\')
        return false;
    bool ascii = true;
    for (DWORD i = 0; i < folder.length; ++i) {
        const char16_t a = path[i], b = folder.path[i];
        if (a >= 0x80 || b >= 0x80) {
            ascii = false;
            continue;
        }
        if (Fold(a) != Fold(b)) return false;
    }
    if (ascii) return true;
    WCHAR head[CMN_PATH_CCH];
    path.substr(0, folder.length).copy(head, folder.length);
    head[folder.length] = 0;
    return lstrcmpiW(head, folder.path) == 0;
}

bool AnyWithin(std::u16string_view path) {
    const int count = g_count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (Within(path, g_folders[i])) return true;
    return false;
}

// Another spelling of a path that may reach the same entry: "/" for "\", "." and ".."
// levels, a short alias of a level.
bool MaySpellOtherwise(std::u16string_view path) {
    return path.find_first_of(u"/~") != std::u16string_view::npos ||
           path.find(u"\\.") != std::u16string_view::npos;
}

}  // namespace

void CmnNoteDriverFolder(std::u16string_view folder) {
    while (folder.size() > 3 && folder.back() == u'\\') folder.remove_suffix(1);
    // A folder within one noted already has nothing to add.
    if (folder.size() < 3 || folder.size() >= CMN_PATH_CCH || AnyWithin(folder)) return;
    std::lock_guard<std::mutex> lock(g_noting);
    const int count = g_count.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        if (Within(folder, g_folders[i])) return;
    if (count == kMostFolders) {
        g_full.store(true, std::memory_order_release);
        return;
    }
    Noted& slot = g_folders[count];
    folder.copy(slot.path, folder.size());
    slot.path[folder.size()] = 0;
    slot.length = DWORD(folder.size());
    g_count.store(count + 1, std::memory_order_release);
}

bool CmnIsDriverFolderFile(LPCWSTR path) {
    if (!path || !path[0]) return false;
    if (g_full.load(std::memory_order_acquire)) return true;
    const std::u16string_view given = cmn::View(path);
    if (AnyWithin(given)) return true;
    if (!MaySpellOtherwise(given)) return false;
    // Spelled otherwise: the full path's long names are looked at.
    WCHAR full[CMN_PATH_CCH], longer[CMN_PATH_CCH];
    const DWORD error = GetLastError();
    DWORD n = GetFullPathNameW(path, CMN_PATH_CCH, full, nullptr);
    bool within = n > 0 && n < CMN_PATH_CCH && AnyWithin(std::u16string_view(full, n));
    if (!within && n > 0 && n < CMN_PATH_CCH && cmn::View(full).find(u'~') != std::u16string_view::npos) {
        // The aliases of the levels that are there; a missing file keeps its name.
        LPWSTR name = CmnGetFileNamePart(full);
        const WCHAR kept = name > full ? name[-1] : 0;
        if (name > full) name[-1] = 0;
        const DWORD m = GetLongPathNameW(full, longer, CMN_PATH_CCH);
        within = m > 0 && m < CMN_PATH_CCH && AnyWithin(std::u16string_view(longer, m));
        if (name > full) name[-1] = kept;
    }
    SetLastError(error);
    return within;
}

void CmnForgetDriverFoldersForTest(void) {
    std::lock_guard<std::mutex> lock(g_noting);
    g_count.store(0, std::memory_order_release);
    g_full.store(false, std::memory_order_release);
}
