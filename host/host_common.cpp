// The host's helpers that every verb and the sheet, print and spooler code share: its
// messages and exit statuses, the system root and its lock, and text conversions.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "platform/vdlxplat.h"

namespace host {

namespace {

// Creates a folder and its parents; 0 or the errno of what failed.
int MakeDirs(const std::string& path) {
    // Starting at 1 skips the leading slash, so "/a/b" makes "/a" and then "/a/b".
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (mkdir(path.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) return errno;
    }
    // EEXIST also comes back for a plain file, so only this check tells that the last part is a
    // folder.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

int Fail(const std::string& message) {
    // Output still buffered on stdout goes first, to keep its place before the error when both
    // streams share a terminal.
    fflush(stdout);
    fprintf(stderr, "vdlx: %s\n", message.c_str());
    NoteFailureLine(message);
    return kFailed;
}

int UsageError(const std::string& message) {
    // Fail prints and notes the line; only its status is replaced, 1 by 2.
    Fail(message);
    return kUsage;
}

int RefuseArgument(const std::string& verb, const std::string& arg) {
    // A lone "-" counts as an argument, not as an option.
    bool option = arg.size() > 1 && arg[0] == '-';
    return UsageError(std::string(option ? "unknown option '" : "unexpected argument '") + arg + "' (vdlx " + verb +
                      " --help)");
}

bool WantsHelp(const Args& args) {
    for (auto& a : args)
        if (a == "--help" || a == "-h") return true;
    return false;
}

std::string RootPath(std::string* error) {
    if (const char* v = getenv("VDLX_ROOT")) {
        if (*v) return v;
        *error = "VDLX_ROOT is set but empty (unset it for the default root)";
        return "";
    }
    // An empty XDG_DATA_HOME counts as unset, unlike an empty VDLX_ROOT, which is an error.
    if (const char* x = getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/vdlx/root";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/vdlx/root";
}

std::string EnsureRoot(std::string* error) {
    std::string root = RootPath(error);
    if (root.empty()) return "";
    int err = MakeDirs(root);
    if (err == 0) err = MakeDirs(root + "/drive_c");
    if (err != 0) {
        *error = "cannot set up the system root at " + root + ": " + strerror(err);
        return "";
    }
    // Overwrites the variable, so that a default root is also found by later RootPath calls in
    // this process and its children.
    setenv("VDLX_ROOT", root.c_str(), 1);
    return root;
}

std::string ExistingRoot(std::string* error) {
    std::string root = RootPath(error);
    if (root.empty()) return "";
    struct stat st;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = "there is no system root at " + root + " (vdlx root init sets it up)";
        return "";
    }
    setenv("VDLX_ROOT", root.c_str(), 1);
    return root;
}

RootLock::~RootLock() {
    if (!mutex_) return;
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
}

std::string RootLock::Acquire() {
    // A second call on a held lock returns at once, so one destructor release matches one wait.
    if (mutex_) return "";
    // A named mutex of the machine: it serialises the processes of one root and is
    // let go when its holder dies.
    HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\VdlxRootSetUp");
    if (!m) return "cannot take the lock of the system root: error " + std::to_string(GetLastError());
    DWORD wait = WaitForSingleObject(m, INFINITE);
    // WAIT_ABANDONED also grants ownership: the previous holder ended without releasing, and its
    // half-done set-up can be completed because InitRoot accepts folders that exist.
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        CloseHandle(m);
        return "cannot take the lock of the system root: error " + std::to_string(GetLastError());
    }
    // Stored only once owned, so the destructor never releases a mutex this object did not get.
    mutex_ = m;
    return "";
}

std::string InitRoot(const std::string& root) {
    auto failure = [&](const std::string& reason) { return "cannot set up the system root at " + root + ": " + reason; };
    WCHAR windows[MAX_PATH], system[MAX_PATH], user[256];
    DWORD userSize = 256;
    UINT w = GetWindowsDirectoryW(windows, MAX_PATH), s = GetSystemDirectoryW(system, MAX_PATH);
    // Both folder calls return the length without the terminator, or the needed size when the
    // buffer is too small; hence MAX_PATH or more is a failure.
    if (w == 0 || w >= MAX_PATH || s == 0 || s >= MAX_PATH || !GetUserNameW(user, &userSize))
        return failure("the machine profile names no usable Windows folder or user");
    std::u16string sys(system, s);
    for (const std::u16string& dir :
         {std::u16string(windows, w) + u"\\temp", sys + u"\\spool\\drivers\\x64\\3", std::u16string(u"C:\\ProgramData"),
          u"C:\\Users\\" + std::u16string(user)}) {
        std::string path;
        if (!HostPath(dir, &path)) return failure(Utf8(dir) + " is no path of the machine");
        if (int err = MakeDirs(path)) return failure(Utf8(dir) + ": " + strerror(err));
    }
    if (!PlatSaveMachineProfile(FALSE))
        return failure("cannot write machine.ini: error " + std::to_string(GetLastError()));
    return "";
}

// The order matters: EnsureRoot puts the root in force before the lock is taken, and InitRoot
// writes only under the lock. The lock stays with the caller's object after the return, even when
// InitRoot fails.
std::string PrepareRoot(std::string* root, RootLock* lock) {
    std::string failure;
    *root = EnsureRoot(&failure);
    if (root->empty()) return failure;
    if (failure = lock->Acquire(); !failure.empty()) return failure;
    return InitRoot(*root);
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](char c) {
        char hex[8];
        // The cast to uint8_t keeps a negative char from being widened to eight hex digits: byte
        // 0x9B prints as "\x9B".
        snprintf(hex, sizeof hex, "\\x%02X", unsigned(uint8_t(c)));
        out += hex;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = uint8_t(text[i]);
        if (c < 0x20 || c == 0x7F) {
            escape(text[i]);
        } else if (c == 0xC2 && i + 1 < text.size() && uint8_t(text[i + 1]) >= 0x80 && uint8_t(text[i + 1]) <= 0x9F) {
            // A C1 control (U+0080 to U+009F) in UTF-8.
            escape(text[i]);
            // Takes the second byte too, so C2 9B becomes "\xC2\x9B", while C2 A9, a printable
            // character, passes unchanged.
            escape(text[++i]);
        } else {
            out += text[i];
        }
    }
    return out;
}

std::u16string Wide(std::string_view utf8) {
    // The conversion call fails on a length of 0, so empty text is answered here. The explicit
    // length below means no terminator is counted or written.
    if (utf8.empty()) return u"";
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::u16string out(size_t(n > 0 ? n : 0), u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(std::u16string_view wide) {
    if (wide.empty()) return "";
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool HostPath(const std::u16string& win, std::string* host) {
    // The first call asks for the size with the terminator, the second returns the length without
    // it. A result of n or more therefore means the path did not fit, and *host is left as it was.
    DWORD n = PlatMapPath(win.c_str(), nullptr, 0);
    if (n == 0) return false;
    std::string buf(n, '\0');
    DWORD len = PlatMapPath(win.c_str(), buf.data(), n);
    if (len == 0 || len >= n) return false;
    buf.resize(len);
    *host = buf;
    return true;
}

}  // namespace host
