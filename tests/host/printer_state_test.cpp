// A printer's install state as users meet it: a rename taken to the driver's files
// with what users saved, an unfinished rename carried on by the next uses,
// the install stamps shown, and two users of a terminal server, each with a copy of
// the printer's settings of their own.
#include <filesystem>
#include <map>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Old";
// A terminal server: terminal services without the single-user limit.
constexpr char kTerminalServerSuite[] = "16";

class PrinterStateTest : public hosttest::PrinterTest {
protected:
    PrinterStateTest() : PrinterTest({kPrinter}) {}
    // A run as a user of the machine (no administrator) on a terminal server.
    hosttest::Result AsUser(const std::string& user, const std::vector<std::string>& args) {
        return hosttest::Run(root_, args, {{"VDLX_USER", user}, {"VDLX_ADMIN", "0"}, {"VDLX_SUITE_MASK", kTerminalServerSuite}});
    }
    hosttest::Result AsAdmin(const std::vector<std::string>& args) {
        return hosttest::Run(root_, args, {{"VDLX_SUITE_MASK", kTerminalServerSuite}});
    }
    std::string Section(const std::u16string& ini, const std::string& section) {
        const std::string text = ReadFile(ini);
        size_t at = text.find("[" + section + "]");
        if (at == std::string::npos) return "";
        size_t end = text.find("\n[", at + 1);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    static std::u16string UserIni(const std::string& user) {
        return u"C:\\Users\\" + testkit::Utf16(user) + u"\\AppData\\LocalLow\\_vdlx\\Durno.ini";
    }
    static constexpr char16_t kSharedIni[] = u"C:\\_vdlx\\Durno.ini";
    static constexpr char16_t kOrbekIni[] = u"C:\\_vdlx\\Orbek.ini";

    // Saves the settings of page 1002 with paper A5 as a new favourite of the name.
    hosttest::Result SaveFavourite(const std::string& printer, const std::string& name,
                                   const std::map<std::string, std::string>& env = {}) {
        return hosttest::Run(root_,
                             {"properties", printer, "--page", "1002", "--pick", "Paper size=A5", "--click", "Save",
                              "--type", "2452=" + name, "--ok", "--ok"},
                             env);
    }
    // Page 1002 as it lists, with the printer's name where the listing names it taken out.
    std::string Basic(const std::string& printer, const std::map<std::string, std::string>& env = {}) {
        std::string out = hosttest::Run(root_, {"properties", printer, "--page", "1002", "--list"}, env).out;
        for (size_t at = out.find('"' + printer + '"'); at != std::string::npos; at = out.find('"' + printer + '"'))
            out.replace(at, printer.size() + 2, "PRINTER");
        return out;
    }
    // The files of the settings folder that keep a section under the name (as the INI
    // files write it, in the system's ANSI code page).
    std::string FilesWithSection(const std::string& name) {
        const std::u16string wide = testkit::Utf16(name);
        char ansi[512] = {};
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
        std::string files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Host(u"C:\\_vdlx")))
            if (e.is_regular_file() && Contains(ReadFile(u"C:\\_vdlx\\" + testkit::Utf16(e.path().filename().string())),
                                                "[" + std::string(ansi) + "]\r\n"))
                files += e.path().filename().string() + " ";
        return files;
    }
};

// A renamed printer's Orbek.ini values come to its new name, where the printer takes
// them in as each of its contexts does (their section goes once they are), and the
// name the driver stored follows; the old name is gone from the spooler.
TEST_F(PrinterStateTest, ARenameTakesTheDriversFilesToTheNewName) {
    WriteFile(kOrbekIni, "[Old]\r\nBidiFlag=1\r\n");
    auto r = Vdlx({"printer", "rename", kPrinter, "New"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "renamed to \"New\"")) << r.out;
    EXPECT_EQ(ReadFile(kOrbekIni), "") << "neither left under the old name nor waiting under the new one";

    r = Vdlx({"printer", "show", "New"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "VDLXPrinterName          REG_SZ       \"New\"")) << r.out;
    EXPECT_EQ(Vdlx({"printer", "show", kPrinter}).status, 1);

    // A name in use is refused and changes nothing.
    ASSERT_EQ(Vdlx({"printer", "add", "Other"}).status, 0);
    r = Vdlx({"printer", "rename", "New", "other"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "cannot rename")) << r.err;
    EXPECT_EQ(Vdlx({"printer", "show", "New"}).status, 0);
}

