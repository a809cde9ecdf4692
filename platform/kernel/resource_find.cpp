// Finding, loading and locking resources, and the string-table loader.
#include <cstring>

#include "platform/kernel/resource_internal.h"

namespace {

using plat::rsrc::Directory;
using plat::rsrc::Entry;
using plat::rsrc::Key;

// The handle returned is the address of an Entry inside the module's registered directory, not a
// copy, so it has meaning only while that directory exists. EntryOf later checks such an address
// before turning it back into an entry.
HRSRC FindIn(HMODULE module, const Key& type, const Key& name, WORD language) {
    auto dir = plat::rsrc::ForModule(module);
    if (!dir) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    DWORD err = 0;
    const Entry* e = plat::rsrc::Find(*dir, type, name, language, &err);
    if (!e) {
        SetLastError(err);
        return nullptr;
    }
    return const_cast<Entry*>(e);
}

// The entry behind a resource handle of the module, or null (last error set).
const Entry* EntryOf(HMODULE module, HRSRC resource, std::shared_ptr<const Directory>* keep) {
    *keep = plat::rsrc::ForModule(module);
    const auto* e = static_cast<const Entry*>(resource);
    if (*keep && e) {
        // The handle is compared as a plain number and not dereferenced until it proves to be the
        // start of an element of this directory. A handle outside the array fails the range test,
        // and an address in the middle of an entry fails the remainder test. The caller's `keep`
        // holds the directory, so the entry stays readable even if another thread replaces the
        // registered one.
        auto first = reinterpret_cast<uintptr_t>((*keep)->entries.data());
        auto p = reinterpret_cast<uintptr_t>(e);
        if (p >= first && p < first + (*keep)->entries.size() * sizeof(Entry) && (p - first) % sizeof(Entry) == 0)
            return e;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// The counted string `id` of its string-table block: a pointer into the resource
// and its length, or false when the block is missing or malformed (last error set).
bool FindString(HINSTANCE instance, UINT id, const char16_t** text, size_t* length) {
    // Strings are grouped in blocks of 16 and block ids start at 1: string 100 is in block 100 /
    // 16 + 1 = 7, at position 100 % 16 = 4. Language 0 asks Find for its neutral search order.
    HRSRC res = FindIn(instance, Key{6, {}}, Key{WORD(id / 16 + 1), {}}, 0);
    if (!res) return false;
    const Entry* e = static_cast<const Entry*>(res);
    const BYTE* p = e->data;
    size_t left = e->size;
    // A block has no offset table, so the wanted string is reached by stepping over those before
    // it. A count of 3 moves p by 2 + 3 * 2 = 8 bytes. Both the count and the units are checked
    // against `left` before use.
    for (UINT i = 0;; ++i) {
        if (left < 2) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return false;
        }
        size_t n = size_t(p[0] | (p[1] << 8));
        if (left - 2 < n * 2) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return false;
        }
        // A zero count is still a success, with length 0 and the last error left alone.
        if (i == id % 16) {
            // Resource data is 2-byte aligned in the image.
            *text = reinterpret_cast<const char16_t*>(p + 2);
            *length = n;
            return true;
        }
        p += 2 + n * 2;
        left -= 2 + n * 2;
    }
}

}  // namespace

PLATAPI HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) try {
    // A null pointer is also what integer resource 0 looks like, so id 0 is refused here too.
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return FindIn(module, plat::rsrc::KeyFromW(type), plat::rsrc::KeyFromW(name), language);
} PLAT_GUARD(nullptr)

PLATAPI HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) try {
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return FindIn(module, plat::rsrc::KeyFromA(type), plat::rsrc::KeyFromA(name), language);
} PLAT_GUARD(nullptr)

PLATAPI HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) try {
    // The argument order changes here: this function takes the name first, FindResourceExW the
    // type first.
    return FindResourceExW(module, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
} PLAT_GUARD(nullptr)

PLATAPI HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) try {
    return FindResourceExA(module, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
} PLAT_GUARD(nullptr)

PLATAPI HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) try {
    std::shared_ptr<const Directory> keep;
    const Entry* e = EntryOf(module, resource, &keep);
    // The address points into the image bytes, not into the Directory, so it does not depend on
    // `keep` after the return.
    return e ? const_cast<BYTE*>(e->data) : nullptr;
} PLAT_GUARD(nullptr)

// Resource data is never moved: the handle is the address.
PLATAPI LPVOID WINAPI LockResource(HGLOBAL data) try { return data; } PLAT_GUARD(nullptr)

PLATAPI DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) try {
    std::shared_ptr<const Directory> keep;
    const Entry* e = EntryOf(module, resource, &keep);
    return e ? e->size : 0;
} PLAT_GUARD(0)

PLATAPI int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) try {
    if (!buffer || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* text = nullptr;
    size_t length = 0;
    bool found = FindString(instance, id, &text, &length);
    if (bufferMax == 0) {
        // The caller asked for the resource itself.
        *reinterpret_cast<const char16_t**>(buffer) = found ? text : nullptr;
        return found ? int(length) : 0;
    }
    // One unit is kept back for the terminator: with bufferMax 5 and a string of 8 units, 4 are
    // copied, buffer[4] becomes zero and 4 is returned.
    size_t n = found ? std::min(length, size_t(bufferMax) - 1) : 0;
    if (n) std::memcpy(buffer, text, n * sizeof(char16_t));
    buffer[n] = 0;
    return int(n);
} PLAT_GUARD(0)

PLATAPI int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) try {
    if (!buffer || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* text = nullptr;
    size_t length = 0;
    // Terminated before the lookup, so a missing string leaves an empty text in the buffer.
    buffer[0] = 0;
    if (!FindString(instance, id, &text, &length)) return 0;
    return int(plat::rsrc::WideToAnsiCut(std::u16string_view(text, length), buffer, size_t(bufferMax)));
} PLAT_GUARD(0)
