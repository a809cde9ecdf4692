// The text of INI files: lines, sections and entries, and the edits the write calls
// make. A document is its file's bytes: an edit replaces the bytes of the lines it
// changes, and the lines nobody edits keep their bytes.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>

#include "platform/kernel/nls_internal.h"
#include "platform/kernel/profile_internal.h"

namespace plat::ini {

namespace {

// From this size on a room has pages of its own (a page and more: the rest of the
// last page is little against it).
constexpr size_t kOwnPages = 16 << 10;

constexpr UINT kUtf16 = 1200;

// A character of a text: a byte of one that reads as itself, or a UTF-16 unit.
template <class Ch>
char16_t Unit(Ch c) {
    return char16_t(std::make_unsigned_t<Ch>(c));
}

template <class Ch>
bool IsBlank(Ch c) {
    return c == Ch(' ') || c == Ch('\t');
}

// A number of the name that names equal without regard to case share (FNV-1a of its
// folded characters).
template <class Ch>
uint32_t NameKey(std::basic_string_view<Ch> name) {
    uint32_t h = 2166136261u;
    for (Ch c : name) {
        h ^= FoldChar(Unit(c));
        h *= 16777619u;
    }
    return h;
}

template <class Ch>
bool SameNoCase(std::basic_string_view<Ch> a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(Unit(a[i])) != FoldChar(b[i])) return false;
    return true;
}

template <class Ch>
std::basic_string_view<Ch> TrimView(std::basic_string_view<Ch> s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

template <class Ch>
std::u16string Wide(std::basic_string_view<Ch> s) {
    std::u16string w(s.size(), u'\0');
    for (size_t i = 0; i < s.size(); ++i) w[i] = Unit(s[i]);
    return w;
}

template <class Ch>
Line::Kind KindOf(std::basic_string_view<Ch> text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) return Line::Blank;
    return text[i] == Ch('[') ? Line::Section : Line::Entry;
}

// What a line's text holds: the section name or the key, trimmed, and the value of
// an entry, trimmed, quotes kept.
template <class Ch>
struct Parts {
    std::basic_string_view<Ch> name, value;
    bool hasValue = false;  // the entry has an '='
};

template <class Ch>
Parts<Ch> PartsOf(std::basic_string_view<Ch> all, Line::Kind kind) {
    Parts<Ch> p;
    const std::basic_string_view<Ch> t = TrimView(all);
    if (kind == Line::Section) {
        size_t close = t.rfind(Ch(']'));
        p.name = TrimView(close == t.npos || close == 0 ? t.substr(1) : t.substr(1, close - 1));
    } else if (kind == Line::Entry) {
        size_t eq = t.find(Ch('='));
        p.hasValue = eq != t.npos;
        p.name = TrimView(p.hasValue ? t.substr(0, eq) : t);
        if (p.hasValue) p.value = TrimView(t.substr(eq + 1));
    }
    return p;
}

// A word of eight bytes.
uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

// The high bit of each byte of w that is zero; exact at the lowest such byte.
uint64_t ZeroBytes(uint64_t w) { return (w - kOnes) & ~w & kHighs; }

// Where the first CR or LF at or after at stands in p[0, n), or n.
size_t FindBreak(const char* p, size_t at, size_t n) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest byte of a word comes first");
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; n - at >= 16; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (hits) return at + size_t(__builtin_ctz(unsigned(hits)));
    }
#endif
    for (; n - at >= 8; at += 8) {
        const uint64_t w = Word(p + at);
        const uint64_t hits = ZeroBytes(w ^ (kOnes * '\r')) | ZeroBytes(w ^ (kOnes * '\n'));
        if (hits) return at + size_t(__builtin_ctzll(hits) / 8);
    }
    while (at < n && p[at] != '\r' && p[at] != '\n') ++at;
    return at;
}

bool AllBelow0x80(const char* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; n - i >= 64; i += 64) {
        const auto* v = reinterpret_cast<const __m128i*>(p + i);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                         _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        if (_mm_movemask_epi8(any)) return false;
    }
