// OK on the device sheet keeps what the administrator set there in the printer data:
// the installed options and the TrueType font substitution table, as the printer's
// information shows them afterwards; Cancel keeps nothing.
#include <string>
#include <vector>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

class DeviceSheetApplyTest : public hosttest::PrinterTest {
protected:
    DeviceSheetApplyTest() : PrinterTest({"Q"}) {}
    std::string Show() {
        auto r = Vdlx({"printer", "show", "Q"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    hosttest::Result Sheet(const std::string& page, std::vector<std::string> actions) {
        std::vector<std::string> args = {"properties", "Q", "--device", "--page", page};
        args.insert(args.end(), actions.begin(), actions.end());
        return Vdlx(args);
    }
    // The first bytes of a printer-data value as "printer show" dumps them.
    static std::string FirstBytes(const std::string& show, const std::string& value) {
        size_t at = show.find("\n  " + value + " ");
        if (at == std::string::npos) return "";
        at = show.find('\n', at + 1);
        if (at == std::string::npos) return "";
        return show.substr(at + 1, 30);
    }
};

// The hard disk is fitted on a fresh printer; picking it in the option list takes it off.
TEST_F(DeviceSheetApplyTest, InstalledOptionsReachThePrinterDataOnOk) {
    const std::string off = "qdmOutputOptionTypeHDD (10070)     0";
    const std::string on = "qdmOutputOptionTypeHDD (10070)     1";
    ASSERT_TRUE(Contains(Show(), on));
    auto r = Sheet("1011", {"--pick", "2164=Hard disk", "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(Show(), on));
    r = Sheet("1011", {"--pick", "2164=Hard disk", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(Show(), off));
}

TEST_F(DeviceSheetApplyTest, FontSubstitutionReachesThePrinterDataOnOk) {
    // The model's table pairs Courier New (its second entry) with Courier.
    const std::string courier = "      43 00 6f 00 75 00 72 00 ";
    const std::string times = "      54 00 69 00 6d 00 65 00 ";
    ASSERT_EQ(FirstBytes(Show(), "DevFontTable2"), courier);
    std::string face = "Courier New";
    face.resize(31, ' ');
    for (const char* button : {"--cancel", "--ok"}) {
        auto r = Sheet("1009", {"--pick", "2385=" + face + " > Courier", "--pick", "2384=Times Roman", button});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(FirstBytes(Show(), "DevFontTable2"), std::string(button) == "--ok" ? times : courier) << button;
    }
}

}  // namespace
