// Option availability, alerts and rule actions of a model's conflict rules, on the
// sample model, small models of their own and the demo model.
#include <string>

#include "tests/common/modeldata/mdl_test_util.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

class AvailabilityTest : public settingstest::ContextTest {
protected:
    void TearDown() override {
        StgSetGlobalFeatureBitsForTest(nullptr);
        CmnSetUiServices(nullptr);
        ContextTest::TearDown();
    }
    // A context of the printer whose model description is the text.
    SettingsContext* OpenModel(const std::string& text) {
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", text);
        MdlFreeModelCache();
        SettingsContext* ctx = Keep();
        EXPECT_NE(ctx, nullptr);
        EXPECT_NE(ctx ? MdlFindNode(8, ctx) : nullptr, nullptr);
        return ctx;
    }
    static SHORT Code(const char* option) { return SHORT(mdltest::Code(option)); }
    static SHORT Key(const char* setting) { return SHORT(mdltest::Setting(setting).key); }
};

// The sample's paper-size rule: the setting is disabled with 2 copies or sorting;
// LEGAL is disabled for thick media below 1000 dpi; LETTER is hidden up to 3 copies;
// A4 has no option rule.
TEST_F(AvailabilityTest, OptionRulesDecideAndMissingOnesDoNot) {
    SettingsContext* ctx = OpenModel(mdltest::Fixture("sample.mdl"));
    ASSERT_NE(ctx, nullptr);
    const BYTE* paper = MdlFindNode(8, ctx);
    SHORT a4 = Code("IDS_PAPERSIZE_A4"), legal = Code("IDS_PAPERSIZE_LEGAL"), letter = Code("IDS_PAPERSIZE_LETTER");
    StgSetItemValue(ctx, 12, 1);
    StgSetItemValue(ctx, mdltest::Setting("QDV_qdmFuncSelectSort").itemId, 0);

    EXPECT_EQ(MdlIsOptionDisabled(paper, a4, ctx), 0);
    EXPECT_EQ(MdlEvalItemCondition(8, a4, ctx), 1);  // the strict form: no rule, not offered
    EXPECT_EQ(MdlIsOptionDisabled(paper, 0, ctx), 0);
    EXPECT_EQ(MdlEvalItemCondition(8, 0, ctx), 0);
    StgSetItemValue(ctx, 12, 2);
    EXPECT_EQ(MdlIsOptionDisabled(paper, 0, ctx), 1);
    EXPECT_EQ(MdlEvalItemCondition(8, 0, ctx), 1);
    EXPECT_EQ(MdlEvalRuleDisable(Key("QDV_dmPaperSize"), 0, ctx), 1);

    // The resolution's value codes are all above 1000; a stored value outside the map is not.
    StgSetValueCode(ctx, 54, WORD(Code("IDS_MEDIATYPE_THICK")));
    StgSetItemValue(ctx, 38, 123);
    EXPECT_EQ(MdlIsOptionDisabled(paper, legal, ctx), 1);
    EXPECT_EQ(MdlEvalItemCondition(8, legal, ctx), 1);
    StgSetValueCode(ctx, 38, WORD(Code("IDS_DSTRESOLUTIONW_600")));
    EXPECT_EQ(MdlIsOptionDisabled(paper, legal, ctx), 0);
    StgSetItemValue(ctx, 38, 123);
    StgSetValueCode(ctx, 54, WORD(Code("IDS_MEDIATYPE_PLAIN")));
    EXPECT_EQ(MdlIsOptionDisabled(paper, legal, ctx), 0);
    EXPECT_EQ(MdlEvalItemCondition(8, legal, ctx), 0);

    EXPECT_EQ(MdlIsOptionHidden(paper, letter, ctx), 1);
    EXPECT_EQ(MdlIsOptionHidden(paper, a4, ctx), 0);
    EXPECT_EQ(MdlEvalRuleHide(Key("QDV_dmPaperSize"), letter, ctx), 1);
    StgSetItemValue(ctx, 12, 4);
    EXPECT_EQ(MdlIsOptionHidden(paper, letter, ctx), 0);

    // Missing nodes and rules.
    EXPECT_EQ(MdlEvalItemCondition(38, 0, ctx), -1);  // a node without a rule
    EXPECT_EQ(MdlEvalItemCondition(600, 0, ctx), -1);  // no node
    EXPECT_EQ(MdlEvalRuleDisable(Key("QDV_qdmDstResolutionW"), 0, ctx), -1);
    EXPECT_EQ(MdlEvalRuleHide(Key("QDV_qdmDstResolutionW"), 0, ctx), -1);
    EXPECT_EQ(MdlIsOptionDisabled(nullptr, 0, ctx), 0);
    EXPECT_EQ(MdlIsOptionHidden(nullptr, 0, ctx), 0);
    EXPECT_EQ(MdlEvalDisable(nullptr, 0, ctx), 0);
    EXPECT_EQ(MdlIsOptionDisabled(MdlFindNode(38, ctx), 0, ctx), 0);
}