#endif
    for (; n - i >= 8; i += 8)
        if (Word(p + i) & kHighs) return false;
    for (; i < n; ++i)
        if (BYTE(p[i]) >= 0x80) return false;
    return true;
}

// Where the bytes of the lines start (behind a byte-order mark) and end (an odd byte
// at the end of a UTF-16 file is no character).
size_t StartOf(const Document& doc) { return doc.utf16 ? 2 : 0; }
size_t EndOf(const Document& doc) {
    return doc.utf16 ? doc.bytes.size() - (doc.bytes.size() - 2) % 2 : doc.bytes.size();
}

// Calls f with the text of the bytes [at, at + size): the bytes themselves where each
// is a character that reads as itself, else the text they decode to. f answers a
// value of its own (a view it is given lives only for the call).
template <class F>
decltype(auto) WithText(const Document& doc, size_t at, size_t size, F&& f) {
    const char* p = doc.bytes.data() + at;
    if (doc.utf16) {
        std::u16string text(size / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(BYTE(p[2 * i]) | (BYTE(p[2 * i + 1]) << 8));
        return f(std::u16string_view(text));
    }
    if (doc.plain || (doc.ascii && AllBelow0x80(p, size))) return f(std::string_view(p, size));
    const std::u16string text = AnsiToWide(doc.page ? doc.page : UINT(CP_ACP), std::string_view(p, size));
    return f(std::u16string_view(text));
}

// The lines of a section: from its header to the next header (or the end).
struct Span {
    size_t first, last;  // lines [first, last)
    size_t at, end;      // their bytes
};

Span SectionSpan(const Document& doc, size_t header) {
    const Header& h = doc.headers[header];
    const bool lastOne = header + 1 == doc.headers.size();
    return {h.line, lastOne ? doc.lines.size() : doc.headers[header + 1].line, h.at,
            lastOne ? EndOf(doc) : doc.headers[header + 1].at};
}

// Calls f(line index, where its bytes start) for each entry of the section.
template <class F>
void ForEachEntry(const Document& doc, size_t header, F&& f) {
    const Span s = SectionSpan(doc, header);
    size_t at = s.at + doc.lines[s.first].size + doc.lines[s.first].brk;
    for (size_t i = s.first + 1; i < s.last; ++i) {
        const Line& l = doc.lines[i];
        if (l.kind == Line::Entry && f(i, at)) return;
        at += l.size + l.brk;
    }
}

// Whether an entry's text names the key (trimmed, without an '='): blanks, the key
// without regard to case, blanks, then an '=' or the end; as its name would, without
// looking at the rest of the line.
template <class Ch>
bool NamesKey(std::basic_string_view<Ch> text, std::u16string_view want) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (text.size() - i < want.size()) return false;
    for (size_t k = 0; k < want.size(); ++k, ++i)
        if (FoldChar(Unit(text[i])) != FoldChar(want[k])) return false;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i == text.size() || text[i] == Ch('=');
}

// A name or value as it reads once written to the document: in a file without a
// byte-order mark it is written in the bytes of the system code page (a character the
// page lacks as '?'), and read back in the page of the file, so that a section or key
// is found again by the bytes it was written with. room keeps the text of the answer.
std::u16string_view AsWritten(const Document& doc, std::u16string_view text, std::u16string& room) {
    if (doc.utf16 || (doc.ascii && std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })))
        return text;
    room = AnsiToWide(doc.page ? doc.page : UINT(CP_ACP), WideToAnsi(CP_ACP, text));
    return room;
}

