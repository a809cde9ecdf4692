// Fuzz target: arbitrary bytes as an INI file, read and edited through the profile
// calls as the driver reads and writes its INI files. The first byte picks the
// system ANSI code page (1252, or 932 with double-byte characters); the rest is the
// file, ANSI text or UTF-16LE after a byte-order mark.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_root.h"
#include "platform/internal.h"
#include "platform/win32.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
const char16_t kIni[] = u"C:\\fuzz.ini";

void WriteHostFile(const std::string& path, const uint8_t* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) abort();
    if (write(fd, data, size) != ssize_t(size)) abort();
    close(fd);
}

// Whether the file's text holds a zero character: the calls take names up to
// their first zero, so such a section or key cannot be named to them.
bool HoldsZero(const uint8_t* file, size_t size) {
    if (size >= 2 && file[0] == 0xFF && file[1] == 0xFE) {
        for (size_t i = 2; i + 1 < size; i += 2)
            if (file[i] == 0 && file[i + 1] == 0) return true;
        return false;
    }
    return std::memchr(file, 0, size) != nullptr;
}

// The names of a double-zero-terminated list.
std::vector<std::u16string> Names(const std::vector<WCHAR>& list, DWORD length) {
    std::vector<std::u16string> out;
    for (DWORD at = 0; at < length && list[at];) {
        std::u16string name(&list[at]);
        at += DWORD(name.size() + 1);
        out.push_back(name);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzroot::Make();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    fuzzroot::Make();
    plattest::Profile().acp = (data[0] & 1) ? 932 : 1252;
    WriteHostFile(plattest::HostPath(kIni), data + 1, size - 1);

    std::vector<WCHAR> list(8192), value(64);
    std::vector<char> ansi(64);
    DWORD n = GetPrivateProfileSectionNamesW(list.data(), DWORD(list.size()), kIni);
    std::vector<std::u16string> sections = Names(list, n);
    GetPrivateProfileSectionNamesA(ansi.data(), DWORD(ansi.size()), "C:\\fuzz.ini");
    for (size_t s = 0; s < sections.size() && s < 8; ++s) {
        LPCWSTR section = sections[s].c_str();
        GetPrivateProfileSectionW(section, list.data(), 7, kIni);  // cut to a few characters
        n = GetPrivateProfileStringW(section, nullptr, u"", list.data(), DWORD(list.size()), kIni);
        std::vector<std::u16string> keys = Names(list, n);
        for (size_t k = 0; k < keys.size() && k < 8; ++k) {
            GetPrivateProfileStringW(section, keys[k].c_str(), u"default", value.data(), 5, kIni);
            GetPrivateProfileStringW(section, keys[k].c_str(), u"default", value.data(), DWORD(value.size()), kIni);
            GetPrivateProfileIntW(section, keys[k].c_str(), 7, kIni);
        }
        std::string sectionA(ansi.size(), '\0');
        WideCharToMultiByte(CP_ACP, 0, section, -1, sectionA.data(), int(sectionA.size()), nullptr, nullptr);
        GetPrivateProfileStringA(sectionA.c_str(), nullptr, "", ansi.data(), DWORD(ansi.size()), "C:\\fuzz.ini");
    }

    // An edit of a section the file has: the value written reads back, and what
    // else the file held is still there.
    if (!sections.empty() && !HoldsZero(data + 1, size - 1)) {
        LPCWSTR section = sections[0].c_str();
        if (!WritePrivateProfileStringW(section, u"FuzzKey", u"fuzz value", kIni)) abort();
        if (GetPrivateProfileStringW(section, u"FuzzKey", u"", value.data(), DWORD(value.size()), kIni) != 10 ||
            std::u16string(value.data()) != u"fuzz value")
            abort();
        n = GetPrivateProfileSectionNamesW(list.data(), DWORD(list.size()), kIni);
        if (Names(list, n) != sections) abort();
        WritePrivateProfileStringW(section, u"FuzzKey", nullptr, kIni);
        WritePrivateProfileSectionW(section, u"a=1\0b\0", kIni);
    }
    return 0;
}
