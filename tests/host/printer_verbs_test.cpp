// The vdlx program's driver, printer and demo verbs, run as a user would:
// each run is its own process on the test's system root.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

// Checks the exit status, output and error text of vdlx command lines, and the state they leave on
// the root. Runs go through Vdlx or hosttest::Run with root_, and what one run installs or adds is
// there for the next, so the order of the calls inside a test matters. Tests that add printers
// install a driver first, by InstallDriver, a driver install run or the demo verb. Some tests then
// look at the same root from the test process itself, through the spooler functions or the files,
// to confirm what the program reported.
class PrinterVerbsTest : public testkit::RootTest {
protected:
    // An entry in env changes the conditions of this one run only; later calls start again from
    // the empty default.
    hosttest::Result Vdlx(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        return hosttest::Run(root_, args, env);
    }
    // An ASSERT needs a function that returns void, and a failure here leaves only this helper:
    // the calling test is marked failed but goes on to its next line.
    void InstallDriver() {
        auto r = Vdlx({"driver", "install"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
};

TEST_F(PrinterVerbsTest, EveryVerbAnswersHelp) {
    // The first element spells out its type because the loop deduces the element type of the list
    // from it; the bare inner braces of the other rows give nothing to deduce from.
    for (std::vector<std::string> args : {std::vector<std::string>{"driver", "--help"},
                                          {"driver", "install", "--help"},
                                          {"printer", "--help"},
                                          {"printer", "add", "--help"},
                                          {"printer", "show", "-h"},
                                          {"demo", "--help"}}) {
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << args[0];
        // Only the verb group is compared, so "printer add --help" passes with any text that holds
        // "usage: vdlx printer".
        EXPECT_TRUE(Contains(r.out, "usage: vdlx " + args[0])) << r.out;
        EXPECT_EQ(r.err, "");
    }
    auto r = Vdlx({"--help"});
    EXPECT_TRUE(Contains(r.out, "printer")) << r.out;
    EXPECT_TRUE(Contains(r.out, "driver")) << r.out;
}

TEST_F(PrinterVerbsTest, MistakesGiveOneLineAndAFailingStatus) {
    // With the demo driver in place, a refused add in the table cannot be put down to there being
    // no driver at all.
    InstallDriver();
    // Exit status 2 for a mistake in the command line, 1 for what could not be done.
    const std::vector<std::pair<std::vector<std::string>, int>> mistakes = {
        {{"printer"}, 2},
        {{"printer", "frob"}, 2},
        {{"printer", "add"}, 2},
        {{"printer", "add", "X", "--data", "NoEquals"}, 2},
        {{"printer", "add", "X", "--data", "V=dword:notanumber"}, 2},
        {{"printer", "add", "X", "--data", "V=hex:abc"}, 2},
        {{"printer", "add", "X", "--driver"}, 2},
        {{"printer", "show"}, 2},
        {{"driver"}, 2},
        {{"driver", "install", "--colour"}, 2},
        {{"demo", "extra"}, 2},
        // Names with control characters: an escape, a tab, a C1 control in UTF-8.
        {{"printer", "add", "Red\x1b[31mName"}, 2},
        {{"printer", "add", "Tab\tName"}, 2},
        {{"printer", "add", "C1\xc2\x9bName"}, 2},
        {{"printer", "add", "Bad,Name"}, 1},
        {{"printer", "add", "X", "--driver", "No Such Driver"}, 1},
        {{"printer", "show", "Nobody"}, 1},
        {{"printer", "remove", "Nobody"}, 1},
        {{"printer", "rename", "Nobody"}, 2},
        {{"printer", "rename", "Nobody", "Other", "Third"}, 2},
        {{"printer", "rename", "Nobody", "Tab\tName"}, 2},
        {{"printer", "rename", "Nobody", "Other"}, 1},
        {{"driver", "install", "--model", "/nonexistent/model.vdm"}, 1},
    };
    // The form of the command line is judged before the machine is asked: renaming "Nobody" to
    // "Tab\tName" expects 2 although "Nobody" does not exist either, while renaming it to "Other"
    // expects 1.
    for (auto& [args, status] : mistakes) {
        auto r = Vdlx(args);
        std::string what = args.back();
        EXPECT_EQ(r.status, status) << what;
        // rfind with position 0 can match only at the very start, so this is a prefix test: the
        // result is 0 when the message begins with "vdlx: " and npos otherwise.
        EXPECT_EQ(r.err.rfind("vdlx: ", 0), 0u) << what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
        // An error that quotes the refused name must not send its escape byte to the terminal,
        // where the "Red" row would otherwise switch the colour.
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << what;
    }
    // Nothing of the refused adds was left behind.
    auto list = Vdlx({"printer", "list"});
    // The comparison covers the whole output, so a printer left by any row, such as one of the "X"
    // adds, would show up here.
    EXPECT_EQ(list.out, "no printers (vdlx demo installs the driver and adds a demo printer)\n");
}

// A printer added in one process is listed, with its printer data, by the next.
TEST_F(PrinterVerbsTest, PrinterAddedByOneRunIsShownWithItsDataByTheNext) {
    InstallDriver();
    // The three --data values cover a type each: dword, sz and hex. The hex value has 34 digits,
    // so 17 bytes, one more than a dump row of 16 holds, which makes the dump checked below wrap.
    auto add = Vdlx({"printer", "add", "Office", "--server", "print-srv", "--bidi", "--data", "BidiFlag=dword:7",
                     "--data", "UserCodeString=sz:Team 4", "--data",
                     "TTFontTable1=hex:00112233445566778899aabbccddeeff01"});
    ASSERT_EQ(add.status, 0) << add.err;
    EXPECT_TRUE(Contains(add.out, "\\\\print-srv\\Office")) << add.out;
    ASSERT_EQ(Vdlx({"printer", "add", "Local"}).status, 0);

    auto list = Vdlx({"printer", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    // Two spaces stand where the default printer has "* ", so this also checks that the second
    // printer did not take over as default.
    EXPECT_TRUE(Contains(list.out, "  Local  (driver \"VDLX Demo Printer\", local)")) << list.out;
    // The first printer added is the default one.
    EXPECT_TRUE(Contains(list.out, "* \\\\print-srv\\Office  (driver \"VDLX Demo Printer\", served by "
                                   "\\\\print-srv, bidi)"))
        << list.out;

    // Asked for in other letter case on purpose: the lookup has to ignore case, and the reply has
    // to show the name as it was added.
    auto show = Vdlx({"printer", "show", "\\\\PRINT-SRV\\office"});
    ASSERT_EQ(show.status, 0) << show.err;
    // The last entry checks the wrap of the 17 bytes: 16 on the first row, then "01" alone on an
    // indented second one.
    for (const char* line : {"printer     \\\\print-srv\\Office", "server      \\\\print-srv", "network bidi",
                             "BidiFlag                 REG_DWORD    7 (0x00000007)", "\"Team 4\"",
                             "TTFontTable1             REG_BINARY   17 bytes",
                             "00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff\n      01\n"})
        EXPECT_TRUE(Contains(show.out, line)) << line << "\n" << show.out;

    // The same data through the spooler of this process.
    HANDLE h = nullptr;
    // The Win32 signature takes a non-const LPWSTR for the name, hence the casts on the literals
    // here and below.
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"\\\\print-srv\\Office"), &h, nullptr));
    DWORD flag = 0, type = 0, needed = 0;
    // The value name is in lower case here although it was added as "BidiFlag", so value names
    // have to match without regard to case. The 4 is the size of flag in bytes, and the function
    // returns an error code, 0 for success.
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"bidiflag"), &type, reinterpret_cast<BYTE*>(&flag), 4, &needed),
              0u);
    EXPECT_EQ(flag, 7u);
    ClosePrinter(h);

    // The full name with the server is needed to remove the printer; the show that follows must
    // then fail, which proves that the removal outlived its own process.
    ASSERT_EQ(Vdlx({"printer", "remove", "\\\\print-srv\\Office"}).status, 0);
    EXPECT_NE(Vdlx({"printer", "show", "\\\\print-srv\\Office"}).status, 0);
}