// The first entry of that key in the section: its line and where it starts, or npos.
std::pair<size_t, size_t> FindKey(const Document& doc, size_t header, std::u16string_view key) {
    std::u16string room;
    const std::u16string_view want = AsWritten(doc, TrimView(key), room);
    const bool plainKey = want.find(u'=') == want.npos;
    std::pair<size_t, size_t> found{npos, 0};
    ForEachEntry(doc, header, [&](size_t i, size_t at) {
        const bool same = WithText(doc, at, doc.lines[i].size, [&](auto text) {
            return plainKey ? NamesKey(text, want) : SameNoCase(PartsOf(text, Line::Entry).name, want);
        });
        if (same) found = {i, at};
        return same;
    });
    return found;
}

// The bytes of text in the document's encoding.
std::string EncodeText(const Document& doc, std::u16string_view text) {
    if (!doc.utf16) return WideToAnsi(CP_ACP, text);
    std::string out(2 * text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = char(text[i] & 0xFF);
        out[2 * i + 1] = char(text[i] >> 8);
    }
    return out;
}

// Whether in the page every byte below 0x80 reads as the character of its value.
bool AsciiPage(UINT page) {
    std::string bytes(0x80, '\0');
    for (int b = 0; b < 0x80; ++b) bytes[size_t(b)] = char(b);
    const std::u16string text = AnsiToWide(page ? page : UINT(CP_ACP), bytes);
    if (text.size() != bytes.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != char16_t(i)) return false;
    return true;
}

// Makes the bytes as a write leaves them, in the code page the system has now: each
// line with a CR LF, and a line of ANSI text that has other bytes than characters
// below 0x80 encoded from the text it reads as (in the page it was read in).
void MakeCanonical(Document& doc) {
    const UINT page = doc.utf16 ? kUtf16 : ResolveCodePage(CP_ACP);
    if (doc.canonical && doc.page == page) return;
    const bool samePage = doc.page == page;
    std::string lineBreak = EncodeText(doc, u"\r\n");
    Bytes out;
    out.reserve(doc.bytes.size() + doc.lines.size() * lineBreak.size() + 2);
    if (doc.utf16) out = "\xFF\xFE";
    size_t at = StartOf(doc), header = 0;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        Line& l = doc.lines[i];
        if (header < doc.headers.size() && doc.headers[header].line == i) doc.headers[header++].at = uint32_t(out.size());
        const size_t from = out.size();
        if (doc.utf16 || (samePage && doc.ascii && AllBelow0x80(doc.bytes.data() + at, l.size))) {
            out.append(doc.bytes, at, l.size);
        } else {
            const std::string encoded = WideToAnsi(CP_ACP, WithText(doc, at, l.size, [](auto text) { return Wide(text); }));
            out.append(encoded.data(), encoded.size());
        }
        at += l.size + l.brk;
        l.size = uint32_t(out.size() - from);
        l.brk = uint8_t(lineBreak.size());
        out.append(lineBreak.data(), lineBreak.size());
    }
    doc.bytes = std::move(out);
    if (doc.page != page) doc.ascii = doc.utf16 || AsciiPage(page);
    doc.page = page;
    doc.plain = !doc.utf16 && doc.ascii && AllBelow0x80(doc.bytes.data(), doc.bytes.size());
    doc.canonical = true;
}

