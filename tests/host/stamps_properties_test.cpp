// Stamps set as a user sets them: the properties verb opens the edit page, a new text
// stamp is made in its dialog, and the entry lands in the printer's settings INI; a
// cancelled dialog keeps nothing.
#include <filesystem>

#include "tests/host/vdlx_run.h"

namespace {

constexpr char kPrinter[] = "Stamps";

class StampsPropertiesTest : public hosttest::PrinterTest {
protected:
    StampsPropertiesTest() : PrinterTest({kPrinter}) {}

    // A value of the settings INI that holds the stamps ("" when there is none).
    std::string Ini(const std::string& section, const std::string& key) {
        for (const auto& entry : std::filesystem::directory_iterator(Host(u"C:\\_vdlx"))) {
            if (entry.path().extension() != ".ini") continue;
            const std::u16string path = u"C:\\_vdlx\\" + testkit::Utf16(entry.path().filename().string());
            WCHAR out[260] = {};
            GetPrivateProfileStringW(testkit::Utf16(section).c_str(), testkit::Utf16(key).c_str(), u"", out, 260,
                                     path.c_str());
            if (out[0]) return testkit::Utf8(out);
        }
        return "";
    }
};

TEST_F(StampsPropertiesTest, ANewTextStampMadeInTheSheetIsKeptAndACancelledOneIsNot) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "2091", "--type", "2310=Draft", "--type",
                   "2312=DRAFT", "--cancel", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("us", "StampCount"), "0");  // as the printer's set-up seeded it
    EXPECT_EQ(Ini("Stamp0us", "wdmWmCharName"), "");

    r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
              "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--ok", "--check", "2088=on", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("us", "StampCount"), "1");
    EXPECT_EQ(Ini("Stamp0us", "wdmWmCharName"), "Draft");
    EXPECT_EQ(Ini("Stamp0us", "wdmWmChar"), "DRAFT");
    EXPECT_EQ(Ini("Stamp0us", "qdmWmKind"), "1");
}

}  // namespace
