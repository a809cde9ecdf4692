// Key writes gathered into one section write: the file ends byte for byte as the
// writes one by one leave it, is written once where its section allows, and every
// other access sees the writes gathered before it.
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "tests/support/testkit.h"

namespace {

using Writes = std::vector<std::pair<std::u16string, std::u16string>>;

class IniGatherTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MakeDirs(u"C:\\_vdlx");
    }
    // The file after the writes one by one, starting from text.
    std::string OneByOne(const std::string& text, const Writes& writes) {
        WriteFile(alone_, text);
        for (auto& [key, value] : writes) CmnIniWriteString(u"P 1", key.c_str(), value.c_str(), alone_);
        return ReadFile(alone_);
    }
    // The file after the same writes gathered in a group, starting from text; the file
    // on disk stays as it was until the group closes, unless the writes are more than
    // it holds at once.
    std::string Gathered(const std::string& text, const Writes& writes) {
        WriteFile(file_, text);
        {
            CmnIniKeyWrites group(u"P 1", file_);
            for (auto& [key, value] : writes) EXPECT_TRUE(CmnIniWriteString(u"P 1", key.c_str(), value.c_str(), file_));
            if (writes.size() < 100) {
                EXPECT_EQ(ReadFile(file_), text) << "written before the group closed";
            }
        }
        return ReadFile(file_);
    }
    ino_t Inode(const char16_t* win) const {
        struct stat st{};
        EXPECT_EQ(stat(Host(win).c_str(), &st), 0);
        return st.st_ino;
    }

    const char16_t* file_ = u"C:\\_vdlx\\Durno.ini";
    const char16_t* alone_ = u"C:\\_vdlx\\Alone.ini";
};

TEST_F(IniGatherTest, GatheredWritesLeaveTheBytesTheWritesOneByOneLeave) {
    const Writes usual{{u"MergeKey", u"a"}, {u"mergesubkey", u"b"}, {u"New", u"c"}, {u"Other", u""},
                       {u"New", u"d"}, {u"Same", u"s"}};
    // More than a group holds at once, and a value longer than all it holds.
    Writes many;
    for (int i = 0; i < 300; ++i) many.emplace_back(u"K" + std::u16string(1, char16_t(u'A' + i % 26)) + u"x" +
                                                        std::u16string(size_t(i / 26 + 1), u'7'), u"v");
    many.emplace_back(u"Long", std::u16string(40000, u'x'));
    many.emplace_back(u"KAx7", u"last");
    const struct {
        const char* name;
        std::string text;
        Writes writes;
    } cases[] = {
        {"new and old keys, the section first", "[P 1]\r\nMergeKey=x\r\nSame=s\r\n\r\n[Q]\r\nk=v\r\n", usual},
        {"the section behind another, key spelled otherwise", "[Q]\r\nk=v\r\n[p 1]\r\nMERGESUBKEY=old\r\n", usual},
        {"the last section, no blank line", "[A]\r\n[P 1]\r\nkeyonly\r\n;note\r\n=x\r\n", usual},
        {"a key twice", "[P 1]\r\nNew=1\r\nNew=2\r\n[Q]\r\n", usual},
        {"nothing changes", "[P 1]\r\nNew=d\r\nSame=s\r\n", {{u"New", u"d"}, {u"Same", u"s"}}},
        {"values with blanks", "[P 1]\r\nk=v\r\n", {{u"k", u" v"}, {u"m", u"w "}, {u"k", u" v"}}},
        // Text a section write would not make again: written one by one.
        {"a blank line between entries", "[P 1]\r\na=1\r\n\r\nb=2\r\n[Q]\r\n", usual},
        {"blanks around the equals sign", "[P 1]\r\nMergeKey = x\r\n", usual},
        {"blanks in front of a line", "[P 1]\r\n  Same=s\r\n", usual},
        {"a line feed alone", "[P 1]\nSame=s\n", usual},
        {"no line end at the end", "[P 1]\r\nSame=s", usual},
        {"a byte of the code page", "[P 1]\r\nName=\xe9t\xe9\r\n", usual},
        {"the section missing", "[Q]\r\nk=v\r\n", usual},
        {"an empty file", "", usual},
        {"a value of the code page", "[P 1]\r\n", {{u"a", u"\u00e9"}, {u"b", u"1"}}},
        {"a key with blanks", "[P 1]\r\n", {{u"a", u"1"}, {u" b", u"2"}}},
        {"a single write", "[P 1]\r\na=1\r\n", {{u"b", u"2"}}},
        {"more than a group holds", "[P 1]\r\nKBx7=0\r\n\r\n", many},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Gathered(c.text, c.writes), OneByOne(c.text, c.writes));
    }
}

