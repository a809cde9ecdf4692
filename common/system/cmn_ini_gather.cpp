// Key writes into one section of a settings file gathered and put into the file with
// one section write, leaving the file's bytes as the key writes one by one would.
#include <memory>
#include <new>
#include <string_view>

#include "common/system/system_internal.h"
#include "platform/win32_fileinfo.h"

namespace {

// The thread's open group, if any.
thread_local CmnIniKeyWrites* t_group = nullptr;

constexpr DWORD kFirstSectionCch = 4096;
constexpr DWORD kMostSectionCch = 1u << 22;
// Files larger than this are written one write at a time.
constexpr DWORD kMostFileBytes = 1u << 30;

using View = std::u16string_view;

bool IsBlankUnit(char16_t c) { return c == u' ' || c == u'\t'; }

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

bool SameNoCase(View a, View b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// Printable ASCII only: names then compare alike here and in the profile functions.
bool IsPlain(View text) {
    for (char16_t c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

// A key a single write puts into its section as "key=value": no blanks at its ends,
// no "=", not a header.
bool IsPlainKey(View key) {
    return !key.empty() && IsPlain(key) && !IsBlankUnit(key.front()) && !IsBlankUnit(key.back()) &&
           key.find(u'=') == View::npos && key.front() != u'[';
}

View TrimBlanks(View s) {
    while (!s.empty() && IsBlankUnit(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlankUnit(s.back())) s.remove_suffix(1);
    return s;
}

// The file's name part, to tell the gathered file from others whatever folder
// spelling reaches it.
View NamePart(LPCWSTR path) {
    View p(path ? path : u"");
    size_t slash = p.find_last_of(u"\\/");
    return slash == View::npos ? p : p.substr(slash + 1);
}

// A line of the file's bytes (ASCII), as UTF-16 for the compares.
struct Line {
    const char* at;
    DWORD size;
    DWORD name;      // the characters in front of its first "=", or all
    int value = -1;  // the gathered write that sets it, or -1
};

bool SameText(const char* bytes, DWORD size, View text) {
    if (text.size() != size) return false;
    for (DWORD i = 0; i < size; ++i)
        if (char16_t(static_cast<unsigned char>(bytes[i])) != text[i]) return false;
    return true;
}

bool SameNameNoCase(const char* bytes, DWORD size, View text) {
    if (text.size() != size) return false;
    for (DWORD i = 0; i < size; ++i)
        if (FoldAscii(char16_t(static_cast<unsigned char>(bytes[i]))) != FoldAscii(text[i])) return false;
    return true;
}

// The entry lines of the first section of the name in the file's bytes (their count,
// and into lines unless it is null); false when the section is missing, or when its
// text is not exactly what a section write makes again from what a section read
// answers: bytes other than printable ASCII lines ended by CR LF up to its end, a
// blank line between its entries, blanks at a line's ends or around its first "=". A
// section write keeps the blank lines at the section's end and puts the entries in
// front of them, as the key writes do.
bool ReadCanonicalSection(const char* bytes, DWORD size, View section, Line* lines, DWORD* count) {
    const View want = TrimBlanks(section);
    const char* end = bytes + size;
    bool inside = false, blankSeen = false;
    *count = 0;
    for (const char* p = bytes; p < end;) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') {
            const auto b = static_cast<unsigned char>(*lineEnd);
            if (b < 0x20 || b >= 0x7f) {
                if (b != '\t') return false;
            }
            ++lineEnd;
        }
        // Only CR LF ends a line.
        if (lineEnd + 1 >= end || lineEnd[0] != '\r' || lineEnd[1] != '\n') return false;
        const char* first = p;
        const char* last = lineEnd;
        while (first < last && (*first == ' ' || *first == '\t')) ++first;
        while (last > first && (last[-1] == ' ' || last[-1] == '\t')) --last;
        const char* line = p;
        const DWORD length = DWORD(lineEnd - p);
        p = lineEnd + 2;
        if (first < last && *first == '[') {
            if (inside) return true;
            const char* close = last;
            while (close > first + 1 && close[-1] != ']') --close;
            const char* nameEnd = close > first + 1 ? close - 1 : last;
            const char* nameStart = first + 1;
            while (nameStart < nameEnd && (*nameStart == ' ' || *nameStart == '\t')) ++nameStart;
            while (nameEnd > nameStart && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t')) --nameEnd;
            inside = SameNameNoCase(nameStart, DWORD(nameEnd - nameStart), want);
            continue;
        }
        if (!inside) continue;
        if (first == last) {
            blankSeen = true;
            continue;
        }
        if (blankSeen || first != line || last != lineEnd) return false;
        DWORD eq = 0;
        while (eq < length && line[eq] != '=') ++eq;
        if (eq < length && ((eq > 0 && (line[eq - 1] == ' ' || line[eq - 1] == '\t')) ||
                            (eq + 1 < length && (line[eq + 1] == ' ' || line[eq + 1] == '\t'))))
            return false;
        if (lines) lines[*count] = Line{line, length, eq};
        ++*count;
    }
    return inside;
}

// The file's bytes (size of them, a zero behind); null when it cannot be read whole.
std::unique_ptr<char[]> ReadWholeFile(LPCWSTR path, DWORD* size) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (!CmnHandleIsPlainFile(file, path)) {
        CloseHandle(file);
        return nullptr;
    }
    std::unique_ptr<char[]> bytes;
    LARGE_INTEGER length{};
    if (GetFileSizeEx(file, &length) && length.QuadPart >= 0 && length.QuadPart < LONGLONG(kMostFileBytes)) {
        *size = DWORD(length.QuadPart);
        bytes.reset(new (std::nothrow) char[size_t(*size) + 1]);
        if (bytes && CmnReadFileBytes(file, bytes.get(), *size) != int(*size)) bytes.reset();
        if (bytes) bytes[*size] = 0;
    }
    CloseHandle(file);
    return bytes;
}

// True when the section as the profile functions read it now is the lines, one
// after the other.
bool SectionReadsAs(LPCWSTR section, LPCWSTR file, const Line* lines, DWORD count) {
    for (DWORD cch = kFirstSectionCch; cch <= kMostSectionCch; cch *= 2) {
        std::unique_ptr<WCHAR[]> block(new (std::nothrow) WCHAR[cch]);
        if (!block) return false;
        DWORD n = GetPrivateProfileSectionW(section, block.get(), cch, file);
        // A section that does not fit comes back cut, two short of the buffer.
        if (n + 2 >= cch) continue;
        const View all(block.get(), n);
        size_t at = 0;
        for (DWORD i = 0; i < count; ++i) {
            if (at > all.size()) return false;
            size_t stop = std::min(all.find(u'\0', at), all.size());
            if (!SameText(lines[i].at, lines[i].size, all.substr(at, stop - at))) return false;
            at = stop + 1;
        }
        return at >= all.size();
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
    // Writes are gathered only while the file's folder is held: they land where the
    // group began, or the group passes them on (and each is refused as it comes).
    if (!CmnHoldFolderOf(file, &hold_)) return;
    text_ = new (std::nothrow) WCHAR[kTextCch];
    if (!text_) return;
    View(section, size_t(sectionLength)).copy(section_, size_t(sectionLength));
    CmnCleanSectionName(section_);
    View(file, size_t(fileLength)).copy(file_, size_t(fileLength));
    t_group = this;
}

CmnIniKeyWrites::~CmnIniKeyWrites() {
    if (t_group == this) {
        Settle();
        t_group = nullptr;
    }
    delete[] text_;
}

bool CmnIniKeyWrites::Take(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    CmnIniKeyWrites* group = t_group;
    if (!group) return false;
    if (!section || !key || !value || !file || lstrcmpiW(file, group->file_) != 0 || View(section) != group->section_) {
        CmnIniSettleWrites(file);
        return false;
    }
    const size_t keyLength = size_t(cmn::Len(key)), valueLength = size_t(cmn::Len(value));
    // What does not fit beside the writes gathered goes in after them.
    if (group->count_ == kMostWrites || group->used_ + keyLength + valueLength + 2 > kTextCch) {
        group->Settle();
        if (keyLength + valueLength + 2 > kTextCch) return false;
    }
    DWORD at = group->used_;
    View(key, keyLength).copy(group->text_ + at, keyLength);
    group->text_[at + keyLength] = 0;
    View(value, valueLength).copy(group->text_ + at + keyLength + 1, valueLength);
    group->text_[at + keyLength + 1 + valueLength] = 0;
    group->writes_[group->count_++] = {at, at + DWORD(keyLength) + 1};
    group->used_ = at + DWORD(keyLength + valueLength + 2);
    return true;
}

void CmnIniKeyWrites::Settle() {
    if (count_ == 0) return;
    // The profile calls below are this group's own.
    CmnIniKeyWrites* open = t_group;
    t_group = nullptr;
    // Each reads the file by its name: it must lead to the file judged.
    CmnFolderHold hold;
    bool missing = false;
    bool usable = CmnHoldFolderOf(file_, &hold) && CmnFileIsHeldForWrite(file_, true, &missing);
    if (usable && (count_ < 2 || !WriteAsSection())) {
        for (DWORD i = 0; i < count_; ++i) {
            WritePrivateProfileStringW(section_, text_ + writes_[i].key, text_ + writes_[i].value, file_);
            WritePrivateProfileStringW(nullptr, nullptr, nullptr, file_);
        }
    }
    count_ = used_ = 0;
    t_group = open;
}

bool CmnIniKeyWrites::WriteAsSection() {
    if (!IsPlain(section_)) return false;
    for (DWORD i = 0; i < count_; ++i) {
        if (!IsPlainKey(text_ + writes_[i].key) || !IsPlain(text_ + writes_[i].value)) return false;
    }
    // The section's text as it stands on disk, and as the profile functions read it:
    // both must agree, or the file changed between the two looks.
    DWORD size = 0;
    std::unique_ptr<char[]> bytes = ReadWholeFile(file_, &size);
    if (!bytes) return false;
    // Counted first, then taken: the section (put first in the file) is all that is walked.
    DWORD count = 0, addedCount = 0;
    if (!ReadCanonicalSection(bytes.get(), size, section_, nullptr, &count)) return false;
    std::unique_ptr<Line[]> lines(new (std::nothrow) Line[count + 1]);
    // The writes that add a key: the first of the name gives the spelling, the last the value.
    std::unique_ptr<DWORD[][2]> added(new (std::nothrow) DWORD[count_][2]);
    if (!lines || !added || !ReadCanonicalSection(bytes.get(), size, section_, lines.get(), &count) ||
        !SectionReadsAs(section_, file_, lines.get(), count))
        return false;

    // Each write as a single write makes it: a key already there keeps its place and
    // its spelling, a new one goes behind the section's last entry.
    for (DWORD i = 0; i < count_; ++i) {
        const View key = text_ + writes_[i].key;
        DWORD k = 0;
        while (k < count && !SameNameNoCase(lines[k].at, lines[k].name, key)) ++k;
        if (k < count) {
            lines[k].value = int(i);
            continue;
        }
        DWORD a = 0;
        while (a < addedCount && !SameNoCase(text_ + writes_[added[a][0]].key, key)) ++a;
        if (a == addedCount) added[addedCount++][0] = i;
        added[a][1] = i;
    }
    // The section's entries as the writes leave them.
    size_t cch = 1;
    bool changed = addedCount > 0;
    for (DWORD k = 0; k < count; ++k) {
        if (lines[k].value < 0) {
            cch += lines[k].size + 1;
            continue;
        }
        const View value = text_ + writes_[lines[k].value].value;
        cch += lines[k].name + 1 + value.size() + 1;
        changed = changed || lines[k].name == lines[k].size ||
                  !SameText(lines[k].at + lines[k].name + 1, lines[k].size - lines[k].name - 1, value);
    }
    if (!changed) return true;
    for (DWORD a = 0; a < addedCount; ++a)
        cch += View(text_ + writes_[added[a][0]].key).size() + 1 + View(text_ + writes_[added[a][1]].value).size() + 1;
    std::unique_ptr<WCHAR[]> block(new (std::nothrow) WCHAR[cch]);
    if (!block) return false;
    WCHAR* out = block.get();
    auto put = [&](View text) { out += text.copy(out, text.size()); };
    auto putBytes = [&](const char* at, DWORD n) {
        for (DWORD c = 0; c < n; ++c) *out++ = char16_t(static_cast<unsigned char>(at[c]));
    };
    for (DWORD k = 0; k < count; ++k) {
        if (lines[k].value < 0) {
            putBytes(lines[k].at, lines[k].size);
        } else {
            putBytes(lines[k].at, lines[k].name);
            put(u"=");
            put(text_ + writes_[lines[k].value].value);
        }
        *out++ = 0;
    }
    for (DWORD a = 0; a < addedCount; ++a) {
        put(text_ + writes_[added[a][0]].key);
        put(u"=");
        put(text_ + writes_[added[a][1]].value);
        *out++ = 0;
    }
    *out = 0;
    if (!WritePrivateProfileSectionW(section_, block.get(), file_)) return false;
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file_);
    return true;
}

void CmnIniSettleWrites(LPCWSTR file) {
    CmnIniKeyWrites* group = t_group;
    if (!group || group->count_ == 0) return;
    // Another spelling of the path may reach the same file: a file of the same name
    // settles the group too.
    if (file && !SameNoCase(NamePart(file), NamePart(group->file_))) return;
    group->Settle();
}