TEST_F(AvailabilityTest, TheFirstAlertThatHoldsGivesItsMessage) {
    SettingsContext* ctx = OpenModel(mdltest::Fixture("sample.mdl"));
    ASSERT_NE(ctx, nullptr);
    const MessageSymbol* message = StgFindMessageByName(ctx, "QDV_ScaleIllegalMessage");
    ASSERT_NE(message, nullptr);
    const BYTE* paper = MdlFindNode(8, ctx);
    StgSetValueCode(ctx, 8, WORD(Code("IDS_PAPERSIZE_A4")));
    StgSetItemValue(ctx, 12, 2);
    EXPECT_EQ(MdlGetConditionalValue(paper, ctx), message->key);  // ManyCopies
    StgSetItemValue(ctx, 12, 1);
    EXPECT_EQ(MdlGetConditionalValue(paper, ctx), 0);
    EXPECT_EQ(MdlGetConditionalValue(MdlFindNode(12, ctx), ctx), 0);  // a rule without alerts
    EXPECT_EQ(MdlGetConditionalValue(nullptr, ctx), 0);
}

// Transact 1: { IsA4 ToA4 NULL Action2 }; ToA4 sets paper, copies and sorting, Action2
// opens the preset dialog before it would set 5 copies.
TEST_F(AvailabilityTest, ActionsSetSettingsUntilADialogAction) {
    SettingsContext* ctx = OpenModel(mdltest::Fixture("sample.mdl"));
    ASSERT_NE(ctx, nullptr);
    WORD sort = mdltest::Setting("QDV_qdmFuncSelectSort").itemId;
    StgSetValueCode(ctx, 8, WORD(Code("IDS_PAPERSIZE_A4")));
    StgSetItemValue(ctx, 12, 7);
    StgSetItemValue(ctx, sort, 0);
    EXPECT_EQ(MdlRunNodeActions(MdlFindNode(8, ctx), ctx), 1001);
    EXPECT_EQ(StgGetValueCode(ctx, 8, nullptr), uint64_t(Code("IDS_PAPERSIZE_A4")));
    EXPECT_EQ(StgGetItemValue(ctx, 12, nullptr), 1u);
    EXPECT_EQ(StgGetItemValue(ctx, sort, nullptr), MdlGetNodeDefault(sort, ctx));

    StgSetValueCode(ctx, 8, WORD(Code("IDS_PAPERSIZE_LETTER")));
    StgSetItemValue(ctx, 12, 7);
    EXPECT_EQ(MdlRunRuleActions(Key("QDV_dmPaperSize"), 0, ctx), 1001);
    EXPECT_EQ(StgGetItemValue(ctx, 12, nullptr), 7u);
    EXPECT_EQ(MdlRunRuleActions(Key("QDV_qdmDstResolutionW"), 0, ctx), 0);
    EXPECT_EQ(MdlRunNodeActions(nullptr, ctx), 0);
    EXPECT_EQ(MdlRunActionList(nullptr, ctx), 0);
}

const char kHeader[] =
    "*FileVersion: 7.60\n"
    "*OpenUI *QDV_dmPaperSize: PickPage\n*QDV_dmPaperSize IDS_PAPERSIZE_A4: \"A4\"\n"
    "*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A4: \"2100 2970\"\n*CloseUI\n"
    "*OpenUI *QDV_dmCopies: Numeric\n*NumericValue: \"3 1 1 999 1 1\"\n*CloseUI\n";

