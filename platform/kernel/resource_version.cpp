// Version information of module files: GetFileVersionInfo* and VerQueryValue*.
//
// The block handed to the caller is the module's version resource (VS_VERSIONINFO:
// nodes of u16 length, u16 value length, u16 type, key text, value, children, each
// aligned to 4 bytes) followed by a 4-byte marker and an area of the resource's size
// where VerQueryValueA leaves the ANSI copies of text values.
#include <cstring>

#include "platform/kernel/resource_internal.h"

namespace {

constexpr char kAnsiMarker[4] = {'V', 'D', 'X', 'A'};

uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Reads the version resource of a module file into *res; last error set on failure.
bool ReadVersionResource(LPCWSTR fileName, plat::rsrc::Directory* dir, const plat::rsrc::Entry** res) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string host;
    DWORD err = 0;
    if (!plat::MapPath(fileName, &host, &err)) {
        SetLastError(err);
        return false;
    }
    if ((err = plat::rsrc::ReadModuleFile(host, dir)) != NO_ERROR) {
        SetLastError(err);
        return false;
    }
    *res = plat::rsrc::Find(*dir, plat::rsrc::Key{16, {}}, plat::rsrc::Key{VS_VERSION_INFO, {}}, 0, &err);
    if (!*res) {
        SetLastError(err);
        return false;
    }
    if ((*res)->size < 6 || (*res)->size > 0xFFFF) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    return true;
}

// One node of a version block.
struct Node {
    size_t end = 0;        // offset after the node
    uint16_t valueLength = 0;
    uint16_t type = 0;     // 1 text, 0 binary
    std::u16string key;
    size_t value = 0;      // offset of the value
    size_t valueBytes = 0;
    size_t children = 0;   // offset of the first child
};

size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

// Parses the node at `off` inside a block of `limit` bytes; false when malformed.
bool ParseNode(const BYTE* block, size_t off, size_t limit, Node* n) {
    if (off + 6 > limit) return false;
    size_t length = Get16(block + off);
    if (length < 6 || off + length > limit) return false;
    n->end = off + length;
    n->valueLength = Get16(block + off + 2);
    n->type = Get16(block + off + 4);
    size_t p = off + 6;
    n->key.clear();
    for (;; p += 2) {
        if (p + 2 > n->end) return false;
        char16_t c = char16_t(Get16(block + p));
        if (!c) break;
        n->key += c;
    }
    n->value = Align4(p + 2);
    n->valueBytes = n->type == 1 ? size_t(n->valueLength) * 2 : n->valueLength;
    if (n->value > n->end || n->valueBytes > n->end - n->value) {
        // A node without a value may end right after its key.
        if (n->valueLength) return false;
        n->value = n->end;
    }
    n->children = std::min(Align4(n->value + n->valueBytes), n->end);
    return true;
}

// Walks the path ("\", "\StringFileInfo\040904b0\FileVersion") to its node.
bool Walk(const BYTE* block, std::u16string_view path, Node* out) {
    size_t limit = Get16(block);
    if (!ParseNode(block, 0, limit, out)) return false;
    size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] == u'\\') {
            ++pos;
            continue;
        }
        size_t stop = path.find(u'\\', pos);
        if (stop == std::u16string_view::npos) stop = path.size();
        std::u16string_view want = path.substr(pos, stop - pos);
        pos = stop;
        Node parent = *out;
        bool found = false;
        for (size_t c = parent.children; c + 6 <= parent.end;) {
            Node child;
            if (!ParseNode(block, c, parent.end, &child)) return false;
            if (plat::EqualNoCase(child.key, want)) {
                *out = child;
                found = true;
                break;
            }
            c = Align4(child.end);
        }
        if (!found) return false;
    }
    return true;
}

bool Query(LPCVOID block, std::u16string_view path, bool ansi, LPVOID* buffer, UINT* length) {
    if (!block || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *buffer = nullptr;
    if (length) *length = 0;
    auto* b = static_cast<BYTE*>(const_cast<void*>(block));
    Node n;
    if (!Walk(b, path, &n) || n.valueBytes == 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    if (n.type != 1 || !ansi) {
        *buffer = b + n.value;
        if (length) *length = n.type == 1 ? n.valueLength : UINT(n.valueBytes);
        return true;
    }
    // ANSI text goes to the area behind the resource, at the same offset as the
    // wide text, which has room for it in every code page.
    size_t total = Get16(b);
    if (std::memcmp(b + total, kAnsiMarker, 4) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    char* out = reinterpret_cast<char*>(b + total + 4 + n.value);
    std::u16string text;
    for (size_t i = 0; i < n.valueLength; ++i) {
        char16_t c = char16_t(Get16(b + n.value + 2 * i));
        if (!c) break;
        text += c;
    }
    size_t written = plat::rsrc::WideToAnsiCut(text, out, n.valueBytes);
    *buffer = out;
    if (length) *length = UINT(written + 1);
    return true;
}

}  // namespace

PLATAPI DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) try {
    if (handle) *handle = 0;
    plat::rsrc::Directory dir;
    const plat::rsrc::Entry* res = nullptr;
    if (!ReadVersionResource(fileName, &dir, &res)) return 0;
    return res->size * 2 + 4;
} PLAT_GUARD(0)

PLATAPI DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) try {
    if (!fileName) {
        if (handle) *handle = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return GetFileVersionInfoSizeW(plat::rsrc::AnsiToWide(fileName).c_str(), handle);
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD size, LPVOID data) try {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    plat::rsrc::Directory dir;
    const plat::rsrc::Entry* res = nullptr;
    if (!ReadVersionResource(fileName, &dir, &res)) return FALSE;
    auto* out = static_cast<BYTE*>(data);
    // The block is as long as its own length says, but never longer than the
    // resource: the length written into the caller's copy always says how much of
    // it is there, so that VerQueryValue reads inside the buffer.
    DWORD total = std::min<DWORD>(Get16(res->data), res->size);
    if (total < 6) total = 0;  // not even a node: an empty block
    auto setLength = [out](DWORD length) {
        out[0] = BYTE(length);
        out[1] = BYTE(length >> 8);
    };
    if (size < 2) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (total == 0) {
        std::memcpy(out, res->data, std::min(size, res->size));
        setLength(0);
        return TRUE;
    }
    if (size >= total * 2 + 4) {
        std::memcpy(out, res->data, total);
        setLength(total);
        std::memcpy(out + total, kAnsiMarker, 4);
        std::memset(out + total + 4, 0, total);
        return TRUE;
    }
    // A short buffer gets the beginning of the block with its length cut to match,
    // and 4 zero bytes after it (no room for ANSI copies). One too short for a node
    // and those 4 bytes holds an empty block, in which nothing is found.
    if (size < 10) {
        std::memcpy(out, res->data, std::min(size, total));
        setLength(0);
        return TRUE;
    }
    DWORD copy = std::min(size - 4, total);
    std::memcpy(out, res->data, copy);
    setLength(copy);
    std::memset(out + copy, 0, 4);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data) try {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return GetFileVersionInfoW(plat::rsrc::AnsiToWide(fileName).c_str(), handle, size, data);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length) try {
    if (!subBlock) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Query(block, subBlock, false, buffer, length);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) try {
    if (!subBlock) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Query(block, plat::rsrc::AnsiToWide(subBlock), true, buffer, length);
} PLAT_GUARD(FALSE)
