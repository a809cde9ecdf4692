// ANSI and UTF-16 conversions in the system code page.
#include <cstring>
#include <string>

#include "common/modeldata/modeldata.h"
#include "tests/support/testkit.h"

namespace {

class TextTest : public testkit::RootTest {};

// The length counts the terminator: 15 leaves room for 14 characters, "a" to "n", and the zero.
TEST_F(TextTest, AnsiToWideKeepsLengthMinusOneCharacters) {
    WCHAR out[32];
    std::fill(std::begin(out), std::end(out), u'#');
    CmnAnsiToWide(out, "abcdefghijklmnopqrst", 15);
    EXPECT_EQ(std::u16string(out), u"abcdefghijklmn");
    CmnAnsiToWide(out, "caf\xe9", 0);  // length < 1: the whole text
    EXPECT_EQ(std::u16string(out), u"caf\u00e9");
}

TEST_F(TextTest, WideToAnsiAlwaysTerminates) {
    char out[8];
    std::memset(out, '#', sizeof out);
    CmnWideToAnsi(out, u"abcdefghij", 6);
    EXPECT_STREQ(out, "abcde");
    EXPECT_EQ(out[6], '#');  // nothing written past the length
    // The buffer still holds "abcde", so the zeros expected at 2 to 5 show that the rest of the
    // given length is cleared, not just terminated.
    CmnWideToAnsi(out, u"ab", 6);
    EXPECT_EQ(std::string(out, 6), std::string("ab\0\0\0\0", 6));
}

// Of 6 bytes one is kept for the terminator. Two characters take 4, and the fifth byte could hold
// only half of the third, so it becomes zero.
TEST_F(TextTest, WideToAnsiCutsDoubleByteTextAtAWholeCharacter) {
    Profile().acp = 932;
    char out[8];
    std::memset(out, '#', sizeof out);
    CmnWideToAnsi(out, u"\u3042\u3044\u3046", 6);  // three double-byte characters need 7 bytes
    EXPECT_EQ(std::string(out, 6), std::string("\x82\xa0\x82\xa2\0\0", 6));
}

// The returned count leaves out the terminator: room for 3 gives 2 characters and a zero.
TEST_F(TextTest, CountedAnsiNeedsNoTerminator) {
    const char bytes[4] = {'a', 'b', 'c', 'd'};
    WCHAR out[8];
    EXPECT_EQ(CmnAnsiToWideN(out, 8, bytes, 4), 4);
    EXPECT_EQ(std::u16string(out), u"abcd");
    EXPECT_EQ(CmnAnsiToWideN(out, 3, bytes, 4), 2);
    EXPECT_EQ(std::u16string(out), u"ab");
}

}  // namespace
