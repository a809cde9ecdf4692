// A printer added with the vdlx program is set up as the spooler sets it up: its
// common settings folder made, its settings INI seeded from the model INI and its
// printer data written.
#include <gtest/gtest.h>

#include "tests/host/vdlx_run.h"

namespace {

class PrinterSetupTest : public testkit::RootTest {
protected:
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args, {}); }
    static std::u16string Ini(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
        WCHAR value[300];
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", value, 300, file.c_str());
        return value;
    }
};

TEST_F(PrinterSetupTest, AddedPrinterHasItsFolderSeededSettingsAndDriverValues) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    auto r = Vdlx({"printer", "add", "P"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Exists(u"C:\\_vdlx"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\_vdlx") & FILE_ATTRIBUTE_HIDDEN, DWORD(FILE_ATTRIBUTE_HIDDEN));
    const std::u16string ini = u"C:\\_vdlx\\Durno.ini";
    EXPECT_EQ(Ini(ini, u"us", u"QstVersion"), u"322");
    EXPECT_EQ(Ini(ini, u"us", u"FreeSizeCount"), u"10");  // the model's user sizes
    EXPECT_EQ(Ini(ini, u"us", u"StampCount"), u"5");  // the fixed stamps
    // The display defaults of a US user: Letter's country, inches.
    EXPECT_EQ(Ini(u"C:\\_vdlx\\Vinsk.ini", u"P", u"DefUnit"), u"1");

    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, nullptr));
    for (const char16_t* value : {u"VDLXPrinterName", u"DriverName", u"DriverIniFileName", u"LogFileName"}) {
        BYTE data[600];
        DWORD type = 0, needed = 0;
        EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(value), &type, data, sizeof data, &needed),
                  DWORD(ERROR_SUCCESS))
            << testkit::Utf8(value);
    }
    ClosePrinter(h);

    // A second printer keeps the first one's lists as they are.
    ASSERT_TRUE(WritePrivateProfileStringW(u"us", u"StampCount", u"3", ini.c_str()));
    ASSERT_EQ(Vdlx({"printer", "add", "Q"}).status, 0);
    EXPECT_EQ(Ini(ini, u"us", u"StampCount"), u"3");
}

// Three printers set up one after the other leave the settings files byte for byte as
// kept beside this test: the preset copy that holds a section for every printer, the
// settings INI, the display defaults and the model registration.
TEST_F(PrinterSetupTest, SetUpFilesOfThreePrintersReadAsKept) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    for (const char* name : {"P1", "P2", "Q 3"}) {
        auto r = Vdlx({"printer", "add", name});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::string kept = testkit::SourceDir() + "/tests/host/setup_golden/";
    const struct {
        const char16_t* file;
        const char* golden;
    } files[] = {
        {u"C:\\_vdlx\\VDLXSTD.qsr", "VDLXSTD.qsr"},
        {u"C:\\_vdlx\\Durno.ini", "Durno.ini"},
        {u"C:\\_vdlx\\Vinsk.ini", "Vinsk.ini"},
        {u"C:\\Windows\\system32\\hovik.ini", "hovik.ini"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.golden);
        const std::string written = testkit::ReadHostFile(plattest::HostPath(f.file));
        EXPECT_EQ(written.size(), testkit::ReadHostFile(kept + f.golden).size());
        EXPECT_TRUE(written == testkit::ReadHostFile(kept + f.golden));
    }
}

}  // namespace
