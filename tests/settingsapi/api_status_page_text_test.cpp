// The header and footer and the copy-protection pattern through the status engine, in
// this process: what a set stores, what it refuses without changing anything, and
// what a get reads back.
#include <functional>

#include "tests/settingsapi/job_status_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::JobStatusTest;
using apitest::RecN;

// HeaderFooterValue offsets.
constexpr DWORD kFlags = 4, kFont = 8, kPoint = 40, kDatePos = 44, kDateForm = 48, kPagePos = 52, kPageForm = 56,
                kTextPos = 60, kTextForm = 64, kText = 68, kOrder = 104;

class HeaderFooterTest : public JobStatusTest {
protected:
    // A record that prints the date, the page number and a text in Arial 10.
    RecN Record(DWORD version, DWORD flags) {
        RecN r(version == 1 ? 104 : 108, version);
        r.at(kFlags, flags).text(kFont, "Arial").at(kPoint, 10);
        r.at(kDatePos, 3).at(kDateForm, 1).at(kPagePos, 4).at(kPageForm, 1).at(kTextPos, 5).at(kTextForm, 2);
        r.text(kText, "CONFIDENTIAL");
        if (version >= 2) r.at(kOrder, 1);
        return r;
    }
};

TEST_F(HeaderFooterTest, UnknownFlagsAreClearedAndOnlyTheTextPrints) {
    ASSERT_NE(Open(), nullptr);
    PutItem(100, 1);
    PutItem(101, 1);
    PutItem(QDV_qdmFuncSelectMargin, 0);
    RecN r = Record(2, 0xFC);
    ASSERT_EQ(Set(47, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(r.get(kFlags), 0x04u) << "the caller's record keeps the flags that were applied";
    EXPECT_EQ(Item(100), 0u);
    EXPECT_EQ(Item(101), 0u);
    EXPECT_EQ(Item(102), 1u);
    EXPECT_EQ(Item(112), 5u);
    EXPECT_EQ(Item(113), 2u);
    EXPECT_EQ(Text(114), "CONFIDENTIAL");
    EXPECT_EQ(Text(115), "Arial");
    EXPECT_EQ(Item(116), 10u);
    EXPECT_EQ(Item(103), 1u);
    EXPECT_EQ(Item(QDV_qdmFuncSelectMargin), 1u) << "the header takes its room from the margin";

    RecN back(108, 0, 0xEE);
    ASSERT_EQ(ApiGetStatus(ctx_, 47, back.data(), 0), 108);
    EXPECT_EQ(back.get(0), 2u);
    EXPECT_EQ(back.get(kFlags), 0x04u);
    EXPECT_EQ(back.str(kFont), "Arial");
    EXPECT_EQ(back.get(kPoint), 10u);
    EXPECT_EQ(back.get(kTextPos), 5u);
    EXPECT_EQ(back.get(kTextForm), 2u);
    EXPECT_EQ(back.str(kText), "CONFIDENTIAL");
    EXPECT_EQ(back.get(kOrder), 1u);
}

TEST_F(HeaderFooterTest, AllPartsOffLeavesFontAndMargin) {
    ASSERT_NE(Open(), nullptr);
    PutItem(QDV_qdmFuncSelectMargin, 0);
    PutText(115, "Courier New");
    RecN r = Record(2, 0);
    r.text(kFont, "");  // no font is needed when nothing prints
    ASSERT_EQ(Set(47, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(100) + Item(101) + Item(102), 0u);
    EXPECT_EQ(Item(QDV_qdmFuncSelectMargin), 0u);
    EXPECT_EQ(Text(115), "Courier New");
}

TEST_F(HeaderFooterTest, RefusedRecordsChangeNothing) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        const char* what;
        std::function<void(RecN&)> edit;
        LONG error;
    } cases[] = {
        {"printed text empty", [](RecN& r) { r.text(kText, ""); }, API_ERROR_REFUSED},
        {"date position not offered", [](RecN& r) { r.at(kFlags, 1).at(kDatePos, 6); }, API_ERROR_REFUSED},
        {"page form not offered", [](RecN& r) { r.at(kFlags, 2).at(kPageForm, 3); }, API_ERROR_REFUSED},
        {"font size out of range", [](RecN& r) { r.at(kPoint, 73); }, API_ERROR_REFUSED},
        {"order not a value", [](RecN& r) { r.at(kOrder, 2); }, API_ERROR_REFUSED},
        {"no font", [](RecN& r) { r.text(kFont, ""); }, API_ERROR_REFUSED},
        {"font differs in case", [](RecN& r) { r.text(kFont, "arial"); }, API_ERROR_FONT},
        {"font not installed", [](RecN& r) { r.text(kFont, "No Such Face"); }, API_ERROR_FONT},
        // The item holds 32 characters: a longer text would not read back as given.
        {"text longer than the item", [](RecN& r) { r.full(kText, 35, 'x').at(kText + 35, 0); },
         API_ERROR_REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecN r = Record(2, 0x4);
        c.edit(r);
        EXPECT_EQ(Refused(47, r.data()), c.error);
    }
}

TEST_F(HeaderFooterTest, VersionTwoNeedsLevelTen) {
    ASSERT_NE(Open(9), nullptr);
    PutItem(103, 0);
    RecN two = Record(2, 0x1);
    EXPECT_EQ(Refused(47, two.data()), API_ERROR_REFUSED);
    RecN one = Record(1, 0x1);
    ASSERT_EQ(Set(47, one.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(100), 1u);
    EXPECT_EQ(Item(108), 3u);
    EXPECT_EQ(Item(103), 0u) << "a version-1 record has no order";
    // A read of the newest version is below the level too.
    RecN back(108, 0);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ApiGetStatus(ctx_, 47, back.data(), 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION);
    EXPECT_EQ(ApiGetStatus(ctx_, 47, back.data(), 1), 104);
    EXPECT_EQ(back.get(kFlags), 0x1u);
}

// Without the header-footer order's setting, capability 79 does not answer: the order
// is neither checked, stored nor read.
TEST_F(HeaderFooterTest, OrderOnlyWithItsCapability) {
    WriteJobModel({{"*OpenUI *QDV_qdmHFFuncSelectOrder: Boolean", "*OpenUI *QDV_qdmReserved1236: Boolean"}});
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(ApiQueryCapability(ctx_, 79, nullptr), 0);
    PutItem(103, 1);
    RecN r = Record(2, 0x1);
    r.at(kOrder, 7);
    ASSERT_EQ(Set(47, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(103), 1u);
    RecN back(108, 0, 0xEE);
    ASSERT_EQ(ApiGetStatus(ctx_, 47, back.data(), 2), 108);
    EXPECT_EQ(back.get(kOrder), 0u);
}

TEST_F(HeaderFooterTest, HiddenMarginRefusesTheHeader) {
    WriteJobModel({}, "*Judge 61=MarginHidden: QDV_dmCopies > 0\n"
                      "*Exclusive: { QDV_qdmFuncSelectMargin NULL MarginHidden NULL NULL NULL NULL NULL }\n");
    ASSERT_NE(Open(), nullptr);
    RecN r = Record(2, 0x1);
    EXPECT_EQ(Refused(47, r.data()), API_ERROR_REFUSED);
}

// CopyProtectValue offsets.
constexpr DWORD kMode = 4, kColor = 8, kDensity = 12, kMask = 16, kSwitch = 20, kChar = 24, kCpFont = 89,
                kCpPoint = 124, kStyle = 128, kAngle = 132, kPosition = 136, kPitch = 140, kReverse = 144,
                kFrame = 148;

class CopyProtectTest : public JobStatusTest {
protected:
    RecN Record(DWORD mode) {
        RecN r(172, 1);
        r.at(kMode, mode).at(kColor, 3).at(kDensity, 70).at(kMask, 4).at(kSwitch, 1).text(kChar, "COPY");
        r.text(kCpFont, "Arial").at(kCpPoint, 48).at(kStyle, 2).at(kAngle, 45).at(kPosition, 64).at(kPitch, 20);
        r.at(kReverse, 1).at(kFrame, 255);
        return r;
    }
    RecN Read() {
        RecN back(172, 0, 0xEE);
        EXPECT_EQ(ApiGetStatus(ctx_, 55, back.data(), 0), 172);
        return back;
    }
};

// The pattern's items are closed to the model, so only the record is checked here; a
// pattern set earlier (as the interface module leaves it) reads back field by field.
TEST_F(CopyProtectTest, PatternItemsReadBackAsTheRecord) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        uint64_t on, guard, mask, repeat, outline, white;
        const char* text;
        DWORD mode, maskField, position, frame;
    } cases[] = {
        {1, 1, 1, 1, 0, 1, "COPY", 3, 4, 64, 255},
        {1, 0, 0, 0, 1, 0, "COPY", 2, 0, 5, 3},
        {1, 1, 1, 0, 0, 0, "", 1, 4, 5, 0},
        {1, 0, 1, 0, 1, 1, "", 0, 4, 5, 3},  // neither a text nor the guard
        {0, 1, 1, 1, 0, 0, "COPY", 0, 4, 64, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        PutItem(79, c.on);
        PutItem(515, c.guard);
        PutItem(516, c.mask);
        PutItem(522, 4);
        PutItem(519, c.repeat);
        PutItem(523, 5);
        PutItem(517, c.outline);
        PutItem(518, c.white);
        PutItem(512, 3);
        PutItem(513, 70);
        PutItem(514, 1);
        PutItem(520, 1);
        PutItem(529, 20);
        PutItem(527, 48);
        PutItem(526, 2);
        PutItem(528, 45);
        PutText(524, c.text);
        PutText(525, "Arial");
        RecN back = Read();
        EXPECT_EQ(back.get(kMode), c.mode);
        EXPECT_EQ(back.get(kMask), c.maskField);
        EXPECT_EQ(back.get(kPosition), c.position);
        EXPECT_EQ(back.get(kFrame), c.frame);
        EXPECT_EQ(back.get(kColor), 3u);
        EXPECT_EQ(back.get(kDensity), 70u);
        EXPECT_EQ(back.get(kSwitch), 1u);
        EXPECT_EQ(back.get(kReverse), 1u);
        EXPECT_EQ(back.get(kPitch), 20u);
        EXPECT_EQ(back.get(kCpPoint), 48u);
        EXPECT_EQ(back.get(kStyle), 2u);
        EXPECT_EQ(back.get(kAngle), 45u);
        EXPECT_EQ(back.str(kChar), c.text);
        EXPECT_EQ(back.str(kCpFont), "Arial");
        for (size_t i = 152; i < 172; ++i) EXPECT_EQ(back.bytes[i], 0xEE) << i;
    }
}

// A guard without a pattern text stores the guard and empties the text, and nothing else.
TEST_F(CopyProtectTest, GuardWithoutTextEmptiesOnlyTheText) {
    ASSERT_NE(Open(), nullptr);
    PutText(524, "COPY");
    for (WORD item = 512; item <= 529; ++item) {
        if (item != 515 && item != 524 && item != 525) PutItem(item, 1);
    }
    const std::vector<BYTE> devmode = Devmode();
    RecN guard(172, 1);
    guard.at(kMode, 1).text(kChar, "ignored").at(kColor, 6);
    EXPECT_EQ(Handlers(55, guard.data()), std::make_pair(1, 1));
    EXPECT_EQ(Item(79), 1u);
    EXPECT_EQ(Item(515), 1u);
    EXPECT_EQ(Text(524), "");
    // Besides the switch, the guard bit and the text no byte of the DEVMODE changed.
    PutItem(79, 0);
    PutItem(515, 0);
    PutText(524, "COPY");
    EXPECT_EQ(Devmode(), devmode);
}

// The guard is closed to the model and the printer's own rules keep it off after every
// change: a guard set through the engine would not stand, and is refused.
TEST_F(CopyProtectTest, GuardThatTheRulesSwitchOffIsRefused) {
    ASSERT_NE(Open(), nullptr);
    RecN guard(172, 1);
    guard.at(kMode, 1);
    EXPECT_EQ(Refused(55, guard.data()), API_ERROR_REFUSED);
    RecN off(172, 1);
    off.at(kMode, 0).at(kColor, 99);
    PutItem(79, 1);
    ASSERT_EQ(Set(55, off.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(79), 0u);
    EXPECT_EQ(Read().get(kMode), 0u);
}

// Every pattern record is refused, each for the first thing wrong with it: the font size
// has no range where no model may describe it.
TEST_F(CopyProtectTest, PatternRecordsAreRefusedWithTheirReason) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        const char* what;
        DWORD mode;
        std::function<void(RecN&)> edit;
        LONG error;
    } cases[] = {
        {"pattern without text", 2, [](RecN& r) { r.text(kChar, ""); }, API_ERROR_REFUSED},
        {"guarded pattern without text", 3, [](RecN& r) { r.text(kChar, ""); }, API_ERROR_REFUSED},
        {"65 characters", 3, [](RecN& r) { r.full(kChar, 65, 'c').text(kCpFont, "arial"); }, API_ERROR_REFUSED},
        {"no font", 3, [](RecN& r) { r.text(kCpFont, ""); }, API_ERROR_REFUSED},
        {"font differs in case", 3, [](RecN& r) { r.text(kCpFont, "ARIAL"); }, API_ERROR_FONT},
        {"font not installed", 3, [](RecN& r) { r.text(kCpFont, "No Such Face"); }, API_ERROR_FONT},
        {"64 characters in Arial", 3, [](RecN& r) { r.full(kChar, 64, 'c').at(kChar + 64, 0); }, API_ERROR_REFUSED},
        {"colour", 2, [](RecN& r) { r.text(kCpFont, "arial"); }, API_ERROR_REFUSED},
        {"mode 4", 4, [](RecN&) {}, API_ERROR_REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecN r = Record(c.mode);
        c.edit(r);
        EXPECT_EQ(Refused(55, r.data()), c.error);
    }
}

TEST_F(CopyProtectTest, ReadNeedsTheCapability) {
    WriteJobModel({{"*OpenUI *QDV_qdmFuncSelectCopyProtect: Boolean", "*OpenUI *QDV_qdmReserved1237: Boolean"}});
    ASSERT_NE(Open(), nullptr);
    RecN back(172, 0);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ApiGetStatus(ctx_, 55, back.data(), 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
}

}  // namespace
