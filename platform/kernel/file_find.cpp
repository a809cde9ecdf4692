// FindFirstFileW / FindNextFileW / FindClose: folder listings with the wildcards of
// the Windows file system, matched without regard to case.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/kernel/file_internal.h"
#include "platform/testing.h"

namespace {

// The file system's forms of "*", "?" and "." after the Windows name rules.
constexpr char16_t kDosStar = u'<';
constexpr char16_t kDosQm = u'>';
constexpr char16_t kDosDot = u'"';

struct FindObject : plat::KObject {
    plat::Kind kind() const override { return plat::Kind::Find; }
    std::mutex mutex;
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

// A test's hook, called once a search has taken its listing (a new root removes it).
// Searches without one look at the flag only.
std::mutex g_hookMutex;
std::atomic<bool> g_hookSet{false};
std::function<void(const std::u16string&)>& ListedHook() {
    static auto* hook = new std::function<void(const std::u16string&)>;
    return *hook;
}
const bool g_hookCleared = [] {
    plat::OnRootChange([] { plattest::SetSearchListedHook(nullptr); });
    return true;
}();

void CallListedHook(LPCWSTR pattern) {
    if (!g_hookSet.load(std::memory_order_acquire)) return;
    std::function<void(const std::u16string&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = ListedHook();
    }
    if (hook) hook(pattern);
}

bool HasWildcard(std::u16string_view s) { return s.find_first_of(u"*?") != std::u16string_view::npos; }

// "?" always matches one character or nothing before a dot or the end; "*" just
// before a dot stops at the name's last dot; a dot before a wildcard or at the end
// may also match the end of the name. So "*.*" finds names without a dot and "*."
// finds exactly those.
std::u16string TranslatePattern(std::u16string_view p) {
    std::u16string out;
    for (size_t i = 0; i < p.size(); ++i) {
        char16_t c = p[i];
        char16_t next = i + 1 < p.size() ? p[i + 1] : u'\0';
        if (c == u'?')
            out += kDosQm;
        else if (c == u'.' && (next == u'?' || next == u'*' || next == u'\0'))
            out += kDosDot;
        else if (c == u'*' && next == u'.')
            out += kDosStar;
        else
            out += plat::FoldChar(c);
    }
    return out;
}

// Matches a folded name against a translated pattern: a table of which pattern
// positions are reachable after each name character.
bool Matches(const std::u16string& pat, const std::u16string& nameIn) {
    std::u16string name;
    for (char16_t c : nameIn) name += plat::FoldChar(c);
    size_t lastDot = name.rfind(u'.');
    const size_t np = pat.size();
    std::vector<char> cur(np + 1, 0), nxt(np + 1, 0);

    // Positions reachable without consuming a character from position i of the name.
    auto close = [&](std::vector<char>& set, size_t i) {
        for (size_t k = 0; k < np; ++k) {
            if (!set[k]) continue;
            char16_t c = pat[k];
            bool atEnd = i == name.size();
            if (c == u'*' || c == kDosStar)
                set[k + 1] = 1;
            else if (c == kDosQm && (atEnd || name[i] == u'.'))
                set[k + 1] = 1;
            else if (c == kDosDot && atEnd)
                set[k + 1] = 1;
        }
    };

    cur[0] = 1;
    close(cur, 0);
    for (size_t i = 0; i < name.size(); ++i) {
        std::fill(nxt.begin(), nxt.end(), 0);
        char16_t ch = name[i];
        for (size_t k = 0; k < np; ++k) {
            if (!cur[k]) continue;
            char16_t c = pat[k];
            if (c == u'*') {
                nxt[k] = 1;
            } else if (c == kDosStar) {
                // Runs up to, but not over, the last dot of the name.
                if (!(ch == u'.' && i == lastDot)) nxt[k] = 1;
            } else if (c == kDosQm) {
                if (ch != u'.') nxt[k + 1] = 1;
            } else if (c == kDosDot) {
                if (ch == u'.') nxt[k + 1] = 1;
            } else if (c == ch) {
                nxt[k + 1] = 1;
            }
        }
        close(nxt, i + 1);
        cur.swap(nxt);
    }
    return cur[np] != 0;
}

// An entry as FindFirstFileW reports it; alias is its short name when its own name
// is not 8.3 (empty otherwise).
bool FillEntry(const std::u16string& name, const std::string& host, WIN32_FIND_DATAW* d,
               const std::u16string& alias = u"") {
    struct stat st;
    if (name.empty() || name.size() >= MAX_PATH) return false;
    // A link whose target is gone is still listed, as the link it is.
    if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0) return false;
    std::memset(d, 0, sizeof *d);
    d->dwFileAttributes = S_ISLNK(st.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : plat::AttributesAt(host, st);
    d->ftCreationTime = plat::ToFileTime(plat::CreationFileTime(host, st));
    d->ftLastAccessTime = plat::ToFileTime(plat::FileTimeFromTimespec(st.st_atim));
    d->ftLastWriteTime = plat::ToFileTime(plat::FileTimeFromTimespec(st.st_mtim));
    if (!S_ISDIR(st.st_mode)) {
        ULONGLONG size = ULONGLONG(st.st_size);
        d->nFileSizeHigh = DWORD(size >> 32);
        d->nFileSizeLow = DWORD(size);
    }
    std::memcpy(d->cFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    if (alias.size() < 14) std::memcpy(d->cAlternateFileName, alias.c_str(), (alias.size() + 1) * sizeof(WCHAR));
    return true;
}

// Lists a folder: "." and ".." first (a drive or share root has neither), then the
// names in the file system's order, which compares them upper-cased. A pattern
// matches a name or its short alias, as on Windows.
DWORD ListFolder(const std::string& dir, bool isRoot, const std::u16string& pattern,
                 std::vector<WIN32_FIND_DATAW>* out) {
    std::u16string pat = TranslatePattern(pattern);
    WIN32_FIND_DATAW d;
    if (!isRoot) {
        if (Matches(pat, u".") && FillEntry(u".", dir, &d)) out->push_back(d);
        if (Matches(pat, u"..") && FillEntry(u"..", plat::HostParent(dir), &d)) out->push_back(d);
    }
    DIR* dp = opendir(dir.c_str());
    if (!dp) return plat::ErrorFromErrno(errno);
    const auto aliases = plat::ShortNames(dir);
    struct Listed {
        std::u16string key;  // upper-cased name
        std::u16string name;
        std::u16string alias;
        bool operator<(const Listed& o) const { return key < o.key; }
    };
    std::vector<Listed> names;
    while (dirent* e = readdir(dp)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        std::u16string name = plat::FromUtf8(e->d_name);
        auto alias = aliases.find(e->d_name);
        std::u16string shortName = alias == aliases.end() ? u"" : alias->second;
        if (Matches(pat, name) || (!shortName.empty() && Matches(pat, shortName)))
            names.push_back({plat::UpperCase(name), name, shortName});
    }
    closedir(dp);
    std::sort(names.begin(), names.end());
    for (auto& n : names)
        if (FillEntry(n.name, dir + "/" + plat::ToUtf8(n.name), &d, n.alias)) out->push_back(d);
    return out->empty() ? ERROR_FILE_NOT_FOUND : 0;
}

DWORD Search(LPCWSTR pattern, std::vector<WIN32_FIND_DATAW>* out) {
    std::u16string raw(pattern);
    size_t sep = raw.find_last_of(u"\\/");
    std::u16string dirPart, namePart;
    if (sep != std::u16string::npos) {
        dirPart = raw.substr(0, sep + 1);
        namePart = raw.substr(sep + 1);
    } else if (raw.size() >= 2 && raw[1] == u':') {
        dirPart = raw.substr(0, 2);
        namePart = raw.substr(2);
    } else {
        namePart = raw;
    }
    // A name that ends in a separator names nothing to search for.
    if (namePart.empty()) return ERROR_FILE_NOT_FOUND;

    if (!HasWildcard(namePart)) {
        plat::FileTarget t;
        if (!plat::ResolveTarget(pattern, &t)) return GetLastError();
        if (!t.exists) return t.missingError;
        // A share itself is no entry of any folder.
        if (t.isRoot()) return ERROR_FILE_NOT_FOUND;
        WIN32_FIND_DATAW d;
        // The entry's name is the one its folder holds (a held folder is reached as
        // its own "." entry).
        size_t slash = t.named.rfind('/');
        std::u16string name = plat::FromUtf8(t.named.substr(slash + 1));
        std::u16string alias = plat::IsShortName(name) ? u"" : plat::ShortNameOf(t.named.substr(0, slash), t.named.substr(slash + 1));
        if (!FillEntry(name, t.host, &d, alias)) return ERROR_FILE_NOT_FOUND;
        out->push_back(d);
        return 0;
    }

    if (dirPart.empty()) dirPart = plat::CurrentDirectory();
    std::u16string dirWin = plat::CanonicalPath(dirPart);
    std::string dirHost;
    DWORD err = 0;
    if (!plat::MapPath(dirPart, &dirHost, &err)) return err;
    struct stat st;
    if (stat(dirHost.c_str(), &st) != 0) return ERROR_PATH_NOT_FOUND;
    if (!S_ISDIR(st.st_mode)) return ERROR_DIRECTORY;
    plat::FileTarget probe;
    probe.win = dirWin;
    return ListFolder(dirHost, probe.isRoot(), namePart, out);
}

}  // namespace

PLATAPI HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) try {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!*pattern) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<FindObject>();
    if (DWORD err = Search(pattern, &find->entries)) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    find->next = 1;
    CallListedHook(pattern);
    SetLastError(NO_ERROR);
    return plat::AddHandle(std::move(find));
} PLAT_GUARD(INVALID_HANDLE_VALUE)

PLATAPI BOOL WINAPI FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) try {
    auto find = plat::LookupAs<FindObject>(h, plat::Kind::Find);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(find->mutex);
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (!data) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI FindClose(HANDLE h) try {
    if (!plat::LookupAs<FindObject>(h, plat::Kind::Find) || !plat::RemoveHandle(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

namespace plattest {

PLATTEST void SetSearchListedHook(std::function<void(const std::u16string& pattern)> hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hookSet.store(static_cast<bool>(hook), std::memory_order_release);
    ListedHook() = std::move(hook);
}

}  // namespace plattest
