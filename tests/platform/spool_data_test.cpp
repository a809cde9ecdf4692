// Printer data: error codes and the size protocol, rights of the handle, names
// without regard to case, keys, enumeration and the write count.
#include "tests/support/testkit.h"
#include "tests/platform/spool_fixture.h"

namespace {

class SpoolDataTest : public spooltest::SpoolTest {
protected:
    void SetUp() override {
        SpoolTest::SetUp();
        admin_ = Add(u"Data Printer");
        ASSERT_NE(admin_, nullptr);
    }
    void TearDown() override {
        ClosePrinter(admin_);
        SpoolTest::TearDown();
    }
    DWORD Set(HANDLE h, const char16_t* name, DWORD type, const void* data, DWORD size) {
        return SetPrinterDataW(h, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(const_cast<void*>(data)), size);
    }
    DWORD Get(HANDLE h, const char16_t* name, DWORD* type, void* data, DWORD size, DWORD* needed) {
        return GetPrinterDataW(h, const_cast<LPWSTR>(name), type, static_cast<LPBYTE>(data), size, needed);
    }
    HANDLE admin_ = nullptr;
};

TEST_F(SpoolDataTest, ShortBufferGetsMoreDataAndTheSizeWithNothingWritten) {
    BYTE table[68] = {};
    for (int i = 0; i < 68; ++i) table[i] = BYTE(i + 1);
    ASSERT_EQ(Set(admin_, u"TTFontTable1", REG_BINARY, table, sizeof table), 0u);

    BYTE buf[100];
    std::memset(buf, 0xEE, sizeof buf);
    DWORD type = 0, needed = 0;
    EXPECT_EQ(Get(admin_, u"TTFontTable1", &type, buf, 67, &needed), DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(needed, 68u);
    for (BYTE b : buf) ASSERT_EQ(b, 0xEE);
    EXPECT_EQ(Get(admin_, u"TTFontTable1", &type, nullptr, 0, &needed), DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(needed, 68u);

    // A longer buffer takes the value and keeps the rest as it was.
    EXPECT_EQ(Get(admin_, u"ttfonttable1", &type, buf, sizeof buf, &needed), 0u);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(needed, 68u);
    EXPECT_TRUE(testkit::BytesEqual(buf, table, 68));
    EXPECT_EQ(buf[68], 0xEE);

    EXPECT_EQ(Get(admin_, u"NoSuchValue", &type, buf, sizeof buf, &needed), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Get(admin_, u"TTFontTable1", &type, buf, sizeof buf, nullptr), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(SpoolDataTest, HandlesWithoutAdministeringRightsChangeNothing) {
    DWORD seven = 7;
    ASSERT_EQ(Set(admin_, u"BidiFlag", REG_DWORD, &seven, 4), 0u);
    long writes = plattest::PrinterDataWrites();

    // A standard user's handle, and an administrator's plain handle.
    struct Case {
        bool admin;
        DWORD access;
    } cases[] = {{false, 0}, {false, PRINTER_READ}, {true, PRINTER_ACCESS_USE}};
    for (auto& c : cases) {
        Profile().admin = c.admin;
        HANDLE h = Open(u"Data Printer", c.access);
        ASSERT_NE(h, nullptr);
        DWORD zero = 0;
        EXPECT_EQ(Set(h, u"BidiFlag", REG_DWORD, &zero, 4), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(Set(h, u"NewValue", REG_DWORD, &zero, 4), DWORD(ERROR_ACCESS_DENIED));
        EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"BidiFlag")), DWORD(ERROR_ACCESS_DENIED));
        DWORD got = 0, needed = 0;
        EXPECT_EQ(Get(h, u"BidiFlag", nullptr, &got, 4, &needed), 0u);  // reading is allowed
        EXPECT_EQ(got, 7u);
        EXPECT_EQ(Get(h, u"NewValue", nullptr, &got, 4, &needed), DWORD(ERROR_FILE_NOT_FOUND));
        ClosePrinter(h);
    }
    EXPECT_EQ(plattest::PrinterDataWrites(), writes);
}

TEST_F(SpoolDataTest, ValuesKeepTypeFirstSpellingAndOrder) {
    const char16_t text[] = u"1.2.3";
    DWORD one = 1;
    BYTE blob[3] = {9, 8, 7};
    ASSERT_EQ(Set(admin_, u"DrvInstVersion", REG_SZ, text, sizeof text), 0u);
    ASSERT_EQ(Set(admin_, u"Logging", REG_DWORD, &one, 4), 0u);
    ASSERT_EQ(Set(admin_, u"DRVINSTVERSION", REG_BINARY, blob, 3), 0u);  // replaces, keeps place and name
    ASSERT_EQ(Set(admin_, u"Empty", REG_BINARY, nullptr, 0), 0u);

    // With both sizes 0 the largest name and data come back.
    DWORD nameNeed = 0, dataNeed = 0, type = 0;
    ASSERT_EQ(EnumPrinterDataW(admin_, 0, nullptr, 0, &nameNeed, nullptr, nullptr, 0, &dataNeed), 0u);
    EXPECT_EQ(nameNeed, DWORD(sizeof(u"DrvInstVersion")));
    EXPECT_EQ(dataNeed, 4u);

    struct Expect {
        std::u16string name;
        DWORD type;
        DWORD size;
    } expected[] = {{u"DrvInstVersion", REG_BINARY, 3}, {u"Logging", REG_DWORD, 4}, {u"Empty", REG_BINARY, 0}};
    for (DWORD i = 0; i < 3; ++i) {
        WCHAR name[32];
        BYTE data[16];
        ASSERT_EQ(EnumPrinterDataW(admin_, i, name, sizeof name, &nameNeed, &type, data, sizeof data, &dataNeed), 0u);
        EXPECT_EQ(std::u16string(name), expected[i].name);
        EXPECT_EQ(nameNeed, DWORD((expected[i].name.size() + 1) * 2));
        EXPECT_EQ(type, expected[i].type);
        EXPECT_EQ(dataNeed, expected[i].size);
    }
    WCHAR name[32];
    BYTE data[16];
    EXPECT_EQ(EnumPrinterDataW(admin_, 3, name, sizeof name, &nameNeed, &type, data, sizeof data, &dataNeed),
              DWORD(ERROR_NO_MORE_ITEMS));
    EXPECT_EQ(EnumPrinterDataW(admin_, 0, name, 10, &nameNeed, &type, data, sizeof data, &dataNeed),
              DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(nameNeed, DWORD(sizeof(u"DrvInstVersion")));
    EXPECT_EQ(EnumPrinterDataW(admin_, 1, name, sizeof name, &nameNeed, &type, data, 2, &dataNeed),
              DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(dataNeed, 4u);
}

TEST_F(SpoolDataTest, KeysSeparateValuesAndThePlainCallsUsePrinterDriverData) {
    DWORD a = 1, b = 2;
    ASSERT_EQ(SetPrinterDataExW(admin_, u"PrinterDriverData", u"PluginIDCount", REG_DWORD, reinterpret_cast<BYTE*>(&a),
                                4),
              0u);
    ASSERT_EQ(
        SetPrinterDataExW(admin_, u"Other\\Sub", u"PluginIDCount", REG_DWORD, reinterpret_cast<BYTE*>(&b), 4), 0u);
    DWORD got = 0, needed = 0;
    EXPECT_EQ(Get(admin_, u"PluginIDCount", nullptr, &got, 4, &needed), 0u);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(GetPrinterDataExW(admin_, u"other\\SUB", u"pluginidcount", nullptr, reinterpret_cast<BYTE*>(&got), 4,
                                &needed),
              0u);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(GetPrinterDataExW(admin_, u"", u"PluginIDCount", nullptr, reinterpret_cast<BYTE*>(&got), 4, &needed),
              DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DeletePrinterDataExW(admin_, u"Other\\Sub", u"PluginIDCount"), 0u);
    EXPECT_EQ(DeletePrinterDataExW(admin_, u"Other\\Sub", u"PluginIDCount"), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(DeletePrinterDataW(admin_, const_cast<LPWSTR>(u"pluginIDcount")), 0u);
    EXPECT_EQ(Get(admin_, u"PluginIDCount", nullptr, &got, 4, &needed), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Get(reinterpret_cast<HANDLE>(0x77), u"PluginIDCount", nullptr, &got, 4, &needed),
              DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolDataTest, WriteCountCountsSuccessfulWritesOnly) {
    long before = plattest::PrinterDataWrites();
    DWORD v = 1;
    ASSERT_EQ(Set(admin_, u"A", REG_DWORD, &v, 4), 0u);
    ASSERT_EQ(Set(admin_, u"A", REG_DWORD, &v, 4), 0u);
    EXPECT_EQ(Set(admin_, nullptr, REG_DWORD, &v, 4), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(plattest::PrinterDataWrites(), before + 2);
}

// A test may make a printer-data write fail: the nth write answers the error given and
// stores nothing; a write refused for the handle's rights does not count.
TEST_F(SpoolDataTest, InjectedWriteFailureStoresNothing) {
    DWORD one = 1, two = 2;
    HANDLE use = nullptr;
    {
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
        std::u16string n = u"Data Printer";
        ASSERT_TRUE(OpenPrinterW(n.data(), &use, &d));
    }
    plattest::FailCall("SetPrinterDataW", ERROR_DISK_FULL, 2, false);
    EXPECT_EQ(Set(use, u"A", REG_DWORD, &one, 4), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Set(admin_, u"A", REG_DWORD, &one, 4), 0u);
    EXPECT_EQ(Set(admin_, u"B", REG_DWORD, &two, 4), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(Set(admin_, u"B", REG_DWORD, &two, 4), 0u) << "the failure was for one write";
    DWORD type = 0, needed = 0, value = 0;
    EXPECT_EQ(Get(admin_, u"A", &type, &value, 4, &needed), 0u);
    EXPECT_EQ(value, 1u);
    plattest::FailCall("SetPrinterDataExW", ERROR_DISK_FULL, 1, true);
    EXPECT_EQ(SetPrinterDataExW(admin_, u"PrinterDriverData", u"C", REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(Set(admin_, u"C", REG_DWORD, &one, 4), 0u) << "each call fails by its own name";
    plattest::ClearFailedCalls();
    EXPECT_EQ(Get(admin_, u"C", &type, &value, 4, &needed), 0u);
    ClosePrinter(use);
}

}  // namespace
