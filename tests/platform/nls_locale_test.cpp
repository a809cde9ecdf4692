// Locales: defaults from the machine profile, GetLocaleInfoW/A and their size protocol.
#include <cstring>

#include "tests/support/testkit.h"

namespace {

// The tests set the lcid field of the profile, and every default locale is resolved from it at the
// time of the call. Most checks go through InfoW and InfoA, while the tests of sizes and errors
// call the functions directly to see the raw counts.
class LocaleTest : public testkit::RootTest {};

// The count includes the terminator, so n - 1 is the length of the text. An empty value would come
// back as an empty string with n = 1; the marker keeps a failed call distinct from it and readable
// in a test report.
std::u16string InfoW(LCID lcid, LCTYPE type) {
    WCHAR buf[128] = {};
    int n = GetLocaleInfoW(lcid, type, buf, 128);
    return n > 0 ? std::u16string(buf, size_t(n - 1)) : u"<failed>";
}

// The same for the A form, where n counts bytes of the converted text.
std::string InfoA(LCID lcid, LCTYPE type) {
    char buf[128] = {};
    int n = GetLocaleInfoA(lcid, type, buf, 128);
    return n > 0 ? std::string(buf, size_t(n - 1)) : "<failed>";
}

TEST_F(LocaleTest, DefaultsComeFromTheProfile) {
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    // One field moves the user, system and thread defaults together.
    Profile().lcid = 0x0411;
    EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0411u);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
    EXPECT_EQ(GetThreadLocale(), 0x0411u);
    // The default constants are not locales themselves. They are first resolved to the profile's
    // 0x0411, and the value is then read from that entry.
    EXPECT_EQ(InfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE), "932");
    EXPECT_EQ(InfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME), "ja");
    EXPECT_EQ(InfoW(LOCALE_NEUTRAL, LOCALE_SISO3166CTRYNAME), u"JP");
}

TEST_F(LocaleTest, CountryCodeOfTheUserLocale) {
    // The value is a country code and not always the dialling prefix: 0x0C0C, French in Canada,
    // answers 2, though Canada shares prefix 1 with the United States.
    struct Case {
        LCID lcid;
        const char16_t* country;
    } cases[] = {{0x0409, u"1"}, {0x0C0C, u"2"}, {0x0416, u"55"}, {0x0809, u"44"}, {0x0405, u"420"},
                   {0x080A, u"52"}};
    for (auto& c : cases) {
        Profile().lcid = c.lcid;
        EXPECT_EQ(InfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY), c.country) << std::hex << c.lcid;
        // The explicit id and the constant must agree, since both lead to the same profile field.
        EXPECT_EQ(InfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), c.country) << std::hex << c.lcid;
    }
}

TEST_F(LocaleTest, StatusLanguagesHaveTheirCodePagesAndNames) {
    struct Case {
        LANGID lang;
        const char* ansi;
        const char* iso639;
        const char* iso3166;
        const char* english;
        const char* abbrev;
    } cases[] = {
        {0x0405, "1250", "cs", "CZ", "Czech", "CSY"},      {0x0406, "1252", "da", "DK", "Danish", "DAN"},
        {0x0407, "1252", "de", "DE", "German", "DEU"},     {0x0409, "1252", "en", "US", "English", "ENU"},
        {0x040A, "1252", "es", "ES", "Spanish", "ESP"},    {0x040B, "1252", "fi", "FI", "Finnish", "FIN"},
        {0x040C, "1252", "fr", "FR", "French", "FRA"},     {0x040E, "1250", "hu", "HU", "Hungarian", "HUN"},
        {0x0410, "1252", "it", "IT", "Italian", "ITA"},    {0x0411, "932", "ja", "JP", "Japanese", "JPN"},
        {0x0413, "1252", "nl", "NL", "Dutch", "NLD"},      {0x0414, "1252", "nb", "NO", "Norwegian Bokm\xE5l", "NOR"},
        {0x0415, "1250", "pl", "PL", "Polish", "PLK"},     {0x0416, "1252", "pt", "BR", "Portuguese", "PTB"},
        {0x041D, "1252", "sv", "SE", "Swedish", "SVE"},    {0x0804, "936", "zh", "CN", "Chinese", "CHS"},
        {0x0412, "949", "ko", "KR", "Korean", "KOR"},      {0x0419, "1251", "ru", "RU", "Russian", "RUS"},
        {0x0408, "1253", "el", "GR", "Greek", "ELL"},      {0x041F, "1254", "tr", "TR", "Turkish", "TRK"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.iso639);
        // A LANGID serves as an LCID here because its sort id is then 0.
        EXPECT_EQ(InfoA(c.lang, LOCALE_IDEFAULTANSICODEPAGE), c.ansi);
        EXPECT_EQ(InfoA(c.lang, LOCALE_SISO639LANGNAME), c.iso639);
        EXPECT_EQ(InfoA(c.lang, LOCALE_SISO3166CTRYNAME), c.iso3166);
        EXPECT_EQ(InfoA(c.lang, LOCALE_SENGLISHLANGUAGENAME), c.english);
        EXPECT_EQ(InfoA(c.lang, LOCALE_SABBREVLANGNAME), c.abbrev);
    }
    // The W form gives U+00E5 where the A form above gives the single byte 0xE5.
    EXPECT_EQ(InfoW(0x0414, LOCALE_SENGLANGUAGE), u"Norwegian Bokm\u00E5l");
    EXPECT_EQ(InfoW(0x0407, LOCALE_SNAME), u"de-DE");
    EXPECT_EQ(InfoW(0x0407, LOCALE_ILANGUAGE), u"0407");
    EXPECT_EQ(InfoW(0x0407, LOCALE_IDEFAULTCODEPAGE), u"850");
    EXPECT_EQ(InfoW(0x0409, LOCALE_SLANGUAGE), u"English (United States)");
    // A neutral sublanguage finds the language's default locale; the sort id is ignored.
    EXPECT_EQ(InfoW(MAKELANGID(0x07, SUBLANG_NEUTRAL), LOCALE_SISO3166CTRYNAME), u"DE");
    // ESN, not the ESP of 0x040A in the table: the default locale for neutral Spanish is a
    // different entry. Building it by simply assuming the first sublanguage would give the wrong
    // name.
    EXPECT_EQ(InfoW(MAKELANGID(0x0A, SUBLANG_NEUTRAL), LOCALE_SABBREVLANGNAME), u"ESN");
    EXPECT_EQ(InfoW(MAKELCID(0x0407, 1), LOCALE_ICOUNTRY), u"49");
}

