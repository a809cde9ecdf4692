// The Application log: a source's events as lines of the log file (time, source, type,
// id, strings, every event one line), the calls' refusals and their errors, the cap
// that drops the oldest events, and writers of several processes at once.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/vdlxplat.h"
#include "platform/win32_eventlog.h"
#include "tests/support/testkit.h"

namespace {

// Drives an event source through registering, reporting and deregistering, then judges the result
// by the log file under the test's root. Lines gives the events without their time, which is why
// the expected lines begin with the source's name, and FirstTime reads the raw file for the time.
// Report fills in category 7, no user and no raw data. The tests go from line format and refusals
// to the host's hook, the size cap and concurrent processes.
class EventLogTest : public testkit::RootTest {
protected:
    std::string LogPath() const { return root_ + "/eventlog/Application.log"; }
    std::vector<std::string> Lines() const { return testkit::EventLogLines(root_); }
    // Cuts the raw log at its first tab. Without a tab, find gives npos and the whole text comes
    // back, which then fails the test's pattern.
    std::string FirstTime() const {
        std::string text = testkit::ReadHostFile(LogPath());
        return text.substr(0, text.find('\t'));
    }
    // The vector comes by value, so that data() gives the non-const LPCWSTR* the call takes. An
    // empty list goes as count 0 with a null pointer.
    static BOOL Report(HANDLE source, WORD type, DWORD id, std::vector<LPCWSTR> strings) {
        return ReportEventW(source, type, 7, id, nullptr, WORD(strings.size()), 0,
                            strings.empty() ? nullptr : strings.data(), nullptr);
    }
};

TEST_F(EventLogTest, EachEventIsOneLineOfTimeSourceTypeIdAndStrings) {
    HANDLE source = RegisterEventSourceW(nullptr, u"VDLX");
    ASSERT_NE(source, nullptr);
    // The rows hold no event id: it is the row's position counted from 1, so a row put in the
    // middle shifts the number expected in each later line. The rows {} and {u""} differ by a tab
    // alone, since even an empty string gets its separator.
    struct {
        WORD type;
        std::vector<LPCWSTR> strings;
        const char* line;
    } cases[] = {
        {EVENTLOG_ERROR_TYPE, {u"setup.exe ended with 3"}, "VDLX\tError\t1\tsetup.exe ended with 3"},
        {EVENTLOG_WARNING_TYPE, {u"a", u"b"}, "VDLX\tWarning\t2\ta\tb"},
        {EVENTLOG_INFORMATION_TYPE, {}, "VDLX\tInformation\t3"},
        {EVENTLOG_SUCCESS, {u""}, "VDLX\tInformation\t4\t"},
        {EVENTLOG_AUDIT_SUCCESS, {u"x"}, "VDLX\tAudit Success\t5\tx"},
        {EVENTLOG_AUDIT_FAILURE, {u"x"}, "VDLX\tAudit Failure\t6\tx"},
        // Line ends, tabs and backslashes inside a string keep the event on one line.
        {EVENTLOG_ERROR_TYPE, {u"C:\\a\tb\r\nnext\x01"}, "VDLX\tError\t7\tC:\\\\a\\tb\\r\\nnext\\x01"},
        {EVENTLOG_ERROR_TYPE, {u"Драйвер ✓"}, "VDLX\tError\t8\tДрайвер ✓"},
    };
    DWORD id = 0;
    for (const auto& c : cases) EXPECT_TRUE(Report(source, c.type, ++id, c.strings)) << c.line;
    EXPECT_TRUE(DeregisterEventSource(source));

    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].line);
    EXPECT_TRUE(std::regex_match(FirstTime(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << FirstTime();
}

TEST_F(EventLogTest, RefusedCallsAnswerTheirErrorsAndWriteNothing) {
    struct {
        const char16_t* server;
        const char16_t* name;
        DWORD error;
    } refusedSources[] = {
        {u"\\\\OTHER", u"VDLX", RPC_S_SERVER_UNAVAILABLE},
        {nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {nullptr, u"", ERROR_INVALID_PARAMETER},
        {nullptr, u"security", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : refusedSources) {
        SetLastError(0);
        EXPECT_EQ(RegisterEventSourceW(c.server, c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The local machine by an empty server name, and a name no one registered.
    for (const char16_t* server : {static_cast<const char16_t*>(nullptr), u""}) {
        HANDLE other = RegisterEventSourceW(server, u"Some Other Program");
        EXPECT_NE(other, nullptr);
        EXPECT_TRUE(DeregisterEventSource(other));
    }

    HANDLE source = RegisterEventSourceW(nullptr, u"VDLX");
    ASSERT_NE(source, nullptr);
    // 31839 characters is the most one string may have; a single one more is refused with
    // RPC_S_INVALID_BOUND.
    std::u16string longest(31839, u'x'), tooLong(31840, u'x');
    LPCWSTR withNull[2] = {u"a", nullptr};
    LPCWSTR tooLongString[1] = {tooLong.c_str()};
    BYTE raw[4] = {};
    struct {
        const char* what;
        HANDLE handle;
        WORD type;
        WORD count;
        LPCWSTR* strings;
        DWORD dataSize;
        LPVOID data;
        DWORD error;
    } refusedEvents[] = {
        {"no handle", nullptr, EVENTLOG_ERROR_TYPE, 0, nullptr, 0, nullptr, ERROR_INVALID_HANDLE},
        {"a file's handle", GetCurrentProcess(), EVENTLOG_ERROR_TYPE, 0, nullptr, 0, nullptr, ERROR_INVALID_HANDLE},
        {"type 3", source, 3, 0, nullptr, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"type 0x20", source, 0x20, 0, nullptr, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"strings without pointer", source, EVENTLOG_ERROR_TYPE, 1, nullptr, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"a null string", source, EVENTLOG_ERROR_TYPE, 2, withNull, 0, nullptr, ERROR_INVALID_PARAMETER},
        {"data without pointer", source, EVENTLOG_ERROR_TYPE, 0, nullptr, 4, nullptr, ERROR_INVALID_PARAMETER},
        {"a string too long", source, EVENTLOG_ERROR_TYPE, 1, tooLongString, 0, nullptr, RPC_S_INVALID_BOUND},
    };
    for (const auto& c : refusedEvents) {
        SetLastError(0);
        // A row lists strings before dataSize, while the call takes dataSize first.
        EXPECT_FALSE(ReportEventW(c.handle, c.type, 0, 1, nullptr, c.count, c.dataSize, c.strings, c.data)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // Has to stand before the accepted event below, while the log must still be without a line.
    EXPECT_TRUE(Lines().empty());

    // The longest string and raw data are taken.
    LPCWSTR longestString[1] = {longest.c_str()};
    EXPECT_TRUE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 4, longestString, raw));
    EXPECT_EQ(Lines().size(), 1u);

    EXPECT_TRUE(DeregisterEventSource(source));
    SetLastError(0);
    EXPECT_FALSE(DeregisterEventSource(source));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(Report(source, EVENTLOG_ERROR_TYPE, 1, {u"after"}));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// The host sees each event its process reports, as the log takes it: every event the
// log takes, even one whose writing fails, and none that ReportEventW refuses. A new
// root removes the hook.
TEST_F(EventLogTest, TheHostSeesEveryEventItsProcessReports) {
    std::vector<std::string> seen;
    // The lambda captures nothing, so it converts to a plain function pointer, and the vector
    // reaches it through data. Type and id become one digit each by adding to '0', which holds for
    // values up to 9: type 1, id 2 and two strings give "Vdlx Source|1|2|C:\a|why".
    auto hook = [](LPCWSTR source, WORD type, DWORD id, WORD count, LPCWSTR* strings, void* data) {
        std::u16string line = source;
        line += u"|" + std::u16string(1, char16_t(u'0' + type)) + u"|" + std::u16string(1, char16_t(u'0' + id));
        for (WORD n = 0; n < count; ++n) line += u"|" + std::u16string(strings[n]);
        std::string utf8;
        for (char16_t c : line) utf8 += c < 0x80 ? char(c) : '?';
        static_cast<std::vector<std::string>*>(data)->push_back(utf8);
    };
    // The hook keeps a pointer to a local vector, so it must be gone before the test returns; the
    // last line sees to that.
    PlatSetEventReportHook(hook, &seen);
    HANDLE source = RegisterEventSourceW(nullptr, u"Vdlx Source");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(Report(source, EVENTLOG_ERROR_TYPE, 2, {u"C:\\a", u"why"}));
    EXPECT_TRUE(Report(source, EVENTLOG_WARNING_TYPE, 3, {}));
    EXPECT_FALSE(Report(source, 3, 4, {u"no such type"}));
    // A log that cannot be written: the event was reported all the same.
    std::filesystem::remove(LogPath());
    std::filesystem::remove_all(root_ + "/eventlog");
    // A plain file now holds the folder's name, so the log cannot be created beneath it.
    std::ofstream(root_ + "/eventlog") << "a file where the log's folder belongs";
    EXPECT_FALSE(Report(source, EVENTLOG_ERROR_TYPE, 5, {u"not written"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"Vdlx Source|1|2|C:\\a|why", "Vdlx Source|2|3",
                                              "Vdlx Source|1|5|not written"}));
    // Even the same root counts as a new one and drops the hook. With the blocking file removed
    // the next report succeeds, yet seen stays at three.
    plattest::SetRoot(root_);
    std::filesystem::remove(root_ + "/eventlog");
    EXPECT_TRUE(Report(source, EVENTLOG_ERROR_TYPE, 6, {u"after a new root"}));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_TRUE(DeregisterEventSource(source));
    PlatSetEventReportHook(nullptr, nullptr);
}

TEST_F(EventLogTest, AFullLogDropsItsOldestEventsWholeAndKeepsTheNewest) {
    constexpr size_t kCap = size_t(1) << 20;
    HANDLE source = RegisterEventSourceW(nullptr, u"VDLX");
    ASSERT_NE(source, nullptr);
    // A line is these 30000 characters and some 35 more for time, source, type, id and separators,
    // so 34 lines (about 1021000 bytes) fit in the 1048576 of the cap and 35 do not.
    std::u16string text(30000, u'e');
    constexpr DWORD kEvents = 80;  // about 2.3 times the cap
    for (DWORD id = 1; id <= kEvents; ++id) ASSERT_TRUE(Report(source, EVENTLOG_ERROR_TYPE, id, {text.c_str()}));
    EXPECT_TRUE(DeregisterEventSource(source));

    struct stat st{};
    ASSERT_EQ(stat(LogPath().c_str(), &st), 0);
    EXPECT_LE(size_t(st.st_size), kCap);
    // Guards against dropping too much: 34 lines lie above this bound of 1008576 bytes, 33 (about
    // 991000) lie below it.
    EXPECT_GT(size_t(st.st_size), kCap - 40000);
    std::vector<std::string> lines = Lines();
    ASSERT_GT(lines.size(), 1u);
    ASSERT_LT(lines.size(), size_t(kEvents));
    // The events kept are the newest, in order, each one whole.
    DWORD first = kEvents - DWORD(lines.size()) + 1;
    // With 34 lines kept, first is 80 - 34 + 1 = 47, and the ids run from 47 to 80.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "VDLX\tError\t" + std::to_string(first + i) + "\t" + std::string(30000, 'e'));
}

TEST_F(EventLogTest, WritersOfSeveralProcessesAtOnceLoseNoEvent) {
    // 240 events of little over 2000 characters come to about 490000 bytes, under half the cap of
    // 1048576, so no line missing here can have been dropped for room.
    constexpr int kWriters = 6, kEach = 40;
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        // w is captured by value, as the loop changes it. The child answers through its exit
        // status alone, 1 as soon as an event is refused.
        writers.push_back(testkit::Spawn([w] {
            HANDLE source = RegisterEventSourceW(nullptr, u"VDLX");
            std::u16string text(2000, char16_t(u'a' + w));
            for (int n = 0; n < kEach; ++n)
                if (!Report(source, EVENTLOG_WARNING_TYPE, DWORD(w), {text.c_str()})) return 1;
            return DeregisterEventSource(source) ? 0 : 1;
        }));
    }
    for (pid_t pid : writers) EXPECT_EQ(testkit::ExitStatus(pid), 0);
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), size_t(kWriters * kEach));
    std::vector<int> counts(kWriters);
    for (const auto& line : lines) {
        const std::string& rest = line;
        // "VDLX\tWarning\t" is 4 + 1 + 7 + 1 = 13 characters, so index 13 is the id, a single
        // digit while there are at most 10 writers.
        int w = rest[13] - '0';
        ASSERT_TRUE(w >= 0 && w < kWriters) << rest.substr(0, 40);
        EXPECT_EQ(rest, "VDLX\tWarning\t" + std::to_string(w) + "\t" + std::string(2000, char('a' + w)));
        ++counts[size_t(w)];
    }
    // The total alone would not show one writer's lost event made up by another's doubled one.
    for (int count : counts) EXPECT_EQ(count, kEach);
}

}  // namespace
