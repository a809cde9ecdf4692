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
// 0, or 8 when a maker or description text cannot be stored.
DWORD ApplyDeviceId(const char* text, size_t length, PrnInfoEx* record);

}  // namespace nol
