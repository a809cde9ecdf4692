// Feature module 8 of the interface module as the driver registers it: commands that
// act only while the document default is locked, the remembered print method, the
// stamp lock sections, the "Lock" keys of a settings package's files, and the
// limitation dialog's confirmation and N-up-for-all box.
#include <string>
#include <vector>

#include "tests/ui/module_page_fixture.h"
#include "ui/dialogs/dlg_limits.h"

namespace {

using uitest::DriverModulesTest;

constexpr WORD kDefaultLock = 10418, kTrayLock = 10419, kResolutionLock = 10425;

class LimitsTest : public DriverModulesTest {
protected:
    void SetUp() override {
        DriverModulesTest::SetUp();
        ini_ = CmnGetSettingsIniPath(ctx_);
        folder_ = MakeSettingsFolder();
        language_ = StgGetLanguageCode(ctx_);
    }

    std::u16string Section(const std::u16string& file, const std::u16string& section) {
        std::vector<WCHAR> out(32768);
        DWORD n = GetPrivateProfileSectionW(section.c_str(), out.data(), DWORD(out.size()), file.c_str());
        return std::u16string(out.data(), n);
    }
    std::u16string Value(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
        WCHAR out[256] = {};
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", out, 256, file.c_str());
        return out;
    }
    std::u16string LockKey(WORD item) { return std::u16string(StgGetItemKeyName(ctx_, item)) + u"Lock"; }
    std::u16string StampSection(int n) {
        WCHAR section[64];
        PrsFormatStampSection(section, DWORD(n), ctx_);
        return section;
    }
    void ListCount(const char16_t* key, int n) {
        WritePrivateProfileStringW(CmnGetPrinterName(ctx_), key, testkit::Utf16(std::to_string(n)).c_str(),
                                   ini_.c_str());
    }

    std::u16string ini_;
    std::u16string folder_;
    std::u16string language_;
};

// Stamp restores and item resets act only while the document default is locked.
TEST_F(LimitsTest, RestoresAndResetsNeedTheDefaultLock) {
    const ExtResetCommand* reset = ExtGetResetCommandTable();
    ASSERT_NE(reset->command, 0);
    StgSetItemValue(ctx_, kDefaultLock, 0);
    StgSetItemValue(ctx_, 118, 9);
    for (WORD command : {WORD(318), WORD(320), WORD(322), reset->command})
        EXPECT_EQ(DlgLockCommandHandler(ctx_, command, nullptr), 0) << command;
    EXPECT_EQ(StgGetItemValue(ctx_, 118, nullptr), 9u);
    StgSetItemValue(ctx_, kDefaultLock, 1);
    EXPECT_NE(DlgLockCommandHandler(ctx_, 320, nullptr), 0);
    EXPECT_EQ(StgGetItemValue(ctx_, 118, nullptr), 2u);
    EXPECT_NE(DlgLockCommandHandler(ctx_, reset->command, nullptr), 0);
    EXPECT_EQ(DlgLockCommandHandler(ctx_, 317, nullptr), 0);
}

// Print methods 2, 5 and 7 are never remembered.
TEST_F(LimitsTest, OnlyOrdinaryPrintMethodsAreRemembered) {
    struct Case {
        uint64_t method, remembered;
    } cases[] = {{3, 3}, {5, 3}, {2, 3}, {1, 1}, {7, 1}, {0, 0}};
    for (const Case& c : cases) {
        StgSetItemValue(ctx_, 209, c.method);
        EXPECT_EQ(DlgLockCommandHandler(ctx_, 326, nullptr), 1);
        EXPECT_EQ(StgGetItemValue(ctx_, 689, nullptr), c.remembered) << c.method;
    }
}

// Each stamp's settings are copied into its lock section without changing the
// settings; deleting removes every lock section.
TEST_F(LimitsTest, StampLockSectionsAreWrittenAndDeleted) {
    for (int n = 0; n < 3; ++n) {
        StgSetItemValue(ctx_, 118, uint64_t(n));
        PrsSaveStamp(ctx_, n);
    }
    ASSERT_EQ(PrsGetStampCount(ctx_), 3);
    StgSetItemValue(ctx_, 118, 1);
    uint64_t before = StgGetItemValue(ctx_, 118, nullptr);
    ASSERT_NE(Section(ini_, StampSection(0)), u"");
    EXPECT_EQ(DlgLockEventHandler(ctx_, 61, nullptr, nullptr), 1);
    for (int n = 0; n < 3; ++n) {
        std::u16string lock = Section(ini_, StampSection(n) + u"Lock");
        EXPECT_EQ(lock, Section(ini_, StampSection(n))) << n;
    }
    EXPECT_EQ(Section(ini_, StampSection(3) + u"Lock"), u"");
    EXPECT_EQ(StgGetItemValue(ctx_, 118, nullptr), before);

    EXPECT_EQ(DlgLockEventHandler(ctx_, 62, nullptr, nullptr), 1);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Section(ini_, StampSection(n) + u"Lock"), u"") << n;
        EXPECT_NE(Section(ini_, StampSection(n)), u"") << n;
    }
}

