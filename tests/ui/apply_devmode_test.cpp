// Merging a caller's DEVMODE into a context of the interface module: who may merge,
// what a DEVMODE of another model or of other sizes gives, the state bytes that stay
// the context's, the work-prompt item, and the context untouched without memory.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/testing.h"
#include "tests/ui/devmode_image.h"
#include "tests/ui/ui_fixture.h"
#include "ui/engine/ui_apply.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_language.h"

namespace {

using uitest::UiContextTest;

constexpr DWORD kDocument = UI_APPLY_DOCUMENT | DM_IN_BUFFER;
constexpr uint32_t kModelTag = 349;

class ApplyDevmodeTest : public UiContextTest {
protected:
    BYTE* Own() { return DmGetContextDevmode(ctx_); }
    DEVMODEW* OwnDm() { return reinterpret_cast<DEVMODEW*>(Own()); }
    std::vector<BYTE> Input() { return uitest::ContextDevmode(ctx_); }
    static DEVMODEW* Dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
    // The whole settings buffer of the context.
    std::vector<BYTE> Settings() {
        const BYTE* b = ctx_->buffer->bytes;
        return std::vector<BYTE>(b, b + STG_SETTINGS_BUFFER_SIZE);
    }
    void PutSettings(const std::vector<BYTE>& image) {
        std::memcpy(ctx_->buffer->bytes, image.data(), STG_SETTINGS_BUFFER_SIZE);
    }
    uint64_t Item(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }
    // A printer P2 of a driver whose information names a German help file; the printer
    // data name none.
    HANDLE GermanHelpPrinter() {
        WriteFile(DriverFolder() + u"VDLXHLPgm.HLP", "help");
        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        di.pName = const_cast<LPWSTR>(u"VDLX Help Driver");
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
        di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
        di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
        di.pHelpFile = const_cast<LPWSTR>(u"VDLXHLPgm.HLP");
        if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES)) return nullptr;
        return AddPrinterOf(u"P2", u"VDLX Help Driver");
    }
    // A caller's DEVMODE asking for A3 in landscape, its private part the context's.
    std::vector<BYTE> A3Landscape() {
        std::vector<BYTE> dm = Input();
        Dm(dm)->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
        Dm(dm)->dmPaperSize = DMPAPER_A3;
        Dm(dm)->dmOrientation = DMORIENT_LANDSCAPE;
        return dm;
    }
    void SetIn(std::vector<BYTE>* dm, WORD id, uint64_t value) { uitest::SetItemIn(ctx_, dm, id, value); }
};

TEST_F(ApplyDevmodeTest, FlagsWithoutDocumentOrBufferChangeNothing) {
    StgSetItemValue(ctx_, QDV_wdmCtrlWorkPrompt, 0);
    std::vector<BYTE> dm = A3Landscape();
    const std::vector<BYTE> before = Settings();
    for (DWORD flags : {UI_APPLY_SETUP, UI_APPLY_SETUP | DM_IN_PROMPT, DWORD(DM_IN_PROMPT), 0u,
                        UI_APPLY_SETTINGS_FILE | UI_APPLY_SILENT}) {
        EXPECT_EQ(UiApplyDevmode(ctx_, dm.data(), flags), 1) << std::hex << flags;
        EXPECT_EQ(Settings(), before) << std::hex << flags;
    }
    // Either bit lets the merge run.
    for (DWORD flags : {UI_APPLY_DOCUMENT, DWORD(DM_IN_BUFFER)}) {
        PutSettings(before);
        EXPECT_EQ(UiApplyDevmode(ctx_, dm.data(), flags), 1) << std::hex << flags;
        EXPECT_EQ(OwnDm()->dmPaperSize, DMPAPER_A3) << std::hex << flags;
    }
}

