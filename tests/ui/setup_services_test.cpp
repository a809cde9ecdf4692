// The set-up services of the interface module: printer initialisation, the output
// DEVMODE of a sheet or a silent request with its merge, collate fields, emptied
// job-control items and capability block, and the merge by the smaller sizes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/engine/ui_choice_block.h"
#include "ui/engine/ui_devmode.h"
#include "ui/setup/inst_services.h"

namespace {

using uitest::UiContextTest;

constexpr uint32_t kRequestBlock = 285, kCapabilityBlock = 317, kUserCodeOffset = 606, kTelLineOffset = 805;

class SetupServicesTest : public UiContextTest {
protected:
    // A caller's DEVMODE buffer filled with a mark.
    static std::vector<BYTE> Buffer(BYTE mark = 0xab) { return std::vector<BYTE>(STG_DEVMODE_SIZE, mark); }
    DEVMODEW* Dm(std::vector<BYTE>& b) { return reinterpret_cast<DEVMODEW*>(b.data()); }
    DEVMODEW* Own() { return reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx_)); }
    // The context's DEVMODE as the caller's input.
    std::vector<BYTE> Input() {
        const BYTE* own = DmGetContextDevmode(ctx_);
        return std::vector<BYTE>(own, own + STG_DEVMODE_SIZE);
    }
    void Request(DWORD word, std::vector<BYTE>* in, std::vector<BYTE>* out) {
        ctx_->state->requestWord = word;
        ctx_->state->uiDevmodeIn = in ? in->data() : nullptr;
        ctx_->state->uiDevmodeOut = out ? out->data() : nullptr;
    }
    // On the demo printer sorting, and so collate, needs the hard disk.
    void Collate(bool supported) {
        StgSetItemValue(ctx_, kHardDisk, supported ? 1 : 0);
        ASSERT_EQ(CndIsCollateSupported(ctx_), supported ? TRUE : FALSE);
    }
    static constexpr WORD kHardDisk = 10070;
    void TearDown() override {
        if (ctx_) Request(0, nullptr, nullptr);
        UiContextTest::TearDown();
    }
};

TEST_F(SetupServicesTest, InitialisingAPrinterFillsTheOutputWithDefaults) {
    EXPECT_EQ(InstCheckInstallState(printer_), 1);
    // The set-up takes paper and unit from the user's locale: a German one asks for the
    // model's own A4 and millimetres.
    plattest::Profile().lcid = 0x0407;
    // Defaults of a fresh context, for comparison.
    StgInitDefaultSettings(ctx_);
    std::vector<BYTE> defaults = Input();
    for (DWORD type : {0u, 5u}) {
        std::vector<BYTE> out = Buffer();
        EXPECT_TRUE(InstInitializePrinter(printer_, out.data(), type)) << type;
        EXPECT_TRUE(testkit::BytesEqual(out.data(), defaults.data(), STG_DEVMODE_SIZE)) << type;
    }
    for (DWORD type : {1u, 3u, 4u}) {
        std::vector<BYTE> out = Buffer();
        EXPECT_TRUE(InstInitializePrinter(printer_, out.data(), type)) << type;
        EXPECT_EQ(out, Buffer()) << type;
    }
    EXPECT_TRUE(InstInitializePrinter(printer_, nullptr, 0));
    plattest::ResetProfile();
}

TEST_F(SetupServicesTest, NoOutputWithoutUpdateOrCopyInTheCallersModeWord) {
    PutText(QDV_qdmUserCode, u"1234");
    std::vector<BYTE> in = Input(), out = Buffer();
    Request(0, &in, &out);
    EXPECT_EQ(InstWriteOutputDevmode(ctx_), 1);
    EXPECT_EQ(out, Buffer());
    EXPECT_EQ(Text(QDV_qdmUserCode), u"1234");
}

