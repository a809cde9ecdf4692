// Helpers shared by the files of common/modeldata only.
#pragma once

#include <string>
#include <string_view>

#include "common/modeldata/modeldata.h"

namespace cmn {

inline int Len(LPCWSTR s) {
    int n = 0;
    if (s) {
        while (s[n]) ++n;
    }
    return n;
}

inline std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// Copies text with its terminator when it fits the capacity; otherwise empties the
// destination (when it has room for that) and answers false. Paths are never cut.
inline bool CopyFits(LPWSTR dst, DWORD capacity, std::u16string_view text) {
    if (!dst || capacity == 0) return false;
    if (text.size() >= capacity) {
        dst[0] = 0;
        return false;
    }
    text.copy(dst, text.size());
    dst[text.size()] = 0;
    return true;
}

inline void Clear(LPWSTR dst, DWORD capacity) {
    if (dst && capacity) dst[0] = 0;
}

// Case-insensitive (ASCII) test of a prefix.
inline bool StartsWithNoCase(LPCWSTR s, std::u16string_view prefix) {
    if (!s) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = s[i], b = prefix[i];
        if (!a) return false;
        if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
        if (a != b) return false;
    }
    return true;
}

// An export of a module as the function type the caller knows it by.
template <class F>
F ProcAs(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The Windows and system folders ("" when they cannot be read or do not fit 260).
std::u16string WindowsDir();
std::u16string SystemDir();
// The folder of the printer's driver file ending in "\" ("" when unknown).
std::u16string DriverFolderOf(HANDLE printer);
// The printer handle a context was opened for (null without a context).
HANDLE PrinterOf(SettingsContext* ctx);

}  // namespace cmn
