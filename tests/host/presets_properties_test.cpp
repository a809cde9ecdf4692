// Favourites as a user keeps them: the printer comes with its default favourite, the
// current settings are saved under a name through the save sheet and its name dialog,
// the next sheet lists the favourite, and choosing it, or the default, brings its
// settings back.
#include <strings.h>

#include <cstdlib>
#include <filesystem>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Favourites";

class PresetsPropertiesTest : public hosttest::PrinterTest {
protected:
    PresetsPropertiesTest() : PrinterTest({kPrinter}) {}

    // The paper of the user's own DEVMODE; 0 when the user has none.
    short UserPaper() {
        const std::string dm = hosttest::PrinterDevmode(kPrinter, 9);
        return dm.size() >= sizeof(DEVMODEW) ? reinterpret_cast<const DEVMODEW*>(dm.data())->dmPaperSize : 0;
    }
    // A run of the document sheet's favourites page with the actions, closed with OK.
    hosttest::Result Favourites(std::vector<std::string> actions) {
        std::vector<std::string> args = {"properties", kPrinter, "--page", "1001"};
        args.insert(args.end(), actions.begin(), actions.end());
        args.push_back("--ok");
        return Vdlx(args);
    }
};

TEST_F(PresetsPropertiesTest, ASavedFavouriteIsListedAndChoosingItBringsItsSettingsBack) {
    // The change button opens the save sheet; its button saves a new favourite through
    // the name dialog, and the sheet closes by itself.
    auto r = Favourites({"--pick", "QDV_dmPaperSize=A3", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--click", "11111",
                         "--type", "QDV_wdmPresetName=Mine", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(UserPaper(), DMPAPER_A3);

    // The default favourite comes with the printer; the default button and the list
    // both choose it.
    r = Favourites({"--click", "QDV_IDC_PRESET_02"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(UserPaper(), DMPAPER_A4);
    r = Favourites({"--pick", "QDV_qdmPresetNo=Mine"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(UserPaper(), DMPAPER_A3);
    r = Favourites({"--pick", "QDV_qdmPresetNo=Standard"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(UserPaper(), DMPAPER_A4);

    // A name the list does not show.
    r = Favourites({"--pick", "QDV_qdmPresetNo=Theirs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "has no entry \"Theirs\"")) << r.err;
}

// The default favourite is never overwritten: saving under its name is refused with
// the message, and choosing it afterwards still brings its own settings.
TEST_F(PresetsPropertiesTest, TheDefaultFavouriteCannotBeSavedOver) {
    auto r = Favourites({"--pick", "QDV_dmPaperSize=A3", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--click", "11111",
                         "--type", "QDV_wdmPresetName=Standard", "--ok", "--cancel", "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "This name cannot be used: it is empty or names no file, the file has another "
                                "extension, the path is longer than 258 characters, or it names a favourite that "
                                "cannot be overwritten. Choose another name."))
        << r.err;
    EXPECT_EQ(UserPaper(), DMPAPER_A3);
    r = Favourites({"--pick", "QDV_qdmPresetNo=Standard"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(UserPaper(), DMPAPER_A4);
}

// The save sheet closes only with its own buttons: OK is not one of them, so asking for
// it is an error that cancels everything, and Cancel leaves the settings as they were.
TEST_F(PresetsPropertiesTest, TheSaveSheetIsClosedWithItsOwnButtons) {
    auto r = Favourites({"--pick", "QDV_dmPaperSize=A3", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--ok"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "the open sheet has no OK button to press")) << r.err;
    EXPECT_EQ(UserPaper(), 0);

    r = Favourites({"--pick", "QDV_dmPaperSize=A3", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(UserPaper(), DMPAPER_A3);
    r = Favourites({"--pick", "QDV_qdmPresetNo=Mine"});
    EXPECT_EQ(r.status, 1);
}

// Maintenance writes its changes of the list at once; Cancel takes every one of them
// back, and adding a file reads its name and comment without writing the file.
TEST_F(PresetsPropertiesTest, CancelledMaintenanceLeavesTheListAndAnAddedFileAsTheyWere) {
    for (const char* name : {"Mine", "Yours"}) {
        auto r = Favourites({"--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--click", "11111", "--type",
                             std::string("QDV_wdmPresetName=") + name, "--ok"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    auto list = [&] {
        std::string keys;
        for (const auto& entry : std::filesystem::directory_iterator(Host(u"C:\\_vdlx"))) {
            if (entry.path().extension() != ".ini") continue;
            const std::u16string ini = u"C:\\_vdlx\\" + testkit::Utf16(entry.path().filename().string());
            WCHAR text[8192] = {};
            DWORD n = GetPrivateProfileSectionW(u"Favourites", text, 8192, ini.c_str());
            // In the order of the keys; a key with an empty value reads as one that is absent.
            std::map<std::string, std::string> sorted;
            for (DWORD i = 0; i < n; i += DWORD(std::u16string(text + i).size()) + 1) {
                std::string line = testkit::Utf8(text + i);
                size_t eq = line.find('=');
                if (eq == std::string::npos || eq + 1 == line.size()) continue;
                if (line.rfind("PresetList", 0) == 0 || line.rfind("Count=", 0) == 0) sorted[line.substr(0, eq)] = line;
            }
            for (const auto& [key, line] : sorted) keys += line + "\n";
        }
        return keys;
    };
    const std::string before = list();
    ASSERT_TRUE(Contains(before, "Count=3")) << before;

    // A preset file of this printer somewhere else, with a key no save writes.
    std::filesystem::create_directories(Host(u"C:\\u"));
    WCHAR mine[1025] = {};
    for (const auto& entry : std::filesystem::directory_iterator(Host(u"C:\\_vdlx")))
        if (entry.path().extension() == ".ini" && !mine[0])
            GetPrivateProfileStringW(u"Favourites", u"PresetList1", u"", mine, 1025,
                                     (u"C:\\_vdlx\\" + testkit::Utf16(entry.path().filename().string())).c_str());
    ASSERT_NE(mine[0], 0);
    ASSERT_TRUE(CopyFileW(mine, u"C:\\u\\good.qst", FALSE));
    WritePrivateProfileStringW(u"Favourites", u"wdmPresetName", u"Good", u"C:\\u\\good.qst");
    WritePrivateProfileStringW(u"Favourites", u"KeptKey", u"1", u"C:\\u\\good.qst");
    const std::string good = testkit::ReadHostFile(Host(u"C:\\u\\good.qst"));

    const std::vector<std::vector<std::string>> cases = {
        {"--click", "QDV_IDC_MAINTENANCE_03", "--file", "C:\\u\\good.qst"},
        {"--pick", "QDV_qdmPresetNo=Yours", "--click", "QDV_IDC_MAINTENANCE_04"},
        {"--pick", "QDV_qdmPresetNo=Mine", "--click", "QDV_IDC_MAINTENANCE_05"},
        {"--pick", "QDV_qdmPresetNo=Mine", "--click", "QDV_IDC_MAINTENANCE_01"},
    };
    for (const auto& actions : cases) {
        std::vector<std::string> args = {"properties", kPrinter, "--page", "1001"};
        const size_t maintenance = actions[0] == "--pick" ? 2 : 0;
        args.insert(args.end(), actions.begin(), actions.begin() + long(maintenance));
        args.insert(args.end(), {"--click", "QDV_IDC_PRESET_01"});
        args.insert(args.end(), actions.begin() + long(maintenance), actions.end());
        args.insert(args.end(), {"--cancel", "--cancel"});
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << actions[maintenance + 1] << ": " << r.err;
        EXPECT_EQ(list(), before) << actions[maintenance + 1];
        EXPECT_EQ(testkit::ReadHostFile(Host(u"C:\\u\\good.qst")), good) << actions[maintenance + 1];
    }
}

// A dialog that refuses to close is not pressed without end: Add... brings a second
// favourite of an existing name, so the maintenance dialog refuses OK with its message;
// its Cancel takes the list back, the host cancels the sheet, exits 1 and keeps nothing.
TEST_F(PresetsPropertiesTest, ARefusedDialogEndsTheSheetWithNothingKept) {
    auto r = Favourites({"--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--click", "11111", "--type",
                         "QDV_wdmPresetName=Mine", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string kept = hosttest::PrinterDevmode(kPrinter, 9);
    // The favourite's file again, under a name of its own.
    std::string saved;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_ + "/drive_c"))
        if (strcasecmp(e.path().filename().c_str(), "user0000.qst") == 0) saved = e.path().string();
    ASSERT_FALSE(saved.empty());
    std::filesystem::create_directories(root_ + "/drive_c/u");
    std::filesystem::copy_file(saved, root_ + "/drive_c/u/again.qst");

    r = hosttest::RunWithin(60, root_,
                            {"properties", kPrinter, "--page", "1001", "--pick", "QDV_dmPaperSize=A3", "--click",
                             "QDV_IDC_PRESET_01", "--click", "QDV_IDC_MAINTENANCE_03", "--file", "C:\\u\\again.qst",
                             "--ok", "--ok"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "Another favourite has this name already.")) << r.err;
    size_t boxes = 0;
    for (size_t at = r.err.find("message box"); at != std::string::npos; at = r.err.find("message box", at + 1)) ++boxes;
    EXPECT_LE(boxes, 8u) << "the refusals are not pressed without end";
    EXPECT_EQ(hosttest::PrinterDevmode(kPrinter, 9), kept) << "the sheet was cancelled: nothing kept";
}

// Each favourite of the list is drawn as the preview of its settings (the paper with its
// letter in the preview's blue ink) above its name: the list is the left column of the
// page, apart from the page's own preview on the right.
TEST_F(PresetsPropertiesTest, TheFavouritesListShowsEachFavouritesPreview) {
    const std::string png = root_ + "/favourites.png";
    const auto r = Favourites({"--png", png});
    ASSERT_EQ(r.status, 0) << r.err;
    hosttest::Picture page;
    ASSERT_TRUE(hosttest::ReadPng(png, &page));
    size_t ink = 0;
    for (size_t y = 0; y < page.height; ++y)
        for (size_t x = 0; x < page.width * 2 / 5; ++x) {
            const png_byte* px = &page.rgb[(y * page.width + x) * 3];
            ink += std::abs(px[0] - 30) < 20 && std::abs(px[1] - 90) < 20 && std::abs(px[2] - 200) < 20;
        }
    EXPECT_GT(ink, 20u) << "the default favourite's preview";
}

}  // namespace