TEST_F(ApplyDevmodeTest, WorkPromptItemFollowsThePromptUnlessASettingsFileIsReloaded) {
    struct Case {
        DWORD flags;
        uint64_t before, after;
    };
    const Case cases[] = {
        {kDocument | DM_IN_PROMPT, 0, 1},
        {kDocument, 1, 0},
        {kDocument | DM_IN_PROMPT | UI_APPLY_SETTINGS_FILE, 0, 0},
        {kDocument | UI_APPLY_SETTINGS_FILE, 1, 1},
        {UI_APPLY_SETUP | DM_IN_BUFFER | DM_IN_PROMPT, 0, 1},
    };
    for (const Case& c : cases) {
        StgSetItemValue(ctx_, QDV_wdmCtrlWorkPrompt, c.before);
        std::vector<BYTE> dm = Input();
        EXPECT_EQ(UiApplyDevmode(ctx_, dm.data(), c.flags), 1);
        EXPECT_EQ(Item(QDV_wdmCtrlWorkPrompt), c.after) << std::hex << c.flags;
    }
}

TEST_F(ApplyDevmodeTest, DevmodeOfAnotherModelGivesOnlyItsPublicFields) {
    // The caller's private part asks for another print area and printer language.
    std::vector<BYTE> ours = A3Landscape();
    SetIn(&ours, 173, 1);
    SetIn(&ours, QDV_qdmEmulation, 2);
    std::vector<BYTE> foreign = ours;
    foreign[kModelTag] ^= 0x5a;
    const std::vector<BYTE> before = Settings();
    const uint64_t language = Item(QDV_qdmEmulation);
    ASSERT_NE(language, 2u);
    ASSERT_EQ(Item(173), 0u);

    // A DEVMODE of this model gives its private settings.
    ASSERT_EQ(UiApplyDevmode(ctx_, ours.data(), kDocument), 1);
    EXPECT_EQ(Item(QDV_qdmEmulation), 2u);
    EXPECT_EQ(Item(173), 1u);

    // Another model's: paper and orientation, and the private part as merging a
    // DEVMODE with the context's own private part leaves it.
    PutSettings(before);
    ASSERT_EQ(UiApplyDevmode(ctx_, foreign.data(), kDocument), 1);
    EXPECT_EQ(OwnDm()->dmPaperSize, DMPAPER_A3);
    EXPECT_EQ(OwnDm()->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Item(QDV_dmPaperSize), uint64_t(DMPAPER_A3));
    EXPECT_EQ(Item(QDV_qdmEmulation), language);
    EXPECT_EQ(Item(173), 0u);
    const std::vector<BYTE> fromForeign = Input();
    PutSettings(before);
    std::vector<BYTE> plain = A3Landscape();
    ASSERT_EQ(UiApplyDevmode(ctx_, plain.data(), kDocument), 1);
    EXPECT_EQ(Input(), fromForeign);
}

TEST_F(ApplyDevmodeTest, ContextsStateBytesSurviveWhateverTheCallerHolds) {
    // No permission, served printer, terminal server, administrator and the others
    // that stay: the caller's DEVMODE holds the opposite of the context's.
    const uint32_t kept[] = {1219, 1220, 1221, 1222, 1223, 1224, 1227, 1231, 1233, 1234, 1235};
    for (uint32_t at : kept) Own()[at] = 0;
    std::vector<BYTE> dm = Input();
    for (uint32_t at : kept) dm[at] = 1;
    SetIn(&dm, 173, 1);  // a private setting that is taken
    ASSERT_EQ(UiApplyDevmode(ctx_, dm.data(), kDocument), 1);
    ASSERT_EQ(Item(173), 1u);
    for (uint32_t at : kept) EXPECT_EQ(Own()[at], 0) << at;

    // The other way round; the served-printer byte is then told by the printer itself
    // (this one is local), as the public fields reach the items.
    for (uint32_t at : kept) Own()[at] = 1;
    for (uint32_t at : kept) dm[at] = 0;
    ASSERT_EQ(UiApplyDevmode(ctx_, dm.data(), kDocument), 1);
    for (uint32_t at : kept) EXPECT_EQ(Own()[at], at == 1227 ? 0 : 1) << at;
}

