// The handlers' helpers over options and rules: option lists, the option of a stored
// value, alert messages of trial values, usable controls, the action word, the files
// and short paths that outside programs name.
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/settingsapi/api_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::ApiTest;

constexpr WORD kCopiesMessage = 239;   // text of QDV_CopiesIllegalMessage
constexpr WORD kDuplexMessage = 10019;  // text of QDV_DuplexOnMessage

WORD ItemOf(const char* symbol) {
    const ItemSymbol* s = StgFindSymbol(symbol);
    return s ? s->item : 0;
}
SHORT KeyOf(const char* symbol) {
    const ItemSymbol* s = StgFindSymbol(symbol);
    return s ? SHORT(s->key) : 0;
}

class HelperTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/VDLXUIUS.dll", Host(DriverFolder() + u"VDLXUIUS.dll"),
                                   ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    void TearDown() override {
        plattest::ResetProfile();
        ApiTest::TearDown();
    }
    // The demo model with the text of a model description in its place.
    void UseModelText(const char* text) { WriteFile(DriverFolder() + u"VDLXDEMO.VDM", text); }

    // Gives a dialog of the context one control with the key.
    void AddControl(SettingsContext* ctx, WORD dialogId, WORD controlId, SHORT key) {
        DialogRecord* dialog = StgFindDialog(ctx, dialogId);
        ASSERT_NE(dialog, nullptr);
        auto* controls = static_cast<ControlRecord*>(StgAllocZero(sizeof(ControlRecord)));
        ASSERT_NE(controls, nullptr);
        controls->controlId = controlId;
        controls->symbolKey = key;
        StgFree(dialog->controls);
        dialog->controls = controls;
        dialog->controlCount = 1;
    }

    std::vector<WORD> Codes(SettingsContext* ctx, WORD item, DWORD flags) {
        int n = ApiListOptionCodes(ctx, nullptr, item, flags);
        if (n <= 0) return {};
        std::vector<WORD> codes(size_t(n) + 1, 0xEEEE);
        EXPECT_EQ(ApiListOptionCodes(ctx, codes.data(), item, flags), n);
        EXPECT_EQ(codes.back(), 0xEEEE) << "written beyond the count";
        codes.pop_back();
        return codes;
    }
};

// The demo's media types in option order, with their stored values: plain 1, thin 3,
// thick 257, recycled 260, colour 264, letterhead 265, transparency 2. Thick is
// disabled unless the manual tray is chosen, transparency while duplex is on.
TEST_F(HelperTest, OptionCodesFollowTheOptionOrderAndTheUsableFilter) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(Codes(ctx, QDV_qdmMediaType, 0), (std::vector<WORD>{1, 3, 257, 260, 264, 265, 2}));
    EXPECT_EQ(Codes(ctx, QDV_qdmMediaType, API_LIST_USABLE), (std::vector<WORD>{1, 3, 260, 264, 265, 2}));
    StgSetItemValue(ctx, QDV_qdmFuncSelectDuplex, 1);
    EXPECT_EQ(Codes(ctx, QDV_qdmMediaType, API_LIST_USABLE), (std::vector<WORD>{1, 3, 260, 264, 265}));
    // The lister form lists disabled options too.
    EXPECT_EQ(ApiListEveryOptionCode(ctx, nullptr, QDV_qdmMediaType), 7);
    // No list node: a numeric item, an item the model does not describe.
    EXPECT_EQ(ApiListOptionCodes(ctx, nullptr, QDV_dmCopies, 0), -1);
    EXPECT_EQ(ApiListOptionCodes(ctx, nullptr, 1112, 0), -1);
    EXPECT_EQ(ApiListOptionCodes(nullptr, nullptr, QDV_qdmMediaType, 0), -1);
}

TEST_F(HelperTest, OptionNamesFillSlotsOfTheWidth) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    constexpr int kWidth = 24;
    EXPECT_EQ(ApiListOptionNames(ctx, nullptr, kWidth, QDV_qdmMediaType, API_LIST_USABLE), 6);
    std::vector<WCHAR> names(7 * kWidth, u'#');
    ASSERT_EQ(ApiListOptionNames(ctx, names.data(), kWidth, QDV_qdmMediaType, API_LIST_USABLE), 6);
    EXPECT_EQ(std::u16string(&names[0]), u"Plain paper");
    EXPECT_EQ(std::u16string(&names[kWidth]), u"Thin paper");
    EXPECT_EQ(std::u16string(&names[5 * kWidth]), u"Transparency");  // thick was passed over
    EXPECT_EQ(names[6 * kWidth], u'#');
    ASSERT_EQ(ApiListEveryOptionName(ctx, names.data(), kWidth, QDV_qdmMediaType), 7);
    EXPECT_EQ(std::u16string(&names[6 * kWidth]), u"Transparency");
    EXPECT_EQ(ApiListOptionNames(ctx, nullptr, kWidth, QDV_dmCopies, 0), -1);
}

