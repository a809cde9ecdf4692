// Model description reader: maps the file, splits it into statements of four
// tokens and takes values apart with the scanners the statement handlers use.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/modeldata/mdl_internal.h"

namespace {

constexpr BYTE ClassOf(int c) {
    BYTE f = 0;
    if (c >= '0' && c <= '9') f |= MDL_CC_DIGIT | MDL_CC_KEYWORD;
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) f |= MDL_CC_HEX;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) f |= MDL_CC_KEYWORD;
    if (c == '\r' || c == '\n') f |= MDL_CC_LINE_END;
    if (c == ' ' || c == '\t') f |= MDL_CC_BLANK;
    if (c >= 0x21 && c <= 0x7e && c != '/' && c != ':') f |= MDL_CC_OPTION;
    for (const char* k = "/@[]\\^_`"; *k; ++k)
        if (c == *k) f |= MDL_CC_KEYWORD;
    for (const char* t = "\t\n\r :/\"#$%&'()*,.;<=>?{}|"; *t; ++t)
        if (c == *t) f |= MDL_CC_TERMINATOR;
    return f;
}

struct ClassTable {
    BYTE v[256];
    constexpr ClassTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = ClassOf(i);
    }
};
constexpr ClassTable kClasses;

inline BYTE Cls(BYTE c) { return ModelCharClass[c]; }
inline bool IsLineEnd(BYTE c) { return Cls(c) & MDL_CC_LINE_END; }
inline bool IsBlank(BYTE c) { return Cls(c) & MDL_CC_BLANK; }
inline bool IsHexDigit(BYTE c) { return Cls(c) & (MDL_CC_HEX | MDL_CC_DIGIT); }

constexpr DWORD kInitialCapacity = 1024;

bool InitToken(TokenBuffer* t) {
    t->text = static_cast<char*>(GlobalAlloc(GPTR, kInitialCapacity + 1));
    t->capacity = t->text ? kInitialCapacity : 0;
    return t->text != nullptr;
}

inline void ClearToken(TokenBuffer* t) {
    t->length = 0;
    t->pos = 0;
    t->text[0] = 0;
}

// Grows the buffer to hold need bytes (at most max): MDL_READ_OK or _NO_MEMORY.
int Grow(TokenBuffer* t, DWORD need, DWORD max) {
    DWORD cap = t->capacity;
    while (cap < need) cap = cap > max / 2 ? max : cap * 2;
    auto* grown = static_cast<char*>(GlobalAlloc(GPTR, SIZE_T(cap) + 1));
    if (!grown) return MDL_READ_NO_MEMORY;
    std::memcpy(grown, t->text, t->length);
    GlobalFree(t->text);
    t->text = grown;
    t->capacity = cap;
    return MDL_READ_OK;
}

// Room for extra more bytes, within max: MDL_READ_OK, _SYNTAX (too long) or _NO_MEMORY.
inline int Reserve(TokenBuffer* t, DWORD extra, DWORD max) {
    if (extra > max || t->length > max - extra) return MDL_READ_SYNTAX;
    DWORD need = t->length + extra;
    return need <= t->capacity ? MDL_READ_OK : Grow(t, need, max);
}

inline bool Next(ModelReader* r, BYTE* c) {
    if (r->remaining == 0) return false;
    *c = *r->cursor++;
    --r->remaining;
    return true;
}

inline DWORD Offset(const ModelReader* r) { return DWORD(r->cursor - r->view); }

// Records a syntax error found at the byte just read.
int Syntax(ModelReader* r, MdlSyntaxReason why) {
    r->errorOffset = Offset(r) ? Offset(r) - 1 : 0;
    r->errorReason = why;
    return MDL_READ_SYNTAX;
}

// A failed Reserve: too long is a syntax error, else out of memory.
int Fail(ModelReader* r, int result) {
    return result == MDL_READ_SYNTAX ? Syntax(r, MDL_SYNTAX_TOO_LONG) : result;
}

