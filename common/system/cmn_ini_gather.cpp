// Key writes into one section of a settings file gathered and put into the file with
// one section write, leaving the file's bytes as the key writes one by one would.
#include <string>
#include <vector>

#include "common/system/system_internal.h"

namespace {

// The thread's open group, if any.
thread_local CmnIniKeyWrites* t_group = nullptr;

constexpr DWORD kFirstSectionCch = 4096;
constexpr DWORD kMostSectionCch = 1u << 22;

bool IsBlankUnit(char16_t c) { return c == u' ' || c == u'\t'; }

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// Printable ASCII only: names then compare alike here and in the profile functions.
bool IsPlain(std::u16string_view text) {
    for (char16_t c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

// A key a single write puts into its section as "key=value": no blanks at its ends,
// no "=", not a header.
bool IsPlainKey(std::u16string_view key) {
    return !key.empty() && IsPlain(key) && !IsBlankUnit(key.front()) && !IsBlankUnit(key.back()) &&
           key.find(u'=') == std::u16string_view::npos && key.front() != u'[';
}

std::u16string_view TrimBlanks(std::u16string_view s) {
    while (!s.empty() && IsBlankUnit(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankUnit(s.back())) s.remove_suffix(1);
    return s;
}

// The name of a line's entry: what stands in front of its first "=", or the line.
std::u16string_view EntryName(std::u16string_view line) {
    return line.substr(0, std::min(line.find(u'='), line.size()));
}

// The file's name part, to tell the gathered file from others whatever folder
// spelling reaches it.
std::u16string_view NamePart(LPCWSTR path) {
    std::u16string_view p(path ? path : u"");
    size_t slash = p.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? p : p.substr(slash + 1);
}

// The entry lines of the first section of the name in the file's bytes, each as the
// section write makes it again from what the section read answers; false when the
// section is missing, or when its text is not exactly that: bytes other than printable
// ASCII lines ended by CR LF up to its end, a blank line between its entries, blanks at
// a line's ends or around its first "=". A section write keeps the blank lines at the
// section's end and puts the entries in front of them, as the key writes do.
bool ReadCanonicalSection(const char* bytes, DWORD size, std::u16string_view section,
                          std::vector<std::u16string>* lines) {
    const std::u16string_view want = TrimBlanks(section);
    const char* end = bytes + size;
    bool inside = false, blankSeen = false;
    for (const char* p = bytes; p < end;) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
        // Only CR LF ends a line; bytes up to the section's end are ASCII.
        if (lineEnd + 1 >= end || lineEnd[0] != '\r' || lineEnd[1] != '\n') return false;
        std::u16string text;
        for (const char* c = p; c < lineEnd; ++c) {
            const auto b = static_cast<unsigned char>(*c);
            if (b == 0 || b >= 0x80) return false;
            text.push_back(char16_t(b));
        }
        p = lineEnd + 2;
        const std::u16string_view trimmed = TrimBlanks(text);
        if (!trimmed.empty() && trimmed.front() == u'[') {
            if (inside) return true;
            size_t close = trimmed.rfind(u']');
            std::u16string_view name = close == std::u16string_view::npos || close == 0
                                           ? trimmed.substr(1)
                                           : trimmed.substr(1, close - 1);
            inside = SameNoCase(TrimBlanks(name), want);
            continue;
        }
        if (!inside) continue;
        if (trimmed.empty()) {
            blankSeen = true;
            continue;
        }
        if (blankSeen || trimmed.size() != text.size()) return false;
        const size_t eq = text.find(u'=');
        if (eq != std::u16string::npos &&
            ((eq > 0 && IsBlankUnit(text[eq - 1])) || (eq + 1 < text.size() && IsBlankUnit(text[eq + 1]))))
            return false;
        lines->push_back(std::move(text));
    }
    return inside;
}

// The file's bytes; false when it cannot be read whole.
bool ReadWholeFile(LPCWSTR path, std::string* bytes) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (LONGLONG(1) << 30);
    if (ok) {
        bytes->resize(size_t(size.QuadPart));
        ok = CmnReadFileBytes(file, bytes->data(), DWORD(bytes->size())) == int(bytes->size());
    }
    CloseHandle(file);
    return ok;
}

// The section as the profile functions read it now, entries one after the other.
bool ReadSectionEntries(LPCWSTR section, LPCWSTR file, std::vector<std::u16string>* entries) {
    std::u16string block;
    for (DWORD cch = kFirstSectionCch; cch <= kMostSectionCch; cch *= 2) {
        block.assign(cch, u'\0');
        DWORD n = GetPrivateProfileSectionW(section, block.data(), cch, file);
        // A section that does not fit comes back cut, two short of the buffer.
        if (n + 2 >= cch) continue;
        for (size_t at = 0; at < n;) {
            size_t stop = block.find(u'\0', at);
            if (stop == std::u16string::npos || stop > n) stop = n;
            entries->emplace_back(block, at, stop - at);
            at = stop + 1;
        }
        return true;
    }
    return false;
}

}  // namespace

CmnIniKeyWrites::CmnIniKeyWrites(LPCWSTR section, LPCWSTR file) {
    // Groups do not nest: an inner one passes its writes on as they come.
    if (t_group || !section || !file || !file[0]) return;
    int sectionLength = cmn::Len(section);
    int fileLength = cmn::Len(file);
    if (sectionLength >= int(sizeof section_ / sizeof section_[0]) || fileLength >= CMN_PATH_CCH) return;
    std::u16string_view(section, size_t(sectionLength)).copy(section_, size_t(sectionLength));
    CmnCleanSectionName(section_);
    std::u16string_view(file, size_t(fileLength)).copy(file_, size_t(fileLength));
    t_group = this;
}

CmnIniKeyWrites::~CmnIniKeyWrites() {
    if (t_group != this) return;
    Settle();
    t_group = nullptr;
}

bool CmnIniKeyWrites::Take(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    CmnIniKeyWrites* group = t_group;
    if (!group) return false;
    if (!section || !key || !value || !file || lstrcmpiW(file, group->file_) != 0 ||
        std::u16string_view(section) != group->section_) {
        CmnIniSettleWrites(file);
        return false;
    }
    group->keys_.emplace_back(key);
    group->values_.emplace_back(value);
    return true;
}

void CmnIniKeyWrites::Settle() {
    if (keys_.empty()) return;
    std::vector<std::u16string> keys, values;
    keys.swap(keys_);
    values.swap(values_);
    // The profile calls below are this group's own.
    CmnIniKeyWrites* open = t_group;
    t_group = nullptr;
    if (keys.size() < 2 || !WriteAsSection(keys, values)) {
        for (size_t i = 0; i < keys.size(); ++i) {
            WritePrivateProfileStringW(section_, keys[i].c_str(), values[i].c_str(), file_);
            WritePrivateProfileStringW(nullptr, nullptr, nullptr, file_);
        }
    }
    t_group = open;
}

bool CmnIniKeyWrites::WriteAsSection(const std::vector<std::u16string>& keys,
                                     const std::vector<std::u16string>& values) {
    if (!IsPlain(section_)) return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!IsPlainKey(keys[i]) || !IsPlain(values[i])) return false;
    }
    // The section's text as it stands on disk, and as the profile functions read it:
    // both must agree, or the file changed between the two looks.
    std::vector<std::u16string> lines;
    {
        std::string bytes;
        if (!ReadWholeFile(file_, &bytes) || !ReadCanonicalSection(bytes.data(), DWORD(bytes.size()), section_, &lines))
            return false;
    }
    std::vector<std::u16string> entries;
    if (!ReadSectionEntries(section_, file_, &entries) || entries != lines) return false;

    // Each write as a single write makes it: a key already there keeps its place and
    // its spelling, a new one goes behind the section's last entry.
    bool changed = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::u16string* found = nullptr;
        for (std::u16string& line : lines) {
            if (SameNoCase(EntryName(line), keys[i])) {
                found = &line;
                break;
            }
        }
        if (!found) {
            lines.push_back(keys[i] + u"=" + values[i]);
            changed = true;
            continue;
        }
        std::u16string now = std::u16string(EntryName(*found)) + u"=" + values[i];
        if (now != *found) {
            *found = std::move(now);
            changed = true;
        }
    }
    if (!changed) return true;
    std::u16string block;
    for (const std::u16string& line : lines) {
        block += line;
        block += u'\0';
    }
    block += u'\0';
    if (!WritePrivateProfileSectionW(section_, block.c_str(), file_)) return false;
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file_);
    return true;
}

void CmnIniSettleWrites(LPCWSTR file) {
    CmnIniKeyWrites* group = t_group;
    if (!group || group->keys_.empty()) return;
    // Another spelling of the path may reach the same file: a file of the same name
    // settles the group too.
    if (file && !SameNoCase(NamePart(file), NamePart(group->file_))) return;
    group->Settle();
}
