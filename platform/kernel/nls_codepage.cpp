// Code pages: MultiByteToWideChar, WideCharToMultiByte, the Rtl byte-count forms and
// lead-byte tests. Each page is read once from iconv into lookup tables, so that lead
// bytes, invalid sequences and default characters follow Windows' rules and not the
// host's. UTF-8 is coded here directly.
#include <iconv.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/kernel/nls_internal.h"

namespace {

constexpr char16_t kNoChar = 0xFFFF;   // no mapping (U+FFFF is in no code page)
constexpr uint16_t kNoBytes = 0xFFFF;  // no bytes for a character

struct LeadRange {
    BYTE lo, hi;
};

// The pages this system has, with their iconv names and double-byte lead ranges.
struct PageInfo {
    UINT cp;
    const char* iconvName;
    LeadRange leads[3];
    char16_t unicodeDefault;  // what stands in for bytes without a mapping
};

const PageInfo kPages[] = {
    {437, "CP437", {}, u'?'},           {737, "CP737", {}, u'?'},
    {775, "CP775", {}, u'?'},           {850, "CP850", {}, u'?'},
    {852, "CP852", {}, u'?'},           {855, "CP855", {}, u'?'},
    {857, "CP857", {}, u'?'},           {858, "CP858", {}, u'?'},
    {862, "CP862", {}, u'?'},           {866, "CP866", {}, u'?'},
    {874, "CP874", {}, u'?'},           {1250, "CP1250", {}, u'?'},
    {1251, "CP1251", {}, u'?'},         {1252, "CP1252", {}, u'?'},
    {1253, "CP1253", {}, u'?'},         {1254, "CP1254", {}, u'?'},
    {1255, "CP1255", {}, u'?'},         {1256, "CP1256", {}, u'?'},
    {1257, "CP1257", {}, u'?'},         {1258, "CP1258", {}, u'?'},
    {932, "CP932", {{0x81, 0x9F}, {0xE0, 0xFC}}, u'\x30FB'},
    {936, "CP936", {{0x81, 0xFE}}, u'?'},
    {949, "CP949", {{0x81, 0xFE}}, u'?'},
    {950, "CP950", {{0x81, 0xFE}}, u'?'},
    {1361, "JOHAB", {{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}}, u'?'},
};

const PageInfo* FindPage(UINT cp) {
    for (auto& p : kPages)
        if (p.cp == cp) return &p;
    return nullptr;
}

bool InLeadRange(const PageInfo& p, BYTE b) {
    for (auto& r : p.leads)
        if (r.hi != 0 && b >= r.lo && b <= r.hi) return true;
    return false;
}

// Character -> bytes of a page: a byte (< 0x100), a lead/trail pair, or kNoBytes.
// Kept in blocks of 256 characters, made only for the blocks the page has characters
// in (a single-byte page fills a handful), so that a process does not take the pages
// of a whole table for the few it reads.
class EncodeMap {
public:
    uint16_t Get(char16_t u) const {
        const auto& block = blocks_[u >> 8];
        return block ? block[u & 0xFF] : kNoBytes;
    }
    void Set(char16_t u, uint16_t bytes) {
        auto& block = blocks_[u >> 8];
        if (!block) {
            block = std::make_unique<uint16_t[]>(256);
            std::fill_n(block.get(), 256, kNoBytes);
        }
        block[u & 0xFF] = bytes;
    }

private:
    std::unique_ptr<uint16_t[]> blocks_[256];
};

// Lookup tables of one page.
struct Table {
    const PageInfo* info = nullptr;
    bool dbcs = false;
    bool lead[256] = {};
    char16_t single[256];
    std::vector<char16_t> pair;  // (lead << 8) | trail -> unit
    EncodeMap encode;
};

// One conversion of a short sequence through iconv; false when iconv refuses any of
// it. The state is reset first and flushed after, so that stateful pages (1258
// composes) give their output.
bool IconvShort(iconv_t cd, const char* in, size_t n, char* out, size_t cap, size_t* outLen) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t left = n;
    char* dst = out;
    size_t room = cap;
    if (iconv(cd, &src, &left, &dst, &room) == size_t(-1) || left != 0) return false;
    if (iconv(cd, nullptr, nullptr, &dst, &room) == size_t(-1)) return false;
    *outLen = cap - room;
    return true;
}

// One UTF-16 unit out of iconv's output, or kNoChar when it gave anything else.
char16_t OneUnit(const char* out, size_t len) {
    if (len != 2) return kNoChar;
    char16_t u = char16_t(BYTE(out[0]) | (BYTE(out[1]) << 8));
    return (u >= 0xD800 && u <= 0xDFFF) ? kNoChar : u;
}

