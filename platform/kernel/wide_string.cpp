// UTF-16 string helpers: the kernel's lstr family, wsprintfW and the C runtime's
// wide helpers, with Windows' results (lstr* tolerate NULL; _wtol saturates).
#include <climits>
#include <cstdarg>
#include <cstring>

#include "platform/internal.h"

namespace plat {

// Converts text between UTF-16 and UTF-8 and carries out the Windows string calls on UTF-16 units.
// The exported comparisons of wide text all end in CompareFolded, which takes its case folding
// from the same FoldChar as the helpers here. The printf family runs through Format, which reads
// one conversion at a time and sends its output through Out, the one place that keeps the buffer's
// bound. The callers of Format then write the terminator themselves, at the length Out reached.
// Nothing here keeps state between calls.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    return true;
}

std::u16string UpperCase(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = FoldChar(c);
    return r;
}

// Walks the units and joins a high surrogate with the low one after it into one code point. A
// surrogate without its partner is not replaced: it takes the three-byte branch, and FromUtf8
// turns those bytes back into the same unit.
std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, written below as F0 9F 98 80. The extra step of i keeps the low half from
            // being encoded a second time.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The lead byte gives the sequence's length n and its top bits; the following bytes add six bits
// each. A byte that cannot lead a sequence becomes one U+FFFD, and decoding resumes at the next
// byte.
std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    // Enough for the whole result: one to three bytes give one unit, and four bytes give two.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        uint32_t c;
        size_t n;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            n = 4;
        } else {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        // The text ends inside a sequence: one U+FFFD stands for all that is left, and the loop
        // must stop before reading past the end.
        if (i + n > s.size()) {
            out += u'\xFFFD';
            break;
        }
        // For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC.
        for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            // The reverse of the joining in ToUtf8: 0x1F600 leaves 0xF600, whose upper ten bits
            // give D83D and lower ten DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

}  // namespace plat