// Options whose value symbol is missing or not reportable spoil the codes, not the names.
TEST_F(HelperTest, CodesNeedAReportableSymbolForEveryOption) {
    const struct {
        const char* options;
        int codes, names;
    } cases[] = {
        {"*QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: \"\"\n*QDV_qdmMediaType IDS_MEDIATYPE_THIN: \"\"\n", 2, 2},
        // a symbol of another item
        {"*QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: \"\"\n*QDV_qdmMediaType IDS_DSTRESOLUTIONW_600: \"\"\n", -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        for (SettingsContext* ctx : handles_) ApiCloseContext(ctx);
        handles_.clear();
        MdlFreeModelCache();
        std::string model = std::string("*FileVersion: 7.60\n*OpenUI *QDV_qdmMediaType: PickOne\n") + c.options +
                            "*DefaultQDV_qdmMediaType: IDS_MEDIATYPE_PLAIN\n*CloseUI\n";
        UseModelText(model.c_str());
        SettingsContext* ctx = OpenInProcess();
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ApiListOptionCodes(ctx, nullptr, QDV_qdmMediaType, 0), c.codes);
        EXPECT_EQ(ApiListOptionNames(ctx, nullptr, 24, QDV_qdmMediaType, 0), c.names);
    }
}

TEST_F(HelperTest, OptionOfAStoredValue) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    const struct {
        WORD item;
        LONG value, option;
    } cases[] = {
        {QDV_qdmMediaType, 257, 13623},  // thick, disabled or not
        {QDV_qdmMediaType, 2, 13621},
        {QDV_qdmMediaType, 1, 13620},
        {QDV_qdmMediaType, 258, 0},      // a symbol of the item, but no option of the model
        {QDV_dmCopies, 1, 0},           // not a list
        {1112, 1, 0},              // no node
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApiFindOptionByCode(ctx, c.item, c.value), c.option) << c.item << "/" << c.value;
    }
}

// Media transparency with duplex on raises the duplex message; more than 999 copies the
// copies message. A trial value never stays in the item.
TEST_F(HelperTest, TrialValuesAskTheAlertMessage) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    StgSetItemValue(ctx, QDV_qdmFuncSelectDuplex, 1);
    StgSetItemValue(ctx, QDV_dmCopies, 5);
    const uint64_t media = StgGetItemValue(ctx, QDV_qdmMediaType, nullptr);
    const struct {
        WORD item, code;
        uint64_t value;
        DWORD mode;
        BOOL answer;
    } cases[] = {
        {QDV_qdmMediaType, kDuplexMessage, 2, 1, TRUE},
        {QDV_qdmMediaType, kCopiesMessage, 2, 1, FALSE},  // another message's text
        {QDV_qdmMediaType, kDuplexMessage, 1, 1, FALSE},  // plain paper raises nothing
        {QDV_qdmMediaType, kDuplexMessage, 2, 0, FALSE},  // mode 0 asks the current value
        {QDV_dmCopies, kCopiesMessage, 1000, 1, TRUE},
        {QDV_dmCopies, kCopiesMessage, 999, 1, FALSE},
        {209, kCopiesMessage, 1, 1, FALSE},         // no node
        {1112, kCopiesMessage, 1, 1, FALSE},        // a text item takes no number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << "/" << c.value << "/" << c.mode);
        const uint64_t before = StgGetItemValue(ctx, c.item, nullptr);
        EXPECT_EQ(ApiTestOptionMessage(ctx, c.item, c.code, c.value, c.mode), c.answer);
        EXPECT_EQ(StgGetItemValue(ctx, c.item, nullptr), before);
    }
    EXPECT_EQ(StgGetItemValue(ctx, QDV_qdmMediaType, nullptr), media);
    StgSetItemValue(ctx, QDV_qdmMediaType, 2);
    EXPECT_TRUE(ApiTestOptionMessage(ctx, QDV_qdmMediaType, kDuplexMessage, 1, 0));
    StgSetItemValue(ctx, QDV_qdmFuncSelectDuplex, 0);
    EXPECT_FALSE(ApiTestOptionMessage(ctx, QDV_qdmMediaType, kDuplexMessage, 2, 1));
}

// The staple switch is disabled without the finisher; the N-up type is hidden while
// N-up is off; the image-print switch has no rule at all.
TEST_F(HelperTest, ControlsAreUsableByTheRulesOfTheirKeys) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    AddControl(ctx, 1004, 2407, KeyOf("QDV_qdmFuncSelectStaple"));
    AddControl(ctx, 1005, 2408, KeyOf("QDV_qdmNUPType"));
    AddControl(ctx, 1003, 2409, KeyOf("QDV_qdmImagePrint"));
    AddControl(ctx, 1002, 2410, 0);
    const WORD finisher = ItemOf("QDV_qdmOutputOptionTypeFin1000");
    const WORD nup = ItemOf("QDV_qdmFuncSelectNup");
    ASSERT_NE(finisher, 0);
    ASSERT_NE(nup, 0);
    const struct {
        uint64_t finisher, nup;
        WORD dialog, control;
        DWORD flags;
        BOOL usable;
    } cases[] = {
        {1, 0, 1004, 2407, 1, TRUE},  {0, 0, 1004, 2407, 1, FALSE}, {0, 0, 1004, 2407, 2, TRUE},
        {0, 0, 1004, 2407, 0, TRUE},  {1, 0, 1005, 2408, 2, FALSE}, {1, 1, 1005, 2408, 3, TRUE},
        {1, 0, 1005, 2408, 1, TRUE},  {1, 0, 1003, 2409, 0, TRUE},  {1, 0, 1003, 2409, 1, FALSE},
        {1, 0, 1002, 2410, 0, FALSE}, {1, 0, 1004, 2999, 0, FALSE}, {1, 0, 9999, 2407, 0, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dialog << "/" << c.control << " flags " << c.flags << " finisher "
                                        << c.finisher << " nup " << c.nup);
        StgSetItemValue(ctx, finisher, c.finisher);
        StgSetItemValue(ctx, nup, c.nup);
        EXPECT_EQ(ApiIsControlUsable(ctx, c.dialog, c.control, c.flags), c.usable);
    }
}