// What a user saved for a printer comes to its new name, here one past ASCII (the
// interface module's tests take ASCII names too): the "Basic" page lists and picks the
// favourite as before, with no message, and no file of the settings folder keeps a
// section under the old name.
TEST_F(PrinterStateTest, ARenameKeepsTheFavouritesAUserSaved) {
    const std::string from = "\xC3\x89mile", to = "\xC3\x8Bmile";
    ASSERT_EQ(Vdlx({"printer", "add", from}).status, 0);
    ASSERT_EQ(SaveFavourite(from, "Mine").status, 0);
    const std::string before = Basic(from);
    ASSERT_TRUE(Contains(before, "value \"Mine\"\n    entries: \"Standard\", \"Mine\"\n")) << before;
    ASSERT_FALSE(Contains(before, "message box")) << before;
    ASSERT_NE(FilesWithSection(from), "");
    auto r = Vdlx({"printer", "rename", from, to});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Basic(to), before);
    EXPECT_EQ(FilesWithSection(from), "");
}

// A rename that ended before the driver brought the printer's settings to the new name
// (the spooler renamed the printer, the driver was not asked yet): a user who may not
// change the printer is shown the favourites it had and keeps one saved then, and the
// rename is finished by an administrator's use of the printer, or by its next rename,
// with both favourites kept and nothing left under the names it had.
TEST_F(PrinterStateTest, AFavouriteSavedWhileARenameIsUnfinishedIsKept) {
    const struct {
        const char* printer;
        std::vector<std::string> finish;  // %R: the name the spooler gave the printer
        const char* last;                 // the printer's name in the end
    } cases[] = {
        {kPrinter, {"properties", "%R", "--device", "--ok"}, "R1"},
        {"Other", {"printer", "rename", "%R", "R3"}, "R3"},
    };
    const std::map<std::string, std::string> user = {{"VDLX_ADMIN", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finish[0]);
        const std::string renamed = c.printer == std::string(kPrinter) ? "R1" : "R2";
        if (c.printer != std::string(kPrinter)) {
            ASSERT_EQ(Vdlx({"printer", "add", c.printer}).status, 0);
        }
        ASSERT_EQ(SaveFavourite(c.printer, "Mine").status, 0);
        const std::string before = Basic(c.printer);
        {
            HANDLE h = nullptr;
            PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
            std::u16string name = testkit::Utf16(c.printer), wide = testkit::Utf16(renamed);
            ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
            DWORD needed = 0;
            GetPrinterW(h, 2, nullptr, 0, &needed);
            std::vector<uint64_t> block(needed / 8 + 1);
            ASSERT_TRUE(GetPrinterW(h, 2, reinterpret_cast<LPBYTE>(block.data()), needed, &needed));
            auto* info = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
            info->pPrinterName = wide.data();
            info->pDevMode = nullptr;
            info->pSecurityDescriptor = nullptr;
            EXPECT_TRUE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(info), 0));
            ClosePrinter(h);
        }
        EXPECT_EQ(Basic(renamed, user), before);
        auto r = SaveFavourite(renamed, "Later", user);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(hosttest::PrinterText(testkit::Utf16(renamed).c_str(), u"VDLXPrinterName"), c.printer);

        std::vector<std::string> finish = c.finish;
        for (std::string& arg : finish)
            if (arg == "%R") arg = renamed;
        r = Vdlx(finish);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(hosttest::PrinterText(testkit::Utf16(c.last).c_str(), u"VDLXPrinterName"), c.last);
        const std::string after = Basic(c.last);
        EXPECT_TRUE(Contains(after, "entries: \"Standard\", \"Mine\", \"Later\"\n")) << after;
        EXPECT_EQ(FilesWithSection(c.printer), "");
        if (renamed != c.last) {
            EXPECT_EQ(FilesWithSection(renamed), "");
        }
    }
}

