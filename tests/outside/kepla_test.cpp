// The stream-consumer module as built: the stream handed to the job of the
// printer handle, or to a document of its own, never left half written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/printer_fixture.h"

namespace {

// Drives the built module through its exported entry points against a printer whose port is a
// file, and checks which file appears and when. SetUp adds the printer, copies the DLL to the path
// below, loads it and resolves the entries; the tests then start, write, end and close a spool
// handle. The job number given to start decides the course: a job already open on the printer
// handle receives the bytes, while a number without such a job opens a document on the port.
constexpr char16_t kModulePath[] = u"C:\\drv\\Kepla.DLL";

using StartDocFn = HANDLE (*)(HANDLE, DWORD);
using SpoolFn = void (*)(HANDLE);
using WriteFn = BOOL (*)(HANDLE, LPVOID, DWORD, LPDWORD);

class KeplaTest : public commontest::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        PRINTER_INFO_2W pi{};
        // The port names the file that Output() and OutputExists() look at. The strings are local
        // variables because the structure takes writable pointers.
        std::u16string n = u"Out", port = u"FILE:C:\\jobs\\out.vdlx", driver = commontest::kDriver;
        pi.pPrinterName = n.data();
        pi.pPortName = port.data();
        pi.pDriverName = driver.data();
        printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        ASSERT_NE(printer_, nullptr);
        printers_.push_back(printer_);
        MakeDirs(u"C:\\drv");
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/Kepla.dll", Host(kModulePath), ec);
        ASSERT_FALSE(ec) << ec.message();
        module_ = LoadLibraryW(kModulePath);
        ASSERT_NE(module_, nullptr);
        start_ = Proc<StartDocFn>("DrvSplStartDocEx");
        write_ = Proc<WriteFn>("DrvSplWritePrinter");
        endDoc_ = Proc<SpoolFn>("DrvSplEndDoc");
        close_ = Proc<SpoolFn>("DrvSplClose");
        // The three entries without a member are only checked for being exported; no test calls
        // them.
        ASSERT_TRUE(start_ && write_ && endDoc_ && close_ && Proc<StartDocFn>("DrvSplStartDoc") &&
                    Proc<SpoolFn>("DrvSplStartPage") && Proc<SpoolFn>("DrvSplEndPage"));
    }
    void TearDown() override {
        // An ASSERT in SetUp can stop it before the load, and TearDown still runs then, with
        // module_ null.
        if (module_) FreeLibrary(module_);
        PrinterTest::TearDown();
    }
    template <class F>
    F Proc(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }
    bool Write(HANDLE spool, const std::string& bytes) {
        DWORD written = 0;
        return write_(spool, const_cast<char*>(bytes.data()), DWORD(bytes.size()), &written) &&
               written == bytes.size();
    }
    std::string Output() { return testkit::ReadHostFile(Host(u"C:\\jobs\\out.vdlx")); }
    bool OutputExists() { return std::filesystem::exists(Host(u"C:\\jobs\\out.vdlx")); }

    HANDLE printer_ = nullptr;
    HMODULE module_ = nullptr;
    StartDocFn start_ = nullptr;
    WriteFn write_ = nullptr;
    SpoolFn endDoc_ = nullptr, close_ = nullptr;
};

TEST_F(KeplaTest, TheStreamGoesIntoTheJobOfThePrinterHandle) {
    // The output differs from the port's file, so bytes found in it must have gone through the
    // open job.
    std::u16string doc = u"Doc", out = u"C:\\jobs\\given.vdlx";
    DOC_INFO_1W info{doc.data(), out.data(), nullptr};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job, 0u);
    HANDLE spool = start_(printer_, job);
    ASSERT_NE(spool, nullptr);
    ASSERT_TRUE(Write(spool, "VDLX "));
    ASSERT_TRUE(Write(spool, "bytes"));
    endDoc_(spool);
    close_(spool);
    // The job is the application's: it ends it.
    EXPECT_FALSE(std::filesystem::exists(Host(out)));
    ASSERT_TRUE(EndDocPrinter(printer_));
    EXPECT_EQ(testkit::ReadHostFile(Host(out)), "VDLX bytes");
}

TEST_F(KeplaTest, WithoutAJobItWritesADocumentOfItsOwnToThePort) {
    HANDLE spool = start_(printer_, 99);
    ASSERT_NE(spool, nullptr);
    ASSERT_TRUE(Write(spool, "own document"));
    EXPECT_FALSE(OutputExists());
    endDoc_(spool);
    close_(spool);
    EXPECT_EQ(Output(), "own document");
}

TEST_F(KeplaTest, AFailedOrUnendedDocumentLeavesNoFile) {
    // A handle closed before the document ended.
    HANDLE spool = start_(printer_, 0);
    ASSERT_TRUE(Write(spool, "lost"));
    close_(spool);
    EXPECT_FALSE(OutputExists());
    // A write the spooler refuses fails the rest and aborts the document.
    spool = start_(printer_, 0);
    ASSERT_TRUE(Write(spool, "partial"));
    // Starts at 5 so that the 0 below shows the failing call itself cleared the count.
    DWORD written = 5;
    EXPECT_FALSE(write_(spool, nullptr, 4, &written));
    EXPECT_EQ(written, 0u);
    // These bytes are valid; they fail because the refused write before them spoiled the whole
    // document.
    EXPECT_FALSE(Write(spool, "more"));
    endDoc_(spool);
    close_(spool);
    EXPECT_FALSE(OutputExists());
    EXPECT_EQ(start_(nullptr, 1), nullptr);
}

}  // namespace
