// The set-up services of the interface module: printer initialisation, the output
// DEVMODE of a sheet or a silent request with its merge, collate fields, emptied
// job-control items and capability block, and the merge by the smaller sizes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing_spool.h"
#include "tests/ui/job_control_recorder.h"
#include "tests/ui/ui_fixture.h"
#include "ui/engine/ui_choice_block.h"
#include "ui/engine/ui_sheet_pages.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/rcf_server.h"
#include "ui/setup/ui_devmode.h"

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

namespace {

// The apply of a sheet: what the device sheet writes back, what the spooler and the
// common property-sheet UI are told, and what a later save writes again.
class SheetApplyTest : public SetupServicesTest {
protected:
    void SetUp() override {
        SetupServicesTest::SetUp();
        uitest::JobControlRecord::Register(DriverFolder() + u"Jarlo64.DLL");
        plattest::ClearPublicationLog();
        results_.clear();
    }
    void TearDown() override {
        if (ctx_) {
            ctx_->state->comPropSheet = nullptr;
            ctx_->state->comPropSheetHandle = nullptr;
            ctx_->state->sheetKind = 0;
            if (box_) Box()->window = nullptr;
        }
        if (box_) DestroyWindow(box_);
        plattest::UnregisterModule(DriverFolder() + u"Jarlo64.DLL");
        SetupServicesTest::TearDown();
    }
    // The sheet of the context as its entry records it, with the recording callback.
    void Sheet(WORD kind, bool callback = true) {
        ctx_->state->sheetKind = kind;
        ctx_->state->comPropSheet = callback ? &Callback : nullptr;
        ctx_->state->comPropSheetHandle = callback ? reinterpret_cast<HANDLE>(&results_) : nullptr;
    }
    static LONG_PTR Callback(HANDLE sheet, UINT function, LPARAM, LPARAM result) {
        if (function == CPSFUNC_SET_RESULT) static_cast<std::vector<LPARAM>*>(sheet)->push_back(result);
        return 1;
    }
    // The network-key box of the advanced dialog, as open.
    ControlRecord* Box() {
        DialogRecord* dialog = StgFindDialog(ctx_, 4019);
        if (!dialog) return nullptr;
        for (int i = 0; i < dialog->controlCount; ++i)
            if (dialog->controls[i].controlId == 2988) return &dialog->controls[i];
        return nullptr;
    }
    HWND OpenBox(const char16_t* text) {
        box_ = CreateWindowExW(0, u"Edit", text, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        if (ControlRecord* box = Box()) box->window = box_;
        return box_;
    }
    std::u16string BoxText() {
        WCHAR text[64] = {};
        GetWindowTextW(box_, text, 64);
        return text;
    }
    static uitest::JobControlRecord& Jc() { return uitest::JobControlRecord::Get(); }

    std::vector<LPARAM> results_;
    HWND box_ = nullptr;
};

TEST_F(SheetApplyTest, DeviceSheetWithoutATypedKeyEmptiesTheKeyEverywhere) {
    ASSERT_NE(Box(), nullptr);
    const struct {
        const char* name;
        uint64_t authentication, secure;
        bool keyKept;
    } cases[] = {
        // Authentication off: no key counts, and the secure mode goes off with it.
        {"authentication off", 0, 1, false},
        // Authentication on but the secure mode off: the key is not in use.
        {"secure mode off", 1, 0, false},
        {"key in use", 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Jc().Clear();
        Sheet(UI_SHEET_DEVICE);
        PutText(QDV_wdmAuthenticationNetworkKey, u"k3y");
        StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, c.authentication);
        StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationSecureMode, c.secure);
        std::u16string typed = u"k3y";
        std::copy(typed.begin(), typed.end() + 1, ctx_->state->text);
        ASSERT_NE(OpenBox(u"k3y"), nullptr);
        EXPECT_EQ(InstCommitPrinterSettings(ctx_), 1);
        const char* sent = c.keyKept ? "k3y" : "";
        EXPECT_EQ(Text(QDV_wdmAuthenticationNetworkKey), c.keyKept ? u"k3y" : u"");
        EXPECT_TRUE(Jc().Sent(11, sent)) << sent;
        EXPECT_EQ(Jc().values.size(), 1u);
        EXPECT_EQ(BoxText(), c.keyKept ? u"k3y" : u"");
        EXPECT_EQ(std::u16string(ctx_->state->text), c.keyKept ? u"k3y" : u"");
        EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationSecureMode, nullptr),
                  c.authentication ? c.secure : 0u);
        Box()->window = nullptr;
        DestroyWindow(box_);
        box_ = nullptr;
    }
}

