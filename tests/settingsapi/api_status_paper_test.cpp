// The paper, tray and page statuses (ids 2-9) through the status engine, in this
// process, on a printer of the demo model.
#include <cstring>
#include <initializer_list>
#include <string>

#include "tests/settingsapi/api_fixture.h"
// After the fixture, which brings the types this header uses.
#include "common/settings/dm_validate.h"
#include "common/settings/stg_rules.h"
#include "data/item_ids.h"

namespace {

using apitest::ApiTest;

constexpr DWORD kA4 = 9;
constexpr DWORD kCustom = 256;

struct Record {
    BYTE bytes[32];
    explicit Record(DWORD version, DWORD value = 0, DWORD width = 0, DWORD length = 0, DWORD orientation = 0) {
        memset(bytes, 0xAA, sizeof bytes);
        ApiPutRecordU32(bytes, 0, version);
        ApiPutRecordU32(bytes, 4, value);
        ApiPutRecordU32(bytes, 8, width);
        ApiPutRecordU32(bytes, 12, length);
        ApiPutRecordU32(bytes, 16, orientation);
    }
    DWORD at(DWORD offset) const { return ApiRecordU32(bytes, offset); }
};

class PaperStatusTest : public ApiTest {
protected:
    // The demo model, which offers a custom paper size, with an output paper list of its
    // own (the same size, A4, A5 and the custom output size).
    void SetUp() override {
        ApiTest::SetUp();
        std::string model = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
        const std::string eol = model.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        ASSERT_NE(model.find("*QDV_dmPaperSize IDS_PAPERSIZE_CUSTOM:"), std::string::npos);
        size_t at = model.find("*OpenUI *QDV_qdmOutPaperSize: Identity");
        ASSERT_NE(at, std::string::npos);
        const size_t end = model.find(eol, model.find("*CloseUI", at)) + eol.size();
        std::string list;
        for (const char* line : {"*OpenUI *QDV_qdmOutPaperSize: PickOne", "*QDV_qdmOutPaperSize IDS_PRINTSIZE_SAME: \"\"",
                                 "*QDV_qdmOutPaperSize IDS_PRINTSIZE_A4: \"\"", "*QDV_qdmOutPaperSize IDS_PRINTSIZE_A5: \"\"",
                                 "*QDV_qdmOutPaperSize IDS_PRINTSIZE_CUSTOMOUT: \"\"",
                                 "*DefaultQDV_qdmOutPaperSize: IDS_PRINTSIZE_SAME", "*CloseUI: *QDV_qdmOutPaperSize"})
            list += line + eol;
        model.replace(at, end - at, list);
        // The demo hides its own output paper list, which could choose nothing but the paper.
        const std::string hidden = "*Exclusive: { QDV_qdmOutPaperSize OutputPaperIsThePaper NULL NULL NULL NULL NULL NULL }" + eol;
        ASSERT_NE(model.find(hidden), std::string::npos);
        model.erase(model.find(hidden), hidden.size());
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", model);
    }
    SettingsContext* Open(LONG level = API_LEVEL_MAX) {
        ApiSetActiveLevel(level);
        ctx_ = OpenInProcess();
        return ctx_;
    }
    DEVMODEW* Dm() { return reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx_)); }
    LONG Set(long id, Record& r) { return ApiSetStatus(ctx_, id, r.bytes, nullptr, 0); }
    // The model's custom-size limits at level 16, in tenths of a millimetre.
    void Limits(LONG min[2], LONG max[2]) {
        MdlQueryCustomSizeLimit(ctx_, min, 0);
        MdlQueryCustomSizeLimit(ctx_, max, 1);
    }
    SettingsContext* ctx_ = nullptr;
};

