// Locale defaults, the model INI's model name and driver id, the charset of
// authentication texts and the language table.
#include <gtest/gtest.h>

#include "tests/common/settings/settings_fixture.h"

namespace {

// Runs the locale and language functions against a simulated system: tests set the locale id or
// ANSI code page in the shared plattest profile, call the function and read the result from the
// context's items and state. The profile outlives a single test, so TearDown resets it, even after
// a failed assertion. Language codes, ids and help file names are checked partly without a
// context, as plain table lookups, and partly through the printer's data and item 169.
class LocaleTest : public settingstest::ContextTest {
protected:
    void TearDown() override {
        plattest::ResetProfile();
        ContextTest::TearDown();
    }
};

// Only the first digit of the country code counts.
TEST_F(LocaleTest, LetterCountriesComeFromTheFirstDigitOfTheCountryCode) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    // Country code 55 gives first digit 5, a letter country: country 5, letter flag 1, default
    // paper 1 (DMPAPER_LETTER). Code 44 gives 4, which is none: country 0, flag 0 and paper 9
    // (DMPAPER_A4).
    const struct {
        LCID lcid;  // its country code
        WORD country, letter, paper;
    } cases[] = {
        {0x0409, 1, 1, 1},  // 1
        {0x1009, 2, 1, 1},  // 2
        {0x0416, 5, 1, 1},  // 55
        {0x0809, 0, 0, 9},  // 44
        {0x0411, 0, 0, 9},  // 81
        {0x0419, 0, 0, 9},  // 7
    };
    for (const auto& c : cases) {
        plattest::Profile().lcid = c.lcid;
        // 99 is none of the expected results, so a 0 read back proves that the item was really
        // written.
        StgSetItemValue(ctx, 172, 99);
        StgApplyLocaleDefaults(ctx);
        EXPECT_EQ(StgGetLocaleCountry(ctx), c.country) << std::hex << c.lcid;
        EXPECT_EQ(ctx->state->localeCountry, c.country) << std::hex << c.lcid;
        EXPECT_EQ(ctx->state->letterLocale, c.letter) << std::hex << c.lcid;
        EXPECT_EQ(ctx->state->localeDefaultPaper, c.paper) << std::hex << c.lcid;
        EXPECT_EQ(StgGetItemValue(ctx, 172, nullptr), c.country) << std::hex << c.lcid;
    }
    plattest::FailLocaleQueries(true);
    // A failed query gives 0, the same result as for a country without letter paper.
    EXPECT_EQ(StgGetLocaleCountry(ctx), 0);
    plattest::FailLocaleQueries(false);
}

TEST_F(LocaleTest, ModelNameAndDriverIdComeFromTheModelIni) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    std::u16string ini = CmnGetModelIniPath(ctx);
    std::u16string driver = CmnGetDriverName(ctx);
    // The path must begin with a drive: the Windows profile functions look for a bare file name in
    // the Windows directory, and the entries written below would land there.
    ASSERT_EQ(ini.substr(1, 1), u":");
    EXPECT_EQ(StgReadModelsKey(ctx), nullptr);
    StgSetItemValue(ctx, 684, 5);
    StgLoadDriverId(ctx);
    // Without a DriverID entry the item is set to 0 rather than left at 5, so an old id does not
    // survive.
    EXPECT_EQ(StgGetItemValue(ctx, 684, nullptr), 0u);

    // A name longer than 32 characters is cut to the 32 that the context keeps.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Models", driver.c_str(), u"Demo Printer 9000 with a very long model name",
                                           ini.c_str()));
    // The two entries are laid out differently: the model name is in section Models with the
    // driver name as its key, while the id is in a section named after the driver.
    ASSERT_TRUE(WritePrivateProfileStringW(driver.c_str(), u"DriverID", u"4711", ini.c_str()));
    LPCWSTR name = StgReadModelsKey(ctx);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"Demo Printer 9000 with a very lo");
    StgLoadDriverId(ctx);
    EXPECT_EQ(StgGetItemValue(ctx, 684, nullptr), 4711u);
}

TEST_F(LocaleTest, AuthenticationCharsetsFollowTheAnsiCodePage) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    const struct {
        UINT acp;
        WORD code;
    } cases[] = {{932, 1}, {1252, 2}, {1250, 3}, {1251, 5}, {949, 13}, {1258, 0}};
    for (const auto& c : cases) {
        plattest::Profile().acp = c.acp;
        EXPECT_EQ(StgGetAnsiCharsetCode(), c.code) << c.acp;
        // Both items get 77 again in each round, since the round before has overwritten them.
        StgSetItemValue(ctx, 613, 77);
        StgSetItemValue(ctx, 614, 77);
        // The last argument selects the items to set: 3 writes both 613 and 614, while 2, used
        // below, writes 614 and leaves 613 at 77.
        StgSetAuthCharsets(ctx, 3);
        EXPECT_EQ(StgGetItemValue(ctx, 613, nullptr), c.code) << c.acp;
        EXPECT_EQ(StgGetItemValue(ctx, 614, nullptr), c.code) << c.acp;
    }
    plattest::Profile().acp = 932;
    StgSetItemValue(ctx, 613, 77);
    StgSetItemValue(ctx, 614, 77);
    StgSetAuthCharsets(ctx, 2);
    EXPECT_EQ(StgGetItemValue(ctx, 613, nullptr), 77u);
    EXPECT_EQ(StgGetItemValue(ctx, 614, nullptr), 1u);
}

