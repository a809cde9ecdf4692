// The profile (INI) calls, W and A forms. The A forms convert in the system ANSI code
// page and share the W forms' work; results are cut to the caller's buffer by the
// rules of each call.
#include <cstring>

#include "platform/kernel/nls_internal.h"
#include "platform/kernel/profile_internal.h"

namespace {

using namespace plat::ini;

// What a read answers before it is copied out: one value, or a list of names.
struct ReadResult {
    // Chooses the copying rule in FinishW and FinishA. It must be set even when no names were
    // found, because an empty list is terminated differently from an empty value.
    bool list = false;
    std::u16string value;
    std::vector<std::u16string> items;
    // Becomes the caller's last error, with 0 for a full answer. It may be set next to a usable
    // value, as when the default is returned.
    DWORD error = 0;
};

// Applied to the caller's default only: "abc" followed by blanks or tabs becomes "abc", and a
// default of nothing but blanks becomes empty.
std::u16string TrimTrailing(std::u16string_view s) {
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
    return std::u16string(s.substr(0, e));
}

// A file that cannot be read reads as an empty one; *error says why.
bool LoadForRead(LPCWSTR file, std::shared_ptr<const Document>* doc, DWORD* error) {
    *error = 0;
    // One shared empty document serves every failed read. It is const, so no reader can change it
    // for the others.
    static const std::shared_ptr<const Document> kEmpty = std::make_shared<const Document>();
    const std::u16string_view given = plat::View(file);
    if (PathAsGiven(given) ? Load(given, doc, error) : Load(ResolvePath(given), doc, error)) return true;
    *doc = kEmpty;
    // The document is set even on failure, so callers may dereference it at once; the result is
    // what tells an unreadable file from an empty one.
    return false;
}

// What is NULL decides the question: no section asks for the section names, whatever the key is; a
// section without a key asks for its key names; both together ask for one value.
ReadResult ReadString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPCWSTR file) {
    ReadResult r;
    std::shared_ptr<const Document> kept;
    DWORD loadError = 0;
    bool loaded = LoadForRead(file, &kept, &loadError);
    const Document& doc = *kept;
    // In a file that was read, a missing section or key is reported as ERROR_FILE_NOT_FOUND;
    // otherwise the reason the load failed is kept.
    DWORD missing = loaded ? DWORD(ERROR_FILE_NOT_FOUND) : loadError;
    if (!section) {
        r.list = true;
        if (loaded) r.items = SectionNames(doc);
        r.error = loaded ? 0 : loadError;
        return r;
    }
    size_t h = loaded ? FindSection(doc, section) : npos;
    if (!key) {
        r.list = true;
        if (h != npos) r.items = KeyNames(doc, h);
        r.error = h != npos ? 0 : missing;
        return r;
    }
    std::u16string value;
    // Quotes are taken off a stored value only. The default below goes back with its quotes and
    // loses just its trailing blanks.
    if (h != npos && FindValue(doc, h, key, &value)) {
        r.value = Unquote(value);
    } else {
        r.value = TrimTrailing(plat::View(def));
        r.error = missing;
    }
    return r;
}

ReadResult ReadSection(LPCWSTR section, LPCWSTR file) {
    ReadResult r;
    r.list = true;
    std::shared_ptr<const Document> kept;
    DWORD loadError = 0;
    bool loaded = LoadForRead(file, &kept, &loadError);
    const Document& doc = *kept;
    // A NULL section is treated like one that is not there. A section that exists but has no
    // entries gives an empty list with error 0.
    size_t h = loaded && section ? FindSection(doc, section) : npos;
    if (h != npos)
        r.items = SectionEntries(doc, h);
    else
        r.error = loaded ? DWORD(ERROR_FILE_NOT_FOUND) : loadError;
    return r;
}

// The NULL section selects the list of names, and on that path the key and default are not looked
// at.
ReadResult ReadSectionNames(LPCWSTR file) { return ReadString(nullptr, nullptr, nullptr, file); }

// Leading blanks, a sign and decimal digits, as GetPrivateProfileInt reads them.
UINT ParseInt(std::u16string_view s) {
    // Reading stops at the first character that is not a digit, so "12abc" gives 12 and "abc" or
    // "0x10" gives 0.
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) negative = s[i++] == u'-';
    // Unsigned arithmetic wraps instead of being undefined: "4294967297" gives 1. "-12" becomes
    // 4294967284, which is -12 again once read as an INT.
    UINT v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) v = v * 10u + UINT(s[i] - u'0');
    return negative ? 0u - v : v;
}

