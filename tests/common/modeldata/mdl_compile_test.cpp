// Whole compilations: the failure results, the reason kept for the caller,
// memory failures at every allocation, files and the FileVersion statement.
#include <cstring>

#include "tests/common/modeldata/mdl_test_util.h"

namespace {

using mdltest::UnitHolder;

TEST(CompileTest, SyntaxErrorFailsTheCompileAndKeepsFileLineAndStatement) {
    struct {
        const char* text;
        MdlCompileErrorCode code;
        MdlSyntaxReason syntax;
        DWORD line;
        const char* statement;
    } cases[] = {
        {"*FileVersion: 7.60\n*OpenUI A B C: PickOne\n*CloseUI\n", MDL_COMPILE_SYNTAX, MDL_SYNTAX_OPTION_WORD, 2,
         "*OpenUI A B C: PickOne"},
        {"*% c\n\n*CommandString 9: \"a\n(b)\"\n", MDL_COMPILE_SYNTAX, MDL_SYNTAX_QUOTE, 4, "*CommandString 9: \"a"},
        {"*Judge 7: (QDV_dmCopies {x})\n", MDL_COMPILE_SYNTAX, MDL_SYNTAX_BRACKET, 1, "*Judge 7: (QDV_dmCopies {x})"},
        {"*FileVersion: 7.60\r*OpenUl *QDV_qdmFuncSelectSort: Boolean\r", MDL_COMPILE_UNKNOWN_KEYWORD, MDL_SYNTAX_NONE, 2,
         "*OpenUl *QDV_qdmFuncSelectSort: Boolean"},
    };
    for (auto& c : cases) {
        MdlCompileError err;
        // The 0x55 fill makes a field that the compile leaves unwritten show up as a wrong value
        // instead of a lucky zero.
        std::memset(&err, 0x55, sizeof err);
        EXPECT_EQ(mdltest::Compile(c.text, &err, false), nullptr) << c.text;
        EXPECT_EQ(err.code, c.code) << c.text;
        EXPECT_EQ(err.syntax, c.syntax) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_STREQ(err.statement, c.statement);
        EXPECT_EQ(std::u16string(err.file), u"test.mdl");
        MdlCompileError last;
        MdlGetLastCompileError(&last);
        // The comparison covers the whole structure, padding and the bytes behind the string ends
        // included, so the kept record has to be a byte copy of the one handed out.
        EXPECT_EQ(std::memcmp(&last, &err, sizeof err), 0);
    }
    // A compile that succeeds replaces the reason kept from the failed case before it, even though
    // no error record is passed here.
    UnitHolder ok(mdltest::Compile("*FileVersion: 7.60\n"));
    ASSERT_TRUE(ok);
    MdlCompileError last;
    MdlGetLastCompileError(&last);
    EXPECT_EQ(last.code, MDL_COMPILE_OK);
}

TEST(CompileTest, LongStatementIsCutInTheRecord) {
    MdlCompileError err;
    // The brace inside the parentheses makes the statement fail. At 11 + 300 + 2 = 313 characters
    // it is longer than the record's field, which must keep the beginning and still end with a
    // zero.
    std::string text = "*Judge 1: (" + std::string(300, 'x') + "{)\n";
    EXPECT_EQ(mdltest::Compile(text, &err), nullptr);
    EXPECT_EQ(std::strlen(err.statement), sizeof err.statement - 1);
    EXPECT_EQ(std::string(err.statement, 11), "*Judge 1: (");
}

TEST(CompileTest, EmptyTextCannotBeOpened) {
    MdlCompileError err;
    EXPECT_EQ(MdlCompileModelText("", 0, u"empty.mdl", &err), nullptr);
    EXPECT_EQ(err.code, MDL_COMPILE_CANNOT_OPEN);
    EXPECT_EQ(std::u16string(err.file), u"empty.mdl");
}

TEST(CompileTest, MemoryFailureAtEveryAllocationFailsCleanly) {
    const std::string sample = mdltest::Fixture("sample.mdl");
    long before = plattest::LiveHeapBlocks();
    bool succeeded = false;
    // The failure point moves one allocation further each round until a compile gets through
    // untouched, so each allocation before that point has been made to fail. If the sample ever
    // needs more rounds than the limit of 400 allows, succeeded stays false and the test fails.
    for (int n = 1; n < 400 && !succeeded; ++n) {
        plattest::FailAllocationAfter(n);
        MdlCompileError err;
        ModelCompileUnit* u = mdltest::CompileBytes(sample, &err);
        // Switched off before the unit is freed and the results are checked, so the failure stays
        // confined to the compile.
        plattest::FailAllocationAfter(0);
        if (u) {
            succeeded = true;
            MdlFreeCompileUnit(u);
        } else {
            EXPECT_EQ(err.code, MDL_COMPILE_NO_MEMORY) << "allocation " << n << ": " << err.statement;
        }
        // Holds on both paths: a failed compile must release its partly built unit itself, a
        // successful one is freed above.
        EXPECT_EQ(plattest::LiveHeapBlocks(), before) << "allocation " << n;
    }
    EXPECT_TRUE(succeeded);
}

class CompileFileTest : public testkit::RootTest {};

TEST_F(CompileFileTest, DescriptionFileCompilesAndItsVersionIsRead) {
    // The second FileVersion statement shows that the first one found wins: 7.61 is expected, not
    // 9.
    WriteFile(u"C:\\Drivers\\demo.mdl", "*% demo\r\n*OpenUI A B C: PickOne\r\n*FileVersion: 7.61\r\n*FileVersion: 9\r\n");
    // The version reader passes over the syntax error of the second line.
    WCHAR version[15];
    // The fill leaves no terminator in the buffer, so the string below ends correctly only if the
    // reader writes one.
    std::memset(version, 0x41, sizeof version);
    EXPECT_EQ(MdlReadFileVersion(u"C:\\Drivers\\demo.mdl", version), 1);
    EXPECT_EQ(std::u16string(version), u"7.61");

    MdlCompileError err;
    // The same file yields a version but no unit, so a version that can be read does not prove
    // that the description compiles.
    EXPECT_EQ(MdlCompileModelFile(u"C:\\Drivers\\demo.mdl", &err), nullptr);
    EXPECT_EQ(err.code, MDL_COMPILE_SYNTAX);
    EXPECT_EQ(err.line, 2u);
    EXPECT_EQ(std::u16string(err.file), u"C:\\Drivers\\demo.mdl");

    WriteFile(u"C:\\Drivers\\good.mdl", "*FileVersion: 7.60\r\n*UIResDLLName: \"R.DLL\"\r\n");
    UnitHolder u(MdlCompileModelFile(u"C:\\Drivers\\good.mdl"));
    ASSERT_TRUE(u);
    EXPECT_EQ(std::u16string(u->header->uiResourceModule), u"R.DLL");
}

TEST_F(CompileFileTest, MissingOrEmptyFileGivesNoUnitAndAnEmptyVersion) {
    WriteFile(u"C:\\Drivers\\empty.mdl", "");
    WriteFile(u"C:\\Drivers\\noversion.mdl", "*CloseUI\r\n");
    for (const char16_t* path : {u"C:\\Drivers\\empty.mdl", u"C:\\Drivers\\missing.mdl"}) {
        MdlCompileError err;
        EXPECT_EQ(MdlCompileModelFile(path, &err), nullptr);
        EXPECT_EQ(err.code, MDL_COMPILE_CANNOT_OPEN);
    }
    for (const char16_t* path : {u"C:\\Drivers\\empty.mdl", u"C:\\Drivers\\missing.mdl", u"C:\\Drivers\\noversion.mdl"}) {
        // The version is emptied first, so a description without one never compares
        // as whatever the buffer held.
        WCHAR version[15] = u"7.60";
        // The result is 1 even for a missing file; only the empty string tells the caller that no
        // version was found.
        EXPECT_EQ(MdlReadFileVersion(path, version), 1);
        EXPECT_EQ(std::u16string(version), u"");
    }
}

TEST_F(CompileFileTest, TheVersionIsFoundWhereverItStands) {
    // The first block of a file is read first; a statement not found whole there
    // is looked for in the whole file.
    std::string filler;
    while (filler.size() < 5000) filler += "*% a comment line of the description\r\n";
    // The filler is 132 lines of 38 bytes, 5016 in all. Cutting it at 4090 or 4080 ends inside a
    // comment line, so the added CR LF is needed to start the statement on a line of its own. The
    // statement then takes bytes 4092 to 4109 in the third case and 4082 to 4099 in the fourth.
    // These offsets depend on the size of the first block and must move with it, or the two cases
    // no longer straddle its end.
    struct {
        const char* name;
        std::string text;
        std::u16string version;
    } cases[] = {
        {"at the top", "*FileVersion: 7.60\r\n" + filler, u"7.60"},
        {"behind the first block", filler + "*FileVersion: 7.61\r\n", u"7.61"},
        {"across the end of the first block", filler.substr(0, 4090) + "\r\n*FileVersion: 7.62\r\n", u"7.62"},
        {"cut by the end of the first block", filler.substr(0, 4080) + "\r\n*FileVersion: 7.63\r\n", u"7.63"},
        {"nowhere", filler, u""},
    };
    for (auto& c : cases) {
        WriteFile(u"C:\\Drivers\\v.mdl", c.text);
        WCHAR version[15] = u"junk";
        EXPECT_EQ(MdlReadFileVersion(u"C:\\Drivers\\v.mdl", version), 1);
        EXPECT_EQ(std::u16string(version), c.version) << c.name;
    }
}

TEST(CompileTest, NegativeFixturesFailWithTheirReason) {
    struct {
        const char* file;
        MdlCompileErrorCode code;
        DWORD line;
    } cases[] = {
        {"bad_three_words.mdl", MDL_COMPILE_SYNTAX, 3},
        {"bad_paren_in_quotes.mdl", MDL_COMPILE_SYNTAX, 2},
        {"bad_brace_in_parens.mdl", MDL_COMPILE_SYNTAX, 2},
        {"bad_unknown_keyword.mdl", MDL_COMPILE_UNKNOWN_KEYWORD, 3},
        {"bad_long_token.mdl", MDL_COMPILE_SYNTAX, 2},
    };
    for (auto& c : cases) {
        std::string bytes = mdltest::Fixture(c.file);
        // An empty text would fail with MDL_COMPILE_CANNOT_OPEN, so this tells a fixture that
        // could not be read from one that fails for the wrong reason.
        ASSERT_FALSE(bytes.empty()) << c.file;
        MdlCompileError err;
        EXPECT_EQ(mdltest::CompileBytes(bytes, &err), nullptr) << c.file;
        EXPECT_EQ(err.code, c.code) << c.file;
        EXPECT_EQ(err.line, c.line) << c.file;
    }
}

}  // namespace

