// Strings of the UI resource module in the display language, decorated with the
// current values of their settings; the number texts; the bitmap-file check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/persist/persist.h"
#include "common/settings/stg_ui_internal.h"
#include "tests/common/settings/settings_fixture.h"
#include "data/item_ids.h"

namespace {

constexpr WORD kEnglish = 1, kGerman = 4, kJapanese = 0;

class UiStringTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
        for (const char* module : {"VDLXUIUS.dll", "VDLXUIGM.dll"}) {
            std::error_code ec;
            std::filesystem::copy_file(testkit::BuildDir() + "/lib/" + module,
                                       Host(DriverFolder() + std::u16string(module, module + strlen(module))), ec);
            ASSERT_FALSE(ec) << ec.message();
        }
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        Language(kEnglish);
    }
    void TearDown() override {
        StgSetGlobalFeatureBitsForTest(nullptr);
        ExtSetModuleTableForTest(nullptr, 0);
        ContextTest::TearDown();
    }

    // The display language; the module of the language before is let go.
    void Language(WORD id) {
        StgUnloadUiResourceDll(ctx_);
        StgSetValueCode(ctx_, QDV_qdmLanguageID, id);
    }
    void Metric(bool metric) { StgSetItemValue(ctx_, QDV_qdmDspUnit, metric ? 0 : 1); }

    std::u16string Load(UINT id, int decorate = 1, int cch = 256) {
        std::u16string buffer(size_t(cch), u'#');
        StgLoadUiString(ctx_, id, buffer.data(), cch, decorate);
        return buffer.c_str();
    }

    // A user size in its slot: its name and a size in 1200-dpi units.
    void UserSize(int slot, const char* name, int32_t width, int32_t length) {
        FreeSizeSlot* s = PrsGetFreeSizeSlot(ctx_, slot);
        ASSERT_NE(s, nullptr);
        std::memset(s->userName, 0, sizeof s->userName);
        std::memcpy(s->userName, name, strlen(name));
        s->width = width;
        s->length = length;
    }

    SettingsContext* ctx_ = nullptr;
};

TEST_F(UiStringTest, StringsComeInTheDisplayLanguage) {
    const struct {
        WORD language;
        UINT id;
        const char16_t* text;
    } cases[] = {
        {kEnglish, 2026, u"Portrait"}, {kEnglish, 41, u"A4"},     {kEnglish, 2113, u"Large capacity tray"},
        {kGerman, 2026, u"Hochformat"}, {kGerman, 41, u"A4"},     {kGerman, 2113, u"Großraumfach"},
        {kGerman, 109, u"Benutzergröße 1"},
    };
    for (const auto& c : cases) {
        Language(c.language);
        EXPECT_EQ(Load(c.id, 0), c.text) << c.language << " " << c.id;
    }
}

TEST_F(UiStringTest, AMissingModuleOrStringLoadsEmptyAndIsNotDecorated) {
    // No module for Japanese in the driver folder.
    Language(kJapanese);
    EXPECT_EQ(Load(2026), u"");
    EXPECT_EQ(StgLoadUiResourceDll(ctx_), nullptr);
    // A decoration would append the tray's name.
    StgWriteItemText(ctx_, StgFindItem(ctx_, 1452), u"Finisher");
    EXPECT_EQ(Load(29), u"");
    // A string the module does not hold: empty; an id outside the decoration table
    // stays as loaded.
    Language(kEnglish);
    EXPECT_EQ(Load(9999), u"");
    EXPECT_EQ(Load(41), u"A4");
    // A buffer of one character holds the terminator only.
    EXPECT_EQ(Load(2026, 1, 1), u"");
}

TEST_F(UiStringTest, TheModuleIsKeptUntilItIsLetGo) {
    HMODULE first = StgLoadUiResourceDll(ctx_);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StgLoadUiResourceDll(ctx_), first);
    EXPECT_EQ(plattest::LoadedModuleReferences(first), 1);
    StgUnloadUiResourceDll(ctx_);
    EXPECT_EQ(ctx_->uiResource, nullptr);
    EXPECT_EQ(plattest::LoadedModuleReferences(first), 0);
}

