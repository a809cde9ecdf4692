// Printer names and the system's ANSI code page (1252 on the test machine): a name the
// page holds reaches the settings module's ANSI exports as an ANSI program passes it,
// one it cannot hold is refused by the verbs that use them with words that say so, and
// the driver's files keep one section for such a name however often it is written.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kAccented[] = "\xC3\x89mile";             // "Émile": in the code page
constexpr char kOmega[] = "\xCE\xA9mega";                // "Ωmega": not in it
constexpr char kEmoji[] = "\xF0\x9F\x96\xA8 Printer";   // a printer emoji and " Printer"

class PrinterNamesTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
        for (const char* name : {kAccented, kOmega, kEmoji}) {
            auto r = Vdlx({"printer", "add", name});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        plattest::ResetProfile();
    }
    hosttest::Result Vdlx(const std::vector<std::string>& args, const std::string& input = {}) {
        return hosttest::Run(root_, args, {}, input);
    }
    // The lines of the driver's files under C:\_vdlx that are the header given, file by file.
    std::map<std::string, int> Headers(const std::string& header) {
        std::map<std::string, int> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Host(u"C:\\_vdlx"))) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line == header) ++found[e.path().filename().string()];
            }
        }
        return found;
    }
    // The paper of the user's own DEVMODE of the printer; 0 when the user has none.
    short UserPaper(const std::string& printer) {
        std::u16string name = testkit::Utf16(printer);
        HANDLE h = nullptr;
        if (!OpenPrinterW(name.data(), &h, nullptr)) return 0;
        DWORD needed = 0;
        GetPrinterW(h, 9, nullptr, 0, &needed);
        std::vector<uint64_t> block(needed / 8 + 1);
        short paper = 0;
        if (needed && GetPrinterW(h, 9, reinterpret_cast<BYTE*>(block.data()), needed, &needed)) {
            const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_9W*>(block.data())->pDevMode;
            if (dm) paper = dm->dmPaperSize;
        }
        ClosePrinter(h);
        return paper;
    }
};

// The section of a name the page cannot hold was looked for by its UTF-16 name and
// never found, so that every write of the printer's settings appended it again.
TEST_F(PrinterNamesTest, SheetOKsOfANameThePageCannotHoldKeepOneSection) {
    const struct {
        const char* printer;
        const char* header;  // as the page writes it
    } cases[] = {{kOmega, "[?mega]"}, {kEmoji, "[? Printer]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        std::map<std::string, int> first;
        for (int ok = 0; ok < 5; ++ok) {
            auto r = Vdlx({"properties", c.printer, "--pick", ok % 2 ? "QDV_dmPaperSize=A4" : "QDV_dmPaperSize=A3",
                           "--ok"});
            ASSERT_EQ(r.status, 0) << r.err;
            if (ok == 0) first = Headers(c.header);
        }
        EXPECT_EQ(UserPaper(c.printer), DMPAPER_A3);
        const std::map<std::string, int> last = Headers(c.header);
        EXPECT_EQ(last, first);
        ASSERT_TRUE(last.count("Durno.ini"));
        for (const auto& [file, count] : last) EXPECT_EQ(count, 1) << file;
    }
}

// A favourite of such a printer is saved, listed and chosen again (the save looked for
// the printer's section of the favourite's file and did not find it).
TEST_F(PrinterNamesTest, AFavouriteOfANameThePageCannotHoldIsSavedAndChosen) {
    auto favourites = [&](std::vector<std::string> actions) {
        std::vector<std::string> args = {"properties", kOmega, "--page", "1001"};
        args.insert(args.end(), actions.begin(), actions.end());
        args.push_back("--ok");
        return Vdlx(args);
    };
    auto r = favourites({"--pick", "QDV_dmPaperSize=A3", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--click", "11111",
                         "--type", "QDV_wdmPresetName=Mine", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = favourites({"--pick", "QDV_qdmPresetNo=Standard"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(UserPaper(kOmega), DMPAPER_A4);
    r = favourites({"--pick", "QDV_qdmPresetNo=Mine"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(UserPaper(kOmega), DMPAPER_A3);
}

// Names that differ only in characters the page cannot hold share the driver's
// sections: adding "Δmega" beside "Ωmega" rewrote the shared "[?mega]" and Ωmega's
// favourites dropped to "Standard". A printer may not take a name that reads as
// another's, at add or at rename, and the refusal changes no file and no printer.
TEST_F(PrinterNamesTest, ANameThatReadsAsAnotherPrintersInThePageIsRefused) {
    auto r = Vdlx({"properties", kOmega, "--page", "1001", "--pick", "QDV_dmPaperSize=A3", "--click",
                   "QDV_IDC_PRESET_BUTTON_CHANGE", "--click", "11111", "--type", "QDV_wdmPresetName=OmegasOwn", "--ok",
                   "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto files = [&] {
        std::map<std::string, std::string> bytes;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Host(u"C:\\_vdlx")))
            if (e.is_regular_file()) bytes[e.path().string()] = testkit::ReadHostFile(e.path().string());
        return bytes;
    };
    const std::map<std::string, std::string> before = files();
    const std::string printers = Vdlx({"printer", "list"}).out;
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"printer", "add", "\xCE\x94mega"}, "cannot add printer \"\xCE\x94mega\": its name reads \"?mega\""},
        {{"printer", "add", "?MEGA"}, "cannot add printer \"?MEGA\": its name reads \"?MEGA\""},
        {{"printer", "rename", kAccented, "\xCE\xA3mega"},
         std::string("cannot rename printer \"") + kAccented + "\" to \"\xCE\xA3mega\": its name reads \"?mega\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        r = Vdlx(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("vdlx: " + c.says + " in the system's ANSI code page (1252), as that of printer \"" +
                                  kOmega + "\" does;",
                              0),
                  0u)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(Vdlx({"printer", "list"}).out, printers);
        EXPECT_TRUE(files() == before);
    }
    // Ωmega keeps its favourite, and its own rename to a name of the same reading is its own.
    r = Vdlx({"properties", kOmega, "--page", "1001", "--pick", "QDV_qdmPresetNo=OmegasOwn", "--ok"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Vdlx({"printer", "rename", kOmega, "\xCF\x89mega"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// vdlx settings and vdlx pjl pass the name in the code page (its UTF-8 bytes opened no
// printer); a name the page cannot hold would reach the module as another name.
TEST_F(PrinterNamesTest, TheSettingsModulesVerbsTakeANameInTheCodePageOrSayWhyNot) {
    const std::string job = "@PJL SET APLPAGELAYOUT = PORTRAIT\n@PJL SET APLPAGESIZE = A4\n@PJL SET TRAY = TRAY1\n"
                            "@PJL SET PAPER = A4\n@PJL SET OUTBIN = UPPER\n@PJL SET STAPLE = OFF\n";
    auto settings = Vdlx({"settings", kAccented});
    EXPECT_EQ(settings.status, 0) << settings.err;
    auto pjl = Vdlx({"pjl", kAccented}, job);
    EXPECT_EQ(pjl.status, 0) << pjl.err;
    for (const char* printer : {kOmega, kEmoji}) {
        SCOPED_TRACE(printer);
        for (auto r : {Vdlx({"settings", printer}), Vdlx({"pjl", printer}, job)}) {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(Contains(r.err, "the system's ANSI code page (1252) cannot hold all of its characters"))
                << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

}  // namespace
