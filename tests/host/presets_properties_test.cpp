// Favourites as a user keeps them: the printer comes with its default favourite, the
// current settings are saved under a name through the save sheet and its name dialog,
// the next sheet lists the favourite, and choosing it, or the default, brings its
// settings back.
#include <strings.h>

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
    EXPECT_TRUE(Contains(r.err, "This favourite cannot be overwritten. Choose another name.")) << r.err;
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

// A dialog that keeps refusing to close is given up after a few refusals: Add... brings
// a second favourite of an existing name, so the maintenance dialog refuses OK and
// Cancel with its message. The host names the dialog and the message, cancels the sheet
// and keeps nothing.
TEST_F(PresetsPropertiesTest, ADialogThatWillNotCloseIsGivenUp) {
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
    EXPECT_TRUE(Contains(r.err, "would not close (it said: \"Another favourite has this name already.")) << r.err;
    size_t boxes = 0;
    for (size_t at = r.err.find("message box"); at != std::string::npos; at = r.err.find("message box", at + 1)) ++boxes;
    EXPECT_LE(boxes, 8u) << "the refusals are not pressed without end";
    EXPECT_EQ(hosttest::PrinterDevmode(kPrinter, 9), kept) << "the sheet was cancelled: nothing kept";
}

}  // namespace