// ---- Copying out ----

// Longest prefix of at most limit units that ends on a character boundary.
size_t Boundary(std::u16string_view, size_t limit) { return limit; }
// Walks from the start because a trail byte can have the value of a lead byte, so looking back
// from the cut would not be reliable. With two double-byte characters and a limit of 3, the second
// would end at 4, so the result is 2.
size_t Boundary(std::string_view s, size_t limit) {
    UINT acp = plat::ResolveCodePage(CP_ACP);
    size_t i = 0;
    while (i < s.size()) {
        size_t step = (plat::IsLeadByte(acp, BYTE(s[i])) && i + 1 < s.size()) ? 2 : 1;
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

// One value: at most size - 1 units and a terminator; the count copied.
template <class Ch>
DWORD CopyValue(std::basic_string_view<Ch> v, Ch* out, DWORD size) {
    // Size 0 must leave here, since size - 1 below would wrap to a huge count.
    if (!out || size == 0) return 0;
    // "abcdef" into a size of 4 copies "abc" and returns 3. In a double-byte page the count may be
    // one lower, when the cut would have split a character.
    size_t n = v.size() <= size - 1 ? v.size() : Boundary(v, size - 1);
    memcpy(out, v.data(), n * sizeof(Ch));
    out[n] = 0;
    return DWORD(n);
}

// A list: each item and its terminator, then one more terminator. When it does not
// fit, the text is cut to size - 2 units followed by two terminators.
template <class Ch>
DWORD CopyList(const std::basic_string<Ch>& joined, Ch* out, DWORD size) {
    if (!out || size == 0) return 0;
    // The joined text already holds each item's terminator, so only the closing one is added. "a"
    // and "b" join to 4 units, need a size of 5 and return 4.
    if (joined.size() + 1 <= size) {
        memcpy(out, joined.data(), joined.size() * sizeof(Ch));
        out[joined.size()] = 0;
        // An empty list has no item terminator to lean on, so the second one is written here if
        // there is room.
        if (joined.empty() && size >= 2) out[1] = 0;
        return DWORD(joined.size());
    }
    // There is no room for two terminators, and size - 2 would wrap.
    if (size < 2) {
        out[0] = 0;
        return 0;
    }
    // "ab" and "cd" join to 6 units; with size 4 the limit is 2, giving "ab", two terminators and
    // a result of 2.
    size_t n = Boundary(std::basic_string_view<Ch>(joined), size - 2);
    memcpy(out, joined.data(), n * sizeof(Ch));
    out[n] = 0;
    out[n + 1] = 0;
    return DWORD(n);
}

// The terminator is appended as a character; as a string literal it would add nothing. The list's
// closing terminator is left to CopyList.
std::u16string JoinWide(const std::vector<std::u16string>& items) {
    std::u16string j;
    for (auto& i : items) {
        j += i;
        j += u'\0';
    }
    return j;
}

// Converted before any cutting, so the limits in CopyList count bytes, as the A callers' sizes do.
std::string JoinAnsi(const std::vector<std::u16string>& items) {
    std::string j;
    for (auto& i : items) {
        j += plat::WideToAnsi(CP_ACP, i);
        j += '\0';
    }
    return j;
}

// The last error is set on success too, so 0 clears an older one and callers can tell a found
// value from a default.
DWORD FinishW(const ReadResult& r, LPWSTR out, DWORD size) {
    SetLastError(r.error);
    if (r.list) return CopyList(JoinWide(r.items), out, size);
    return CopyValue(std::u16string_view(r.value), out, size);
}

DWORD FinishA(const ReadResult& r, LPSTR out, DWORD size) {
    SetLastError(r.error);
    if (r.list) return CopyList(JoinAnsi(r.items), out, size);
    std::string v = plat::WideToAnsi(CP_ACP, r.value);
    return CopyValue(std::string_view(v), out, size);
}

// An ANSI argument in UTF-16, NULL kept as NULL.
struct WideArg {
    // NULL and "" must stay apart: a NULL key lists names or deletes a section, while an empty one
    // is just a key. The pointer from get() is valid only while this object lives.
    bool null = true;
    std::u16string text;
    explicit WideArg(LPCSTR a) : null(a == nullptr), text(a ? plat::AnsiToWide(CP_ACP, a) : u"") {}
    LPCWSTR get() const { return null ? nullptr : text.c_str(); }
};

// The strings of a "a\0b\0\0" block.
template <class Ch>
std::vector<std::basic_string<Ch>> SplitBlock(const Ch* block) {
    // "a=1\0b=2\0\0" gives two strings, and a block that starts with a terminator gives none. The
    // block must end in an empty string, or the walk runs past it.
    std::vector<std::basic_string<Ch>> items;
    while (*block) {
        std::basic_string<Ch> s(block);
        // The step is taken before the move, which may leave s empty and its size useless.
        block += s.size() + 1;
        items.push_back(std::move(s));
    }
    return items;
}

BOOL Finish(bool ok, DWORD err) {
    if (!ok) {
        SetLastError(err);
        return FALSE;
    }
    return TRUE;
}

// With a section given, a NULL key deletes the section and a NULL value deletes the key; otherwise
// the value is set.
BOOL WriteString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
    if (!section) {
        // With the section, key and value all NULL the call only flushes; nothing is
        // cached here, every write is already on disk.
        if (!key && !value) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string_view s(section);
    DWORD err = 0;
    bool ok = UpdateUnless(
        ResolvePath(plat::View(file)),
        // Only a value already there as it would be written leaves a write undone.
        [&](const Document& d) { return key && value && HoldsValue(d, s, key, value); },
        [&](Document& d) {
            // The key is tested first because the two calls below need one; when it is NULL the
            // value is ignored.
            if (!key) return DeleteSection(d, s);
            if (!value) return DeleteKey(d, s, key);
            return SetValue(d, s, key, value);
        },
        &err);
    return Finish(ok, err);
}

// NULL entries delete the section, while an empty vector goes to ReplaceSection with nothing in
// it. The two must not be merged.
BOOL WriteSection(LPCWSTR section, const std::vector<std::u16string>* entries, LPCWSTR file) {
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string_view s(section);
    DWORD err = 0;
    bool ok = Update(
        ResolvePath(plat::View(file)),
        [&](Document& d) { return entries ? ReplaceSection(d, s, *entries) : DeleteSection(d, s); }, &err);
    return Finish(ok, err);
}

}  // namespace

PLATAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out,
                                              DWORD size, LPCWSTR file) try {
    return FinishW(ReadString(section, key, defaultValue, file), out, size);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                                              LPCSTR file) try {
    // Named objects keep the converted strings alive until the read is done.
    WideArg s(section), k(key), d(defaultValue), f(file);
    return FinishA(ReadString(s.get(), k.get(), d.get(), f.get()), out, size);
} PLAT_GUARD(0)

