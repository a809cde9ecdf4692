// Registry values: the two-call size protocol, types kept with the bytes, names
// without regard to case, enumeration, and the ANSI forms in the system code page.
#include <cstring>
#include <string>

#include "tests/support/testkit.h"

namespace {

class RegistryValueTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\Zuru Ruroduv Ozerid", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key_, nullptr),
                  0);
    }
    void TearDown() override {
        RegCloseKey(key_);
        RootTest::TearDown();
    }
    LSTATUS Set(const char16_t* name, DWORD type, const void* data, DWORD size) {
        return RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size);
    }
    LSTATUS SetText(const char16_t* name, const std::u16string& text) {
        return Set(name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2));
    }
    HKEY key_ = nullptr;
};

TEST_F(RegistryValueTest, SizeProtocolAnswersTheSizeAndNeverWritesAShortBuffer) {
    ASSERT_EQ(SetText(u"Name", u"Plug-in"), 0);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 16u);

    BYTE buf[32];
    std::memset(buf, 0xAB, sizeof buf);
    size = 15;
    type = 0;
    EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(type, DWORD(REG_SZ));
    for (BYTE b : buf) ASSERT_EQ(b, 0xAB);

    size = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, nullptr, buf, &size), 0);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf)), u"Plug-in");
    EXPECT_EQ(buf[16], 0xAB);  // nothing past the value

    EXPECT_EQ(RegQueryValueExW(key_, u"Name", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key_, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key_, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryValueTest, TypesAndBytesComeBackAsStored) {
    const DWORD dword = 0x01020304;
    const uint64_t qword = 0x1122334455667788ull;
    const char16_t multi[] = u"a\0bc\0";
    const BYTE odd[] = {1, 2, 3};
    struct Case {
        const char16_t* name;
        DWORD type;
        const void* data;
        DWORD size;
    } cases[] = {
        {u"POSKA_FLG", REG_DWORD, &dword, 4},     {u"Big", REG_QWORD, &qword, 8},
        {u"List", REG_MULTI_SZ, multi, sizeof multi}, {u"Odd", REG_BINARY, odd, 3},
        {u"Empty", REG_BINARY, nullptr, 0},       {u"", REG_SZ, u"default", 16},
        {u"Typeless", REG_NONE, odd, 1},          {u"Unterminated", REG_SZ, u"abc", 6},
    };
    for (auto& c : cases) ASSERT_EQ(Set(c.name, c.type, c.data, c.size), 0);
    for (auto& c : cases) {
        BYTE buf[64] = {};
        DWORD type = 99, size = sizeof buf;
        ASSERT_EQ(RegQueryValueExW(key_, c.name, nullptr, &type, buf, &size), 0) << (c.name[0] ? 'x' : '-');
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.size);
        if (c.size) {
            EXPECT_TRUE(testkit::BytesEqual(buf, c.data, c.size));
        }
    }
    EXPECT_EQ(Set(u"Bad", REG_BINARY, nullptr, 4), ERROR_NOACCESS);
}

TEST_F(RegistryValueTest, NamesMatchWithoutCaseAndKeepFirstSpellingAndPlace) {
    DWORD one = 1, two = 2, three = 3;
    ASSERT_EQ(Set(u"NEPTO_FLG", REG_DWORD, &one, 4), 0);
    ASSERT_EQ(Set(u"Second", REG_DWORD, &two, 4), 0);
    ASSERT_EQ(Set(u"nepto_flg", REG_BINARY, &three, 4), 0);  // overwrites, keeps its place

    WCHAR name[32];
    DWORD chars = 32, type = 0, data = 0, size = 4;
    ASSERT_EQ(RegEnumValueW(key_, 0, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size), 0);
    EXPECT_EQ(std::u16string(name, chars), u"NEPTO_FLG");
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(data, 3u);
    chars = 32;
    ASSERT_EQ(RegEnumValueW(key_, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::u16string(name, chars), u"Second");
    chars = 32;
    EXPECT_EQ(RegEnumValueW(key_, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    chars = 6;  // "Second" needs 7
    EXPECT_EQ(RegEnumValueW(key_, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    chars = 32;
    size = 2;
    EXPECT_EQ(RegEnumValueW(key_, 1, name, &chars, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);

    EXPECT_EQ(RegDeleteValueW(key_, u"Nepto_Flg"), 0);
    EXPECT_EQ(RegDeleteValueW(key_, u"NEPTO_FLG"), ERROR_FILE_NOT_FOUND);
    DWORD values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &maxName, &maxData,
                               nullptr, nullptr),
              0);
    EXPECT_EQ(values, 1u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 4u);
}

// The ANSI forms as the plug-in list reads them (RegOpenKeyExA, RegQueryInfoKeyA,
// RegEnumKeyExA with 251 characters, RegQueryValueExA of text).
TEST_F(RegistryValueTest, AnsiFormsConvertThroughTheSystemCodePage) {
    HKEY plugins = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\VdlxPlugins\\Caf\u00e9", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &plugins, nullptr),
              0);
    ASSERT_EQ(RegSetValueExW(plugins, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"C:\\Caf\u00e9"), 16),
              0);
    DWORD raw = 1;
    ASSERT_EQ(RegSetValueExW(plugins, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<BYTE*>(&raw), 4), 0);
    RegCloseKey(plugins);
    std::u16string longName(251, u'x');
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"Software\\QUARN\\VdlxPlugins\\" + longName).c_str(), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              0);
    RegCloseKey(k);

    HKEY list = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\quarn\\VdlxPlugins", 0, KEY_ALL_ACCESS, &list), 0);
    DWORD subKeys = 0;
    ASSERT_EQ(RegQueryInfoKeyA(list, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              0);
    EXPECT_EQ(subKeys, 2u);
    char name[251];
    DWORD len = 251;
    ASSERT_EQ(RegEnumKeyExA(list, 0, name, &len, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name, len), "Caf\xe9");
    len = 251;
    EXPECT_EQ(RegEnumKeyExA(list, 1, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    HKEY one = nullptr;
    ASSERT_EQ(RegOpenKeyExA(list, "CAF\xe9", 0, KEY_READ, &one), 0);
    char path[252];
    DWORD type = 0, size = sizeof path;
    ASSERT_EQ(RegQueryValueExA(one, "installpath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size), 0);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(std::string(path, size), std::string("C:\\Caf\xe9", 8));
    size = 7;
    EXPECT_EQ(RegQueryValueExA(one, "InstallPath", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    DWORD flag = 0;
    size = 4;
    ASSERT_EQ(RegQueryValueExA(one, "ForceRAW", nullptr, &type, reinterpret_cast<BYTE*>(&flag), &size), 0);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(RegQueryValueExA(one, "PerPrinter", nullptr, nullptr, reinterpret_cast<BYTE*>(&flag), &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(one);
    RegCloseKey(list);
}

TEST_F(RegistryValueTest, AnsiTextFollowsTheProfileCodePage) {
    ASSERT_EQ(SetText(u"Name", u"\u65e5\u672c"), 0);  // two kanji
    struct Case {
        UINT acp;
        std::string expected;
    } cases[] = {
        {932, std::string("\x93\xfa\x96\x7b", 5)},
        {1252, std::string("??", 3)},
    };
    for (auto& c : cases) {
        Profile().acp = c.acp;
        char buf[16];
        DWORD size = sizeof buf;
        ASSERT_EQ(RegQueryValueExA(key_, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), 0);
        EXPECT_EQ(std::string(buf, size), c.expected) << c.acp;
    }
}

}  // namespace
