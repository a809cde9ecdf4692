// The buttons whose caption their control code gives, in every language of the demo:
// each is pressed by the caption a person reads on it, and does what that caption
// says; a favourite is deleted only when the question before it is answered OK.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

using hosttest::Contains;
namespace fs = std::filesystem;

// The texts of a strings file of the demo's UI modules, by id.
std::map<int, std::string> StringsFile(const std::string& code) {
    std::map<int, std::string> texts;
    std::ifstream in(testkit::SourceDir() + "/models/uires/strings_" + code + ".txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int id = 0;
        std::string text;
        if (line.empty() || line[0] == '#' || !(fields >> id >> std::quoted(text))) continue;
        texts[id] = text;
    }
    return texts;
}

// The language codes of the demo, by its strings files.
std::vector<std::string> DemoLanguages() {
    std::vector<std::string> codes;
    for (const auto& entry : fs::directory_iterator(testkit::SourceDir() + "/models/uires")) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 14 && name.rfind("strings_", 0) == 0 && name.substr(10) == ".txt")
            codes.push_back(name.substr(8, 2));
    }
    return codes;
}

// The entries of the list control id that a --list prints, "" when it prints none.
std::string Entries(const std::string& listed, const std::string& id) {
    const size_t at = listed.find("\n" + id + " ");
    if (at == std::string::npos) return "";
    const size_t entries = listed.find("\n    entries: ", at + 1);
    if (entries == std::string::npos || listed.find('\n', at + 1) != entries) return "";
    return listed.substr(entries + 14, listed.find('\n', entries + 1) - entries - 14);
}

class CodeButtonsTest : public hosttest::PrinterTest {
protected:
    CodeButtonsTest() : PrinterTest({"us"}) {}

    // A printer whose driver's help file names the language: its sheets speak it. The
    // driver is the installed one under another name.
    void AddPrinterOfLanguage(const std::string& code) {
        std::u16string us = u"us";
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(us.data(), &h, nullptr));
        DWORD needed = 0;
        GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
        std::vector<uint64_t> block(needed / 8 + 1);
        ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, reinterpret_cast<LPBYTE>(block.data()), needed, &needed));
        ClosePrinter(h);
        DRIVER_INFO_3W di = *reinterpret_cast<DRIVER_INFO_3W*>(block.data());
        std::u16string help = di.pHelpFile, name = u"VDLX Demo Printer " + testkit::Utf16(code);
        const size_t dot = help.rfind(u'.');
        ASSERT_GE(dot, 2u);
        std::u16string helpOfLanguage = help;
        for (size_t i = 0; i < 2; ++i) helpOfLanguage[dot - 2 + i] = char16_t(code[i] - 'a' + 'A');
        fs::copy_file(Host(help), Host(helpOfLanguage), fs::copy_options::overwrite_existing);
        di.pName = name.data();
        di.pHelpFile = helpOfLanguage.data();
        ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES));
        ASSERT_EQ(Vdlx({"printer", "add", code, "--driver", testkit::Utf8(name)}).status, 0);
    }

    // The document sheet of the printer with the actions, closed with OK (or as the
    // actions close it).
    hosttest::Result Sheet(const std::string& printer, std::vector<std::string> actions) {
        std::vector<std::string> args = {"properties", printer};
        args.insert(args.end(), actions.begin(), actions.end());
        return Vdlx(args);
    }
};

