// "@PJL SET" lines as the conflict API reads and writes them, and the growable
// text its answers are built in.
#pragma once

#include <cstdint>

// Name and value tokens: 271 characters and the NUL.
constexpr int kPjlTokenSize = 272;

// Parses the first line of the NUL-terminated text. The bytes consumed
// through the line's LF; 0 when only blanks remain (or an argument is null);
// -1 on a syntax error or a token longer than 271 characters, with nothing
// copied. The grammar is case-sensitive: blanks, "@PJL", blanks, "SET",
// blanks, the name, blanks, "=", blanks, the value (possibly empty), blanks,
// CR LF.
[[nodiscard]] int PjlParseLine(const char* text, char (&name)[kPjlTokenSize], char (&value)[kPjlTokenSize]);

// A growable ANSI text: starts with 4096 zero-filled bytes and grows by 4096
// at a time, keeping its contents; whoever starts one frees it.
struct PjlText {
    int32_t capacity;
    int32_t length;  // bytes used; the NUL is not counted
    char* data;
};
constexpr int32_t kPjlTextStep = 4096;

// 0, or -1 with capacity 0 when no memory.
[[nodiscard]] int PjlTextStart(PjlText* text);
// Room for n more bytes and the NUL; -1 when no memory (the text unchanged).
[[nodiscard]] int PjlTextReserve(PjlText* text, int32_t n);
// Appends the string and its NUL, which is not counted; -1 when no memory.
[[nodiscard]] int PjlTextAppend(PjlText* text, const char* s);
// Appends one byte, counted; -1 when no memory.
[[nodiscard]] int PjlTextPut(PjlText* text, char byte);
void PjlTextFree(PjlText* text);

// Appends "@PJL SET name = value \r\n"; 0, or -1 when no memory.
[[nodiscard]] int PjlWriteSetLine(PjlText* text, const char* name, const char* value);

// The value of the first line of the text whose name is `name`, and the
// number of bytes before that line. The search ends with an empty value at
// the end of the text or at a line that does not parse.
[[nodiscard]] int PjlFindValue(const char* text, const char* name, char (&value)[kPjlTokenSize]);
