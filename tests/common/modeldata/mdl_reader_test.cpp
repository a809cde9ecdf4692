// The model description reader: statements, lexical rules, the value scanners
// and the bounds that keep hand-edited input from writing past a buffer.
#include <cstring>

#include "tests/common/modeldata/mdl_test_util.h"

namespace {

// result is the reader's own return code. The strings are filled for MDL_READ_OK alone, because a
// refused statement can leave parts of its words in the buffers.
struct Read {
    int result;
    std::string keyword, option1, option2, value;
};

// Every statement of a text, with the results of the reader, until the end.
std::vector<Read> ReadAll(const std::string& bytes) {
    std::vector<Read> out;
    ModelReader* r = MdlOpenReaderOnMemory(bytes.data(), DWORD(bytes.size()));
    ModelStatement* st = MdlNewStatement();
    // The bound stops the loop if the reader does not reach its end; a text of more than 1000
    // statements would be cut here silently.
    for (int guard = 0; guard < 1000; ++guard) {
        int res = MdlReadStatement(st, r);
        if (res == MDL_READ_END) break;
        Read rd{res, "", "", "", ""};
        if (res == MDL_READ_OK) {
            rd.keyword = st->keyword.text;
            rd.option1 = st->option1.text;
            rd.option2 = st->option2.text;
            rd.value.assign(st->value.text, st->value.length);
        }
        out.push_back(rd);
    }
    MdlFreeStatement(st);
    MdlCloseReader(r);
    return out;
}

// Puts content, count and order into one string to compare: "*K: a)\n*N: 1\n" becomes
// "<3>[N|||1]", where 3 is MDL_READ_SYNTAX and the bracket shows the statement that was still
// read.
std::string Describe(const std::vector<Read>& rs) {
    std::string s;
    for (const Read& r : rs) {
        if (r.result != MDL_READ_OK) {
            s += "<" + std::to_string(r.result) + ">";
            continue;
        }
        s += "[" + r.keyword + "|" + r.option1 + "|" + r.option2 + "|" + r.value + "]";
    }
    return s;
}

TEST(ModelCharClassTest, ClassesOfTheBytesTheRulesNameApart) {
    struct {
        BYTE c;
        BYTE flags;
    } cases[] = {
        {'7', MDL_CC_DIGIT | MDL_CC_KEYWORD | MDL_CC_OPTION},
        {'c', MDL_CC_HEX | MDL_CC_KEYWORD | MDL_CC_OPTION},
        {'G', MDL_CC_KEYWORD | MDL_CC_OPTION},
        {'\r', MDL_CC_LINE_END | MDL_CC_TERMINATOR},
        {'\t', MDL_CC_BLANK | MDL_CC_TERMINATOR},
        {'/', MDL_CC_KEYWORD | MDL_CC_TERMINATOR},
        {':', MDL_CC_TERMINATOR},
        {'*', MDL_CC_OPTION | MDL_CC_TERMINATOR},
        {'!', MDL_CC_OPTION},
        {'-', MDL_CC_OPTION},
        {'~', MDL_CC_OPTION},
        {'`', MDL_CC_KEYWORD | MDL_CC_OPTION},
        {'|', MDL_CC_OPTION | MDL_CC_TERMINATOR},
        {0x7f, 0},
        {0x82, 0},
        {0, 0},
    };
    // Equality also catches a surplus flag: '7' is a digit without the hex flag, '/' may stand in
    // a keyword but ends an option word, and '*' is the reverse.
    for (auto& c : cases) EXPECT_EQ(ModelCharClass[c.c], c.flags) << int(c.c);
}

// The rows fix where a statement begins and what is kept of it. A star after a blank starts
// nothing, blanks before a value go while those after it stay, and "*%" is a comment at the line
// start but plain text inside a value. Inside quotes a percent sign exempts the next byte from the
// quote and bracket checks and remains in the value.
TEST(ReaderTest, StatementFormsAndSkippedLines) {
    struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"*OpenUI *QDV_X: PickOne\r\n", "[OpenUI|*QDV_X||PickOne]"},
        {"*PageValue A B: 1 2\r\n", "[PageValue|A|B|1 2]"},
        {"*CloseUI\r\n", "[CloseUI|||]"},
        {"*CloseUI:\r\n", "[CloseUI|||]"},
        {"*K \t:\t  v  \r\n", "[K|||v  ]"},
        {"*% comment *K: x\r\n*K: 1\r\n", "[K|||1]"},
        {"skipped line\r\n *K: 1\r\n\r\n\n*K: 2\n", "[K|||2]"},
        {"*K: a *% b\r\n", "[K|||a *% b]"},
        {"*Judge 1=Name: a == b\r\n", "[Judge|1=Name||a == b]"},
        {"*K W!*=: v\r\n", "[K|W!*=||v]"},
        // Values over several lines inside quotes, braces and parentheses.
        {"*K: {\r\n\"a\"\r\n\"b\"\r\n}\r\n*N: 1\r\n", "[K|||{\r\n\"a\"\r\n\"b\"\r\n}][N|||1]"},
        {"*K: \"a\r\nb\"\n", "[K|||\"a\r\nb\"]"},
        {"*K: (a\nb)\n", "[K|||(a\nb)]"},
        {"*K: { (a) }\n", "[K|||{ (a) }]"},
        {"*K: \"%\"%(%)\"\n", "[K|||\"%\"%(%)\"]"},
        {"*K: 100%\n", "[K|||100%]"},
        // The last statement without a line end is lost.
        {"*A: 1\n*B: 2", "[A|||1]"},
        {"*A: 1\n*CloseUI", "[A|||1]"},
    };
    for (auto& c : cases) EXPECT_EQ(Describe(ReadAll(c.in)), c.want) << c.in;
}