// Replaces the lines [first, first + count), whose bytes are [at, end), by lines of
// the texts, each with a CR LF, and keeps the headers' list.
void Splice(Document& doc, size_t first, size_t count, size_t at, size_t end,
            const std::vector<std::u16string>& texts) {
    const std::string lineBreak = EncodeText(doc, u"\r\n");
    std::string bytes;
    std::vector<Line> made;
    std::vector<Header> heads;
    made.reserve(texts.size());
    for (const std::u16string& text : texts) {
        const std::u16string_view t(text);
        Line l;
        l.kind = KindOf(t);
        std::u16string room;
        if (l.kind == Line::Section)
            heads.push_back({uint32_t(first + made.size()), uint32_t(at + bytes.size()),
                             NameKey(AsWritten(doc, PartsOf(t, Line::Section).name, room))});
        const std::string encoded = EncodeText(doc, t);
        l.size = uint32_t(encoded.size());
        l.brk = uint8_t(lineBreak.size());
        bytes += encoded;
        bytes += lineBreak;
        made.push_back(l);
    }
    doc.bytes.replace(at, end - at, bytes.data(), bytes.size());
    doc.plain = doc.plain && AllBelow0x80(bytes.data(), bytes.size());
    // The lines behind move once, and only when the count changes.
    const size_t over = std::min(count, made.size());
    std::copy(made.begin(), made.begin() + ptrdiff_t(over), doc.lines.begin() + ptrdiff_t(first));
    if (made.size() > count) {
        doc.lines.insert(doc.lines.begin() + ptrdiff_t(first + over), made.begin() + ptrdiff_t(over), made.end());
    } else {
        doc.lines.erase(doc.lines.begin() + ptrdiff_t(first + over), doc.lines.begin() + ptrdiff_t(first + count));
    }
    // The headers among the lines replaced go, those behind move.
    auto& hs = doc.headers;
    size_t from = 0;
    while (from < hs.size() && hs[from].line < first) ++from;
    size_t to = from;
    while (to < hs.size() && hs[to].line < first + count) ++to;
    const int64_t lines = int64_t(made.size()) - int64_t(count), shift = int64_t(bytes.size()) - int64_t(end - at);
    for (size_t n = to; n < hs.size(); ++n) {
        hs[n].line = uint32_t(int64_t(hs[n].line) + lines);
        hs[n].at = uint32_t(int64_t(hs[n].at) + shift);
    }
    hs.erase(hs.begin() + ptrdiff_t(from), hs.begin() + ptrdiff_t(to));
    hs.insert(hs.begin() + ptrdiff_t(from), heads.begin(), heads.end());
}

// Appends lines of the texts at the end.
void Append(Document& doc, const std::vector<std::u16string>& texts) {
    const size_t end = EndOf(doc);
    Splice(doc, doc.lines.size(), 0, end, end, texts);
}

std::u16string HeaderText(std::u16string_view section) { return u"[" + std::u16string(section) + u"]"; }

std::u16string EntryText(std::u16string_view key, std::u16string_view value) {
    return std::u16string(key) + u"=" + std::u16string(value);
}

// An entry that reads exactly as SetValue would write it: the name, "=" and the
// value, nothing around them.
template <class Ch>
bool IsWrittenEntry(std::basic_string_view<Ch> text, std::u16string_view value) {
    const Parts<Ch> p = PartsOf(text, Line::Entry);
    if (!p.hasValue || p.value.size() != value.size() || p.name.data() != text.data() ||
        p.value.data() != text.data() + p.name.size() + 1 || p.value.data() + p.value.size() != text.data() + text.size())
        return false;
    for (size_t i = 0; i < value.size(); ++i)
        if (Unit(p.value[i]) != value[i]) return false;
    return true;
}

// The lines of 7-bit text p[from, to), each read in its bytes in place, appended to
// lines (the first of them the document's line first) and their headers to headers;
// whether each ends in CR LF.
bool ParsePlain(const char* p, size_t from, size_t to, size_t first, Lines* lines,
                std::vector<Header, Room<Header>>* headers) {
    bool canonical = true;
    size_t line = first;
    for (size_t at = from; at < to; ++line) {
        const size_t end = FindBreak(p, at, to);
        const bool crlf = end + 1 < to && p[end] == '\r' && p[end + 1] == '\n';
        const size_t brk = end == to ? 0 : crlf ? 2 : 1;
        canonical = canonical && crlf;
        const std::string_view text(p + at, end - at);
        Line l;
        l.size = uint32_t(text.size());
        l.brk = uint8_t(brk);
        l.kind = KindOf(text);
        if (l.kind == Line::Section)
            headers->push_back({uint32_t(line), uint32_t(at), NameKey(PartsOf(text, Line::Section).name)});
        lines->push_back(l);
        at = end + brk;
    }
    return canonical;
}

}  // namespace

void* TakeRoom(size_t bytes) {
    if (bytes < kOwnPages) return ::operator new(bytes);
    void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) throw std::bad_alloc();
    return room;
}