// A package's preset files lose the "Lock" keys of the active locks, slots 10 and
// above named by letters; files beyond the preset count are left alone.
TEST_F(LimitsTest, PackagePresetFilesLoseTheLockKeysOfActiveLocks) {
    ListCount(u"Count", 12);
    StgSetItemValue(ctx_, kTrayLock, 1);
    const std::u16string slots = u"0123456789ABC";
    auto file = [&](char16_t slot, const char16_t* extension) {
        return folder_ + u"P00000A" + std::u16string(1, slot) + u"." + extension;
    };
    for (char16_t slot : slots) {
        for (const std::u16string& key : {LockKey(13), LockKey(54), std::u16string(u"Other")})
            WritePrivateProfileStringW(language_.c_str(), key.c_str(), u"4", file(slot, u"qsd").c_str());
    }
    std::u16string package = file(u'0', u"qsd");
    EXPECT_EQ(DlgLockEventHandler(ctx_, 63, const_cast<char16_t*>(package.c_str()), nullptr), 1);
    for (char16_t slot : slots) {
        SCOPED_TRACE(testkit::Utf8(file(slot, u"qsd")));
        bool inList = slot != u'C';
        EXPECT_EQ(Value(file(slot, u"qsd"), language_, LockKey(13)), inList ? u"<none>" : u"4");
        EXPECT_EQ(Value(file(slot, u"qsd"), language_, LockKey(54)), u"4");
        EXPECT_EQ(Value(file(slot, u"qsd"), language_, u"Other"), u"4");
    }
}

// Quality files carry the next serial; their resolution keys go only while the
// resolution is locked.
TEST_F(LimitsTest, PackageQualityFilesUseTheNextSerial) {
    ListCount(u"QualityCount", 2);
    std::vector<std::u16string> files = {folder_ + u"P00000B0.qsq", folder_ + u"P00000B1.qsq"};
    std::u16string untouched = folder_ + u"P00000A0.qsq";
    for (const auto& f : std::vector<std::u16string>{files[0], files[1], untouched})
        for (WORD item : {152, 38, 39})
            WritePrivateProfileStringW(language_.c_str(), LockKey(item).c_str(), u"1", f.c_str());
    std::u16string package = folder_ + u"P00000A0.qsd";
    for (uint64_t locked : {0, 1}) {
        StgSetItemValue(ctx_, kResolutionLock, locked);
        EXPECT_EQ(DlgLockEventHandler(ctx_, 64, const_cast<char16_t*>(package.c_str()), nullptr), 1);
        for (const auto& f : files)
            for (WORD item : {152, 38, 39})
                EXPECT_EQ(Value(f, language_, LockKey(item)), locked ? u"<none>" : u"1") << item;
    }
    EXPECT_EQ(Value(untouched, language_, LockKey(152)), u"1");
    // A path that is not a package file's is left alone.
    EXPECT_EQ(DlgLockEventHandler(ctx_, 64, const_cast<char16_t*>(u"x.qsd"), nullptr), 1);
}

