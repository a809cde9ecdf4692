// User paper sizes: feature module 3's commands, the unit dialog's carrying of the
// document's custom size, the size range of the size controls, the user-size dialog
// 1017 (its entry list, Default button, edits and OK) and the model INI's lists.
#include <string>

#include "tests/ui/feature_fixture.h"
#include "common/settings/stg_rules.h"
#include "ui/dialogs/dlg_free_sizes.h"
#include "ui/dialogs/dlg_refresh.h"
#include "ui/engine/ui_dialog_table.h"

namespace {

using uitest::FeatureDialogTest;

// Numeric nodes of the custom size: (max text, default, minimum, maximum, scale, page
// step, multiplier, divisor), in 1200-dpi units.
constexpr char kCustomSizeNodes[] =
    "*OpenUI *QDV_qdmPaperFreeSizeLength: Numeric\r\n"
    "*NumericValue: \"5 14031 1200 12000 1 10 1 1\"\r\n"
    "*CloseUI\r\n"
    "*OpenUI *QDV_qdmPaperFreeSizeWidth: Numeric\r\n"
    "*NumericValue: \"5 9921 1200 12000 1 10 1 1\"\r\n"
    "*CloseUI\r\n";

// The demo printer's own nodes of the custom size, which give it its limits.
constexpr char kDemoCustomSizeNodes[] =
    "*OpenUI *QDV_qdmPaperFreeSizeWidth: Numeric\r\n"
    "*NumericValue: \"6 9921 4250 14412 1 100 1 1\"\r\n"
    "*CloseUI\r\n"
    "*OpenUI *QDV_qdmPaperFreeSizeLength: Numeric\r\n"
    "*NumericValue: \"6 14031 6992 59526 1 100 1 1\"\r\n"
    "*CloseUI\r\n";

// The helpers look everything up through ctx_ at each call, so they follow the context that is
// open at that moment. A slot or storage pointer fetched before OpenWithCustomSizeNodes belongs to
// a destroyed context and must be fetched again.
class UserSizesTest : public FeatureDialogTest {
protected:
    // The demo model with the custom size's nodes of the test in place of its own, or
    // without any, on a new context.
    void OpenWithCustomSizeNodes(const char* nodes = kCustomSizeNodes) {
        // The old contexts go first and both caches are emptied before the model is written,
        // because a cached model or context would keep the former size nodes and the test would
        // run against the wrong limits. The list is cleared as its pointers are dead after the
        // release.
        for (SettingsContext* ctx : open_) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        open_.clear();
        StgFlushContextCache(1);
        MdlFreeModelCache();
        WriteModel(DemoModelWith(kDemoCustomSizeNodes, nodes));
        OpenFeatureContext();
    }

