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
// or, without a section, the user's DEVMODE.
struct Route {
    const char* dialogs;
    std::vector<std::string> actions;
    const char* file;
    const char* section;
    const char* key;
    const char* value;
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

    if (route.section)
        EXPECT_EQ(Value(route.file, route.section, route.key), route.value) << r.err;
    else
        EXPECT_NE(hosttest::PrinterDevmode(kPrinter, 9), before) << r.err;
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
