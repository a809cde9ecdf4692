// The settings functions of the interface build: controls' values and texts, an
// item's value as display text, option value codes and the tray of a user size.
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace {

using uitest::UiContextTest;

class SettingsFunctionsTest : public UiContextTest {};

constexpr uint64_t kLengthMark = 0x80000000u;

TEST_F(SettingsFunctionsTest, ListValuesShowTheirPairedStringOrTheirOwn) {
    // Item 13 is a list (the demo's tray slots); its stored values pass as value codes.
    const BYTE* node = StgGetItemNode(ctx_, SHORT(StgFindItem(ctx_, QDV_dmDefaultSource)->symbolKey));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(MdlNodeKindWord(node) & 0xff, 1);
    struct Case {
        uint64_t code;
        std::u16string text;
    } cases[] = {
        {2669, u"Paired text"},            // paired with string 92
        {2672, u"Paired text"},            // paired with string 92 as well
        {2668, u"Own text of 2668"},       // not in the table: its own string
        {2670, u"13471 is not string-ID"},  // the paired id is named when it has no text
        {2660, u"2660 is not string-ID"},
    };
    for (const Case& c : cases) {
        StgSetItemValue(ctx_, QDV_dmDefaultSource, c.code);
        EXPECT_EQ(Format(QDV_dmDefaultSource), c.text) << c.code;
    }
}

TEST_F(SettingsFunctionsTest, BooleansShowTheOnAndOffStrings) {
    StgSetItemValue(ctx_, QDV_qdmFuncSelectDuplex, 1);
    EXPECT_EQ(Format(QDV_qdmFuncSelectDuplex), u"Switched on");
    StgSetItemValue(ctx_, QDV_qdmFuncSelectDuplex, 0);
    EXPECT_EQ(Format(QDV_qdmFuncSelectDuplex), u"Switched off");
}

TEST_F(SettingsFunctionsTest, NumbersCarryTheUnitTextOfTheirNodeCutToTheBuffer) {
    // The demo's copies node names string 4 as its unit.
    StgSetValueCode(ctx_, QDV_dmCopies, 150);
    EXPECT_EQ(Format(QDV_dmCopies), u"150 copies");
    // The whole text with its terminator stays within the buffer.
    EXPECT_EQ(Format(QDV_dmCopies, 6), u"150 c");
    EXPECT_EQ(Format(QDV_dmCopies, 3), u"15");
    EXPECT_EQ(Format(QDV_dmCopies, 1), u"");
}

TEST_F(SettingsFunctionsTest, LengthsShowInTheDisplayUnitWithTheLanguagesDecimalSign) {
    // Binding marks the lengths; an inch (1200 units) is 25.4 mm.
    StgFindItem(ctx_, QDV_dmCopies)->notifyClasses |= kLengthMark;
    StgSetValueCode(ctx_, QDV_dmCopies, 1200);
    Metric(true);
    EXPECT_EQ(Format(QDV_dmCopies), u"25.4 copies");
    Metric(false);
    EXPECT_EQ(Format(QDV_dmCopies), u"1.00 copies");
    Language(kGerman);
    Metric(true);
    EXPECT_EQ(Format(QDV_dmCopies), u"25,4 copies");
    // Without the mark the number is shown as it is stored.
    StgFindItem(ctx_, QDV_dmCopies)->notifyClasses &= ~kLengthMark;
    EXPECT_EQ(Format(QDV_dmCopies), u"1200 copies");
}

TEST_F(SettingsFunctionsTest, TextsShowAsTheyAreCutToTheBuffer) {
    PutText(QDV_qdmUserCode, u"AB1234");
    EXPECT_EQ(Format(QDV_qdmUserCode), u"AB1234");
    EXPECT_EQ(Format(QDV_qdmUserCode, 4), u"AB1");
}

TEST_F(SettingsFunctionsTest, StampKindsAndStampsShowTheirTexts) {
    UseControls({{2310, QDV_wdmPresetName}, {2339, QDV_qdmJOBPassword}});
    PutText(QDV_wdmPresetName, u"Text stamp one");
    PutText(QDV_qdmJOBPassword, u"Picture");
    // The stamp kind as stored: 1 text, 2 image, 3 composite.
    struct Case {
        uint64_t kind;
        std::u16string kindText;
        std::u16string stampText;
    } cases[] = {
        {1, u"文字ｽﾀﾝﾌﾟ", u"Text stamp one"},
        {2, u"ｲﾒｰｼﾞｽﾀﾝﾌﾟ", u"Picture"},
        // Control 2584 is not there: no text.
        {3, u"合成", u""},
        {0, u"No stamp text", u"No stamp text"},
        {4, u"No stamp text", u"No stamp text"},
    };
    for (const Case& c : cases) {
        StgSetItemValue(ctx_, QDV_qdmWmKind, c.kind);
        EXPECT_EQ(Format(QDV_qdmWmKind), c.kindText) << c.kind;
        EXPECT_EQ(Format(QDV_qdmWmID), c.stampText) << c.kind;
    }
    // Other items without a node show their value code.
    StgSetValueCode(ctx_, QDV_qdmPrintFreeSizeTray, 2103);
    EXPECT_EQ(Format(QDV_qdmPrintFreeSizeTray), u"2103");
}

TEST_F(SettingsFunctionsTest, ControlsReadAndWriteTheirSettings) {
    ControlRecord* controls = UseControls({{2001, QDV_dmCopies}, {2002, QDV_qdmUserCode}});
    UiSetControlValue(ctx_, &controls[0], 12);
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_dmCopies, nullptr), 12u);
    StgSetValueCode(ctx_, QDV_dmCopies, 33);
    EXPECT_EQ(UiGetControlValue(ctx_, &controls[0]), 33u);

    EXPECT_NE(UiSetControlText(ctx_, 2002, u"XY"), nullptr);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"XY");
    WCHAR buffer[32] = u"untouched";
    EXPECT_NE(UiGetControlText(ctx_, 2002, buffer), nullptr);
    EXPECT_EQ(std::u16string(buffer), u"XY");
    // A control id that no dialog holds: nothing read, nothing written.
    std::u16string before = u"untouched";
    std::copy(before.begin(), before.end() + 1, buffer);
    EXPECT_EQ(UiGetControlText(ctx_, 60000, buffer), nullptr);
    EXPECT_EQ(std::u16string(buffer), before);
    EXPECT_EQ(UiSetControlText(ctx_, 60000, u"ZZ"), nullptr);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"XY");
    EXPECT_EQ(UiGetControlValue(ctx_, nullptr), 0u);
}