// Moves the reader to p, inside the view or at its end.
inline void MoveTo(ModelReader* r, const BYTE* p) {
    r->remaining -= DWORD(p - r->cursor);
    r->cursor = p;
}

// The first line end in [q, e), e when none: 16 bytes at a time, then byte by byte.
const BYTE* FindLineEnd(const BYTE* q, const BYTE* e) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (e - q >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const int bits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (bits) return q + __builtin_ctz(unsigned(bits));
        q += 16;
    }
#endif
    while (q < e && !IsLineEnd(*q)) ++q;
    return q;
}

// Reads up to and including the next line end; false at the end of the file.
bool SkipLine(ModelReader* r) {
    const BYTE* e = r->cursor + r->remaining;
    const BYTE* q = FindLineEnd(r->cursor, e);
    MoveTo(r, q == e ? e : q + 1);
    return q != e;
}

void PrepareTables(ModelReader* r) {
    // One code page for the whole pass: the lead bytes are asked for once.
    UINT cp = GetACP();
    std::memset(r->leadByte, 0, sizeof r->leadByte);
    r->anyLeadByte = FALSE;
    for (int b = 0x80; b < 0x100; ++b) {
        r->leadByte[b] = IsDBCSLeadByteEx(cp, BYTE(b)) ? 1 : 0;
        if (r->leadByte[b]) r->anyLeadByte = TRUE;
    }
    for (int b = 0; b < 0x100; ++b) {
        r->valueStop[b] = r->leadByte[b] || IsLineEnd(BYTE(b)) || b == '"' || b == '(' || b == ')' || b == '{' ||
                          b == '}' || b == '%';
    }
}

// The bytes that a value scan must look at, found 16 at a time against the stop
// bytes (and, where the code page has lead bytes, every byte from 0x80): the
// stops of one block are worked out once and handed out in order. The last
// bytes of the view, fewer than a block, are looked at one by one.
class StopScan {
public:
    StopScan(const ModelReader* r, const BYTE* end) : r_(r), end_(end) {}

    // The first byte in [p, end) that the scan must look at; end when none. The
    // bytes are asked for in order: p is never before the last answer.
    const BYTE* From(const BYTE* p) {
        for (;;) {
            if (!block_ || p - block_ >= 16) {
                if (end_ - p < 16) break;
                block_ = p;
                bits_ = Stops(p);
            }
            const unsigned ahead = bits_ >> (p - block_);
            if (!ahead) {
                p = block_ + 16;
                continue;
            }
            p += __builtin_ctz(ahead);
            // Without lead bytes every bit is a stop.
            if (!r_->anyLeadByte || r_->valueStop[*p]) return p;
            ++p;  // a byte from 0x80 that leads no character
        }
        while (p < end_ && !r_->valueStop[*p]) ++p;
        return p;
    }

private:
    // A bit for each of the 16 bytes at p that may be a stop.
    unsigned Stops(const BYTE* p) const {
#if defined(__SSE2__)
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto is = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        const __m128i lines = _mm_or_si128(is('\r'), is('\n'));
        const __m128i quotes = _mm_or_si128(is('"'), is('%'));
        const __m128i brackets = _mm_or_si128(_mm_or_si128(is('('), is(')')), _mm_or_si128(is('{'), is('}')));
        const __m128i hit = _mm_or_si128(_mm_or_si128(lines, quotes), brackets);
        return unsigned(_mm_movemask_epi8(hit) | (r_->anyLeadByte ? _mm_movemask_epi8(v) : 0));
#else
        unsigned bits = 0;
        for (int i = 0; i < 16; ++i) bits |= unsigned(r_->valueStop[p[i]]) << i;
        return bits;
#endif
    }

    const ModelReader* r_;
    const BYTE* end_;
    const BYTE* block_ = nullptr;  // the 16 bytes whose stops are in bits_
    unsigned bits_ = 0;
};