// A group whose test failed is passed over when the next group has the same test;
// in the interface module an action on item 1018 runs the interface command instead.
TEST_F(AvailabilityTest, ActionGroupsShareATestAndTheInterfaceRunsItsCommands) {
    SettingsContext* ctx = OpenModel(std::string(kHeader) +
                                     "*Judge 1: QDV_dmCopies > 5\n"
                                     "*Action 1: { QDV_wdmBuiltInFunc 3 QDV_dmCopies 9 }\n"
                                     "*Action 2: { QDV_dmCopies 2 }\n"
                                     "*Transact 1: { Judge1 Action2 Judge1 Action1 }\n"
                                     "*Transact 2: { NULL Action1 }\n"
                                     "*Exclusive: { QDV_dmCopies NULL NULL NULL NULL Transact1 NULL NULL\n"
                                     " QDV_dmPaperSize NULL NULL NULL NULL Transact2 NULL NULL }\n");
    ASSERT_NE(ctx, nullptr);
    // Copies 6: the first group sets 2, the second group's test now fails (it runs again).
    StgSetItemValue(ctx, 12, 6);
    EXPECT_EQ(MdlRunNodeActions(MdlFindNode(12, ctx), ctx), 0);
    EXPECT_EQ(StgGetItemValue(ctx, 12, nullptr), 2u);
    EXPECT_EQ(StgGetItemValue(ctx, 1018, nullptr), 0u);

    static int commands = 0, lastCode = 0;
    CmnUiServices ui = {[](SettingsContext*, WORD code) {
                            ++commands;
                            lastCode = code;
                        },
                        nullptr, nullptr, nullptr, nullptr};
    CmnSetUiServices(&ui);
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
    EXPECT_EQ(MdlRunNodeActions(MdlFindNode(8, ctx), ctx), 0);
    EXPECT_EQ(StgGetItemValue(ctx, 1018, nullptr), 3u);
    EXPECT_EQ(commands, 0);
    StgSetItemValue(ctx, 1018, 0);
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    EXPECT_EQ(MdlRunNodeActions(MdlFindNode(8, ctx), ctx), 0);
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(lastCode, 3);
    EXPECT_EQ(StgGetItemValue(ctx, 1018, nullptr), 0u);
    EXPECT_EQ(StgGetItemValue(ctx, 12, nullptr), 9u);
    CmnSetUiServices(nullptr);
    EXPECT_EQ(MdlRunNodeActions(MdlFindNode(8, ctx), ctx), 0);  // the least form does nothing
    EXPECT_EQ(commands, 1);
}

