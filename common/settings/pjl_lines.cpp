// The text side of the conflict API: the line grammar, the line writer and
// the growable text. Lines come from outside programs: a token that does not
// fit its buffer refuses the line instead of being cut.
#include <cstring>
#include <initializer_list>

#include "common/settings/pjl.h"
#include "platform/win32.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// '=' does not end a token, so "A=B" is read as one name and the line is refused at the '=' test,
// while "A =B" parses.
bool EndsToken(char c) { return c == 0 || IsBlank(c) || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

// Copies the token at p into out; null when it does not fit.
const char* Token(const char* p, char (&out)[kPjlTokenSize]) {
    size_t n = 0;
    while (!EndsToken(p[n])) {
        // The count is tested before the byte is accepted: 271 characters pass and the 272nd
        // refuses the token, which leaves room for the NUL at out[n].
        if (++n >= kPjlTokenSize) return nullptr;
    }
    std::memcpy(out, p, n);
    out[n] = 0;
    return p + n;
}

}  // namespace

int PjlParseLine(const char* text, char (&name)[kPjlTokenSize], char (&value)[kPjlTokenSize]) {
    if (!text) return 0;
    const char* p = SkipBlanks(text);
    // A line holding just CR LF is not the end of the text: it goes on to the "@PJL" test and
    // answers -1.
    if (!*p) return 0;
    // Parsed into locals first, so a line refused further on leaves the caller's buffers as they
    // were.
    char nameToken[kPjlTokenSize], valueToken[kPjlTokenSize];
    if (std::strncmp(p, "@PJL", 4) != 0) return -1;
    p = SkipBlanks(p + 4);
    if (std::strncmp(p, "SET", 3) != 0) return -1;
    p = Token(SkipBlanks(p + 3), nameToken);
    if (!p) return -1;
    p = SkipBlanks(p);
    if (*p != '=') return -1;
    p = Token(SkipBlanks(p + 1), valueToken);
    if (!p) return -1;
    p = SkipBlanks(p);
    // p[1] is read after p[0] proved to be CR, so the test does not step past the NUL.
    if (p[0] != '\r' || p[1] != '\n') return -1;
    const ptrdiff_t consumed = p + 2 - text;
    if (consumed > INT32_MAX) return -1;
    std::memcpy(name, nameToken, sizeof name);
    std::memcpy(value, valueToken, sizeof value);
    return int(consumed);
}

int PjlTextStart(PjlText* text) {
    text->length = 0;
    text->data = static_cast<char*>(GlobalAlloc(GPTR, kPjlTextStep));
    text->capacity = text->data ? kPjlTextStep : 0;
    return text->data ? 0 : -1;
}

int PjlTextReserve(PjlText* text, int32_t n) {
    if (n < 0 || !text->data) return -1;
    // Summed in 64 bits, since length + n + 1 can exceed an int32_t.
    const int64_t needed = int64_t(text->length) + n + 1;
    if (needed <= text->capacity) return 0;
    // Rounds up to whole steps: length 4000 and n 200 need 4201 bytes, which gives 8192.
    const int64_t capacity = (needed + kPjlTextStep - 1) / kPjlTextStep * kPjlTextStep;
    if (capacity > INT32_MAX) return -1;
    // The block may move, so pointers into data taken earlier do not survive a reserve. On failure
    // the old block stays valid and is kept.
    auto* grown = static_cast<char*>(GlobalReAlloc(text->data, SIZE_T(capacity), GMEM_MOVEABLE | GMEM_ZEROINIT));
    if (!grown) return -1;
    text->data = grown;
    text->capacity = int32_t(capacity);
    return 0;
}

int PjlTextAppend(PjlText* text, const char* s) {
    const size_t n = std::strlen(s);
    if (n > size_t(INT32_MAX) || PjlTextReserve(text, int32_t(n)) != 0) return -1;
    std::memcpy(text->data + text->length, s, n + 1);
    text->length += int32_t(n);
    return 0;
}

int PjlTextPut(PjlText* text, char byte) {
    if (PjlTextReserve(text, 1) != 0) return -1;
    text->data[text->length++] = byte;
    text->data[text->length] = 0;
    return 0;
}

void PjlTextFree(PjlText* text) {
    if (text->data) GlobalFree(text->data);
    *text = PjlText{};
}

int PjlWriteSetLine(PjlText* text, const char* name, const char* value) {
    // 15 is the fixed text: 9 for "@PJL SET ", 3 for " = " and 3 for the blank, CR and LF.
    const size_t n = std::strlen(name) + std::strlen(value) + 15;
    if (n > size_t(INT32_MAX) || PjlTextReserve(text, int32_t(n)) != 0) return -1;
    // Reserved whole first, so the line is written whole or not at all.
    for (const char* part : {"@PJL SET ", name, " = ", value, " \r\n"}) (void)PjlTextAppend(text, part);
    return 0;
}

// With "@PJL SET A = 1\r\n" as first line, finding B on the second answers 16. A missing name and
// a line with an empty value both leave value empty.
int PjlFindValue(const char* text, const char* name, char (&value)[kPjlTokenSize]) {
    value[0] = 0;
    int before = 0;
    char lineName[kPjlTokenSize];
    for (const char* p = text; p;) {
        const int n = PjlParseLine(p, lineName, value);
        if (n <= 0) break;
        if (std::strcmp(lineName, name) == 0) return before;
        value[0] = 0;
        before += n;
        p += n;
    }
    value[0] = 0;
    return before;
}