// Makes a null result comparable and printable; building a std::u16string from a null pointer is
// undefined.
std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : u"(null)"; }

TEST(LanguageTable, IdsCodesAndWindowsLanguages) {
    // Codes match in either case and come back in lower case. Null, empty, unknown and
    // three-letter codes all fall back to id 1, "us", so a result of 1 doesn't show that the code
    // was known.
    const struct {
        LPCWSTR code;
        WORD id;
        const char16_t* normal;
    } codes[] = {
        {u"RU", 15, u"ru"}, {u"ru", 15, u"ru"}, {u"Jp", 0, u"jp"}, {u"kr", 18, u"kr"},
        {u"xx", 1, u"us"},  {nullptr, 1, u"us"}, {u"", 1, u"us"},  {u"rus", 1, u"us"},
    };
    for (const auto& c : codes) {
        EXPECT_EQ(StgLanguageIdFromCode(c.code), c.id) << testkit::Utf8(Text(c.code));
        EXPECT_EQ(Text(StgNormalizeLanguageCode(c.code)), c.normal);
    }
    // Ids end at 18. Those outside, 19 as well as -1, get the default code, so
    // StgIsKnownLanguageId is the way to tell them apart.
    EXPECT_EQ(Text(StgLanguageCodeFromId(19)), u"us");
    EXPECT_EQ(Text(StgLanguageCodeFromId(16)), u"cs");
    EXPECT_EQ(Text(StgLanguageCodeFromId(-1)), u"us");
    EXPECT_EQ(StgIsKnownLanguageId(18), 1);
    EXPECT_EQ(StgIsKnownLanguageId(19), 0);

    const struct {
        BYTE id;
        BYTE primary;
        WORD sublanguage;
    } langs[] = {{16, 0x04, 2}, {17, 0x04, 1}, {0, 0x11, 0}, {15, 0x19, 0}, {19, 0, 0}};
    for (const auto& c : langs) {
        // Starts at 0xffff so that an expected sublanguage of 0 shows the function stored it. Ids
        // 16 and 17 share primary language 0x04, Chinese, and differ only in this value.
        WORD sub = 0xffff;
        EXPECT_EQ(StgGetLanguageLangId(c.id, &sub), c.primary) << int(c.id);
        EXPECT_EQ(sub, c.sublanguage) << int(c.id);
    }
    EXPECT_EQ(StgGetLanguageLangId(16, nullptr), 0x04);
}

// Names too short to carry a code give the default language, and nothing in front
// of the name is read.
TEST(LanguageTable, FileNamesCarryTheCodeInFrontOfTheExtension) {
    // The code is the two characters in front of the extension's dot: "HLP0001kr.dll" gives "kr"
    // and id 18. In "C:\\ab\\r.dll" the file name has only one character there, and "HLP0001kr"
    // has no extension, so both give the default.
    const struct {
        LPCWSTR name;
        WORD id;
        const char16_t* code;
    } cases[] = {
        {u"HLP0001kr.dll", 18, u"kr"},
        {u"C:\\Drivers\\HLP0001FR.HLP", 6, u"fr"},
        {u"kr.dll", 18, u"kr"},
        {u"C:\\ab\\r.dll", 1, u"us"},
        {u".dll", 1, u"us"},
        {u"HLP0001kr", 1, u"us"},
        {u"HLP0001xx.dll", 1, u"us"},
        {nullptr, 1, u"us"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StgLanguageIdFromFileName(c.name, nullptr), c.id) << testkit::Utf8(Text(c.name));
        EXPECT_EQ(Text(StgLanguageCodeFromFileName(c.name, nullptr)), c.code) << testkit::Utf8(Text(c.name));
    }
}

TEST_F(LocaleTest, ResourceLanguageComesFromTheHelpFileName) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(StgGetResourceLanguageId(ctx), 1);
    EXPECT_EQ(Text(StgGetResourceLanguageCode(ctx)), u"us");
    // The same context must follow the new file name at once, so the language can't be a value
    // remembered from the first call.
    SetText(printer_, u"HelpFileName", u"HLP0001kr.dll");
    EXPECT_EQ(StgGetResourceLanguageId(ctx), 18);
    EXPECT_EQ(Text(StgGetResourceLanguageCode(ctx)), u"kr");
    EXPECT_EQ(Text(CmnGetHelpLanguageCode(ctx)), u"kr");
}

TEST_F(LocaleTest, DisplayLanguageCodeAndDecimalComma) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    // Id 2 is "cz", with a decimal comma, and id 16 is "cs", without one; the two are easily
    // confused. The unknown id 40 behaves like "us".
    const struct {
        uint64_t id;
        const char16_t* code;
        int comma;
    } cases[] = {{0, u"jp", 0}, {1, u"us", 0}, {2, u"cz", 1}, {15, u"ru", 1}, {16, u"cs", 0}, {40, u"us", 0}};
    for (const auto& c : cases) {
        StgSetItemValue(ctx, 169, c.id);
        EXPECT_EQ(Text(StgGetItemLanguageCode(ctx)), c.code) << c.id;
        EXPECT_EQ(Text(CmnGetUiLanguageCode(ctx)), c.code) << c.id;
        EXPECT_EQ(CndIsDecimalCommaLanguage(ctx), c.comma) << c.id;
    }
}

}  // namespace
