// LoadStringW and LoadStringA on the fixture's string tables.
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/platform/resource_fixture.h"

namespace {

class ResourceStringTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        mod_ = resfixture::Module();
        ASSERT_NE(mod_, nullptr);
    }
    HMODULE mod_ = nullptr;
};

TEST_F(ResourceStringTest, CopiesAtMostOneLessThanTheBufferAndTerminates) {
    struct Case {
        UINT id;
        int cch;
        int result;
        const char16_t* text;
    } cases[] = {
        {1, 16, 3, u"One"},
        {1, 4, 3, u"One"},
        {1, 3, 2, u"On"},
        {1, 1, 0, u""},
        {17, 16, 9, u"Seventeen"},           // second block
        {100, 64, 17, u"Say \"hi\"\n\tthen go"},
        {101, 16, 0, u""},                   // empty string
        {5, 16, 0, u""},                     // empty slot of an existing block
        {40, 16, 0, u""},                    // no block at all
    };
    for (const Case& c : cases) {
        char16_t buf[80];
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(LoadStringW(mod_, c.id, buf, c.cch), c.result) << c.id << "/" << c.cch;
        EXPECT_EQ(std::u16string(buf), c.text) << c.id << "/" << c.cch;
        EXPECT_EQ(buf[c.cch], u'#') << "wrote past the buffer";
    }
}

TEST_F(ResourceStringTest, ZeroSizeAnswersAReadOnlyPointerIntoTheResource) {
    const char16_t* text = nullptr;
    EXPECT_EQ(LoadStringW(mod_, 17, reinterpret_cast<LPWSTR>(&text), 0), 9);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 9), u"Seventeen");
    // The pointer is the resource itself, so the count stands in for a terminator.
    HRSRC block = FindResourceW(mod_, MAKEINTRESOURCEW(2), RT_STRING);
    auto* begin = static_cast<const char16_t*>(LockResource(LoadResource(mod_, block)));
    EXPECT_GE(text, begin);
    EXPECT_LT(text, begin + SizeofResource(mod_, block) / 2);
}

TEST_F(ResourceStringTest, MissingStringsAndBadArguments) {
    char16_t buf[8] = u"xxxxxxx";
    SetLastError(0);
    EXPECT_EQ(LoadStringW(mod_, 4000, buf, 8), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadStringW(mod_, 1, nullptr, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    char abuf[8];
    EXPECT_EQ(LoadStringA(mod_, 1, abuf, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ResourceStringTest, LoadsInTheUsersLanguage) {
    char16_t buf[16];
    Profile().lcid = 0x0407;
    EXPECT_EQ(LoadStringW(mod_, 2, buf, 16), 4);
    EXPECT_EQ(std::u16string(buf), u"Zwei");
    // Block 2 (strings 16-31) exists only in English: the lookup falls back to it.
    EXPECT_EQ(LoadStringW(mod_, 17, buf, 16), 9);
    EXPECT_EQ(std::u16string(buf), u"Seventeen");
}

TEST_F(ResourceStringTest, AnsiFormUsesTheSystemCodePageAndNeverSplitsACharacter) {
    Profile().lcid = 0x0411;
    Profile().acp = 932;
    char buf[32];
    // "ニ番目の文字列": 7 double-byte characters, 14 bytes in code page 932.
    EXPECT_EQ(LoadStringA(mod_, 2, buf, 32), 14);
    EXPECT_EQ(std::string(buf), "\x83\x6a\x94\xd4\x96\xda\x82\xcc\x95\xb6\x8e\x9a\x97\xf1");
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(LoadStringA(mod_, 2, buf, 6), 4);  // a fifth byte would split a character
    EXPECT_EQ(std::string(buf), "\x83\x6a\x94\xd4");
    EXPECT_EQ(buf[6], '#');

    Profile().lcid = 0x0407;
    Profile().acp = 1252;
    EXPECT_EQ(LoadStringA(mod_, 3, buf, 32), 5);
    EXPECT_EQ(std::string(buf), "Gr\xfc\xdf" "e");
}

// A module freed and loaded again (its image kept mapped and started in place) answers
// its strings as after its first load, and none while it is freed.
TEST_F(ResourceStringTest, AModuleLoadedAgainAnswersItsStringsAndNoneWhileFreed) {
    MakeDirs(u"C:\\Drivers");
    std::filesystem::copy_file(resfixture::Path(), Host(u"C:\\Drivers\\resfixture.dll"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        HMODULE h = LoadLibraryW(u"C:\\Drivers\\resfixture.dll");
        ASSERT_NE(h, nullptr) << GetLastError();
        char16_t buf[32] = {};
        EXPECT_EQ(LoadStringW(h, 17, buf, 32), 9);
        EXPECT_EQ(std::u16string(buf), u"Seventeen");
        EXPECT_TRUE(FreeLibrary(h));
        EXPECT_EQ(LoadStringW(h, 17, buf, 32), 0);
        EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(6)), nullptr);
    }
}

}  // namespace