// Each simple status stores its value and marks its DEVMODE field.
TEST_F(PaperStatusTest, SimpleSetsStoreTheValueAndMarkTheirField) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        long id;
        WORD item;
        DWORD field;
    } cases[] = {{2, 13, DM_DEFAULTSOURCE}, {6, 7, DM_ORIENTATION}, {9, 12, DM_COPIES}, {3, 54, 0}, {4, 53, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Record now(1);
        ASSERT_EQ(ApiGetStatus(ctx_, c.id, now.bytes, 0), 32);
        EXPECT_EQ(now.at(4), DWORD(Get(ctx_, c.item)));
        EXPECT_EQ(now.at(20), 0xAAAAAAAAu);  // bytes the record does not name are left
        Dm()->dmFields &= ~(DM_DEFAULTSOURCE | DM_COLOR | DM_ORIENTATION | DM_COPIES);
        Record r(1, now.at(4));
        ASSERT_EQ(Set(c.id, r), 0) << ApiGetLastError(ctx_) << " " << now.at(4);
        EXPECT_EQ(Dm()->dmFields & (DM_DEFAULTSOURCE | DM_COLOR | DM_ORIENTATION | DM_COPIES), c.field);
    }
    Record copies(1, 3);
    ASSERT_EQ(Set(9, copies), 0);
    EXPECT_EQ(Dm()->dmCopies, 3);
    // The demo model has no colour setting: its status cannot be set at all.
    ASSERT_FALSE(ApiIsItemAvailable(ctx_, 15));
    Dm()->dmFields &= ~DWORD(DM_COLOR);
    Record colour(1, DWORD(Get(ctx_, 15)));
    EXPECT_EQ(Set(5, colour), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_UNSUPPORTED);
    EXPECT_EQ(Dm()->dmFields & DM_COLOR, 0u);
}

// Values that the model's rules disable are refused with error 7 and change nothing.
TEST_F(PaperStatusTest, DisabledValuesAreRefused) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        long id;
        WORD item;
        DWORD value;
    } cases[] = {{3, 54, 257 /* thick paper outside the bypass tray */}, {7, QDV_dmPaperSize, 4711}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(DmIsItemValueAllowed(c.item, LONG(c.value), ctx_), 1);
        const uint64_t before = Get(ctx_, c.item);
        ApiSetLastError(ctx_, 0);
        Record r(1, c.value);
        EXPECT_EQ(Set(c.id, r), -1);
        EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
        EXPECT_EQ(Get(ctx_, c.item), before);
    }
}