    // The cast is unchecked: record 3 has to exist and to belong to the user-size module, so a
    // feature context must be open before this is called.
    DlgFreeSizeStorage* Storage() {
        return static_cast<DlgFreeSizeStorage*>(ctx_->state->featureModules->records[3].storage);
    }
    FreeSizeSlot* Slot(int n) { return PrsGetFreeSizeSlot(ctx_, n); }
    std::u16string ModelIni() { return CmnGetModelIniPath(ctx_); }
    std::u16string Language() { return DlgGetUiLanguageSection(ctx_); }
    // Presses OK of the unit dialog as its dialog procedure offers it to the hooks.
    void UnitDialogOk() {
        // The hooks get no control, as for a message of the dialog itself, and a bare IDOK has a
        // zero high word, which equals BN_CLICKED. A failed assertion leaves only this helper; the
        // calling test goes on.
        DialogRecord* unit = StgFindDialog(ctx_, 1013);
        ASSERT_NE(unit, nullptr);
        UiRunMessageHooks(ctx_, unit, nullptr, WM_COMMAND, IDOK, 0);
    }
};

// ---- Commands ----

TEST_F(UserSizesTest, Command202PutsTheLongerSideInTheLengthComparingUnsigned) {
    // As a signed number 0xFFFFFFF0 is -16, so a signed comparison would swap the fourth case and
    // leave the fifth alone. These two rows are what pins the unsigned order.
    struct Case {
        const char* what;
        uint32_t length, width;
        bool swapped;
    } cases[] = {
        {"length below width", 100, 200, true},
        {"already in order", 300, 200, false},
        {"equal", 200, 200, false},
        {"a length that is negative as a signed number is the larger one", 0xFFFFFFF0u, 100, false},
        {"so is such a width", 100, 0xFFFFFFF0u, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Command 202 writes a swapped edit set into the current slot, so the slot has to be
        // chosen before the broadcast.
        Storage()->currentSlot = 3;
        Set(QDV_wdmFreeSizeLength, c.length);
        Set(QDV_wdmFreeSizeWidth, c.width);
        Set(QDV_qdmPaperFreeSizeLength, c.length);
        Set(QDV_qdmPaperFreeSizeWidth, c.width);
        // 7 occurs in no case, so a slot that was not written can be told from one that was given
        // the sizes in their old order.
        Slot(3)->length = Slot(3)->width = 7;
        StgBroadcastCommand(ctx_, 202);
        uint32_t longer = c.swapped ? c.width : c.length, shorter = c.swapped ? c.length : c.width;
        // The comparison is made in 32 bits so that the way a large value is widened to 64 bits in
        // the item does not matter.
        EXPECT_EQ(uint32_t(Get(QDV_wdmFreeSizeLength)), longer);
        EXPECT_EQ(uint32_t(Get(QDV_wdmFreeSizeWidth)), shorter);
        EXPECT_EQ(uint32_t(Get(QDV_qdmPaperFreeSizeLength)), longer);
        EXPECT_EQ(uint32_t(Get(QDV_qdmPaperFreeSizeWidth)), shorter);
        // Only a swap of the edit set goes into the current slot.
        EXPECT_EQ(uint32_t(Slot(3)->length), c.swapped ? longer : 7u);
        // With 100 by 200 the slot ends as length 200 and width 100; with 300 by 200 nothing is
        // swapped and both stay 7.
        EXPECT_EQ(uint32_t(Slot(3)->width), c.swapped ? shorter : 7u);
    }
}

// All three conditions are needed: paper 256, unit 1 and input type 1. Each of the other rows
// breaks exactly one of them. The starting pair, 850 long and 1100 wide, is out of order, so a
// swap that is left out shows in the result.
TEST_F(UserSizesTest, Command202SwapsTheInchSizeOnlyForTheDocumentsInchCustomSize) {
    struct Case {
        uint64_t paper, unit, inputType;
        bool swapped;
    } cases[] = {{256, 1, 1, true}, {256, 0, 1, false}, {256, 1, 0, false}, {9, 1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.paper << " " << c.unit << " " << c.inputType);
        Set(QDV_dmPaperSize, c.paper);
        Set(QDV_qdmDspUnit, c.unit);
        Set(QDV_wdmInputFreeSizeType, c.inputType);
        Set(QDV_qdmPaperINCHLength, 850);
        Set(QDV_qdmPaperINCHWidth, 1100);
        StgBroadcastCommand(ctx_, 202);
        EXPECT_EQ(Get(QDV_qdmPaperINCHLength), c.swapped ? 1100u : 850u);
        EXPECT_EQ(Get(QDV_qdmPaperINCHWidth), c.swapped ? 850u : 1100u);
    }
}

TEST_F(UserSizesTest, CommandsBindTheCustomSizeControlsAndStoreTheEditSet) {
    ControlRecord* length = Control(ctx_, 1041, 2683);
    ControlRecord* tray = Control(ctx_, 1041, 2697);
    ASSERT_NE(length, nullptr);
    ASSERT_NE(tray, nullptr);
    // 201 comes first so that the following 200 has something to change back. In the other order
    // the controls might already be bound to the document's items, and 200 would pass without
    // doing anything.
    StgBroadcastCommand(ctx_, 201);
    EXPECT_EQ(length->item, StgFindItem(ctx_, QDV_qdmPrintFreeSizeLength));
    EXPECT_EQ(tray->item, StgFindItem(ctx_, QDV_qdmPrintFreeSizeTray));
    StgBroadcastCommand(ctx_, 200);
    EXPECT_EQ(length->item, StgFindItem(ctx_, QDV_qdmPaperFreeSizeLength));
    EXPECT_EQ(tray->item, StgFindItem(ctx_, QDV_qdmPaperFreeSizeTray));

    // Command 205 takes its target from currentSlot and its values from the wdm edit items. The
    // three values differ from one another, so a mix-up of width, length and tray would show.
    Storage()->currentSlot = 6;
    Set(QDV_wdmFreeSizeWidth, 4800);
    Set(QDV_wdmFreeSizeLength, 6000);
    Set(QDV_wdmFreeSizeTray, 2);
    StgBroadcastCommand(ctx_, 205);
    EXPECT_EQ(Slot(6)->width, 4800);
    EXPECT_EQ(Slot(6)->length, 6000);
    EXPECT_EQ(Slot(6)->tray, 2);
}

// The handler is called directly because its own return value is under test: 1 for a command it
// takes, 0 for one it leaves to others. 199 and 206 are the nearest neighbours of the range 200 to
// 205, so an error of one at either end is caught.
TEST_F(UserSizesTest, CommandsOutsideTheModulesRangeAreNotAnswered) {
    void* storage = Storage();
    for (WORD command : {WORD(199), WORD(206), WORD(300)}) EXPECT_EQ(DlgFreeSizeCommand(ctx_, command, storage), 0);
    for (WORD command = 200; command <= 205; ++command) EXPECT_EQ(DlgFreeSizeCommand(ctx_, command, storage), 1);
}

// ---- The unit dialog ----

TEST_F(UserSizesTest, TheUnitDialogCarriesTheDocumentsCustomSizeAcrossUnits) {
    // No limit option: the sizes pass through the units alone.
    OpenWithCustomSizeNodes("");
    // Paper 256 together with input type 1 is what makes the unit dialog convert the size; with
    // another paper or input type it leaves the size alone.
    Set(QDV_dmPaperSize, 256);
    Set(QDV_wdmInputFreeSizeType, 1);
    // 297 mm long, 210 mm wide in 1200-dpi units.
    Set(QDV_qdmPaperFreeSizeLength, 14030);
    Set(QDV_qdmPaperFreeSizeWidth, 9922);
    // The wdm item holds the unit in force and the qdm item the one chosen in the dialog. Only a
    // difference between them makes OK convert; 0 stands for 0.1 mm and 1 for 0.01 inch.
    Set(QDV_wdmDspUnit, 0);
    Set(QDV_qdmDspUnit, 1);
    UnitDialogOk();
    // Through whole 0.1 mm (2970 and 2101), truncated to 0.01 inch.
    EXPECT_EQ(Get(QDV_qdmPaperINCHLength), 2970u * 100 / 254);
    // 9922 units are 2100.16 tenths of a millimetre, which are taken up to 2101; 2101 * 100 / 254
    // is 827.2 and is cut to 827.
    EXPECT_EQ(Get(QDV_qdmPaperINCHWidth), 2101u * 100 / 254);
    // OK also takes the chosen unit over as the one in force. The next conversion below relies on
    // this and therefore sets only the qdm item.
    EXPECT_EQ(Get(QDV_wdmDspUnit) & 0xFF, 1u);

    // Back to 0.1 mm: 3.94 inch is 1000 tenths of a millimetre, which shows as 3.93;
    // 1001 is the first that shows 3.94 again.
    Set(QDV_qdmPaperINCHLength, 394);
    // 300 hundredths of an inch are exactly 762 tenths of a millimetre and show as 300 again, so
    // the width needs no step upwards, unlike the length.
    Set(QDV_qdmPaperINCHWidth, 300);
    Set(QDV_qdmDspUnit, 0);
    UnitDialogOk();
    EXPECT_EQ(Get(QDV_qdmPaperFreeSizeLength), uint64_t(StgUserUnitsToItem(ctx_, 0, 1001)));
    // 1001 tenths of a millimetre come to 4729.13 units, which lies next to an odd number; the
    // stored length is expected to be even all the same.
    EXPECT_EQ(Get(QDV_qdmPaperFreeSizeLength) % 2, 0u);
    EXPECT_EQ(Get(QDV_qdmPaperFreeSizeWidth), uint64_t(StgUserUnitsToItem(ctx_, 0, 762)));

    // OK without a change of unit changes nothing.
    Set(QDV_qdmPaperINCHLength, 500);
    // The two lengths do not match on purpose: 7000 units are about 583 hundredths of an inch, not
    // 500. A conversion in either direction would therefore change one of them.
    Set(QDV_qdmPaperFreeSizeLength, 7000);
    UnitDialogOk();
    EXPECT_EQ(Get(QDV_qdmPaperFreeSizeLength), 7000u);
    EXPECT_EQ(Get(QDV_qdmPaperINCHLength), 500u);
}

TEST_F(UserSizesTest, TheUnitDialogLeavesOtherPapersAndTheOutputSizeAlone) {
    struct Case {
        // The first row has another paper with the document's input type, the second the custom
        // paper with the output size's input type, so each condition is tested alone.
        uint64_t paper, inputType;
    } cases[] = {{9, 1}, {256, 0}};
    for (const Case& c : cases) {
        Set(QDV_dmPaperSize, c.paper);
        Set(QDV_wdmInputFreeSizeType, c.inputType);
        Set(QDV_qdmPaperFreeSizeLength, 14030);
        // 14030 units would convert to 1169, so a 77 that survives proves that no conversion took
        // place. The unit itself is still taken over.
        Set(QDV_qdmPaperINCHLength, 77);
        Set(QDV_wdmDspUnit, 0);
        Set(QDV_qdmDspUnit, 1);
        UnitDialogOk();
        EXPECT_EQ(Get(QDV_qdmPaperINCHLength), 77u);
        EXPECT_EQ(Get(QDV_wdmDspUnit) & 0xFF, 1u);
    }
}

TEST_F(UserSizesTest, TheLimitsDefaultConvertsDirectlyAndOtherValuesKeepWithinTheLimitOption) {
    OpenWithCustomSizeNodes();
    Set(QDV_dmPaperSize, 256);
    Set(QDV_wdmInputFreeSizeType, 1);
    // The default of the length node converts straight to 0.01 inch (14031 / 12 rounds up).
    Set(QDV_qdmPaperFreeSizeLength, 14031);
    Set(QDV_qdmPaperFreeSizeWidth, 9600);
    Set(QDV_wdmDspUnit, 0);
    Set(QDV_qdmDspUnit, 1);
    // This secures the premise of the next checks: 14031 must count as the limit's default, or OK
    // would take the path for ordinary values.
    ASSERT_TRUE(DlgIsLimitDefault(ctx_, 14031, TRUE));
    UnitDialogOk();
    EXPECT_EQ(Get(QDV_qdmPaperINCHLength), uint64_t(StgItemToUserUnits(ctx_, 0, 14031)));
    // By way of 0.1 mm the same length would be 2970 and then 1169, so 1170 shows the direct path.
    // It also lies above the node's maximum of 12000 units, or 1000 hundredths, which shows that
    // the default is not held to the limit.
    EXPECT_EQ(Get(QDV_qdmPaperINCHLength), 1170u);
    // 9600 is not the width's default: 2032 tenths of a millimetre make 8.00 inch, which
    // the width node's 12000 units (10.00 inch) allow.
    EXPECT_EQ(Get(QDV_qdmPaperINCHWidth), 800u);

    // A length beyond the node's maximum is held to it.
    Set(QDV_qdmPaperFreeSizeLength, 14030);
    // The previous OK left the unit in force at 1. Without setting it back OK would see no change
    // of unit and convert nothing.
    Set(QDV_wdmDspUnit, 0);
    UnitDialogOk();
    EXPECT_EQ(Get(QDV_qdmPaperINCHLength), 1000u);

    // Back to 0.1 mm the default stays as it is; another value is held within the node.
    Set(QDV_qdmPaperFreeSizeLength, 14031);
    // The inch length of 300 disagrees with 14031, so a default that was converted after all would
    // be noticed. The width's 20 hundredths are only about 240 units and have to be raised to the
    // node's minimum of 1200.
    Set(QDV_qdmPaperINCHLength, 300);
    Set(QDV_qdmPaperFreeSizeWidth, 9000);
    Set(QDV_qdmPaperINCHWidth, 20);
    Set(QDV_qdmDspUnit, 0);
    UnitDialogOk();
    EXPECT_EQ(Get(QDV_qdmPaperFreeSizeLength), 14031u);
    EXPECT_EQ(Get(QDV_qdmPaperFreeSizeWidth), 1200u);
}

// ---- Ranges and the model INI ----

TEST_F(UserSizesTest, TheSizeRangeFollowsTheTrayAndDirectionTheDialogEdits) {
    int32_t expectMax = 0, expectMin = 0;
    // The expected range is read from the limit table for tray 4 and direction 1 instead of being
    // written out here; note that the maximum is handed back before the minimum.
    ASSERT_EQ(ExtGetPaperSizeLimits(ctx_, 4, 1, &expectMax, &expectMin, TRUE), 1);
    struct Case {
        const char* what;
        WORD dialog, control;
        uint64_t inputType;
        int answer;
    } cases[] = {
        {"length spin of 1017", 1017, 2221, 0, 1},
        {"width edit of 1017", 1017, 2224, 0, 1},
        {"no size control", 1017, 2000, 0, 0},
        {"length edit of 1041, document paper", 1041, 2682, 1, 1},
        {"length edit of 1041, output paper", 1041, 2682, 0, 1},
        {"another dialog", 1002, 2221, 0, 0},
    };
    // Three sets of items can supply tray and direction: the wdm set for dialog 1017, the paper
    // set for 1041 with input type 1, and the print set for 1041 otherwise. Only the print set
    // names an unknown tray, so a range read from the wrong set gives a different answer.
    Set(QDV_wdmFreeSizeTray, 4);
    Set(QDV_wdmFreeSizeOrient, 1);
    Set(QDV_qdmPaperFreeSizeTray, 4);
    Set(QDV_qdmPaperFreeSizeOrient, 1);
    Set(QDV_qdmPrintFreeSizeTray, 5);  // a tray the limit table does not know
    Set(QDV_qdmPrintFreeSizeOrient, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx_->currentDialog = c.dialog;
        Set(QDV_wdmInputFreeSizeType, c.inputType);
        ControlRecord control{};
        control.controlId = c.control;
        int32_t maximum = -1, minimum = -1;
        // For the output paper of 1041 the table's answer of 1 is overridden: the control is a
        // size control, but its tray has no limits, so 0 is expected.
        bool output = c.dialog == 1041 && c.inputType != 1;
        EXPECT_EQ(DlgGetFreeSizeRange(ctx_, &control, &maximum, &minimum), output ? 0 : c.answer);
        // The expected limits were fetched for the length alone, so the width row checks just the
        // answer. Maximum and minimum start at -1 so that untouched results are not taken for
        // limits.
        if (c.answer && !output && (c.control == 2221 || c.control == 2682)) {
            EXPECT_EQ(maximum, expectMax);
            EXPECT_EQ(minimum, expectMin);
        }
    }
}

TEST_F(UserSizesTest, TheListIsFullOnlyWhenTheModelSaysTen) {
    struct Case {
        const char16_t* count;  // null: no key
        int full;
    } cases[] = {{u"10", 10}, {u"9", 0}, {u"11", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        // A null value deletes the key, which removes the 11 left by the row before and makes the
        // last row a real test of a missing key.
        WritePrivateProfileStringW(Language().c_str(), u"FreeSizeCount", c.count, ModelIni().c_str());
        EXPECT_EQ(DlgIsFreeSizeListFull(ctx_), c.full);
    }
    // The count is read from the model INI for the test of a full list but written to the settings
    // INI, so the two must not be looked for in the same file.
    ASSERT_TRUE(DlgWriteFreeSizeCount(ctx_, 7));
    WCHAR text[16] = {};
    GetPrivateProfileStringW(Language().c_str(), u"FreeSizeCount", u"", text, 16, CmnGetSettingsIniPath(ctx_));
    EXPECT_EQ(std::u16string(text), u"7");
}

TEST_F(UserSizesTest, TheModelsSectionOfASlotIsReadIntoTheEditItems) {
    // The section name is the slot's index, without an offset of one, between "FreeSize" and the
    // language section; index 4 below therefore reads FreeSize4.
    const std::u16string section = u"FreeSize4" + Language();
    WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeName", u"Postcard", ModelIni().c_str());
    WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeWidth", u"4724", ModelIni().c_str());
    WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeLength", u"6992", ModelIni().c_str());
    // The items start with other contents, so each value found after the load must have come from
    // the section.
    StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_wdmFreeSizeName), u"Old");
    Set(QDV_wdmFreeSizeWidth, 1);
    Set(QDV_wdmFreeSizeLength, 2);
    // The name is copied before the load; comparing a kept pointer could end up comparing a buffer
    // with itself.
    const std::u16string printer = CmnGetPrinterName(ctx_);
    DlgLoadFreeSizeByIndex(ctx_, 4);
    EXPECT_EQ(Get(QDV_wdmFreeSizeWidth), 4724u);
    EXPECT_EQ(Get(QDV_wdmFreeSizeLength), 6992u);
    EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx_)), printer);
    // A slot without a section empties the name and sizes.
    DlgLoadFreeSizeByIndex(ctx_, 5);
    EXPECT_EQ(Get(QDV_wdmFreeSizeWidth), 0u);
    EXPECT_EQ(Get(QDV_wdmFreeSizeLength), 0u);
    WCHAR name[64] = {};
    StgReadItemText(ctx_, StgFindItem(ctx_, QDV_wdmFreeSizeName), name);
    EXPECT_EQ(std::u16string(name), u"");
}