TEST_F(IniGatherTest, ASectionThatAllowsItIsWrittenOnce) {
    // The file is replaced by each write that changes it: one new file for the group.
    WriteFile(file_, "[P 1]\r\nA=1\r\n\r\n[Q]\r\nk=v\r\n");
    ino_t before = Inode(file_);
    {
        CmnIniKeyWrites group(u"P 1", file_);
        for (const char16_t* key : {u"B", u"C", u"D", u"A"}) CmnIniWriteString(u"P 1", key, u"2", file_);
        EXPECT_EQ(Inode(file_), before);
    }
    EXPECT_NE(Inode(file_), before);
    EXPECT_EQ(ReadFile(file_), "[P 1]\r\nA=2\r\nB=2\r\nC=2\r\nD=2\r\n\r\n[Q]\r\nk=v\r\n");
    // Writes that change nothing write nothing.
    before = Inode(file_);
    {
        CmnIniKeyWrites group(u"P 1", file_);
        CmnIniWriteString(u"P 1", u"A", u"2", file_);
        CmnIniWriteString(u"P 1", u"d", u"2", file_);
    }
    EXPECT_EQ(Inode(file_), before);
}

TEST_F(IniGatherTest, EveryOtherAccessSeesTheWritesGatheredBeforeIt) {
    WriteFile(file_, "[P 1]\r\nA=1\r\n");
    CmnIniKeyWrites group(u"P 1", file_);
    ASSERT_TRUE(CmnIniWriteString(u"P 1", u"A", u"2", file_));
    // A read through the library, under another spelling of the path.
    WCHAR out[8];
    EXPECT_EQ(CmnIniGetString(u"P 1", u"A", u"", out, 8, u"c:\\_VDLX\\durno.INI"), 1u);
    EXPECT_EQ(std::u16string(out), u"2");
    CmnIniWriteString(u"P 1", u"B", u"3", file_);
    EXPECT_EQ(CmnIniGetInt(u"P 1", u"B", 0, file_), 3u);
    // A write into another section, an image of the file, a section merged.
    CmnIniWriteString(u"P 1", u"C", u"4", file_);
    CmnIniWriteString(u"Q", u"k", u"v", file_);
    EXPECT_EQ(ReadFile(file_), "[P 1]\r\nA=2\r\nB=3\r\nC=4\r\n[Q]\r\nk=v\r\n");
    CmnIniWriteString(u"P 1", u"D", u"5", file_);
    LPSTR image = CmnLoadIniImage(file_, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image, "[P 1]\r\nA=2\r\nB=3\r\nC=4\r\nD=5\r\n[Q]\r\nk=v\r\n");
    CmnFreeIniImage(image);
    CmnIniWriteString(u"P 1", u"E", u"6", file_);
    const char keys[] = "m=1\r\n";
    ASSERT_TRUE(CmnIniFileMergeSection(nullptr, file_, u"Q", keys, DWORD(sizeof keys - 1)));
    EXPECT_EQ(ReadFile(file_), "[Q]\r\nk=v\r\nm=1\r\n[P 1]\r\nA=2\r\nB=3\r\nC=4\r\nD=5\r\nE=6\r\n");
    // Another file is read without them.
    WriteFile(alone_, "[P 1]\r\nA=9\r\n");
    CmnIniWriteString(u"P 1", u"F", u"7", file_);
    EXPECT_EQ(CmnIniGetInt(u"P 1", u"A", 0, alone_), 9u);
    EXPECT_EQ(ReadFile(file_).find("F=7"), std::string::npos);
}

TEST_F(IniGatherTest, ARewriteByAnotherWriterBeforeTheGroupClosesIsKept) {
    // Rewritten to the same size within the same clock tick: the group's section write
    // works on the file as it is then, and keeps what the other writer put there.
    plattest::ProfileTimesInWholeSeconds(true);
    WriteFile(file_, "[P 1]\r\nA=1\r\n[Q]\r\nk=v\r\n");
    {
        CmnIniKeyWrites group(u"P 1", file_);
        CmnIniWriteString(u"P 1", u"A", u"2", file_);
        WriteFile(file_, "[P 1]\r\nA=1\r\n[Q]\r\nk=w\r\n");
        CmnIniWriteString(u"P 1", u"B", u"3", file_);
    }
    plattest::ProfileTimesInWholeSeconds(false);
    EXPECT_EQ(ReadFile(file_), "[P 1]\r\nA=2\r\nB=3\r\n[Q]\r\nk=w\r\n");
}

TEST_F(IniGatherTest, GroupsDoNotNestAndOtherSectionsAreWrittenAtOnce) {
    WriteFile(file_, "[P 1]\r\n[Q]\r\n");
    CmnIniKeyWrites outer(u"P 1", file_);
    {
        CmnIniKeyWrites inner(u"Q", file_);
        CmnIniWriteString(u"Q", u"k", u"v", file_);
        EXPECT_EQ(ReadFile(file_), "[P 1]\r\n[Q]\r\nk=v\r\n");
        CmnIniWriteString(u"P 1", u"A", u"1", file_);
    }
    // The inner group's end put nothing in: the outer group's write waits.
    EXPECT_EQ(ReadFile(file_), "[P 1]\r\n[Q]\r\nk=v\r\n");
    // A key deleted is no gathered write.
    CmnIniWriteString(u"P 1", u"A", nullptr, file_);
    EXPECT_EQ(ReadFile(file_), "[P 1]\r\n[Q]\r\nk=v\r\n");
}

}  // namespace