// Collects the value from its first byte (already read) to the line end that
// stands outside quotes, braces and parentheses. A value holds the bytes of the
// description as they stand, so the scan follows only the bytes that matter
// (quotes, brackets, escapes, lead bytes and line ends) and the value is copied
// once at its end. A value longer than MDL_MAX_VALUE is a syntax error at its
// first byte that does not fit (at the trail byte of a character that does not).
int ReadValue(ModelReader* r, TokenBuffer* v) {
    const BYTE* const start = r->cursor - 1;
    const BYTE* const end = r->cursor + r->remaining;
    // A syntax error at the byte at; the next statement is looked for after it.
    auto fail = [r](const BYTE* at, MdlSyntaxReason why) {
        MoveTo(r, at + 1);
        return Syntax(r, why);
    };
    auto fits = [start](const BYTE* at) { return DWORD(at - start) < MDL_MAX_VALUE; };
    bool quoted = false;
    DWORD parens = 0, braces = 0;
    StopScan stops(r, end);
    const BYTE* p = start;  // the next byte to look at
    for (;;) {
        const BYTE c = *p;
        if (r->leadByte[c]) {
            // A lead byte and its trail byte stay together, unexamined.
            if (p + 1 == end) break;
            if (!fits(p + 1)) return fail(p + 1, MDL_SYNTAX_TOO_LONG);
            p += 2;
        } else {
            switch (c) {
                case '"':
                    quoted = !quoted;
                    break;
                case '(':
                    if (quoted) return fail(p, MDL_SYNTAX_QUOTE);
                    ++parens;
                    break;
                case ')':
                    if (quoted) return fail(p, MDL_SYNTAX_QUOTE);
                    if (parens == 0) return fail(p, MDL_SYNTAX_BRACKET);
                    --parens;
                    break;
                case '{':
                    if (quoted) return fail(p, MDL_SYNTAX_QUOTE);
                    if (parens) return fail(p, MDL_SYNTAX_BRACKET);
                    ++braces;
                    break;
                case '}':
                    if (quoted) return fail(p, MDL_SYNTAX_QUOTE);
                    if (parens || braces == 0) return fail(p, MDL_SYNTAX_BRACKET);
                    --braces;
                    break;
                case '%':
                    if (quoted) {
                        // The escaped byte is stored as it stands, so %" does not end the text.
                        if (!fits(p)) return fail(p, MDL_SYNTAX_TOO_LONG);
                        if (p + 1 == end) {
                            MoveTo(r, end);
                            return MDL_READ_END;
                        }
                        if (IsLineEnd(p[1])) return fail(p + 1, MDL_SYNTAX_QUOTE);
                        ++p;
                    }
                    break;
                case '\r':
                case '\n':
                    if (!quoted && !parens && !braces) {
                        MoveTo(r, p + 1);
                        const DWORD length = DWORD(p - start);
                        int result = Reserve(v, length, MDL_MAX_VALUE);
                        if (result != MDL_READ_OK) return Fail(r, result);
                        std::memcpy(v->text, start, length);
                        v->length = length;
                        return MDL_READ_OK;
                    }
                    break;
                default:
                    break;
            }
            if (!fits(p)) return fail(p, MDL_SYNTAX_TOO_LONG);
            ++p;
        }
        // Fast run over ordinary bytes.
        p = stops.From(p);
        if (DWORD(p - start) > MDL_MAX_VALUE) return fail(start + MDL_MAX_VALUE, MDL_SYNTAX_TOO_LONG);
        if (p == end) break;
    }
    MoveTo(r, end);
    return MDL_READ_END;
}

#if defined(__SSE2__)
// A mask of the bytes of v within [lo, hi].
inline __m128i InRange(__m128i v, char lo, char hi) {
    const __m128i above = _mm_subs_epu8(_mm_sub_epi8(v, _mm_set1_epi8(lo)), _mm_set1_epi8(char(hi - lo)));
    return _mm_cmpeq_epi8(above, _mm_setzero_si128());
}