TEST_F(UserSizesTest, ResavingRewritesEverySlotAndKeepsTheSettings) {
    const std::u16string ini = CmnGetSettingsIniPath(ctx_);
    const std::u16string section = u"FreeSize2" + Language();
    WritePrivateProfileStringW(section.c_str(), u"wdmFreeSizeWidth", u"5000", ini.c_str());
    // The edit item gets a value of its own because resaving goes through all slots and must not
    // leave one of their widths behind in it.
    Set(QDV_wdmFreeSizeWidth, 123);
    DlgResaveFreeSizes(ctx_);
    WCHAR text[32] = {};
    GetPrivateProfileStringW(section.c_str(), u"wdmFreeSizeWidth", u"", text, 32, ini.c_str());
    EXPECT_EQ(std::u16string(text), u"5000");
    // The fallback "-" tells a missing key from a written one: slot 9 had no section, and the 0
    // found shows that resaving wrote one for it.
    GetPrivateProfileStringW((u"FreeSize9" + Language()).c_str(), u"wdmFreeSizeLength", u"-", text, 32, ini.c_str());
    EXPECT_EQ(std::u16string(text), u"0");
    EXPECT_EQ(Get(QDV_wdmFreeSizeWidth), 123u);
}

// ---- Dialog 1017 ----

