// The header and footer, copy protection, sub-item, preset, job, authentication,
// cover and chapter statuses through the loaded module at level 16, as an outside
// program reads and changes them: a read at version 0, a set of an accepted value that
// reads back, and a refused set that leaves every status as it was.
#include <optional>
#include <string>

#include "tests/settingsapi/job_status_fixture.h"

namespace {

using apitest::DriverApi;
using apitest::JobStatusTest;
using apitest::R;
using apitest::R32;
using apitest::RecN;

struct Row {
    DWORD id;
    std::optional<RecN> accepted;  // none: no printer of the module takes a value
    std::vector<DWORD> echo;       // u32 fields that read back as set
    RecN refused;
    LONG error;  // of the refused set
};

class JobStatusTableTest : public JobStatusTest {
protected:
    void SetUp() override {
        JobStatusTest::SetUp();
        // One preset of the printer.
        SettingsContext* ctx = OpenInProcess();
        ASSERT_NE(ctx, nullptr);
        StgSetItemValue(ctx, 37, 0);
        ASSERT_TRUE(PrsSaveSettingsIni(ctx->printer, u"C:\\_vdlx\\one.qpo", PRS_PRESET, ctx));
        ASSERT_TRUE(PrsAddPresetListEntry(ctx, u"C:\\_vdlx\\one.qpo", u"One", u""));
    }
    // Every status of the rows as the handle reads it, each from its accepted record
    // (or its refused one), which carries a read's input.
    std::vector<std::vector<BYTE>> ReadAll(DWORD h, const std::vector<Row>& rows) {
        std::vector<std::vector<BYTE>> all;
        for (const Row& row : rows) {
            RecN r = row.accepted ? *row.accepted : row.refused;
            r.bytes.resize(1024);
            const LONG size = api_.GetStatus(h, row.id, r.data(), 0);
            all.push_back(size > 0 ? std::vector<BYTE>(r.bytes.begin(), r.bytes.begin() + size) : std::vector<BYTE>());
        }
        return all;
    }
};

TEST_F(JobStatusTableTest, EveryStatusReadsSetsAndRefuses) {
    RecN header = R(108, 2, {{4, 4}, {40, 10}, {60, 2}, {64, 2}}, 68, "HEADER");
    header.text(8, "Arial");
    RecN badFont = header;
    badFont.text(8, "arial");
    RecN track = R(300, 1, {{4, 256}}, 40, "TRACK");
    RecN user = R(524, 1, {}, 8, "alice");
    RecN cpOff(172, 1), cpBadFont = R(172, 1, {{4, 3}, {124, 48}, {136, 64}, {140, 10}}, 24, "COPY");
    cpBadFont.text(89, "arial");
    const std::vector<Row> rows = {
        {47, header, {4, 40, 60, 64}, badFont, API_ERROR_FONT},
        {50, track, {4}, R(300, 1, {{4, 248}}), API_ERROR_READ_ONLY},
        {52, std::nullopt, {}, R32({{4, 1}}), API_ERROR_REFUSED},
        {53, std::nullopt, {}, R32({{4, 1}}), API_ERROR_REFUSED},
        {54, std::nullopt, {}, R32({{4, 1}}), API_ERROR_GENERAL},
        {55, cpOff, {4}, cpBadFont, API_ERROR_FONT},
        {56, R(824, 2, {{816, 1}}), {816}, R(824, 2, {{816, 2}}), API_ERROR_REFUSED},
        {57, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {59, std::nullopt, {}, user, API_ERROR_REFUSED},
        {60, R(44, 1, {{4, 1}}), {4}, R(44, 1, {{4, 2}}, 8, "key\x7f"), API_ERROR_CHARACTERS},
        {61, std::nullopt, {}, R32({{4, 0}}), API_ERROR_REFUSED},
        {64, std::nullopt, {}, R32({{4, 3}, {8, 1}}), API_ERROR_MEDIA_TYPE},
        {65, R32({{4, 1}, {8, 1}}), {4, 8}, R32({{4, 3}, {8, 1}}), API_ERROR_REFUSED},
        {66, R32({{4, 2}}), {}, R32({{4, 4}}), API_ERROR_REFUSED},
        {67, R(40, 2, {{8, 1}, {20, 5}, {24, 1}}), {}, R(40, 2, {{8, 1}, {20, 30001}, {24, 1}}), API_ERROR_REFUSED},
        {75, std::nullopt, {}, R32({{4, 1}}), API_ERROR_GENERAL},
        {76, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {77, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {78, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
    };
    DriverApi& api = LoadModule();
    const DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "status " << row.id);
        const DWORD newest = row.id == 47 || row.id == 56 || row.id == 67 ? 2 : 1;
        RecN read = row.accepted ? *row.accepted : row.refused;
        read.bytes.resize(1024);
        const LONG size = api.GetStatus(h, row.id, read.data(), 0);
        // The job notices have no capability to be read by: no model may describe them.
        const bool unread = row.id == 52 || row.id == 53;
        if (unread) {
            EXPECT_EQ(size, -1);
        } else {
            ASSERT_GT(size, 0) << api.GetLastError(h);
            EXPECT_EQ(read.get(0), newest);
            EXPECT_EQ(api.GetStatus(h, row.id, nullptr, 0), size);
        }
        BYTE changed[64] = {};
        if (row.accepted) {
            RecN set = *row.accepted;
            ASSERT_EQ(api.SetStatus(h, row.id, set.data(), changed, 0), 0) << api.GetLastError(h);
            RecN back = *row.accepted;
            back.bytes.resize(1024);
            if (!unread) {
                ASSERT_GT(api.GetStatus(h, row.id, back.data(), 0), 0);
            }
            for (DWORD offset : row.echo) EXPECT_EQ(back.get(offset), row.accepted->get(offset)) << offset;
        }
        // A refused value changes no status.
        const std::vector<std::vector<BYTE>> before = ReadAll(h, rows);
        memset(changed, 0xFF, sizeof changed);
        RecN refused = row.refused;
        EXPECT_EQ(api.SetStatus(h, row.id, refused.data(), changed, 0), -1);
        EXPECT_EQ(api.GetLastError(h), row.error);
        const bool tried = row.id != 54 && row.id != 75;
        for (BYTE b : changed) EXPECT_EQ(b, tried ? 0 : 0xFF);
        EXPECT_EQ(ReadAll(h, rows), before);
    }
    EXPECT_TRUE(api.Disable(h));
}

}  // namespace