namespace {

size_t Len16(LPCWSTR s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Compares at most n units by their numeric value, not by any language's sorting order. Both
// pointers must be non-null; the lstr callers sort out null before they come here.
int CompareFolded(LPCWSTR a, LPCWSTR b, size_t n, bool fold) {
    for (size_t i = 0; i < n; ++i) {
        char16_t x = fold ? plat::FoldChar(a[i]) : a[i];
        char16_t y = fold ? plat::FoldChar(b[i]) : b[i];
        if (x != y) return x < y ? -1 : 1;
        // The units are equal at this point, so a zero means both texts end here. When only one
        // ends, its zero has already compared as the smaller, which puts "ab" before "abc".
        if (!x) return 0;
    }
    return 0;
}

// Appends to a bounded output; remembers whether anything was cut.
struct Out {
    LPWSTR buf;
    size_t cap;  // characters, terminator included
    size_t len = 0;
    bool cut = false;
    // Keeps one place free for the terminator: with cap 4 it stores three characters and drops the
    // rest. len never shrinks, so once something is cut everything later is dropped too, and the
    // output is a plain prefix of the full text.
    void put(char16_t c) {
        if (len + 1 < cap)
            buf[len++] = c;
        else
            cut = true;
    }
};

// Pads with blanks before the sign but with zeros after it: -42 in width 6 gives "   -42" or, with
// zeroPad, "-00042". left wins over zeroPad and puts blanks behind the number.
void PutNumber(Out& o, unsigned long long v, bool neg, unsigned base, bool upper, int width, bool zeroPad, bool left,
               int precision) {
    // Digits are collected lowest first and put out in reverse. A 64-bit value needs at most 20
    // decimal digits; zeros added for the precision stop at 31, within the array.
    char tmp[32];
    int n = 0;
    // The test comes after the body so that zero still yields one digit.
    do {
        unsigned d = unsigned(v % base);
        tmp[n++] = char(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        v /= base;
    } while (v);
    while (n < precision && n < 31) tmp[n++] = '0';
    int total = n + (neg ? 1 : 0);
    if (!left && !zeroPad)
        for (int i = total; i < width; ++i) o.put(u' ');
    if (neg) o.put(u'-');
    if (!left && zeroPad)
        for (int i = total; i < width; ++i) o.put(u'0');
    while (n) o.put(char16_t(tmp[--n]));
    if (left)
        for (int i = total; i < width; ++i) o.put(u' ');
}

// The wsprintf family's format language: %[-][0][width][.precision][h|l|I64]type with
// types d i u x X c s S %. Here %s is a WCHAR text and %S or %hs an ANSI one; %ld and
// %lu take 32-bit values, as LONG and ULONG are on Windows.
void Format(Out& o, LPCWSTR fmt, va_list ap) {
    for (const WCHAR* p = fmt; *p; ++p) {
        if (*p != u'%') {
            o.put(*p);
            continue;
        }
        ++p;
        if (*p == u'%') {
            o.put(u'%');
            continue;
        }
        bool left = false, zeroPad = false;
        // Flags may come in either order and repeat. In "%08X" the 0 is taken here and the 8
        // becomes the width, so 0x1F prints as 0000001F.
        for (;; ++p) {
            if (*p == u'-')
                left = true;
            else if (*p == u'0')
                zeroPad = true;
            else
                break;
        }
        int width = 0;
        if (*p == u'*') {
            width = va_arg(ap, int);
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') width = width * 10 + (*p++ - u'0');
        }
        // -1 stands for no precision given: numbers get no extra zeros and texts are not
        // shortened. A dot without digits means 0, which cuts a text to nothing.
        int precision = -1;
        if (*p == u'.') {
            ++p;
            precision = 0;
            while (*p >= u'0' && *p <= u'9') precision = precision * 10 + (*p++ - u'0');
        }
        // Only kShort and kWide64 change how an argument is treated. kLong is recognized so that
        // its letter is skipped, and the value is still read as 32 bits.
        enum { kDefault, kShort, kLong, kWide64 } size = kDefault;
        if (*p == u'h') {
            size = kShort;
            ++p;
        } else if (*p == u'l') {
            size = kLong;
            ++p;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            size = kWide64;
            p += 3;
        }
        WCHAR t = *p;
        // The format ended inside a conversion. This leaves the outer loop, whose ++p would
        // otherwise step over the terminator.
        if (!t) break;
        switch (t) {
            case u'd':
            case u'i': {
                long long v = size == kWide64 ? va_arg(ap, long long) : va_arg(ap, int);
                // Short arguments arrive promoted to int, so the value is narrowed after reading:
                // %hd of 65535 prints -1.
                if (size == kShort) v = short(v);
                bool neg = v < 0;
                // Negated as unsigned, because the most negative long long has no positive
                // counterpart.
                unsigned long long mag = neg ? 0ull - (unsigned long long)v : (unsigned long long)v;
                PutNumber(o, mag, neg, 10, false, width, zeroPad, left, precision);
                break;
            }
            case u'u':
            case u'x':
            case u'X': {
                unsigned long long v = size == kWide64 ? va_arg(ap, unsigned long long) : va_arg(ap, unsigned int);
                if (size == kShort) v = (unsigned short)v;
                PutNumber(o, v, false, t == u'u' ? 10 : 16, t == u'X', width, zeroPad, left, precision);
                break;
            }
            case u'c': {
                int c = va_arg(ap, int);
                o.put(char16_t(c));
                break;
            }
            case u's':
            case u'S': {
                // The h prefix flips the meaning of the letter: %S and %hs take an ANSI text, %s
                // and %hS a wide one.
                bool ansi = (t == u'S') != (size == kShort);
                if (ansi) {
                    const char* s = va_arg(ap, const char*);
                    if (!s) s = "(null)";
                    size_t n = strlen(s);
                    if (precision >= 0 && size_t(precision) < n) n = size_t(precision);
                    if (!left)
                        for (size_t i = n; i < size_t(width); ++i) o.put(u' ');
                    // Each byte becomes the unit of the same number, with no code page involved.
                    // Going through unsigned char keeps 0xE9 as U+00E9 where a signed char would
                    // give U+FFE9.
                    for (size_t i = 0; i < n; ++i) o.put(char16_t(static_cast<unsigned char>(s[i])));
                    if (left)
                        for (size_t i = n; i < size_t(width); ++i) o.put(u' ');
                } else {
                    LPCWSTR s = va_arg(ap, LPCWSTR);
                    if (!s) s = u"(null)";
                    size_t n = Len16(s);
                    if (precision >= 0 && size_t(precision) < n) n = size_t(precision);
                    if (!left)
                        for (size_t i = n; i < size_t(width); ++i) o.put(u' ');
                    for (size_t i = 0; i < n; ++i) o.put(s[i]);
                    if (left)
                        for (size_t i = n; i < size_t(width); ++i) o.put(u' ');
                }
                break;
            }
            default:
                // An unknown type prints its own letter and takes no argument, apart from one a *
                // width has already read.
                o.put(t);
                break;
        }
    }
}

// Text to number as the C runtime does it: leading blanks, a sign, decimal digits;
// a value out of range saturates.
long long ParseSaturated(LPCWSTR s, long long lo, long long hi) {
    if (!s) return 0;
    while (*s == u' ' || (*s >= u'\t' && *s <= u'\r')) ++s;
    bool neg = false;
    if (*s == u'+' || *s == u'-') neg = *s++ == u'-';
    long long v = 0;
    bool over = false;
    for (; *s >= u'0' && *s <= u'9'; ++s) {
        if (!over) {
            v = v * 10 + (*s - u'0');
            // The bound is hi + 1 because the lowest value's magnitude is one more than hi: for
            // int, 2147483648 must survive until the sign is applied. Once over is set, further
            // digits are skipped without arithmetic, so v cannot overflow.
            if (v > hi + 1) over = true;
        }
    }
    if (neg) {
        v = -v;
        if (over || v < lo) return lo;
        return v;
    }
    if (over || v > hi) return hi;
    return v;
}

}  // namespace

PLATAPI int WINAPI lstrlenW(LPCWSTR s) try { return s ? int(Len16(s)) : 0; } PLAT_GUARD(0)
PLATAPI int WINAPI lstrlenA(LPCSTR s) try { return s ? int(strlen(s)) : 0; } PLAT_GUARD(0)

PLATAPI LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) try {
    if (!dst || !src) return nullptr;
    size_t n = Len16(src);
    // The extra unit is the terminator. memmove allows the two texts to overlap.
    std::memmove(dst, src, (n + 1) * sizeof(WCHAR));
    return dst;
} PLAT_GUARD(nullptr)

PLATAPI LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) try {
    if (!dst || !src || max <= 0) return dst;
    int i = 0;
    // max counts the terminator: with max 4, "abcdef" becomes "abc", and with max 1 only the
    // terminator is written.
    for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
} PLAT_GUARD(nullptr)

