// Registry core shared by the wide and ANSI entry points: keys and values by
// name, with the access rules; the entry points add the buffer protocols.
#pragma once

#include <string>
#include <string_view>

#include "platform/internal.h"

namespace plat::reg {

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::string bytes;
};

struct KeyInfo {
    DWORD subKeys = 0;
    DWORD maxSubKeyChars = 0;
    DWORD values = 0;
    DWORD maxValueNameChars = 0;
    DWORD maxValueBytes = 0;
    int64_t written = 0;
};

// Opens (or, with create, creates) subKey below key. A null or empty subKey
// opens key itself; the predefined keys then come back as they are when
// samePredefined is set (RegOpenKeyW and RegOpenKeyExW do so).
LSTATUS OpenKey(HKEY key, std::u16string_view subKey, REGSAM desired, bool create, bool samePredefined,
                PHKEY result, DWORD* disposition);

// The named value ("" = the key's default value).
LSTATUS QueryValue(HKEY key, std::u16string_view name, Value* out);
// The value at an index (insertion order) or the subkey at an index (name order);
// ERROR_NO_MORE_ITEMS past the end.
LSTATUS ValueAt(HKEY key, DWORD index, Value* out);
LSTATUS SubKeyAt(HKEY key, DWORD index, std::u16string* name, int64_t* written);
LSTATUS QueryInfo(HKEY key, KeyInfo* out);

// Text in the system ANSI code page of the machine profile.
std::string ToAnsi(std::u16string_view s);
std::u16string FromAnsi(std::string_view s);

}  // namespace plat::reg
