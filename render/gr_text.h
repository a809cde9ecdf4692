// Text output: the device's multibyte form of wide text and the integer
// trigonometry of rotated text.
#pragma once

#include <cstdint>

#include "platform/win32.h"
#include "platform/win32_ddi.h"

// The one conversion mode: single bytes below 0x80, the Windows-1252 row where
// its byte is not a Shift-JIS lead byte, the engine's conversion otherwise.
constexpr uint32_t kGrToDeviceText = 0x80;

// Converts byteCount bytes of UTF-16 text into the device's multibyte text; the
// bytes written (no terminator). A character whose bytes do not fit the
// output's size ends the conversion, so a double-byte character is never cut.
// Modes other than kGrToDeviceText convert nothing.
[[nodiscard]] uint32_t GrUnicodeToCodePage(char* output, uint32_t outputSize, const WCHAR* text, uint32_t byteCount,
                                           uint32_t mode);

// The hypotenuse rounded up.
[[nodiscard]] int32_t GrHypot(int32_t a, int32_t b);
// 16384 x sin and cos of whole degrees n >= 0.
[[nodiscard]] int32_t GrSin16384(uint32_t degrees);
[[nodiscard]] int32_t GrCos16384(uint32_t degrees);
// atan2(y, x) in whole degrees, -180 < result <= 180, of x and y taken as
// 16-bit signed values.
[[nodiscard]] int32_t GrAngleDegrees(int32_t x, int32_t y);