// OK asks for confirmation: Cancel keeps the dialog, OK takes the locked resolution
// and leaves the lock data for the device page's apply.
TEST_F(LimitsTest, TheLimitationDialogAsksBeforeItIsAccepted) {
    StgSetItemValue(ctx_, 10434, 77);
    StgSetItemValue(ctx_, 1208, 0);
    ctx_->state->lockDataPending = 0;
    plattest::QueueMessageBoxAnswer(IDCANCEL);
    plattest::QueueMessageBoxAnswer(IDOK);
    std::vector<uint64_t> atSteps;
    INT_PTR result = RunDialog(ctx_, 4031, [&](HWND dialog, int) {
        atSteps.push_back(StgGetItemValue(ctx_, 1208, nullptr));
        plattest::Click(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(atSteps, (std::vector<uint64_t>{0, 0}));
    EXPECT_EQ(StgGetItemValue(ctx_, 1208, nullptr), 77u);
    EXPECT_EQ(ctx_->state->lockDataPending, 1);
    auto boxes = plattest::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, UiString(ctx_, 12034));
}

// The N-up-for-all box runs its command only when its check differs from its setting.
TEST_F(LimitsTest, TheNupForAllBoxRunsOnlyOnAChange) {
    StgSetItemValue(ctx_, 10422, 0);
    std::vector<int> answers;
    RunDialog(ctx_, 4031, [&](HWND dialog, int) {
        DialogRecord* record = StgFindDialog(ctx_, 4031);
        ControlRecord* box = Control(ctx_, 4031, 3151);
        ASSERT_NE(box, nullptr);
        CheckDlgButton(dialog, 3151, BST_CHECKED);
        answers.push_back(DlgLimitationHook(ctx_, record, box, WM_COMMAND, 3151, 0));
        answers.push_back(DlgLimitationHook(ctx_, record, box, WM_COMMAND, 3151, 0));
        CheckDlgButton(dialog, 3151, BST_UNCHECKED);
        answers.push_back(DlgLimitationHook(ctx_, record, box, WM_COMMAND, 3151, 0));
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(answers, (std::vector<int>{1, 0, 1}));
}

// The dialog shows the locked values by their names and the selected preset's name
// and comment in its work items.
TEST_F(LimitsTest, TheLimitationDialogShowsTheLockedValuesAndThePreset) {
    StgSetItemValue(ctx_, 1202, 3);  // the stored value of the second tray
    StgSetItemValue(ctx_, 1203, 3);  // thin paper
    WritePrivateProfileStringW(CmnGetPrinterName(ctx_), u"PresetList1Name", u"Office", ini_.c_str());
    WritePrivateProfileStringW(CmnGetPrinterName(ctx_), u"PresetList1Comment", u"Two-sided", ini_.c_str());
    StgSetValueCode(ctx_, 37, 120);
    std::u16string tray, media;
    RunDialog(ctx_, 4031, [&](HWND dialog, int) {
        WCHAR text[256] = {};
        GetDlgItemTextW(dialog, 3142, text, 256);
        tray = text;
        GetDlgItemTextW(dialog, 3146, text, 256);
        media = text;
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(tray, UiString(ctx_, 2103));
    EXPECT_EQ(media, UiString(ctx_, 13622));
    WCHAR text[1100] = {};
    StgReadItemText(ctx_, StgFindItem(ctx_, 925), text);
    EXPECT_EQ(std::u16string(text), u"Office");
    StgReadItemText(ctx_, StgFindItem(ctx_, 926), text);
    EXPECT_EQ(std::u16string(text), u"Two-sided");
    // A slot outside the presets empties both.
    StgSetValueCode(ctx_, 37, 100);
    DlgLoadPresetNameFields(ctx_);
    StgReadItemText(ctx_, StgFindItem(ctx_, 925), text);
    EXPECT_EQ(std::u16string(text), u"");
}

}  // namespace