void GiveRoom(void* room, size_t bytes) {
    if (bytes < kOwnPages) {
        ::operator delete(room);
    } else {
        munmap(room, bytes);
    }
}

void Parse(Document& doc) {
    doc.lines.clear();
    doc.headers.clear();
    doc.ascii = doc.utf16 || AsciiPage(doc.page);
    const char* p = doc.bytes.data();
    const size_t n = EndOf(doc);
    bool canonical = n == doc.bytes.size();
    // Text of characters below 0x80 alone (nearly every file) is read in its bytes.
    const bool plain = doc.plain = !doc.utf16 && doc.ascii && AllBelow0x80(p, n);
    doc.lines.reserve(n / 16 + 1);
    auto add = [&](size_t at, size_t size, size_t brk, bool crlf) {
        Line l;
        l.size = uint32_t(size);
        l.brk = uint8_t(brk);
        canonical = canonical && crlf;
        // A line of other bytes than characters below 0x80 is written as its text encodes.
        if (canonical && !doc.utf16 && !(doc.ascii && AllBelow0x80(p + at, size))) {
            canonical = WithText(doc, at, size, [&](auto text) {
                return WideToAnsi(CP_ACP, Wide(text)) == std::string_view(p + at, size);
            });
        }
        l.kind = WithText(doc, at, size, [](auto text) { return KindOf(text); });
        if (l.kind == Line::Section) {
            const uint32_t key =
                WithText(doc, at, size, [](auto text) { return NameKey(PartsOf(text, Line::Section).name); });
            doc.headers.push_back({uint32_t(doc.lines.size()), uint32_t(at), key});
        }
        doc.lines.push_back(l);
    };
    if (doc.utf16) {
        auto unit = [&](size_t i) { return char16_t(BYTE(p[i]) | (BYTE(p[i + 1]) << 8)); };
        for (size_t at = 2; at < n;) {
            size_t end = at;
            while (end < n && unit(end) != u'\r' && unit(end) != u'\n') end += 2;
            const bool crlf = end < n && unit(end) == u'\r' && end + 2 < n && unit(end + 2) == u'\n';
            const size_t brk = end == n ? 0 : crlf ? 4 : 2;
            add(at, end - at, brk, crlf);
            at = end + brk;
        }
    } else if (plain) {
        canonical = ParsePlain(p, 0, n, 0, &doc.lines, &doc.headers) && canonical;
    } else {
        for (size_t at = 0; at < n;) {
            const size_t end = FindBreak(p, at, n);
            const bool crlf = end + 1 < n && p[end] == '\r' && p[end + 1] == '\n';
            const size_t brk = end == n ? 0 : crlf ? 2 : 1;
            add(at, end - at, brk, crlf);
            at = end + brk;
        }
    }
    doc.canonical = canonical;
}

bool CanReparse(const Document& doc) {
    return !doc.utf16 && doc.plain && doc.canonical && doc.page == ResolveCodePage(CP_ACP);
}

