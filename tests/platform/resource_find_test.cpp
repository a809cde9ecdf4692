// Finding and loading resources: exact and neutral language lookup, names and
// ids, the raw string-table blocks, and the export ordinals of a module image.
#include <dlfcn.h>

#include <cstring>

#include "platform/internal.h"
#include "tests/platform/resource_fixture.h"

namespace {

class ResourceFindTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        mod_ = resfixture::Module();
        ASSERT_NE(mod_, nullptr) << dlerror();
    }
    HMODULE mod_ = nullptr;
};

// The raw block of strings 0-15 in English: 16 counted strings, missing ones empty.
TEST_F(ResourceFindTest, StringBlockHoldsSixteenCountedStrings) {
    HRSRC res = FindResourceExW(mod_, RT_STRING, MAKEINTRESOURCEW(1), 0x0409);
    ASSERT_NE(res, nullptr);
    ASSERT_EQ(SizeofResource(mod_, res), 44u);
    auto* data = static_cast<const BYTE*>(LockResource(LoadResource(mod_, res)));
    ASSERT_NE(data, nullptr);
    BYTE expected[44] = {0, 0, 3, 0, 'O', 0, 'n', 0, 'e', 0, 3, 0, 'T', 0, 'w', 0, 'o', 0};
    EXPECT_TRUE(testkit::BytesEqual(data, expected, sizeof expected));
}

TEST_F(ResourceFindTest, ExactLanguageHasNoFallback) {
    struct Case {
        WORD language;
        LCID userLcid;
        const char16_t* first;  // string 1 of the block found, or null
        DWORD error;
    } cases[] = {
        {0x0407, 0x0409, u"Eins", 0},
        {0x0411, 0x0409, u"イチ", 0},
        {0x040C, 0x0409, nullptr, ERROR_RESOURCE_LANG_NOT_FOUND},  // no French, and no English instead
        {0x0807, 0x0409, nullptr, ERROR_RESOURCE_LANG_NOT_FOUND},  // no other German either
        {LANG_USER_DEFAULT, 0x0407, u"Eins", 0},                  // the profile's language
        {LANG_USER_DEFAULT, 0x040C, nullptr, ERROR_RESOURCE_LANG_NOT_FOUND},
        {LANG_SYSTEM_DEFAULT, 0x0411, u"イチ", 0},
    };
    for (const Case& c : cases) {
        Profile().lcid = c.userLcid;
        SetLastError(0);
        HRSRC res = FindResourceExA(mod_, RT_STRING, MAKEINTRESOURCEA(1), c.language);
        SCOPED_TRACE(testing::Message() << std::hex << c.language << " as " << c.userLcid);
        if (!c.first) {
            EXPECT_EQ(res, nullptr);
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        ASSERT_NE(res, nullptr);
        auto* data = static_cast<const char16_t*>(LockResource(LoadResource(mod_, res)));
        size_t n = std::char_traits<char16_t>::length(c.first);
        ASSERT_EQ(data[1], n);  // string 1 follows the empty string 0
        EXPECT_EQ(std::u16string(data + 2, n), c.first);
    }
}

TEST_F(ResourceFindTest, NeutralLookupFollowsTheLoaderOrder) {
    struct Case {
        LCID userLcid;
        const char16_t* expected;
    } cases[] = {
        {0x0409, u"One"},
        {0x0407, u"Eins"},
        {0x0807, u"Eins"},   // same primary language
        {0x0411, u"イチ"},
        {0x040C, u"One"},    // no French and no neutral: English
    };
    for (const Case& c : cases) {
        Profile().lcid = c.userLcid;
        HRSRC viaEx = FindResourceExW(mod_, RT_STRING, MAKEINTRESOURCEW(1), 0);
        HRSRC plain = FindResourceW(mod_, MAKEINTRESOURCEW(1), RT_STRING);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(viaEx, plain);
        auto* data = static_cast<const char16_t*>(LockResource(LoadResource(mod_, plain)));
        EXPECT_EQ(std::u16string(data + 2, data[1]), c.expected) << std::hex << c.userLcid;
    }
    // A picture stored only in Japanese is found from any language.
    Profile().lcid = 0x0409;
    EXPECT_NE(FindResourceW(mod_, u"FIVE_BY_THREE", RT_BITMAP), nullptr);
}

TEST_F(ResourceFindTest, NamesIgnoreCaseAndNumbersMayBeWrittenWithHash) {
    HRSRC upper = FindResourceW(mod_, u"FIVE_BY_THREE", RT_BITMAP);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(FindResourceW(mod_, u"five_by_three", RT_BITMAP), upper);
    EXPECT_EQ(FindResourceA(mod_, "Five_By_Three", RT_BITMAP), upper);

    HRSRC byId = FindResourceExW(mod_, RT_BITMAP, MAKEINTRESOURCEW(7), 0x0409);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(FindResourceExW(mod_, RT_BITMAP, u"#7", 0x0409), byId);
    EXPECT_EQ(FindResourceExA(mod_, RT_BITMAP, "#7", 0x0409), byId);
    HRSRC german = FindResourceExW(mod_, RT_BITMAP, u"#7", 0x0407);
    ASSERT_NE(german, nullptr);
    EXPECT_NE(german, byId);
    // "#7" is an id, not the name "7".
    SetLastError(0);
    EXPECT_EQ(FindResourceW(mod_, u"#8", RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(ResourceFindTest, MissingTypeNameOrResourcesAreTold) {
    struct Case {
        HMODULE module;
        LPCWSTR type;
        LPCWSTR name;
        DWORD error;
    } cases[] = {
        {mod_, RT_DIALOG, MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {mod_, RT_STRING, MAKEINTRESOURCEW(99), ERROR_RESOURCE_NAME_NOT_FOUND},
        {mod_, RT_BITMAP, u"NOSUCH", ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, RT_STRING, MAKEINTRESOURCEW(1), ERROR_RESOURCE_DATA_NOT_FOUND},  // the test program has none
        {mod_, nullptr, MAKEINTRESOURCEW(1), ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(FindResourceExW(c.module, c.type, c.name, 0), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(ResourceFindTest, ForeignResourceHandleIsRefused) {
    HRSRC res = FindResourceW(mod_, u"ALPHA", RT_BITMAP);
    ASSERT_NE(res, nullptr);
    HRSRC forged = reinterpret_cast<HRSRC>(reinterpret_cast<BYTE*>(res) + 1);
    for (HRSRC bad : {forged, HRSRC(nullptr)}) {
        SetLastError(0);
        EXPECT_EQ(LoadResource(mod_, bad), nullptr);
        EXPECT_EQ(SizeofResource(mod_, bad), 0u);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    // A handle of the fixture is not one of the program's.
    EXPECT_EQ(LoadResource(nullptr, res), nullptr);
}

TEST_F(ResourceFindTest, ImageNamesExportOrdinalsAndHidesUnlistedExports) {
    EXPECT_EQ(plat::ExportNameForOrdinal(mod_, 7), "FixtureAnswer");
    EXPECT_EQ(plat::ExportNameForOrdinal(mod_, 3), "FixtureOther");
    EXPECT_EQ(plat::ExportNameForOrdinal(mod_, 5), "");
    EXPECT_EQ(plat::ExportNameForOrdinal(nullptr, 7), "");
    void* lib = dlopen(resfixture::Path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(dlsym(lib, "FixtureAnswer"), nullptr);
    EXPECT_EQ(dlsym(lib, "FixtureUnlisted"), nullptr);
    dlclose(lib);
}

}  // namespace