// A bit for each of the 16 bytes of v outside the class: a keyword byte is one of
// '/', the digits and '@' to 'z'; an option byte is printable, not '/' nor ':'.
inline unsigned Outside(__m128i v, BYTE cls) {
    __m128i in;
    if (cls == MDL_CC_KEYWORD) {
        in = _mm_or_si128(InRange(v, '/', '9'), InRange(v, '@', 'z'));
    } else {
        const __m128i cut = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')), _mm_cmpeq_epi8(v, _mm_set1_epi8(':')));
        in = _mm_andnot_si128(cut, InRange(v, '!', '~'));
    }
    return unsigned(~_mm_movemask_epi8(in)) & 0xFFFFu;
}
#endif

// Collects a word from its first byte c (already read) over the bytes of the
// class, as one run; *c becomes the byte after it. A word longer than
// MDL_MAX_WORD is a syntax error at its first byte that does not fit.
int ReadWord(ModelReader* r, TokenBuffer* t, BYTE cls, BYTE* c) {
    const BYTE* s = r->cursor - 1;
    const BYTE* e = r->cursor + r->remaining;
    const BYTE* q = MdlEndOfRun(r->cursor, e, cls);
    const DWORD run = DWORD(q - s);
    if (run > MDL_MAX_WORD - t->length) {
        const DWORD fit = MDL_MAX_WORD - t->length;
        r->remaining -= DWORD(s + fit + 1 - r->cursor);
        r->cursor = s + fit + 1;
        return Syntax(r, MDL_SYNTAX_TOO_LONG);
    }
    int p = Reserve(t, run, MDL_MAX_WORD);
    if (p != MDL_READ_OK) return Fail(r, p);
    std::memcpy(t->text + t->length, s, run);
    t->length += run;
    r->remaining -= DWORD(q - r->cursor);
    r->cursor = q;
    return Next(r, c) ? MDL_READ_OK : MDL_READ_END;
}

int ReadStatement(ModelStatement* st, ModelReader* r) {
    BYTE c;
    // Find "*" and the keyword's first byte at the start of a line.
    for (;;) {
        if (!Next(r, &c)) return MDL_READ_END;
        if (IsLineEnd(c)) continue;
        if (c != '*') {
            if (!SkipLine(r)) return MDL_READ_END;
            continue;
        }
        r->statementStart = Offset(r) - 1;
        r->unfinished = TRUE;
        if (!Next(r, &c)) return MDL_READ_END;
        if (c == '%') {
            r->unfinished = FALSE;
            if (!SkipLine(r)) return MDL_READ_END;
            continue;
        }
        break;
    }
    // Keyword.
    if (!(Cls(c) & MDL_CC_KEYWORD)) return Syntax(r, MDL_SYNTAX_KEYWORD);
    int p = ReadWord(r, &st->keyword, MDL_CC_KEYWORD, &c);
    if (p != MDL_READ_OK) return p;
    if (IsLineEnd(c)) return MDL_READ_OK;

    // Up to two option words before the colon.
    TokenBuffer* words[2] = {&st->option1, &st->option2};
    for (int w = 0; w < 3; ++w) {
        while (IsBlank(c))
            if (!Next(r, &c)) return MDL_READ_END;
        if (c == ':') break;
        if (w == 2 || !(Cls(c) & MDL_CC_OPTION)) return Syntax(r, MDL_SYNTAX_OPTION_WORD);
        p = ReadWord(r, words[w], MDL_CC_OPTION, &c);
        if (p != MDL_READ_OK) return p;
    }

    // Value.
    do {
        if (!Next(r, &c)) return MDL_READ_END;
    } while (IsBlank(c));
    return ReadValue(r, &st->value);
}

}  // namespace

const BYTE ModelCharClass[256] = {
#define R(i) kClasses.v[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

const BYTE* MdlEndOfRun(const BYTE* q, const BYTE* e, BYTE cls) {
#if defined(__SSE2__)
    while (e - q >= 16) {
        const unsigned out = Outside(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), cls);
        if (out) return q + __builtin_ctz(out);
        q += 16;
    }
#endif
    while (q < e && (Cls(*q) & cls)) ++q;
    return q;
}

