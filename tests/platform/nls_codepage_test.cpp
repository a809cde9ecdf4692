// Code pages: lead bytes, conversions and their size protocols, charsets.
#include <cstring>
#include <functional>

#include "platform/internal.h"
#include "platform/kernel/nls_internal.h"
#include "tests/support/testkit.h"

namespace {

// The tests share the machine profile reached through Profile(): its acp and oemcp fields decide
// what CP_ACP and CP_OEMCP mean, and a change counts from the next call on. Tests that name a page
// by number do not depend on it.
class CodePageTest : public testkit::RootTest {};

TEST_F(CodePageTest, LeadBytesFollowEachPage) {
    // The 932 rows probe the edges of its two lead ranges, 0x81 to 0x9F and 0xE0 to 0xFC. 0xA0 and
    // 0xB1 lie in the gap between them, where 0xB1 is a whole character in one byte. UTF-8 has no
    // lead bytes in this sense, although 0xE3 opens a sequence of three.
    struct Case {
        UINT cp;
        BYTE b;
        BOOL lead;
    } cases[] = {
        {932, 0x82, TRUE},  {932, 0x81, TRUE},  {932, 0x9F, TRUE},  {932, 0xA0, FALSE}, {932, 0xB1, FALSE},
        {932, 0xE0, TRUE},  {932, 0xFC, TRUE},  {932, 0xFD, FALSE}, {932, 0x41, FALSE}, {1252, 0x82, FALSE},
        {1250, 0x9F, FALSE}, {936, 0x81, TRUE}, {936, 0x80, FALSE}, {949, 0xFE, TRUE},  {950, 0xA4, TRUE},
        {CP_UTF8, 0xE3, FALSE},
    };
    for (auto& c : cases) EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " " << int(c.b);

    SetLastError(0);
    // FALSE is also the answer for an ordinary single byte, so only the last error tells an
    // unknown page apart.
    EXPECT_FALSE(IsDBCSLeadByteEx(12345, 0x82));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    EXPECT_FALSE(IsDBCSLeadByte(0x82));  // 1252 by default
    Profile().acp = 932;
    EXPECT_TRUE(IsDBCSLeadByte(0x82));
    EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, 0x82));
    EXPECT_EQ(GetACP(), 932u);
}

TEST_F(CodePageTest, ShiftJisDoubleByteIsOneUnitAndBack) {
    const char sjis[] = "\x82\xA0";  // HIRAGANA LETTER A
    WCHAR wide[4] = {};
    // With an explicit length of 2 no terminator is converted or counted, so the result is 1.
    ASSERT_EQ(MultiByteToWideChar(932, 0, sjis, 2, wide, 4), 1);
    EXPECT_EQ(wide[0], u'\u3042');
    char back[4] = {};
    ASSERT_EQ(WideCharToMultiByte(932, 0, wide, 1, back, 4, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(back, 2), std::string(sjis, 2));

    // Mixed text: ASCII, a half-width katakana (one byte) and two kanji.
    const char mixed[] = "A\xB1\x93\xFA\x96\x7B";
    ASSERT_EQ(MultiByteToWideChar(932, 0, mixed, -1, wide, 4), 0);  // 5 units with the terminator
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    WCHAR text[8] = {};
    ASSERT_EQ(MultiByteToWideChar(932, 0, mixed, -1, text, 8), 5);
    EXPECT_EQ(std::u16string(text), u"A\uFF71\u65E5\u672C");
    char again[16] = {};
    // One byte each for the letter, the katakana and the terminator and two for each kanji: 1 + 1
    // + 2 + 2 + 1 = 7.
    ASSERT_EQ(WideCharToMultiByte(932, 0, text, -1, again, 16, nullptr, nullptr), 7);
    EXPECT_STREQ(again, mixed);
}

// A character that several byte sequences of a double-byte page give goes back to the
// sequence the page itself writes for it, which need not be the first in byte order.
TEST_F(CodePageTest, ACharacterOfSeveralSequencesGoesBackToThePagesOwn) {
    // No simple rule on byte order passes all the rows. Taking the lowest sequence would give
    // 0xEEEF for U+2170 and 0xA2CC for U+5341, and taking the highest would give 0x8790 for
    // U+2252. The reverse mapping therefore has to know the preferred sequence of each such
    // character.
    const struct {
        UINT cp;
        char16_t unit;
        const char* bytes;
    } cases[] = {
        {932, u'\u2170', "\xFA\x40"},  // small roman numeral one, also 0xEEEF
        {932, u'\u2252', "\x81\xE0"},  // approximately equal, also 0x8790
        {950, u'\u5341', "\xA4\x51"},  // also 0xA2CC
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp);
        char out[4] = {};
        // Starts as TRUE so that the check below proves the call wrote FALSE, not merely that it
        // left the flag alone.
        BOOL used = TRUE;
        ASSERT_EQ(WideCharToMultiByte(c.cp, 0, &c.unit, 1, out, 4, nullptr, &used), 2);
        EXPECT_EQ(std::string(out, 2), std::string(c.bytes));
        EXPECT_FALSE(used);
    }
}

