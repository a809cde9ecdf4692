// The ways into the demo printer's feature dialogs from its sheets, as a user goes:
// one table serves the test that each dialog opens and keeps its change and the test
// that every control of each dialog is alive.
#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/host/vdlx_run.h"

namespace hosttest {

// One way into a dialog: the actions after "vdlx properties PRINTER" (the page, the
// clicks and choices that open the dialog, one change in it and the OK buttons that
// close it and the sheet), and where the change is kept: a key of a file the route
// writes (a Windows path) or of the printer's settings INI (no file) with its value,
// or, without a section, the user's DEVMODE (which then carries the value's text, when
// one is given). The job-control module keeps what it is told (the value among the
// printer's values there), and a dialog that only shows keeps nothing: the route opens
// it, works a control in it or lists what it shows (the value, when given, is a text of
// the route's output) and closes it with OK. A sheet of several pages is listed by the
// walk of the dialogs only where a way lists it: its way lists every page, not only the
// page it ends on.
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

inline const Route kRoutes[] = {
    {"1022 text stamp",
     {"--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type", "QDV_wdmWmCharName=Review", "--type",
      "QDV_wdmWmChar=REVIEW", "--ok", "--ok"},
     nullptr,
     "Stamp5us",
     "wdmWmCharName",
     "Review"},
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
    // The user sizes show in the display unit, inches on this machine: 11.00 in is
    // 13,200 dots at 1200 dpi (the size is turned to landscape on the way).
    {"1041 custom size, 1017 a user size typed in inches",
     {"--page", "1002", "--click", "QDV_IDC_BASIC_06", "--click", "QDV_IDC_FREESIZE_INPUT_08", "--type",
      "QDV_wdmFreeSizeLength=11.00", "--click", "Landscape", "--ok", "--ok", "--ok"},
     nullptr,
     "FreeSize0us",
     "wdmFreeSizeLength",
     "13200"},
    // A user size's feed direction is kept as the limit table and printing read it:
    // 1 fed short edge first, 2 turned (landscape).
    {"1041 custom size, 1017 a user size turned to landscape",
     {"--page", "1002", "--click", "QDV_IDC_BASIC_06", "--click", "QDV_IDC_FREESIZE_INPUT_08", "--click", "Landscape",
      "--ok", "--ok", "--ok"},
     nullptr,
     "FreeSize0us",
     "wdmFreeSizeOrient",
     "2"},
    {"1001 favourites, its save sheet (1003, 1002, 1004, 1005), each page listed and the sheet cancelled; then "
     "the paper size",
     {"--page", "1001", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--list", "--page", "1002", "--list", "--page",
      "1004", "--list", "--page", "1005", "--list", "--cancel", "--pick", "QDV_dmPaperSize=A3", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     nullptr},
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
    {"1006 quality, the colour settings sheet (1021, 1038, 4010, 1029), each page listed: the brightness on 1038",
     {"--page", "1006", "--click", "Colour settings", "--page", "1021", "--list", "--page", "4010", "--list", "--page",
      "1029", "--list", "--page", "1038", "--type", "2263=20", "--ok", "--ok"},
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
     {"--page", "1005", "--click", "About", "--list", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     "dialog 1025 \"About\"\n2361 (no label) QDV_IDC_VERSION_01: picture, shown\n",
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
    // The back cover's switch is greyed on this printer, and its tray with it.
    {"1042 covers and chapters, 1043 the back cover shown",
     {"--page", "1003", "--click", "Covers and chapters", "--click", "Back cover", "--list", "--ok", "--ok", "--ok"},
     nullptr,
     nullptr,
     nullptr,
     "2752 \"Back cover tray\" QDV_qdmBackCoverInputTray: drop-down list, shown, greyed, value \"Auto select\"",
     Kept::Nothing},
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

// A printer and the files the routes choose in their file dialogs: a picture
// C:\\u\\logo.bmp and an overlay C:\\u\\form.qpo.
class RouteFilesTest : public PrinterTest {
protected:
    explicit RouteFilesTest(const char* printer) : PrinterTest({printer}) {}
    void SetUp() override {
        PrinterTest::SetUp();
        MakeDirs(u"C:\\u");
        WriteBitmap(Host(u"C:\\u\\logo.bmp"));
        std::ofstream(Host(u"C:\\u\\form.qpo"), std::ios::binary) << "overlay";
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
};

// A route is named in a test's output by its dialogs.
inline void PrintTo(const Route& route, std::ostream* out) { *out << route.dialogs; }

}  // namespace hosttest
