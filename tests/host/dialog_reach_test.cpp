// The feature dialogs of the demo printer, reached as a user reaches them: from a page of
// the sheet, through the buttons and choices that open them, one change made in the
// dialog, OK pressed on the way out, and the change kept by the printer.
#include "tests/host/dialog_routes.h"
#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Kept;
using hosttest::kRoutes;
using hosttest::Route;

constexpr char kPrinter[] = "Reach";

class DialogReachTest : public hosttest::RouteFilesTest, public ::testing::WithParamInterface<Route> {
protected:
    DialogReachTest() : RouteFilesTest(kPrinter) {}
    void SetUp() override {
        RouteFilesTest::SetUp();
        // The user's own DEVMODE is there before the route runs, so that a change shows.
        ASSERT_EQ(Vdlx({"properties", kPrinter, "--ok"}).status, 0);
    }
    // Whether the job-control module keeps the text among the user's values of the printer.
    static bool JobControlKeeps(const std::string& text) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QUARN\\JobControl\\Reach", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        bool found = false;
        for (DWORD i = 0; !found; ++i) {
            WCHAR name[64] = {}, data[260] = {};
            DWORD nameChars = 64, type = 0, size = sizeof data - sizeof(WCHAR);
            if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
                ERROR_SUCCESS)
                break;
            found = type == REG_SZ && testkit::Utf8(data) == text;
        }
        RegCloseKey(key);
        return found;
    }
    // A value of the file (a Windows path), or of the printer's settings INI without
    // one ("" when there is none).
    std::string Value(const char* file, const std::string& section, const std::string& key) {
        return file ? hosttest::IniValue(testkit::Utf16(file), section, key)
                    : hosttest::SettingsIniValue(Host(u"C:\\_vdlx"), section, key);
    }
};

TEST_P(DialogReachTest, TheDialogOpensFromItsPageAndItsChangeIsKept) {
    const Route& route = GetParam();
    SCOPED_TRACE(route.dialogs);
    const std::string before = hosttest::PrinterDevmode(kPrinter, 9);
    // The value the route keeps is not there before (a user size the printer starts with
    // has a length already).
    if (route.section && route.value) {
        ASSERT_NE(Value(route.file, route.section, route.key), route.value) << "kept before the dialog was opened";
    }

    std::vector<std::string> args = {"properties", kPrinter};
    args.insert(args.end(), route.actions.begin(), route.actions.end());
    const auto r = Vdlx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hosttest::Contains(r.out + r.err, "closed with OK")) << r.out << r.err;

    if (route.kept == Kept::Nothing) {
        if (route.value) {
            EXPECT_TRUE(hosttest::Contains(r.out, route.value)) << r.out << r.err;
        }
        return;
    }
    if (route.kept == Kept::ByJobControl)
        EXPECT_TRUE(JobControlKeeps(route.value)) << r.err;
    else if (route.section)
        EXPECT_EQ(Value(route.file, route.section, route.key), route.value) << r.err;
    else
        EXPECT_NE(hosttest::PrinterDevmode(kPrinter, 9), before) << r.err;
}

// The unit dialog's radio buttons stand for the display unit's two options: Inches
// chosen there is kept as the unit's stored value 1 (the byte at 580 of the private
// DEVMODE), where a radio button's own id would not fit.
TEST_F(DialogReachTest, InchesChosenInTheUnitDialogIsTheDisplayUnitKept) {
    constexpr size_t kDisplayUnitOffset = 580;
    const auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--click", "QDV_IDC_BASIC_06", "--click", "Unit",
                         "--click", "Inches", "--ok", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string devmode = hosttest::PrinterDevmode(kPrinter, 9);
    ASSERT_GT(devmode.size(), kDisplayUnitOffset);
    EXPECT_EQ(int(devmode[kDisplayUnitOffset]), 1) << r.err;
}