TEST_F(SetupServicesTest, CopiedOutputCarriesNoJobInformationAndAFreshCapabilityBlock) {
    PutText(QDV_qdmUserCode, u"1234");
    PutText(QDV_qdmJOBPassword, u"9999");
    PutText(QDV_wdmAuthenticationNetworkKey, u"key");
    StgSetItemValue(ctx_, QDV_qdmTelLine, 5);
    StgSetValueCode(ctx_, QDV_dmCopies, 3);
    // A request an outside program left in the context's DEVMODE.
    for (uint32_t i = 0; i < UI_CHOICE_BLOCK_SIZE; ++i) DmGetContextDevmode(ctx_)[kRequestBlock + i] = BYTE(i + 1);
    std::vector<BYTE> in = Input(), out = Buffer();
    Request(DM_COPY, &in, &out);
    EXPECT_EQ(InstWriteOutputDevmode(ctx_), 1);

    // The settings reach the caller, without the job information.
    EXPECT_EQ(Dm(out)->dmCopies, 3);
    EXPECT_EQ(out[kUserCodeOffset], 0);
    // The telephone line and number are not job information that stays behind.
    EXPECT_EQ(out[kTelLineOffset], 5);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"");
    EXPECT_EQ(Text(QDV_qdmJOBPassword), u"");
    EXPECT_EQ(Text(QDV_wdmAuthenticationNetworkKey), u"");
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmTelLine, nullptr), 5u);
    // A zeroed request block and the capability block's fixed bytes.
    for (uint32_t i = 0; i < UI_CHOICE_BLOCK_SIZE; ++i) EXPECT_EQ(out[kRequestBlock + i], 0) << i;
    const BYTE* caps = out.data() + kCapabilityBlock;
    EXPECT_EQ(caps[0], 0);
    EXPECT_EQ(caps[3], 3);
    EXPECT_EQ(caps[7] & 0x02, 0x02);
    EXPECT_EQ(caps[11], 1);
    EXPECT_EQ(caps[12], 63);
    EXPECT_EQ(caps[17], 1);
    // The demo offers 600 x 600 dpi.
    EXPECT_EQ(caps[10] & 0x02, 0x02);
}

TEST_F(SetupServicesTest, CapabilityBlockShowsTheDuplexUnit) {
    for (uint64_t installed : {0u, 1u}) {
        StgSetItemValue(ctx_, 10014, installed);
        ASSERT_EQ(UiBuildCompactChoiceBlock(ctx_), 1);
        EXPECT_EQ(DmGetContextDevmode(ctx_)[kCapabilityBlock + 1], installed ? 7 : 0) << installed;
    }
}

TEST_F(SetupServicesTest, CollateOfTheOutputFollowsTheSortSetting) {
    Collate(true);
    for (uint64_t sort : {0u, 1u}) {
        StgSetItemValue(ctx_, QDV_qdmFuncSelectSort, sort);
        Own()->dmFields &= ~DWORD(DM_COLLATE);
        std::vector<BYTE> in = Input(), out = Buffer();
        Dm(in)->dmFields &= ~DWORD(DM_COLLATE);
        Request(DM_COPY, &in, &out);
        InstWriteOutputDevmode(ctx_);
        EXPECT_TRUE(Dm(out)->dmFields & DM_COLLATE) << sort;
        EXPECT_EQ(Dm(out)->dmCollate, sort ? 1 : 0) << sort;
    }
}