// The whole word of action bits goes to the settings INI as one 16-bit number, whatever
// store the descriptor of the bit names; the descriptor is left as it was.
TEST_F(HelperTest, ActionWordIsWrittenAsOneNumber) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    const std::u16string ini = u"C:\\_vdlx\\action.ini";
    for (WORD item : {211, 218}) {
        SCOPED_TRACE(item);
        ItemDescriptor* d = StgFindItem(ctx, item);
        ASSERT_NE(d, nullptr);
        const ItemDescriptor before = *d;
        for (WORD bit = 211; bit <= 226; ++bit) StgSetItemValue(ctx, bit, 0);
        StgSetItemValue(ctx, 211, 1);
        StgSetItemValue(ctx, 218, 1);  // bits 0 and 7 of the word
        ASSERT_TRUE(ApiWriteActionItem(nullptr, ctx, d, ini.c_str()));
        EXPECT_EQ(Ini(ini, u"P1", u"qdmAction"), u"129");
        EXPECT_EQ(d->iniKey, before.iniKey);
        EXPECT_EQ(d->typeWord, before.typeWord);
        EXPECT_EQ(d->storageKind, before.storageKind);
        DeleteFileW(ini.c_str());
    }
}

TEST_F(HelperTest, UserFilesOfBothKinds) {
    std::string bitmap(54, '\0');
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    bitmap[14] = 40;
    std::string core = bitmap;
    core[14] = 12;
    WriteFile(u"C:\\pics\\mark.bmp", bitmap);
    WriteFile(u"C:\\pics\\core.bmp", core);
    WriteFile(u"C:\\presets\\one.QPO", "[Preset]");
    WriteFile(u"C:\\presets\\one.txt", "[Preset]");
    const struct {
        int kind;
        const char* path;
        BOOL accepted;
    } cases[] = {
        {2, "C:\\pics\\mark.bmp", TRUE},      {2, "C:\\pics\\core.bmp", FALSE},
        {2, "pics\\mark.bmp", FALSE},         {2, "C:\\pics\\none.bmp", FALSE},
        {2, "C:\\presets\\one.QPO", FALSE},   {3, "C:\\presets\\one.QPO", TRUE},
        {3, "C:\\presets\\one.qpo", TRUE},    {3, "C:\\presets\\two.qpo", FALSE},
        {3, "C:\\presets\\one.txt", FALSE},   {3, "presets\\one.qpo", FALSE},
        {1, "C:\\presets\\one.QPO", FALSE},   {4, "C:\\pics\\mark.bmp", FALSE},
        {2, nullptr, FALSE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApiCheckUserFile(nullptr, c.kind, c.path), c.accepted) << c.kind << " " << (c.path ? c.path : "-");
    }
}

TEST_F(HelperTest, ShortPathsOnBothPlatforms) {
    WCHAR out[CMN_PATH_CCH];
    // The NT platform copies the path as it stands, existing or not.
    ASSERT_TRUE(ApiGetShortPath(u"C:\\nowhere\\deep\\x.qpo", out));
    EXPECT_EQ(std::u16string(out), u"C:\\nowhere\\deep\\x.qpo");
    Profile().platformId = VER_PLATFORM_WIN32_WINDOWS;
    ASSERT_TRUE(CmnIsWin9x());
    WriteFile(u"C:\\keep\\k.qpo", "contents");
    ASSERT_TRUE(ApiGetShortPath(u"C:\\keep\\k.qpo", out));
    EXPECT_EQ(std::u16string(out), u"C:\\keep\\k.qpo");
    EXPECT_EQ(ReadFile(u"C:\\keep\\k.qpo"), "contents");
    // A file to be, in a folder to be: both are made for the question and removed.
    ASSERT_TRUE(ApiGetShortPath(u"C:\\new\\n.qpo", out));
    EXPECT_EQ(std::u16string(out), u"C:\\new\\n.qpo");
    EXPECT_FALSE(Exists(u"C:\\new\\n.qpo"));
    EXPECT_FALSE(Exists(u"C:\\new"));
    EXPECT_FALSE(ApiGetShortPath(u"C:\\a\\b\\c.qpo", out));
    EXPECT_FALSE(Exists(u"C:\\a"));
}

}  // namespace
