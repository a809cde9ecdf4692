// The driver's folders held while it works in them. Everyone may change the settings
// folders, so a folder the driver writes in is reached from its volume's root one
// level at a time, each level opened as itself (a link there is met, never followed)
// and checked through its handle, and every level stays open until the work is done.
// The levels are held with list and traverse access shared for reading and writing
// but not for deletion, so that Windows lets no one rename or remove them meanwhile:
// every call made with a path below the folder reaches the folder that was checked.
#include <new>

#include "common/system/system_internal.h"
#include "platform/win32_fileinfo.h"

namespace {

// ---- The levels this thread holds ----
//
// A level held by several holds of the thread (a folder and one below it, or a
// write inside a set-up pass that holds its folder already) is opened once and
// counted; a hold marks the levels it counted in a bit mask.
constexpr int kMostLevels = 48;

// The files of a held level judged (CmnFileIsUsable), by name: one found usable is
// held open as itself without delete sharing, so that its name leads to the file
// judged for as long as the level is held; one refused stays refused meanwhile. The
// list grows with the files judged up to a bound; past it, the entry used longest ago
// makes room (its file let go, judged again at its next use), so that a walk over a
// folder of thousands of files keeps a bounded number of them open, never a file
// judged but unheld.
constexpr DWORD kFirstFilesChecked = 8;
constexpr DWORD kMostFilesChecked = 64;
struct CheckedFile {
    LPWSTR name;  // null: a free entry
    HANDLE handle;  // the file held; null: refused
    DWORD error;    // why it was refused
    DWORD used;     // when it was last judged or looked up (t_uses)
};
thread_local DWORD t_uses = 0;

struct Level {
    LPWSTR path;  // full, without a trailing "\"; null: a free slot
    HANDLE handle;
    DWORD refs;
    CheckedFile* files;  // fileRoom entries
    DWORD fileRoom;
};
thread_local Level t_levels[kMostLevels];
thread_local int t_levelCount = 0;

int FindLevel(LPCWSTR path) {
    for (int i = 0; i < kMostLevels; ++i)
        if (t_levels[i].path && lstrcmpiW(t_levels[i].path, path) == 0) return i;
    return -1;
}

void ReleaseLevel(int i) {
    Level& level = t_levels[i];
    if (!level.path || --level.refs > 0) return;
    for (DWORD f = 0; f < level.fileRoom; ++f) {
        if (level.files[f].handle) CloseHandle(level.files[f].handle);
        delete[] level.files[f].name;
    }
    delete[] level.files;
    CloseHandle(level.handle);
    delete[] level.path;
    level = Level{};
    --t_levelCount;
}

LPWSTR CopyOf(std::u16string_view text) {
    LPWSTR copy = new (std::nothrow) WCHAR[text.size() + 1];
    if (!copy) return nullptr;
    text.copy(copy, text.size());
    copy[text.size()] = 0;
    return copy;
}

// The entries this thread was refused, the last one's path and why (a link, a second
// name of a file, no file at all): every refusal of a hold passes NoteRefusal.
thread_local DWORD t_refusals = 0;
thread_local DWORD t_refusalError = 0;
thread_local WCHAR t_refusedEntry[CMN_PATH_CCH];

// Counts a refusal of the entry; the last error stays as the refusal set it. False.
bool NoteRefusal(LPCWSTR entry) {
    ++t_refusals;
    t_refusalError = GetLastError();
    lstrcpynW(t_refusedEntry, entry ? entry : u"", CMN_PATH_CCH);
    return false;
}

// True the first time the process meets an entry of that identity (a link is known by
// its volume, file index and creation time, so that one put there again after it was
// removed is reported again).
bool FirstMeeting(const BY_HANDLE_FILE_INFORMATION& info) { return CmnIsFirstReportOf(info); }

// One level opened as itself, with the access and sharing that keep it in place.
HANDLE OpenLevel(LPCWSTR path) {
    return CreateFileW(path, FILE_LIST_DIRECTORY | FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The level's slot, counted once more; -1 with the last error set when it is not a
// folder reached as itself (a link there is reported) or cannot be made or opened.
int AcquireLevel(LPCWSTR path, bool mayMake) {
    const int found = FindLevel(path);
    if (found >= 0) {
        ++t_levels[found].refs;
        return found;
    }
    int free = 0;
    while (free < kMostLevels && t_levels[free].path) ++free;
    if (free == kMostLevels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    HANDLE h = OpenLevel(path);
    if (h == INVALID_HANDLE_VALUE && mayMake && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // Made here and opened again: whatever stands there by then is what is checked.
        if (!CreateDirectoryW(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return -1;
        h = OpenLevel(path);
    }
    if (h == INVALID_HANDLE_VALUE) return -1;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD error = 0;
    if (!GetFileInformationByHandle(h, &info)) {
        error = GetLastError();
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Left as it is, for an administrator to see.
        if (FirstMeeting(info)) CmnReportLinkedFolder(path);
        error = ERROR_STOPPED_ON_SYMLINK;
        SetLastError(error);
        NoteRefusal(path);
    } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = ERROR_DIRECTORY;
    }
    LPWSTR copy = error ? nullptr : CopyOf(cmn::View(path));
    if (!error && !copy) error = ERROR_NOT_ENOUGH_MEMORY;
    if (error) {
        CloseHandle(h);
        SetLastError(error);
        return -1;
    }
    t_levels[free] = Level{copy, h, 1, nullptr, 0};
    ++t_levelCount;
    return free;
}

// Where the levels of a full path begin: behind "X:\" or "\\server\share\"; 0 when
// the path has no volume.
size_t FirstLevel(std::u16string_view path) {
    if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') return 3;
    if (path.size() < 3 || path[0] != u'\\' || path[1] != u'\\') return 0;
    const size_t server = path.find(u'\\', 2);
    if (server == std::u16string_view::npos || server == 2) return 0;
    const size_t share = path.find(u'\\', server + 1);
    return share == std::u16string_view::npos ? path.size() : share + 1;
}

// The folder the user chose, whose files are the user's own (CmnUserFolderScope).
thread_local LPCWSTR t_userFolder = nullptr;
thread_local DWORD t_userFolderLength = 0;

}  // namespace

bool CmnFolderHold::Hold(LPCWSTR folder, DWORD make) {
    Release();
    if (!folder || !folder[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    WCHAR full[CMN_PATH_CCH];
    const DWORD n = GetFullPathNameW(folder, CMN_PATH_CCH, full, nullptr);
    if (n == 0 || n >= CMN_PATH_CCH) {
        if (n) SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    size_t length = n;
    const size_t first = FirstLevel(std::u16string_view(full, length));
    if (first == 0) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    while (length > first && full[length - 1] == u'\\') full[--length] = 0;
    // The levels from the volume's root down, the last ones made where make allows.
    DWORD levels = 0;
    for (size_t i = first; i < length; ++i)
        if (full[i] == u'\\') ++levels;
    if (length > first) ++levels;
    DWORD level = 0;
    for (size_t end = first; end < length; ++end) {
        while (end < length && full[end] != u'\\') ++end;
        const WCHAR kept = full[end];
        full[end] = 0;
        const int slot = AcquireLevel(full, levels - level <= make);
        full[end] = kept;
        ++level;
        if (slot < 0) {
            DWORD error = GetLastError();
            // A folder missing above the last level: the folder's path is not there.
            if (error == ERROR_FILE_NOT_FOUND && level < levels) error = ERROR_PATH_NOT_FOUND;
            Release();
            SetLastError(error);
            return false;
        }
        if (levels_ & (uint64_t(1) << slot))
            ReleaseLevel(slot);  // a folder named twice on the way counts once
        else
            levels_ |= uint64_t(1) << slot;
    }
    held_ = true;
    return true;
}

CmnFolderHold::~CmnFolderHold() {
    if (!levels_) return;
    const DWORD error = GetLastError();
    Release();
    SetLastError(error);
}

void CmnFolderHold::Release() {
    for (int i = 0; i < kMostLevels; ++i)
        if (levels_ & (uint64_t(1) << i)) ReleaseLevel(i);
    levels_ = 0;
    held_ = false;
}

CmnUserFolderScope::CmnUserFolderScope(LPCWSTR file) : folder_(t_userFolder), length_(t_userFolderLength) {
    LPCWSTR name = file ? CmnGetFileNamePart(file) : nullptr;
    t_userFolder = name && name != file ? file : nullptr;
    t_userFolderLength = t_userFolder ? DWORD(name - file) : 0;
}

CmnUserFolderScope::~CmnUserFolderScope() {
    t_userFolder = folder_;
    t_userFolderLength = length_;
}

bool CmnHoldFolderOf(LPCWSTR file, CmnFolderHold* hold, bool checkFile) {
    LPCWSTR name = file ? CmnGetFileNamePart(file) : nullptr;
    // A bare name is the profile functions' own (the Windows folder), no folder of ours.
    if (!name || name == file) return true;
    const DWORD length = DWORD(name - file);
    if (length >= CMN_PATH_CCH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    WCHAR folder[CMN_PATH_CCH], user[CMN_PATH_CCH];
    std::u16string_view(file, length).copy(folder, length);
    folder[length] = 0;
    if (t_userFolder && t_userFolderLength == length) {
        std::u16string_view(t_userFolder, length).copy(user, length);
        user[length] = 0;
        if (lstrcmpiW(folder, user) == 0) return true;
    }
    if (!hold->Hold(folder)) {
        // The file's folder is missing: as the write itself would answer.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return !checkFile || CmnFileIsUsable(file);
}

namespace {

// How an entry of a held folder was judged.
enum class Verdict { Missing, Folder, Held, Refused };

// A file judged unusable: reported once for the process, and the last error says
// what stood there (a link, else a second name of a file).
void RefuseJudged(const BY_HANDLE_FILE_INFORMATION& info, LPCWSTR file) {
    if (FirstMeeting(info)) CmnReportUnusableFile(file);
    SetLastError(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? ERROR_STOPPED_ON_SYMLINK
                                                                       : ERROR_CANT_RESOLVE_FILENAME);
}

// Judges an entry through the handle it is then read by: opened as itself (a link is
// met, not followed) for reading, shared for reading and writing but not for
// deletion, it must be a file (or a folder, which no file call reads) with no reparse
// point and this one name. A file so found stays open (*held): while the handle is
// open its name leads to it. A link, a file of several names and an entry no Windows
// file system holds (which cannot be opened) are reported once and refused.
Verdict Judge(LPCWSTR file, HANDLE* held) {
    *held = nullptr;
    HANDLE h = CreateFileW(file, FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
        // Open elsewhere without read sharing, or not to be read: judged as it stands,
        // and not held.
        h = CreateFileW(file, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    }
    if (h == INVALID_HANDLE_VALUE) {
        if (error != ERROR_CANT_ACCESS_FILE) return Verdict::Missing;
        // Known by its name alone: reported once for the process.
        BY_HANDLE_FILE_INFORMATION named{};
        named.dwVolumeSerialNumber = 0xFFFFFFFFu;
        for (LPCWSTR p = file; *p; ++p) named.nFileIndexLow = named.nFileIndexLow * 31u + DWORD(*p);
        if (FirstMeeting(named)) CmnReportUnusableFile(file);
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return Verdict::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        CloseHandle(h);
        return Verdict::Missing;
    }
    const bool link = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (!link && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return Verdict::Folder;
    }
    // No name left: the file was replaced whole after it was opened, and the handle
    // holds the name for the file that replaced it (see the platform's file holds).
    if (!link && info.nNumberOfLinks <= 1) {
        *held = h;
        return Verdict::Held;
    }
    CloseHandle(h);
    RefuseJudged(info, file);
    return Verdict::Refused;
}

// The slot of the held level that holds a file, or -1; *name is the file's name part.
int LevelOf(LPCWSTR file, LPCWSTR* name) {
    if (t_levelCount == 0) return -1;
    *name = file ? CmnGetFileNamePart(file) : nullptr;
    if (!*name || *name == file || !(*name)[0]) return -1;
    WCHAR folder[CMN_PATH_CCH];
    const DWORD length = DWORD(*name - file);
    if (length >= CMN_PATH_CCH) return -1;
    std::u16string_view(file, length).copy(folder, length);
    folder[length] = 0;
    WCHAR full[CMN_PATH_CCH];
    DWORD n = GetFullPathNameW(folder, CMN_PATH_CCH, full, nullptr);
    if (n == 0 || n >= CMN_PATH_CCH) return -1;
    while (n > 3 && full[n - 1] == u'\\') full[--n] = 0;
    return FindLevel(full);
}

// The entry of a file of a held level, or null.
CheckedFile* CheckedEntry(Level& level, LPCWSTR name) {
    for (DWORD i = 0; i < level.fileRoom; ++i) {
        if (level.files[i].name && lstrcmpiW(level.files[i].name, name) == 0) {
            level.files[i].used = ++t_uses;
            return &level.files[i];
        }
    }
    return nullptr;
}

// A free entry of the level's list, which grows when it is full, up to the bound past
// which the entry used longest ago is let go; null without memory.
CheckedFile* FreeEntry(Level& level) {
    for (DWORD i = 0; i < level.fileRoom; ++i)
        if (!level.files[i].name) return &level.files[i];
    if (level.fileRoom >= kMostFilesChecked) {
        CheckedFile* oldest = &level.files[0];
        for (DWORD i = 1; i < level.fileRoom; ++i)
            if (t_uses - level.files[i].used > t_uses - oldest->used) oldest = &level.files[i];
        const DWORD error = GetLastError();
        if (oldest->handle) CloseHandle(oldest->handle);
        SetLastError(error);
        delete[] oldest->name;
        *oldest = CheckedFile{};
        return oldest;
    }
    const DWORD room = level.fileRoom ? level.fileRoom * 2 : kFirstFilesChecked;
    auto* grown = new (std::nothrow) CheckedFile[room]();
    if (!grown) return nullptr;
    for (DWORD i = 0; i < level.fileRoom; ++i) grown[i] = level.files[i];
    delete[] level.files;
    level.files = grown;
    CheckedFile* free = &level.files[level.fileRoom];
    level.fileRoom = room;
    return free;
}

// A file of the held level in the slot judged (once while the level is held): Held,
// with its name leading to the file judged; Missing or Folder, with nothing held;
// Refused, counted and with the last error set. A file judged that cannot be kept
// in the list (no memory) is refused: unheld, its name could lead elsewhere by the
// time it is used.
Verdict JudgeInLevel(LPCWSTR file, int slot, LPCWSTR name) {
    Level& level = t_levels[slot];
    if (CheckedFile* known = CheckedEntry(level, name)) {
        if (known->handle) return Verdict::Held;
        SetLastError(known->error ? known->error : DWORD(ERROR_CANT_RESOLVE_FILENAME));
        NoteRefusal(file);
        return Verdict::Refused;
    }
    const DWORD error = GetLastError();
    HANDLE held = nullptr;
    const Verdict verdict = Judge(file, &held);
    const DWORD why = verdict == Verdict::Refused ? GetLastError() : 0;
    // A missing file is looked at again once it may be there.
    if (verdict == Verdict::Held || verdict == Verdict::Refused) {
        CheckedFile* room = FreeEntry(level);
        LPWSTR copy = room ? CopyOf(cmn::View(name)) : nullptr;
        if (!copy) {
            if (held) CloseHandle(held);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            NoteRefusal(file);
            return Verdict::Refused;
        }
        room->name = copy;
        room->handle = held;
        room->error = why;
        room->used = ++t_uses;
    }
    if (verdict == Verdict::Refused) {
        SetLastError(why);
        NoteRefusal(file);
        return verdict;
    }
    SetLastError(error);
    return verdict;
}

}  // namespace

bool CmnFileIsUsable(LPCWSTR file) {
    LPCWSTR name = nullptr;
    const int slot = LevelOf(file, &name);
    return slot < 0 || JudgeInLevel(file, slot, name) != Verdict::Refused;
}

namespace {

// The thread's run of reads, while one is open.
thread_local CmnReadRun* t_run = nullptr;

}  // namespace

CmnReadRun::CmnReadRun() {
    // Runs do not nest: the outer one keeps what the inner one's reads hold.
    if (!t_run) t_run = this;
}

CmnReadRun::~CmnReadRun() {
    if (t_run == this) t_run = nullptr;
}

CmnFolderHold* CmnReadRun::FreeHold() {
    for (CmnFolderHold& h : holds_)
        if (!h.held()) return &h;
    return nullptr;
}

CmnReadVerdict CmnJudgeRead(LPCWSTR file, CmnFolderHold* hold) {
    LPCWSTR name = nullptr;
    int slot = LevelOf(file, &name);
    if (slot < 0) {
        if (!CmnIsDriverFolderFile(file)) return CMN_READ_BY_NAME;
        // A file of the driver's folders read outside a hold: its folder is held for
        // the read, or for the rest of the thread's run of reads (a bare name, or a
        // file of the folder the user chose, holds none).
        if (CmnFolderHold* kept = t_run ? t_run->FreeHold() : nullptr) hold = kept;
        const DWORD error = GetLastError();
        if (!CmnHoldFolderOf(file, hold, false)) {
            const DWORD why = GetLastError();
            if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND || why == ERROR_DIRECTORY) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return CMN_READ_MISSING;
            }
            // A link on the way (reported and counted by the hold), or a folder that
            // cannot be held.
            if (why != ERROR_STOPPED_ON_SYMLINK) NoteRefusal(file);
            return CMN_READ_REFUSED;
        }
        SetLastError(error);
        slot = LevelOf(file, &name);
        if (slot < 0) return CMN_READ_BY_NAME;
    }
    switch (JudgeInLevel(file, slot, name)) {
    case Verdict::Held: return CMN_READ_BY_NAME;
    case Verdict::Refused: return CMN_READ_REFUSED;
    default: SetLastError(ERROR_FILE_NOT_FOUND); return CMN_READ_MISSING;
    }
}

DWORD CmnFileRefusals(DWORD* lastError) {
    if (lastError) *lastError = t_refusalError;
    return t_refusals;
}

LPCWSTR CmnLastRefusedEntry(void) { return t_refusedEntry; }

void CmnLetGoOfFile(LPCWSTR file) {
    LPCWSTR name = nullptr;
    const int slot = LevelOf(file, &name);
    if (slot < 0) return;
    CheckedFile* f = CheckedEntry(t_levels[slot], name);
    if (!f) return;
    const DWORD error = GetLastError();
    if (f->handle) CloseHandle(f->handle);
    delete[] f->name;
    *f = CheckedFile{};
    SetLastError(error);
}

bool CmnHandleIsPlainFile(HANDLE handle, LPCWSTR file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return false;
    const bool link = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if (!link && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && info.nNumberOfLinks <= 1) return true;
    RefuseJudged(info, file);
    return NoteRefusal(file);
}

bool CmnFileIsHeldForWrite(LPCWSTR file, bool make, bool* missing) {
    if (missing) *missing = false;
    LPCWSTR name = nullptr;
    const int slot = LevelOf(file, &name);
    if (slot < 0) return true;
    const DWORD error = GetLastError();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Verdict verdict = JudgeInLevel(file, slot, name);
        if (verdict == Verdict::Held) {
            SetLastError(error);
            return true;
        }
        if (verdict == Verdict::Refused) return false;
        if (!make) {
            if (missing) *missing = true;
            SetLastError(error);
            return true;
        }
        // Made as itself: a link or file put at the name meanwhile is met, never followed,
        // and the file then there is judged like any other.
        HANDLE made = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (made == INVALID_HANDLE_VALUE) {
            const DWORD why = GetLastError();
            if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) return false;
        } else {
            CloseHandle(made);
        }
    }
    SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return false;
}
