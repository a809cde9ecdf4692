// Fuzz target: arbitrary bytes as a module file's version information, read through
// GetFileVersionInfo* into buffers of the exact size asked for and of cut sizes, and
// queried with VerQueryValueW/A; every value answered must lie inside the buffer.
// The first byte picks what the rest is: even, the version resource of a module
// built around it; odd, the whole module file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_root.h"
#include "platform/win32.h"

namespace {

const char16_t kModule[] = u"C:\\fuzz.dll";

void CheckInside(const BYTE* block, DWORD size, LPVOID value, size_t bytes) {
    auto* p = static_cast<const BYTE*>(value);
    if (p < block || p > block + size || bytes > size_t(block + size - p)) abort();
}

uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Whether the value answered for a path is text (its length then counts characters
// of two bytes): as the node that holds it says (wType 1). Every node starts on a
// 4-byte boundary of the block with 6 bytes of lengths and type, then its key and
// the padding to the value; the root's key is the block's own, the others' the
// path's last name. False when the node would start outside the block (the check
// of the value then finds it outside).
bool IsText(const BYTE* block, DWORD size, std::u16string_view path, LPVOID value) {
    const size_t last = path.find_last_not_of(u'\\');
    size_t node = 0;
    if (last != std::u16string_view::npos) {
        const size_t first = path.find_last_of(u'\\', last) + 1;
        const size_t header = (6 + (last - first + 2) * 2 + 3) & ~size_t(3);
        const size_t at = size_t(static_cast<const BYTE*>(value) - block);
        if (static_cast<const BYTE*>(value) < block || at < header) return false;
        node = at - header;
    }
    return node + 6 <= size && Get16(block + node + 4) == 1;
}

// Queries a path with VerQueryValueW and checks the value it answers; null when none.
const BYTE* QueryWide(const BYTE* block, DWORD size, const std::u16string& path, UINT* length) {
    LPVOID value = nullptr;
    if (!VerQueryValueW(block, path.c_str(), &value, length)) return nullptr;
    CheckInside(block, size, value, size_t(*length) * (IsText(block, size, path, value) ? 2 : 1));
    return static_cast<const BYTE*>(value);
}

void Query(const BYTE* block, DWORD size) {
    std::u16string paths[] = {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904B0\\FileVersion",
                              u"\\StringFileInfo\\040904b0\\ProductName", u"\\StringFileInfo", u"\\\\x\\"};
    UINT length = 0;
    if (const BYTE* t = QueryWide(block, size, paths[1], &length); t && length >= 4) {
        char name[64];
        snprintf(name, sizeof name, "\\StringFileInfo\\%02X%02X%02X%02X\\FileDescription", t[1], t[0], t[3], t[2]);
        paths[5] = std::u16string(name, name + std::char_traits<char>::length(name));
    }
    for (const std::u16string& path : paths) {
        QueryWide(block, size, path, &length);
        LPVOID value = nullptr;
        std::string ansi(path.begin(), path.end());
        if (VerQueryValueA(block, ansi.c_str(), &value, &length)) CheckInside(block, size, value, length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzroot::Make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 256 * 1024) return 0;
    fuzzroot::Make();
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        int fd = open(plattest::HostPath(kModule).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || write(fd, body.data(), body.size()) != ssize_t(body.size())) abort();
        close(fd);
    } else if (!plattest::WriteModuleFile(kModule, {{16, 1, 0x0409, body}})) {
        abort();
    }
    DWORD handle = 0;
    DWORD full = GetFileVersionInfoSizeW(kModule, &handle);
    GetFileVersionInfoSizeA("C:\\fuzz.dll", &handle);
    if (full == 0) return 0;
    const DWORD cut = DWORD(data[0] >> 1) * 2;
    for (DWORD n : {full, full - 1, full / 2 + 2, full / 2, cut, 10u, 9u, 6u, 2u}) {
        if (n == 0 || n > full) continue;
        std::unique_ptr<BYTE[]> block(new BYTE[n]);  // exactly the size given
        if (GetFileVersionInfoW(kModule, 0, n, block.get())) Query(block.get(), n);
        if (n == full && GetFileVersionInfoA("C:\\fuzz.dll", 0, n, block.get())) Query(block.get(), n);
    }
    return 0;
}