TEST_F(SetupServicesTest, CallersCollateStaysUnlessTheSheetsEditTheUsersDefaults) {
    Collate(true);
    StgSetItemValue(ctx_, QDV_qdmFuncSelectSort, 1);
    Own()->dmFields |= DM_COLLATE;
    Own()->dmCollate = 0;
    for (LONG userDefaults : {0, 1}) {
        DmPutUserDefaultMode(ctx_, userDefaults);
        std::vector<BYTE> in = Input(), out = Buffer();
        Request(DM_COPY, &in, &out);
        InstWriteOutputDevmode(ctx_);
        // Settings of a document keep the caller's collate as merged; the user's
        // defaults take it from the sort setting.
        EXPECT_EQ(Dm(out)->dmCollate, userDefaults == 1 ? 1 : 0) << userDefaults;
    }
    // On Windows 2000 before service pack 4 the caller's collate stays.
    Profile().major = 5;
    Profile().minor = 0;
    Profile().spMajor = 3;
    std::vector<BYTE> in = Input(), out = Buffer();
    Request(DM_COPY, &in, &out);
    InstWriteOutputDevmode(ctx_);
    EXPECT_EQ(Dm(out)->dmCollate, 0);
}

TEST_F(SetupServicesTest, ModelWithoutCollateClearsItEvenWhenTheCallerAsked) {
    // Without the hard disk the demo printer offers no sorting.
    Collate(false);
    StgSetItemValue(ctx_, QDV_qdmFuncSelectSort, 1);
    Own()->dmFields |= DM_COLLATE;
    Own()->dmCollate = 1;
    std::vector<BYTE> in = Input(), out = Buffer();
    Dm(in)->dmFields |= DM_COLLATE;
    Dm(in)->dmCollate = 1;
    Request(DM_COPY, &in, &out);
    InstWriteOutputDevmode(ctx_);
    EXPECT_FALSE(Dm(out)->dmFields & DM_COLLATE);
    EXPECT_EQ(Dm(out)->dmCollate, 0);
}

TEST_F(SetupServicesTest, UpdateAloneAlsoSetsTheContextsOwnCollate) {
    Collate(true);
    StgSetItemValue(ctx_, QDV_qdmFuncSelectSort, 1);
    Own()->dmFields &= ~DWORD(DM_COLLATE);
    Own()->dmCollate = 0;
    std::vector<BYTE> in = Input(), out = Buffer();
    Request(DM_UPDATE, &in, &out);
    InstWriteOutputDevmode(ctx_);
    EXPECT_TRUE(Own()->dmFields & DM_COLLATE);
    EXPECT_EQ(Own()->dmCollate, 1);
    EXPECT_EQ(Dm(out)->dmCollate, 1);
    // Without an output DEVMODE the context's own still follows.
    StgSetItemValue(ctx_, QDV_qdmFuncSelectSort, 0);
    Request(DM_UPDATE, &in, nullptr);
    EXPECT_EQ(InstWriteOutputDevmode(ctx_), 1);
    EXPECT_EQ(Own()->dmCollate, 0);
}

TEST_F(SetupServicesTest, OutputTakesTheSmallerSizesOfTheCallersInput) {
    // An input of the public part alone: the output gets no private part.
    std::vector<BYTE> in = Input(), out = Buffer();
    Dm(in)->dmDriverExtra = 0;
    StgSetValueCode(ctx_, QDV_dmCopies, 4);
    Request(DM_COPY, &in, &out);
    InstWriteOutputDevmode(ctx_);
    EXPECT_EQ(Dm(out)->dmDriverExtra, 0);
    EXPECT_EQ(Dm(out)->dmSize, STG_PUBLIC_DEVMODE_SIZE);
    EXPECT_EQ(Dm(out)->dmCopies, 4);
    for (uint32_t i = STG_PUBLIC_DEVMODE_SIZE; i < STG_DEVMODE_SIZE; ++i) ASSERT_EQ(out[i], 0xab) << i;
    // Committing the sheet writes the same output.
    std::vector<BYTE> again = Buffer();
    Request(DM_COPY, &in, &again);
    EXPECT_EQ(InstCommitPrinterSettings(ctx_), 1);
    EXPECT_EQ(again, out);
}