bool Reparse(Document& doc, size_t oldSize, size_t prefix, size_t suffix) {
    const Bytes& bytes = doc.bytes;
    const size_t newSize = bytes.size();
    if (newSize >= 2 && BYTE(bytes[0]) == 0xFF && BYTE(bytes[1]) == 0xFE) return false;
    // Lines at the start whose break is shared: each ends where the same bytes end.
    const Lines& lines = doc.lines;
    size_t first = 0, head = 0;
    while (first < lines.size() && head + lines[first].size + lines[first].brk <= prefix) {
        head += lines[first].size + lines[first].brk;
        ++first;
    }
    // Lines at the end that start behind a shared line break (a line starts after a
    // line feed whatever stands before it) and are shared with their break.
    size_t last = lines.size(), start = oldSize;
    while (last > first && start - lines[last - 1].size - lines[last - 1].brk >= oldSize - suffix + 1) {
        start -= lines[last - 1].size + lines[last - 1].brk;
        --last;
    }
    const size_t tail = start + newSize - oldSize;  // where the lines kept at the end start now
    if (!AllBelow0x80(bytes.data() + head, tail - head)) return false;
    // The lines between are parsed; those behind move with the bytes.
    Lines between;
    std::vector<Header, Room<Header>> heads;
    const bool canonical = ParsePlain(bytes.data(), head, tail, first, &between, &heads);
    const int64_t lineShift = int64_t(first + between.size()) - int64_t(last), byteShift = int64_t(newSize) - int64_t(oldSize);
    auto& hs = doc.headers;
    size_t from = 0;
    while (from < hs.size() && hs[from].line < first) ++from;
    size_t to = from;
    while (to < hs.size() && hs[to].line < last) ++to;
    for (size_t n = to; n < hs.size(); ++n) {
        hs[n].line = uint32_t(int64_t(hs[n].line) + lineShift);
        hs[n].at = uint32_t(int64_t(hs[n].at) + byteShift);
    }
    hs.erase(hs.begin() + ptrdiff_t(from), hs.begin() + ptrdiff_t(to));
    hs.insert(hs.begin() + ptrdiff_t(from), heads.begin(), heads.end());
    doc.lines.erase(doc.lines.begin() + ptrdiff_t(first), doc.lines.begin() + ptrdiff_t(last));
    doc.lines.insert(doc.lines.begin() + ptrdiff_t(first), between.begin(), between.end());
    doc.canonical = canonical;
    return true;
}

size_t FindSection(const Document& doc, std::u16string_view section) {
    std::u16string room;
    const std::u16string_view want = AsWritten(doc, TrimView(section), room);
    const uint32_t key = NameKey(want);
    for (size_t n = 0; n < doc.headers.size(); ++n) {
        const Header& h = doc.headers[n];
        if (h.key != key) continue;
        const bool same = WithText(doc, h.at, doc.lines[h.line].size, [&](auto text) {
            return SameNoCase(PartsOf(text, Line::Section).name, want);
        });
        if (same) return n;
    }
    return npos;
}

bool FindValue(const Document& doc, size_t header, std::u16string_view key, std::u16string* value) {
    const auto [line, at] = FindKey(doc, header, key);
    if (line == npos) return false;
    *value = WithText(doc, at, doc.lines[line].size, [](auto text) { return Wide(PartsOf(text, Line::Entry).value); });
    return true;
}

std::u16string Unquote(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return std::u16string(v.substr(1, v.size() - 2));
    return std::u16string(v);
}

