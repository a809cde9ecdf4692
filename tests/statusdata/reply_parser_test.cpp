// PJL replies parsed into numbered pairs.
#include <string>
#include <vector>

#include "statusdata/reply_internal.h"
#include "tests/support/testkit.h"

namespace {

// Runs the reply parser over literal replies and checks the result code, the pairs of code and
// value, and the position where it stopped. Parse gives the parser a private copy of the text and
// collects everything in Parsed, including the changed text, because the value of some pairs is an
// offset into it. The last two tests call the parser directly, since they need a buffer of exact
// size or a start position other than 0.
struct Parsed {
    // As the cases below show, 0 is a reply read to its form feed, 1 data that ends too early, 2 a
    // value that cannot be read, 3 no reply found and 4 too few slots.
    int result;
    std::vector<std::pair<DWORD, DWORD>> pairs;
    size_t stop;
    std::string text;  // after parsing (item carriage returns become zeros)
};

// The text is taken by value because the parser writes into it.
Parsed Parse(std::string text, DWORD slots = 150) {
    // One pair more than the parser is told about serves as a guard: it must still hold 0xDEAD
    // afterwards.
    std::vector<nol::ReplyPair> pairs(slots + 1, nol::ReplyPair{0xDEAD, 0xDEAD});
    DWORD count = 0;
    size_t stop = 0;
    Parsed p;
    p.result = nol::ParseReply(text.data(), 0, text.size(), pairs.data(), slots, &count, &stop);
    for (DWORD i = 0; i < count; ++i) p.pairs.emplace_back(pairs[i].code, pairs[i].value);
    EXPECT_EQ(pairs[slots].code, 0xDEADu) << "wrote beyond the slots";
    p.stop = stop;
    p.text = text;
    return p;
}

using Pairs = std::vector<std::pair<DWORD, DWORD>>;

TEST(ReplyParser, TraySizeInquiry) {
    Parsed p = Parse("@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f");
    EXPECT_EQ(p.result, 0);
    // Known words come back as numbers: 0x10000 is the size line of tray 1 and 9 is A4SRT.
    EXPECT_EQ(p.pairs, (Pairs{{0x10000, 9}}));
    EXPECT_EQ(p.stop, p.text.size());
}

TEST(ReplyParser, ConfigurationListAndMemory) {
    std::string text = "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAYMANUAL\r\nMEMORY=65536\r\n\f";
    Parsed p = Parse(text);
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.pairs.size(), 4u);
    // A list gives a pair with its announced count first, then one pair per item whose code is
    // 0x1000 higher (0x50002, 0x51002).
    EXPECT_EQ(p.pairs[0], (std::pair<DWORD, DWORD>{0x50002, 2}));
    EXPECT_EQ(p.pairs[1].first, 0x51002u);
    EXPECT_EQ(p.pairs[2].first, 0x51002u);
    // The value of an item is an offset into the text. It reads as a C string because the carriage
    // return behind the item has become a zero.
    EXPECT_EQ(std::string(p.text.c_str() + p.pairs[1].second), "INTRAY1");
    EXPECT_EQ(std::string(p.text.c_str() + p.pairs[2].second), "INTRAYMANUAL");
    // The parser passes the memory figure on unscaled.
    EXPECT_EQ(p.pairs[3], (std::pair<DWORD, DWORD>{0x50000, 65536}));
}

TEST(ReplyParser, OutputBinPushesAndPops) {
    Parsed p = Parse("@PJL INFO OUTBINSTATUS\r\nUPPER=FULL\r\nMANUAL=READY\r\n\f");
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.pairs, (Pairs{{0x80000, 2}, {0x8000B, 0}}));
}

// Pairs stored before a fault are kept: 64MB gives result 2 but still leaves the 64. JPOSTD and
// JPOST check that a name is matched whole and not by a shorter one it begins with. An unknown
// list is skipped with its items, and the MEMORY line after it is still read.
TEST(ReplyParser, ResultsAndValues) {
    struct Case {
        const char* text;
        int result;
        Pairs pairs;
    } cases[] = {
        {"@PJL FOO BAR\r\nanything\r\n\f", 0, {}},  // unknown root word: skipped to the form feed
        {"   ", 3, {}},
        {"", 3, {}},
        {"@PJL INFO CONFIG\r\n\f", 0, {}},
        {"@PJL INQUIRE INTRAY1SIZE\r\n\f", 2, {}},
        {"@PJL INFO CONFIG\r\nMEMORY=64MB\r\n\f", 2, {{0x50000, 64}}},
        {"@PJL INQUIRE INTRAY2SIZE\r\nJPOSTD\r\n\f", 0, {{0x10001, 70}}},
        {"@PJL INQUIRE INTRAY2SIZE\r\nJPOST\r\n\f", 0, {{0x10001, 34}}},
        {"@PJL INQUIRE INTRAY1MEDIA\r\nPLAIN\r\n\f", 0, {{0x1000B, 1}}},
        {"@PJL INQUIRE SLIPSHEETPRINTTRAY\r\nLCT\r\n\f", 0, {{0x10018, 11}}},
        {"@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n", 1, {{0x10000, 9}}},  // no form feed
        {"@PJL INFO CONFIG\r\nMEMORY=4294967295\r\n\f", 0, {{0x50000, 0xFFFFFFFFu}}},
        {"@PJL INFO CONFIG\r\nMEMORY=4294967296\r\n\f", 2, {}},  // overflow refused
        {"@PJL INFO CONFIG\r\nMEMORY=12", 1, {}},
        {"@PJL INFO CONFIG\r\nDUPLEX [1 ENUMERATED]\r\n\tINSTALLED\r\n\f", 0, {{0x50003, 0}}},
        {"@PJL INFO CONFIG\r\nUNKNOWN [2 ENUMERATED]\r\n\tA\r\n\tB\r\nMEMORY=1\r\n\f", 0, {{0x50000, 1}}},
        {"@PJL INFO CONFIG\r\r\nMEMORY=1\r\n\f", 0, {}},  // "CONFIG\r\n" is not there
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.text);
        EXPECT_EQ(p.result, c.result) << c.text;
        EXPECT_EQ(p.pairs, c.pairs) << c.text;
    }
}