BOOL CmnMapFileForRead(LPCWSTR path, LPVOID* view, LPBYTE* cursor, LPDWORD size) {
    if (!path || !view || !cursor) return FALSE;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    if (size) {
        DWORD high = 0;
        SetLastError(NO_ERROR);
        DWORD low = GetFileSize(file, &high);
        // A file of 4 GB or more has no 32-bit size: it is refused like one that cannot be sized.
        if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) {
            CloseHandle(file);
            return FALSE;
        }
        *size = low;
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle(file);
    if (!mapping) return FALSE;
    void* base = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);
    if (!base) return FALSE;
    *view = base;
    *cursor = static_cast<LPBYTE>(base);
    return TRUE;
}

LPWSTR MdlGetModelFilePath(HANDLE printer) {
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || needed < sizeof(DRIVER_INFO_2W)) return nullptr;
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
    if (!block) return nullptr;
    LPWSTR path = nullptr;
    if (GetPrinterDriverW(printer, nullptr, 2, block, needed, &needed)) {
        LPCWSTR data = reinterpret_cast<DRIVER_INFO_2W*>(block)->pDataFile;
        if (data) {
            SIZE_T chars = SIZE_T(lstrlenW(data)) + 1;
            path = static_cast<LPWSTR>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
            if (path) std::memcpy(path, data, chars * sizeof(WCHAR));
        }
    }
    GlobalFree(block);
    return path;
}

ModelReader* MdlOpenReaderOnMemory(const void* bytes, DWORD size) {
    if (!bytes && size) return nullptr;
    auto* r = static_cast<ModelReader*>(GlobalAlloc(GPTR, sizeof(ModelReader)));
    if (!r) return nullptr;
    r->view = static_cast<const BYTE*>(bytes);
    r->cursor = r->view;
    r->remaining = size;
    r->size = size;
    PrepareTables(r);
    return r;
}

ModelReader* MdlOpenReader(LPCWSTR path) {
    if (!path) return nullptr;
    LPVOID view = nullptr;
    LPBYTE cursor = nullptr;
    DWORD size = 0;
    if (!CmnMapFileForRead(path, &view, &cursor, &size)) return nullptr;
    ModelReader* r = MdlOpenReaderOnMemory(view, size);
    if (!r) {
        UnmapViewOfFile(view);
        return nullptr;
    }
    r->ownsView = TRUE;
    return r;
}

void MdlCloseReader(ModelReader* reader) {
    if (!reader) return;
    if (reader->ownsView) UnmapViewOfFile(reader->view);
    GlobalFree(reader);
}

int MdlReadByte(ModelReader* reader, BYTE* out) { return Next(reader, out) ? 0 : 1; }

ModelStatement* MdlNewStatement(void) {
    auto* st = static_cast<ModelStatement*>(GlobalAlloc(GPTR, sizeof(ModelStatement)));
    if (!st) return nullptr;
    if (!InitToken(&st->keyword) || !InitToken(&st->option1) || !InitToken(&st->option2) ||
        !InitToken(&st->value)) {
        MdlFreeStatement(st);
        return nullptr;
    }
    return st;
}

void MdlFreeStatement(ModelStatement* st) {
    if (!st) return;
    for (TokenBuffer* t : {&st->keyword, &st->option1, &st->option2, &st->value})
        if (t->text) GlobalFree(t->text);
    GlobalFree(st);
}

int MdlReadStatement(ModelStatement* st, ModelReader* reader) {
    ClearToken(&st->keyword);
    ClearToken(&st->option1);
    ClearToken(&st->option2);
    ClearToken(&st->value);
    reader->errorReason = MDL_SYNTAX_NONE;
    reader->unfinished = FALSE;
    int result = ReadStatement(st, reader);
    if (result != MDL_READ_END) reader->unfinished = FALSE;
    for (TokenBuffer* t : {&st->keyword, &st->option1, &st->option2, &st->value}) t->text[t->length] = 0;
    return result;
}

