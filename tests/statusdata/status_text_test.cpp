// Localised status texts: string loading in the language's code page, the text
// maps and the composition of status texts, run against the string tables of the
// built library.
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "statusdata/status_text_internal.h"
#include "tests/statusdata/nol_module.h"
#include "tests/statusdata/status_records.h"

namespace {

// A LANGID has the primary language in its low ten bits and the sublanguage above them: 0x0409 is
// primary 0x09 with sublanguage 1.
constexpr LANGID kEnglish = 0x0409;
constexpr LANGID kGerman = 0x0407;
constexpr LANGID kJapanese = 0x0411;
constexpr LANGID kCzech = 0x0405;

// Text in a code page, as the library must hand it out.
std::string Ansi(UINT codePage, const std::u16string& text) {
    // WideCharToMultiByte treats a length of 0 as an error, so an empty text is answered without
    // calling it.
    if (text.empty()) return "";
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The gap between the two ranges matters: 0xA0 to 0xDF are no lead bytes, and the half-width
// katakana there take one byte each. The parameter is a BYTE because a plain char may be negative
// and would fail both comparisons.
bool IsLead932(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The byte lengths at which a code page 932 text may end: its character boundaries.
std::vector<size_t> Boundaries932(const std::string& text) {
    // Position 0 is a boundary as well, so that a cut with no room for the first character has an
    // answer. "x\x83g" gives 0, 1 and 3. The text must be whole itself, since a lead byte at its
    // very end would give a boundary past the end.
    std::vector<size_t> at{0};
    for (size_t i = 0; i < text.size();) {
        i += IsLead932(BYTE(text[i])) ? 2 : 1;
        at.push_back(i);
    }
    return at;
}

// The longest prefix ending on a character boundary within `bytes`.
std::string WholePrefix(const std::string& text, size_t bytes) {
    // The boundaries come in rising order, so the last one that fits is the longest. With
    // boundaries 0, 2 and 4, a limit of 3 gives 2.
    size_t best = 0;
    for (size_t b : Boundaries932(text))
        if (b <= bytes) best = b;
    return text.substr(0, best);
}

// The internal text functions run in the test program, pointed at the string
// tables of the loaded library.
class StatusTextTest : public noltest::NolModuleTest {
protected:
    // The base has to run first because it provides module_. English is the starting language, and
    // tests that need another set it themselves.
    void SetUp() override {
        NolModuleTest::SetUp();
        nol::SetModuleHandle(module_);
        nol::SetModuleLanguage(kEnglish);
    }
    // The module handle, the language and the failing locale queries are global state of the test
    // program, not members of the fixture, and would otherwise carry over into the next test.
    void TearDown() override {
        // One test ends with locale queries still failing and relies on this line, and a test that
        // stops at an ASSERT may do the same.
        plattest::FailLocaleQueries(false);
        nol::SetModuleHandle(nullptr);
        nol::SetModuleLanguage(LANG_USER_DEFAULT);
        NolModuleTest::TearDown();
    }
    // The buffer has one byte more than the function is told about, so its address is valid even
    // for size 0.
    static std::string Load(UINT id, DWORD* error, size_t size = 1024) {
        std::vector<char> buf(size + 1, '#');
        *error = nol::LoadText(id, buf.data(), size);
        // The search covers only the bytes the function was given, so a zero written behind them
        // does not count. For size 0 both sides are false.
        EXPECT_EQ(std::memchr(buf.data(), 0, size) != nullptr, size != 0) << "not terminated within its size";
        return std::string(buf.data(), size ? std::strlen(buf.data()) : 0);
    }
    // The status text of the engine statuses added to the records (records_ by default).
    std::string Compose(DWORD functionType, DWORD kind, DWORD* error, size_t size = 1024,
                        noltest::StatusRecords* records = nullptr) {
        // Statuses in records_ add up over a test, so a test that runs unrelated cases passes its
        // own records instead.
        if (!records) records = &records_;
        PrnInfoEx work{};
        // Composition works on one merged record, not on the tree, so the general record and the
        // function's record are first brought together in work.
        DWORD merged = nol::MergeStatusTree(functionType, records->Tree(functionType), &work);
        EXPECT_EQ(merged, 0u);
        std::vector<char> buf(size, '#');
        *error = nol::ComposeStatusText(functionType, &work, kind, buf.data(), size);
        // The size must be at least 1 here, because a zero is expected within it and the text is
        // then read up to that zero.
        EXPECT_NE(std::memchr(buf.data(), 0, size), nullptr) << "not terminated within its size";
        return std::string(buf.data());
    }
    noltest::StatusRecords records_;
};

TEST(CountedStringTest, AMalformedBlockIsNotFoundAndNeverReadPastItsEnd) {
    // Strings 0 "ab", 1 "", 2 "c"; the block then ends.
    const BYTE block[] = {2, 0, 'a', 0, 'b', 0, 0, 0, 1, 0, 'c', 0};
    struct Case {
        size_t size;
        UINT index;
        bool found;
        size_t length;
        size_t offset;
    } cases[] = {
        {sizeof block, 0, true, 2, 2},
        {sizeof block, 1, true, 0, 8},
        {sizeof block, 2, true, 1, 10},
        {sizeof block, 3, false, 0, 0},      // past the last string
        {sizeof block - 1, 2, false, 0, 0},  // the last string's text runs past the end
        {9, 2, false, 0, 0},                 // half a length word
        {5, 0, false, 0, 0},                 // a length larger than what is left
        {0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        const BYTE* text = nullptr;
        // No case has a length of 99, so a found string whose length was not written would be
        // noticed.
        size_t length = 99;
        EXPECT_EQ(nol::FindCountedString(block, c.size, c.index, &text, &length), c.found)
            << c.size << " " << c.index;
        if (c.found) {
            EXPECT_EQ(length, c.length);
            EXPECT_EQ(text, block + c.offset);
        }
    }
    // A length word of 0xFFFF does not wrap the bounds check.
    const BYTE huge[] = {0xFF, 0xFF, 'x', 0};
    const BYTE* text = nullptr;
    size_t length = 0;
    // Index 1 forces a step over string 0, which claims 131070 bytes of text in a block of 4. With
    // its length word that makes 131072, which is 0 in 16 bits, so the sum has to be made in a
    // wider type.
    EXPECT_FALSE(nol::FindCountedString(huge, sizeof huge, 1, &text, &length));
}

TEST_F(StatusTextTest, TextsComeInTheLanguagesCodePage) {
    struct Case {
        LANGID language;
        UINT id;
        std::string text;
    } cases[] = {
        {kEnglish, 800, "No Response from Machine"},
        {kEnglish, 462, "The following paper source tray(s) is empty: \n"},
        {kEnglish, 401, ""},   // empty in English
        {kEnglish, 1714, ""},  // an option without an English name
        {kGerman, 800, "Keine Antwort vom Ger\xe4t"},
        {kGerman, 462, "Folgende Papierf\xe4" "cher sind leer: \n"},
        {kCzech, 800, "Za\xf8\xedzen\xed neodpov\xed" "d\xe1"},  // code page 1250
        {kJapanese, 401, Ansi(932, u"印刷できます。")},
        {kJapanese, 411, "\x81\x41"},  // the ideographic comma
    };
    for (const Case& c : cases) {
        nol::SetModuleLanguage(c.language);
        DWORD error = 77;
        EXPECT_EQ(Load(c.id, &error), c.text) << std::hex << c.language << std::dec << " " << c.id;
        EXPECT_EQ(error, 0u);
    }
    // This checks the expected value itself: seven characters of two bytes each. A failed
    // conversion in the helper would give an empty string instead.
    EXPECT_EQ(Ansi(932, u"印刷できます。").size(), 14u);
}

TEST_F(StatusTextTest, ATextLongerThanTheBufferEndsOnAWholeCharacter) {
    nol::SetModuleLanguage(kJapanese);
    DWORD error = 77;
    const std::string full = Load(462, &error);
    ASSERT_EQ(error, 0u);
    ASSERT_EQ(full, Ansi(932, u"次の給紙トレイの用紙がなくなりました：\n"));
    // One byte of each size belongs to the terminator. Size 4 leaves 3 bytes, which hold one
    // double-byte character, so it gives the same text as size 3. The last size is the first to
    // hold the full text.
    for (size_t size = 1; size <= full.size() + 1; ++size) {
        EXPECT_EQ(Load(462, &error, size), WholePrefix(full, size - 1)) << size;
        // A shortened text is no error at this level, so a caller cannot learn from the answer
        // that something was cut.
        EXPECT_EQ(error, 0u);
    }
    nol::SetModuleLanguage(kEnglish);
    EXPECT_EQ(Load(100, &error, 5), "Tray");
    EXPECT_EQ(Load(100, &error, 1), "");
    EXPECT_EQ(error, 0u);
}

TEST_F(StatusTextTest, MissingTablesAndUnreadableCodePagesAreReported) {
    DWORD error = 0;
    // A block the tables do not have.
    EXPECT_EQ(Load(3000, &error), "");
    EXPECT_EQ(error, NOL_ERROR_NOT_FOUND);
    // The language must match exactly: there is no Russian table and no falling back.
    nol::SetModuleLanguage(0x0419);
    EXPECT_EQ(Load(800, &error), "");
    EXPECT_EQ(error, NOL_ERROR_NOT_FOUND);
    // A language the system does not know has no code page.
    nol::SetModuleLanguage(0x0477);
    // The table is missing here too, yet the language error is reported, so a failure to find the
    // code page takes precedence.
    EXPECT_EQ(Load(800, &error), "");
    EXPECT_EQ(error, NOL_ERROR_LANGUAGE);
    nol::SetModuleLanguage(kGerman);
    plattest::FailLocaleQueries(true);
    // German has its table, so the failed locale query is the sole reason for this error.
    EXPECT_EQ(Load(800, &error), "");
    EXPECT_EQ(error, NOL_ERROR_LANGUAGE);
    // The queries must work again before the next check, so that the tables are the one thing
    // missing there.
    plattest::FailLocaleQueries(false);
    // Without the library's tables nothing is found.
    nol::SetModuleHandle(nullptr);
    EXPECT_EQ(Load(800, &error), "");
    EXPECT_EQ(error, NOL_ERROR_NOT_FOUND);
}

TEST_F(StatusTextTest, TheUsersLanguageStandsInUntilALanguageIsChosen) {
    // This takes back the English set by SetUp; with that in place the user's language would not
    // be consulted.
    nol::SetModuleLanguage(LANG_USER_DEFAULT);
    struct Case {
        LCID user;
        LANGID used;
    } cases[] = {
        {0x0407, kGerman}, {0x0411, kJapanese}, {0x0405, kCzech},
        {0x0419, kEnglish},  // Russian: not one of the library's languages
        {0x0809, kEnglish},  // British English: only US English is
    };
    for (const Case& c : cases) {
        Profile().lcid = c.user;
        // For 0x0809 the answer has to be 0x0409 and not the user's own value: the primary
        // language is the same but the sublanguage is 2, and loading needs an exact match.
        EXPECT_EQ(nol::TextLanguage(), c.used) << std::hex << c.user;
    }
    Profile().lcid = 0x0407;
    DWORD error = 77;
    EXPECT_EQ(Load(800, &error), "Keine Antwort vom Ger\xe4t");
    Profile().lcid = 0x0419;
    // The same Russian found nothing when it was set as the module's language. English stands in
    // only for a user's language, not for one that was chosen.
    EXPECT_EQ(Load(800, &error), "No Response from Machine");
    EXPECT_EQ(error, 0u);
    // A chosen language wins over the user's.
    nol::SetModuleLanguage(kJapanese);
    EXPECT_EQ(nol::TextLanguage(), kJapanese);
}

TEST_F(StatusTextTest, EveryRowOfEveryMapLoadsInEveryLanguage) {
    // The row counts are fixed here, so adding a row to a map or removing one means changing its
    // number as well. They also catch an end row that comes too early.
    struct Map {
        DWORD key, kind;
        size_t rows;
    } maps[] = {
        {nol::kStatusTextKey, 1, 135}, {nol::kStatusTextKey, 2, 135}, {nol::kDetailTextKey, 2, 7},
        {nol::kItemNameKey, 2, 23},
    };
    for (const nol::LanguageRow& language : nol::kLanguages) {
        nol::SetModuleLanguage(MAKELANGID(language.primary, language.sublanguage));
        for (const Map& m : maps) {
            const nol::TextMapRow* map = nol::FindTextMap(m.key, m.kind);
            // The walk below reads through this pointer, so a missing map has to end the test
            // here.
            ASSERT_NE(map, nullptr);
            size_t rows = 0;
            // A map has no stored length; a row with code -1 ends it. The text is then looked up
            // by code, as a caller would do it, and not taken from the row in hand.
            for (const nol::TextMapRow* row = map; row->code != -1; ++row, ++rows) {
                char buf[1024];
                EXPECT_EQ(nol::TextByCode(map, row->code, buf, sizeof buf), 0u)
                    << language.code << " " << row->code;
            }
            EXPECT_EQ(rows, m.rows);
        }
    }
    // The short and long maps list the same codes in the same order.
    const nol::TextMapRow* s = nol::FindTextMap(nol::kStatusTextKey, 1);
    const nol::TextMapRow* l = nol::FindTextMap(nol::kStatusTextKey, 2);
    for (; s->code != -1; ++s, ++l) EXPECT_EQ(s->code, l->code);
    // The loop stops at the end of the short map, so this is what shows that the long one ends at
    // the same place.
    EXPECT_EQ(l->code, -1);
}

TEST_F(StatusTextTest, TextByCodeNeedsAMapARowAndRoom) {
    const nol::TextMapRow* shortTexts = nol::FindTextMap(nol::kStatusTextKey, 1);
    // An item name may exist and be empty: code 2000 succeeds with "", while code 106 has no row
    // and fails with the same "". A missing map is passed on as null and answered like a missing
    // row.
    struct Case {
        const nol::TextMapRow* map;
        LONG code;
        size_t size;
        DWORD error;
        std::string text;
    } cases[] = {
        {shortTexts, -254, 64, 0, "No Response from Machine"},
        {shortTexts, 1042001, 64, 0, "Paper Misfeed"},
        {nol::FindTextMap(nol::kItemNameKey, 2), 6, 64, 0, "Tray 3 (LCT)"},
        {nol::FindTextMap(nol::kItemNameKey, 2), 2000, 64, 0, ""},
        {shortTexts, 12345, 64, NOL_ERROR_NOT_FOUND, ""},
        {shortTexts, -1, 64, NOL_ERROR_NOT_FOUND, ""},  // the end row is no row
        {nol::FindTextMap(nol::kItemNameKey, 2), 106, 64, NOL_ERROR_NOT_FOUND, ""},
        {nol::FindTextMap(nol::kStatusTextKey, 3), -254, 64, NOL_ERROR_NOT_FOUND, ""},
        {nol::FindTextMap(nol::kDetailTextKey, 1), 10001, 64, NOL_ERROR_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        char buf[64];
        // The '#' bytes show that a failure writes an empty string as well, rather than leaving
        // the buffer alone.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(nol::TextByCode(c.map, c.code, buf, c.size), c.error) << c.code;
        EXPECT_EQ(std::string(buf), c.text) << c.code;
    }
    char untouched = '#';
    // The map and the row exist, but with size 0 not even a terminator fits, so nothing may be
    // written.
    EXPECT_EQ(nol::TextByCode(shortTexts, -254, &untouched, 0), NOL_ERROR_NOT_FOUND);
    EXPECT_EQ(untouched, '#');
    // A loading error comes with an empty buffer.
    plattest::FailLocaleQueries(true);
    char buf[64] = "old";
    EXPECT_EQ(nol::TextByCode(shortTexts, -254, buf, sizeof buf), NOL_ERROR_LANGUAGE);
    EXPECT_STREQ(buf, "");
}

TEST(AppendTextTest, OnlyWholeCharactersAreAppendedAndTheBufferStaysTerminated) {
    // The room is the size less the bytes used and the terminator: "ab" in 5 bytes leaves 2, so
    // "cd" is added and the answer is false. In code page 932, "a" in 5 bytes leaves 3, enough for
    // one pair but not two. A lead byte without a trail byte is dropped and still answers true,
    // because the answer is about room.
    struct Case {
        UINT codePage;
        const char* start;
        size_t size;
        std::string text;
        size_t length;
        const char* result;
        bool whole;
    } cases[] = {
        {1252, "ab", 8, "cde", 3, "abcde", true},
        {1252, "ab", 5, "cde", 3, "abcd", false},
        {1252, "ab", 3, "cde", 3, "ab", false},
        {1252, "ab", 8, "cde", 2, "abcd", true},        // the length bounds the text
        {1252, "ab", 8, std::string("c\0d", 3), 3, "abc", true},  // so does its zero
        {932, "a", 5, "\x83g\x83\x8c", 4, "a\x83g", false},       // no room for the second trail byte
        {932, "a", 6, "\x83g\x83\x8c", 4, "a\x83g\x83\x8c", true},
        {932, "", 8, "x\x83", 2, "x", true},                     // a lead byte without its trail byte
        {932, "", 8, std::string("x\x83\0", 3), 3, "x", true},
        {1252, "", 1, "x", 1, "", false},
    };
    for (const Case& c : cases) {
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        std::strcpy(buf, c.start);
        size_t used = std::strlen(c.start);
        EXPECT_EQ(nol::AppendText(buf, c.size, &used, c.text.data(), c.length, c.codePage), c.whole) << c.result;
        EXPECT_STREQ(buf, c.result);
        // The count of used bytes leaves out the terminator, so the next append can start on it.
        EXPECT_EQ(used, std::strlen(c.result));
    }
}

TEST_F(StatusTextTest, ComposedTextsFollowTheFirstRankedStatus) {
    constexpr DWORD kPrinter = NOL_FUNC_PRINTER;
    constexpr DWORD kDetail = NOL_FUNC_PRINTER | NOL_FUNC_DETAIL;
    // Ranking follows neither the order of arrival nor the number: 10023 wins over 10001 although
    // it came second, and the trays added as 13500, 13200, 13000 are listed as 13200, 13500,
    // 13000. The item names come from every status in the tray group, not just the first.
    struct Case {
        const char* what;
        std::vector<DWORD> statuses;
        // The detail flag changes the long text, and falls back to the usual one where no detailed
        // text exists. The short text stays as it is, except for a ready device, whose text is
        // empty.
        DWORD functionType;
        DWORD kind;
        // An unknown status is an error, but having no status to rank is a success with an empty
        // text.
        DWORD error;
        std::string text;
    } cases[] = {
        {"no response, short", {DWORD(-254)}, kPrinter, 1, 0, "No Response from Machine"},
        {"ready, long", {10001}, kPrinter, 2, 0, ""},
        {"ready, short", {10001}, kPrinter, 1, 0, "Operational: Ready"},
        {"ready with the detail flag", {10001}, kDetail, 1, 0, ""},
        {"printing outranks ready", {10001, 10023}, kPrinter, 2, 0, "Printing..."},
        {"empty trays, long", {13200, 13300}, kPrinter, 2, 0,
         "The following paper source tray(s) is empty: \nTray 1,Tray 2"},
        {"empty trays, short", {13200, 13300}, kPrinter, 1, 0, "Operational"},
        {"ranked by sub-value", {13500, 13200, 13000}, kPrinter, 2, 0,
         "The following paper source tray(s) is empty: \nTray 1,Tray 4,Tray 3 (LCT)"},
        {"stapler, long", {40440}, kPrinter, 2, 0, "The Stapler is almost empty. \nPrepare new staples."},
        {"stapler, detailed", {40440}, kDetail, 2, 0,
         "The Stapler is almost empty. \nOpen the indicated cover and add staples."},
        {"toners, detailed", {10072, 10073}, kDetail, 2, 0,
         "The following toner is almost empty: \nKeep a spare toner cartridge handy.\nBlack,Cyan"},
        {"no detailed text: the long one", {13200}, kDetail, 2, 0,
         "The following paper source tray(s) is empty: \nTray 1"},
        {"detail flag, short", {40440}, kDetail, 1, 0, "Operational"},
        {"text kind by its low byte", {DWORD(-254)}, kPrinter, 0x301, 0, "No Response from Machine"},
        {"kind 0", {DWORD(-254)}, kPrinter, 0, NOL_ERROR_NOT_FOUND, ""},
        {"kind 3", {DWORD(-254)}, kPrinter, 3, NOL_ERROR_NOT_FOUND, ""},
        {"service call with its code", {40801}, kPrinter, 2, 0,
         "Turn the main switch off, then on. \nIf this error occurs again, please call your service "
         "center.SC542, occurred"},
        {"service call, short", {40801}, kPrinter, 1, 0, "Command Transmission Error"},
        {"fifth mailbox full", {30356}, kPrinter, 2, NOL_ERROR_NOT_FOUND, ""},
        {"fifth mailbox full, short", {30356}, kPrinter, 1, 0, "Operational"},
        {"unknown status", {99999}, kPrinter, 2, NOL_ERROR_NOT_FOUND, ""},
        {"no statuses", {}, kPrinter, 2, 0, ""},
        {"a function without a priority table", {40801}, NOL_FUNC_PRINTER | 0x10000, 2, 0, ""},
    };
    for (const Case& c : cases) {
        // Each case needs records of its own, since statuses left from an earlier case could
        // outrank the one being tested.
        noltest::StatusRecords records;
        for (DWORD s : c.statuses) records.AddStatus(s, s == 40801 ? "service call, SC542, occurred" : "");
        DWORD error = 77;
        EXPECT_EQ(Compose(c.functionType, c.kind, &error, 1024, &records), c.text) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST_F(StatusTextTest, CompositionRefusesBadTypesAndOldRecords) {
    records_.AddStatus(DWORD(-254));
    PrnInfoEx work{};
    ASSERT_EQ(nol::MergeStatusTree(NOL_FUNC_PRINTER, records_.Tree(NOL_FUNC_PRINTER), &work), 0u);
    // The old contents show that even a refused function type empties the buffer.
    char buf[64] = "old";
    EXPECT_EQ(nol::ComposeStatusText(0x10, &work, 1, buf, sizeof buf), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_STREQ(buf, "");
    // The device as a whole has no priority table: an empty text.
    EXPECT_EQ(nol::ComposeStatusText(NOL_FUNC_DEVICE, &work, 1, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    // The version is changed after the merge, on the merged record itself, so it is the check in
    // the composition that refuses it.
    work.version = NOL_PRNINFOEX_VERSION - 1;
    EXPECT_EQ(nol::ComposeStatusText(NOL_FUNC_PRINTER, &work, 1, buf, sizeof buf), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(StatusTextTest, JapaneseListsAreCutOnlyBetweenCharacters) {
    nol::SetModuleLanguage(kJapanese);
    // Ten ranked toners: the longest list the text asks for.
    for (DWORD s : {10072, 10073, 10074, 10075, 10072, 10073, 10074, 10075, 10072, 10073}) records_.AddStatus(s);
    DWORD error = 77;
    const std::string full = Compose(NOL_FUNC_PRINTER, 2, &error);
    ASSERT_EQ(error, 0u);
    // Repeated statuses are not folded together: the ten were added in mixed order and come out
    // grouped by rank as three, three, two and two names.
    const std::string names = Ansi(932, u"ブラック、ブラック、ブラック、シアン、シアン、シアン、マゼンタ、マゼンタ、イエロー、イエロー");
    ASSERT_EQ(full, Ansi(932, u"次のトナーが残りわずかです：\n") + names);
    // The cuts fall in the sentence, in names and in separators. The ideographic comma is
    // \x81\x41, so a cut inside it would leave a lead byte right before the terminator.
    for (size_t size = 1; size <= full.size() + 1; ++size) {
        EXPECT_EQ(Compose(NOL_FUNC_PRINTER, 2, &error, size), WholePrefix(full, size - 1)) << size;
        EXPECT_EQ(error, 0u);
    }
}

TEST_F(StatusTextTest, TheServiceCallTextIsBoundedByTheBuffer) {
    // The longest service-call text an entry carries (255 bytes after "SC").
    const std::string call = "SC" + std::string(253, '9');
    // The "x " in front shows that the call text is searched for "SC" and need not begin with it.
    records_.AddStatus(40800, ("x " + call).c_str());
    DWORD error = 77;
    const std::string full = Compose(NOL_FUNC_PRINTER, 2, &error);
    ASSERT_EQ(error, 0u);
    EXPECT_EQ(full, "A malfunction has occurred. \nPlease call your service center.\n" + call);
    std::string cut = Compose(NOL_FUNC_PRINTER, 2, &error, 100);
    EXPECT_EQ(error, 0u);
    // Of the 99 bytes left beside the terminator, the sentence with its line breaks takes 62 and
    // "SC" takes 2, so the cut falls after 35 of the 253 nines.
    EXPECT_EQ(cut, full.substr(0, 99));
}

}  // namespace
