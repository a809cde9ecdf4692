// ANSI entry points of the registry: names and REG_SZ-type data converted
// through the system code page of the machine profile.
#include <cstring>

#include "platform/kernel/nls_internal.h"
#include "platform/advapi/registry_internal.h"

namespace plat::reg {

// Serves registry open, query and enumeration calls whose names and text are bytes in the ANSI
// code page. Incoming names are widened with FromAnsi and handed to the UTF-16 core, while key
// information comes from RegQueryInfoKeyW. Returned names and text data are narrowed with ToAnsi
// before their length is compared with the caller's buffer, so the sizes reported for them count
// converted bytes, not UTF-16 units.
std::string ToAnsi(std::u16string_view s) { return WideToAnsi(0, s); }
std::u16string FromAnsi(std::string_view s) { return AnsiToWide(0, s); }

}  // namespace plat::reg

namespace {

// Only these types are converted; binary and numeric data must pass through byte for byte, since a
// code page conversion would corrupt them.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// UTF-16 text data (an odd trailing byte is kept as a character of its own).
std::u16string TextOf(const std::string& bytes) {
    // Rounding up gives an odd byte its own unit: 5 bytes make (5 + 1) / 2 = 3 units. They start
    // zeroed because the copy fills only 5 of the 6 bytes.
    std::u16string s((bytes.size() + 1) / 2, u'\0');
    std::memcpy(s.data(), bytes.data(), bytes.size());
    return s;
}

// On entry *chars is the room including the terminator; on success it becomes the length without
// it. A 3-byte name needs at least 4 and leaves 3. If the name does not fit, neither the buffer
// nor *chars changes.
LSTATUS PutAnsiName(const std::string& name, LPSTR buf, LPDWORD chars) {
    if (!buf || !chars) return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *chars) return ERROR_MORE_DATA;
    std::memcpy(buf, name.data(), name.size());
    buf[name.size()] = 0;
    *chars = DWORD(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

PLATAPI LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result) try {
    std::u16string sub = subKey ? plat::reg::FromAnsi(subKey) : std::u16string();
    return plat::reg::OpenKey(key, sub, desired, false, true, result, nullptr);
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data come back in the ANSI code page,
// with the size of the converted bytes; other types as they are stored.
PLATAPI LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                                        LPDWORD dataSize) try {
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    plat::reg::Value v;
    std::u16string name = valueName ? plat::reg::FromAnsi(valueName) : std::u16string();
    if (LSTATUS rc = plat::reg::QueryValue(key, name, &v)) return rc;
    // Written before the size check, so a call that ends in ERROR_MORE_DATA still reports the
    // type.
    if (type) *type = v.type;
    // Conversion comes before measuring: "AB" with its terminator is stored in 6 bytes but needs 3
    // in a single-byte code page.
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
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD, LPSTR keyClass,
                                     LPDWORD classChars, PFILETIME lastWrite) try {
    if (!name || !nameChars) return ERROR_INVALID_PARAMETER;
    std::u16string sub;
    int64_t written = 0;
    if (LSTATUS rc = plat::reg::SubKeyAt(key, index, &sub, &written)) return rc;
    if (LSTATUS rc = PutAnsiName(plat::reg::ToAnsi(sub), name, nameChars)) return rc;
    if (keyClass && classChars && *classChars) keyClass[0] = 0;
    if (classChars) *classChars = 0;
    if (lastWrite) {
        // FILETIME holds the 64-bit time as two halves: 0x0000000100000002 gives low 2 and high 1.
        lastWrite->dwLowDateTime = DWORD(uint64_t(written));
        lastWrite->dwHighDateTime = DWORD(uint64_t(written) >> 32);
    }
    return ERROR_SUCCESS;
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)

PLATAPI LSTATUS WINAPI RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD reserved,
                                        LPDWORD subKeys, LPDWORD maxSubKeyChars, LPDWORD maxClassChars,
                                        LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                                        LPDWORD securityBytes, PFILETIME lastWrite) try {
    if (keyClass && !classChars) return ERROR_INVALID_PARAMETER;
    // The class arguments are withheld from the wide call, which would treat the byte buffer as
    // UTF-16; the empty class is written below instead.
    LSTATUS rc = RegQueryInfoKeyW(key, nullptr, nullptr, reserved, subKeys, maxSubKeyChars, maxClassChars, values,
                                  maxValueNameChars, maxValueBytes, securityBytes, lastWrite);
    if (rc != ERROR_SUCCESS) return rc;
    if (keyClass && *classChars) keyClass[0] = 0;
    if (classChars) *classChars = 0;
    return ERROR_SUCCESS;
} PLAT_GUARD_CODE(ERROR_NOT_ENOUGH_MEMORY)