// ---- Value scanners ----

char* MdlNextWord(TokenBuffer* value, char* terminator, DWORD* length) {
    char* t = value->text;
    DWORD p = value->pos, end = value->length;
    while (p < end && (Cls(BYTE(t[p])) & (MDL_CC_BLANK | MDL_CC_LINE_END))) ++p;
    if (p >= end) {
        value->pos = end;
        if (terminator) *terminator = 0;
        if (length) *length = 0;
        return nullptr;
    }
    if (t[p] == '*') ++p;
    DWORD start = p;
    while (p < end && !(Cls(BYTE(t[p])) & (MDL_CC_BLANK | MDL_CC_LINE_END | MDL_CC_TERMINATOR))) ++p;
    if (length) *length = p - start;
    if (p < end) {
        if (terminator) *terminator = t[p];
        t[p] = 0;
        value->pos = p + 1;
    } else {
        if (terminator) *terminator = 0;
        value->pos = end;
    }
    return t + start;
}

LONG MdlParseSigned(const char* text, DWORD* used) {
    DWORD i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    DWORD first = i;
    uint32_t v = 0;
    while (Cls(BYTE(text[i])) & MDL_CC_DIGIT) v = v * 10u + uint32_t(text[i++] - '0');
    if (i == first) i = 0;  // a lone "-" is not a number
    if (used) *used = i;
    return LONG(negative ? 0u - v : v);
}

LONG MdlNextNumber(TokenBuffer* value, char* next) {
    char* t = value->text;
    DWORD p = value->pos, end = value->length;
    while (p < end && (Cls(BYTE(t[p])) & (MDL_CC_BLANK | MDL_CC_LINE_END))) ++p;
    if (p >= end) {
        value->pos = end;
        if (next) *next = 0;
        return 0;
    }
    bool negative = false;
    if (t[p] == '-') {
        negative = true;
        ++p;
    }
    uint32_t v = 0;
    while (p < end && (Cls(BYTE(t[p])) & MDL_CC_DIGIT)) v = v * 10u + uint32_t(t[p++] - '0');
    value->pos = p;
    if (next) *next = p < end ? t[p] : 0;
    return LONG(negative ? 0u - v : v);
}

const char* MdlSkipPastChar(TokenBuffer* value, char c) {
    const char* t = value->text;
    DWORD end = value->length;
    const void* hit = value->pos < end ? std::memchr(t + value->pos, c, end - value->pos) : nullptr;
    if (!hit) {
        value->pos = end;
        return nullptr;
    }
    value->pos = DWORD(static_cast<const char*>(hit) - t) + 1;
    return t + value->pos;
}

DWORD MdlUnquote(const char* text, DWORD size, char* out, DWORD* consumed, char* next) {
    if (consumed) *consumed = 0;
    if (next) *next = 0;
    const void* q = std::memchr(text, '"', size);
    if (!q) return 0;
    DWORD i = DWORD(static_cast<const char*>(q) - text) + 1;
    DWORD o = 0;
    bool hex = false;
    while (i < size) {
        BYTE b = BYTE(text[i]);
        if (b == '"') {
            ++i;
            break;
        }
        if (IsLineEnd(b)) {
            ++i;
            continue;
        }
        if (hex) {
            if (b == '>') {
                hex = false;
                ++i;
            } else if (IsHexDigit(b) && i + 1 < size && IsHexDigit(BYTE(text[i + 1]))) {
                out[o++] = char(MdlHexDigitValue(char(b)) * 16 + MdlHexDigitValue(text[i + 1]));
                i += 2;
            } else {
                ++i;  // not a pair of hexadecimal digits: skipped singly
            }
            continue;
        }
        if (b == '%') {
            if (++i < size) out[o++] = text[i++];
            continue;
        }
        if (b == '<') {
            hex = true;
            ++i;
            continue;
        }
        out[o++] = char(b);
        ++i;
    }
    if (consumed) *consumed = i;
    if (next) *next = i < size ? text[i] : 0;
    if (o == 0) return 0;
    out[o] = 0;
    return o + 1;
}

