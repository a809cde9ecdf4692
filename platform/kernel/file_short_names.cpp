// Short (8.3) names of the simulated disk. A name that is not 8.3 gets an alias
// as the Windows file system makes one: upper-cased, blanks and periods dropped,
// characters that 8.3 names cannot hold turned into "_", the first six usable
// characters, "~N" with the lowest N free in the folder, the extension cut to
// three. A name that is 8.3 already is its own alias. An alias, once given, is
// kept with the entry (an extended attribute that records the long name it was
// made for), so that it stays when other entries come and go; an entry renamed
// gets a new one. Entries without a kept alias get theirs in the order they were
// made, as they would have on Windows.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/kernel/file_internal.h"

namespace plat {

namespace {

constexpr char kAliasAttribute[] = "user.vdlx.shortname";

bool IsShortChar(char16_t c) {
    return c > 0x20 && c < 0x7F && !std::strchr("\"*+,/:;<=>?[\\]|.", char(c));
}

// The characters of a part of a long name as an alias holds them.
std::u16string AliasChars(std::u16string_view part) {
    std::u16string out;
    for (char16_t c : part) {
        if (c == u' ' || c == u'.') continue;
        if (IsShortChar(c))
            out += (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        else
            out += u'_';
    }
    return out;
}

// The alias of a long name with the numeric tail n.
std::u16string MakeAlias(std::u16string_view name, unsigned n) {
    size_t lead = 0;
    while (lead < name.size() && name[lead] == u'.') ++lead;
    name.remove_prefix(lead);
    size_t dot = name.rfind(u'.');
    std::u16string base = AliasChars(name.substr(0, dot));
    std::u16string ext = dot == std::u16string_view::npos ? u"" : AliasChars(name.substr(dot + 1)).substr(0, 3);
    std::u16string tail = u"~" + FromUtf8(std::to_string(n));
    base = base.substr(0, std::min<size_t>(6, 8 - tail.size())) + tail;
    return ext.empty() ? base : base + u"." + ext;
}

// The alias kept with an entry for the name it has now; empty when none is.
std::u16string KeptAlias(const std::string& host, const std::string& name) {
    char buf[512];
    ssize_t n = lgetxattr(host.c_str(), kAliasAttribute, buf, sizeof buf);
    if (n <= 0) return u"";
    std::string value(buf, size_t(n));
    size_t zero = value.find('\0');
    if (zero == std::string::npos || value.compare(zero + 1, std::string::npos, name) != 0) return u"";
    std::u16string alias = FromUtf8(value.substr(0, zero));
    return IsShortName(alias) && alias.find(u'~') != std::u16string::npos ? alias : u"";
}

void KeepAlias(const std::string& host, const std::string& name, const std::u16string& alias) {
    std::string value = ToUtf8(alias);
    value += '\0';
    value += name;
    // Where the file system keeps no attributes the alias is made again each time.
    lsetxattr(host.c_str(), kAliasAttribute, value.data(), value.size(), 0);
}

}  // namespace

bool IsShortName(std::u16string_view name) {
    if (name == u"." || name == u"..") return true;
    size_t dot = name.find(u'.');
    std::u16string_view base = name.substr(0, dot);
    std::u16string_view ext = dot == std::u16string_view::npos ? std::u16string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::u16string_view::npos && ext.empty()) return false;
    for (std::u16string_view part : {base, ext})
        for (char16_t c : part)
            if (!IsShortChar(c)) return false;
    return true;
}

std::unordered_map<std::string, std::u16string> ShortNames(const std::string& hostDir) {
    std::unordered_map<std::string, std::u16string> out;
    DIR* d = opendir(hostDir.c_str());
    if (!d) return out;
    std::set<std::u16string> taken;  // upper-cased
    std::vector<std::string> longNames;
    while (dirent* e = readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        std::u16string name = FromUtf8(e->d_name);
        if (IsShortName(name))
            taken.insert(UpperCase(name));
        else
            longNames.push_back(e->d_name);
    }
    closedir(d);
    // Entries in the order they were made (then by name): kept aliases first claim
    // theirs, then the others get the lowest free tails.
    struct Entry {
        ULONGLONG made;
        std::string name;
        std::string host;
    };
    std::vector<Entry> entries;
    for (const std::string& name : longNames) {
        std::string host = hostDir + "/" + name;
        struct stat st {};
        if (lstat(host.c_str(), &st) != 0) continue;
        entries.push_back({CreationFileTime(host, st), name, std::move(host)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.made != b.made ? a.made < b.made : a.name < b.name; });
    std::vector<const Entry*> fresh;
    for (const Entry& e : entries) {
        std::u16string alias = KeptAlias(e.host, e.name);
        if (!alias.empty() && taken.insert(alias).second)
            out[e.name] = alias;
        else
            fresh.push_back(&e);
    }
    for (const Entry* e : fresh) {
        std::u16string name = FromUtf8(e->name);
        for (unsigned n = 1; n < 1000000; ++n) {
            std::u16string alias = MakeAlias(name, n);
            if (taken.insert(alias).second) {
                out[e->name] = alias;
                KeepAlias(e->host, e->name, alias);
                break;
            }
        }
    }
    return out;
}

std::u16string ShortNameOf(const std::string& hostDir, const std::string& entry) {
    std::u16string name = FromUtf8(entry);
    if (IsShortName(name)) return name;
    auto all = ShortNames(hostDir);
    auto it = all.find(entry);
    return it == all.end() ? name : it->second;
}

std::string EntryOfShortName(const std::string& hostDir, std::u16string_view alias) {
    if (!IsShortName(alias) || alias.find(u'~') == std::u16string_view::npos) return "";
    std::u16string wanted = UpperCase(alias);
    for (const auto& [entry, shortName] : ShortNames(hostDir))
        if (shortName == wanted) return entry;
    return "";
}

}  // namespace plat