// "*CloseUI" may end its line at once, but a blank after it makes the reader expect an option
// word. Parentheses may stand in braces; a brace in parentheses, crossed pairs or a closing byte
// without its opening one are bracket errors. In quotes an unescaped bracket fails, and a percent
// sign cannot escape a line end.
TEST(ReaderTest, SyntaxErrorsDropTheStatementAndReadingGoesOn) {
    struct {
        const char* in;
        const char* want;
        MdlSyntaxReason why;
    } cases[] = {
        {"*OpenUI A B C: PickOne\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_OPTION_WORD},
        {"*QDV_dmPaperSize IDS_PAPERSIZE_A4/: \"x\"\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_OPTION_WORD},
        {"*CloseUI \n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_OPTION_WORD},
        {"*CloseUI X\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_OPTION_WORD},
        {"* K: 1\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_KEYWORD},
        {"*CommandString 9: \"a(b)\"\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_QUOTE},
        {"*K: \"a{\"\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_QUOTE},
        {"*K: \"a%\nb\"\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_QUOTE},
        {"*Judge 7: (QDV_dmCopies {x})\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_BRACKET},
        {"*K: a)\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_BRACKET},
        {"*K: a}\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_BRACKET},
        {"*K: { ( } )\n*N: 1\n", "<3>[N|||1]", MDL_SYNTAX_BRACKET},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Describe(ReadAll(c.in)), c.want) << c.in;
        // The reason is kept in the reader, and ReadAll has closed its own, so the text is read a
        // second time.
        ModelReader* r = MdlOpenReaderOnMemory(c.in, DWORD(std::strlen(c.in)));
        ModelStatement* st = MdlNewStatement();
        EXPECT_EQ(MdlReadStatement(st, r), MDL_READ_SYNTAX);
        EXPECT_EQ(r->errorReason, c.why) << c.in;
        MdlFreeStatement(st);
        MdlCloseReader(r);
    }
}

TEST(ReaderTest, NextCallBeginsAfterTheFaultyByte) {
    // "*" and a keyword character right after the faulty byte start a statement.
    EXPECT_EQ(Describe(ReadAll("*K: a)*N: 1\n")), "<3>[N|||1]");
    EXPECT_EQ(Describe(ReadAll("*K A B C*N: 1\n")), "<3>[N|||1]");
}

TEST(ReaderTest, DbcsLeadBytesKeepTheirTrailByteUnexamined) {
    // 0x81 0x28 is one character in code page 932; in 1252 the "(" inside quotes is an error.
    const std::string text = "*K: \"\x81(\x81\"\"\n*N: 1\n";
    // Under 932 the first 0x81 takes the parenthesis and the second takes the quote after it, so
    // the last quote closes the value. The code page is set before ReadAll opens its reader.
    plattest::Profile().acp = 932;
    std::vector<Read> dbcs = ReadAll(text);
    plattest::Profile().acp = 1252;
    std::vector<Read> sbcs = ReadAll(text);
    // Reset comes before the assertions, since a failing ASSERT returns at once and would leave
    // the code page changed.
    plattest::ResetProfile();
    ASSERT_EQ(dbcs.size(), 2u);
    EXPECT_EQ(dbcs[0].result, MDL_READ_OK);
    EXPECT_EQ(dbcs[0].value, "\"\x81(\x81\"\"");
    EXPECT_EQ(Describe(sbcs), "<3>[N|||1]");
}

// A keyword or an option word ends at its first byte outside its class, for every
// byte value and wherever in the word it falls (the words are looked at 16 bytes
// at a time and the rest one by one).
TEST(ReaderTest, WordsEndAtTheFirstByteOutsideTheirClassWhereverItFalls) {
    ModelStatement* st = MdlNewStatement();
    for (int b = 0; b < 256; ++b) {
        // Counted from the start of the word, 15, 16 and 17 surround the end of the first 16-byte
        // step, 31 and 33 the second.
        for (DWORD at : {1u, 2u, 15u, 16u, 17u, 31u, 33u}) {
            for (BYTE cls : {BYTE(MDL_CC_KEYWORD), BYTE(MDL_CC_OPTION)}) {
                // The byte stands at offset at of the word; "x" follows it, then a colon.
                std::string word = std::string(at, 'k') + char(b) + "x";
                std::string text = cls == MDL_CC_KEYWORD ? "*" + word + ": v\r\n" : "*K " + word + ": v\r\n";
                ModelReader* r = MdlOpenReaderOnMemory(text.data(), DWORD(text.size()));
                // Many of these bytes make the statement a syntax error, so success is not asked
                // for; the buffers still hold the word as read up to the fault.
                EXPECT_NE(MdlReadStatement(st, r), MDL_READ_END);
                const TokenBuffer& got = cls == MDL_CC_KEYWORD ? st->keyword : st->option1;
                // A byte inside the class lets the word run on over it and the x to the colon.
                // With at = 16, '!' gives 18 for an option word and 16 for a keyword.
                const DWORD want = (ModelCharClass[b] & cls) ? at + 2 : at;
                EXPECT_EQ(got.length, want) << "byte " << b << " at " << at << (cls == MDL_CC_KEYWORD ? " keyword" : " option");
                MdlCloseReader(r);
            }
        }
    }
    MdlFreeStatement(st);
}

TEST(ReaderTest, OverLongTokensAreRefusedAndTheRestIsStillRead) {
    std::string longWord(MDL_MAX_WORD + 1, 'A');
    std::string text = "*" + longWord + ": 1\n*K " + longWord + ": 1\n*K: \"" + std::string(MDL_MAX_VALUE + 10, 'x') +
                       "\"\n*N: 1\n";
    ModelReader* r = MdlOpenReaderOnMemory(text.data(), DWORD(text.size()));
    ModelStatement* st = MdlNewStatement();
    int syntax = 0, ok = 0;
    for (;;) {
        int res = MdlReadStatement(st, r);
        if (res == MDL_READ_END) break;
        if (res == MDL_READ_SYNTAX) {
            EXPECT_EQ(r->errorReason, MDL_SYNTAX_TOO_LONG);
            ++syntax;
        }
        if (res == MDL_READ_OK) {
            ++ok;
            EXPECT_STREQ(st->keyword.text, "N");
        }
        // Nothing is ever stored past a buffer's capacity.
        for (TokenBuffer* t : {&st->keyword, &st->option1, &st->option2, &st->value})
            EXPECT_LE(t->length, t->capacity);
    }
    EXPECT_EQ(syntax, 3);
    EXPECT_EQ(ok, 1);
    MdlFreeStatement(st);
    MdlCloseReader(r);

    // The longest accepted tokens fit exactly.
    std::string fits = "*" + std::string(MDL_MAX_WORD, 'K') + ": " + std::string(MDL_MAX_VALUE, 'v') + "\n";
    std::vector<Read> rs = ReadAll(fits);
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].result, MDL_READ_OK);
    EXPECT_EQ(rs[0].value.size(), MDL_MAX_VALUE);
}

// A value one byte too long fails at its first byte that does not fit, whatever
// stands there: a syntax check of the byte itself comes first, an escaped byte
// counts, and a character of two bytes fails at its trail byte.
TEST(ReaderTest, OverLongValueFailsAtTheFirstByteThatDoesNotFit) {
    // x fills the value buffer exactly, so a byte appended to it stands at offset max. substr(1)
    // and substr(2) free places for a quote, an escape or a lead byte: a quote, max - 2 letters
    // and a percent sign fill the buffer, and the escaped byte is the one that fails.
    const DWORD max = MDL_MAX_VALUE;
    const std::string x(max, 'x');
    struct {
        UINT acp;
        std::string value;
        MdlSyntaxReason why;
        // In 932 a lead byte at max - 1 still fits and its trail byte fails at max, while a lead
        // byte at max is reported at its trail byte, max + 1. In 1252 both bytes are single
        // characters. The literals are split after \x81 because the letter a would be read as
        // another hex digit.
        DWORD at;  // from the value's first byte
    } cases[] = {
        {1252, x + "x", MDL_SYNTAX_TOO_LONG, max},
        {1252, x + ")", MDL_SYNTAX_BRACKET, max},
        {1252, "(" + x.substr(1) + ")", MDL_SYNTAX_TOO_LONG, max},
        {1252, "\"" + x.substr(1) + "%a\"", MDL_SYNTAX_TOO_LONG, max},
        {1252, "\"" + x.substr(2) + "%a\"", MDL_SYNTAX_TOO_LONG, max},
        {1252, "\"" + x.substr(2) + "%\n\"", MDL_SYNTAX_QUOTE, max},
        {932, x.substr(1) + "\x81" "a", MDL_SYNTAX_TOO_LONG, max},
        {932, x + "\x81" "a", MDL_SYNTAX_TOO_LONG, max + 1},
        {1252, x.substr(1) + "\x81" "a", MDL_SYNTAX_TOO_LONG, max},
        {1252, x + "\x81" "a", MDL_SYNTAX_TOO_LONG, max},
    };
    for (auto& c : cases) {
        plattest::Profile().acp = c.acp;
        const std::string text = "*K: " + c.value + "\n*N: 1\n";
        ModelReader* r = MdlOpenReaderOnMemory(text.data(), DWORD(text.size()));
        ModelStatement* st = MdlNewStatement();
        EXPECT_EQ(MdlReadStatement(st, r), MDL_READ_SYNTAX) << c.acp << " " << c.value.substr(max - 3);
        EXPECT_EQ(r->errorReason, c.why) << c.acp << " " << c.value.substr(max - 3);
        // The value starts at offset 4, after the star, the K, the colon and the blank.
        EXPECT_EQ(r->errorOffset, 4 + c.at) << c.acp << " " << c.value.substr(max - 3);
        // The rest of the line is passed over and the next statement read.
        EXPECT_EQ(MdlReadStatement(st, r), MDL_READ_OK);
        EXPECT_STREQ(st->keyword.text, "N");
        MdlFreeStatement(st);
        MdlCloseReader(r);
        plattest::ResetProfile();
    }
}

// The result is 0 for a byte delivered and 1 at the end, where the output byte is left untouched
// and b still holds 'b'.
TEST(ReaderTest, ReadByteAnswersOneAtTheEnd) {
    ModelReader* r = MdlOpenReaderOnMemory("ab", 2);
    BYTE b = 0;
    EXPECT_EQ(MdlReadByte(r, &b), 0);
    EXPECT_EQ(b, 'a');
    EXPECT_EQ(MdlReadByte(r, &b), 0);
    EXPECT_EQ(MdlReadByte(r, &b), 1);
    EXPECT_EQ(b, 'b');
    MdlCloseReader(r);
}

// ---- Value scanners ----

TokenBuffer Value(std::string& storage) {
    storage.push_back('\0');
    return TokenBuffer{DWORD(storage.size() - 1), DWORD(storage.size() - 1), 0, storage.data()};
}

// An empty word means that a terminator was met before a word byte, as at the opening brace; null
// means that the text was already used up. The last word reports terminator 0.
TEST(ScannerTest, NextWordDropsTheAsteriskAndConsumesItsTerminator) {
    std::string s = "  *QDV_PrintQuality: {A}B";
    TokenBuffer v = Value(s);
    char term = 'x';
    EXPECT_STREQ(MdlNextWord(&v, &term), "QDV_PrintQuality");
    EXPECT_EQ(term, ':');
    EXPECT_STREQ(MdlNextWord(&v, &term), "");
    EXPECT_EQ(term, '{');
    EXPECT_STREQ(MdlNextWord(&v, &term), "A");
    EXPECT_EQ(term, '}');
    EXPECT_STREQ(MdlNextWord(&v, &term), "B");
    EXPECT_EQ(term, 0);
    EXPECT_EQ(MdlNextWord(&v, &term), nullptr);
    EXPECT_EQ(v.pos, v.length);  // the end is never passed
}

// The byte after a number stays in the text, so the quote has to be skipped before reading on. A
// result of 0 does not tell a missing number from a real zero.
TEST(ScannerTest, NextNumberReportsTheByteAfterIt) {
    std::string s = " 12 -7\"x";
    TokenBuffer v = Value(s);
    char next = 'x';
    EXPECT_EQ(MdlNextNumber(&v, &next), 12);
    EXPECT_EQ(next, ' ');
    EXPECT_EQ(MdlNextNumber(&v, &next), -7);
    EXPECT_EQ(next, '"');
    EXPECT_EQ(v.text[v.pos], '"');  // not consumed
    EXPECT_TRUE(MdlSkipPastChar(&v, '"'));
    EXPECT_EQ(MdlNextNumber(&v, &next), 0);  // no digits
    EXPECT_EQ(next, 'x');
    EXPECT_EQ(MdlSkipPastChar(&v, '"'), nullptr);
    EXPECT_EQ(v.pos, v.length);
    EXPECT_EQ(MdlNextNumber(&v, &next), 0);
    EXPECT_EQ(next, 0);
}

// length counts the closing zero, so the four bytes ab"c give 5. consumed includes leading blanks:
// two blanks and six bytes from quote to quote give 8 in the row with a line end inside. That line
// end is dropped, while one written in hex is kept.
TEST(ScannerTest, UnquoteEscapesHexAndLineEnds) {
    struct {
        std::string in;
        std::string out;
        DWORD length;
        DWORD consumed;
        char next;
    } cases[] = {
        {"\"ab%\"c\"", "ab\"c", 5, 7, 0},
        {"\"<41 42>x\"", "ABx", 4, 10, 0},
        {"\"\" rest", "", 0, 2, ' '},
        {"no quote", "", 0, 0, 0},
        {"  \"a\r\nb\"}", "ab", 3, 8, '}'},
        {"\"%%-1<1b>\"", "%-1\x1b", 5, 10, 0},
        {"\"<0D 0A>\"", "\r\n", 3, 9, 0},
        {"\"<4x41 4>\"", "A", 2, 10, 0},   // non-pairs are skipped singly
        {"\"<41\"rest", "A", 2, 5, 'r'},   // the quote closes even in hex mode
        {"\"unclosed", "unclosed", 9, 9, 0},
        {"\"<aF>\"", "\xaf", 2, 6, 0},
    };
    for (auto& c : cases) {
        std::string buf = c.in + '\0';
        DWORD consumed = 99;
        char next = 'x';
        DWORD len = MdlUnquote(buf.data(), DWORD(c.in.size()), buf.data(), &consumed, &next);
        EXPECT_EQ(len, c.length) << c.in;
        // An empty result ends the row here; len - 1 on an unsigned 0 would wrap round to a huge
        // count.
        if (len == 0) continue;
        EXPECT_EQ(std::string(buf.data(), len - 1), c.out) << c.in;
        EXPECT_EQ(consumed, c.consumed) << c.in;
        EXPECT_EQ(next, c.next) << c.in;
    }
}

TEST(ScannerTest, QuotedTextCopiesAndEmptyTextLeavesThePosition) {
    std::string s = "\"\" \"%\"x\" \"<41>\"";
    TokenBuffer v = Value(s);
    char next = 'z';
    EXPECT_EQ(MdlNextQuotedText(&v, &next), nullptr);
    EXPECT_EQ(v.pos, 0u);
    EXPECT_EQ(v.text[0], '"');  // an empty result changes nothing
    v.pos = 2;
    char* a = MdlNextQuotedText(&v, &next);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "\"x");
    EXPECT_EQ(next, ' ');
    // The result is a separate block that the caller owns and frees, as is the wide text below.
    GlobalFree(a);
    LPWSTR w = MdlNextQuotedTextW(&v, &next);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::u16string(w), u"A");
    EXPECT_EQ(next, 0);
    GlobalFree(w);
}

// The loose rule takes the first run of digits, whatever stands around it. A minus sign before it
// counts even with a letter between, so "a-b3" gives -3.
TEST(ScannerTest, LooseNumbersDigitStringsHexDigitsAndNameTables) {
    struct {
        const char* in;
        LONG want;
    } loose[] = {{"Judge12", 12}, {"-5", -5}, {"7=Name", 7}, {"Str2", 2}, {"1 2", 1}, {"a-b3", -3}, {"", 0}};
    for (auto& c : loose) EXPECT_EQ(MdlParseNumberLoose(c.in), c.want) << c.in;

    EXPECT_EQ(MdlIsDigitString(""), 1);
    EXPECT_EQ(MdlIsDigitString("0123"), 1);
    EXPECT_EQ(MdlIsDigitString("12a"), 0);
    EXPECT_EQ(MdlIsDigitString("-1"), 0);

    EXPECT_EQ(MdlHexDigitValue('7'), 7);
    EXPECT_EQ(MdlHexDigitValue('b'), 11);
    EXPECT_EQ(MdlHexDigitValue('F'), 15);

    DWORD used = 9;
    EXPECT_EQ(MdlParseSigned("-42x", &used), -42);
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(MdlParseSigned("-x", &used), 0);
    EXPECT_EQ(used, 0u);

    const MdlNameEntry table[] = {{"One", 1}, {"Two", 2}, {nullptr, -1}};
    EXPECT_EQ(MdlLookupName(table, "Two"), 2);
    EXPECT_EQ(MdlLookupName(table, "two"), -1);  // exact, case-sensitive
    EXPECT_EQ(MdlLookupName(table, nullptr), -1);
}

// ---- Reader over files ----

class ReaderFileTest : public testkit::RootTest {};

TEST_F(ReaderFileTest, FileIsMappedAndAnEmptyOrMissingFileGivesNoReader) {
    WriteFile(u"C:\\Drivers\\m.mdl", "*FileVersion: 7.60\r\n");
    ModelReader* r = MdlOpenReader(u"C:\\Drivers\\M.MDL");
    ASSERT_NE(r, nullptr);
    ModelStatement* st = MdlNewStatement();
    EXPECT_EQ(MdlReadStatement(st, r), MDL_READ_OK);
    EXPECT_STREQ(st->value.text, "7.60");
    MdlFreeStatement(st);
    MdlCloseReader(r);

    WriteFile(u"C:\\Drivers\\empty.mdl", "");
    // A file without bytes gets no reader, so callers have to handle null for it just as for a
    // missing file or a directory.
    EXPECT_EQ(MdlOpenReader(u"C:\\Drivers\\empty.mdl"), nullptr);
    EXPECT_EQ(MdlOpenReader(u"C:\\Drivers\\missing.mdl"), nullptr);
    EXPECT_EQ(MdlOpenReader(u"C:\\Drivers"), nullptr);
}

}  // namespace