TEST_F(CodeButtonsTest, EachCaptionedButtonDoesWhatItsCaptionSaysInEveryLanguage) {
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "checked in the tree without the sanitizers";
    const std::map<int, std::string> us = StringsFile("us");
    for (const std::string& code : DemoLanguages()) {
        SCOPED_TRACE("language " + code);
        if (code != "us") AddPrinterOfLanguage(code);
        std::map<int, std::string> texts = StringsFile(code);
        texts.insert(us.begin(), us.end());  // a text the language lacks is the English one
        // The caption a person reads and clicks: the code's text without its dots.
        auto caption = [&](int id) {
            std::string text = texts.at(id);
            if (text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0) text.resize(text.size() - 3);
            return text;
        };
        const std::string p = code;
        const std::string favourites = "QDV_qdmPresetNo", maintenance = "QDV_IDC_PRESET_01", close = "8";

        // 2003 opens the favourite's settings, where the user saves them as a new favourite.
        for (const char* name : {"Trip", "Mine"}) {
            const hosttest::Result r = Sheet(p, {"--page", "1001", "--pick", "QDV_dmPaperSize=A5", "--click",
                                                 caption(13187), "--click", "11111", "--type",
                                                 std::string("QDV_wdmPresetName=") + name, "--ok"});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        hosttest::Result r = Sheet(p, {"--page", "1001", "--list", "--cancel"});
        ASSERT_EQ(Entries(r.err + r.out, "2001"), "\"Standard\", \"Trip\", \"Mine\"") << r.out << r.err;

        // 2144 moves the selected favourite on, 2143 back again, each as often as the
        // favourite can go (a button that can act is not greyed); the maintenance dialog
        // shows each caption.
        r = Sheet(p, {"--page", "1001", "--pick", favourites + "=Trip", "--click", maintenance, "--list", "--click",
                      caption(13190), "--click", caption(13189), "--click", caption(13190), "--click", close,
                      "--list", "--click", maintenance, "--click", caption(13189), "--click", close, "--list", "--ok"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string listed = r.err + r.out;
        for (int id : {13189, 13190, 13191})
            EXPECT_TRUE(Contains(listed, "\"" + caption(id) + "\" QDV_IDC_MAINTENANCE_0")) << caption(id) << listed;
        const size_t second = listed.find("dialog 1001"), third = listed.find("dialog 1001", second + 1);
        ASSERT_NE(third, std::string::npos) << listed;
        EXPECT_EQ(Entries(listed.substr(second, third - second), "2001"), "\"Standard\", \"Mine\", \"Trip\"");
        EXPECT_EQ(Entries(listed.substr(third), "2001"), "\"Standard\", \"Trip\", \"Mine\"");

        // 2140 asks first: Cancel keeps the favourite, OK deletes it.
        const std::string question = texts.at(10016);
        r = Sheet(p, {"--page", "1001", "--pick", favourites + "=Mine", "--click", maintenance, "--click",
                      caption(13191), "--click", close, "--list", "--answer", "cancel", "--ok"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, "  " + question + "\n  buttons: OK, Cancel")) << r.err;
        EXPECT_EQ(Entries(r.err + r.out, "2001"), "\"Standard\", \"Trip\", \"Mine\"");
        r = Sheet(p, {"--page", "1001", "--pick", favourites + "=Mine", "--click", maintenance, "--click",
                      caption(13191), "--click", close, "--list", "--ok"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, "  " + question + "\n  buttons: OK, Cancel (default OK); answered OK")) << r.err;
        EXPECT_EQ(Entries(r.err + r.out, "2001"), "\"Standard\", \"Trip\"");

        // The chapter list: 2792 adds a chapter for each page typed, 2802 deletes the
        // chosen one (the last added; then none is chosen and it is greyed), 2803 every
        // one; each delete asks first.
        const std::vector<std::string> chapters = {"--page", "1003", "--click", "QDV_IDC_EDIT_07", "--click",
                                                   "QDV_IDC_CVRMARK_05"};
        auto chapterCount = [&] { return hosttest::SettingsIniValue(Host(u"C:\\_vdlx"), p, "wdmChapterNum"); };
        std::vector<std::string> actions = chapters;
        for (const std::string& a : {std::string("--type"), std::string("QDV_IDC_CHAPTER_PAGE=3,5,9"), std::string("--click"),
                                     caption(13194), std::string("--click"), caption(13195), std::string("--list"),
                                     std::string("--ok"), std::string("--ok"), std::string("--ok")})
            actions.push_back(a);
        r = Sheet(p, actions);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, "  " + texts.at(10064) + "\n")) << r.err;
        EXPECT_TRUE(Contains(r.err + r.out, "QDV_IDC_CHAPTER_BUTTON_DELL: button, shown, greyed\n")) << r.err << r.out;
        EXPECT_EQ(chapterCount(), "2");
        actions = chapters;
        for (const std::string& a : {std::string("--click"), caption(13196), std::string("--ok"), std::string("--ok"),
                                     std::string("--ok")})
            actions.push_back(a);
        r = Sheet(p, actions);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, "  " + texts.at(12001) + "\n")) << r.err;
        EXPECT_EQ(chapterCount(), "0");
    }
}

}  // namespace
