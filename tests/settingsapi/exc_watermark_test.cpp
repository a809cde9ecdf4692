// The watermark list of the conflict API: stored stamps as blocks of "@PJL SET"
// lines built from the model nodes of the watermark items.
#include <string>

#include "common/persist/prs_user_lists.h"
#include "settingsapi/exc.h"
#include "tests/settingsapi/api_fixture.h"

namespace {

// Nodes of some watermark items, added to the demo model: the text, the page
// limit with its pages, and the density.
constexpr char kWatermarkNodes[] =
    "*OpenUI *QDV_wdmWmChar: String\r\n"
    "*OptionCommand: {\"@PJL SET WMKTEXT = %\"\" \"%\" <0D0A>\"}\r\n"
    "*StringValue: 128 ASCII\r\n"
    "*CloseUI\r\n"
    "*OpenUI *QDV_wdmWmPage: Boolean\r\n"
    "*OptionCommand: {\"@PJL SET WMKPAGE = \" \" <0D0A>\"}\r\n"
    "*QDV_wdmWmPage True: \"ON\"\r\n"
    "*QDV_wdmWmPage False: \"OFF\"\r\n"
    "*DefaultQDV_wdmWmPage: False\r\n"
    "*CloseUI\r\n"
    "*OpenUI *QDV_wdmWmStartPage: Numeric\r\n"
    "*OptionCommand: {\"@PJL SET WMKSTARTPAGE = \" \" <0D0A>\"}\r\n"
    "*NumericValue: \"1 1 1 9999 1 1 1 1\"\r\n"
    "*CloseUI\r\n"
    "*OpenUI *QDV_wdmWmEndPage: Numeric\r\n"
    "*OptionCommand: {\"@PJL SET WMKENDPAGE = \" \" <0D0A>\"}\r\n"
    "*NumericValue: \"1 1 1 9999 1 1 1 1\"\r\n"
    "*CloseUI\r\n"
    "*OpenUI *QDV_wdmWmDensity: Numeric\r\n"
    "*OptionCommand: {\"@PJL SET WMKDENSITY = \" \" <0D0A>\"}\r\n"
    "*NumericValue: \"1 50 1 100 1 1 1 1\"\r\n"
    "*CloseUI\r\n";

class ExcWatermarkTest : public apitest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM",
                  testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM") + kWatermarkNodes);
        handle_ = ExcApiGetExclusive("P1");
        ASSERT_NE(handle_, nullptr);
    }
    void TearDown() override {
        ExcApiFreeExclusive(handle_);
        ApiTest::TearDown();
    }
    // Stores stamp n: kind 1 text, 2 image.
    void SaveStamp(int n, int kind, const char* text, int pageLimit) {
        SettingsContext* ctx = handle_->context;
        StgSetItemValue(ctx, 117, uint64_t(kind));
        StgSetItemValue(ctx, 929, uint64_t(uintptr_t(text)));
        StgSetItemValue(ctx, 941, uint64_t(pageLimit));
        StgSetItemValue(ctx, 942, 2);
        StgSetItemValue(ctx, 943, 5);
        StgSetItemValue(ctx, 937, 40);
        PrsSaveStamp(ctx, n);
    }
    std::string List(LONG kind, LONG* result = nullptr) {
        LONG length = -1;
        LONG r = ExcApiGetWaterMarkList(handle_, kind, 0, nullptr, &length);
        if (result) *result = r;
        std::string text(size_t(length > 0 ? length : 0), '\0');
        if (length > 0) {
            EXPECT_EQ(ExcApiGetWaterMarkList(handle_, kind, length, text.data(), &length), 0);
        }
        return text;
    }
    ExcHandle* handle_ = nullptr;
};

std::string Line(const char* name, const char* value) {
    return std::string("@PJL SET ") + name + " = " + value + " \r\n";
}

TEST_F(ExcWatermarkTest, NoStampsGiveAnEmptyList) {
    LONG length = -1;
    char buffer[8] = {'x'};
    EXPECT_EQ(ExcApiGetWaterMarkList(handle_, 0, 8, buffer, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], 'x');
}

TEST_F(ExcWatermarkTest, TextStampsAsLineBlocks) {
    SaveStamp(0, 1, "DRAFT", 0);
    SaveStamp(1, 2, "", 0);  // an image stamp
    SaveStamp(2, 1, "COPY", 1);
    // The angle's and the size's nodes are the demo model's own; an entry saved without
    // a size has the node's default.
    const std::string first = Line("WMKTEXT", "\"DRAFT\"") + Line("WMKPAGE", "OFF") + Line("WMKORDER", "PAPER") +
                              Line("WMKDENSITY", "40") + Line("WMKANGLE", "0") + Line("WMKPOINT", "72");
    const std::string third = Line("WMKTEXT", "\"COPY\"") + Line("WMKPAGE", "ON") + Line("WMKSTARTPAGE", "2") +
                              Line("WMKENDPAGE", "5") + Line("WMKORDER", "PAPER") + Line("WMKDENSITY", "40") +
                              Line("WMKANGLE", "0") + Line("WMKPOINT", "72");
    LONG result = -1;
    EXPECT_EQ(List(0, &result), first + '\0' + third + '\0' + '\0');
    EXPECT_EQ(result, 1) << "no buffer: see the length";
    // The image stamp has no text or density rows; its scale is the node's default.
    EXPECT_EQ(List(1), Line("WMKPAGE", "OFF") + Line("WMKORDER", "PAPER") + Line("WMKSCALE", "100") + '\0' + '\0');

    LONG length = 0;
    std::string small(first.size(), 'x');
    EXPECT_EQ(ExcApiGetWaterMarkList(handle_, 0, LONG(small.size()), small.data(), &length), 1);
    EXPECT_EQ(small, std::string(first.size(), 'x'));
}

// A text stamp of the demo model as it stands: every line of its block is a set line,
// the font's with its name in quotes.
TEST_F(ExcWatermarkTest, EveryLineOfADemoTextStampIsASetLine) {
    StgSetItemValue(handle_->context, 945, uint64_t(uintptr_t("Arial")));
    SaveStamp(0, 1, "DRAFT", 0);
    const std::string list = List(0);
    ASSERT_GT(list.size(), 2u);
    EXPECT_EQ(list.substr(list.size() - 2), std::string(2, '\0'));
    const std::string block = list.substr(0, list.size() - 2);
    size_t lines = 0;
    for (size_t at = 0; at < block.size(); ++lines) {
        const size_t end = block.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << block;
        EXPECT_EQ(block.compare(at, 9, "@PJL SET "), 0) << block.substr(at, end - at);
        at = end + 2;
    }
    EXPECT_GE(lines, 7u);
    EXPECT_NE(block.find(Line("WMKFONT", "\"Arial\"")), std::string::npos) << block;
}

}  // namespace
