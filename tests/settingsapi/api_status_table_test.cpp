// Every status of the job, layout, finishing, watermark and output functions through
// the loaded module at level 16, as an outside program reads and changes them: a read
// at version 0, a set of an accepted value read back, and a set of a refused value
// that leaves every status as it was.
#include <functional>
#include <string>

#include "tests/settingsapi/status_fixture.h"

namespace {

using apitest::DriverApi;
using apitest::R;
using apitest::R32;
using apitest::RecN;
using apitest::StatusTest;

constexpr char kPreset[] = "C:\\presets\\mine.qpo";

struct Row {
    DWORD id;
    RecN accepted;           // its set answers 0, or `unavailable` on every printer of the module
    std::vector<DWORD> echo;  // u32 fields that read back as set
    RecN refused;
    LONG error;               // of the refused set
};

class StatusTableTest : public StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        MakeDirs(u"C:\\presets");
        // A preset file of the printer's settings.
        SettingsContext* ctx = OpenInProcess();
        ASSERT_NE(ctx, nullptr);
        ASSERT_TRUE(PrsSaveSettingsIni(ctx->printer, u"C:\\presets\\mine.qpo", 0, ctx));
        // Merging needs the job binder; page separation its function flag.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\ZavudoziRoz\\RuvAvorud", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  LONG(ERROR_SUCCESS));
        const DWORD count = 1;
        RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
        RegCloseKey(key);
        SetIni(ModelIni(), u"VDLXAPI", u"VDLXAPIFunc1", u"512");
    }
    // Every status of the rows as the handle reads it.
    std::vector<std::vector<BYTE>> ReadAll(DWORD h, const std::vector<Row>& rows) {
        std::vector<std::vector<BYTE>> all;
        for (const Row& row : rows) {
            RecN r = row.accepted;  // the preset path and the tray are input of a read
            const LONG size = api_.GetStatus(h, row.id, r.data(), 0);
            all.push_back(size > 0 ? std::vector<BYTE>(r.bytes.begin(), r.bytes.begin() + size) : std::vector<BYTE>());
        }
        return all;
    }
};