TEST_F(UserSizesTest, TheEntryListAlwaysShowsTheTenSlots) {
    DialogRecord* page = StgFindDialog(ctx_, 1017);
    ControlRecord* list = Control(ctx_, 1017, 2364);
    ASSERT_NE(list, nullptr);
    HWND window = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS, 0, 0, 100, 100, host_,
                                  reinterpret_cast<HMENU>(2364), nullptr, nullptr);
    // Three foreign entries are put in first, so a list of exactly ten afterwards shows that the
    // old contents were removed and not added to.
    for (const char16_t* text : {u"a", u"b", u"c"}) SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    list->window = window;
    PrsLoadAllFreeSizes(ctx_);
    // The width is changed after the load, which would otherwise overwrite it. It reaches the edit
    // item only if the dialog's start makes slot 0 current in place of slot 5 and copies that slot
    // out.
    Slot(0)->width = 4321;
    Storage()->currentSlot = 5;
    ASSERT_EQ(UiRunMessageHooks(ctx_, page, list, WM_INITDIALOG, 0, 0), 1);
    std::vector<LONG_PTR> data = plattest::ItemData(window);
    ASSERT_EQ(data.size(), 10u);
    // Each entry carries the number of its name's string, 109 plus the slot, so slot 4 has 113.
    for (int n = 0; n < 10; ++n) EXPECT_EQ(data[size_t(n)], 109 + n);
    WCHAR decorated[1025] = {};
    StgLoadUiString(ctx_, 110, decorated, 1025, 1);
    EXPECT_EQ(plattest::Items(window)[1], decorated);
    EXPECT_NE(plattest::Items(window)[1], UiString(ctx_, 110));
    EXPECT_EQ(Storage()->currentSlot, 0);
    EXPECT_EQ(plattest::Selection(window), 0);
    EXPECT_EQ(Get(QDV_wdmFreeSizeWidth), 4321u);
    // The record lets go of the window before it is destroyed, so that it never holds a dead
    // handle.
    list->window = nullptr;
    DestroyWindow(window);
}

