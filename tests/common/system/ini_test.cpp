// The INI wrappers: cleaned section names, defaults and the flush after writes.
#include <string>

#include "common/modeldata/modeldata.h"
#include "tests/support/testkit.h"

namespace {

// The tests write through a wrapper and then check the file's bytes or what the reading wrappers
// give back; each creates the folder first.
class IniTest : public testkit::RootTest {
protected:
    const char16_t* file_ = u"C:\\_vdlx\\Durno.ini";
};

TEST_F(IniTest, BracketsInSectionNamesBecomeCommasOnWriteAndRead) {
    MakeDirs(u"C:\\_vdlx");
    ASSERT_TRUE(CmnIniWriteString(u"Printer [A] 1", u"Key", u"Value", file_));
    EXPECT_EQ(ReadFile(file_), "[Printer ,A, 1]\r\nKey=Value\r\n");
    WCHAR out[32];
    // The 5 is the length of Value without its terminator. Reading cleans the name too, so both
    // spellings reach the section [Printer ,A, 1].
    EXPECT_EQ(CmnIniGetString(u"Printer [A] 1", u"Key", u"none", out, 32, file_), 5u);
    EXPECT_EQ(std::u16string(out), u"Value");
    EXPECT_EQ(CmnIniGetString(u"Printer ,A, 1", u"Key", u"none", out, 32, file_), 5u);
}

TEST_F(IniTest, MissingKeysGiveTheDefaults) {
    MakeDirs(u"C:\\_vdlx");
    ASSERT_TRUE(CmnIniWriteString(u"S", u"Count", u"12", file_));
    EXPECT_EQ(CmnIniGetInt(u"S", u"Count", 7, file_), 12u);
    EXPECT_EQ(CmnIniGetInt(u"S", u"Other", 7, file_), 7u);
    EXPECT_EQ(CmnIniGetInt(u"T", u"Count", 7, file_), 7u);
    WCHAR out[8];
    EXPECT_EQ(CmnIniGetString(u"S", u"Other", u"dflt", out, 8, file_), 4u);
    EXPECT_EQ(std::u16string(out), u"dflt");
}

TEST_F(IniTest, FailedWriteIsReportedAndLeavesTheFileAsItWas) {
    MakeDirs(u"C:\\_vdlx");
    ASSERT_TRUE(CmnIniWriteString(u"S", u"k", u"old", file_));
    std::string before = ReadFile(file_);
    plattest::FailNextProfileWrite();
    EXPECT_FALSE(CmnIniWriteString(u"S", u"k", u"new", file_));
    EXPECT_EQ(ReadFile(file_), before);
}

TEST_F(IniTest, CleaningLeavesTheCallersNameAlone) {
    MakeDirs(u"C:\\_vdlx");
    // A writable array, so a wrapper that cleaned the caller's text in place would be caught;
    // CmnCleanSectionName itself does work in place and returns the pointer it got.
    WCHAR section[] = u"a[b]";
    ASSERT_TRUE(CmnIniWriteString(section, u"k", u"v", file_));
    EXPECT_EQ(std::u16string(section), u"a[b]");
    WCHAR name[] = u"[x]";
    EXPECT_EQ(CmnCleanSectionName(name), name);
    EXPECT_EQ(std::u16string(name), u",x,");
    EXPECT_EQ(CmnCleanSectionName(nullptr), nullptr);
}

TEST_F(IniTest, OverlongSectionNameIsRefusedNotCut) {
    MakeDirs(u"C:\\_vdlx");
    std::u16string longName(300, u'S');
    // This is what the 300-character name would become if cut to 260. Its value makes a cut
    // visible: a read by the long name would return cut instead of the default d.
    std::u16string cut(260, u'S');
    ASSERT_TRUE(CmnIniWriteString(cut.c_str(), u"k", u"cut", file_));
    EXPECT_FALSE(CmnIniWriteString(longName.c_str(), u"k", u"long", file_));
    WCHAR out[8];
    EXPECT_EQ(CmnIniGetString(longName.c_str(), u"k", u"d", out, 8, file_), 1u);
    EXPECT_EQ(std::u16string(out), u"d");
    EXPECT_EQ(CmnIniGetInt(longName.c_str(), u"k", 3, file_), 3u);
    // 3 is the length of cut, so the refused write has not replaced it with the 4 characters of
    // long.
    EXPECT_EQ(CmnIniGetString(cut.c_str(), u"k", u"d", out, 8, file_), 3u);
}

}  // namespace