TEST(MergeBySize, SizesComeFromTheSmallerOfSourceAndReference) {
    std::vector<BYTE> source(STG_DEVMODE_SIZE, 0x11), reference(STG_DEVMODE_SIZE, 0), out(STG_DEVMODE_SIZE, 0xab);
    auto* src = reinterpret_cast<DEVMODEW*>(source.data());
    auto* ref = reinterpret_cast<DEVMODEW*>(reference.data());
    src->dmSpecVersion = 0x401;
    src->dmSize = STG_PUBLIC_DEVMODE_SIZE;
    src->dmDriverExtra = STG_PRIVATE_DEVMODE_SIZE;
    src->dmDriverVersion = 0x400;
    std::memcpy(source.data() + 220, "VDLX", 4);
    EXPECT_EQ(UiMergeDevmodeBySize(source.data(), nullptr, nullptr), -1);
    // No reference: the whole source.
    EXPECT_EQ(UiMergeDevmodeBySize(source.data(), nullptr, out.data()), 1);
    EXPECT_EQ(out, source);
    // A reference with a private part of 8 bytes keeps the rest of the output.
    std::fill(out.begin(), out.end(), 0xab);
    *ref = *src;
    ref->dmDriverExtra = 8;
    ref->dmDriverVersion = 0x123;
    UiMergeDevmodeBySize(source.data(), reference.data(), out.data());
    auto* o = reinterpret_cast<DEVMODEW*>(out.data());
    EXPECT_EQ(o->dmSize, STG_PUBLIC_DEVMODE_SIZE);
    EXPECT_EQ(o->dmDriverExtra, 8);
    EXPECT_EQ(o->dmDriverVersion, 0x123);
    EXPECT_EQ(out[STG_PUBLIC_DEVMODE_SIZE + 8], 0xab);
}

// A printer that kept its name has no rename to handle.
TEST_F(SetupServicesTest, NothingToDoForRenamesAndServerFiles) {
    ASSERT_TRUE(InstWritePrinterName(printer_));
    EXPECT_EQ(InstHandlePrinterRename(ctx_), 0);
    EXPECT_EQ(RcfSyncServerFiles(ctx_), 0);
}

}  // namespace

namespace {

// After an apply the DEVMODE follows the items before it leaves, and the items are
// saved (the settings INI is written anew).
TEST_F(SetupServicesTest, TheRefreshAfterAnApplySyncsTheDevmodeWritesTheOutputAndSavesTheItems) {
    const std::u16string ini = ctx_->state->settingsIniPath;
    ASSERT_FALSE(ini.empty());
    MakeDirs(ini.substr(0, ini.rfind(u'\\')));
    StgSetItemValue(ctx_, QDV_qdmFuncSelectDuplex, 0);
    StgSetValueCode(ctx_, QDV_dmCopies, 3);
    for (bool refresh : {false, true}) {
        SCOPED_TRACE(refresh);
        Own()->dmDuplex = DMDUP_VERTICAL;  // two-sided, which the items do not say
        std::vector<BYTE> in = Input(), out = Buffer();
        Request(DM_COPY, &in, &out);
        DeleteFileW(ini.c_str());
        EXPECT_EQ(refresh ? InstRefreshAfterApplyMode3(ctx_) : InstWriteOutputAndSave(ctx_), 1);
        EXPECT_EQ(Dm(out)->dmCopies, 3);
        EXPECT_EQ(Dm(out)->dmDuplex, refresh ? DMDUP_SIMPLEX : DMDUP_VERTICAL);
        EXPECT_TRUE(Exists(ini));
    }
    // Without an output DEVMODE asked for, the items are still saved.
    std::vector<BYTE> out = Buffer();
    Request(0, nullptr, &out);
    DeleteFileW(ini.c_str());
    EXPECT_EQ(InstRefreshAfterApply(ctx_, 3), 1);
    EXPECT_EQ(out, Buffer());
    EXPECT_TRUE(Exists(ini));
    EXPECT_EQ(InstRefreshAfterApply(nullptr, 3), 1);
}

}  // namespace