TEST_F(SettingsFunctionsTest, ChoiceValuesComeFromTheOptionByTheNodesKind) {
    const BYTE* list = MdlGetItemNode(QDV_qdmOutputTrayID, ctx_);
    ASSERT_NE(list, nullptr);
    const BYTE* option = MdlNodeData(list);
    ASSERT_NE(option, nullptr);
    const BYTE* conditions = reinterpret_cast<const BYTE*>(1);
    EXPECT_EQ(UiGetChoiceValue(list, option, &conditions), MdlOptionValue(option));
    EXPECT_NE(MdlOptionValue(option), 0);
    const BYTE* rule = MdlNodeRule(list);
    EXPECT_EQ(conditions, rule ? MdlRuleOptions(rule) : nullptr);

    // Records of a node image of the test's own: a string node's record gives its
    // first field, a list's option its value field.
    BYTE node[MDL_NODE_SIZE] = {}, record[MDL_OPTION_SIZE] = {};
    record[0] = 0x34;
    record[1] = 0x12;
    record[MDL_OPTION_VALUE] = 0x78;
    record[MDL_OPTION_VALUE + 1] = 0x56;
    node[MDL_NODE_KIND] = 16;
    conditions = reinterpret_cast<const BYTE*>(1);
    EXPECT_EQ(UiGetChoiceValue(node, record, &conditions), 0x1234);
    EXPECT_EQ(conditions, nullptr);  // no rule
    node[MDL_NODE_KIND] = 2;
    EXPECT_EQ(UiGetChoiceValue(node, record, nullptr), 0x5678);
    node[MDL_NODE_KIND] = 8;
    EXPECT_EQ(UiGetChoiceValue(node, record, nullptr), 0);

    // Any other kind: 0, and no condition list.
    const BYTE* boolean = MdlGetItemNode(QDV_qdmFuncSelectDuplex, ctx_);
    ASSERT_NE(boolean, nullptr);
    conditions = reinterpret_cast<const BYTE*>(1);
    EXPECT_EQ(UiGetChoiceValue(boolean, MdlNodeData(boolean), &conditions), 0);
    EXPECT_EQ(conditions, nullptr);
}

TEST_F(SettingsFunctionsTest, ChoiceValuesHandBackTheOptionConditionsOfTheirRule) {
    // The first list of the demo whose options carry conditions of their own.
    const BYTE* node = nullptr;
    for (WORD id : {QDV_qdmSortType, QDV_qdmDuplexType, QDV_qdmStapleType, QDV_qdmPunchType, QDV_qdmNUPType,
                    QDV_qdmMediaType, QDV_dmDefaultSource, QDV_qdmOutputTrayID}) {
        const BYTE* n = MdlGetItemNode(id, ctx_);
        if (n && MdlNodeRule(n) && MdlRuleOptions(MdlNodeRule(n))) {
            node = n;
            break;
        }
    }
    if (!node) GTEST_SKIP() << "the demo model has no list with option conditions";
    const BYTE* conditions = nullptr;
    ASSERT_NE(UiGetChoiceValue(node, MdlNodeData(node), &conditions), 0);
    EXPECT_EQ(conditions, MdlRuleOptions(MdlNodeRule(node)));
}

TEST_F(SettingsFunctionsTest, FreeSizeTrayOfTheCustomSlot) {
    StgSetItemValue(ctx_, QDV_qdmPrintFreeSizeTray, 3);
    StgSetItemValue(ctx_, QDV_dmDefaultSource, 1);
    EXPECT_EQ(UiGetFreeSizeTray(ctx_, 448, 0), 3);
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_dmDefaultSource, nullptr), 1u);
    EXPECT_EQ(UiGetFreeSizeTray(ctx_, 448, 1), 1);
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_dmDefaultSource, nullptr), 3u);
    EXPECT_EQ(UiGetFreeSizeTray(ctx_, 448, 2), 0);
    // Not a user or custom size: 0, and item 13 stays.
    StgSetItemValue(ctx_, QDV_dmDefaultSource, 1);
    EXPECT_EQ(UiGetFreeSizeTray(ctx_, 100, 1), 0);
    EXPECT_EQ(UiGetFreeSizeTray(ctx_, 100, 0), 0);
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_dmDefaultSource, nullptr), 1u);
}

}  // namespace