TEST_F(UiStringTest, AModuleThatFailedToLoadIsNotTriedAgainWithinTheContext) {
    // The Japanese module is missing when the context first asks for it, and
    // appears afterwards (a copy of the English one under the Japanese name).
    Language(kJapanese);
    EXPECT_EQ(Load(2026, 0), u"");
    std::error_code ec;
    std::filesystem::copy_file(testkit::BuildDir() + "/lib/VDLXUIUS.dll", Host(DriverFolder() + u"VDLXUIJP.dll"), ec);
    ASSERT_FALSE(ec) << ec.message();
    // The context does not try again, for the module or for a string.
    EXPECT_EQ(StgLoadUiResourceDll(ctx_), nullptr);
    EXPECT_EQ(Load(2026, 0), u"");
    // Another language is another module: tried at once.
    StgSetValueCode(ctx_, QDV_qdmLanguageID, kGerman);
    EXPECT_EQ(Load(2026, 0), u"Hochformat");
    StgUnloadUiResourceDll(ctx_);
    // A new context tries again and finds it.
    SettingsContext* other = Keep();
    ASSERT_NE(other, nullptr);
    StgSetValueCode(other, QDV_qdmLanguageID, kJapanese);
    HMODULE found = StgLoadUiResourceDll(other);
    EXPECT_NE(found, nullptr);
    // So does this context once its modules were let go.
    Language(kJapanese);
    EXPECT_EQ(StgLoadUiResourceDll(ctx_), found);
    EXPECT_EQ(Load(2026, 0), u"Portrait");
}

TEST_F(UiStringTest, UserSizesShowTheirNameSizeAndUnit) {
    // 210 x 297 mm, stored as 1200-dpi units.
    for (int slot = 0; slot < 10; ++slot) UserSize(slot, ("Size" + std::to_string(slot)).c_str(), 9920, 14030);
    Metric(true);
    EXPECT_EQ(Load(115), u"Size6(210.0 x 297.0 mm)");
    EXPECT_EQ(Load(118), u"Size9(210.0 x 297.0 mm)");
    EXPECT_EQ(Load(109), u"Size0(210.0 x 297.0 mm)");
    Metric(false);
    EXPECT_EQ(Load(116), u"Size7(8.27 x 11.70 in)");

    // In German the numbers take a decimal comma; the name keeps its points.
    UserSize(6, "A4.Quer", 14030, 9920);
    Language(kGerman);
    Metric(true);
    EXPECT_EQ(Load(115), u"A4.Quer(297,0 x 210,0 mm)");
    Metric(false);
    EXPECT_EQ(Load(115), u"A4.Quer(11,70 x 8,27 Zoll)");

    // A buffer too small takes what fits.
    Language(kEnglish);
    Metric(true);
    EXPECT_EQ(Load(115, 1, 12), u"A4.Quer(297");
}

// A fresh printer's user sizes have no names and one size: each is still told apart by
// its own name, in the display language, and takes the user's name once it has one.
TEST_F(UiStringTest, AUserSizeWithoutANameShowsItsOwnName) {
    for (int slot = 0; slot < 10; ++slot) UserSize(slot, "", 9920, 14030);
    Metric(false);
    EXPECT_EQ(Load(109), u"User size 1(8.27 x 11.70 in)");
    EXPECT_EQ(Load(118), u"User size 10(8.27 x 11.70 in)");
    UserSize(2, "Poster", 9920, 14030);
    EXPECT_EQ(Load(111), u"Poster(8.27 x 11.70 in)");
    Language(kGerman);
    Metric(true);
    EXPECT_EQ(Load(110), u"Benutzergröße 2(210,0 x 297,0 mm)");
}