PLATAPI UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file) try {
    // ReadString would take a NULL here as a request for a list, which has no number. The last
    // error is left as it was.
    if (!section || !key) return UINT(defaultValue);
    ReadResult r = ReadString(section, key, nullptr, file);
    SetLastError(r.error);
    // The default stands in only for a missing entry or an unreadable file. An entry that is there
    // but holds no digits gives 0.
    return r.error ? UINT(defaultValue) : ParseInt(r.value);
} PLAT_GUARD(UINT(defaultValue))

PLATAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) try {
    WideArg s(section), k(key), f(file);
    return GetPrivateProfileIntW(s.get(), k.get(), defaultValue, f.get());
} PLAT_GUARD(UINT(defaultValue))

PLATAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR file) try {
    return FinishW(ReadSection(section, file), out, size);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file) try {
    WideArg s(section), f(file);
    return FinishA(ReadSection(s.get(), f.get()), out, size);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR file) try {
    return FinishW(ReadSectionNames(file), out, size);
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file) try {
    WideArg f(file);
    return FinishA(ReadSectionNames(f.get()), out, size);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) try {
    return WriteString(section, key, value, file);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) try {
    WideArg s(section), k(key), v(value), f(file);
    return WriteString(s.get(), k.get(), v.get(), f.get());
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR entries, LPCWSTR file) try {
    // NULL is sorted out before SplitBlock, which reads its argument at once.
    if (!entries) return WriteSection(section, nullptr, file);
    std::vector<std::u16string> items = SplitBlock(entries);
    return WriteSection(section, &items, file);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR file) try {
    WideArg s(section), f(file);
    if (!entries) return WriteSection(s.get(), nullptr, f.get());
    std::vector<std::u16string> items;
    // Split as bytes first, then converted string by string, so the terminators inside the block
    // do not have to pass through the conversion.
    for (auto& e : SplitBlock(entries)) items.push_back(plat::AnsiToWide(CP_ACP, e));
    return WriteSection(s.get(), &items, f.get());
} PLAT_GUARD(FALSE)