// The lists of the separator-sheet and reverse-cover dialogs keep what is picked in them
// as the settings' stored values in the user's DEVMODE (the model's defaults before), and
// the chapter list keeps each chapter's tray as picked for it, until its chapters are deleted.
TEST_F(DialogReachTest, TheCoverDialogsKeepWhatIsPickedAsTheStoredValues) {
    const struct {
        const char* what;
        size_t offset;  // of the setting in the private DEVMODE
        int bytes;
        int bit;  // -1: the whole field
        int before, after;
    } kFields[] = {
        {"separator sheets printed on (0 front, 1 blank)", 542, 1, -1, 0, 1},
        {"reverse cover's tray (7 auto, 3 tray 2)", 878, 2, -1, 7, 3},
        {"reverse cover's media (1 plain, 257 thick)", 880, 2, -1, 1, 257},
        {"reverse cover printed (1 blank, 2 both sides)", 882, 1, -1, 1, 2},
        {"reverse cover's printed side out", 860, 2, 6, 0, 1},
    };
    const auto field = [](const std::string& devmode, size_t offset, int bytes, int bit) {
        int value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(devmode.at(offset + i));
        return bit < 0 ? value : (value >> bit) & 1;
    };
    const std::string before = hosttest::PrinterDevmode(kPrinter, 9);
    for (const auto& f : kFields) EXPECT_EQ(field(before, f.offset, f.bytes, f.bit), f.before) << f.what;

    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "Covers and chapters", "--click",
                   "Separator details", "--check", "2441=on", "--pick", "QDV_qdmMarkPaperType=Blank", "--ok", "--click",
                   "Reverse cover", "--check", "QDV_qdmFuncSelectReverseCover=on", "--pick",
                   "QDV_qdmReverseCoverInputTray=Tray 2", "--pick", "QDV_qdmReverseCoverMediaType=Thick paper", "--pick",
                   "QDV_qdmReverseCoverType=Printed on both sides", "--pick",
                   "QDV_qdmExtOutput2ReverseCoverOutside=Outside", "--ok", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string after = hosttest::PrinterDevmode(kPrinter, 9);
    for (const auto& f : kFields) EXPECT_EQ(field(after, f.offset, f.bytes, f.bit), f.after) << f.what << "\n" << r.err;

    r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "Covers and chapters", "--click", "Chapter list",
              "--pick", "QDV_wdmChapterTray=Tray 2", "--type", "QDV_IDC_CHAPTER_PAGE=3", "--click",
              "QDV_IDC_CHAPTER_01", "--ok", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto ini = [this](const std::string& key) {
        return hosttest::SettingsIniValue(Host(u"C:\\_vdlx"), kPrinter, key);
    };
    EXPECT_EQ(ini("wdmChapterPage1"), "3") << r.err;
    EXPECT_EQ(ini("wdmChapterTray1"), "3") << "tray 2 is kept as its stored value\n" << r.err;
    EXPECT_EQ(ini("wdmChapterNum"), "1");

    // Delete all asks first; the answer OK empties the list.
    r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "Covers and chapters", "--click", "Chapter list",
              "--click", "Delete all", "--ok", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ini("wdmChapterNum"), "0") << r.err;
}

// A colour profile added in the colour settings starts empty, whatever the last one
// held, and is kept only by OK; Change changes the one the page chose, the last one
// added, and leaves the others as they were.
TEST_F(DialogReachTest, AColourProfileIsAddedEmptyKeptByOkAndChangedAlone) {
    const auto ini = [this](const std::string& section, const std::string& key) {
        return hosttest::SettingsIniValue(Host(u"C:\\_vdlx"), section, key);
    };
    const std::vector<std::string> open = {"properties", kPrinter, "--page", "1006", "--click", "Colour settings",
                                           "--page", "4010"};
    auto run = [&](std::vector<std::string> actions) {
        std::vector<std::string> args = open;
        args.insert(args.end(), actions.begin(), actions.end());
        return Vdlx(args);
    };
    auto r = run({"--click", "Add", "--type", "QDV_wdmFavoriteName=Office", "--cancel", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ini("us", "CmmCount"), "") << "a cancelled profile is not added";

    r = run({"--click", "Add", "--type", "QDV_wdmFavoriteName=Office", "--type",
             "QDV_wdmFavoriteProfile=C:\\u\\office.qcm", "--ok", "--click", "Add", "--type",
             "QDV_wdmFavoriteProfile=C:\\u\\home.qcm", "--ok", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ini("us", "CmmCount"), "2");
    EXPECT_EQ(ini("ColorMatching0us", "qdmColorMatchingMode"), "Office");
    EXPECT_EQ(ini("ColorMatching1us", "qdmColorMatchingMode"), "") << "a new profile starts without a name";
    EXPECT_EQ(ini("ColorMatching1us", "wdmColorProfilePath"), "C:\\u\\home.qcm");

    r = run({"--click", "Add", "--type", "QDV_wdmFavoriteName=Work", "--type",
             "QDV_wdmFavoriteProfile=C:\\u\\work.qcm", "--ok", "--click", "Change", "--type",
             "QDV_wdmFavoriteName=Shop", "--ok", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ini("us", "CmmCount"), "3");
    EXPECT_EQ(ini("ColorMatching2us", "qdmColorMatchingMode"), "Shop");
    EXPECT_EQ(ini("ColorMatching2us", "wdmColorProfilePath"), "C:\\u\\work.qcm");
    EXPECT_EQ(ini("ColorMatching0us", "qdmColorMatchingMode"), "Office");
    EXPECT_EQ(ini("ColorMatching1us", "qdmColorMatchingMode"), "");
}

// The device sheet's options page opens the folder choice of the intermediate files:
// the folder typed is opened, and OK in it (the pattern typed, the folder's own line
// chosen) keeps the folder as the printer's "SpoolDirectory".
TEST_F(DialogReachTest, TheSpoolFolderChosenFromTheDeviceSheetIsKeptByThePrinter) {
    MakeDirs(u"C:\\spool");
    const auto spoolFolder = [] { return hosttest::PrinterText(u"Reach", u"SpoolDirectory"); };
    ASSERT_EQ(spoolFolder(), "");
    const auto r = Vdlx({"properties", kPrinter, "--device", "--page", "1011", "--click", "Spool folder", "--file",
                         "C:\\spool", "--file", "*.*", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(spoolFolder(), "C:\\spool") << r.err;
}

INSTANTIATE_TEST_SUITE_P(FromTheSheets, DialogReachTest, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& info) {
                             return "Route" + std::to_string(info.index);
                         });

}  // namespace
