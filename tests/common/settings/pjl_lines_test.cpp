// "@PJL SET" lines: the grammar the conflict API accepts, the form it writes,
// the search of a base text, and the growable text.
#include <gtest/gtest.h>

#include <string>

#include "common/settings/pjl.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

struct Parsed {
    int consumed;
    std::string name, value;
};

Parsed Parse(const std::string& text) {
    char name[kPjlTokenSize] = "unset", value[kPjlTokenSize] = "unset";
    const int n = PjlParseLine(text.c_str(), name, value);
    return {n, name, value};
}

TEST(PjlLines, TheGrammarOfASetLine) {
    struct Case {
        const char* what;
        std::string text;
        int consumed;
        const char* name;
        const char* value;
    } cases[] = {
        {"plain", "@PJL SET COPIES = 2\r\n@PJL SET QTY = 3\r\n", 21, "COPIES", "2"},
        {"blanks everywhere", "   @PJL   SET   COPIES   =   2   \r\n", 35, "COPIES", "2"},
        {"tabs are blanks", "\t@PJL\tSET\tCOPIES\t=\t2\t\r\n", 23, "COPIES", "2"},
        {"no blank after @PJL or SET", "@PJLSETCOPIES = 2\r\n", 19, "COPIES", "2"},
        {"empty value", "@PJL SET JOBNAME = \r\n", 21, "JOBNAME", ""},
        {"quotes are ordinary", "@PJL SET USERCODE = \"12\"\r\n", 26, "USERCODE", "\"12\""},
        {"blanks only", "  \t ", 0, "unset", "unset"},
        {"empty", "", 0, "unset", "unset"},
        {"= touching the name", "@PJL SET COPIES= 2\r\n", -1, "unset", "unset"},
        {"lower-case @pjl", "@pjl SET COPIES = 2\r\n", -1, "unset", "unset"},
        {"lower-case set", "@PJL set COPIES = 2\r\n", -1, "unset", "unset"},
        {"LF alone", "@PJL SET COPIES = 2\n", -1, "unset", "unset"},
        {"CR alone at the end", "@PJL SET COPIES = 2\r", -1, "unset", "unset"},
        {"a value with a blank", "@PJL SET NAME = a b\r\n", -1, "unset", "unset"},
        {"another command", "@PJL ENTER LANGUAGE = X\r\n", -1, "unset", "unset"},
        {"no =", "@PJL SET COPIES 2\r\n", -1, "unset", "unset"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.consumed, c.consumed) << c.what;
        EXPECT_EQ(p.name, c.name) << c.what;
        EXPECT_EQ(p.value, c.value) << c.what;
    }
    char name[kPjlTokenSize], value[kPjlTokenSize];
    EXPECT_EQ(PjlParseLine(nullptr, name, value), 0);
}

TEST(PjlLines, TokensLongerThanTheirBuffersRefuseTheLine) {
    const std::string longest(271, 'N');
    Parsed p = Parse("@PJL SET " + longest + " = " + longest + "\r\n");
    EXPECT_GT(p.consumed, 0);
    EXPECT_EQ(p.name, longest);
    EXPECT_EQ(p.value, longest);
    p = Parse("@PJL SET " + longest + "N = 1\r\n");
    EXPECT_EQ(p.consumed, -1);
    EXPECT_EQ(p.name, "unset") << "nothing copied";
    p = Parse("@PJL SET A = " + longest + "V\r\n");
    EXPECT_EQ(p.consumed, -1);
    EXPECT_EQ(p.value, "unset");
}

TEST(PjlLines, TheWriterAndTheSearchOfABaseText) {
    PjlText text{};
    ASSERT_EQ(PjlTextStart(&text), 0);
    ASSERT_EQ(PjlWriteSetLine(&text, "NUP", "2IN1P1"), 0);
    EXPECT_EQ(std::string(text.data, size_t(text.length)), "@PJL SET NUP = 2IN1P1 \r\n");
    ASSERT_EQ(PjlWriteSetLine(&text, "COPIES", "3"), 0);
    ASSERT_EQ(PjlWriteSetLine(&text, "STAPLE", "LEFTTOP"), 0);

    char value[kPjlTokenSize] = "x";
    EXPECT_EQ(PjlFindValue(text.data, "COPIES", value), 24);
    EXPECT_STREQ(value, "3");
    EXPECT_EQ(PjlFindValue(text.data, "NUP", value), 0);
    EXPECT_STREQ(value, "2IN1P1");
    EXPECT_EQ(PjlFindValue(text.data, "DUPLEX", value), text.length) << "every line precedes the missing name";
    EXPECT_STREQ(value, "");
    const std::string broken = "@PJL SET A = 1\r\nnot a line\r\n@PJL SET B = 2\r\n";
    EXPECT_EQ(PjlFindValue(broken.c_str(), "B", value), 16) << "a line that does not parse ends the search";
    EXPECT_STREQ(value, "");
    PjlTextFree(&text);
    EXPECT_EQ(text.data, nullptr);
}

TEST(PjlLines, TheTextGrowsByWholeStepsAndKeepsItsContentsWhenMemoryRunsOut) {
    PjlText text{};
    ASSERT_EQ(PjlTextStart(&text), 0);
    EXPECT_EQ(text.capacity, 4096);
    EXPECT_EQ(text.data[4095], 0) << "zero-filled";
    const std::string chunk(1000, 'a');
    for (int i = 0; i < 4; ++i) ASSERT_EQ(PjlTextAppend(&text, chunk.c_str()), 0);
    EXPECT_EQ(text.length, 4000);
    ASSERT_EQ(PjlTextAppend(&text, chunk.c_str()), 0);
    EXPECT_EQ(text.capacity, 8192);
    EXPECT_EQ(text.data[text.length], 0) << "the NUL is written, not counted";
    ASSERT_EQ(PjlTextPut(&text, 'z'), 0);
    EXPECT_EQ(text.length, 5001);

    const std::string big(5000, 'b');
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(PjlTextAppend(&text, big.c_str()), -1);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(text.length, 5001);
    EXPECT_EQ(text.capacity, 8192);
    EXPECT_EQ(std::string(text.data, 3), "aaa");
    EXPECT_EQ(text.data[5000], 'z');
    EXPECT_EQ(PjlTextReserve(&text, -1), -1);
    PjlTextFree(&text);

    plattest::FailAllocationAfter(1);
    EXPECT_EQ(PjlTextStart(&text), -1);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(text.capacity, 0);
}

}  // namespace
