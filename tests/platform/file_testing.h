// Small helpers shared by the file tests.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "tests/support/testkit.h"

namespace filetest {

// A file handle closed when the test leaves its scope.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (h_ != INVALID_HANDLE_VALUE && h_ != nullptr) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

private:
    HANDLE h_;
};

inline HANDLE Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The rest of a file from its current position.
inline std::string ReadRest(HANDLE h) {
    std::string out;
    char buf[256];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) out.append(buf, got);
    return out;
}

inline bool Write(HANDLE h, std::string_view bytes) {
    DWORD put = 0;
    return WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
}

inline ULONGLONG FromFileTime(const FILETIME& ft) { return (ULONGLONG(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

inline ULONGLONG WriteTimeOf(const std::u16string& path) {
    Handle h(Open(path, 0, FILE_SHARE_READ));
    FILETIME ft{};
    if (!h.valid() || !GetFileTime(h.get(), nullptr, nullptr, &ft)) return 0;
    return FromFileTime(ft);
}

// Every name FindFirstFileW / FindNextFileW give for a pattern, in their order.
inline std::vector<std::string> Names(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = GetLastError();
        return names;
    }
    do names.push_back(testkit::Utf8(d.cFileName));
    while (FindNextFileW(h, &d));
    if (error) *error = GetLastError();
    FindClose(h);
    return names;
}

}  // namespace filetest