TEST_F(PrinterVerbsTest, StandardUserCannotAddOrRemovePrinters) {
    InstallDriver();
    // Added without the standard user setting, so the removal below is refused for lack of rights
    // and not because the printer is missing.
    ASSERT_EQ(Vdlx({"printer", "add", "Kept"}).status, 0);
    const std::map<std::string, std::string> standard = {{"VDLX_ADMIN", "0"}};
    auto add = Vdlx({"printer", "add", "Mine"}, standard);
    EXPECT_EQ(add.status, 1);
    // 5 is the Windows code for access denied.
    EXPECT_TRUE(Contains(add.err, "error 5")) << add.err;
    auto remove = Vdlx({"printer", "remove", "Kept"}, standard);
    EXPECT_EQ(remove.status, 1);
    EXPECT_TRUE(Contains(remove.err, "error 5")) << remove.err;
    auto list = Vdlx({"printer", "list"}, standard);  // reading is allowed
    EXPECT_EQ(list.status, 0);
    // Both refusals are checked by their effect as well: "Kept" survived the removal and "Mine"
    // was not added.
    EXPECT_TRUE(Contains(list.out, "Kept"));
    EXPECT_FALSE(Contains(list.out, "Mine"));
}

TEST_F(PrinterVerbsTest, DriverInstallCopiesTheModulesAndTheGivenModel) {
    std::string model = root_ + "/outside.vdm";
    // The extra comment line makes this model differ from the one in the models folder, so a
    // driver install that ignored --model and copied the usual file would fail the comparison
    // below.
    const std::string text = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM") + "*% outside\r\n";
    {
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the file is complete before the next run opens it.
        std::ofstream(model, std::ios::binary) << text;
    }
    auto r = Vdlx({"driver", "install", "--model", model});
    ASSERT_EQ(r.status, 0) << r.err;
    std::u16string dir = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\";
    for (auto* file : {u"vdlxgr.dll", u"vdlxui.dll", u"vdlxexc.dll", u"NOLWAd64.dll", u"VDLXUIUS.dll",
                       u"VDLXUIGM.dll", u"VDLXCIXX.dll", u"VDLXHPUS.dll", u"Jarlo64.dll"}) {
        // Compared byte for byte with the built module, so a cut or stale copy fails as well as a
        // missing one.
        EXPECT_EQ(ReadFile(dir + file), testkit::ReadHostFile(testkit::BuildDir() + "/lib/" + testkit::Utf8(file)))
            << testkit::Utf8(file);
    }
    EXPECT_EQ(ReadFile(dir + u"outside.vdm"), text);
    ASSERT_EQ(Vdlx({"printer", "add", "P"}).status, 0);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"P"), &h, nullptr));
    DWORD needed = 0;
    // The first call passes no buffer and is there only to set needed; its result is ignored
    // because it is bound to report a buffer that is too small.
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, block.data(), needed, &needed));
    // The strings of the structure lie inside block, so block has to stay alive and unchanged
    // while di is read.
    auto* di = reinterpret_cast<DRIVER_INFO_2W*>(block.data());
    // The driver's data file has to be the copy in the driver folder, not the path given to
    // --model.
    EXPECT_EQ(std::u16string(di->pDataFile), dir + u"outside.vdm");
    EXPECT_EQ(std::u16string(di->pConfigFile), dir + u"vdlxui.dll");
    EXPECT_EQ(std::u16string(di->pDriverPath), dir + u"vdlxgr.dll");
    // A printer of the demo driver names the help resource module's file.
    WCHAR help[32] = {};
    DWORD type = 0;
    // The size is counted in bytes: help has room for 64, and the 12 characters expected take 26
    // with their terminator.
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"HelpFileName"), &type, reinterpret_cast<BYTE*>(help), sizeof help,
                              &needed),
              DWORD(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(help), u"VDLXHPUS.HLP");
    ClosePrinter(h);
}

