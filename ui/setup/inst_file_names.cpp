// File and folder names that set-up makes from a printer, model, user or remote
// name. Such a name comes from whoever named the printer or the server: it must
// name one entry of the folder it is meant for, never climb out of it, never
// name a device.
#include <string_view>

#include "ui/setup/inst_safety.h"

namespace {

constexpr std::u16string_view kStripped = u"\"*/<>?\\|";

bool SameNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && _wcsnicmp(a.data(), b.data(), a.size()) == 0;
}

// Device names are devices whatever extension follows them ("NUL.txt", "com1 .ini").
bool IsDeviceName(std::u16string_view name) {
    std::u16string_view base = name.substr(0, name.find(u'.'));
    while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
    for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$", u"CLOCK$"})
        if (SameNoCase(base, device)) return true;
    return base.size() == 4 && base[3] >= u'1' && base[3] <= u'9' &&
           (SameNoCase(base.substr(0, 3), u"COM") || SameNoCase(base.substr(0, 3), u"LPT"));
}

}  // namespace

int InstMakeSafeFileName(LPWSTR name, DWORD limit, LPCWSTR* why) {
    LPCWSTR reason = nullptr;
    DWORD length = 0;
    while (name && length < limit && name[length]) ++length;
    if (!name) {
        reason = u"no name was given";
    } else if (length >= limit) {
        reason = u"the name is too long";
    } else {
        DWORD out = 0;
        for (DWORD i = 0; i < length; ++i)
            if (kStripped.find(name[i]) == std::u16string_view::npos) name[out++] = name[i];
        // Windows drops trailing dots and blanks from a name: ".", ".." and "a. "
        // would name the folder itself, its parent or another entry.
        while (out > 0 && (name[out - 1] == u'.' || name[out - 1] == u' ')) --out;
        name[out] = 0;
        std::u16string_view safe(name, out);
        if (safe.find(u':') != std::u16string_view::npos)
            reason = u"a colon names a stream or a drive";
        else if (safe.empty())
            reason = u"nothing of it is left for a file name";
        else if (IsDeviceName(safe))
            reason = u"it is reserved for a device";
    }
    if (why) *why = reason;
    if (reason) SetLastError(ERROR_INVALID_NAME);
    return reason ? 0 : 1;
}
