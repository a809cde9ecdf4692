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

#include "fuzz/fuzz_root.h"
#include "platform/win32.h"

namespace {

const char16_t kModule[] = u"C:\\fuzz.dll";

void CheckInside(const BYTE* block, DWORD size, LPVOID value, size_t bytes) {
    auto* p = static_cast<const BYTE*>(value);
    if (p < block || p > block + size || bytes > size_t(block + size - p)) abort();
}

void Query(const BYTE* block, DWORD size) {
    std::u16string paths[] = {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904B0\\FileVersion",
                              u"\\StringFileInfo\\040904b0\\ProductName", u"\\StringFileInfo", u"\\\\x\\"};
    LPVOID value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block, u"\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        CheckInside(block, size, value, length);
        auto* t = static_cast<const BYTE*>(value);
        char name[64];
        snprintf(name, sizeof name, "\\StringFileInfo\\%02X%02X%02X%02X\\FileDescription", t[1], t[0], t[3], t[2]);
        paths[5] = std::u16string(name, name + std::char_traits<char>::length(name));
    }
    for (const std::u16string& path : paths) {
        bool text = path.find(u"String") != std::u16string::npos;
        if (VerQueryValueW(block, path.c_str(), &value, &length))
            CheckInside(block, size, value, size_t(length) * (text ? 2 : 1));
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
