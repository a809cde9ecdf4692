// ANSI entry points of the registry: names and REG_SZ-type data converted
// through the system code page of the machine profile.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/registry_internal.h"

namespace {

// Converts with iconv; an unmappable character becomes '?' (to ANSI) or the
// code unit of the byte (from ANSI), as the system's default conversion does.
// Code pages iconv does not know fall back to Latin-1.
std::string Convert(const char* to, const char* from, std::string_view in, bool toAnsi, bool* known) {
    iconv_t cd = iconv_open(to, from);
    *known = cd != iconv_t(-1);
    if (!*known) return {};
    std::string out;
    char buf[256];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1) && errno != E2BIG) {
            // One bad unit: replace it and go on.
            if (toAnsi) {
                bool pair = left >= 4 && (uint8_t(src[1]) & 0xFC) == 0xD8 && (uint8_t(src[3]) & 0xFC) == 0xDC;
                out += '?';
                size_t skip = pair ? 4 : std::min<size_t>(2, left);
                src += skip;
                left -= skip;
            } else {
                out += src[0];
                out += '\0';
                ++src;
                --left;
            }
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string CodePageName() { return "CP" + std::to_string(plat::Profile().acp); }

}  // namespace

namespace plat::reg {

std::string ToAnsi(std::u16string_view s) {
    bool known = false;
    std::string wide(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    std::string out = Convert(CodePageName().c_str(), "UTF-16LE", wide, true, &known);
    if (known) return out;
    out.clear();
    for (char16_t c : s) out += c < 0x100 ? char(c) : '?';
    return out;
}

std::u16string FromAnsi(std::string_view s) {
    bool known = false;
    std::string wide = Convert("UTF-16LE", CodePageName().c_str(), s, false, &known);
    std::u16string out;
    if (known) {
        out.resize(wide.size() / 2);
        std::memcpy(out.data(), wide.data(), out.size() * 2);
        return out;
    }
    for (char c : s) out += char16_t(uint8_t(c));
    return out;
}

}  // namespace plat::reg

namespace {

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// UTF-16 text data (an odd trailing byte is kept as a character of its own).
std::u16string TextOf(const std::string& bytes) {
    std::u16string s((bytes.size() + 1) / 2, u'\0');
    std::memcpy(s.data(), bytes.data(), bytes.size());
    return s;
}

LSTATUS PutAnsiName(const std::string& name, LPSTR buf, LPDWORD chars) {
    if (!buf || !chars) return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *chars) return ERROR_MORE_DATA;
    std::memcpy(buf, name.data(), name.size());
    buf[name.size()] = 0;
    *chars = DWORD(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

PLATAPI LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    std::u16string sub = subKey ? plat::reg::FromAnsi(subKey) : std::u16string();
    return plat::reg::OpenKey(key, sub, desired, false, true, result, nullptr);
}

// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data come back in the ANSI code page,
// with the size of the converted bytes; other types as they are stored.
PLATAPI LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                                        LPDWORD dataSize) {
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    plat::reg::Value v;
    std::u16string name = valueName ? plat::reg::FromAnsi(valueName) : std::u16string();
    if (LSTATUS rc = plat::reg::QueryValue(key, name, &v)) return rc;
    if (type) *type = v.type;
    std::string bytes = IsText(v.type) ? plat::reg::ToAnsi(TextOf(v.bytes)) : v.bytes;
    if (!dataSize) return ERROR_SUCCESS;
    DWORD need = DWORD(bytes.size());
    if (data && *dataSize < need) {
        *dataSize = need;
        return ERROR_MORE_DATA;
    }
    if (data && need) std::memcpy(data, bytes.data(), need);
    *dataSize = need;
    return ERROR_SUCCESS;
}

PLATAPI LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPSTR keyClass,
                                     LPDWORD classChars, PFILETIME lastWrite) {
    if (!name || !nameChars) return ERROR_INVALID_PARAMETER;
    std::u16string sub;
    int64_t written = 0;
    if (LSTATUS rc = plat::reg::SubKeyAt(key, index, &sub, &written)) return rc;
    if (LSTATUS rc = PutAnsiName(plat::reg::ToAnsi(sub), name, nameChars)) return rc;
    if (keyClass && classChars && *classChars) keyClass[0] = 0;
    if (classChars) *classChars = 0;
    if (lastWrite) {
        lastWrite->dwLowDateTime = DWORD(uint64_t(written));
        lastWrite->dwHighDateTime = DWORD(uint64_t(written) >> 32);
    }
    return ERROR_SUCCESS;
}

PLATAPI LSTATUS WINAPI RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD reserved,
                                        LPDWORD subKeys, LPDWORD maxSubKeyChars, LPDWORD maxClassChars,
                                        LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                                        LPDWORD securityBytes, PFILETIME lastWrite) {
    if (keyClass && !classChars) return ERROR_INVALID_PARAMETER;
    LSTATUS rc = RegQueryInfoKeyW(key, nullptr, nullptr, reserved, subKeys, maxSubKeyChars, maxClassChars, values,
                                  maxValueNameChars, maxValueBytes, securityBytes, lastWrite);
    if (rc != ERROR_SUCCESS) return rc;
    if (keyClass && *classChars) keyClass[0] = 0;
    if (classChars) *classChars = 0;
    return ERROR_SUCCESS;
}