std::vector<std::u16string> SectionNames(const Document& doc) {
    std::vector<std::u16string> names;
    for (const Header& h : doc.headers) {
        std::u16string name =
            WithText(doc, h.at, doc.lines[h.line].size, [](auto text) { return Wide(PartsOf(text, Line::Section).name); });
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::u16string> KeyNames(const Document& doc, size_t header) {
    std::vector<std::u16string> keys;
    ForEachEntry(doc, header, [&](size_t i, size_t at) {
        std::u16string name =
            WithText(doc, at, doc.lines[i].size, [](auto text) { return Wide(PartsOf(text, Line::Entry).name); });
        if (!name.empty()) keys.push_back(std::move(name));
        return false;
    });
    return keys;
}

std::vector<std::u16string> SectionEntries(const Document& doc, size_t header) {
    std::vector<std::u16string> entries;
    ForEachEntry(doc, header, [&](size_t i, size_t at) {
        entries.push_back(WithText(doc, at, doc.lines[i].size, [](auto text) {
            const auto p = PartsOf(text, Line::Entry);
            std::u16string entry = Wide(p.name);
            if (p.hasValue) {
                entry += u'=';
                entry += Wide(p.value);
            }
            return entry;
        }));
        return false;
    });
    return entries;
}

bool HoldsValue(const Document& doc, std::u16string_view section, std::u16string_view key,
                std::u16string_view value) {
    const size_t h = FindSection(doc, section);
    if (h == npos) return false;
    const auto [line, at] = FindKey(doc, h, key);
    std::u16string room;
    const std::u16string_view written = AsWritten(doc, value, room);
    return line != npos &&
           WithText(doc, at, doc.lines[line].size, [&](auto text) { return IsWrittenEntry(text, written); });
}

bool SetValue(Document& doc, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    size_t h = FindSection(doc, section);
    if (h == npos) {
        // A new section goes at the end of the file.
        MakeCanonical(doc);
        Append(doc, {HeaderText(section), EntryText(key, value)});
        return true;
    }
    std::pair<size_t, size_t> k = FindKey(doc, h, key);
    if (k.first != npos) {
        // In place, under the key's own spelling.
        std::u16string room;
        const std::u16string_view written = AsWritten(doc, value, room);
        const std::u16string text = WithText(doc, k.second, doc.lines[k.first].size, [&](auto t) {
            return IsWrittenEntry(t, written) ? std::u16string() : EntryText(Wide(PartsOf(t, Line::Entry).name), value);
        });
        if (text.empty()) return false;
        MakeCanonical(doc);
        // The line keeps its place; where it starts may have moved with the breaks before it.
        k = FindKey(doc, h, key);
        const Line& l = doc.lines[k.first];
        Splice(doc, k.first, 1, k.second, k.second + l.size + l.brk, {text});
        return true;
    }
    // A new key goes after the section's last entry, before its trailing blank lines.
    MakeCanonical(doc);
    const Span s = SectionSpan(doc, h);
    size_t put = s.first + 1, putAt = s.at + doc.lines[s.first].size + doc.lines[s.first].brk;
    ForEachEntry(doc, h, [&](size_t i, size_t from) {
        put = i + 1;
        putAt = from + doc.lines[i].size + doc.lines[i].brk;
        return false;
    });
    Splice(doc, put, 0, putAt, putAt, {EntryText(key, value)});
    return true;
}

bool DeleteKey(Document& doc, std::u16string_view section, std::u16string_view key) {
    const size_t h = FindSection(doc, section);
    if (h == npos || FindKey(doc, h, key).first == npos) return false;
    MakeCanonical(doc);
    const auto [line, at] = FindKey(doc, h, key);
    Splice(doc, line, 1, at, at + doc.lines[line].size + doc.lines[line].brk, {});
    return true;
}

bool DeleteSection(Document& doc, std::u16string_view section) {
    // Every section of the name goes, so that no later duplicate comes to light.
    bool changed = false;
    for (size_t h = FindSection(doc, section); h != npos; h = FindSection(doc, section)) {
        if (!changed) {
            MakeCanonical(doc);
            h = FindSection(doc, section);
        }
        const Span s = SectionSpan(doc, h);
        Splice(doc, s.first, s.last - s.first, s.at, s.end, {});
        changed = true;
    }
    return changed;
}

bool ReplaceSection(Document& doc, std::u16string_view section, const std::vector<std::u16string>& entries) {
    MakeCanonical(doc);
    const size_t h = FindSection(doc, section);
    if (h == npos) {
        std::vector<std::u16string> texts{HeaderText(section)};
        texts.insert(texts.end(), entries.begin(), entries.end());
        Append(doc, texts);
        return true;
    }
    // The old contents go; trailing blank lines stay as the separator they were.
    const Span s = SectionSpan(doc, h);
    const size_t first = s.first + 1, from = s.at + doc.lines[s.first].size + doc.lines[s.first].brk;
    size_t keep = s.last, to = s.end;
    while (keep > first && doc.lines[keep - 1].kind == Line::Blank) {
        --keep;
        to -= doc.lines[keep].size + doc.lines[keep].brk;
    }
    Splice(doc, first, keep - first, from, to, entries);
    return true;
}

const Bytes& Encode(Document& doc) {
    MakeCanonical(doc);
    return doc.bytes;
}

}  // namespace plat::ini
