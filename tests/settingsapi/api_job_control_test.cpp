// The job-control values of the driver API on both platforms, through the stand-in of
// the printer's job-control module; the function flags of the model INI; the custom
// paper of a paper record.
#include <cstring>
#include <filesystem>

#include "common/persist/jc_bridge.h"
#include "tests/render/item_text.h"
#include "tests/settingsapi/api_fixture.h"

namespace {

using apitest::ApiTest;

using rtest::ItemText;

void SetItemText(SettingsContext* ctx, WORD id, const std::u16string& text) {
    StgWriteItemText(ctx, StgFindItem(ctx, id), text.c_str());
}

class JobControlTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        module_ = DriverFolder() + u"Jarlo64.DLL";
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/Jarlo64.dll", Host(module_), ec);
        ASSERT_FALSE(ec) << ec.message();
        // The module keeps the values in its memory: the test holds it loaded.
        keep_ = LoadLibraryW(module_.c_str());
        ASSERT_NE(keep_, nullptr);
        ctx_ = OpenInProcess();
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override {
        plattest::ResetProfile();
        ApiTest::TearDown();
        if (keep_) FreeLibrary(keep_);
    }
    void Win9x() {
        Profile().platformId = VER_PLATFORM_WIN32_WINDOWS;
        ASSERT_TRUE(CmnIsWin9x());
    }

    std::u16string module_;
    HMODULE keep_ = nullptr;
    SettingsContext* ctx_ = nullptr;
};

// Each text value goes out through its bit and comes back into its item, on both
// platforms; texts are cut to their item.
TEST_F(JobControlTest, ValuesGoOutAndComeBackOnBothPlatforms) {
    const struct {
        DWORD bit;
        WORD item;
        const char16_t* text;
        const char16_t* back;
    } cases[] = {
        {0x1, 203, u"U1", u"U1"},
        {0x2, 204, u"Owner", u"Owner"},
        {0x4, 207, u"secret", u"secret"},
        {0x8, 202, u"id42", u"id42"},
        {0x10, 206, u"A very long report name.doc", u"A very long repo"},
        {0x80, 208, u"stored", u"stored"},
    };
    for (bool win9x : {false, true}) {
        if (win9x) Win9x();
        ApiCallPrinter printer(ctx_);
        ASSERT_TRUE(printer.ok());
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (win9x ? "9x " : "NT ") << c.bit);
            SetItemText(ctx_, c.item, c.text);
            EXPECT_EQ(ApiWriteJobControlValue(ctx_, c.bit), win9x ? 1u : 0u);
            SetItemText(ctx_, c.item, u"");
            ApiReadJobControlValues(ctx_, c.bit);
            EXPECT_EQ(ItemText(ctx_, c.item), c.back);
        }
    }
}

TEST_F(JobControlTest, Windows9xReadsTheTelephoneLineAsANumber) {
    Win9x();
    ApiCallPrinter printer(ctx_);
    ASSERT_TRUE(printer.ok());
    ASSERT_TRUE(ApiJobControlSetValue(ctx_->printer, 7, JC_KIND_TEXT, u"12", 6));
    StgSetItemValue(ctx_, 232, 0);
    ApiReadJobControlValues(ctx_, 0x40);
    EXPECT_EQ(StgGetItemValue(ctx_, 232, nullptr), 12u);
    // Bits that name no value to write come back as they came, and nothing is sent.
    for (DWORD bit : {0x20u, 0x40u, 0x100u, 0x4000u}) EXPECT_EQ(ApiWriteJobControlValue(ctx_, bit), bit);
}

// Without the module a read leaves the items, a write reports 0.
TEST_F(JobControlTest, Windows9xWithoutTheModuleChangesNothing) {
    Win9x();
    ApiCallPrinter printer(ctx_);
    ASSERT_TRUE(printer.ok());
    SetItemText(ctx_, 203, u"U1");
    ASSERT_EQ(ApiWriteJobControlValue(ctx_, 0x1), 1u);
    FreeLibrary(keep_);
    keep_ = nullptr;
    std::filesystem::remove(Host(module_));
    SetItemText(ctx_, 203, u"U2");
    EXPECT_EQ(ApiWriteJobControlValue(ctx_, 0x1), 0u);
    ApiReadJobControlValues(ctx_, API_JC_READ_MASK);
    EXPECT_EQ(ItemText(ctx_, 203), u"U2");
    EXPECT_FALSE(ApiJobControlSetValue(ctx_->printer, 1, JC_KIND_TEXT, u"U3", 6));
}

TEST_F(JobControlTest, FunctionBitsOfTheModelIni) {
    ApiCallPrinter printer(ctx_);
    ASSERT_TRUE(printer.ok());
    const struct {
        const char16_t* flags;
        BOOL bit0, bit1, bit2;
    } cases[] = {{u"0", FALSE, FALSE, FALSE}, {u"1", TRUE, FALSE, FALSE}, {u"6", FALSE, TRUE, TRUE},
                 {u"7", TRUE, TRUE, TRUE},    {u"8", FALSE, FALSE, FALSE}, {nullptr, FALSE, FALSE, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags ? testkit::Utf8(c.flags) : "absent");
        WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIFunc1", c.flags, ModelIni().c_str());
        EXPECT_EQ(ApiIsFuncBit0On(ctx_), c.bit0);
        EXPECT_EQ(ApiIsFuncBit1On(ctx_), c.bit1);
        EXPECT_EQ(ApiIsFuncBit2On(ctx_), c.bit2);
    }
}

// A paper record sets item 8 and a custom size, which re-reading the paper items keeps.
TEST_F(JobControlTest, CustomPaperFromARecord) {
    BYTE record[32] = {};
    const uint32_t value = 256;
    const int16_t width = 1234, length = 2345;
    std::memcpy(record + 4, &value, 4);
    std::memcpy(record + 8, &width, 2);
    std::memcpy(record + 12, &length, 2);
    ApiSetCustomPaper(ctx_, record);
    EXPECT_EQ(StgGetItemValue(ctx_, 8, nullptr), 256u);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(DmGetContextDevmode(ctx_));
    EXPECT_EQ(dm->dmPaperWidth, width);
    EXPECT_EQ(dm->dmPaperLength, length);
    EXPECT_EQ(dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PAPERSIZE), DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH));
    EXPECT_EQ(ApiRereadPaperItems(ctx_), 0);
    EXPECT_EQ(dm->dmPaperWidth, width);
    EXPECT_EQ(dm->dmPaperLength, length);
}

}  // namespace