// Custom medium 5 (13712) quotes the ordinary media type its quote item 1499 holds.
// THICK is disabled above 5 copies, custom medium 5 by its own rule above 100 copies;
// custom medium 6 has no rule of its own.
TEST_F(AvailabilityTest, CustomMediaFollowTheMediaTypeTheyQuote) {
    SettingsContext* ctx = OpenModel(std::string(kHeader) +
                                     "*OpenUI *QDV_qdmMediaType: PickOne\n"
                                     "*QDV_qdmMediaType: IDList { IDS_MEDIATYPE_PLAIN IDS_MEDIATYPE_THICK "
                                     "IDS_MEDIATYPE_CUSTOM5 IDS_MEDIATYPE_CUSTOM6 }\n*CloseUI\n"
                                     "*Judge 1: QDV_dmCopies > 5\n*Judge 2: QDV_dmCopies > 100\n"
                                     "*Item 1: { IDS_MEDIATYPE_THICK Judge1 NULL NULL IDS_MEDIATYPE_CUSTOM5 Judge2 NULL NULL }\n"
                                     "*Exclusive: { QDV_qdmMediaType NULL NULL Item1 NULL NULL NULL NULL }\n");
    ASSERT_NE(ctx, nullptr);
    const BYTE* media = MdlFindNode(54, ctx);
    ASSERT_NE(media, nullptr);
    SHORT custom5 = Code("IDS_MEDIATYPE_CUSTOM5"), custom6 = Code("IDS_MEDIATYPE_CUSTOM6");
    ASSERT_EQ(custom5, 13712);
    ASSERT_NE(MdlFindCustomMediaSlot(custom5), nullptr);
    EXPECT_EQ(MdlFindCustomMediaSlot(custom5)->slot, 5);
    EXPECT_EQ(MdlFindCustomMediaSlot(Code("IDS_MEDIATYPE_THICK")), nullptr);
    // The media control of a dialog, bound to the node, in place of the dialog's own.
    DialogRecord* dialog = &ctx->dialogTable->dialogs[0];
    StgFree(dialog->controls);
    dialog->controls = static_cast<ControlRecord*>(StgAllocZero(sizeof(ControlRecord)));
    dialog->controlCount = 1;
    dialog->controls[0].symbolKey = Key("QDV_qdmMediaType");
    dialog->controls[0].node = const_cast<BYTE*>(media);
    StgSetItemValue(ctx, 1499, 257);  // custom medium 5 quotes THICK
    StgSetItemValue(ctx, 12, 10);

    // Custom media off (global feature 12 is off in this build): only the own rules.
    EXPECT_EQ(MdlIsOptionDisabled(media, custom5, ctx), 0);
    EXPECT_EQ(MdlIsOptionDisabled(media, custom6, ctx), 0);

    const DWORD on[4] = {0x80 | 0x1000, 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(on);
    ctx->state->modelFeatureMask |= 1;
    const struct {
        WORD defined, copies, lock;
        int custom5, custom6;
    } cases[] = {
        {4, 10, 0, 1, 1},    // slot 5 beyond the defined media
        {5, 10, 0, 1, 1},    // THICK decides for 5: disabled; 6 is still beyond them
        {6, 3, 0, 0, 0},     // THICK allowed
        {6, 200, 0, 1, 0},   // 5's own rule disables it
        {4, 10, 1, 0, 1},    // media lock: 5's own rule alone decides, 6 still counts
    };
    for (const auto& c : cases) {
        StgSetItemValue(ctx, 1494, c.defined);
        StgSetItemValue(ctx, 12, c.copies);
        StgSetItemValue(ctx, 10420, c.lock);
        EXPECT_EQ(MdlIsOptionDisabled(media, custom5, ctx), c.custom5) << c.defined << " " << c.copies;
        EXPECT_EQ(MdlIsOptionDisabled(media, custom6, ctx), c.custom6) << c.defined << " " << c.copies;
    }
    // Custom medium 6 quotes nothing it could inherit.
    StgSetItemValue(ctx, 10420, 0);
    StgSetItemValue(ctx, 1494, 16);
    StgSetItemValue(ctx, 1500, 257);
    StgSetItemValue(ctx, 12, 10);
    EXPECT_EQ(MdlIsOptionDisabled(media, custom6, ctx), 1);  // it quotes THICK too
    StgSetItemValue(ctx, 1500, 1);
    EXPECT_EQ(MdlIsOptionDisabled(media, custom6, ctx), 0);  // PLAIN has no rule
    EXPECT_EQ(MdlGetQuotedMediaDisable(ctx, MdlNodeRule(media), 1500), nullptr);
}

// The demo model: every rule's programs run, and the options its rules disable are
// reported disabled.
TEST_F(AvailabilityTest, DemoModelRulesDisableTheirOptions) {
    SettingsContext* ctx =
        OpenModel(testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
    ASSERT_NE(ctx, nullptr);
    WORD finisher = mdltest::Setting("QDV_qdmOutputOptionTypeFin1000").itemId;
    WORD duplex = mdltest::Setting("QDV_qdmFuncSelectDuplex").itemId;
    WORD nup = mdltest::Setting("QDV_qdmFuncSelectNup").itemId;
    WORD staple = mdltest::Setting("QDV_qdmFuncSelectStaple").itemId;
    WORD source = mdltest::Setting("QDV_dmDefaultSource").itemId;
    WORD finisherOn = WORD(Code("QDMOUTPUTOPTIONTYPEFIN1000_ON"));
    const struct {
        WORD setting;       // whose option is asked
        const char* option; // null: the setting as a whole
        WORD other;         // the other setting ...
        uint64_t code;      // ... set to this value code
        int disabled;
    } cases[] = {
        {staple, nullptr, finisher, 0, 1},
        {staple, nullptr, finisher, finisherOn, 0},
        {54, "IDS_MEDIATYPE_TRANSPARENCY", duplex, 1, 1},
        {54, "IDS_MEDIATYPE_TRANSPARENCY", duplex, 0, 0},
        {54, "IDS_MEDIATYPE_THICK", source, WORD(Code("IDS_SOURCE_MANUAL")), 0},
        {54, "IDS_MEDIATYPE_THICK", source, WORD(Code("IDS_SOURCE_TRAY1")), 1},
        {53, "IDS_OUTPUTTRAYID_FINISHERSHIFT", finisher, 0, 1},
        {53, "IDS_OUTPUTTRAYID_FINISHERSHIFT", finisher, finisherOn, 0},
        {38, "IDS_DSTRESOLUTIONW_1200", nup, 1, 1},
        {38, "IDS_DSTRESOLUTIONW_1200", nup, 0, 0},
        {38, "IDS_DSTRESOLUTIONW_600", nup, 1, 0},
    };
    for (const auto& c : cases) {
        StgSetValueCode(ctx, c.other, c.code);
        const BYTE* node = MdlFindNode(c.setting, ctx);
        ASSERT_NE(node, nullptr) << c.setting;
        SHORT option = c.option ? Code(c.option) : 0;
        EXPECT_EQ(MdlIsOptionDisabled(node, option, ctx), c.disabled)
            << c.setting << " " << (c.option ? c.option : "-") << " with " << c.other << " = " << c.code;
    }
    // Every program of every rule runs and leaves the stack as it found it.
    for (const BYTE* rule = MdlImageHeader(ctx->model)->rules ? reinterpret_cast<const BYTE*>(MdlImageHeader(ctx->model)->rules) : nullptr;
         rule; rule = MdlRuleNext(rule)) {
        MdlEvalDisable(rule, 0, ctx);
        MdlEvalHide(rule, 0, ctx);
        for (const BYTE* o = MdlRuleOptions(rule); o; o = MdlOptionRuleNext(o)) {
            MdlEvalDisable(rule, MdlOptionRuleValue(o), ctx);
            MdlEvalHide(rule, MdlOptionRuleValue(o), ctx);
        }
        MdlFirstAlertKey(MdlGetLink(rule, MDL_RULE_ALERTS), ctx);
    }
    EXPECT_EQ(ctx->state->evalTop, 0);
}

}  // namespace
