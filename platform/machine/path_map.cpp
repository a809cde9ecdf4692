// Windows paths on the simulated machine: "X:\..." lives under <root>/drive_x,
// "\\server\share\..." under <root>/unc/server/share. Names are found without
// regard to case; results use "\".
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/internal.h"
#include "platform/testing.h"

namespace {

std::mutex g_cwdMutex;
std::u16string g_cwd = u"C:\\";

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Splits at separators, dropping empty components.
std::vector<std::u16string> Split(std::u16string_view s) {
    std::vector<std::u16string> parts;
    std::u16string cur;
    for (char16_t c : s) {
        if (IsSep(c)) {
            if (!cur.empty()) parts.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Folds "." and ".."; trailing dots and blanks of a name are dropped as Windows does.
void Fold(std::vector<std::u16string>& out, const std::vector<std::u16string>& in) {
    for (auto part : in) {
        if (part == u".") continue;
        if (part == u"..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        while (!part.empty() && (part.back() == u'.' || part.back() == u' ')) part.pop_back();
        if (!part.empty()) out.push_back(part);
    }
}

bool EqualNoCaseUtf8(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The entry of dir whose name matches name without regard to case; the exact
// name wins; name itself when nothing matches.
std::string Resolve(const std::string& dir, const std::string& name) {
    struct stat st;
    std::string exact = dir + "/" + name;
    if (lstat(exact.c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return name;
    std::string found = name;
    while (dirent* e = readdir(d)) {
        if (EqualNoCaseUtf8(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

}  // namespace

namespace plat {

std::u16string CurrentDirectory() {
    std::lock_guard<std::mutex> lock(g_cwdMutex);
    return g_cwd;
}

void SetCurrentDirectoryPath(std::u16string_view win) {
    std::u16string c = CanonicalPath(win);
    if (c.empty()) return;
    std::lock_guard<std::mutex> lock(g_cwdMutex);
    g_cwd = c;
}

std::u16string CanonicalPath(std::u16string_view in) {
    if (in.empty()) return u"";
    std::u16string s(in);
    for (auto& c : s)
        if (c == u'/') c = u'\\';
    if (s.rfind(u"\\\\?\\UNC\\", 0) == 0)
        s = u"\\\\" + s.substr(8);
    else if (s.rfind(u"\\\\?\\", 0) == 0 || s.rfind(u"\\\\.\\", 0) == 0)
        s = s.substr(4);
    bool trailing = IsSep(s.back());

    std::u16string prefix;
    std::vector<std::u16string> parts;
    if (s.size() >= 2 && s[0] == u'\\' && s[1] == u'\\') {
        auto all = Split(s);
        if (all.size() < 2) return u"";  // a UNC path needs a server and a share
        prefix = u"\\\\" + all[0] + u"\\" + all[1];
        Fold(parts, std::vector<std::u16string>(all.begin() + 2, all.end()));
    } else if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == u':') {
        char16_t drive = FoldChar(s[0]);
        prefix = std::u16string(1, drive) + u":";
        std::u16string rest = s.substr(2);
        std::vector<std::u16string> base;
        if (rest.empty() || !IsSep(rest[0])) {
            // "X:name" is relative to the current folder when it is on that drive.
            std::u16string cwd = CurrentDirectory();
            if (cwd.size() >= 2 && FoldChar(cwd[0]) == drive && cwd[1] == u':') base = Split(cwd.substr(2));
        }
        auto rel = Split(rest);
        base.insert(base.end(), rel.begin(), rel.end());
        Fold(parts, base);
    } else {
        std::u16string cwd = CurrentDirectory();
        if (s[0] == u'\\') {
            // Rooted on the current drive (or share).
            return CanonicalPath(cwd.substr(0, cwd.rfind(u':') != std::u16string::npos ? 2 : cwd.size()) + s);
        }
        return CanonicalPath(cwd + u"\\" + s);
    }
    std::u16string out = prefix;
    for (auto& p : parts) out += u"\\" + p;
    if (parts.empty() || trailing) out += u"\\";
    if (prefix.rfind(u"\\\\", 0) == 0 && parts.empty() && !trailing) out.pop_back();
    return out;
}

bool MapPath(std::u16string_view win, std::string* host, DWORD* err) {
    std::u16string c = CanonicalPath(win);
    std::string root = RootDir();
    if (c.empty() || root.empty()) {
        if (err) *err = root.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
        return false;
    }
    for (char16_t ch : c) {
        if (ch < 0x20 || ch == u'<' || ch == u'>' || ch == u'"' || ch == u'|' || ch == u'*' || ch == u'?') {
            if (err) *err = ERROR_INVALID_NAME;
            return false;
        }
    }
    std::string dir;
    std::vector<std::u16string> parts;
    if (c.rfind(u"\\\\", 0) == 0) {
        auto all = Split(c);
        dir = root + "/unc";
        mkdir(dir.c_str(), 0755);
        // A share of any server is reachable: its folder appears on first use.
        dir += "/" + Resolve(dir, ToUtf8(all[0]));
        mkdir(dir.c_str(), 0755);
        dir += "/" + Resolve(dir, ToUtf8(all[1]));
        mkdir(dir.c_str(), 0755);
        parts.assign(all.begin() + 2, all.end());
    } else {
        char drive = char(c[0] - u'A' + 'a');
        dir = root + "/drive_" + std::string(1, drive);
        parts = Split(c.substr(2));
    }
    // The exact name wins at every level, so a path that exists as written is the
    // answer: one lookup instead of one per level.
    std::string exact = dir;
    for (auto& p : parts) exact += "/" + ToUtf8(p);
    struct stat st;
    if (!parts.empty() && lstat(exact.c_str(), &st) == 0) {
        *host = std::move(exact);
        return true;
    }
    for (auto& p : parts) dir += "/" + Resolve(dir, ToUtf8(p));
    *host = dir;
    return true;
}

std::u16string UnmapPath(const std::string& host) {
    std::string root = RootDir();
    if (root.empty() || host.compare(0, root.size(), root) != 0) return u"";
    std::string rest = host.substr(root.size());
    std::u16string out;
    if (rest.rfind("/drive_", 0) == 0 && rest.size() >= 8 && (rest.size() == 8 || rest[8] == '/')) {
        out = std::u16string(1, FoldChar(char16_t(rest[7]))) + u":";
        rest = rest.substr(8);
        if (rest.empty()) rest = "/";
    } else if (rest.rfind("/unc/", 0) == 0) {
        out = u"\\";
        rest = rest.substr(4);
    } else {
        return u"";
    }
    for (auto& ch : rest)
        if (ch == '/') ch = '\\';
    return out + FromUtf8(rest);
}

}  // namespace plat

namespace plattest {

PLATTEST std::string HostPath(const std::u16string& winPath) {
    std::string host;
    DWORD err = 0;
    return plat::MapPath(winPath, &host, &err) ? host : std::string();
}

}  // namespace plattest
