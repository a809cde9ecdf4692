// Opening a handle (its record, the quality slot and working stamp it sets up), the
// quality data of a handle and the gates of the capability dispatcher.
#include <cstring>

#include "tests/settingsapi/api_fixture.h"

namespace {

using apitest::ApiTest;

constexpr char16_t kSection[] = u"P1";

TEST_F(ApiTest, OpeningGivesTheHandleItsRecord) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    ApiHandleRecord* rec = ctx->state->apiHandle;
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(rec->availability, nullptr);
    ASSERT_NE(rec->qualityData, nullptr);
    EXPECT_EQ(rec->lastError, 0u);
    EXPECT_TRUE(testkit::BytesEqual(rec->qualityData->bytes, ctx->buffer->bytes, STG_SETTINGS_BUFFER_SIZE));
    EXPECT_EQ(std::u16string(ctx->state->printerName), u"P1");
    EXPECT_NE(ctx->state->chapters, nullptr);
    EXPECT_EQ(ctx->printer, nullptr) << "the printer of the opening stays open";
    ApiHandle h = ApiHandleOfContext(ctx);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(ApiContextOfHandle(h), ctx);
    EXPECT_EQ(ApiContextOfHandle(0), nullptr);
}

TEST_F(ApiTest, ClosedHandleNoLongerResolvesAndFreesItsBlocks) {
    // The first opening compiles the model into the process's model list.
    ApiCloseContext(ApiContextOfHandle(ApiOpenHandle("P1")));
    long before = plattest::LiveHeapBlocks();
    ApiHandle h = ApiOpenHandle("P1");
    SettingsContext* ctx = ApiContextOfHandle(h);
    ASSERT_NE(ctx, nullptr);
    ApiCloseContext(ctx);
    EXPECT_EQ(ApiContextOfHandle(h), nullptr);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before);
    // A handle value is not issued again.
    ApiHandle again = ApiOpenHandle("P1");
    EXPECT_NE(again, h);
    ApiCloseContext(ApiContextOfHandle(again));
}

TEST_F(ApiTest, OpeningSetsUpQualitySlot128) {
    SetIni(persisttest::kSettingsIni, kSection, u"QualityList0", u"C:\\_vdlx\\abc.qsq");
    ASSERT_NE(OpenInProcess(), nullptr);
    EXPECT_EQ(Ini(persisttest::kSettingsIni, kSection, u"QualityList128"), u"C:\\_vdlx\\aby.qsq");
    EXPECT_NE(Ini(persisttest::kSettingsIni, kSection, u"QualityList128Name"), u"(absent)");
    EXPECT_EQ(Ini(persisttest::kSettingsIni, kSection, u"QualityList0"), u"C:\\_vdlx\\abc.qsq");
}

TEST_F(ApiTest, QualitySlotNeedsADottedName) {
    SetIni(persisttest::kSettingsIni, kSection, u"QualityList0", u"plain");
    ASSERT_NE(OpenInProcess(), nullptr);
    EXPECT_EQ(Ini(persisttest::kSettingsIni, kSection, u"QualityList128"), u"(absent)");
}

TEST_F(ApiTest, WorkingStampIsMadeOnceFromStamp0) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    WCHAR section[64];
    PrsFormatStampSection(section, 256, ctx);
    const std::u16string kind = StgGetItemKeyName(ctx, 117);
    std::u16string made = Ini(persisttest::kSettingsIni, section, kind);
    EXPECT_NE(made, u"(absent)");
    ASSERT_TRUE(ApiHasStampSection(ctx));
    // The working stamp already there is left as it is by the next opening.
    SetIni(persisttest::kSettingsIni, section, kind, u"7");
    ASSERT_NE(OpenInProcess(), nullptr);
    EXPECT_EQ(Ini(persisttest::kSettingsIni, section, kind), u"7");
}