std::unique_ptr<Table> BuildTable(const PageInfo& info) {
    iconv_t dec = iconv_open("UTF-16LE", info.iconvName);
    if (dec == iconv_t(-1)) return nullptr;
    auto t = std::make_unique<Table>();
    t->info = &info;
    char out[16];
    size_t len = 0;
    for (int b = 0; b < 256; ++b) {
        t->lead[b] = InLeadRange(info, BYTE(b));
        t->dbcs = t->dbcs || t->lead[b];
        t->single[b] = kNoChar;
        if (t->lead[b]) continue;
        char in = char(b);
        if (IconvShort(dec, &in, 1, out, sizeof out, &len)) t->single[b] = OneUnit(out, len);
    }
    // Windows maps the unassigned bytes 0x80-0x9F of its single-byte pages to the C1
    // controls of the same value (0x81 <-> U+0081 in 1252).
    if (!t->dbcs)
        for (int b = 0x80; b <= 0x9F; ++b)
            if (t->single[b] == kNoChar) t->single[b] = char16_t(b);
    // Its 932 keeps the single bytes outside the lead and katakana ranges as well.
    if (info.cp == 932) {
        const std::pair<BYTE, char16_t> extra[] = {
            {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
        for (auto& [b, u] : extra)
            if (t->single[b] == kNoChar) t->single[b] = u;
    }
    // The characters that more than one byte sequence gives.
    std::vector<char16_t> shared;
    auto source = [&](char16_t u, uint16_t bytes) {
        if (t->encode.Get(u) == kNoBytes)
            t->encode.Set(u, bytes);
        else
            shared.push_back(u);
    };
    for (int b = 0; b < 256; ++b) {
        char16_t u = t->single[b];
        if (u != kNoChar) source(u, uint16_t(b));
    }
    if (t->dbcs) {
        t->pair.assign(0x10000, kNoChar);
        for (int l = 0; l < 256; ++l) {
            if (!t->lead[l]) continue;
            for (int tr = 1; tr < 256; ++tr) {
                char in[2] = {char(l), char(tr)};
                if (!IconvShort(dec, in, 2, out, sizeof out, &len)) continue;
                char16_t u = OneUnit(out, len);
                if (u == kNoChar) continue;
                uint16_t code = uint16_t((l << 8) | tr);
                t->pair[code] = u;
                source(u, code);
            }
        }
    }
    iconv_close(dec);
    // Where several byte sequences give one character, the page's own encoder says
    // which one the character goes back to.
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    iconv_t enc = shared.empty() ? iconv_t(-1) : iconv_open(info.iconvName, "UTF-16LE");
    if (enc != iconv_t(-1)) {
        for (char16_t u : shared) {
            char in[2] = {char(u & 0xFF), char(u >> 8)};
            if (!IconvShort(enc, in, 2, out, sizeof out, &len)) continue;
            if (len == 1 && !t->lead[BYTE(out[0])] && t->single[BYTE(out[0])] == u)
                t->encode.Set(u, BYTE(out[0]));
            else if (len == 2 && t->dbcs && t->lead[BYTE(out[0])] &&
                     t->pair[(BYTE(out[0]) << 8) | BYTE(out[1])] == u)
                t->encode.Set(u, uint16_t((BYTE(out[0]) << 8) | BYTE(out[1])));
        }
        iconv_close(enc);
    }
    return t;
}

std::mutex g_tableMutex;

// The tables of a page, built on first use and kept for the life of the process.
const Table* TableFor(UINT cp) {
    const PageInfo* info = FindPage(cp);
    if (!info) return nullptr;
    std::lock_guard<std::mutex> lock(g_tableMutex);
    static auto* tables = new std::map<UINT, std::unique_ptr<Table>>;
    auto it = tables->find(cp);
    if (it != tables->end()) return it->second.get();
    auto t = BuildTable(*info);
    const Table* result = t.get();
    if (t) (*tables)[cp] = std::move(t);
    return result;
}

// ---- Decoding: one character at a time. Each answers the input it used. ----

// A character of a table page: *bad when the bytes have no mapping.
size_t DecodeTable(const Table& t, const BYTE* in, size_t n, char16_t* out, bool* bad) {
    BYTE b = in[0];
    *bad = false;
    if (t.lead[b]) {
        if (n >= 2 && in[1] != 0) {
            char16_t u = t.pair[(b << 8) | in[1]];
            if (u != kNoChar) {
                *out = u;
                return 2;
            }
        }
        *out = t.info->unicodeDefault;
        *bad = true;
        // A trail byte out of the trail range (a control, a blank, the terminator)
        // starts the next character instead.
        return (n >= 2 && in[1] >= 0x40) ? 2 : 1;
    }
    if (t.single[b] == kNoChar) {
        *out = t.info->unicodeDefault;
        *bad = true;
    } else {
        *out = t.single[b];
    }
    return 1;
}

// A UTF-8 sequence: one or two units; an ill-formed part becomes one U+FFFD for its
// longest valid prefix (at least one byte), as Unicode advises.
size_t DecodeUtf8(const BYTE* s, size_t n, char16_t out[2], int* units, bool* bad) {
    *bad = false;
    *units = 1;
    BYTE b = s[0];
    if (b < 0x80) {
        out[0] = b;
        return 1;
    }
    int need;
    uint32_t c;
    BYTE lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        c = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        c = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        out[0] = 0xFFFD;
        *bad = true;
        return 1;
    }
    size_t i = 1;
    for (int k = 0; k < need; ++k, ++i) {
        BYTE x = i < n ? s[i] : 0;
        BYTE l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
        if (i >= n || x < l || x > h) {
            out[0] = 0xFFFD;
            *bad = true;
            return i;
        }
        c = (c << 6) | (x & 0x3F);
    }
    if (c >= 0x10000) {
        c -= 0x10000;
        out[0] = char16_t(0xD800 + (c >> 10));
        out[1] = char16_t(0xDC00 + (c & 0x3FF));
        *units = 2;
    } else {
        out[0] = char16_t(c);
    }
    return i;
}

// ---- Encoding: one character at a time. Each answers the units it used. ----

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A character in a table page: the bytes go to out (1 or 2), *bad when the page has
// no bytes for it; a surrogate pair is one character.
size_t EncodeTable(const Table& t, const char16_t* in, size_t n, BYTE out[2], int* len, bool* bad) {
    char16_t u = in[0];
    if (IsHigh(u) && n >= 2 && IsLow(in[1])) {
        *bad = true;
        *len = 0;
        return 2;
    }
    uint16_t v = t.encode.Get(u);
    if (v == kNoBytes) {
        *bad = true;
        *len = 0;
        return 1;
    }
    *bad = false;
    if (v < 0x100) {
        out[0] = BYTE(v);
        *len = 1;
    } else {
        out[0] = BYTE(v >> 8);
        out[1] = BYTE(v);
        *len = 2;
    }
    return 1;
}

// A character in UTF-8; a lone surrogate becomes U+FFFD and sets *bad.
size_t EncodeUtf8(const char16_t* in, size_t n, BYTE out[4], int* len, bool* bad) {
    uint32_t c = in[0];
    size_t used = 1;
    *bad = false;
    if (IsHigh(in[0]) && n >= 2 && IsLow(in[1])) {
        c = 0x10000 + ((c - 0xD800) << 10) + (in[1] - 0xDC00);
        used = 2;
    } else if (IsHigh(in[0]) || IsLow(in[0])) {
        c = 0xFFFD;
        *bad = true;
    }
    if (c < 0x80) {
        out[0] = BYTE(c);
        *len = 1;
    } else if (c < 0x800) {
        out[0] = BYTE(0xC0 | (c >> 6));
        out[1] = BYTE(0x80 | (c & 0x3F));
        *len = 2;
    } else if (c < 0x10000) {
        out[0] = BYTE(0xE0 | (c >> 12));
        out[1] = BYTE(0x80 | ((c >> 6) & 0x3F));
        out[2] = BYTE(0x80 | (c & 0x3F));
        *len = 3;
    } else {
        out[0] = BYTE(0xF0 | (c >> 18));
        out[1] = BYTE(0x80 | ((c >> 12) & 0x3F));
        out[2] = BYTE(0x80 | ((c >> 6) & 0x3F));
        out[3] = BYTE(0x80 | (c & 0x3F));
        *len = 4;
    }
    return used;
}

// A resolved page ready to convert: UTF-8, or a table.
struct Codec {
    bool utf8 = false;
    const Table* table = nullptr;
};

bool CodecFor(UINT cp, Codec* c) {
    UINT real = plat::ResolveCodePage(cp);
    if (real == 0) return false;
    if (real == CP_UTF8) {
        c->utf8 = true;
        return true;
    }
    c->table = TableFor(real);
    return c->table != nullptr;
}

// Whole conversions; *bad tells that some input had no mapping.
std::u16string Decode(const Codec& c, const BYTE* in, size_t n, bool* bad) {
    std::u16string out;
    *bad = false;
    size_t i = 0;
    if (!c.utf8) {
        // A table page gives at most one unit a byte: written in place, the byte that
        // stands alone with a mapping (nearly every byte of a text) by its table entry.
        out.resize(n);
        char16_t* o = out.data();
        const Table& t = *c.table;
        while (i < n) {
            const BYTE b = in[i];
            if (!t.lead[b] && t.single[b] != kNoChar) {
                *o++ = t.single[b];
                ++i;
                continue;
            }
            bool wrong = false;
            i += DecodeTable(t, in + i, n - i, o++, &wrong);
            *bad = *bad || wrong;
        }
        out.resize(size_t(o - out.data()));
        return out;
    }
    out.reserve(n);
    while (i < n) {
        char16_t u[2];
        int units = 1;
        bool b = false;
        i += c.utf8 ? DecodeUtf8(in + i, n - i, u, &units, &b) : DecodeTable(*c.table, in + i, n - i, u, &b);
        out.append(u, size_t(units));
        *bad = *bad || b;
    }
    return out;
}

// The default bytes of WideCharToMultiByte: the caller's character (two bytes when
// it is a lead byte of the page) or '?'.
std::string DefaultBytes(const Codec& c, LPCSTR given) {
    if (!given) return "?";
    std::string d(1, given[0]);
    if (c.table && c.table->lead[BYTE(given[0])] && given[1] != 0) d += given[1];
    return d;
}

std::string Encode(const Codec& c, const char16_t* in, size_t n, const std::string& def, bool* usedDefault,
                   bool* bad) {
    std::string out;
    out.reserve(n);
    *usedDefault = false;
    *bad = false;
    size_t i = 0;
    while (i < n) {
        BYTE bytes[4];
        int len = 0;
        bool b = false;
        if (c.utf8) {
            i += EncodeUtf8(in + i, n - i, bytes, &len, &b);
            *bad = *bad || b;
        } else {
            i += EncodeTable(*c.table, in + i, n - i, bytes, &len, &b);
            if (b) {
                out += def;
                *usedDefault = true;
                continue;
            }
        }
        out.append(reinterpret_cast<const char*>(bytes), size_t(len));
    }
    return out;
}

size_t Utf16Length(LPCWSTR s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

namespace plat {

UINT ResolveCodePage(UINT cp) {
    switch (cp) {
        case CP_ACP:
        case CP_THREAD_ACP:
            cp = SharedProfile()->acp;
            break;
        case CP_OEMCP:
            cp = SharedProfile()->oemcp;
            break;
        default:
            break;
    }
    if (cp == CP_UTF8 || FindPage(cp)) return cp;
    return 0;
}

std::u16string AnsiToWide(UINT cp, std::string_view bytes, bool* invalid) {
    Codec c;
    bool bad = false;
    std::u16string out;
    if (CodecFor(cp, &c)) {
        out = Decode(c, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &bad);
    } else {
        // No such page: keep ASCII, mark the rest.
        for (char ch : bytes) {
            bad = bad || BYTE(ch) >= 0x80;
            out += BYTE(ch) < 0x80 ? char16_t(ch) : u'?';
        }
    }
    if (invalid) *invalid = bad;
    return out;
}

std::string WideToAnsi(UINT cp, std::u16string_view text, bool* usedDefault) {
    Codec c;
    bool used = false, bad = false;
    std::string out;
    if (CodecFor(cp, &c)) {
        out = Encode(c, text.data(), text.size(), "?", &used, &bad);
        used = used || bad;
    } else {
        for (char16_t u : text) {
            used = used || u >= 0x80;
            out += u < 0x80 ? char(u) : '?';
        }
    }
    if (usedDefault) *usedDefault = used;
    return out;
}

bool IsLeadByte(UINT cp, BYTE b) {
    UINT real = ResolveCodePage(cp);
    const PageInfo* info = FindPage(real);
    return info && InLeadRange(*info, b);
}

}  // namespace plat

// ---------------------------------------------------------------------------

PLATAPI UINT WINAPI GetACP(void) try { return plat::SharedProfile()->acp; } PLAT_GUARD(0)
PLATAPI UINT WINAPI GetOEMCP(void) try { return plat::SharedProfile()->oemcp; } PLAT_GUARD(0)

PLATAPI BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE testChar) try {
    UINT real = plat::ResolveCodePage(codePage);
    if (real == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return plat::IsLeadByte(real, testChar) ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI IsDBCSLeadByte(BYTE testChar) try { return IsDBCSLeadByteEx(CP_ACP, testChar); } PLAT_GUARD(FALSE)

PLATAPI int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte, LPWSTR wide,
                                       int cchWideChar) try {
    if (!multiByte || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !wide) ||
        (wide && static_cast<const void*>(wide) == static_cast<const void*>(multiByte))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Codec c;
    if (!CodecFor(codePage, &c)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD allowed = c.utf8 ? MB_ERR_INVALID_CHARS
                           : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
    if ((flags & ~allowed) || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t n = cbMultiByte == -1 ? strlen(multiByte) + 1 : size_t(cbMultiByte);
    bool bad = false;
    std::u16string out = Decode(c, reinterpret_cast<const BYTE*>(multiByte), n, &bad);
    if (bad && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (out.size() > size_t(INT_MAX)) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return 0;
    }
    if (cchWideChar == 0) return int(out.size());
    if (out.size() > size_t(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
    return int(out.size());
} PLAT_GUARD(0)

PLATAPI int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int cchWideChar, LPSTR multiByte,
                                       int cbMultiByte, LPCSTR defaultChar, LPBOOL usedDefaultChar) try {
    if (!wide || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !multiByte) ||
        (multiByte && static_cast<const void*>(wide) == static_cast<const void*>(multiByte))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Codec c;
    if (!CodecFor(codePage, &c)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (c.utf8) {
        if (flags & ~DWORD(WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (defaultChar || usedDefaultChar) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else if (flags & ~DWORD(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    size_t n = cchWideChar == -1 ? Utf16Length(wide) + 1 : size_t(cchWideChar);
    bool used = false, bad = false;
    std::string out = Encode(c, wide, n, DefaultBytes(c, defaultChar), &used, &bad);
    if (bad && (flags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
    if (out.size() > size_t(INT_MAX)) {
        SetLastError(ERROR_ARITHMETIC_OVERFLOW);
        return 0;
    }
    if (cbMultiByte == 0) return int(out.size());
    if (out.size() > size_t(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(multiByte, out.data(), out.size());
    return int(out.size());
} PLAT_GUARD(0)

PLATAPI NTSTATUS WINAPI RtlMultiByteToUnicodeN(PWSTR unicode, ULONG maxBytesInUnicode, PULONG bytesInUnicode,
                                               const CHAR* multiByte, ULONG bytesInMultiByte) try {
    Codec c;
    size_t room = unicode ? maxBytesInUnicode / sizeof(WCHAR) : 0;
    size_t written = 0;
    if (multiByte && CodecFor(CP_ACP, &c)) {
        auto* in = reinterpret_cast<const BYTE*>(multiByte);
        size_t i = 0;
        while (i < bytesInMultiByte && written < room) {
            char16_t u[2];
            int units = 1;
            bool bad = false;
            size_t used = c.utf8 ? DecodeUtf8(in + i, bytesInMultiByte - i, u, &units, &bad)
                                 : DecodeTable(*c.table, in + i, bytesInMultiByte - i, u, &bad);
            if (written + size_t(units) > room) break;  // never half a surrogate pair
            memcpy(unicode + written, u, size_t(units) * sizeof(WCHAR));
            written += size_t(units);
            i += used;
        }
    }
    if (bytesInUnicode) *bytesInUnicode = ULONG(written * sizeof(WCHAR));
    return STATUS_SUCCESS;
} PLAT_GUARD_CODE(STATUS_NO_MEMORY)

PLATAPI NTSTATUS WINAPI RtlUnicodeToMultiByteN(LPSTR multiByte, ULONG maxBytesInMultiByte, PULONG bytesInMultiByte,
                                               const WCHAR* unicode, ULONG bytesInUnicode) try {
    Codec c;
    size_t room = multiByte ? maxBytesInMultiByte : 0;
    size_t written = 0;
    if (unicode && CodecFor(CP_ACP, &c)) {
        size_t n = bytesInUnicode / sizeof(WCHAR);
        size_t i = 0;
        while (i < n) {
            BYTE bytes[4];
            int len = 0;
            bool bad = false;
            size_t used = c.utf8 ? EncodeUtf8(unicode + i, n - i, bytes, &len, &bad)
                                 : EncodeTable(*c.table, unicode + i, n - i, bytes, &len, &bad);
            if (!c.utf8 && bad) {
                bytes[0] = '?';
                len = 1;
            }
            if (written + size_t(len) > room) break;  // never half a double-byte character
            memcpy(multiByte + written, bytes, size_t(len));
            written += size_t(len);
            i += used;
        }
    }
    if (bytesInMultiByte) *bytesInMultiByte = ULONG(written);
    return STATUS_SUCCESS;
} PLAT_GUARD_CODE(STATUS_NO_MEMORY)