// Two users of a terminal server each get a copy of the shared settings at their first
// sheet; a setting one of them changes leaves the other's as it was. Removing the
// printer leaves the other printer's settings whole.
TEST_F(PrinterStateTest, TwoUsersKeepTheirOwnSettingsAndRemovalSparesOtherPrinters) {
    ASSERT_EQ(AsAdmin({"printer", "add", "Kept"}).status, 0);
    // The printer added before the machine served several users is stamped anew.
    ASSERT_EQ(AsAdmin({"printer", "remove", kPrinter}).status, 0);
    ASSERT_EQ(AsAdmin({"printer", "add", kPrinter}).status, 0);

    auto r = AsAdmin({"printer", "show", kPrinter});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "install state:\n  settings INI             C:\\Users\\user\\")) << r.out;
    EXPECT_TRUE(Contains(r.out, "(no such file yet)")) << r.out;
    const std::string shared = Section(kSharedIni, kPrinter);
    EXPECT_TRUE(Contains(shared, "DrvInstType=1")) << shared;
    EXPECT_TRUE(Contains(shared, "DrvInstTime=2")) << shared;

    r = AsUser("alice", {"properties", kPrinter, "--pick", "QDV_dmPaperSize=A3", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = AsUser("bob", {"properties", kPrinter, "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;

    // Each user's copy is their own, stamped as the shared one.
    for (const char* user : {"alice", "bob"}) {
        SCOPED_TRACE(user);
        const std::string section = Section(UserIni(user), kPrinter);
        EXPECT_TRUE(Contains(section, "DrvDefJobMergePath=C:\\Users\\" + std::string(user))) << section;
        EXPECT_TRUE(Contains(section, "DrvInstVersion=7.60")) << section;
        r = AsUser(user, {"printer", "show", kPrinter});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "settings INI             C:\\Users\\" + std::string(user))) << r.out;
        EXPECT_TRUE(Contains(r.out, "DrvInstVersion           7.60")) << r.out;
        EXPECT_TRUE(Contains(r.out, "DrvInstType              1")) << r.out;
    }
    EXPECT_TRUE(Contains(AsUser("alice", {"printer", "show", kPrinter}).out, "paper 8,")) << "alice's A3";
    EXPECT_TRUE(Contains(AsUser("bob", {"printer", "show", kPrinter}).out, "paper 9,")) << "bob's A4 untouched";

    const std::string keptShared = Section(kSharedIni, "Kept");
    const std::string keptAlice = Section(UserIni("alice"), "Kept");
    ASSERT_NE(keptShared, "");
    ASSERT_NE(keptAlice, "");
    ASSERT_EQ(AsAdmin({"printer", "remove", kPrinter}).status, 0);
    EXPECT_EQ(AsAdmin({"printer", "show", kPrinter}).status, 1);
    EXPECT_EQ(AsUser("alice", {"printer", "show", kPrinter}).status, 1);
    EXPECT_EQ(Section(kSharedIni, "Kept"), keptShared);
    EXPECT_EQ(Section(UserIni("alice"), "Kept"), keptAlice);
    r = AsUser("alice", {"printer", "show", "Kept"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "paper 9,")) << r.out;
}

// On a terminal server whose remote-configuration module is installed, a printer shown
// for the machine a user works from takes its set-up from that machine when it is
// added: the remote Orbek.ini lands in the printer's folder, whose copy of the settings
// INI marks the files fetched, and the printer is marked connected. Without the module
// nothing is fetched.
TEST_F(PrinterStateTest, AddingAPrinterOfTheRemoteMachineFetchesItsSetUp) {
    const struct Case {
        bool module;
        const char* printer;
    } cases[] = {{false, "Plain"}, {true, "Remote"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        std::vector<std::string> install = {"driver", "install"};
        if (c.module) install.push_back("--remote-config");
        auto r = AsAdmin(install);
        ASSERT_EQ(r.status, 0) << r.err;
        // The remote machine: its drives below C:\remote, the printer shown for it.
        WriteFile(u"C:\\Windows\\system32\\Varidad.ini",
                  std::string("[Machine]\r\nRoot=C:\\remote\r\n[Printer ") + c.printer +
                      "]\r\nServerType=18\r\nRemotePrinter=RP\r\n");
        WriteFile(u"C:\\remote\\C\\_vdlx\\Orbek.ini", "[RP]\r\nBidiFlag=1\r\n");
        r = AsAdmin({"printer", "add", c.printer});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::u16string fetched = u"C:\\_vdlx\\" + testkit::Utf16(c.printer) + u"\\Orbek.ini";
        EXPECT_EQ(Exists(fetched), c.module);
        if (c.module) {
            EXPECT_EQ(ReadFile(fetched), "[RP]\r\nBidiFlag=1\r\n");
            EXPECT_TRUE(Contains(ReadFile(u"C:\\Windows\\system32\\Varidad.log"), "TolGetDataFile"));
        }
        bool marked = false;
        const std::u16string folder = u"C:\\_vdlx\\" + testkit::Utf16(c.printer);
        if (std::filesystem::is_directory(Host(folder)))
            for (const auto& e : std::filesystem::directory_iterator(Host(folder)))
                marked = marked || Contains(ReadFile(folder + u"\\" + testkit::Utf16(e.path().filename().string())),
                                            "[nepto]\r\nNeptoFlg=1");
        EXPECT_EQ(marked, c.module);
        r = AsAdmin({"printer", "show", c.printer});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Contains(r.out, "NeptoConnection"), c.module) << r.out;
    }
}

// The printer's folder of the remote configuration is a link when the printer is added:
// nothing lands behind it, the add says that the set-up is not finished, and the next
// use once the link is gone fetches the remote set-up as the add would have.
TEST_F(PrinterStateTest, ARemotePrintersFolderThatIsALinkIsFetchedIntoOnceTheLinkIsGone) {
    namespace fs = std::filesystem;
    ASSERT_EQ(AsAdmin({"driver", "install", "--remote-config"}).status, 0);
    WriteFile(u"C:\\Windows\\system32\\Varidad.ini",
              "[Machine]\r\nRoot=C:\\remote\r\n[Printer P2]\r\nServerType=18\r\nRemotePrinter=RP\r\n");
    WriteFile(u"C:\\remote\\C\\_vdlx\\Orbek.ini", "[RP]\r\nBidiFlag=1\r\n");
    MakeDirs(u"C:\\Users\\mallory\\catch");
    fs::create_directory_symlink(Host(u"C:\\Users\\mallory\\catch"), Host(u"C:\\_vdlx\\P2"));
    auto r = AsAdmin({"printer", "add", "P2"});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(Contains(r.err, "did not finish its set-up")) << r.err;
    EXPECT_TRUE(fs::is_empty(Host(u"C:\\Users\\mallory\\catch")));
    r = AsAdmin({"printer", "show", "P2"});
    EXPECT_FALSE(Contains(r.out, "NeptoConnection")) << r.out;

    fs::remove(Host(u"C:\\_vdlx\\P2"));
    r = AsAdmin({"properties", "P2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(u"C:\\_vdlx\\P2\\Orbek.ini"), "[RP]\r\nBidiFlag=1\r\n");
    r = AsAdmin({"printer", "show", "P2"});
    EXPECT_TRUE(Contains(r.out, "NeptoConnection")) << r.out;
    EXPECT_TRUE(fs::is_empty(Host(u"C:\\Users\\mallory\\catch")));
}

}  // namespace