TEST_F(ApiTest, RestoreBringsBackTheQualityItems) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    // An item of the quality class, found in the item table.
    ItemDescriptor* quality = nullptr;
    for (int i = 0; i < ctx->itemTable->count && !quality; ++i) {
        ItemDescriptor* d = &ctx->itemTable->items[i];
        if ((d->stateBits & 0x30) && STG_TYPE_VALUE(d->typeWord) == 5 && STG_TYPE_BLOCK(d->typeWord)) quality = d;
    }
    ASSERT_NE(quality, nullptr);
    const uint64_t opened = StgReadItem(ctx, quality);
    // Without a save the image of the opening comes back.
    StgWriteItem(ctx, quality, opened + 3);
    ASSERT_TRUE(ApiRestoreQualityData(ctx));
    EXPECT_EQ(StgReadItem(ctx, quality), opened);
    // After a save, that image.
    StgWriteItem(ctx, quality, opened + 5);
    ASSERT_TRUE(ApiSaveQualityData(ctx));
    StgWriteItem(ctx, quality, opened + 9);
    ASSERT_TRUE(ApiRestoreQualityData(ctx));
    EXPECT_EQ(StgReadItem(ctx, quality), opened + 5);
    EXPECT_EQ(ApiReadQualityItem(ctx, ctx->state->apiHandle->qualityData->bytes, quality), opened + 5);
    EXPECT_FALSE(ApiSaveQualityData(nullptr));
    EXPECT_FALSE(ApiRestoreQualityData(nullptr));
}

// A capability handler of the test: counts its calls and answers 42 or fails with 3.
int g_calls = 0;
LONG g_answer = 42;
LONG CountingHandler(SettingsContext* ctx, DWORD, void*) {
    ++g_calls;
    if (g_answer == -1) ApiSetLastError(ctx, API_ERROR_MODEL_VARIANT);
    return g_answer;
}

class DispatcherTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        g_calls = 0;
        g_answer = 42;
    }
    void TearDown() override {
        for (auto& [r, handler] : bound_) r->handler = handler;
        ApiTest::TearDown();
    }
    void Bind(long id) {
        CapsRecord* r = ApiFindCapsRecord(id);
        ASSERT_NE(r, nullptr);
        bound_.emplace_back(r, r->handler);
        r->handler = CountingHandler;
    }
    std::vector<std::pair<CapsRecord*, CapsHandler>> bound_;
};

TEST_F(DispatcherTest, HandlerAnswersAndKeepsTheLastErrorOnSuccess) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    ApiSetActiveLevel(16);
    Bind(17);
    ApiSetLastError(ctx, API_ERROR_FLAGS);
    EXPECT_EQ(ApiQueryCapability(ctx, 17, nullptr), 42);
    EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_FLAGS);
    g_answer = -1;
    EXPECT_EQ(ApiQueryCapability(ctx, 17, nullptr), -1);
    EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_MODEL_VARIANT);
    EXPECT_EQ(g_calls, 2);
    // Off rows and rows without a handler answer 0 without a call.
    EXPECT_EQ(ApiQueryCapability(ctx, 58, nullptr), 0);
    Bind(258);
    ApiFindCapsRecord(258)->handler = nullptr;
    EXPECT_EQ(ApiQueryCapability(ctx, 258, nullptr), 0);
    EXPECT_EQ(g_calls, 2);
}

TEST_F(DispatcherTest, TerminalServerClosesTheJobCapabilities) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    ApiSetActiveLevel(16);
    Bind(49);
    Bind(17);
    DmPutTerminalServer(ctx, 1);
    EXPECT_EQ(ApiQueryCapability(ctx, 49, nullptr), 0);
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(ApiQueryCapability(ctx, 17, nullptr), 42);
    DmPutTerminalServer(ctx, 0);
    EXPECT_EQ(ApiQueryCapability(ctx, 49, nullptr), 42);
    EXPECT_EQ(g_calls, 2);
}

TEST_F(DispatcherTest, ItemGatedCapabilityNeedsItsItemAvailable) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    ApiSetActiveLevel(16);
    Bind(8);  // colour, item 15
    const LONG answer = ApiQueryCapability(ctx, 8, nullptr);
    EXPECT_EQ(answer == 42, ApiIsItemAvailable(ctx, 15) == TRUE);
    EXPECT_EQ(g_calls, answer == 42 ? 1 : 0);
    // An item the model has no node for closes the gate.
    CapsRecord* r = ApiFindCapsRecord(8);
    const DWORD item = r->item;
    r->item = 0;
    EXPECT_EQ(ApiQueryCapability(ctx, 8, nullptr), 0);
    r->item = item;
}

