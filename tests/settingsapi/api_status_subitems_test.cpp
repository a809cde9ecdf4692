// The sub-item mailbox and the preset number through the status engine, in this
// process: the version texts, the user code, a stored stamp copied into the working
// stamp, the punch-hole names, the finishing switches, the job-binder mode and the
// track id by level; the presets selected by number with their names and comments.
#include <filesystem>
#include <string>

#include "platform/testing.h"
#include "settingsapi/api_caps_internal.h"
#include "tests/settingsapi/job_status_fixture.h"

namespace {

using apitest::JobStatusTest;
using apitest::RecN;

constexpr WORD kUserCode = 203, kTrackId = 598, kJobBinder = 704, kPresetNo = 37;
constexpr DWORD kFirst = 24, kSecond = 28, kText = 40;

class SubItemTest : public JobStatusTest {
protected:
    RecN Sub(DWORD sub) {
        RecN r(300, 1, 0xEE);
        r.at(4, sub);
        return r;
    }
    LONG ReadSub(RecN& r) { return ApiGetStatus(ctx_, 50, r.data(), 0); }
    // The user-code control of the initial dialog, shown while its key's rule is there.
    void ShowUserCodeControl() {
        DialogRecord* dialog = StgFindDialog(ctx_, 1010);
        ASSERT_NE(dialog, nullptr);
        auto* control = static_cast<ControlRecord*>(StgAllocZero(sizeof(ControlRecord)));
        ASSERT_NE(control, nullptr);
        control->controlId = 2570;
        control->symbolKey = int16_t(StgFindItem(ctx_, kUserCode)->symbolKey);
        StgFree(dialog->controls);
        dialog->controls = control;
        dialog->controlCount = 1;
    }
};

// A rule for the user code's key, so that its control can be asked whether it is hidden.
constexpr char kUserCodeRule[] = "*Exclusive: { QDV_qdmUserCode NULL NULL NULL NULL NULL NULL NULL }\n";

TEST_F(SubItemTest, VersionTexts) {
    ASSERT_NE(Open(), nullptr);
    RecN r = Sub(0);
    ASSERT_EQ(ReadSub(r), 300);
    EXPECT_EQ(r.str(8), "7.60");
    EXPECT_EQ(r.str(kText), "6.636");
    EXPECT_EQ(r.bytes[kText + 6], 0xEE) << "nothing past the core version's terminator";
    EXPECT_EQ(ApiGetStatus(ctx_, 50, nullptr, 0), 300);
    // The module carries the core version as a marker in its bytes.
    const std::string module = testkit::ReadHostFile(testkit::BuildDir() + "/lib/vdlxexc.dll");
    EXPECT_NE(module.find("********CoreVersion=6.636********"), std::string::npos);
    // Sub-item 0 takes no value, nor does a sub-item that does not exist.
    for (DWORD sub : {0u, 7u, 255u}) {
        RecN set = Sub(sub);
        const std::vector<BYTE> dm = Devmode();
        EXPECT_EQ(Set(50, set.data()), 0) << sub;
        EXPECT_EQ(Devmode(), dm);
    }
}

TEST_F(SubItemTest, SubItemsRespondFromTheirLevel) {
    for (LONG level : {10, 11, 12}) {
        SCOPED_TRACE(level);
        ASSERT_NE(Open(level), nullptr);
        // Below their level both set and get do nothing and succeed.
        RecN punch = Sub(248);
        ApiSetLastError(ctx_, 0);
        EXPECT_EQ(Set(50, punch.data()), level >= 12 ? -1 : 0);
        EXPECT_EQ(ApiGetLastError(ctx_), level >= 12 ? API_ERROR_READ_ONLY : 0);
        RecN stamp = Sub(247);
        EXPECT_EQ(ReadSub(stamp), level >= 12 ? -1 : 300);
        if (level >= 12) {
            EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_WRITE_ONLY);
        }
        for (DWORD sub = 249; sub <= 253; ++sub) {
            RecN s = Sub(sub);
            ApiSetLastError(ctx_, 0);
            EXPECT_EQ(Set(50, s.data()), level >= 12 ? -1 : 0) << sub;
        }
        RecN track = Sub(256);
        track.text(kText, "TRACK");
        ASSERT_EQ(Set(50, track.data()), 0);
        EXPECT_EQ(Text(kTrackId), "TRACK");
        RecN binder = Sub(254);
        ASSERT_EQ(ReadSub(binder), 300);
        EXPECT_EQ(binder.get(kFirst), level >= 12 ? 0u : 0xEEEEEEEEu);
    }
}