namespace {

// Unquotes in place at the scan position; the length with terminator, 0 for none.
DWORD UnquoteAtPosition(TokenBuffer* value, char* next, char** start) {
    char* at = value->text + value->pos;
    DWORD consumed = 0;
    char after = 0;
    DWORD len = MdlUnquote(at, value->length - value->pos, at, &consumed, &after);
    if (len == 0) return 0;
    value->pos += consumed;
    if (next) *next = after;
    *start = at;
    return len;
}

}  // namespace

char* MdlNextQuotedText(TokenBuffer* value, char* next) {
    char* start;
    DWORD save = value->pos;
    DWORD len = UnquoteAtPosition(value, next, &start);
    if (!len) return nullptr;
    auto* copy = static_cast<char*>(GlobalAlloc(GPTR, len));
    if (!copy) {
        value->pos = save;
        return nullptr;
    }
    std::memcpy(copy, start, len);
    return copy;
}

LPWSTR MdlNextQuotedTextW(TokenBuffer* value, char* next) {
    char* start;
    DWORD save = value->pos;
    DWORD len = UnquoteAtPosition(value, next, &start);
    if (!len) return nullptr;
    auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, SIZE_T(len) * sizeof(WCHAR)));
    if (!copy) {
        value->pos = save;
        return nullptr;
    }
    CmnAnsiToWide(copy, start, int(len));
    return copy;
}

char* MdlTakeQuotedText(ModelCompileUnit* unit, TokenBuffer* value, char* next, DWORD* length) {
    char* start;
    DWORD save = value->pos;
    DWORD len = UnquoteAtPosition(value, next, &start);
    if (!len) return nullptr;
    char* copy = MdlCopyText(unit, start, len - 1);
    if (!copy) {
        value->pos = save;
        return nullptr;
    }
    if (length) *length = len;
    return copy;
}

char MdlPeekByte(TokenBuffer* value) {
    while (value->pos < value->length && (Cls(BYTE(value->text[value->pos])) & (MDL_CC_BLANK | MDL_CC_LINE_END)))
        ++value->pos;
    return value->pos < value->length ? value->text[value->pos] : 0;
}

char MdlPeekInLine(TokenBuffer* value) {
    while (value->pos < value->length && IsBlank(BYTE(value->text[value->pos]))) ++value->pos;
    return value->pos < value->length ? value->text[value->pos] : 0;
}

LONG MdlParseNumberLoose(const char* text) { return MdlParseNumberLoose(text, SIZE_MAX); }

LONG MdlParseNumberLoose(const char* text, size_t length) {
    if (!text) return 0;
    uint32_t v = 0;
    bool negative = false;
    for (size_t i = 0; i < length && text[i] && !IsBlank(BYTE(text[i])) && text[i] != '='; ++i) {
        if (Cls(BYTE(text[i])) & MDL_CC_DIGIT)
            v = v * 10u + uint32_t(text[i] - '0');
        else if (text[i] == '-')
            negative = true;
    }
    return LONG(negative ? 0u - v : v);
}

int MdlHexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 87;
    return BYTE(c) - 55;
}

LONG MdlLookupName(const MdlNameEntry* table, const char* name) {
    return MdlLookupName(table, name, name ? std::strlen(name) : 0);
}

LONG MdlLookupName(const MdlNameEntry* table, const char* name, size_t length) {
    const MdlNameEntry* row = table;
    for (; row->name; ++row)
        if (name && (length == 0 || row->name[0] == name[0]) && std::strlen(row->name) == length &&
            std::memcmp(row->name, name, length) == 0)
            return row->value;
    return row->value;
}

int MdlIsDigitString(const char* text) {
    if (!text) return 1;
    for (; *text; ++text)
        if (!(Cls(BYTE(*text)) & MDL_CC_DIGIT)) return 0;
    return 1;
}