TEST_F(UserSizesTest, TheDefaultButtonRestoresEverySlotFromTheModel) {
    // Slot 3's section gives a width; every other key is missing.
    WritePrivateProfileStringW((u"FreeSize3" + Language()).c_str(), u"wdmFreeSizeWidth", u"5000", ModelIni().c_str());
    // The callback is entered once per step, and what one step does is checked in the next, when
    // the dialog has dealt with it.
    INT_PTR result = RunDialog(ctx_, 1017, [&](HWND dialog, int step) {
        HWND list = GetDlgItem(dialog, 2364);
        if (step == 0) {
            plattest::PickList(list, 4);
            // Every slot is spoilt, not only the chosen one, so that Default has to restore all
            // ten. This comes after the pick, since a change of slot works on the slots too.
            for (int n = 0; n < 10; ++n) Slot(n)->width = Slot(n)->length = 1, Slot(n)->tray = Slot(n)->orientation = 9;
        } else if (step == 1) {
            EXPECT_EQ(Storage()->currentSlot, 4);
            plattest::Click(GetDlgItem(dialog, 2227));
        } else {
            EXPECT_EQ(plattest::Selection(list), 0);
            plattest::Click(GetDlgItem(dialog, IDCANCEL));
        }
    });
    EXPECT_EQ(result, IDCANCEL);
    // Cancel goes back to the saved sizes; the reset itself is seen before it.
    DlgResetFreeSizesToModel(ctx_);
    // Missing keys fall back to 9921 by 14031 units, tray 4 and direction 1, and the name to
    // string 109 plus n. The fallback works key by key: slot 3 keeps its 5000 wide section value
    // and still gets the standard length.
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Slot(n)->width, n == 3 ? 5000 : 9921);
        EXPECT_EQ(Slot(n)->length, 14031);
        EXPECT_EQ(Slot(n)->tray, 4);
        EXPECT_EQ(Slot(n)->orientation, 1);
        EXPECT_EQ(std::string(Slot(n)->userName), testkit::Utf8(UiString(ctx_, UINT(109 + n))));
    }
    EXPECT_EQ(Storage()->currentSlot, 0);
}