PLATAPI LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) try {
    if (!dst || !src) return nullptr;
    lstrcpyW(dst + Len16(dst), src);
    return dst;
} PLAT_GUARD(nullptr)

PLATAPI int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) try {
    // Null sorts before any text, and two nulls are equal.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    // SIZE_MAX sets no limit, so the comparison runs until a difference or the terminators.
    return CompareFolded(a, b, SIZE_MAX, false);
} PLAT_GUARD(0)

PLATAPI int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) try {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    return CompareFolded(a, b, SIZE_MAX, true);
} PLAT_GUARD(0)

PLATAPI int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) try {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    // strcasecmp promises only the sign of its result, which is reduced here to -1, 0 or 1.
    return strcasecmp(a, b) < 0 ? -1 : (strcasecmp(a, b) > 0 ? 1 : 0);
} PLAT_GUARD(0)

// wsprintfW writes at most 1024 characters, terminator included, as Windows does.
PLATAPI int wvsprintfW(LPWSTR out, LPCWSTR fmt, va_list args) try {
    if (!out || !fmt) return 0;
    Out o{out, 1024};
    Format(o, fmt, args);
    // len is at most 1023 here, so the terminator fits within the 1024 characters, which the
    // caller's buffer must be ready to hold.
    out[o.len] = 0;
    return int(o.len);
} PLAT_GUARD(0)

PLATAPI int wsprintfW(LPWSTR out, LPCWSTR fmt, ...) try {
    va_list ap;
    va_start(ap, fmt);
    int n = wvsprintfW(out, fmt, ap);
    va_end(ap);
    return n;
} PLAT_GUARD(0)

PLATAPI int wvnsprintfW(LPWSTR out, int cch, LPCWSTR fmt, va_list args) try {
    if (!out || cch <= 0 || !fmt) return -1;
    Out o{out, size_t(cch)};
    Format(o, fmt, args);
    out[o.len] = 0;
    // Cut output is still terminated and left in the buffer; only the result tells the caller that
    // it is incomplete.
    return o.cut ? -1 : int(o.len);
} PLAT_GUARD(0)

PLATAPI int wnsprintfW(LPWSTR out, int cch, LPCWSTR fmt, ...) try {
    va_list ap;
    va_start(ap, fmt);
    int n = wvnsprintfW(out, cch, fmt, ap);
    va_end(ap);
    return n;
} PLAT_GUARD(0)

PLATAPI int _wcsicmp(LPCWSTR a, LPCWSTR b) try { return CompareFolded(a, b, SIZE_MAX, true); } PLAT_GUARD(0)
PLATAPI int _wcsnicmp(LPCWSTR a, LPCWSTR b, size_t n) try { return CompareFolded(a, b, n, true); } PLAT_GUARD(0)
PLATAPI int _wtoi(LPCWSTR s) try { return int(ParseSaturated(s, INT_MIN, INT_MAX)); } PLAT_GUARD(0)
PLATAPI LONG _wtol(LPCWSTR s) try { return LONG(ParseSaturated(s, INT32_MIN, INT32_MAX)); } PLAT_GUARD(0)
PLATAPI int _stricmp(LPCSTR a, LPCSTR b) try { return strcasecmp(a, b); } PLAT_GUARD(0)
PLATAPI int _strnicmp(LPCSTR a, LPCSTR b, size_t n) try { return strncasecmp(a, b, n); } PLAT_GUARD(0)