namespace {

class ModelPathTest : public testkit::RootTest {};

TEST_F(ModelPathTest, PathIsTheDataFileOfThePrintersDriver) {
    const std::u16string dir = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3";
    // The files have to be in the driver directory before the driver is added. Their content is no
    // model description, and the path is still expected, so finding it does not depend on
    // compiling the file.
    for (const char16_t* f : {u"\\vdlxgr.dll", u"\\vdlxui.dll", u"\\VDLXDEMO.VDM"}) WriteFile(dir + f, "x");
    DRIVER_INFO_2W di{};
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(u"Path Test Driver");
    di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
    di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
    di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 2, reinterpret_cast<LPBYTE>(&di), 0));
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(u"Path Test");
    pi.pPortName = const_cast<LPWSTR>(u"FILE:");
    pi.pDriverName = const_cast<LPWSTR>(u"Path Test Driver");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(h, nullptr);
    // Counted after the driver and printer exist, so that only what the path lookup allocates is
    // measured.
    long before = plattest::LiveHeapBlocks();
    LPWSTR path = MdlGetModelFilePath(h);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::u16string(path), dir + u"\\VDLXDEMO.VDM");
    // The caller owns the returned path and releases it with GlobalFree; the count below then
    // shows that the lookup left nothing else allocated.
    GlobalFree(path);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before);
    ClosePrinter(h);
    EXPECT_EQ(MdlGetModelFilePath(nullptr), nullptr);
}

}  // namespace