TEST_F(PaperStatusTest, CustomSizeKeepsTheShortSideAsWidth) {
    ASSERT_NE(Open(), nullptr);
    Record r(1, kCustom, 2100, 1480);
    ASSERT_EQ(Set(7, r), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(r.at(8), 1480u);
    EXPECT_EQ(r.at(12), 2100u);
    EXPECT_EQ(Get(ctx_, QDV_dmPaperSize), kCustom);
    EXPECT_EQ(Get(ctx_, QDV_qdmFuncSelectFreeShortOver), 0u);
    EXPECT_EQ(Dm()->dmPaperWidth, 1480);
    EXPECT_EQ(Dm()->dmPaperLength, 2100);
    EXPECT_EQ(Dm()->dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH), DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
    EXPECT_EQ(StgGetValueCode(ctx_, 340, nullptr), StgUserUnitsToItem(ctx_, 0, 1480));
    EXPECT_EQ(StgGetValueCode(ctx_, 341, nullptr), StgUserUnitsToItem(ctx_, 0, 2100));
    Record back(1);
    ASSERT_EQ(ApiGetStatus(ctx_, 7, back.bytes, 1), 32);
    EXPECT_EQ(back.at(4), kCustom);
    EXPECT_EQ(back.at(8), 1480u);
    EXPECT_EQ(back.at(12), 2100u);
}

// Width and length must be non-zero and inside the model's limits, compared on their
// full 32-bit values at every level.
TEST_F(PaperStatusTest, CustomSizeLimits) {
    for (LONG level : {12, 16}) {
        SCOPED_TRACE(level);
        ASSERT_NE(Open(level), nullptr);
        LONG min[2], max[2];
        Limits(min, max);
        const struct {
            LONG width, length;
            bool accepted;
        } cases[] = {
            {min[0], min[1], true},         {max[0], max[1], true},         {0, 2970, false},
            {2100, 0, false},               {min[0] - 1, 2970, false},      {2100, max[1] + 1, false},
            {65536 + 2100, 2970, false},    {2100, 65536 + 2970, false},    {-2100, 2970, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
            Record r(1, kCustom, DWORD(c.width), DWORD(c.length));
            ApiSetLastError(ctx_, 0);
            EXPECT_EQ(Set(7, r), c.accepted ? 0 : -1);
            if (!c.accepted) {
                EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
            }
        }
    }
}

// A side the DEVMODE's 16-bit fields cannot hold leaves them empty and marks item 85;
// reading the status back answers the size from the custom-size items.
TEST_F(PaperStatusTest, CustomSizeBeyondTheDevmodeFields) {
    ASSERT_NE(Open(), nullptr);
    ModelRecord* model = ctx_->modelRecord;
    ASSERT_NE(model, nullptr);
    const ModelRecord saved = *model;
    model->userWidthMax = 2000000;
    model->userLengthMax = 2000000;
    const struct {
        DWORD width, length;
        bool over;
    } cases[] = {{32760, 32760, false}, {2000, 32761, true}, {32761, 2000, true}, {2970, 32760, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.length);
        Record r(1, kCustom, c.width, c.length);
        ASSERT_EQ(Set(7, r), 0) << ApiGetLastError(ctx_);
        const DWORD shortSide = c.width < c.length ? c.width : c.length;
        const DWORD longSide = c.width < c.length ? c.length : c.width;
        EXPECT_EQ(Get(ctx_, QDV_qdmFuncSelectFreeShortOver), c.over ? 1u : 0u);
        EXPECT_EQ(Dm()->dmPaperWidth, c.over ? 0 : SHORT(shortSide));
        EXPECT_EQ(Dm()->dmPaperLength, c.over ? 0 : SHORT(longSide));
        EXPECT_EQ(Dm()->dmFields & (DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH),
                  c.over ? DWORD(DM_PAPERSIZE) : DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH));
        Record back(1);
        ASSERT_EQ(ApiGetStatus(ctx_, 7, back.bytes, 1), 32);
        EXPECT_EQ(back.at(8), shortSide);
        EXPECT_EQ(back.at(12), longSide);
    }
    *model = saved;
}

// With hundredths of an inch as display unit the caller's sizes are inches; the
// DEVMODE and the model's limits stay in tenths of a millimetre.
TEST_F(PaperStatusTest, InchDisplayUnitsAreConvertedAtTheDevmode) {
    ASSERT_NE(Open(), nullptr);
    StgSetItemValue(ctx_, QDV_qdmDspUnit, 1);
    ASSERT_FALSE(StgIsMetricUnit(ctx_));
    Record letter(1, kCustom, 850, 1100);
    ASSERT_EQ(Set(7, letter), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Dm()->dmPaperWidth, 2159);
    EXPECT_EQ(Dm()->dmPaperLength, 2794);
    Record back(1);
    ASSERT_EQ(ApiGetStatus(ctx_, 7, back.bytes, 1), 32);
    EXPECT_EQ(back.at(8), 850u);
    EXPECT_EQ(back.at(12), 1100u);
    // The widest side the model takes, in inches: one hundredth more is refused.
    LONG min[2], max[2];
    Limits(min, max);
    const DWORD widest = StgTenthMmToHundredthInch(DWORD(max[0]));
    Record fits(1, kCustom, widest, 1100);
    EXPECT_EQ(Set(7, fits), 0);
    Record over(1, kCustom, widest + 1, 1100);
    EXPECT_EQ(Set(7, over), -1);
}

// A custom size in hundredths of an inch is kept as the caller gave it: the DEVMODE
// holds it rounded to tenths of a millimetre, the custom-size items hold the caller's
// value, and a get answers what was set.
TEST_F(PaperStatusTest, InchCustomSizesNeedNotBeExactInTenthsOfAMillimetre) {
    ASSERT_NE(Open(), nullptr);
    StgSetItemValue(ctx_, QDV_qdmDspUnit, 1);
    for (const DWORD width : {851u, 850u, 853u, 999u}) {
        SCOPED_TRACE(width);
        Record r(1, kCustom, width, 1100);
        ASSERT_EQ(Set(7, r), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(StgGetValueCode(ctx_, 340, nullptr), StgUserUnitsToItem(ctx_, 0, LONG(width)));
        EXPECT_EQ(StgGetValueCode(ctx_, 341, nullptr), StgUserUnitsToItem(ctx_, 0, 1100));
        EXPECT_EQ(Dm()->dmPaperWidth, SHORT(ApiUserUnitsToTenthMm(ctx_, LONG(width))));
        Record back(1);
        ASSERT_EQ(ApiGetStatus(ctx_, 7, back.bytes, 1), 32);
        EXPECT_EQ(back.at(4), kCustom);
        EXPECT_EQ(back.at(8), width);
        EXPECT_EQ(back.at(12), 1100u);
    }
}

// The custom size is a paper option of its own: a model that offers it takes it, a
// model that does not refuses it like any paper it lacks.
TEST_F(PaperStatusTest, CustomPaperIsTakenWhereTheModelOffersIt) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(DmIsItemValueAllowed(QDV_dmPaperSize, LONG(kCustom), ctx_), 1);
    Record custom(1, kCustom, 2000, 2500);
    EXPECT_EQ(Set(7, custom), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Get(ctx_, QDV_dmPaperSize), kCustom);
}

TEST_F(ApiTest, CustomPaperIsRefusedWhereTheModelLacksIt) {
    std::string model = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
    const std::string custom = "*QDV_dmPaperSize IDS_PAPERSIZE_CUSTOM: \"CUSTOM\"\r\n";
    const size_t at = model.find(custom);
    ASSERT_NE(at, std::string::npos);
    WriteFile(DriverFolder() + u"VDLXDEMO.VDM", model.erase(at, custom.size()));
    ApiSetActiveLevel(API_LEVEL_MAX);
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    EXPECT_NE(DmIsItemValueAllowed(QDV_dmPaperSize, LONG(kCustom), ctx), 1);
    const uint64_t before = Get(ctx, QDV_dmPaperSize);
    Record refused(1, kCustom, 2000, 2500);
    ApiSetLastError(ctx, 0);
    EXPECT_EQ(ApiSetStatus(ctx, 7, refused.bytes, nullptr, 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_REFUSED);
    EXPECT_EQ(Get(ctx, QDV_dmPaperSize), before);
}

TEST_F(PaperStatusTest, PaperSizeVersionsAndLevels) {
    ASSERT_NE(Open(), nullptr);
    Record a4(1, kA4);
    ASSERT_EQ(Set(7, a4), 0);
    // Version 2 of a standard paper answers orientation 0.
    Record v2(0);
    ASSERT_EQ(ApiGetStatus(ctx_, 7, v2.bytes, 2), 32);
    EXPECT_EQ(v2.at(0), 2u);
    EXPECT_EQ(v2.at(4), kA4);
    EXPECT_EQ(v2.at(8), 2100u);
    EXPECT_EQ(v2.at(12), 2970u);
    EXPECT_EQ(v2.at(16), 0u);
    // Version 2 needs level 12, for a set and a get alike.
    ApiSetActiveLevel(11);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ApiGetStatus(ctx_, 7, v2.bytes, 2), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION);
    Record set2(2, kA4);
    EXPECT_EQ(Set(7, set2), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
    EXPECT_EQ(ApiGetStatus(ctx_, 7, v2.bytes, 1), 32);
}

TEST_F(PaperStatusTest, OutputPaperSize) {
    ASSERT_NE(Open(), nullptr);
    Record a4(1, kA4);
    ASSERT_EQ(Set(7, a4), 0);
    // 1024 (the paper size) needs no validity of its own.
    Record same(1, 1024);
    ASSERT_EQ(Set(8, same), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Get(ctx_, 46), 1024u);
    Record v0(0);
    ASSERT_EQ(ApiGetStatus(ctx_, 8, nullptr, 0), 32);
    ASSERT_EQ(ApiGetStatus(ctx_, 8, v0.bytes, 0), 32);
    EXPECT_EQ(v0.at(0), 3u);
    EXPECT_EQ(v0.at(4), 1024u);
    EXPECT_EQ(v0.at(8), 2100u);
    EXPECT_EQ(v0.at(12), 2970u);
    EXPECT_EQ(v0.at(16), 0u);
    // A version-1 record says nothing of width and length.
    Record v1(0);
    memset(v1.bytes + 8, 0xAA, 24);
    ASSERT_EQ(ApiGetStatus(ctx_, 8, v1.bytes, 1), 32);
    EXPECT_EQ(v1.at(8), 0xAAAAAAAAu);
    // The custom output size cannot come in a version-1 record.
    Record custom1(1, 448, 1480, 2100);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(Set(8, custom1), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
    EXPECT_EQ(Get(ctx_, 46), 1024u);
    // A custom output size reads back from version 2 on.
    StgSetItemValue(ctx_, 46, 448);
    StgUserUnitsToItem(ctx_, 344, 1480);
    StgUserUnitsToItem(ctx_, 345, 2100);
    ApiSetLastError(ctx_, 0);
    Record back1(0);
    EXPECT_EQ(ApiGetStatus(ctx_, 8, back1.bytes, 1), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION);
    StgSetItemValue(ctx_, 347, 1);
    for (DWORD version : {2u, 3u}) {
        SCOPED_TRACE(version);
        Record back(0);
        memset(back.bytes + 16, 0xAA, 16);
        ASSERT_EQ(ApiGetStatus(ctx_, 8, back.bytes, version), 32);
        EXPECT_EQ(back.at(4), 448u);
        EXPECT_EQ(back.at(8), 1480u);
        EXPECT_EQ(back.at(12), 2100u);
        EXPECT_EQ(back.at(16), version == 3 ? 1u : 0u);
    }
}

// The custom output size is an option of the output paper: a set of it stands through
// the propagation and verify, and reads back with its size.
TEST_F(PaperStatusTest, CustomOutputSizeIsSetAndReadBack) {
    ASSERT_NE(Open(), nullptr);
    Record v2(2, 448, 1480, 2100);
    ASSERT_EQ(Set(8, v2), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Get(ctx_, 46), 448u);
    Record back(0);
    ASSERT_EQ(ApiGetStatus(ctx_, 8, back.bytes, 2), 32);
    EXPECT_EQ(back.at(4), 448u);
    EXPECT_EQ(back.at(8), 1480u);
    EXPECT_EQ(back.at(12), 2100u);

    Record smaller(2, 448, 1000, 1500);
    ASSERT_EQ(Set(8, smaller), 0) << ApiGetLastError(ctx_);
    ASSERT_EQ(ApiGetStatus(ctx_, 8, back.bytes, 2), 32);
    EXPECT_EQ(back.at(8), 1000u);
    EXPECT_EQ(back.at(12), 1500u);

    // A side of no length is refused and leaves the size as it was.
    for (const DWORD side : {0u, 0x80000000u}) {
        for (Record empty : {Record(2, 448, side, 1500), Record(2, 448, 1500, side)}) {
            ApiSetLastError(ctx_, 0);
            EXPECT_EQ(Set(8, empty), -1);
            EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
            ASSERT_EQ(ApiGetStatus(ctx_, 8, back.bytes, 2), 32);
            EXPECT_EQ(back.at(4), 448u);
            EXPECT_EQ(back.at(8), 1000u);
            EXPECT_EQ(back.at(12), 1500u);
        }
    }

    Record same(1, 1024);
    ASSERT_EQ(Set(8, same), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Get(ctx_, 46), 1024u);
}

}  // namespace