TEST_F(UiStringTest, CustomSizesAppendTheirItemsDimensions) {
    Metric(true);
    StgSetValueCode(ctx_, 340, 9920);
    StgSetValueCode(ctx_, 341, 14030);
    StgUserUnitsToItem(ctx_, 344, 1050);
    StgUserUnitsToItem(ctx_, 345, 1485);
    EXPECT_EQ(Load(752), u"Custom size(210.0 x 297.0 mm)");
    EXPECT_EQ(Load(13379), u"Custom size(210.0 x 297.0 mm)");
    EXPECT_EQ(Load(753), u"Custom output size(105.0 x 148.5 mm)");
    EXPECT_EQ(Load(752, 0), u"Custom size");
}

TEST_F(UiStringTest, UnitNameFollowsTheDisplayUnit) {
    Metric(true);
    EXPECT_EQ(Load(153), u" mm");
    EXPECT_EQ(Load(154), u" mm");
    Metric(false);
    EXPECT_EQ(Load(153), u" in");
    Language(kGerman);
    EXPECT_EQ(Load(154), u" Zoll");
}

TEST_F(UiStringTest, TrayNamesTakeTheNameTheirItemHolds) {
    StgWriteItemText(ctx_, StgFindItem(ctx_, 1452), u"Finisher");
    StgWriteItemText(ctx_, StgFindItem(ctx_, 1460), u"Mailbox");
    EXPECT_EQ(Load(29), u"Output tray 1:Finisher");
    EXPECT_EQ(Load(813), u"Tray 1:Finisher");
    EXPECT_EQ(Load(50025), u"Bin 9:Mailbox");
    EXPECT_EQ(Load(30), u"Output tray 2:");
}

TEST_F(UiStringTest, FeatureModulesWriteTheirDetails) {
    static std::vector<int32_t> asked;
    asked.clear();
    static FeatureModule table[1] = {};
    table[0].event = [](SettingsContext*, int32_t event, void* param, void*) -> int {
        if (event != 16) return 0;
        auto* offer = static_cast<ExtStringEvent*>(param);
        asked.push_back(offer->stringId);
        // A detail may take the event's whole room of 260 characters.
        std::u16string name = offer->stringId == 579 ? std::u16string(259, u'z') : u"My favourite";
        std::memcpy(offer->destination, name.c_str(), (name.size() + 1) * 2);
        return 1;
    };
    ExtSetModuleTableForTest(table, 1);
    StgDestroyFeatureModules(ctx_);
    StgCreateFeatureModules(ctx_);
    EXPECT_EQ(Load(567), u"My favourite");
    EXPECT_EQ(Load(580, 1, 4), u"My ");
    EXPECT_EQ(Load(579, 1, 8), u"zzzzzzz");
    EXPECT_EQ(Load(579, 1, 300), std::u16string(259, u'z'));
    EXPECT_EQ(Load(581), u"");  // not a favourite
    EXPECT_EQ(asked, (std::vector<int32_t>{567, 580, 579, 579}));
}

TEST_F(UiStringTest, SizeLimitsOutsideTheSizeDialogsShowZero) {
    ctx_->currentDialog = 0;
    Metric(true);
    EXPECT_EQ(Load(13273), u"Length (0 - 0)");
    EXPECT_EQ(Load(13276), u"(0 - 0)");
    Metric(false);
    EXPECT_EQ(Load(13275), u"Width (0.00 - 0.00)");
}

TEST_F(UiStringTest, SizeLimitsInTheSizeDialogsAreThoseOfTheTrayAndFeedDirection) {
    // The custom-size dialog on the source paper (item 1019 = 1): the bypass tray, fed
    // in direction 1.
    ctx_->currentDialog = 1041;
    StgSetItemValue(ctx_, 1019, 1);
    StgSetItemValue(ctx_, 342, 4);
    StgSetItemValue(ctx_, 343, 1);
    Metric(true);
    EXPECT_EQ(Load(13273), u"Length (148 - 1260)");
    EXPECT_EQ(Load(13275), u"Width (90 - 305)");
    Metric(false);
    EXPECT_EQ(Load(13273), u"Length (5.83 - 49.60)");
    Language(kGerman);
    EXPECT_EQ(Load(13276), u"(3,55 - 12,01)");
    // The output paper's items (item 1019 = 0) name no tray with limits.
    Language(kEnglish);
    StgSetItemValue(ctx_, 1019, 0);
    Metric(true);
    EXPECT_EQ(Load(13275), u"Width (0 - 0)");
}