TEST_F(SubItemTest, TrackIdKeepsTwentyCharacters) {
    ASSERT_NE(Open(), nullptr);
    RecN r = Sub(256);
    r.text(kText, "ABCDEFGHIJKLMNOPQRSTUVWXY");
    ASSERT_EQ(Set(50, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(kTrackId), "ABCDEFGHIJKLMNOPQRST");
    RecN back = Sub(256);
    ASSERT_EQ(ReadSub(back), 300);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()) + kText, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(back.bytes[kText + 20], 0xEE) << "a full track id has no terminator";
    PutText(kTrackId, "T1");
    RecN shorter = Sub(256);
    ASSERT_EQ(ReadSub(shorter), 300);
    EXPECT_EQ(shorter.str(kText), "T1");
}

TEST_F(SubItemTest, FinishingSwitchesReadWhileUsable) {
    ASSERT_NE(Open(), nullptr);
    PutItem(70, 1);   // the reverse cover's switch, which the model describes
    PutItem(66, 1);   // the back cover's, which no model may describe
    PutItem(197, 1);  // index rotation, described but hidden while off
    const struct {
        DWORD sub;
        DWORD value;
    } cases[] = {{250, 1}, {253, 0}, {252, 0}};
    for (const auto& c : cases) {
        RecN r = Sub(c.sub);
        ASSERT_EQ(ReadSub(r), 300) << c.sub;
        EXPECT_EQ(r.get(kFirst), c.value) << c.sub;
    }
}

TEST_F(SubItemTest, JobBinderMode) {
    ASSERT_NE(Open(), nullptr);
    RecN r = Sub(254);
    r.at(kFirst, 2);
    ASSERT_EQ(Set(50, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(kJobBinder), 2u);
    RecN back = Sub(254);
    ASSERT_EQ(ReadSub(back), 300);
    EXPECT_EQ(back.get(kFirst), 2u);
    RecN passThrough = Sub(254);
    passThrough.at(kFirst, 1);  // not an option of the model
    EXPECT_EQ(Refused(50, passThrough.data()), API_ERROR_REFUSED);
}

// The mode stays where it was stored on Windows 9x too: the DEVMODE has one layout on
// every platform, and nothing is copied over it.
TEST_F(SubItemTest, JobBinderModeStandsOnWindows9x) {
    ASSERT_NE(Open(), nullptr);
    Profile().platformId = 1;
    Profile().major = 4;
    Profile().minor = 10;
    ASSERT_TRUE(CmnIsWin9x());
    PutText(697, "ABCDEFGHIJKLMNO");  // the header text at private offset 8
    RecN r = Sub(254);
    r.at(kFirst, 2);
    ASSERT_EQ(Set(50, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(kJobBinder), 2u);
}

TEST_F(SubItemTest, PunchHoleNames) {
    ASSERT_NE(Open(), nullptr);
    PutItem(10058, 1);  // the finisher whose punch the command names
    int32_t count = 0;
    ASSERT_EQ(MdlGetCommandValueNames(ctx_, 62, 0, nullptr, &count), 1);
    ASSERT_GT(count, 1);
    std::string names(size_t(count), '#');
    ASSERT_EQ(MdlGetCommandValueNames(ctx_, 62, count, names.data(), &count), 0);
    ASSERT_EQ(names.substr(names.size() - 2), std::string(2, '\0')) << "the last name, then an empty one";

    RecN size = Sub(248);
    size.at(kFirst, 0);
    ASSERT_EQ(ReadSub(size), 300);
    EXPECT_EQ(size.get(kSecond), DWORD(count));
    RecN fetch = Sub(248);
    fetch.at(kFirst, 1).at(kSecond, DWORD(count));
    ASSERT_EQ(ReadSub(fetch), 300);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fetch.data()) + kText, size_t(count)), names);
    EXPECT_EQ(fetch.bytes[kText + size_t(count)], 0xEE);
    // The names go only into the record, and only when the size given holds them.
    const struct {
        DWORD operation, room;
    } refused[] = {{1, 0}, {2, 100}, {1, DWORD(count - 1)}};
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.operation << "/" << c.room);
        RecN r = Sub(248);
        r.at(kFirst, c.operation).at(kSecond, c.room);
        ApiSetLastError(ctx_, 0);
        EXPECT_EQ(ReadSub(r), -1);
        EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
        EXPECT_EQ(r.bytes[kText], 0xEE);
    }
}

// Without punch-hole values (no punch, and no finisher the punch-hole command names) the
// record comes back as it was.
TEST_F(SubItemTest, NoPunchHoleNames) {
    WriteJobModel({{"*OpenUI *QDV_qdmFuncSelectPunch: Boolean", "*OpenUI *QDV_qdmReserved1239: Boolean"},
                   {"*OpenUI *QDV_qdmPunchType: PickOne", "*OpenUI *QDV_qdmReserved1240: PickOne"},
                   {"*DefaultQDV_qdmOutputOptionTypeFin2000: True", "*DefaultQDV_qdmOutputOptionTypeFin2000: False"}});
    ASSERT_NE(Open(), nullptr);
    RecN r = Sub(248);
    r.at(kFirst, 0).at(kSecond, 77);
    ASSERT_EQ(ReadSub(r), 300);
    EXPECT_EQ(r.get(kSecond), 77u);
}