TEST_F(StatusTableTest, EveryStatusReadsSetsAndRefuses) {
    RecN preset(824, 1), relative(824, 1);
    preset.text(4, kPreset);
    relative.text(4, "mine.qpo");
    RecN method = R(484, 3, {{4, 0}}), unknownMethod = R(484, 3, {{4, 6}});
    RecN text = R(420, 3, {{4, 1}, {8, 64}, {12, 1}, {20, 1}, {24, 2}, {28, 3}, {32, 40}, {36, 48}, {40, 30}});
    text.text(44, "DRAFT").text(77, "Arial");
    RecN noFont = text;
    noFont.text(77, "No Such Face");
    RecN user(392, 1), badUser(392, 1);
    user.text(12, "abc1");
    badUser.text(12, "a b");
    const LONG unavailable = API_ERROR_UNSUPPORTED;
    std::vector<Row> rows = {
        {1, preset, {}, relative, API_ERROR_FILE},
        {10, method, {4}, unknownMethod, API_ERROR_REFUSED},
        {11, R(32, 2, {{4, 1}, {8, 150}, {16, 1}, {28, 1}}), {4, 8, 16, 28}, R(32, 2, {{4, 3}, {8, 401}, {28, 1}}),
         API_ERROR_REFUSED},
        {12, R32({{4, 2}, {8, 3}, {28, 1}}), {4, 8, 28}, R32({{4, 3}, {8, 3}, {28, 1}}), API_ERROR_REFUSED},
        {13, R32({{4, 1}, {8, 3}, {28, 1}}), {4, 8, 28}, R32({{4, 2}, {8, 3}, {28, 1}}), API_ERROR_REFUSED},
        {14, R(32, 2, {{4, 33}, {8, 1}, {28, 1}}), {4, 8, 28}, R(32, 2, {{4, 5}, {28, 1}}), API_ERROR_REFUSED},
        {15, R32({{4, 2}, {8, 100}, {12, 100}, {28, 1}}), {4, 8, 12, 28}, R32({{4, 2}, {8, 1001}, {28, 1}}),
         API_ERROR_REFUSED},
        {16, text, {4, 8, 12, 20, 24, 32, 36, 40}, noFont, API_ERROR_FONT},
        {17, R32({{4, 256}, {28, 1}}), {4, 28}, R32({{4, 9}, {28, 1}}), API_ERROR_REFUSED},
        {18, R32({{4, 2}, {8, 50}, {12, 30}}), {4, 8, 12}, R32({{4, 4}}), API_ERROR_REFUSED},
        {19, R(32, 2, {{4, 1}, {28, 1}}), {4, 28}, R(32, 2, {{4, 3}, {28, 1}}), API_ERROR_REFUSED},
        // stapling and punching switched on with a position (switched on without one they
        // take the first position of the way the page lies)
        {20, R32({{4, 34}, {28, 1}}), {4, 28}, R32({{4, 9}, {28, 1}}), API_ERROR_REFUSED},
        {21, R32({{4, 3}, {28, 1}}), {4, 28}, R32({{4, 9}, {28, 1}}), API_ERROR_REFUSED},
        {26, user, {}, badUser, API_ERROR_REFUSED},
        {29, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {30, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {31, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {32, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {33, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {45, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {48, R32({{4, 1}}), {}, R32({{4, 2}}), unavailable},
        {49, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        // the folding dialog shows the fold switch, so fold is offered
        {51, R32({{4, 1}, {28, 1}}), {4}, R32({{4, 9}, {28, 1}}), API_ERROR_REFUSED},
        {58, R32({{4, 1}, {8, 1}}), {4, 8}, R32({{4, 1}, {8, 7}}), API_ERROR_REFUSED},
        {62, R32({{4, 2}}), {4}, R32({{4, 3}}), API_ERROR_REFUSED},
        {63, R(56, 1, {{4, 1}}), {}, R(56, 1, {{4, 1}}), API_ERROR_GENERAL},
        {68, R32({{4, 2}, {28, 1}}), {4, 28}, R32({{4, 4}, {28, 1}}), API_ERROR_REFUSED},
        {69, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {70, R32({{4, 1}, {8, 1}}), {4, 8}, R32({{4, 2}}), API_ERROR_REFUSED},
        {71, R32({{4, 100}, {8, 50}}), {4, 8}, R32({{4, 14000}, {8, 1}}), API_ERROR_REFUSED},
        {72, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {73, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {74, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
        {79, R32({{4, 255}}), {}, R32({{4, 6}, {8, 1}}), unavailable},
        {268, R32({{4, 1}}), {4}, R32({{4, 2}}), API_ERROR_REFUSED},
    };
    DriverApi& api = LoadModule();
    SetIni(ModelIni(), u"VDLXAPI", u"VDLXAPIFunc1", u"512");
    const DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    for (Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "status " << row.id);
        if (row.id == 62) {
            // Index rotation needs index paper.
            RecN index = R32({{4, 272}});
            ASSERT_EQ(api.SetStatus(h, 3, index.data(), nullptr, 0), 0) << api.GetLastError(h);
        }
        // The size, then the record at the newest version.
        const LONG size = api.GetStatus(h, row.id, nullptr, 0);
        ASSERT_GT(size, 0);
        RecN read = row.accepted;
        read.bytes.resize(size_t(size));
        ASSERT_EQ(api.GetStatus(h, row.id, read.data(), 0), size) << api.GetLastError(h);
        const DWORD newest = row.id == 10 || row.id == 16 ? 3 : row.id == 11 || row.id == 14 || row.id == 19 ? 2 : 1;
        EXPECT_EQ(read.get(0), newest);
        // An accepted value reads back; one that no printer of the module can take
        // answers the error of an unavailable setting.
        BYTE changed[64] = {};
        RecN set = row.accepted;
        if (row.id == 63) {
            EXPECT_EQ(api.SetStatus(h, row.id, set.data(), changed, 0), -1);
            EXPECT_EQ(api.GetLastError(h), API_ERROR_GENERAL);
        } else if (row.error == unavailable) {
            EXPECT_EQ(api.SetStatus(h, row.id, set.data(), changed, 0), -1);
            EXPECT_EQ(api.GetLastError(h), unavailable);
        } else {
            ASSERT_EQ(api.SetStatus(h, row.id, set.data(), changed, 0), 0) << api.GetLastError(h);
            RecN back = row.accepted;
            ASSERT_EQ(api.GetStatus(h, row.id, back.data(), 0), size);
            for (DWORD offset : row.echo) EXPECT_EQ(back.get(offset), row.accepted.get(offset)) << offset;
            if (row.id == 16) {
                EXPECT_EQ(back.str(44), "DRAFT");
                // The demo's stamps may print on a plane of their own (capability 77 lists
                // text): a text stamp of a version-3 record takes no colour of its own.
                EXPECT_EQ(back.get(28), 0u);
            }
            if (row.id == 26) {
                EXPECT_EQ(back.str(12), "abc1");
            }
        }
        // A refused value changes no status.
        const std::vector<std::vector<BYTE>> before = ReadAll(h, rows);
        memset(changed, 0xFF, sizeof changed);
        EXPECT_EQ(api.SetStatus(h, row.id, row.refused.data(), changed, 0), -1);
        EXPECT_EQ(api.GetLastError(h), row.error);
        // A status without a set handler is not tried: the changed set is not touched.
        for (BYTE b : changed) EXPECT_EQ(b, row.id == 63 ? 0xFF : 0);
        EXPECT_EQ(ReadAll(h, rows), before);
    }
    EXPECT_TRUE(api.Disable(h));
}

// On the demo printer itself most of these settings are not part of the model: their
// statuses answer their errors and change nothing. A4 fitting is, but the demo has no
// automatic paper list for it to act on, so the box is hidden and the value refused.
// (Margin overlap, the printer side and the binding and creep margins are settings it
// offers.)
TEST_F(StatusTableTest, SettingsTheModelLeavesOutAreRefused) {
    UseDemoModel();
    DriverApi& api = LoadModule();
    SetIni(ModelIni(), u"VDLXAPI", u"VDLXAPIFunc1", u"0");
    const DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    const struct {
        DWORD id;
        std::vector<std::pair<DWORD, DWORD>> fields;
        LONG error;
    } cases[] = {
        {10, {{4, 1}, {8, 1}}, API_ERROR_REFUSED},   {11, {{4, 1}, {8, 100}, {28, 1}}, API_ERROR_REFUSED},
        {62, {{4, 1}}, API_ERROR_MEDIA_TYPE},
        {73, {{4, 1}}, API_ERROR_REFUSED},   {45, {{4, 1}}, API_ERROR_REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.id);
        const LONG size = api.GetStatus(h, c.id, nullptr, 0);
        RecN r(size > 0 ? size_t(size) : 484, c.id == 10 ? 3 : 1);
        for (const auto& [offset, value] : c.fields) r.at(offset, value);
        EXPECT_EQ(api.SetStatus(h, c.id, r.data(), nullptr, 0), -1);
        EXPECT_EQ(api.GetLastError(h), c.error);
    }
    // The statuses that read without the model's settings answer their items.
    apitest::Rec32 rotation;
    EXPECT_EQ(api.GetStatus(h, 62, rotation.bytes, 0), 32);
    EXPECT_EQ(rotation.get(4), 0u);
    EXPECT_TRUE(api.Disable(h));
}

}  // namespace