TEST_F(UiStringTest, SizeLimitsAreShownInTheDisplayUnit) {
    const struct {
        bool metric;
        WORD language;
        LONG shown;  // in the display unit
        const char16_t* text;
    } cases[] = {
        {true, kEnglish, 900, u"90"},     {true, kEnglish, 905, u"90.5"}, {true, kEnglish, 1000, u"100"},
        {false, kEnglish, 350, u"3.50"},  {false, kEnglish, 1169, u"11.69"},
        {true, kGerman, 905, u"90,5"},    {true, kGerman, 900, u"90"},    {false, kGerman, 827, u"8,27"},
    };
    for (const auto& c : cases) {
        Language(c.language);
        Metric(c.metric);
        LONG dots = LONG(StgUserUnitsToItem(ctx_, 0, c.shown));
        WCHAR text[32];
        stgui::FormatLimit(ctx_, dots, text, 32);
        EXPECT_EQ(std::u16string(text), c.text) << c.shown;
    }
    WCHAR out[32];
    stgui::FillPlaceholders(u"Length (%s - %s) 100%%", u"90", u"420", out, 32);
    EXPECT_EQ(std::u16string(out), u"Length (90 - 420) 100%");
    stgui::FillPlaceholders(u"%s to %s", u"90", u"420", out, 6);
    EXPECT_EQ(std::u16string(out), u"90 to");
}

TEST_F(UiStringTest, CustomMediaNamesReplaceTheirStringWhenSet) {
    Metric(true);
    StgWriteItemText(ctx_, StgFindItem(ctx_, 1511), u"Glossy");
    // Off in this build: global feature bit 12 is off.
    EXPECT_EQ(Load(13708), u"Custom media 1");
    DWORD bits[4] = {0x80 | (1u << 12), 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(bits);
    ctx_->state->modelFeatureMask |= 1;
    EXPECT_EQ(Load(13708), u"Glossy");
    EXPECT_EQ(Load(13709), u"Custom media 2");  // no name of its own
    // Cut in ANSI below the buffer's size.
    EXPECT_EQ(Load(13708, 1, 5), u"Glos");
}

TEST_F(UiStringTest, CustomMediaNamesAreNeverCutInsideADoubleByteCharacter) {
    Profile().acp = 932;
    DWORD bits[4] = {0x80 | (1u << 12), 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(bits);
    ctx_->state->modelFeatureMask |= 1;
    ItemDescriptor* item = StgFindItem(ctx_, 1511);
    ASSERT_NE(item, nullptr);
    // Three characters of two bytes each: a buffer of four characters keeps fewer
    // than four bytes, so one character.
    StgWriteItemText(ctx_, item, u"\u3042\u3044\u3046");
    EXPECT_EQ(Load(13708, 1, 4), u"\u3042");
    EXPECT_EQ(Load(13708, 1, 6), u"\u3042\u3044");
    // The rendering module takes the name as it is.
    CmnSetFlavourForTest(CMN_FLAVOUR_RENDER);
    EXPECT_EQ(Load(13708, 1, 4), u"\u3042\u3044\u3046");
}

TEST(NumberText, FixedPointTakesItsDecimalsFromTheDivisor) {
    const struct {
        LONG divisor, value;
        int cch;
        const char16_t* text;
    } cases[] = {
        {10000, 123456, 32, u"12.3456"}, {100, 5, 32, u"0.05"}, {1, 77, 32, u"77"},   {10, 2105, 32, u"210.5"},
        {1000, 7, 32, u"0.007"},         {100000, 5, 32, u"5"}, {100, -5, 32, u"-0.05"}, {10000, 123456, 4, u"12."},
    };
    for (const auto& c : cases) {
        WCHAR out[32];
        StgFormatFixedPoint(out, c.cch, c.divisor, c.value, nullptr);
        EXPECT_EQ(std::u16string(out), c.text) << c.divisor << " " << c.value;
    }
}

TEST(NumberText, DecimalCommaChangesOnlyTheLastParenthesis) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"A4 (8.27 x 11.69 in)", u"A4 (8,27 x 11,69 in)"},
        {u"1.5", u"1,5"},
        {u"v1.2 (a.b) (3.5)", u"v1.2 (a.b) (3,5)"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string text = c.in;
        StgUseDecimalComma(text.data());
        EXPECT_EQ(text, c.out);
    }
}