// A pattern search that fails part-way tries the failing byte again as the start of
// the pattern: a second "@" before "PJL" or a second CR before the LF still lets the
// reply be found and the line end where it is.
TEST(ReplyParser, PatternSearchRestartsOnTheByteThatBrokeIt) {
    // With "@PJ@" the match breaks at its fourth byte, restarts there, breaks again at the real
    // "@" and restarts once more, which finds the reply.
    for (const char* prefix : {"", "x", "@", "@@", "@P@", "@PJ@"}) {
        Parsed p = Parse(std::string(prefix) + "@PJL INFO CONFIG\r\nMEMORY=1\r\n\f");
        EXPECT_EQ(p.result, 0) << prefix;
        EXPECT_EQ(p.pairs, (Pairs{{0x50000, 1}})) << prefix;
    }
    // The list count's line ends "\r\r\n": the line ends at its own CR LF, so the
    // first item line is read as the first item.
    Parsed p = Parse("@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\r\n\tINTRAY1\r\n\tINTRAY2\r\n\f");
    EXPECT_EQ(p.result, 0);
    // The count and both items; a line end found one line too late would swallow INTRAY1.
    ASSERT_EQ(p.pairs.size(), 3u);
    EXPECT_EQ(std::string(p.text.c_str() + p.pairs[1].second), "INTRAY1");
    EXPECT_EQ(std::string(p.text.c_str() + p.pairs[2].second), "INTRAY2");
}

TEST(ReplyParser, TooManyItemsFillTheSlots) {
    std::string text = "@PJL INFO CONFIG\r\nIN TRAYS [200 ENUMERATED]\r\n";
    for (int i = 0; i < 200; ++i) text += "\tINTRAY1\r\n";
    text += "\f";
    Parsed p = Parse(text);
    // The list needs 1 + 200 pairs. The count and the first 149 items fill the 150 slots, and the
    // next item ends the parse with 4.
    EXPECT_EQ(p.result, 4);
    EXPECT_EQ(p.pairs.size(), 150u);
}

TEST(ReplyParser, VdlxTextValues) {
    Parsed p = Parse("@PJL INFO VDLX\r\nMEMORYUSAGE=USER\r\nOTHER=\"a\"\r\n\f");
    EXPECT_EQ(p.result, 0);
    ASSERT_EQ(p.pairs.size(), 2u);
    EXPECT_EQ(p.pairs[0].first, 0x90000u);
    // The value is an offset again, but only the four characters are compared, so the test does
    // not depend on a zero behind them.
    EXPECT_EQ(p.text.substr(p.pairs[0].second, 4), "USER");
    EXPECT_EQ(p.pairs[1].first, 0x90002u);
}

TEST(ReplyParser, StopsAtTheGivenEnd) {
    // The data ends inside the reply: nothing beyond it is read.
    std::string text = "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f";
    // Every cut lacks at least the closing form feed, so no prefix may count as a complete reply.
    for (size_t cut = 0; cut < text.size(); ++cut) {
        std::string data = text.substr(0, cut);
        // A vector of exactly the cut length has no spare terminator behind it, so a read past the
        // end leaves the data and can be caught by a memory checker.
        std::vector<char> exact(data.begin(), data.end());
        nol::ReplyPair pairs[4];
        DWORD count = 0;
        size_t stop = 0;
        int result = nol::ParseReply(exact.data(), 0, exact.size(), pairs, 4, &count, &stop);
        EXPECT_NE(result, 0) << cut;
        EXPECT_LE(stop, cut);
    }
}

TEST(ReplyParser, ConsecutiveReplies) {
    std::string text = "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f@PJL INQUIRE INTRAY1QUANT\r\n3/5\r\n\f";
    nol::ReplyPair pairs[4];
    DWORD count = 0;
    size_t stop = 0;
    ASSERT_EQ(nol::ParseReply(text.data(), 0, text.size(), pairs, 4, &count, &stop), 0);
    // The first call stops just behind its form feed, and that position is the start of the
    // second.
    ASSERT_EQ(nol::ParseReply(text.data(), stop, text.size(), pairs, 4, &count, &stop), 0);
    // The count starts anew with each call and the pairs are overwritten from slot 0, so the first
    // reply's pair is gone by now.
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(pairs[0].code, 0x10006u);
    // The fill level 3/5 becomes a percentage: 3 * 100 / 5 = 60.
    EXPECT_EQ(pairs[0].value, 60u);
    EXPECT_EQ(stop, text.size());
}

}  // namespace
