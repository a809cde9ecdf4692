// The Application log: a text file under the system root ("eventlog/Application.log"),
// one line an event: its time (UTC), source, type, event id and insert strings,
// separated by tabs. A tab, line end, backslash or other control character inside a
// string is written escaped ("\t", "\n", "\\", "\x01"), so every event stays one line.
// Writers of every process of the root queue on one lock file; the log never grows
// past kLogCap bytes: the oldest events go to make room for a new one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/internal.h"
#include "platform/kernel/file_internal.h"
#include "platform/vdlxplat.h"
#include "platform/win32_eventlog.h"

namespace {

// The most the log holds, in bytes. Windows keeps 20 MB of Application log by
// default; a driver's few set-up reports need far less.
constexpr size_t kLogCap = size_t(1) << 20;
// The longest insert string Windows takes, in characters.
constexpr size_t kStringLimit = 31839;

// The host's witness of the events of its own process (PlatSetEventReportHook).
std::atomic<PLATEVENTREPORTHOOK> g_eventHook{nullptr};
std::atomic<void*> g_eventHookData{nullptr};

const bool g_eventHookReset = [] {
    plat::OnRootChange([] {
        g_eventHook = nullptr;
        g_eventHookData = nullptr;
    });
    return true;
}();

struct EventSource : plat::KObject {
    std::u16string given;  // as registered
    std::string name;      // UTF-8, escaped as the log writes it
    plat::Kind kind() const override { return plat::Kind::Other; }
};

// The source behind a handle; null for a handle of anything else.
std::shared_ptr<EventSource> SourceOf(HANDLE h) { return std::dynamic_pointer_cast<EventSource>(plat::LookupHandle(h)); }

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A string as one field of a line: UTF-8 with tabs, line ends, backslashes and
// other control characters escaped.
std::string Field(std::u16string_view text) {
    std::string utf8 = plat::ToUtf8(text), out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        auto u = static_cast<unsigned char>(c);
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (u < 0x20 || u == 0x7f) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", unsigned(u));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

const char* TypeName(WORD type) {
    switch (type) {
    case EVENTLOG_SUCCESS:
    case EVENTLOG_INFORMATION_TYPE: return "Information";
    case EVENTLOG_ERROR_TYPE: return "Error";
    case EVENTLOG_WARNING_TYPE: return "Warning";
    case EVENTLOG_AUDIT_SUCCESS: return "Audit Success";
    case EVENTLOG_AUDIT_FAILURE: return "Audit Failure";
    default: return nullptr;
    }
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool ReadAll(const std::string& path, std::string* text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        text->append(buffer, size_t(n));
    }
    close(fd);
    return true;
}

// Holds the log's lock file locked for the life of the holder.
class LogLock {
public:
    explicit LogLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0 && !Flock(LOCK_EX)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~LogLock() {
        if (fd_ < 0) return;
        Flock(LOCK_UN);
        close(fd_);
    }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    bool Flock(int op) {
        while (flock(fd_, op) != 0)
            if (errno != EINTR) return false;
        return true;
    }
    int fd_;
};

// Adds one line at the end of the log, the oldest lines dropped when the log would
// then pass its cap. A log that must be cut is written anew beside the old one and
// put in its place, so a crash leaves the old log or the new one, never half of it.
DWORD AppendLine(const std::string& line) {
    std::string dir = plat::RootDir();
    if (dir.empty()) return ERROR_PATH_NOT_FOUND;
    dir += "/eventlog";
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return plat::ErrorFromErrno(errno);
    const std::string log = dir + "/Application.log";
    LogLock lock(log + ".lock");
    if (!lock.held()) return plat::ErrorFromErrno(errno);

    struct stat st{};
    size_t size = stat(log.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
    if (size + line.size() <= kLogCap) {
        int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return plat::ErrorFromErrno(errno);
        bool written = WriteAll(fd, line);
        int error = errno;
        close(fd);
        return written ? ERROR_SUCCESS : plat::ErrorFromErrno(error);
    }

    std::string text;
    if (!ReadAll(log, &text)) return plat::ErrorFromErrno(errno);
    // Whole lines from the start go until the rest and the new line fit.
    size_t from = 0;
    while (from < text.size() && text.size() - from + line.size() > kLogCap) {
        size_t end = text.find('\n', from);
        from = end == std::string::npos ? text.size() : end + 1;
    }
    text.erase(0, from);
    text += line;
    const std::string fresh = log + ".new";
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return plat::ErrorFromErrno(errno);
    bool written = WriteAll(fd, text) && fsync(fd) == 0;
    int error = errno;
    close(fd);
    if (!written || rename(fresh.c_str(), log.c_str()) != 0) {
        if (written) error = errno;
        unlink(fresh.c_str());
        return plat::ErrorFromErrno(error);
    }
    return ERROR_SUCCESS;
}

}  // namespace

PLATAPI HANDLE WINAPI RegisterEventSourceW(LPCWSTR uncServerName, LPCWSTR sourceName) try {
    if (uncServerName && uncServerName[0]) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    if (!sourceName || !sourceName[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (plat::EqualNoCase(sourceName, u"Security")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto source = std::make_shared<EventSource>();
    source->given = sourceName;
    source->name = Field(sourceName);
    return plat::AddHandle(source);
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI ReportEventW(HANDLE eventLog, WORD type, WORD, DWORD eventId, PSID, WORD numStrings,
                                 DWORD dataSize, LPCWSTR* strings, LPVOID rawData) try {
    auto source = SourceOf(eventLog);
    if (!source) return Fail(ERROR_INVALID_HANDLE);
    const char* typeName = TypeName(type);
    if (!typeName || (numStrings && !strings) || (dataSize && !rawData)) return Fail(ERROR_INVALID_PARAMETER);

    // The line: time, source, type, event id, then each insert string.
    SYSTEMTIME now{};
    GetSystemTime(&now);
    char head[64];
    snprintf(head, sizeof head, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(now.wYear), unsigned(now.wMonth),
             unsigned(now.wDay), unsigned(now.wHour), unsigned(now.wMinute), unsigned(now.wSecond));
    std::string line = head;
    line += '\t' + source->name + '\t' + typeName + '\t' + std::to_string(eventId);
    for (WORD n = 0; n < numStrings; ++n) {
        if (!strings[n]) return Fail(ERROR_INVALID_PARAMETER);
        std::u16string_view text(strings[n]);
        if (text.size() > kStringLimit) return Fail(RPC_S_INVALID_BOUND);
        line += '\t' + Field(text);
    }
    line += '\n';
    // One event that would not fit even in an empty log.
    if (line.size() > kLogCap) return Fail(RPC_X_BAD_STUB_DATA);
    if (PLATEVENTREPORTHOOK hook = g_eventHook.load())
        hook(source->given.c_str(), type, eventId, numStrings, numStrings ? strings : nullptr, g_eventHookData.load());
    DWORD error = AppendLine(line);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI DeregisterEventSource(HANDLE eventLog) try {
    if (!SourceOf(eventLog) || !plat::RemoveHandle(eventLog))
        return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI void WINAPI PlatSetEventReportHook(PLATEVENTREPORTHOOK hook, void* data) {
    g_eventHookData = hook ? data : nullptr;
    g_eventHook = hook;
}
