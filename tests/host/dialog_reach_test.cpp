// The feature dialogs of the demo printer, reached as a user reaches them: from a page of
// the sheet, through the buttons and choices that open them, one change made in the
// dialog, OK pressed on the way out, and the change kept by the printer.
#include <fstream>

#include "tests/host/vdlx_run.h"

namespace {

constexpr char kPrinter[] = "Reach";

// One way into a dialog: the actions after "vdlx properties PRINTER" (the page, the
// clicks and choices that open the dialog, one change in it and the OK buttons that
// close it and the sheet), and where the change is kept: a key of a file the route
// writes (a Windows path) or of the printer's settings INI (no file) with its value,
// or, without a section, the user's DEVMODE (which then carries the value's text, when
// one is given). The job-control module keeps what it is told (the value among the
// printer's values there), and a dialog that only shows keeps nothing: the route opens
// it, works a control in it and closes it with OK.
enum class Kept { AsGiven, ByJobControl, Nothing };
struct Route {
    const char* dialogs;
    std::vector<std::string> actions;
    const char* file;
    const char* section;
    const char* key;
    const char* value;
    Kept kept = Kept::AsGiven;
};

const Route kRoutes[] = {
    {"1022 text stamp",
     {"--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type", "QDV_wdmWmCharName=Draft", "--type",
      "QDV_wdmWmChar=DRAFT", "--ok", "--ok"},
     nullptr,
     "Stamp5us",
     "wdmWmCharName",
     "Draft"},
    {"1023 picture stamp, 4003 its picture file",
     {"--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_IMAGESTAMP", "--type", "QDV_wdmWmImageName=Logo", "--click",
      "QDV_IDC_STAMP_IMAGE_01", "--file", "C:\\u\\logo.bmp", "--ok", "--ok"},
     nullptr,
     "Stamp5us",
     "wdmWmImage",
     "C:\\u\\logo.bmp"},
    {"1037 overlay, 4008 its overlay file",
     {"--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_OVERLAY", "--type", "QDV_wdmWmImageName=Form", "--click",
      "QDV_IDC_OVERLAY_01", "--file", "C:\\u\\form.qpo", "--ok", "--ok"},
     nullptr,
     "Stamp5us",
     "wdmWmImage",
     "C:\\u\\form.qpo"},
    {"1019 job type, 4005 its password again",
     {"--page", "1002", "--pick", "QDV_qdmPrnMethod=Secure print", "--type", "2245=K7q2Zt9x", "--ok", "--type",
      "2527=K7q2Zt9x", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1041 custom size",
     {"--page", "1002", "--click", "QDV_IDC_BASIC_06", "--type", "2689=150", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1041 custom size, 1013 its unit",
     {"--page", "1002", "--click", "QDV_IDC_BASIC_06", "--click", "Unit", "--click", "Inches", "--ok", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1041 custom size, 1017 the user sizes",
     {"--page", "1002", "--click", "QDV_IDC_BASIC_06", "--click", "QDV_IDC_FREESIZE_INPUT_08", "--type",
      "QDV_wdmFreeSizeName=Poster", "--ok", "--ok", "--ok"},
     nullptr,
     "FreeSize0us",
     "wdmFreeSizeName",
     "Poster"},
    {"1007 favourites, 4009 settings file saved from it",
     {"--page", "1001", "--click", "QDV_IDC_PRESET_01", "--click", "QDV_IDC_MAINTENANCE_07", "--file",
      "C:\\u\\kept.qst", "--ok", "--ok"},
     "C:\\u\\kept.qst",
     "ScenarioInstallData",
     "DriverVersion",
     "7.60"},
    {"1007 favourites, 4002 settings file saved or read from it",
     {"--page", "1001", "--click", "QDV_IDC_PRESET_01", "--click", "Settings file", "--file", "C:\\u\\own.qst", "--ok",
      "--ok"},
     "C:\\u\\own.qst",
     "ScenarioInstallData",
     "DriverVersion",
     "7.60"},
    {"1006 quality, the colour settings sheet (1021, 1038, 4010, 1029): the brightness on 1038",
     {"--page", "1006", "--click", "Colour settings", "--page", "1038", "--type", "2263=20", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1006 quality, the colour settings sheet, 4011 a colour profile added",
     {"--page", "1006", "--click", "Colour settings", "--page", "4010", "--click", "Add", "--type",
      "QDV_wdmFavoriteName=Office", "--type", "QDV_wdmFavoriteProfile=C:\\u\\office.qcm", "--ok", "--ok", "--ok"},
     nullptr,
     "ColorMatching0us",
     "wdmColorProfilePath",
     "C:\\u\\office.qcm"},
    {"1006 quality, the colour settings sheet, 4012 the chosen colour profile changed",
     {"--page", "1006", "--click", "Colour settings", "--page", "4010", "--click", "Add", "--type",
      "QDV_wdmFavoriteName=Office", "--ok", "--click", "Change", "--type", "QDV_wdmFavoriteName=Home", "--ok", "--ok",
      "--ok"},
     nullptr,
     "ColorMatching0us",
     "qdmColorMatchingMode",
     "Home"},
    {"1005 others, 1025 the version shown",
     {"--page", "1005", "--click", "About", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     Kept::Nothing},
    {"1003 layout, 1042 covers and chapters: the front cover",
     {"--page", "1003", "--click", "Covers and chapters", "--check", "QDV_qdmFuncSelectCover=on", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1042 covers and chapters, 1044 the chapter list: a chapter from page 3",
     {"--page", "1003", "--click", "Covers and chapters", "--click", "Chapter list", "--type",
      "QDV_IDC_CHAPTER_PAGE=3", "--click", "QDV_IDC_CHAPTER_01", "--ok", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1042 covers and chapters, 1043 the back cover: its tray",
     {"--page", "1003", "--click", "Covers and chapters", "--click", "Back cover", "--pick",
      "QDV_qdmBackCoverInputTray=Tray 2", "--ok", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1042 covers and chapters, 4014 the reverse cover",
     {"--page", "1003", "--click", "Covers and chapters", "--click", "Reverse cover", "--check",
      "QDV_qdmFuncSelectReverseCover=on", "--ok", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1042 covers and chapters, 1030 the front cover's own dialog: the front cover",
     {"--page", "1003", "--click", "Covers and chapters", "--click", "Cover details", "--check", "2437=on", "--ok",
      "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1042 covers and chapters, 1031 the separator sheets' own dialog: the separator sheets",
     {"--page", "1003", "--click", "Covers and chapters", "--click", "Separator details", "--check", "2441=on",
      "--ok", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
    {"1006 quality, 1020 the quality summary shown (its summary clicked)",
     {"--page", "1006", "--click", "Quality summary", "--click", "QDV_IDC_STATUS_LIST", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     Kept::Nothing},
    {"1019 job type, 4019 advanced settings with user authentication, 4022 the user and 4020 the password again",
     {"--page", "1002", "--pick", "QDV_qdmPrnMethod=Secure print", "--click", "Advanced", "--check",
      "User authentication=on", "--ok", "--click", "Authentication", "--type", "QDV_wdmAuthenticationUserName=alice",
      "--type", "QDV_wdmAuthenticationPassword=pass", "--ok", "--type", "QDV_wdmChkAuthenticationPassword=pass", "--ok",
      "--type", "2245=K7q2Zt9x", "--ok", "--type", "2527=K7q2Zt9x", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     "alice",
     Kept::ByJobControl},
};

void PrintTo(const Route& route, std::ostream* out) { *out << route.dialogs; }

class DialogReachTest : public hosttest::PrinterTest, public ::testing::WithParamInterface<Route> {
protected:
    DialogReachTest() : PrinterTest({kPrinter}) {}
    void SetUp() override {
        PrinterTest::SetUp();
        MakeDirs(u"C:\\u");
        WriteBitmap(Host(u"C:\\u\\logo.bmp"));
        std::ofstream(Host(u"C:\\u\\form.qpo"), std::ios::binary) << "overlay";
        // The user's own DEVMODE is there before the route runs, so that a change shows.
        ASSERT_EQ(Vdlx({"properties", kPrinter, "--ok"}).status, 0);
    }
    // An 8 x 8 black picture as a 24-bit bitmap file.
    static void WriteBitmap(const std::string& path) {
        const uint32_t width = 8, height = 8, row = 24, pixels = row * height;
        std::string file(54 + pixels, '\0');
        auto put = [&file](size_t at, uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) file[at + i] = char((value >> (8 * i)) & 0xFF);
        };
        file[0] = 'B';
        file[1] = 'M';
        put(2, uint32_t(file.size()), 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, width, 4);
        put(22, height, 4);
        put(26, 1, 2);
        put(28, 24, 2);
        put(34, pixels, 4);
        std::ofstream(path, std::ios::binary) << file;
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
    if (route.section) {
        ASSERT_EQ(Value(route.file, route.section, route.key), "") << "set before the dialog was opened";
    }

    std::vector<std::string> args = {"properties", kPrinter};
    args.insert(args.end(), route.actions.begin(), route.actions.end());
    const auto r = Vdlx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(hosttest::Contains(r.out + r.err, "closed with OK")) << r.out << r.err;

    if (route.kept == Kept::Nothing) return;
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
    const auto spoolFolder = [] {
        HANDLE h = nullptr;
        WCHAR data[260] = {};
        DWORD type = 0, needed = 0;
        if (OpenPrinterW(const_cast<LPWSTR>(u"Reach"), &h, nullptr)) {
            GetPrinterDataW(h, const_cast<LPWSTR>(u"SpoolDirectory"), &type, reinterpret_cast<BYTE*>(data),
                            sizeof data - sizeof(WCHAR), &needed);
            ClosePrinter(h);
        }
        return testkit::Utf8(data);
    };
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
