// Quality lists of the interface module: the localised name from a list's companion,
// saving a list with its name, and rewriting every list after a package import.
#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/dialogs/dlg_quality_files.h"
#include "ui/dialogs/dlg_refresh.h"

namespace {

constexpr WORD kColour = 15;  // a setting of the quality class

class QualityFilesTest : public uitest::UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        ini_ = CmnGetSettingsIniPath(ctx_);
        WCHAR folder[CMN_PATH_CCH] = {};
        ASSERT_NE(CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx_), 0u);
        folder_ = folder;
        if (folder_.back() != u'\\') folder_ += u'\\';
        MakeDirs(folder_);
        language_ = CmnGetUiLanguageCode(ctx_);
        ASSERT_FALSE(language_.empty());
    }

    std::u16string List(const std::u16string& key) {
        WCHAR out[1025] = {};
        GetPrivateProfileStringW(u"P1", key.c_str(), u"", out, 1025, ini_.c_str());
        return out;
    }
    void SetList(const std::u16string& key, const std::u16string& value) {
        WritePrivateProfileStringW(u"P1", key.c_str(), value.c_str(), ini_.c_str());
    }
    uint64_t Colour() { return StgGetItemValue(ctx_, kColour, nullptr); }
    // The list's own file with the colour value, saved as the colour dialogs save it.
    void ListFile(const std::u16string& path, uint64_t colour) {
        const uint64_t kept = Colour();
        StgSetItemValue(ctx_, kColour, colour);
        ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, path.c_str(), PRS_QUALITY, ctx_));
        StgSetItemValue(ctx_, kColour, kept);
    }
    // The colour value a list file holds, read into a context of its own.
    uint64_t ColourIn(const std::u16string& path) {
        const uint64_t kept = Colour();
        StgSetItemValue(ctx_, kColour, 0);
        PrsLoadSettingsIni(ctx_->printer, path.c_str(), PRS_QUALITY, ctx_);
        const uint64_t value = Colour();
        StgSetItemValue(ctx_, kColour, kept);
        return value;
    }

    std::u16string ini_, folder_, language_;
};

// The companion lies in the settings folder whatever folder the list's file is in.
TEST_F(QualityFilesTest, TheLocalisedNameComesFromTheCompanionsLanguageSection) {
    const std::u16string companion = folder_ + u"q1.qsq";
    const struct {
        const char* name;
        const char16_t* listFile;  // null: no index key
        std::string content;       // "" : no companion
        const char16_t* shown;
    } kCases[] = {
        {"named", u"C:\\S\\q1.qsr", "[" + testkit::Utf8(language_) + "]\r\nqualityname=Fine\r\n", u"Fine"},
        {"other language only", u"C:\\S\\q1.qsr", "[gm]\r\nqualityname=Fein\r\n", u""},
        {"no companion", u"C:\\S\\q1.qsr", "", u""},
        {"no key", nullptr, "[" + testkit::Utf8(language_) + "]\r\nqualityname=Fine\r\n", u""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(companion.c_str());
        if (!c.content.empty()) WriteFile(companion, c.content);
        WritePrivateProfileStringW(u"P1", u"QualityList1", c.listFile, ini_.c_str());
        PutText(QDV_wdmUserSetName, u"Before");
        DlgLoadQualityCompanionName(ctx_, 1);
        EXPECT_EQ(Text(QDV_wdmUserSetName), c.shown);
    }
}

TEST_F(QualityFilesTest, SavingWritesTheListsSettingsAndName) {
    const std::u16string file = folder_ + u"q2.qsr";
    SetList(u"QualityList2", file);
    StgSetItemValue(ctx_, kColour, 2);
    PutText(QDV_wdmUserSetName, u"Vivid");
    DlgSaveQualityByIndex(ctx_, 2);
    EXPECT_EQ(List(u"QualityList2Name"), u"Vivid");
    EXPECT_EQ(ColourIn(file), 2u);
    // A list whose file lies outside the printer's settings folders is not written.
    const std::u16string outside = u"C:\\S\\q3.qsr";
    MakeDirs(u"C:\\S\\");
    SetList(u"QualityList3", outside);
    DlgSaveQualityByIndex(ctx_, 3);
    EXPECT_FALSE(Exists(outside));
}

// After an import each list is read (its companion, then its own file) and written again
// with its name; the open settings stay as they were.
TEST_F(QualityFilesTest, RefreshRewritesEveryListAndKeepsTheSettings) {
    const std::u16string a = folder_ + u"qa.qsr", b = folder_ + u"qb.qsr";
    ListFile(a, 2);
    ListFile(b, 1);
    // List b's companion has the colour value its own file lacks once that is cut down.
    {
        const uint64_t kept = Colour();
        StgSetItemValue(ctx_, kColour, 2);
        ASSERT_TRUE(
            PrsSaveSettingsIni(ctx_->printer, (folder_ + u"qb.qsq").c_str(), PRS_SAVE_LANGUAGE | PRS_QUALITY, ctx_));
        StgSetItemValue(ctx_, kColour, kept);
    }
    WritePrivateProfileStringW(u"P1", u"dmColor", nullptr, b.c_str());
    SetList(u"QualityList0", a);
    SetList(u"QualityList0Name", u"Alpha");
    SetList(u"QualityList1", b);
    SetList(u"QualityList1Name", u"Beta");
    SetList(u"QualityCount", u"2");
    StgSetItemValue(ctx_, kColour, 1);
    PutText(QDV_wdmUserSetName, u"Open");

    DlgRefreshQualityFiles(ctx_);
    EXPECT_EQ(ColourIn(a), 2u);
    EXPECT_EQ(ColourIn(b), 2u);  // from the companion, now in the list's own file
    EXPECT_EQ(List(u"QualityList0Name"), u"Alpha");
    EXPECT_EQ(List(u"QualityList1Name"), u"Beta");
    EXPECT_EQ(Colour(), 1u);
    EXPECT_EQ(Text(QDV_wdmUserSetName), u"Open");
}

TEST_F(QualityFilesTest, RefreshWithoutListsTouchesNothing) {
    const std::u16string a = folder_ + u"qa.qsr";
    ListFile(a, 2);
    const std::string before = ReadFile(a);
    WritePrivateProfileStringW(u"P1", u"dmColor", u"1", a.c_str());
    const std::string cut = ReadFile(a);
    ASSERT_NE(cut, before);
    SetList(u"QualityList0", a);
    SetList(u"QualityList0Name", u"Alpha");
    SetList(u"QualityCount", u"0");
    StgSetItemValue(ctx_, kColour, 1);
    PutText(QDV_wdmUserSetName, u"Open");
    DlgRefreshQualityFiles(ctx_);
    EXPECT_EQ(ReadFile(a), cut);
    EXPECT_EQ(Colour(), 1u);
    EXPECT_EQ(Text(QDV_wdmUserSetName), u"Open");
}

}  // namespace