TEST_F(SheetApplyTest, TheSpoolerAndTheSheetAreToldOnceWhereTheyAskForIt) {
    const struct {
        const char* name;
        WORD kind;
        bool callback;
        DWORD requestWord;
        size_t publications, results;
    } cases[] = {
        {"device sheet", UI_SHEET_DEVICE, true, 0, 1, 1},
        {"device sheet without a callback", UI_SHEET_DEVICE, false, 0, 0, 0},
        {"document sheet asking for its output", UI_SHEET_DOCUMENT, true, DM_COPY, 0, 1},
        {"document sheet updating", UI_SHEET_DOCUMENT, true, DM_UPDATE, 0, 1},
        {"document sheet asking for nothing", UI_SHEET_DOCUMENT, true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plattest::ClearPublicationLog();
        results_.clear();
        std::vector<BYTE> in = Input(), out = Buffer();
        Request(c.requestWord, &in, &out);
        Sheet(c.kind, c.callback);
        ctx_->state->sheetApplied = 0;
        EXPECT_EQ(InstCommitPrinterSettings(ctx_), 1);
        EXPECT_EQ(ctx_->state->sheetApplied, 1);
        auto log = plattest::PublicationLog();
        ASSERT_EQ(log.size(), c.publications);
        for (const auto& p : log) {
            EXPECT_EQ(p.action, DWORD(DSPRINT_UPDATE));
            EXPECT_EQ(p.guid, u"");
        }
        EXPECT_EQ(results_, std::vector<LPARAM>(c.results, CPSUI_OK));
    }
}

// A document sheet hands the job information to job control (without the network key)
// and writes the caller's output without it.
TEST_F(SheetApplyTest, DocumentSheetHandsTheJobInformationToJobControl) {
    Sheet(UI_SHEET_DOCUMENT);
    PutText(QDV_qdmOwnerName, u"Ann");
    PutText(QDV_qdmJOBPassword, u"pw1");
    PutText(QDV_wdmAuthenticationNetworkKey, u"k3y");
    StgSetValueCode(ctx_, QDV_dmCopies, 2);
    std::vector<BYTE> in = Input(), out = Buffer();
    Request(DM_COPY, &in, &out);
    EXPECT_EQ(InstCommitPrinterSettings(ctx_), 1);
    EXPECT_TRUE(Jc().Sent(2, "Ann"));
    EXPECT_TRUE(Jc().Sent(3, "pw1"));
    for (const auto& value : Jc().values) EXPECT_NE(value.first, 11u) << value.second;
    EXPECT_EQ(Dm(out)->dmCopies, 2);
    EXPECT_EQ(Text(QDV_qdmJOBPassword), u"");
}

// None of the user's secrets leaves in the private part of the output DEVMODE, in
// UTF-16 or in ANSI.
TEST_F(SheetApplyTest, NoSecretLeavesInTheOutputDevmode) {
    const struct {
        WORD item;
        const char16_t* text;
    } secrets[] = {{QDV_qdmUserCode, u"U7c0de"},           {QDV_qdmJOBPassword, u"J0bpw"},
                   {QDV_qdmStoredPassword, u"St0red"},     {QDV_wdmAuthenticationUserName, u"Aus3r"},
                   {QDV_wdmAuthenticationPassword, u"Apa55"}, {QDV_wdmAuthenticationNetworkKey, u"Nk3y"}};
    for (const auto& s : secrets) PutText(s.item, s.text);
    std::vector<BYTE> in = Input(), out = Buffer(0);
    Request(DM_COPY, &in, &out);
    EXPECT_EQ(InstWriteOutputDevmode(ctx_), 1);
    const std::string priv(out.begin() + STG_PUBLIC_DEVMODE_SIZE, out.end());
    for (const auto& s : secrets) {
        std::u16string text = s.text;
        std::string ansi(text.begin(), text.end());
        std::string wide(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        EXPECT_EQ(priv.find(ansi), std::string::npos) << ansi;
        EXPECT_EQ(priv.find(wide), std::string::npos) << ansi;
    }
}

// What the apply saved is the baseline: the next save writes only what changed since.
TEST_F(SheetApplyTest, ASaveAfterTheApplyWritesOnlyLaterChanges) {
    Sheet(UI_SHEET_DEVICE);
    StgSetItemValue(ctx_, kHardDisk, 1);
    StgSetItemValue(ctx_, 10014, 1);
    long before = plattest::PrinterDataWrites();
    ASSERT_EQ(InstCommitPrinterSettings(ctx_), 1);
    EXPECT_GT(plattest::PrinterDataWrites(), before);
    before = plattest::PrinterDataWrites();
    EXPECT_EQ(InstReloadPrinterDefaultsMode3(ctx_), 1);
    EXPECT_EQ(plattest::PrinterDataWrites(), before);
    StgSetItemValue(ctx_, 10014, 0);
    EXPECT_EQ(InstReloadPrinterDefaultsMode3(ctx_), 1);
    EXPECT_EQ(plattest::PrinterDataWrites(), before + 1);
}

}  // namespace