// Caller DEVMODEs shorter than the driver's are read only within their own sizes: each
// lives in a heap block of exactly its size, so that a read beyond is caught.
TEST_F(ApplyDevmodeTest, ShortDevmodesAreReadWithinTheirOwnSizes) {
    struct Case {
        WORD size, extra;
        bool paperTaken;
    };
    const Case cases[] = {
        {220, 0, true},    // public part only
        {188, 0, true},    // the 0x320 layout
        {220, 100, true},  // a private part of another size
        {212, 16, true},
        {120, 0, false},   // smaller than any public part: nothing is taken
        {72, 1016, false},
    };
    const std::vector<BYTE> before = Settings();
    const std::vector<BYTE> whole = A3Landscape();
    for (const Case& c : cases) {
        PutSettings(before);
        const size_t bytes = std::max<size_t>(size_t(c.size) + c.extra, 72);
        std::unique_ptr<BYTE[]> dm(new BYTE[bytes]);
        std::memcpy(dm.get(), whole.data(), std::min<size_t>(bytes, whole.size()));
        auto* pub = reinterpret_cast<DEVMODEW*>(dm.get());
        pub->dmSize = c.size;
        pub->dmDriverExtra = c.extra;
        if (c.size == 188) pub->dmSpecVersion = 0x320;
        EXPECT_EQ(UiApplyDevmode(ctx_, dm.get(), kDocument), 1) << c.size;
        EXPECT_EQ(OwnDm()->dmPaperSize == DMPAPER_A3, c.paperTaken) << c.size << " " << c.extra;
        if (!c.paperTaken) {
            // As a merge without a DEVMODE.
            const std::vector<BYTE> result = Settings();
            PutSettings(before);
            ASSERT_EQ(UiApplyDevmode(ctx_, nullptr, kDocument), 1);
            EXPECT_EQ(Settings(), result) << c.size;
        }
    }
}

TEST_F(ApplyDevmodeTest, WithoutMemoryTheContextStaysAsItWas) {
    std::vector<BYTE> dm = A3Landscape();
    StgSetItemValue(ctx_, QDV_wdmCtrlWorkPrompt, 0);
    ctx_->state->refreshFlags = 0;
    const std::vector<BYTE> before = Settings();
    const long blocks = plattest::LiveHeapBlocks();
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(UiApplyDevmode(ctx_, dm.data(), kDocument | DM_IN_PROMPT), 0);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(Settings(), before);
    EXPECT_EQ(ctx_->state->refreshFlags, 0u);
    EXPECT_EQ(plattest::LiveHeapBlocks(), blocks);
    // With memory the same call merges.
    EXPECT_EQ(UiApplyDevmode(ctx_, dm.data(), kDocument | DM_IN_PROMPT), 1);
    EXPECT_EQ(OwnDm()->dmPaperSize, DMPAPER_A3);
}

TEST_F(ApplyDevmodeTest, InterfaceBuildTakesTheInstalledProgramsIntoTheStateBytes) {
    // The job binder is installed, the preview is not.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\ZavudoziRoz\\RuvAvorud", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              LONG(ERROR_SUCCESS));
    const DWORD count = 1;
    ASSERT_EQ(RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4),
              LONG(ERROR_SUCCESS));
    RegCloseKey(key);

    Own()[1230] = Own()[1218] = 7;
    Own()[1224] = 1;
    UiInitStateFlags(ctx_);
    EXPECT_EQ(Own()[1230], 1);
    EXPECT_EQ(Own()[1218], 0);
    EXPECT_EQ(Own()[1219], 1);
    EXPECT_EQ(Own()[1221], 1);
    EXPECT_EQ(Own()[1224], 0);
    // The default construction takes that variant in the interface flavour only.
    for (CmnFlavour flavour : {CMN_FLAVOUR_UI, CMN_FLAVOUR_SETTINGS, CMN_FLAVOUR_RENDER}) {
        CmnSetFlavourForTest(flavour);
        Own()[1230] = 7;
        StgInitDefaultSettings(ctx_);
        EXPECT_EQ(Own()[1230], flavour == CMN_FLAVOUR_UI ? 1 : 0) << flavour;
    }
}

