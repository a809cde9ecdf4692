// Print jobs: where a document's bytes go, that its file appears whole only
// when the document ends, and the job's information.
#include <filesystem>
#include <functional>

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
