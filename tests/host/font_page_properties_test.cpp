// The device sheet's font page as a user works it with the properties verb: the
// TrueType faces shown with their substitutes, a device font chosen for a face, and a
// picture of the page.
#include <filesystem>
#include <fstream>

#include "tests/host/vdlx_run.h"

namespace {

constexpr char kPrinter[] = "Fonts";

// The entry of a face in the substitution list: the face padded to 31 characters,
// " > " and the device font.
std::string Entry(std::string face, const std::string& device) {
    face.resize(31, ' ');
    return face + " > " + device;
}

class FontPagePropertiesTest : public hosttest::PrinterTest {
protected:
    FontPagePropertiesTest() : PrinterTest({kPrinter}) {}
    hosttest::Result FontPage(std::vector<std::string> actions) {
        std::vector<std::string> args = {"properties", kPrinter, "--device", "--page", "1009"};
        args.insert(args.end(), actions.begin(), actions.end());
        return Vdlx(args);
    }
};

TEST_F(FontPagePropertiesTest, UserChoosesADeviceFontForAFace) {
    const std::string png = root_ + "/font-page.png";
    // The model's table pairs Courier New with Courier; the user takes Times Roman.
    auto r = FontPage({"--pick", "2385=" + Entry("Courier New", "Courier"), "--pick", "2384=Times Roman", "--pick",
                       "2385=" + Entry("Courier New", "Times Roman"), "--png", png, "--ok"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(png));
    // Vertical and non-TrueType families are never shown.
    for (const char* face : {"@MS Gothic", "MS Sans Serif"}) {
        r = FontPage({"--pick", "2385=" + Entry(face, "Courier"), "--cancel"});
        EXPECT_EQ(r.status, 1) << face;
    }
}

// The first device font stands for "no substitute", so that every device font the list
// offers, the first real one included, can be chosen, kept and printed.
TEST_F(FontPagePropertiesTest, EveryDeviceFontOfferedIsKeptAndPrinted) {
    auto r = FontPage({"--pick", "2385=" + Entry("Times New Roman", "Times Roman"), "--pick", "2384=Courier",
                       "--pick", "2385=" + Entry("Arial", "Helvetica"), "--pick", "2384=No substitute", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = FontPage({"--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& entry : {Entry("Times New Roman", "Courier"), Entry("Courier New", "Courier"),
                                     Entry("Arial", "No substitute"), Entry("MS Gothic", "No substitute")})
        EXPECT_TRUE(hosttest::Contains(r.out, "\"" + entry + "\"")) << entry << "\n" << r.out;

    const std::string text = root_ + "/page.txt", job = root_ + "/page.vdlx";
    std::ofstream(text) << "Text.\n";
    r = Vdlx({"print", kPrinter, text, "-o", job});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string header = hosttest::PrintedJobHeader(job);
    // A face without a substitute leaves the table; the stand-in of "no substitute" is
    // not one of the printer's fonts.
    EXPECT_TRUE(hosttest::Contains(
        header, "@PJL SET SUBFONTTABLE = \"Courier New+Courier/Times New Roman+Courier/Symbol+Symbol\""))
        << header;
    EXPECT_TRUE(hosttest::Contains(
        header, "@PJL SET DEVFONTID = \"1+Courier/2+Helvetica/3+Times Roman/4+Letter Gothic/5+Symbol\""))
        << header;
}

}  // namespace