TEST_F(ApplyDevmodeTest, InterfaceBuildsResetKeepsNoLockedSetting) {
    UiResetToModelDefaults(ctx_);
    const uint64_t source = Item(QDV_dmDefaultSource);
    ASSERT_EQ(Item(173), 0u);
    // The settings module keeps the locked paper source; the interface build does not.
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
    StgSetItemValue(ctx_, 10419, 1);
    ASSERT_TRUE(CndIsTrayLocked(ctx_));
    StgSetItemValue(ctx_, QDV_dmDefaultSource, source + 1);
    StgSetItemValue(ctx_, 173, 1);
    StgApplyItemDefaults(ctx_);
    EXPECT_EQ(Item(QDV_dmDefaultSource), source + 1);
    EXPECT_EQ(Item(173), 0u);
    // The reset cleared the lock with the other settings: set it again.
    StgSetItemValue(ctx_, 10419, 1);
    ASSERT_TRUE(CndIsTrayLocked(ctx_));
    StgSetItemValue(ctx_, 173, 1);
    UiResetToModelDefaults(ctx_);
    EXPECT_EQ(Item(QDV_dmDefaultSource), source);
    EXPECT_EQ(Item(173), 0u);
}

TEST_F(ApplyDevmodeTest, InterfaceBuildsResetTakesTheLanguageOfTheDriversHelpFile) {
    HANDLE printer = GermanHelpPrinter();
    ASSERT_NE(printer, nullptr);
    SettingsContext* ctx = Open(0, STG_MODE_UI, printer);
    ASSERT_NE(ctx, nullptr);
    open_.push_back(ctx);

    EXPECT_EQ(UiGetResourceLanguageIndex(ctx), kGerman);
    EXPECT_EQ(UiGetResourceLanguageIndex(ctx_), kEnglish);  // a driver without a help file
    UiResetToModelDefaults(ctx);
    EXPECT_EQ(StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr), uint64_t(kGerman));
    EXPECT_EQ(StgGetItemValue(ctx, QDV_qdmDspLanguageID, nullptr), uint64_t(kGerman));
    // The other modules take the printer data's help file, which is not there.
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
    StgApplyItemDefaults(ctx);
    EXPECT_EQ(StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr), uint64_t(kEnglish));
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    StgApplyItemDefaults(ctx);
    EXPECT_EQ(StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr), uint64_t(kGerman));
}

// A context that sets up the printer takes the language code of the help file that the
// driver's information names; any other context, that of the printer data's help file
// ("us" while they name none).
TEST_F(ApplyDevmodeTest, OnlyASetUpContextTakesTheLanguageOfTheDriversHelpFile) {
    HANDLE printer = GermanHelpPrinter();
    ASSERT_NE(printer, nullptr);
    const struct {
        DWORD mode;
        const char16_t* helpData;  // the printer data "HelpFileName"; null: none
        const char16_t* code;
    } cases[] = {
        {STG_MODE_UI | STG_MODE_CONVERSION, nullptr, u"gm"},
        {STG_MODE_UI | STG_MODE_CONVERSION, u"VDLXHLPkr.HLP", u"gm"},
        {STG_MODE_UI, nullptr, u"us"},
        {STG_MODE_UI, u"VDLXHLPkr.HLP", u"kr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << " " << (c.helpData ? testkit::Utf8(c.helpData) : ""));
        if (c.helpData)
            SetText(printer, u"HelpFileName", c.helpData);
        else
            DeletePrinterDataW(printer, const_cast<LPWSTR>(u"HelpFileName"));
        SettingsContext* ctx = Open(0, c.mode, printer);
        ASSERT_NE(ctx, nullptr);
        open_.push_back(ctx);
        LPCWSTR code = UiResolveLanguageCode(ctx);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(std::u16string(code), c.code);
        EXPECT_EQ(code, ctx->state->languageCode);  // kept in the settings state
    }
}


}  // namespace