TEST_F(UserSizesTest, ASizeTypedInTheDialogIsSavedWithOk) {
    const std::u16string ini = CmnGetSettingsIniPath(ctx_);
    const std::u16string section = u"FreeSize2" + Language();
    INT_PTR result = RunDialog(ctx_, 1017, [&](HWND dialog, int step) {
        switch (step) {
        case 0:
            // The pick has a step to itself so that the fields already stand for slot 2 when the
            // next step types into them.
            plattest::PickList(GetDlgItem(dialog, 2364), 2);
            break;
        case 1:
            SetDlgItemTextW(dialog, 2365, u"Flyer");
            // The dialog learns of typed text through EN_CHANGE, with the control in the low word
            // and the notification in the high word; the test sends it after setting each text.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(2365, EN_CHANGE), LPARAM(GetDlgItem(dialog, 2365)));
            SetDlgItemTextW(dialog, 2224, u"150.0");
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(2224, EN_CHANGE), LPARAM(GetDlgItem(dialog, 2224)));
            break;
        case 2:
            // Another slot chosen and back: the typed size stayed with slot 2.
            plattest::PickList(GetDlgItem(dialog, 2364), 0);
            // Going to slot 0 and back makes the dialog fill the fields again from slot 2, so a
            // text that was only in the edit window would be lost here.
            plattest::PickList(GetDlgItem(dialog, 2364), 2);
            EXPECT_EQ(plattest::WindowText(GetDlgItem(dialog, 2365)), u"Flyer");
            break;
        default:
            plattest::Click(GetDlgItem(dialog, IDOK));
        }
    });
    EXPECT_EQ(result, IDOK);
    WCHAR text[64] = {};
    GetPrivateProfileStringW(section.c_str(), u"wdmFreeSizeName", u"", text, 64, ini.c_str());
    EXPECT_EQ(std::u16string(text), u"Flyer");
    GetPrivateProfileStringW(section.c_str(), u"wdmFreeSizeWidth", u"", text, 64, ini.c_str());
    // The INI keeps the width in 1200-dpi units. 150.0 mm are 1500 tenths or 7086.6 units, so the
    // expected figure is taken from the same conversion to share its rounding.
    EXPECT_EQ(std::u16string(text), testkit::Utf16(std::to_string(StgUserUnitsToItem(ctx_, 0, 1500))));
    EXPECT_EQ(std::string(Slot(2)->userName), "Flyer");

    // A print job's settings, in the rendering module's copy of the library, find the
    // size of user paper 3 (slot 2) from what the dialog saved.
    StgFlushContextCache(1);
    CmnSetFlavourForTest(CMN_FLAVOUR_RENDER);
    SettingsContext* job = Keep(0, 0);
    ASSERT_NE(job, nullptr);
    // The slots are loaded into the new job context from what was saved; they are needed before
    // the paper's dimensions are asked for.
    PrsLoadAllFreeSizes(job);
    StgSetItemValue(job, QDV_dmPaperSize, 386);
    LONG dims[2] = {};
    EXPECT_TRUE(MdlGetPageSizeDims(job, dims));
    // The expected width makes the round trip as the job does, from 0.1 mm to units and from
    // 1200-dpi dots back to 0.1 mm, so rounding on the way cannot make the test fail.
    EXPECT_EQ(dims[0], LONG(StgDotsToUserUnits(STG_UNIT_TENTH_MM, LONG(StgUserUnitsToItem(ctx_, 0, 1500)), 1200)));
    // The flavour is put back so that what runs afterwards is treated as the user interface again.
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
}

}  // namespace