// Flag 0x40 installs the driver's default presets from level 11 on, with any of the
// three request kinds.
TEST_F(ApiTest, DefaultPresetsAreInstalledFromLevel11) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    WCHAR folder[CMN_PATH_CCH] = {};
    ASSERT_NE(CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx), 0u);
    std::u16string list = std::u16string(folder) + u"\\defaults.ini";
    const std::string language = testkit::Utf8(StgGetLanguageCode(ctx));
    // The installing import passes over the first listed file (the driver's own defaults).
    WriteFile(u"C:\\u\\d1.qsd", "[" + language + "]\r\nsetname=one\r\n");
    WriteFile(u"C:\\u\\d2.qsd", "[" + language + "]\r\nsetname=two\r\n");
    WriteFile(list, "[" + language + "]\r\nNumDeficonfiles=2\r\nDeficonfiles1=C:\\u\\d1.qsd\r\n" +
                        "Deficonfiles2=C:\\u\\d2.qsd\r\n");
    SetIni(CmnGetSettingsIniPath(ctx), PrsGetListSection(ctx), u"DefaultQst", list);
    const struct {
        LONG level;
        DWORD flags;
        int presets;
    } cases[] = {{10, 0x41, 0}, {11, 0x1, 0}, {11, 0x41, 1}, {11, 0x42, 1}, {11, 0x44, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " flags " << c.flags);
        PrsClearPresetList(ctx);
        ApiSetActiveLevel(c.level);
        ASSERT_EQ(ApiGetDevmode(ctx, c.flags, nullptr), STG_DEVMODE_SIZE);
        EXPECT_EQ(PrsGetPresetCount(ctx), c.presets);
    }
}

}  // namespace

namespace {

using apitest::ApiTest;

// A caller's custom paper size survives the merge exactly, even where the merge would
// pick a standard size of about that extent.
TEST_F(ApiTest, ReapplyKeepsACallersCustomPaperSize) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    std::vector<BYTE> copy(DmGetContextDevmode(ctx), DmGetContextDevmode(ctx) + STG_DEVMODE_SIZE);
    auto* dm = reinterpret_cast<DEVMODEW*>(copy.data());
    const struct {
        short width, length;
    } sizes[] = {{2100, 2970}, {2101, 2969}, {1000, 1500}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << " x " << s.length);
        dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        dm->dmPaperWidth = s.width;
        dm->dmPaperLength = s.length;
        ApiReapplyDevmode(ctx, copy.data());
        const auto* now = reinterpret_cast<const DEVMODEW*>(DmGetContextDevmode(ctx));
        EXPECT_EQ(now->dmPaperWidth, s.width);
        EXPECT_EQ(now->dmPaperLength, s.length);
        EXPECT_EQ(now->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH));
        EXPECT_EQ(now->dmFields & DM_PAPERSIZE, 0u);
    }
}


// Each call of a handle finds the settings INI where the driver's registry value
// names the folder when the call begins; a call made inside it shares its path.
TEST_F(ApiTest, EachCallFindsTheSettingsFolderAsItStandsWhenItBegins) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    const std::u16string ini = StgGetDriverIniName(ctx);
    auto setFolder = [](const std::u16string& folder) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"_VDLXDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                 DWORD((folder.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    };
    for (const char16_t* folder : {u"E:\\one", u"E:\\two"}) {
        setFolder(folder);
        ApiCallPrinter call(ctx);
        ASSERT_TRUE(call.ok());
        EXPECT_EQ(std::u16string(CmnGetSettingsIniPath(ctx)), folder + (u"\\" + ini));
        setFolder(u"E:\\later");
        ApiCallPrinter inner(ctx);
        EXPECT_EQ(std::u16string(CmnGetSettingsIniPath(ctx)), folder + (u"\\" + ini));
    }
}

}  // namespace