// The driver's data files are those of the models folder, without the build
// script that sits beside them.
TEST_F(PrinterVerbsTest, DriverInstallTakesTheDataFilesButNotTheBuildScript) {
    auto r = Vdlx({"driver", "install"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::u16string dir = std::u16string(testkit::kDriverVersionDir) + u"\\";
    EXPECT_TRUE(Exists(dir + u"VDLXDEMO.VDM"));
    EXPECT_TRUE(Exists(dir + u"Semvik.ini"));
    EXPECT_FALSE(Exists(dir + u"CMakeLists.txt"));
    // The name must be missing from what the install prints too, not only from the folder.
    EXPECT_FALSE(Contains(r.out, "CMakeLists.txt")) << r.out;
}

TEST_F(PrinterVerbsTest, ShowTellsWhyAPrintersModelDoesNotCompile) {
    InstallDriver();
    // The good case comes first: a model that compiles gives status 0 and its version, so the
    // failures below come from the changed files.
    ASSERT_EQ(Vdlx({"printer", "add", "Good"}).status, 0);
    auto good = Vdlx({"printer", "show", "Good"});
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_TRUE(Contains(good.out, "\\VDLXDEMO.VDM (version 7.60)\n")) << good.out;

    // A description that does not compile, one cut short inside a statement, and
    // one that ends cleanly but without the job header printing needs: show says
    // why with the line, and fails.
    const std::string demo = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
    // The text before this offset serves as a model that ends cleanly without the job header. If
    // the demo model lost this group, the cases could not be built, hence the assertion.
    const size_t jobStart = demo.find("*CommandGroup: JobStart");
    ASSERT_NE(jobStart, std::string::npos);
    // The brace is left open and a second line follows, so the message has to name the line where
    // the statement starts and not the last line of the file.
    const std::string cutLine = "*CommandGroup: JobStart {\r\nType : StringType 1\r\n";
    const std::string lastLine = std::to_string(std::count(demo.begin(), demo.begin() + jobStart, '\n'));
    const std::string jobStartLine = std::to_string(std::stoi(lastLine) + 1);
    const struct {
        const char* file;
        std::string text;
        std::string says;
    } cases[] = {
        {"BROKEN.VDM", "*FileVersion: 7.60\r\n*% fine so far\r\n*Frobnicate: 1\r\n",
         "BROKEN.VDM, line 3: unknown keyword: *Frobnicate: 1\n"},
        {"CUT.VDM", demo.substr(0, jobStart) + cutLine,
         "CUT.VDM, line " + jobStartLine + ": the description ends inside this statement (cut short?): "
         "*CommandGroup: JobStart {\n"},
        {"NOHEADER.VDM", demo.substr(0, jobStart),
         "NOHEADER.VDM, line " + lastLine + ": the description ends here without the JobStart command group "
         "printing needs\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The file name up to the dot names the printer and its driver: "CUT.VDM" gives printer
        // "CUT" on "CUT Driver". The cases share one root, so each needs names of its own.
        const std::string name = std::string(c.file).substr(0, std::string(c.file).find('.'));
        const std::string model = root_ + "/" + c.file;
        // The printer is set up on a description that compiles (a set-up needs one);
        // the driver's file is broken afterwards.
        std::ofstream(model, std::ios::binary) << demo;
        ASSERT_EQ(Vdlx({"driver", "install", "--name", name + " Driver", "--model", model}).status, 0);
        ASSERT_EQ(Vdlx({"printer", "add", name, "--driver", name + " Driver"}).status, 0);
        // This overwrites the copy in the driver folder while the file given to --model stays
        // good, so show must compile what the driver really uses.
        WriteFile(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\" + testkit::Utf16(c.file), c.text);
        auto shown = Vdlx({"printer", "show", name});
        EXPECT_EQ(shown.status, 1) << shown.err;
        // The detail with path and line goes to the output, beside the rest of the listing; the
        // error output only says that the model does not compile.
        EXPECT_TRUE(Contains(shown.out, "does not compile: C:\\Windows\\system32\\spool\\drivers\\x64\\3\\" + c.says))
            << shown.out;
        EXPECT_TRUE(Contains(shown.err, "the model description of printer \"" + name + "\" does not compile"))
            << shown.err;
        EXPECT_TRUE(Contains(shown.out, "printer data:")) << "the rest is shown all the same";
    }
}

// An add the spooler or the driver refuses says what is wrong: a name the spooler does
// not take (it answers the error of a name it does not know), a model description that
// does not compile as printing needs it (one that ends without the job header was
// added and failed only at print; an empty one said "Windows error 1006"), and a link
// where the driver keeps its files (the refusal left a stale "buffer is too small").
TEST_F(PrinterVerbsTest, AnAddThatIsRefusedSaysWhy) {
    InstallDriver();
    const std::string demo = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
    const size_t jobStart = demo.find("*CommandGroup: JobStart");
    ASSERT_NE(jobStart, std::string::npos);
    const std::string folder = "C:\\Windows\\system32\\spool\\drivers\\x64\\3\\";
    const struct {
        const char* file;
        std::string text;
        std::string says;
    } models[] = {
        {"EMPTY.VDM", "", "EMPTY.VDM: cannot be read (missing, unreadable or empty)"},
        {"ZEROS.VDM", std::string(65536, '\0'),
         "ZEROS.VDM, line 1: the description ends here without the JobStart command group printing needs"},
        {"CUT.VDM", demo.substr(0, jobStart) + "*CommandGroup: JobStart {\r\n",
         "CUT.VDM, line " + std::to_string(std::count(demo.begin(), demo.begin() + long(jobStart), '\n') + 1) +
             ": the description ends inside this statement (cut short?): *CommandGroup: JobStart {"},
        // The statement reaches the terminal with its control characters as text.
        {"CONTROL.VDM", "*FileVersion: 7.60\r\n*Frobnicate: 1\x1b[2J\x07\r\n",
         "CONTROL.VDM, line 2: unknown keyword: *Frobnicate: 1\\x1B[2J\\x07"},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.file);
        const std::string name = std::string(m.file).substr(0, std::string(m.file).find('.'));
        const std::string model = root_ + "/" + m.file;
        std::ofstream(model, std::ios::binary) << m.text;
        // Installing a driver with a bad model succeeds; the description is judged when a printer
        // is added on it, so the refusal is expected from the next run.
        ASSERT_EQ(Vdlx({"driver", "install", "--name", name + " Driver", "--model", model}).status, 0);
        auto r = Vdlx({"printer", "add", name, "--driver", name + " Driver"});
        EXPECT_EQ(r.status, 1);
        // The whole error text is compared, so the path has to be that of the driver's copy, and
        // nothing may follow the one line.
        EXPECT_EQ(r.err, "vdlx: cannot add printer \"" + name + "\": its model description does not compile: " +
                             folder + m.says + "\n");
    }

    // Unlike a name with a control character, which counts as a command line mistake with status
    // 2, this one is refused with status 1 and the spooler's error number.
    auto r = Vdlx({"printer", "add", "a\\b"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "cannot add printer \"a\\b\": not a name the spooler takes (1 to 220 characters, "
                                "none of them \",\", \"\\\" or \"!\") (error 1801)"))
        << r.err;

    MakeDirs(u"C:\\Secret");
    // Earlier runs may have made this folder, and symlink fails if the path exists. remove_all
    // does not mind if there is nothing to remove.
    std::filesystem::remove_all(Host(u"C:\\_vdlx"));
    ASSERT_EQ(symlink(Host(u"C:\\Secret").c_str(), Host(u"C:\\_vdlx").c_str()), 0);
    r = Vdlx({"printer", "add", "Linked"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "vdlx: cannot add printer \"Linked\": the driver refused a folder or file of its settings: "
                     "Printer set-up did not use \"C:\\_vdlx\": it is a link where set-up keeps a folder. Set-up "
                     "works there again once the link is removed. (error 1921)\n");
    // The folder behind the link must still be empty, which shows that set-up wrote nothing
    // through the link before it refused.
    EXPECT_TRUE(std::filesystem::is_empty(Host(u"C:\\Secret")));

    // None of them was added.
    EXPECT_EQ(Vdlx({"printer", "list"}).out, "no printers (vdlx demo installs the driver and adds a demo printer)\n");
}

TEST_F(PrinterVerbsTest, DemoTwiceInstallsOnceAndShowsThePrinter) {
    auto first = Vdlx({"demo"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(Contains(first.out, "printer \"VDLX Demo Printer\" added")) << first.out;
    // A repeated demo is not an error: it must end with status 0 and still print the listing
    // checked below.
    auto second = Vdlx({"demo"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(Contains(second.out, "printer \"VDLX Demo Printer\" is there already")) << second.out;
    for (auto* part : {"* VDLX Demo Printer  (driver \"VDLX Demo Printer\", local)", "config    C:\\Windows\\system32",
                       "vdlxui.dll"})
        EXPECT_TRUE(Contains(second.out, part)) << part;

    DWORD needed = 0, count = 0;
    // A call without a buffer to learn the size, then one that fills the block, as with
    // GetPrinterDriverW above. Local printers and connections are both asked for, so a second
    // entry of either kind would be counted.
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, block.data(), needed, &needed,
                              &count));
    EXPECT_EQ(count, 1u);
}

}  // namespace

namespace {

// The persisted settings by item key; a secret shows only whether it is set, in the
// settings listing and in the raw printer data alike.
TEST_F(PrinterVerbsTest, ShowListsPersistedSettingsWithoutSecrets) {
    InstallDriver();
    // The values are raw bytes. "3132333400000000" is the text "1234" followed by four zero bytes,
    // "01000000" is a little-endian 1, "414243" is "ABC", and the single zero byte of DllUserCode
    // has to be told as empty, not as set.
    auto add = Vdlx({"printer", "add", "Office", "--data", "UserCode=hex:3132333400000000", "--data",
                     "Duplex=hex:01000000", "--data", "Other=hex:414243", "--data", "DllUserCode=hex:00"});
    ASSERT_EQ(add.status, 0) << add.err;
    // The section carries the printer's name, which is how the settings in this file are tied to
    // "Office".
    WriteFile(u"C:\\_vdlx\\Durno.ini", "[Office]\r\nqdmJOBPassword=hunter2\r\nPrnMethod=2\r\nqdmAction=65\r\n");
    auto show = Vdlx({"printer", "show", "Office"});
    ASSERT_EQ(show.status, 0) << show.err;
    for (const char* line : {"settings:\n  printer data\n",
                             "    Duplex                   qdmSourceOptionTypeDuplex (10014)  1\n",
                             "    Other                    qdmOther (10274)                   \"ABC\"\n",
                             "    UserCode                 qdmLogCode (10003)                 (set)\n",
                             "    DllUserCode              qdmDllLogCode (10273)              (empty)\n",
                             "  C:\\_vdlx\\Durno.ini [Office]\n",
                             "    qdmJOBPassword           qdmJOBPassword (207)               (set)\n",
                             "    PrnMethod                qdmPrnMethod (209)                 2\n",
                             "  UserCode                 REG_BINARY   (set)\n"})
        EXPECT_TRUE(Contains(show.out, line)) << line << "\n" << show.out;
    // The secrets are looked for in each form they could leak in: the password as text, the user
    // code as text, and the user code as the bytes of a dump.
    EXPECT_FALSE(Contains(show.out, "hunter2")) << show.out;
    EXPECT_FALSE(Contains(show.out, "1234")) << show.out;
    EXPECT_FALSE(Contains(show.out, "31 32 33 34")) << show.out;
}

}  // namespace

// A printer the machine does not know is told in the same words by every verb
// that takes one, whether the verb opens the printer, its settings module or a
// sheet of its driver.
TEST_F(PrinterVerbsTest, AMissingPrinterIsToldTheSameWayByEveryVerb) {
    InstallDriver();
    const std::string file = root_ + "/letter.txt";
    // The document really exists, so the print runs can fail only over the printer and not over a
    // missing file.
    std::ofstream(file) << "Dear reader\n";
    const std::vector<std::vector<std::string>> runs = {
        {"print", "Nowhere", file},
        {"print", "Nowhere", file, "--copies", "2", "-o", root_ + "/out.vdlx"},
        {"printer", "show", "Nowhere"},
        {"printer", "remove", "Nowhere"},
        {"printer", "rename", "Nowhere", "Elsewhere"},
        {"printer", "query", "Nowhere"},
        {"properties", "Nowhere"},
        {"properties", "Nowhere", "--device"},
        {"settings", "Nowhere"},
        {"pjl", "Nowhere"},
    };
    for (const auto& args : runs) {
        // Each row is given the same PJL text, so that one loop body serves the pjl verb along
        // with the others.
        auto r = hosttest::Run(root_, args, {}, "@PJL SET COPIES = 2\n");
        EXPECT_EQ(r.status, 1) << args[0] << " " << args[1];
        // Compared in full, so a verb that added its own prefix or an error number would fail.
        EXPECT_EQ(r.err, "vdlx: no printer named 'Nowhere' (see `vdlx printer list`)\n") << args[0] << " " << args[1];
    }
}