TEST_F(LocaleTest, TwoCallSizeProtocol) {
    // W counts characters, A bytes, both with the terminator.
    EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_SENGLANGUAGE, nullptr, 0), 9);
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 4);
    WCHAR w[9];
    SetLastError(0);
    // The name has 8 letters, so 8 units lack only the room for the terminator, and that is
    // already a failure.
    EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_SENGLANGUAGE, w, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetLocaleInfoW(0x0411, LOCALE_SENGLANGUAGE, w, 9), 9);
    EXPECT_EQ(std::u16string(w), u"Japanese");
    char a[4];
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_IDEFAULTANSICODEPAGE, a, 3), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_IDEFAULTANSICODEPAGE, a, 4), 4);
    EXPECT_STREQ(a, "932");

    // Numbers: a DWORD, two units for W and four bytes for A.
    DWORD number = 0;
    EXPECT_EQ(GetLocaleInfoW(0x0405, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, nullptr, 0), 2);
    // The buffer is the DWORD itself, and its size is still given in characters: four bytes are
    // two units. As text, 1250 would need five.
    EXPECT_EQ(GetLocaleInfoW(0x0405, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                             reinterpret_cast<LPWSTR>(&number), 2), 2);
    EXPECT_EQ(number, 1250u);
    EXPECT_EQ(GetLocaleInfoA(0x0416, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&number), 4), 4);
    EXPECT_EQ(number, 55u);
}

TEST_F(LocaleTest, FailuresAndTheirErrors) {
    WCHAR w[16];
    // Each row has one fault. An unknown locale or a negative size is a bad parameter, while an
    // unknown type, or a number asked of a value that is text, counts as bad flags.
    struct Case {
        LCID lcid;
        LCTYPE type;
        int size;
        DWORD error;
    } cases[] = {
        {0x0999, LOCALE_ICOUNTRY, 16, ERROR_INVALID_PARAMETER},
        {0x0409, 0x0FFF, 16, ERROR_INVALID_FLAGS},
        {0x0409, LOCALE_SISO639LANGNAME | LOCALE_RETURN_NUMBER, 16, ERROR_INVALID_FLAGS},
        {0x0409, LOCALE_ICOUNTRY, -1, ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoW(c.lcid, c.type, w, c.size), 0) << c.type;
        EXPECT_EQ(GetLastError(), c.error) << c.type;
    }
    // A profile locale the table lacks makes the user default unknown.
    Profile().lcid = 0x0999;
    // The constant resolves to the missing 0x0999 and fails; it does not fall back to another
    // locale.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0), 0);
    // Restored first, so that the failure below can come only from the switch.
    Profile().lcid = 0x0409;

    plattest::FailLocaleQueries(true);
    char a[8];
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, a, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    plattest::FailLocaleQueries(false);
    // With the switch off the same query works again: four digits of 1252 and the terminator make
    // 5.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, a, 8), 5);
}

}  // namespace