class UserCodeTest : public SubItemTest {
protected:
    void SetUp() override {
        SubItemTest::SetUp();
        UseJobControl();
        WriteJobModel({}, kUserCodeRule);
    }
    RecN Code(const char* code) {
        RecN r = Sub(246);
        r.text(kText, code);
        return r;
    }
    std::string JcUserCode() {
        std::string bytes;
        if (!Stored(u"JCUserCode", &bytes)) return "(absent)";
        std::string ascii;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) ascii += bytes[i];
        return ascii;
    }
};

TEST_F(UserCodeTest, CodeGoesToJobControlThenBesideIt) {
    ASSERT_NE(Open(), nullptr);
    ShowUserCodeControl();
    RecN first = Code("1234");
    ASSERT_EQ(Set(50, first.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(kUserCode), "1234");
    EXPECT_EQ(JcUserCode(), "(absent)") << "job control held no code: the code went to it";
    // Now job control holds a code: the new code is kept in the printer data beside it.
    RecN second = Code("56789012");
    ASSERT_EQ(Set(50, second.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(kUserCode), "56789012");
    std::string raw;
    ASSERT_TRUE(Stored(u"JCUserCode", &raw));
    EXPECT_EQ(raw, std::string("5\0" "6\0" "7\0" "8\0" "9\0" "0\0" "1\0" "2\0" "\0\0", 18));
    // A read gives the control's state and job control's code.
    RecN back = Sub(246);
    ASSERT_EQ(ReadSub(back), 300);
    EXPECT_EQ(back.get(kFirst), 1u);
    EXPECT_EQ(back.str(kText), "1234");
}

TEST_F(UserCodeTest, CodeChecks) {
    ASSERT_NE(Open(), nullptr);
    RecN code = Code("1234");
    EXPECT_EQ(Refused(50, code.data()), API_ERROR_REFUSED) << "no user-code control";
    RecN back = Sub(246);
    ASSERT_EQ(ReadSub(back), 300);
    EXPECT_EQ(back.get(kFirst), 0u);
    ShowUserCodeControl();
    const struct {
        const char* code;
        LONG error;
    } cases[] = {{"12a4", API_ERROR_CHARACTERS}, {"123456789", API_ERROR_REFUSED}, {"", API_ERROR_REFUSED},
                 {"1234 ", API_ERROR_CHARACTERS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        RecN r = Code(c.code);
        EXPECT_EQ(Refused(50, r.data()), c.error);
    }
    Profile().admin = false;
    EXPECT_EQ(Refused(50, code.data()), API_ERROR_ADMINISTRATOR);
    Profile().admin = true;
    ApiSetActiveLevel(12);
    EXPECT_EQ(Set(50, code.data()), 0) << "below level 13 the user code takes nothing";
    EXPECT_NE(Text(kUserCode), "1234");
}

// A code that cannot be kept in the printer data is refused and changes nothing.
TEST_F(UserCodeTest, FailedWriteOfTheStoredCodeRefuses) {
    ASSERT_NE(Open(), nullptr);
    ShowUserCodeControl();
    RecN first = Code("1234");
    ASSERT_EQ(Set(50, first.data()), 0) << ApiGetLastError(ctx_);
    RecN second = Code("5678");
    plattest::FailCall("SetPrinterDataW", ERROR_DISK_FULL, 1, true);
    EXPECT_EQ(Refused(50, second.data()), API_ERROR_GENERAL);
    plattest::ClearFailedCalls();
    EXPECT_EQ(Text(kUserCode), "1234");
    EXPECT_EQ(JcUserCode(), "(absent)");
}

class StampCopyTest : public SubItemTest {
protected:
    // Stamps 0 and 1 of the user's list, with texts of their own.
    void SaveStamps() {
        ApiCallPrinter printer(ctx_, true);
        for (int n : {0, 1}) {
            PutItem(117, 1);
            PutText(929, n == 0 ? "FIRST" : "SECOND");
            PrsSaveStamp(ctx_, n);
        }
        PutText(929, "WORKING");
    }
    std::string WorkingStampText() {
        ApiCallPrinter printer(ctx_);
        StgPushHistory(ctx_);
        PrsApplyStamp(ctx_, 256);
        const std::string text = Text(929);
        StgPopHistory(ctx_, 1);
        return text;
    }
};

TEST_F(StampCopyTest, StoredStampBecomesTheWorkingStamp) {
    ASSERT_NE(Open(), nullptr);
    SaveStamps();
    ASSERT_EQ(ApiCapsWatermarkValues(ctx_, 32, nullptr), 3);
    RecN r = Sub(247);
    r.at(kFirst, 2);  // stamp 1 of the list
    ASSERT_EQ(Set(50, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(WorkingStampText(), "SECOND");
    EXPECT_EQ(Text(929), "WORKING") << "the settings stay as they were";
    for (DWORD n : {256u, 4u, 0u}) {
        SCOPED_TRACE(n);
        RecN bad = Sub(247);
        bad.at(kFirst, n);
        EXPECT_EQ(Refused(50, bad.data()), API_ERROR_REFUSED);
    }
    EXPECT_EQ(WorkingStampText(), "SECOND");
}

class PresetNumberTest : public JobStatusTest {
protected:
    // Two presets of the printer, the second with a comment of two lines.
    void AddPresets() {
        ApiCallPrinter printer(ctx_, true);
        // Each file carries its own number, as a preset saved from the list does.
        PutItem(kPresetNo, 0);
        PutItem(108, 2);
        ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, u"C:\\_vdlx\\one.qpo", PRS_PRESET, ctx_));
        PutItem(kPresetNo, 1);
        PutItem(108, 3);
        ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, u"C:\\_vdlx\\two.qpo", PRS_PRESET, ctx_));
        PutItem(kPresetNo, 255);
        PutItem(108, 1);
        ASSERT_TRUE(PrsAddPresetListEntry(ctx_, u"C:\\_vdlx\\one.qpo", u"One", u""));
        ASSERT_TRUE(PrsAddPresetListEntry(ctx_, u"C:\\_vdlx\\two.qpo", u"Two", u"first\\nsecond"));
    }
    RecN Preset(DWORD number, DWORD version = 2) {
        RecN r(824, version, 0xEE);
        r.at(816, number);
        return r;
    }
    LONG ReadPreset(RecN& r, DWORD version = 0) { return ApiGetStatus(ctx_, 56, r.data(), version); }
};

TEST_F(PresetNumberTest, PresetIsSelectedAndNamed) {
    ASSERT_NE(Open(), nullptr);
    AddPresets();
    RecN two = Preset(2);
    ASSERT_EQ(Set(56, two.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(kPresetNo), 1u) << "the engine keeps the preset number";
    EXPECT_EQ(Item(108), 3u) << "the preset's settings";
    RecN named = Preset(2);
    ASSERT_EQ(ReadPreset(named), 824);
    EXPECT_EQ(named.str(264), "Two");
    EXPECT_EQ(named.str(301), "first\r\nsecond");
    EXPECT_EQ(named.get(816), 2u);
    // Number 0 stands for the preset selected.
    RecN current = Preset(0);
    ASSERT_EQ(ReadPreset(current), 824);
    EXPECT_EQ(current.str(264), "Two");
}

TEST_F(PresetNumberTest, RefusedNumbers) {
    ASSERT_NE(Open(), nullptr);
    AddPresets();
    for (RecN r : {Preset(0), Preset(3), Preset(1, 1), Preset(1, 0)}) {
        SCOPED_TRACE(testing::Message() << r.get(816) << " v" << r.get(0));
        EXPECT_EQ(Refused(56, r.data()), API_ERROR_REFUSED);
    }
    RecN beyond = Preset(3);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ReadPreset(beyond), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
}

// Number 0 reads the current preset from level 14; with no preset selected, the name
// and comment are empty and no key is formed for a preset that does not exist.
TEST_F(PresetNumberTest, CurrentPresetByLevel) {
    ASSERT_NE(Open(13), nullptr);
    AddPresets();
    PutItem(kPresetNo, 0);
    RecN r = Preset(0);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ReadPreset(r), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
    ApiSetActiveLevel(14);
    ASSERT_EQ(ReadPreset(r), 824);
    EXPECT_EQ(r.str(264), "One");
    SetIni(persisttest::kSettingsIni, u"P1", u"PresetList-1Name", u"never read");
    PutItem(kPresetNo, 255);
    RecN none = Preset(0);
    ASSERT_EQ(ReadPreset(none), 824);
    EXPECT_EQ(none.str(264), "");
    EXPECT_EQ(none.str(301), "");
}

TEST_F(PresetNumberTest, ReadNeedsPresetsAndLevelEleven) {
    ASSERT_NE(Open(11), nullptr);
    RecN r = Preset(1);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ReadPreset(r), -1) << "no preset, no answer of capability 85";
    EXPECT_EQ(ApiGetStatus(ctx_, 56, nullptr, 0), -1);
    AddPresets();
    EXPECT_EQ(ApiGetStatus(ctx_, 56, nullptr, 0), 824);
    ASSERT_EQ(ReadPreset(r, 1), 824);
    EXPECT_EQ(r.get(0), 1u);
    EXPECT_EQ(r.str(264), "One");
    ApiSetActiveLevel(10);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ReadPreset(r, 2), -1);
}

}  // namespace
