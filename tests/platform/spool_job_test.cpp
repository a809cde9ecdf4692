// Print jobs: where a document's bytes go, that its file appears whole only
// when the document ends, and the job's information.
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "tests/platform/file_testing.h"
#include "tests/platform/spool_fixture.h"

namespace {

using namespace spooltest;

class SpoolJobTest : public SpoolTest {
protected:
    HANDLE AddWithPort(const std::u16string& name, const std::u16string& port) {
        PRINTER_INFO_2W pi{};
        std::u16string n = name, p = port, driver = kDriver;
        pi.pPrinterName = n.data();
        pi.pPortName = p.data();
        pi.pDriverName = driver.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        EXPECT_NE(h, nullptr) << GetLastError();
        return h;
    }
    DWORD Start(HANDLE h, const char16_t* doc, const char16_t* output = nullptr) {
        std::u16string d = doc, o = output ? output : u"";
        DOC_INFO_1W info{d.data(), output ? o.data() : nullptr, nullptr};
        return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
    }
    bool Write(HANDLE h, const std::string& bytes) {
        DWORD written = 0;
        return WritePrinter(h, const_cast<char*>(bytes.data()), DWORD(bytes.size()), &written) &&
               written == bytes.size();
    }
    std::string Host(const std::u16string& win) { return plattest::HostPath(win); }
    // A document of one write: its job id, or 0.
    DWORD Print(HANDLE h, const std::string& bytes) {
        const DWORD job = Start(h, u"Doc");
        return job && Write(h, bytes) && EndDocPrinter(h) ? job : 0;
    }
    // The host path of a job's file in the spool folder.
    std::string SpoolFile(DWORD job) {
        char name[16];
        snprintf(name, sizeof name, "/%05u.SPL", job);
        return Host(u"C:\\Windows\\System32\\spool\\PRINTERS") + name;
    }
    // The names of a host folder.
    static std::set<std::string> Names(const std::string& folder) {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(SpoolJobTest, TheBytesGoToTheOutputFileElseThePortsFileElseTheSpoolFolder) {
    struct Case {
        std::u16string port;
        const char16_t* output;
        std::u16string file;  // empty: the job's file in the spool folder
    };
    const Case cases[] = {
        {u"FILE:", u"C:\\out\\doc.vdlx", u"C:\\out\\doc.vdlx"},
        {u"FILE:C:\\port\\a.vdlx", nullptr, u"C:\\port\\a.vdlx"},
        {u"FILE:C:\\port\\a.vdlx", u"D:\\given.vdlx", u"D:\\given.vdlx"},
        {u"C:\\direct\\b.prn", nullptr, u"C:\\direct\\b.prn"},
        {u"FILE:", nullptr, u""},
        {u"LPT1:", nullptr, u""},
    };
    int n = 0;
    for (const Case& c : cases) {
        HANDLE h = AddWithPort(u"P" + std::u16string(1, char16_t(u'0' + n++)), c.port);
        const DWORD job = Start(h, u"Doc", c.output);
        ASSERT_NE(job, 0u) << GetLastError();
        ASSERT_TRUE(Write(h, "stream bytes"));
        ASSERT_TRUE(EndDocPrinter(h));
        std::u16string file = c.file;
        if (file.empty()) {
            char name[16];
            snprintf(name, sizeof name, "%05u.SPL", job);
            file = u"C:\\Windows\\System32\\spool\\PRINTERS\\" + std::u16string(name, name + strlen(name));
        }
        EXPECT_EQ(testkit::ReadHostFile(Host(file)), "stream bytes");
        ClosePrinter(h);
    }
}

TEST_F(SpoolJobTest, TheFileAppearsWholeOnlyWhenTheDocumentEnds) {
    HANDLE h = AddWithPort(u"Whole", u"FILE:C:\\jobs\\w.vdlx");
    const std::string path = Host(u"C:\\jobs\\w.vdlx");
    // A document ended: the file replaces what was there.
    ASSERT_NE(Start(h, u"One"), 0u);
    ASSERT_TRUE(Write(h, "first "));
    ASSERT_TRUE(Write(h, "job"));
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing shows while it is written";
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(testkit::ReadHostFile(path), "first job");
    // Aborted, or a handle closed mid-document: the old file stays, no part file is left.
    ASSERT_NE(Start(h, u"Two"), 0u);
    ASSERT_TRUE(Write(h, "second"));
    ASSERT_TRUE(AbortPrinter(h));
    ASSERT_NE(Start(h, u"Three"), 0u);
    ASSERT_TRUE(Write(h, "third"));
    ASSERT_TRUE(ClosePrinter(h));
    EXPECT_EQ(testkit::ReadHostFile(path), "first job");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(Host(u"C:\\jobs"))) files += !e.path().empty();
    EXPECT_EQ(files, 1u);
}

// Writes of every size, small ones between large ones, reach the file whole and in
// their order, however the spooler gathers them on the way.
TEST_F(SpoolJobTest, WritesOfEverySizeKeepTheirBytesAndOrder) {
    HANDLE h = AddWithPort(u"Sizes", u"FILE:C:\\jobs\\s.vdlx");
    ASSERT_NE(Start(h, u"Sizes"), 0u);
    std::string all;
    std::mt19937 rng(3);
    for (size_t size : {size_t(1), size_t(4000), size_t(0), size_t(300000), size_t(7), size_t(65536), size_t(65535),
                        size_t(2), size_t(1000000), size_t(5)}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = char(rng());
        ASSERT_TRUE(Write(h, bytes)) << size;
        all += bytes;
    }
    for (int i = 0; i < 2000; ++i) {
        const std::string bytes(size_t(i % 300), char(i));
        ASSERT_TRUE(Write(h, bytes));
        all += bytes;
    }
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_TRUE(testkit::ReadHostFile(Host(u"C:\\jobs\\s.vdlx")) == all) << "the file differs from the writes";
    ClosePrinter(h);
}

// Job ids are the machine's: documents spooled by several processes each get a
// file of their own in the spool folder (a count of each process's own gave every
// process's first job the same file).
TEST_F(SpoolJobTest, EachProcessesJobsGetSpoolFilesOfTheirOwn) {
    ClosePrinter(AddWithPort(u"Spooled", u"LPT1:"));
    auto printer = [] {
        std::u16string name = u"Spooled";
        HANDLE h = nullptr;
        return OpenPrinterW(name.data(), &h, nullptr) ? h : nullptr;
    };
    HANDLE h = printer();
    ASSERT_NE(h, nullptr);
    const DWORD first = Print(h, "parent's first");
    ASSERT_NE(first, 0u);
    for (int child = 0; child < 2; ++child) {
        pid_t pid = testkit::Spawn([&] {
            HANDLE mine = printer();
            return mine && Print(mine, "child " + std::to_string(child)) ? 0 : 1;
        });
        ASSERT_EQ(testkit::ExitStatus(pid), 0);
    }
    const DWORD last = Print(h, "parent's last");
    ASSERT_NE(last, 0u);
    ClosePrinter(h);
    const std::string spool = Host(u"C:\\Windows\\System32\\spool\\PRINTERS");
    std::set<std::string> contents;
    for (const std::string& name : Names(spool)) contents.insert(testkit::ReadHostFile(spool + "/" + name));
    EXPECT_EQ(contents, (std::set<std::string>{"parent's first", "child 0", "child 1", "parent's last"}));
    EXPECT_EQ(last, first + 3) << "one count for the machine";
}

// A spool file is never replaced: a job whose id names a file that is there
// already (ids wrap, a file can outlive the database) takes the next id, and a
// file that appears while the job is written makes the job fail, not vanish.
TEST_F(SpoolJobTest, ASpoolFileThatIsThereIsNeverReplaced) {
    HANDLE h = AddWithPort(u"Spooled", u"LPT1:");
    const DWORD before = Print(h, "before");
    ASSERT_NE(before, 0u);
    for (DWORD taken : {before + 1, before + 2}) {
        std::ofstream(SpoolFile(taken), std::ios::binary) << "kept " << taken;
    }
    const DWORD job = Print(h, "new");
    EXPECT_EQ(job, before + 3);
    EXPECT_EQ(testkit::ReadHostFile(SpoolFile(job)), "new");
    for (DWORD taken : {before + 1, before + 2})
        EXPECT_EQ(testkit::ReadHostFile(SpoolFile(taken)), "kept " + std::to_string(taken));

    const DWORD raced = Start(h, u"Doc");
    ASSERT_NE(raced, 0u);
    ASSERT_TRUE(Write(h, "mine"));
    std::ofstream(SpoolFile(raced), std::ios::binary) << "theirs";
    SetLastError(0);
    EXPECT_FALSE(EndDocPrinter(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(testkit::ReadHostFile(SpoolFile(raced)), "theirs");
    ClosePrinter(h);
}

// A print killed at any point leaves no file of its own, in the port's folder
// or the spool folder: the job's file is unnamed until it is complete, or (where
// the file system has no unnamed files) named as a staging file that the next
// job in the folder removes once its writer is gone.
TEST_F(SpoolJobTest, KilledPrintsLeaveNoFileBehind) {
    std::string stream;
    while (stream.size() < 256 * 1024) stream += "stream bytes of a page " + std::to_string(stream.size()) + "\n";
    const std::string spool = Host(u"C:\\Windows\\System32\\spool\\PRINTERS");
    HANDLE port = AddWithPort(u"Port", u"FILE:C:\\jobs\\job.vdlx");
    HANDLE spooled = AddWithPort(u"Spooled", u"LPT1:");
    auto print = [&](HANDLE h) {
        return [&, h](int) {
            if (!Start(h, u"Doc")) return false;
            for (size_t at = 0; at < stream.size(); at += 4096)
                if (!Write(h, stream.substr(at, 4096))) return false;
            return EndDocPrinter(h) != FALSE;
        };
    };
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed new files" : "named new files");
        plattest::UseUnnamedNewFiles(unnamed);
        for (HANDLE h : {port, spooled}) {
            testkit::KillWriters(print(h), 12);
            ASSERT_TRUE(print(h)(0)) << "the next job clears what the killed ones left";
        }
        EXPECT_EQ(Names(Host(u"C:\\jobs")), std::set<std::string>{"job.vdlx"});
        EXPECT_EQ(testkit::ReadHostFile(Host(u"C:\\jobs\\job.vdlx")), stream);
        for (const std::string& name : Names(spool)) {
            EXPECT_TRUE(name.size() == 9 && name.substr(5) == ".SPL") << name;
            EXPECT_EQ(testkit::ReadHostFile(spool + "/" + name), stream) << name;
        }
    }
    plattest::UseUnnamedNewFiles(true);
    ClosePrinter(port);
    ClosePrinter(spooled);
}

TEST_F(SpoolJobTest, JobCallsAnswerTheSpoolersErrors) {
    HANDLE h = AddWithPort(u"Errors", u"FILE:");
    DWORD written = 7;
    char byte = 'x';
    const std::pair<const char*, std::function<BOOL()>> before[] = {
        {"WritePrinter", [&] { return WritePrinter(h, &byte, 1, &written); }},
        {"EndDocPrinter", [&] { return EndDocPrinter(h); }},
        {"AbortPrinter", [&] { return AbortPrinter(h); }},
        {"StartPagePrinter", [&] { return StartPagePrinter(h); }},
        {"EndPagePrinter", [&] { return EndPagePrinter(h); }},
    };
    for (const auto& [call, fn] : before) {
        SetLastError(0);
        EXPECT_FALSE(fn()) << call;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC)) << call;
    }
    EXPECT_EQ(written, 0u);
    std::u16string d = u"Doc";
    DOC_INFO_1W info{d.data(), nullptr, nullptr};
    EXPECT_EQ(StartDocPrinterW(h, 2, reinterpret_cast<LPBYTE>(&info)), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    EXPECT_EQ(StartDocPrinterW(h, 1, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    ASSERT_NE(Start(h, u"Doc"), 0u);
    EXPECT_EQ(Start(h, u"Again"), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_STATE));
    EXPECT_FALSE(WritePrinter(h, &byte, 1, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(AbortPrinter(h));
    EXPECT_EQ(StartDocPrinterW(reinterpret_cast<HANDLE>(0x1234), 1, reinterpret_cast<LPBYTE>(&info)), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    ClosePrinter(h);
}

TEST_F(SpoolJobTest, GetJobTellsTheDocumentOfAStartedJob) {
    HANDLE h = AddWithPort(u"Jobs", u"FILE:C:\\j.vdlx");
    const DWORD job = Start(h, u"Quarterly report");
    ASSERT_NE(job, 0u);
    ASSERT_TRUE(StartPagePrinter(h));
    ASSERT_TRUE(Write(h, "12345"));
    for (DWORD level : {1u, 2u}) {
        DWORD needed = 0;
        EXPECT_FALSE(GetJobW(h, job, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> block(needed);
        ASSERT_TRUE(GetJobW(h, job, level, block.data(), needed, &needed));
        if (level == 1) {
            const auto* j = reinterpret_cast<const JOB_INFO_1W*>(block.data());
            EXPECT_EQ(j->JobId, job);
            EXPECT_EQ(std::u16string(j->pDocument), u"Quarterly report");
            EXPECT_EQ(std::u16string(j->pPrinterName), u"Jobs");
            EXPECT_EQ(std::u16string(j->pDatatype), u"RAW");
            EXPECT_EQ(j->TotalPages, 1u);
            EXPECT_TRUE(InsideStr(block, j->pDocument));
        } else {
            const auto* j = reinterpret_cast<const JOB_INFO_2W*>(block.data());
            EXPECT_EQ(j->JobId, job);
            EXPECT_EQ(std::u16string(j->pDocument), u"Quarterly report");
            EXPECT_EQ(std::u16string(j->pDriverName), kDriver);
            EXPECT_EQ(j->Size, 5u);
            EXPECT_TRUE(InsideStr(block, j->pDocument));
        }
    }
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(h, job + 1, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetJobW(h, job, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_FALSE(GetJobW(h, job, 1, nullptr, 0, &needed)) << "an ended job is gone from this process";
    ClosePrinter(h);
}

}  // namespace