namespace {

// The size controls' events reach feature module 3 through the module list.
TEST_F(UserSizesTest, TheModuleAnswersTheSizeControlsEvents) {
    // The range depends on the current dialog as well as on the control: 2221 has a range in 1017
    // and none in 1002.
    ctx_->currentDialog = 1017;
    Set(QDV_wdmFreeSizeTray, 4);
    Set(QDV_wdmFreeSizeOrient, 1);
    ControlRecord* spin = Control(ctx_, 1017, 2221);
    ControlRecord* edit = Control(ctx_, 1017, 2392);
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(edit, nullptr);
    ExtRangeEvent range{spin, 0, 0, 0};
    StgBroadcastEvent(ctx_, EXT_EVENT_CONTROL_RANGE, &range);
    int32_t maximum = 0, minimum = 0;
    // The function that was checked against the limit table above supplies the expected values, so
    // this part tests only that the event reaches it and carries its results back.
    ASSERT_EQ(DlgGetFreeSizeRange(ctx_, spin, &maximum, &minimum), 1);
    EXPECT_EQ(range.answered, 1);
    EXPECT_EQ(range.maximum, maximum);
    EXPECT_EQ(range.minimum, minimum);
    ExtControlValue exact{edit, 0};
    StgBroadcastEvent(ctx_, EXT_EVENT_ASK_EXACT_VALUE, &exact);
    EXPECT_EQ(exact.value, 1);
    // 2365 is the name field and no size, so the module must leave its answer at 0.
    ExtControlValue other{Control(ctx_, 1017, 2365), 0};
    StgBroadcastEvent(ctx_, EXT_EVENT_ASK_EXACT_VALUE, &other);
    EXPECT_EQ(other.value, 0);
    // The inch size of the document's custom size is answered and written for the
    // custom-size dialog's length edits.
    Set(QDV_dmPaperSize, 256);
    Set(QDV_qdmDspUnit, 1);
    Set(QDV_wdmInputFreeSizeType, 1);
    Set(QDV_qdmPaperINCHLength, 1169);
    // The value starts at INT64_MIN, which no size can have, so an event that nobody answered
    // cannot pass for a valid one.
    ExtControlValue asked{Control(ctx_, 1041, 2682), INT64_MIN};
    StgBroadcastEvent(ctx_, EXT_EVENT_ASK_SHOWN_VALUE, &asked);
    EXPECT_EQ(asked.value, 1169);
    ExtControlValue told{Control(ctx_, 1041, 2682), 1100};
    // The opposite direction: a typed value goes into the same inch item that answered the
    // question before, here replacing 1169 by 1100.
    StgBroadcastEvent(ctx_, EXT_EVENT_VALUE_TYPED, &told);
    EXPECT_EQ(Get(QDV_qdmPaperINCHLength), 1100u);
}

}  // namespace