// Bitmap files: the 32-bit value at byte 14 is the size of the info header.
class BitmapFileTest : public testkit::RootTest {
protected:
    std::string Bitmap(uint32_t headerSize) {
        std::string bytes = "BM" + std::string(12, '\0');
        for (int i = 0; i < 4; ++i) bytes += char((headerSize >> (8 * i)) & 0xff);
        return bytes + std::string(36, '\0');
    }
};

TEST_F(BitmapFileTest, OnlyAnInfoHeaderBitmapIsHandedOut) {
    WriteFile(u"C:\\pics\\info.bmp", Bitmap(40));
    WriteFile(u"C:\\pics\\core.bmp", Bitmap(12));
    WriteFile(u"C:\\pics\\short.bmp", "BM");

    HFILE file = 0;
    ASSERT_TRUE(StgOpenBitmapFile(u"C:\\pics\\info.bmp", &file));
    ASSERT_NE(file, HFILE_ERROR);
    char head[2] = {};
    EXPECT_EQ(_llseek(file, 0, 0), 0);
    EXPECT_EQ(_lread(file, head, 2), 2u);
    EXPECT_EQ(std::string(head, 2), "BM");
    EXPECT_EQ(_lclose(file), 0);

    for (const char16_t* path : {u"C:\\pics\\core.bmp", u"C:\\pics\\short.bmp", u"C:\\pics\\missing.bmp"}) {
        file = 0;
        EXPECT_FALSE(StgOpenBitmapFile(path, &file)) << testkit::Utf8(path);
        EXPECT_EQ(file, HFILE_ERROR);
    }
    // The refused file was closed again: it can be opened without sharing.
    HANDLE h = CreateFileW(u"C:\\pics\\core.bmp", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(BitmapFileTest, APathThatDoesNotConvertWholeIsNotOpened) {
    // A path of 259 characters names a bitmap; one character more would be cut to it.
    std::u16string folder = u"C:\\" + std::u16string(120, u'd');
    std::u16string path = folder + u"\\" + std::u16string(259 - folder.size() - 5, u'e') + u".bmp";
    ASSERT_EQ(path.size(), 259u);
    WriteFile(path, Bitmap(40));
    HFILE file = 0;
    ASSERT_TRUE(StgOpenBitmapFile(path.c_str(), &file));
    _lclose(file);
    std::u16string longer = path.substr(0, path.size() - 4) + u".bmpx";
    EXPECT_FALSE(StgOpenBitmapFile(longer.c_str(), &file));
    EXPECT_EQ(file, HFILE_ERROR);

    // A name with a character that the ANSI code page lacks is not opened under a
    // substitute name.
    WriteFile(u"C:\\pics\\\u0101.bmp", Bitmap(40));
    WriteFile(u"C:\\pics\\a.bmp", Bitmap(40));
    EXPECT_FALSE(StgOpenBitmapFile(u"C:\\pics\\\u0101.bmp", &file));
    EXPECT_EQ(file, HFILE_ERROR);
}

}  // namespace
