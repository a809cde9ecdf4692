// Code page conversion for the rest of the platform: every ANSI text (paths of the
// A calls, INI files) goes through these, so that it converts as the W calls see it.
#pragma once

#include <string>
#include <string_view>

#include "platform/internal.h"

// Exported (a visibility pragma rather than a namespace attribute, which clang
// does not carry over to the definitions in the sources).
#pragma GCC visibility push(default)
namespace plat {

// The code page a caller means: CP_ACP and CP_THREAD_ACP give the profile's ANSI
// page, CP_OEMCP its OEM page. Answers 0 for a page this system does not have.
UINT ResolveCodePage(UINT cp);

// Bytes in code page cp (0 = the system ANSI page) as UTF-16. Bytes without a
// mapping become the page's default character; *invalid (when given) tells so.
std::u16string AnsiToWide(UINT cp, std::string_view bytes, bool* invalid = nullptr);

// UTF-16 text in code page cp (0 = the system ANSI page). Characters without a
// mapping become '?'; *usedDefault (when given) tells so.
std::string WideToAnsi(UINT cp, std::u16string_view text, bool* usedDefault = nullptr);

// True when b starts a double-byte character in code page cp (0 = ANSI).
bool IsLeadByte(UINT cp, BYTE b);

}  // namespace plat
#pragma GCC visibility pop
