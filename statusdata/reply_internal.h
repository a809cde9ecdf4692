// Helpers of the reply side of the device-status library: device IDs, PJL
// replies and their consumption.
#pragma once

#include <cstddef>

#include "statusdata/nol_internal.h"

namespace nol {

// Copies characters of [p, end) up to the first zero or delimiter into the buffer
// (at most size - 1, zero-terminated when size is not 0) and answers the position
// after the delimiter, or end. A field longer than the buffer is cut and its rest
// passed over, so the next field starts at its own beginning.
const char* CutField(const char* p, const char* end, char* buffer, size_t size, const char* delimiters);
// A decimal integer as atoi reads it (blanks, one sign, digits up to the first
// other character; no digit gives 0); false when it does not fit 32 bits.
bool ParseDecimal(const char* text, long* value);
// Applies a device-ID text of at most `length` bytes (it ends earlier at a zero):
// 0, or 8 (the rest of the text not applied) when an engine status or the maker,
// model or description text cannot be stored.
DWORD ApplyDeviceId(const char* text, size_t length, PrnInfoEx* record);

}  // namespace nol

namespace nol {

// One numbered value of a PJL reply. For texts the value is the offset of the
// text from the start of the reply text.
struct ReplyPair {
    DWORD code;
    DWORD value;
};

// Results of parsing one reply.
enum ReplyResult : int {
    kReplyComplete = 0,
    kReplyTextEnded = 1,
    kReplySyntaxError = 2,
    kReplyNoPjl = 3,
    kReplyPairsFull = 4,
};

// Parses the reply that starts at offset `begin` of the text [text, text + end):
// writes at most `slots` pairs, their number and the offset where parsing stopped
// (after the form feed when complete). The carriage returns that end list items
// become zeros. Never reads at or beyond `end`.
int ParseReply(char* text, size_t begin, size_t end, ReplyPair* pairs, DWORD slots, DWORD* count, size_t* stop);

}  // namespace nol