TEST_F(CodePageTest, SizeProtocolNeverCutsSilently) {
    struct Case {
        UINT cp;
        const char* bytes;
        std::u16string text;
    } cases[] = {
        {1252, "caf\xE9", u"caf\u00E9"},
        {932, "\x82\xA0\x82\xA2", u"\u3042\u3044"},
        {CP_UTF8, "\xE2\x82\xAC" "1", u"\u20AC" u"1"},
        {1250, "\xB9", u"\u0105"},
        {1251, "\xC4\xE0", u"\u0414\u0430"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.cp);
        // Both counts include the terminator because the calls pass -1. For the 932 row that is 2
        // + 1 = 3 units and 4 + 1 = 5 bytes; for the UTF-8 row the euro sign takes three bytes and
        // the digit one, so 3 units and 5 bytes.
        int units = int(c.text.size()) + 1;
        int bytes = int(strlen(c.bytes)) + 1;
        // Size 0 answers the size needed, terminator included for -1.
        EXPECT_EQ(MultiByteToWideChar(c.cp, 0, c.bytes, -1, nullptr, 0), units);
        EXPECT_EQ(WideCharToMultiByte(c.cp, 0, c.text.c_str(), -1, nullptr, 0, nullptr, nullptr), bytes);
        // One short fails with 122 and no count.
        std::vector<WCHAR> w(size_t(units), u'#');
        SetLastError(0);
        // One unit less still holds all of the text and lacks room for the terminator only. A
        // conversion that dropped the terminator and reported success would leave the caller with
        // an unterminated string.
        EXPECT_EQ(MultiByteToWideChar(c.cp, 0, c.bytes, -1, w.data(), units - 1), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        std::vector<char> b(size_t(bytes), '#');
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(c.cp, 0, c.text.c_str(), -1, b.data(), bytes - 1, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        // Exactly enough works; an explicit length counts no terminator.
        ASSERT_EQ(MultiByteToWideChar(c.cp, 0, c.bytes, -1, w.data(), units), units);
        EXPECT_EQ(std::u16string(w.data()), c.text);
        ASSERT_EQ(WideCharToMultiByte(c.cp, 0, c.text.c_str(), -1, b.data(), bytes, nullptr, nullptr), bytes);
        EXPECT_STREQ(b.data(), c.bytes);
        // bytes - 1 leaves the terminator out of the input, so it is missing from the count as
        // well.
        EXPECT_EQ(MultiByteToWideChar(c.cp, 0, c.bytes, bytes - 1, nullptr, 0), units - 1);
    }
}

TEST_F(CodePageTest, BadArgumentsAndFlags) {
    WCHAR w[8];
    char b[8];
    BOOL used = FALSE;
    // Each row spoils one thing and keeps the other arguments valid, so the error can be put down
    // to what the row names. The calls are lambdas so that they run inside the loop, after the
    // last error is cleared; they capture the buffers by reference.
    struct Case {
        const char* what;
        std::function<int()> call;
        DWORD error;
    } cases[] = {
        {"length 0", [&] { return MultiByteToWideChar(1252, 0, "a", 0, w, 8); }, ERROR_INVALID_PARAMETER},
        {"no input", [&] { return MultiByteToWideChar(1252, 0, nullptr, 1, w, 8); }, ERROR_INVALID_PARAMETER},
        {"length -2", [&] { return MultiByteToWideChar(1252, 0, "a", -2, w, 8); }, ERROR_INVALID_PARAMETER},
        {"no output", [&] { return MultiByteToWideChar(1252, 0, "a", 1, nullptr, 8); }, ERROR_INVALID_PARAMETER},
        {"unknown page", [&] { return MultiByteToWideChar(4711, 0, "a", 1, w, 8); }, ERROR_INVALID_PARAMETER},
        {"UTF-8 flags", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 8); },
         ERROR_INVALID_FLAGS},
        {"both forms", [&] { return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, w, 8); },
         ERROR_INVALID_FLAGS},
        {"wide length 0", [&] { return WideCharToMultiByte(1252, 0, u"a", 0, b, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 only flag",
         [&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, b, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {"UTF-8 best fit",
         [&] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, b, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {"UTF-8 default", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, b, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 used flag", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, b, 8, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST_F(CodePageTest, InvalidInputIsReplacedOrRefused) {
    // The count of replacements shows where decoding starts again. 0xC3 is replaced alone and the
    // 0x28 after it is read anew as a parenthesis. 0xA0 cannot follow 0xED, so each of those three
    // bytes is replaced by itself, while F0 9F 98 is a proper start of a sequence and is replaced
    // once as a whole. Page 932 uses its own default, U+30FB, instead of U+FFFD.
    struct Case {
        UINT cp;
        std::string bytes;
        std::u16string replaced;
    } cases[] = {
        {CP_UTF8, "\xC3\x28", u"\uFFFD("},              // bad continuation
        {CP_UTF8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {CP_UTF8, "\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong
        {CP_UTF8, "\xF0\x9F\x98", u"\uFFFD"},            // cut short
        {932, "\x82", u"\u30FB"},                        // lead byte at the end
        {932, "\x82\x20", u"\u30FB "},                   // trail out of range starts anew
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        WCHAR w[8] = {};
        int n = MultiByteToWideChar(c.cp, 0, c.bytes.data(), int(c.bytes.size()), w, 8);
        // The length is explicit, so the output has no terminator and the string is built from the
        // count. A result of 0 gives an empty string and a plain mismatch.
        EXPECT_EQ(std::u16string(w, size_t(n > 0 ? n : 0)), c.replaced);
        SetLastError(0);
        // The same bytes and the same room, but with the flag one bad sequence fails the whole
        // call.
        EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes.data(), int(c.bytes.size()), w, 8), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    }
    // 1252's unassigned bytes are the C1 controls of the same value, both ways.
    WCHAR w[2];
    ASSERT_EQ(MultiByteToWideChar(1252, MB_ERR_INVALID_CHARS, "\x81", 1, w, 2), 1);
    EXPECT_EQ(w[0], u'\u0081');
    char b[2];
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\u0081", 1, b, 2, nullptr, nullptr), 1);
    EXPECT_EQ(b[0], '\x81');
}

TEST_F(CodePageTest, UnmappableCharactersTakeTheDefault) {
    char b[16] = {};
    BOOL used = FALSE;
    // The hiragana letter has no place in 1252 and becomes one question mark: three characters and
    // the terminator make 4.
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"a\u3042b", -1, b, 16, nullptr, &used), 4);
    EXPECT_STREQ(b, "a?b");
    EXPECT_TRUE(used);
    // Set to TRUE first, to show that a conversion without loss resets the flag.
    used = TRUE;
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"ab", -1, b, 16, nullptr, &used), 3);
    EXPECT_FALSE(used);
    // The sizing call reports it too, and the caller's default character is used.
    used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u3042", 1, nullptr, 0, "*", &used), 1);
    EXPECT_TRUE(used);
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\u3042", 1, b, 16, "*", nullptr), 1);
    EXPECT_EQ(b[0], '*');
    // A surrogate pair is one character, one default.
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\U0001F600", 2, b, 16, nullptr, nullptr), 1);
    // With a null default character the page's own question mark is used, no longer the star of
    // the call before.
    EXPECT_EQ(b[0], '?');
}

TEST_F(CodePageTest, Utf8CarriesSurrogatePairs) {
    const std::u16string smile = u"\U0001F600";
    char b[8] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, smile.data(), 2, b, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(b, 4), "\xF0\x9F\x98\x80");
    WCHAR w[4] = {};
    // The strict flag proves that the four bytes written above are well formed, and they come back
    // as the two units of the pair.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, b, 4, w, 4), 2);
    EXPECT_EQ(std::u16string(w, 2), smile);
    // A lone surrogate becomes U+FFFD, or fails when asked to.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\xD800", 1, b, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(b, 3), "\xEF\xBF\xBD");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, b, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(CodePageTest, AnsiPageFollowsTheProfile) {
    WCHAR w[2] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xB9", 1, w, 2), 1);
    EXPECT_EQ(w[0], u'\u00B9');
    // The same byte changes its meaning with the profile: 0xB9 is U+00B9 under 1252 and U+0105
    // under 1250.
    Profile().acp = 1250;
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xB9", 1, w, 2), 1);
    EXPECT_EQ(w[0], u'\u0105');
    // The OEM page is a setting of its own. 0x82 is U+00E9 in 437, whatever the ANSI page is at
    // that moment.
    Profile().oemcp = 437;
    ASSERT_EQ(MultiByteToWideChar(CP_OEMCP, 0, "\x82", 1, w, 2), 1);
    EXPECT_EQ(w[0], u'\u00E9');
    EXPECT_EQ(GetOEMCP(), 437u);

    Profile().acp = 932;
    EXPECT_EQ(plat::AnsiToWide(CP_ACP, "\x82\xA0x"), u"\u3042x");
    bool used = false;
    // Page 932 has the hiragana letter but not U+00E9, so only the second character is replaced,
    // and that alone sets the flag.
    EXPECT_EQ(plat::WideToAnsi(CP_ACP, u"\u3042\u00E9", &used), "\x82\xA0?");
    EXPECT_TRUE(used);
}

TEST_F(CodePageTest, RtlFormsCountBytesAndCutAtCharacters) {
    Profile().acp = 932;
    const char sjis[] = "\x82\xA0\x82\xA2";  // two characters, four bytes
    WCHAR w[4] = {};
    // These calls return a status and report their result through got, in bytes on both sides. The
    // starting 99 shows that it is really written.
    ULONG got = 99;
    // Five bytes are the four of the text and the terminator, which become three units, or 6
    // bytes.
    EXPECT_EQ(RtlMultiByteToUnicodeN(w, sizeof w, &got, sjis, 5), STATUS_SUCCESS);
    EXPECT_EQ(got, 6u);  // terminator included, as passed
    EXPECT_EQ(std::u16string(w), u"\u3042\u3044");
    // Three bytes hold one whole unit, and the odd byte is not used. A cut output still returns
    // STATUS_SUCCESS, so a caller can notice it only from got.
    EXPECT_EQ(RtlMultiByteToUnicodeN(w, 3, &got, sjis, 4), STATUS_SUCCESS);  // room for one unit
    EXPECT_EQ(got, 2u);

    char b[8] = {};
    // The input length is in bytes too: 4 * 2 / 2 = 4, the two units without their terminator.
    EXPECT_EQ(RtlUnicodeToMultiByteN(b, sizeof b, &got, u"\u3042\u3044", 4 * sizeof(WCHAR) / 2), STATUS_SUCCESS);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(b, 4), std::string(sjis, 4));
    // Cleared so that b[2] can show below that no half character was written.
    memset(b, 0, sizeof b);
    EXPECT_EQ(RtlUnicodeToMultiByteN(b, 3, &got, u"\u3042\u3044", 4), STATUS_SUCCESS);
    EXPECT_EQ(got, 2u);  // the second character does not fit whole
    EXPECT_EQ(b[2], 0);
    // Page 932 has no U+00E9, and this form has no flag to report the replacement.
    EXPECT_EQ(RtlUnicodeToMultiByteN(b, sizeof b, &got, u"a\u00E9", 4), STATUS_SUCCESS);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(std::string(b, 2), "a?");
}

TEST_F(CodePageTest, CharsetsOfCodePages) {
    struct Case {
        UINT cp;
        UINT charset;
    } cases[] = {{1252, 0},   {932, 128},  {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162}, {1257, 186}, {936, 134},
                 {950, 136},  {949, 129},  {1255, 177}, {1256, 178}, {874, 222},  {1361, 130}, {1258, 163}};
    for (auto& c : cases) {
        CHARSETINFO csi{};
        // For TCI_SRCCODEPAGE and TCI_SRCCHARSET the number itself travels in the pointer argument
        // and is not an address. Only TCI_SRCFONTSIG, further down, passes a pointer to real data.
        ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(ULONG_PTR(c.cp)), &csi, TCI_SRCCODEPAGE)) << c.cp;
        EXPECT_EQ(csi.ciCharset, c.charset) << c.cp;
        EXPECT_EQ(csi.ciACP, c.cp);
        CHARSETINFO back{};
        // The way back must reach the same page, so the table may not give one charset to two of
        // these pages.
        ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(ULONG_PTR(c.charset)), &back, TCI_SRCCHARSET));
        EXPECT_EQ(back.ciACP, c.cp);
        EXPECT_EQ(back.fs.fsCsb[0], csi.fs.fsCsb[0]);
    }
    CHARSETINFO csi{};
    // Valid code pages, but an OEM page and UTF-8 have no charset, so the lookup fails for both.
    EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(ULONG_PTR(437)), &csi, TCI_SRCCODEPAGE));
    EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(ULONG_PTR(65001)), &csi, TCI_SRCCODEPAGE));
    DWORD sig[2] = {0x00020000 | 0x00040000, 0};  // Japanese and Chinese: the lower bit decides
    ASSERT_TRUE(TranslateCharsetInfo(sig, &csi, TCI_SRCFONTSIG));
    EXPECT_EQ(csi.ciACP, 932u);
}

}  // namespace
