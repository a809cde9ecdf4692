// The device option query through the bidirectional provider's stand-in, which plays
// a device from a description file: what each answer writes into the items, what is
// saved, the statuses of a provider that fails, and a provider of the test's own that
// answers outside the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/persist/bid_query.h"
#include "common/settings/dm_public_fields.h"
#include "tests/common/persist/persist_fixture.h"

namespace {

// The name serves twice: SetUp adds the printer under it and also uses it as the name of the
// registry value that points at the device file.
constexpr char16_t kPrinter[] = u"B1";
constexpr char16_t kDeviceFile[] = u"C:\\_vdlx\\device.ini";
constexpr char16_t kDeviceKey[] = u"SOFTWARE\\QUARN\\BidiDevices";
// SetUp writes this same text into the model INI and SModel reports it, so a device has to give
// exactly this model to pass the model check of the default setup.
constexpr char16_t kDeviceModel[] = u"VDLX 5000";
// A device with two trays, both holding the cover.
constexpr char kGoodDevice[] =
    "[Device]\nModel=VDLX 5000\n"
    "[Answers]\n1=3 70\n20=23 58\n21=1 3\n23=4 4\n2=33 132\n11=536870912\n8=text:V1.20\n"
    "[Values]\n258=1\n2=text:EMU 3.1\n259=text:other\n";

// Reads the item's bytes in place, bounded by the length in its type word, so a text that fills
// the item without a closing zero is still read within it. The id has to exist in the context,
// because the descriptor is used without a check.
std::string ItemAnsi(SettingsContext* ctx, WORD id) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    const BYTE* at = StgItemAddress(ctx, item);
    return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at),
                                                                  STG_TYPE_LENGTH(item->typeWord)));
}

class BidQueryTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        UseDemoModel();
        std::error_code ec;
        // The provider has to lie in the driver folder before a test queries;
        // AMissingProviderFailsQuietly takes this copy away again.
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/Solva64.dll", Host(DriverFolder() + u"Solva64.dll"),
                                   ec);
        ASSERT_FALSE(ec) << ec.message();
        bidi_ = AddPrinter(kPrinter, u"", PRINTER_ATTRIBUTE_ENABLE_BIDI);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDeviceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        std::u16string file = kDeviceFile;
        // REG_SZ data is counted in bytes and includes the closing zero: the path has 19
        // characters, so (19 + 1) * 2 = 40 bytes are written.
        RegSetValueExW(key, kPrinter, 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                       DWORD((file.size() + 1) * 2));
        RegCloseKey(key);
        // The demo model has tray 1 present from the start: the printer's data says it is
        // not, so that an answer that names it shows.
        BYTE absent[4] = {};
        // This goes before Open, which loads the printer's data into the context; written later,
        // tray 1 would already count as present.
        ASSERT_EQ(SetPrinterDataW(bidi_, const_cast<LPWSTR>(u"Tray1Field"), REG_BINARY, absent, 4),
                  DWORD(ERROR_SUCCESS));
        ctx_ = Open(0, STG_MODE_DRIVER_API, bidi_);
        ASSERT_NE(ctx_, nullptr);
        open_.push_back(ctx_);
        // Query results are recorded as a status in this handle record. It is a member of the
        // fixture, so TearDown has to detach it before the base class takes the contexts down.
        ctx_->state->apiHandle = &api_;
        // The INI path and the driver name are both asked of the context, so the model can be
        // entered only after Open.
        SetIni(CmnGetModelIniPath(ctx_), u"Models", CmnGetDriverName(ctx_), kDeviceModel);
    }
    // googletest runs TearDown even when an assertion in SetUp failed, so the context may still be
    // null here.
    void TearDown() override {
        if (ctx_) ctx_->state->apiHandle = nullptr;
        PersistTest::TearDown();
    }

    // Replaces the whole description. A later call in the same test changes what the next query
    // sees, which is how a device that first answers and then fails is played.
    void Device(const std::string& text) { WriteFile(kDeviceFile, text); }
    // The settings INI keeps these switches in a section named after the context's UI language
    // code, not after the printer.
    void Switch(const std::u16string& key, const std::u16string& value) {
        SetIni(CmnGetSettingsIniPath(ctx_), CmnGetUiLanguageCode(ctx_), key, value);
    }
    int Query(DWORD flags = BID_FLAG_OLD_PROVIDER) { return BidQueryDeviceConfiguration(ctx_, nullptr, flags); }
    bool Active() { return DmReadBidiActive(DmGetContextDevmode(ctx_)) != 0; }
    // The printer-option item as the printer data holds it; -1 when absent.
    int64_t Saved(WORD id) {
        ItemDescriptor* item = StgFindItem(ctx_, id);
        std::string bytes;
        // An absent value gives -1, which no stored value can give, since a 32-bit number widened
        // to int64_t is never negative. Tests can so tell "saved as 0" from "not saved".
        if (!item || !item->iniKey || !Stored(item->iniKey, &bytes, nullptr, bidi_)) return -1;
        uint32_t v = 0;
        // At most four bytes are taken, and a shorter value fills only the low bytes of the zeroed
        // number: a single byte 01 reads as 1.
        std::memcpy(&v, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
        return v;
    }

    HANDLE bidi_ = nullptr;
    SettingsContext* ctx_ = nullptr;
    ApiHandleRecord api_{};
};

// ---- A table of devices: the result, the status and the items each leaves ----

struct DeviceCase {
    const char* name;
    std::string device;
    int result;
    // Compared with lastError in the handle record after the query; 0 means that no status was
    // recorded, which some failing rows expect too.
    DWORD status;
    // Checked after failed queries as well, so a row with result 0 can demand that an item kept
    // its earlier value.
    std::vector<std::pair<WORD, uint64_t>> items;
    DWORD globalBits0 = 0x80;  // global feature switches 0-31
    uint64_t language = 1;     // item 169
};

// googletest finds this by the argument's type and prints the name in failures in place of the raw
// bytes of the struct.
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

// The device text lands inside the [Device] section, before [Answers], which is where the Fail and
// Opened keys belong. Answers have to end with a line break, because some tests append a [Values]
// section to the result.
std::string WithAnswers(const std::string& answers, const std::string& device = "") {
    return "[Device]\nModel=VDLX 5000\n" + device + "[Answers]\n" + answers;
}

class DeviceTable : public BidQueryTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceTable, AnswersBecomeItems) {
    const DeviceCase& c = GetParam();
    // Switches and language are set on each run, before the query that depends on them, so no row
    // relies on what another one left.
    DWORD bits[4] = {c.globalBits0, 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(bits);
    StgSetItemValue(ctx_, 169, c.language);
    Device(c.device);
    // Cleared first, so that a status of 0 afterwards means the query itself recorded none.
    api_.lastError = 0;
    EXPECT_EQ(Query(), c.result);
    EXPECT_EQ(api_.lastError, c.status);
    for (auto [id, value] : c.items) EXPECT_EQ(Get(ctx_, id), value) << "item " << id;
}

// Answers 1, 20, 21 and 23 are read side by side, one place per tray. Answer 11 comes in bytes and
// is stored in kilobytes: 536870912 / 1024 = 524288. The Fail keys give the error the device
// plays, and the status column pins its translation: FailOpen=14 becomes 201, 10 becomes 202 and
// 1460 falls back to 200. The rows with "Opened=0" or another model fail without a status.
const DeviceCase kDevices[] = {
    // Trays 3 and 70 both hold the cover: 3 comes first in the preferred order.
    {"cover_tray", kGoodDevice, 1, 0,
     {{10111, 1}, {10124, 1}, {10276, 1}, {10175, 1}, {10143, 0}, {10188, 3}, {10207, 1}, {10220, 2}}},
    {"rotated_paper", WithAnswers("1=3\n20=22\n21=1\n23=0\n"), 1, 0, {{10175, 1}, {10143, 1}}},
    {"media_nothing_stored_as_1", WithAnswers("1=3\n20=23\n21=0\n23=0\n"), 1, 0, {{10207, 1}}},
    {"media_nothing_with_switch_13", WithAnswers("1=3\n20=23\n21=0\n23=0\n"), 1, 0, {{10207, 0}}, 0x80 | 1u << 13},
    {"finisher_and_no_punch", WithAnswers("2=33 132\n"), 1, 0, {{10058, 0}, {10074, 1}, {10077, 0}}},
    {"no_punch_without_finisher", WithAnswers("2=33\n"), 1, 0, {{10058, 0}, {10077, 1}}},
    {"memory_in_kilobytes", WithAnswers("11=536870912\n"), 1, 0, {{10012, 524288}}},
    // The model's default memory (256 MB) stays.
    {"memory_error_leaves_item", WithAnswers("11=error\n"), 1, 0, {{10012, 262144}}},
    {"one_step_source", WithAnswers("2=101\n"), 1, 0, {{10023, 1}, {10110, 1}}},
    // The tray count never reaches past the shorter arrays of paper, media and state.
    {"short_detail_arrays", WithAnswers("1=3 4 5 6\n20=23\n21=1 3\n23=4\n"), 1, 0,
     {{10111, 1}, {10112, 1}, {10113, 1}, {10114, 1}, {10175, 1}, {10276, 1}, {10208, 2}}},
    // Codes that no tray table holds are skipped.
    {"unknown_tray_codes", WithAnswers("1=999 -5 3 0\n20=23 23 23 23\n21=1 1 1 1\n23=4 4 4 4\n"), 1, 0,
     {{10111, 1}, {10276, 1}}},
    // A detail array of no size: nothing at all is applied.
    // Tray 1 keeps the A4 the model loads it with.
    {"no_details_without_state", WithAnswers("1=3\n20=23\n21=1\n"), 1, 0, {{10111, 0}, {10175, 9}}},
    {"partial_begin_still_reads", WithAnswers("1=3\n20=23\n21=1\n23=0\n", "FailBegin=102\n"), 1, 0, {{10111, 1}}},
    {"begin_denied", WithAnswers("1=3\n", "FailBegin=5\n"), 0, 200, {{10111, 0}}},
    {"open_no_access", WithAnswers("1=3\n", "FailOpen=14\n"), 0, 201, {}},
    {"open_bad_device", WithAnswers("1=3\n", "FailOpen=10\n"), 0, 202, {}},
    {"open_unknown_error", WithAnswers("1=3\n", "FailOpen=1460\n"), 0, 200, {}},
    {"model_name_fails", WithAnswers("1=3\n", "FailModel=56\n"), 0, 201, {}},
    {"open_without_session", WithAnswers("1=3\n", "Opened=0\n"), 0, 0, {{10111, 0}}},
    {"other_model", "[Device]\nModel=VDLX 9000\n[Answers]\n1=3\n", 0, 0, {{10111, 0}}},
};

// The row's name becomes part of the test's name, so names have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceTable, testing::ValuesIn(kDevices),
                         [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

TEST_F(BidQueryTest, ASuccessfulQueryIsSavedAndRecorded) {
    Device(kGoodDevice);
    ASSERT_EQ(Query(), 1);
    EXPECT_TRUE(Active());
    // Just the lowest bit is tested here; the stored BidiFunc is compared below with the low byte
    // of the whole value.
    EXPECT_EQ(DmGetBidiFunc(ctx_) & 1, 1);
    std::string flag, func;
    ASSERT_TRUE(Stored(u"BidiFlag", &flag, nullptr, bidi_));
    // The flag is stored as binary data, so the byte itself is 1, not the character '1'.
    EXPECT_EQ(flag[0], 1);
    ASSERT_TRUE(Stored(u"BidiFunc", &func, nullptr, bidi_));
    EXPECT_EQ(BYTE(func[0]), BYTE(DmGetBidiFunc(ctx_)));
    EXPECT_EQ(Saved(10111), 1);
    EXPECT_EQ(Saved(10012), 524288);
    // Texts come from two places: answer 8 fills 10271, while values 2 and 259 fill 10272 and
    // 10274. Value 258 is a number and sets the memory type in 10013.
    EXPECT_EQ(ItemAnsi(ctx_, 10271), "V1.20");
    EXPECT_EQ(ItemAnsi(ctx_, 10272), "EMU 3.1");
    EXPECT_EQ(ItemAnsi(ctx_, 10274), "other");
    EXPECT_EQ(Get(ctx_, 10013), 1u);
}

TEST_F(BidQueryTest, MemoryTypeTwoMeansTheOtherKind) {
    Device(WithAnswers("1=3\n") + "[Values]\n258=2\n");
    // Starts from 1, the value that 258=1 gives, so the 0 below can come only from the device's 2.
    StgSetItemValue(ctx_, 10013, 1);
    ASSERT_EQ(Query(), 1);
    EXPECT_EQ(Get(ctx_, 10013), 0u);
}

// One long text arrives as an answer and one as a value, since both ways have to cut: 100 letters
// go in and 16 are found in each item.
TEST_F(BidQueryTest, TextsAreCutToTheirItemsAndAlwaysEnd) {
    std::string longText(100, 'S');
    Device(WithAnswers("8=text:" + longText + "\n") + "[Values]\n2=text:" + longText + "\n");
    ASSERT_EQ(Query(), 1);
    EXPECT_EQ(ItemAnsi(ctx_, 10271), std::string(16, 'S'));
    EXPECT_EQ(ItemAnsi(ctx_, 10272), std::string(16, 'S'));
}

TEST_F(BidQueryTest, VersionsOnlyReadsNoOptions) {
    Device(kGoodDevice);
    // The flag limits what is asked, not whether the query succeeds: both version texts arrive and
    // the result is still 1, while the device's trays stay out of the item and the printer data.
    ASSERT_EQ(Query(BID_FLAG_VERSIONS_ONLY), 1);
    EXPECT_EQ(ItemAnsi(ctx_, 10271), "V1.20");
    EXPECT_EQ(ItemAnsi(ctx_, 10272), "EMU 3.1");
    EXPECT_EQ(Get(ctx_, 10111), 0u);
    EXPECT_EQ(Saved(10111), 0);  // as the printer data had it
}

TEST_F(BidQueryTest, AFailedQueryEmptiesTheVersionsAndClearsTheActiveFlag) {
    Device(kGoodDevice);
    // The first query has to succeed, so that there are version texts and an active flag for the
    // failing one to clear.
    ASSERT_EQ(Query(), 1);
    Device(WithAnswers("1=3\n", "FailBegin=5\n"));
    EXPECT_EQ(Query(), 0);
    EXPECT_FALSE(Active());
    EXPECT_EQ(ItemAnsi(ctx_, 10271), "");
    EXPECT_EQ(ItemAnsi(ctx_, 10272), "");
}

TEST_F(BidQueryTest, TheInterfaceModuleRecordsNoStatus) {
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    Device(WithAnswers("1=3\n", "FailOpen=14\n"));
    // A value no row of the device table expects. The same FailOpen=14 records 201 there, so a 7
    // that survives shows that the interface module wrote nothing.
    api_.lastError = 7;
    EXPECT_EQ(Query(BID_FLAG_NO_OLD_PROVIDER), 0);
    EXPECT_EQ(api_.lastError, 7u);
}

TEST_F(BidQueryTest, AMissingProviderFailsQuietly) {
    std::filesystem::remove(Host(DriverFolder() + u"Solva64.dll"));
    Device(kGoodDevice);
    EXPECT_EQ(Query(), 0);
    // No status is recorded for a provider that can't be loaded, unlike the failures of a provider
    // that is there; the handle record still holds its initial 0.
    EXPECT_EQ(api_.lastError, 0u);
    EXPECT_FALSE(Active());
}

TEST_F(BidQueryTest, APrinterWithoutBidirectionalSupportIsNotAsked) {
    SettingsContext* plain = Keep();
    ASSERT_NE(plain, nullptr);
    // The demo model starts with tray 1 present, so the item is cleared first; a query that went
    // ahead would set it back to 1 from the good device's answer.
    StgSetItemValue(plain, 10111, 0);
    Device(kGoodDevice);
    EXPECT_EQ(BidQueryDeviceConfiguration(plain, nullptr, 0), 0);
    EXPECT_EQ(Get(plain, 10111), 0u);
}

TEST_F(BidQueryTest, CustomMediaFillTheSlotsWithinEveryAnswer) {
    // Switches 11 and 12 are added to switch 7, which the device table has on by default. They are
    // set together with the lowest bit of the model's feature mask below, before the query.
    DWORD bits[4] = {0x80 | 1u << 11 | 1u << 12, 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(bits);
    ctx_->state->modelFeatureMask |= 1;
    // Four media counted and four charsets, but three codes and two names.
    Device(WithAnswers("80=0 0 0 0\n81=1 3 999\n82=text:Heavy|Glossy\n83=0 128 1 5\n"));
    ASSERT_EQ(Query(), 1);
    // Three slots are counted, as many as there are codes in answer 81, although answers 80 and 83
    // have four entries each.
    EXPECT_EQ(StgGetValueCode(ctx_, 1494, nullptr), 3u);
    // Traced by place: code 1 gives media 1, code 3 gives 2, and 999, which has no media of its
    // own, gives 1. The third place has no name left in "Heavy|Glossy" and gets an empty one, but
    // still takes its charset 1. The fourth charset, 5, has no slot.
    const struct {
        WORD quote, name, charset;
        uint64_t media;
        const char* text;
        uint64_t set;
    } slots[] = {{1495, 1511, 1527, 1, "Heavy", 0}, {1496, 1512, 1528, 2, "Glossy", 128}, {1497, 1513, 1529, 1, "", 1}};
    for (const auto& slot : slots) {
        EXPECT_EQ(Get(ctx_, slot.quote), slot.media) << slot.quote;
        EXPECT_EQ(ItemAnsi(ctx_, slot.name), slot.text) << slot.name;
        EXPECT_EQ(Get(ctx_, slot.charset), slot.set) << slot.charset;
    }
}

// ---- The switches of the settings INI and the model lists ----

int g_inits = 0;
// Refuses after counting, so a query that gets this far fails, and the counter tells whether the
// provider was reached at all.
BOOL WINAPI CountingInit(BidiApiTable*) {
    ++g_inits;
    return FALSE;
}

TEST_F(BidQueryTest, SwitchedOffModelNeedsNoProvider) {
    plattest::RegisterModule(DriverFolder() + u"Solva64.dll", {{"QuarnInitializeBidiApiV2W", CountingInit}});
    g_inits = 0;
    // Set by hand so that the switched-off query has something to clear.
    DmSetBidiActive(ctx_);
    Switch(u"bIsBIDISupportForVDLX", u"0");
    // Result 1 with no call of the provider: a model switched off in the settings INI counts as
    // done, not as failed. Once switched on again, the same query reaches CountingInit and fails
    // on its FALSE.
    EXPECT_EQ(Query(), 1);
    EXPECT_EQ(g_inits, 0);
    EXPECT_FALSE(Active());
    Switch(u"bIsBIDISupportForVDLX", u"1");
    EXPECT_EQ(Query(), 0);
    EXPECT_GT(g_inits, 0);
}

TEST_F(BidQueryTest, ModelListsDecideWhichDevicesMatch) {
    struct Case {
        const char* check;   // bIsBIDISupportForVDLXModel, null: absent
        std::vector<std::u16string> lists;  // Models1, Models2 ...
        const char* deviceModel;
        int result;
    };
    // SetUp's "Models" entry with VDLX 5000 stays in place throughout. The first two rows are
    // decided by it; in the fourth, VDLX 5000 is refused all the same, because with the check on
    // the numbered lists decide.
    const Case cases[] = {
        {nullptr, {}, "VDLX 5000", 1},
        {nullptr, {}, "VDLX 9000", 0},
        {"1", {u"VDLX 7000", u"VDLX 9000"}, "VDLX 9000", 1},
        {"1", {u"VDLX 7000", u"VDLX 8000"}, "VDLX 5000", 0},
        // With the check off the device's model plays no part, list or not.
        {"0", {u"VDLX 7000"}, "VDLX 9000", 1},
        {"0", {}, "VDLX 9000", 1},
    };
    for (const Case& c : cases) {
        // A null key removes the whole section, so lists written by an earlier case can't decide a
        // later one.
        for (int n = 1; n <= 3; ++n)
            WritePrivateProfileStringW((u"Models" + std::u16string(1, char16_t(u'0' + n))).c_str(), nullptr, nullptr,
                                       CmnGetModelIniPath(ctx_));
        for (size_t n = 0; n < c.lists.size(); ++n)
            SetIni(CmnGetModelIniPath(ctx_), u"Models" + std::u16string(1, char16_t(u'1' + n)),
                   CmnGetDriverName(ctx_), c.lists[n]);
        // The check is one character, so the range of one character holds it whole. Without a
        // check the key itself is removed, because an absent key is a case of its own and not the
        // same as "0".
        if (c.check)
            Switch(u"bIsBIDISupportForVDLXModel", std::u16string(c.check, c.check + 1));
        else
            WritePrivateProfileStringW(CmnGetUiLanguageCode(ctx_), u"bIsBIDISupportForVDLXModel", nullptr,
                                       CmnGetSettingsIniPath(ctx_));
        Device(std::string("[Device]\nModel=") + c.deviceModel + "\n[Answers]\n1=3\n");
        EXPECT_EQ(Query(), c.result) << (c.check ? c.check : "absent") << " " << c.deviceModel;
    }
}

TEST_F(BidQueryTest, StoredFlagAnswersWithoutAsking) {
    Device(kGoodDevice);
    // A stored 1 is enough for the refresh to answer 1 and set the active flag; the tray item
    // staying 0 proves that the device was left alone.
    ASSERT_TRUE(BidWriteBidiFlag(bidi_, 1, ctx_));
    EXPECT_EQ(BidRefreshDeviceOptions(ctx_, TRUE), 1);
    EXPECT_TRUE(Active());
    EXPECT_EQ(Get(ctx_, 10111), 0u);  // nothing asked
    // With a stored 0 the second argument decides: FALSE gives 0 at once, and TRUE asks the
    // device, whose answer then sets tray 1.
    ASSERT_TRUE(BidWriteBidiFlag(bidi_, 0, ctx_));
    EXPECT_EQ(BidRefreshDeviceOptions(ctx_, FALSE), 0);
    EXPECT_FALSE(Active());
    EXPECT_EQ(BidRefreshDeviceOptions(ctx_, TRUE), 1);
    EXPECT_EQ(Get(ctx_, 10111), 1u);
}

// ---- A provider of the test's own that answers outside the rules ----

struct Script {
    std::map<DWORD, std::string> answers;  // by code
    std::map<DWORD, LONG> claimedSize;     // a null-buffer size in place of the answer's
    bool fillWhole = false;                // texts fill the whole buffer, without a zero
};
// The provider's functions are plain function pointers without a parameter for test data, so they
// reach the script through this pointer. ScriptedTest sets it for the length of one test.
Script* g_script = nullptr;

// The handles 1 here and 2 in SBegin are mere non-null marks; none of these functions looks behind
// them.
BOOL WINAPI SOpen(LPCWSTR, HANDLE* s, DWORD* opened) {
    *s = reinterpret_cast<HANDLE>(1);
    *opened = 1;
    return TRUE;
}
BOOL WINAPI SClose(HANDLE) { return TRUE; }
BOOL WINAPI SBegin(HANDLE, HANDLE* q, DWORD, uint64_t*) {
    *q = reinterpret_cast<HANDLE>(2);
    return TRUE;
}
BOOL WINAPI SRetarget(HANDLE, HANDLE*, WORD, DWORD) { return TRUE; }
BOOL WINAPI SModel(HANDLE, DWORD, LPWSTR buffer, DWORD chars) {
    size_t n = std::char_traits<char16_t>::length(kDeviceModel);
    // The size is in characters and has to leave room for the closing zero: the model has 9
    // characters, so a buffer of 9 is refused and one of 10 is filled.
    if (chars <= n) return FALSE;
    std::memcpy(buffer, kDeviceModel, (n + 1) * 2);
    return TRUE;
}
// Called in two ways: without a buffer it returns the size in bytes, which claimedSize can
// falsify; with one it copies and returns the number of 4-byte entries. A code missing from the
// script answers as empty.
LONG WINAPI SAnswer(HANDLE, DWORD code, void* buffer, DWORD size, DWORD* needed) {
    static const std::string kNone;
    auto found = g_script->answers.find(code);
    const std::string& a = found != g_script->answers.end() ? found->second : kNone;
    auto claimed = g_script->claimedSize.find(code);
    *needed = DWORD(a.size());
    if (!buffer) return claimed != g_script->claimedSize.end() ? claimed->second : LONG(a.size());
    if (g_script->fillWhole) {
        std::memset(buffer, 'W', size);
        // For a buffer of 8 bytes this claims 2 + 1000 = 1002 entries, so a caller that trusted
        // the count would read far past the end.
        return LONG(size / 4) + 1000;  // more entries than the buffer holds
    }
    std::memcpy(buffer, a.data(), a.size() < size ? a.size() : size);
    return LONG(a.size() / 4);
}
BOOL WINAPI SValue(HANDLE, WORD, DWORD, void*, DWORD, DWORD* needed) {
    *needed = 0;
    return FALSE;
}
// Returning TRUE makes the provider usable, in contrast to CountingInit; from then on the query
// runs through these functions.
BOOL WINAPI ScriptInit(BidiApiTable* t) {
    t->open = SOpen;
    t->close = SClose;
    t->beginQuery = SBegin;
    t->retargetQuery = SRetarget;
    t->modelName = SModel;
    t->answerByCode = SAnswer;
    t->value = SValue;
    return TRUE;
}

// Packs the numbers as the provider delivers them, four bytes each: Entries({3, 70}) gives 8
// bytes, which SAnswer reports as 2 entries.
std::string Entries(std::initializer_list<int32_t> list) {
    std::string s;
    for (int32_t v : list) s.append(reinterpret_cast<const char*>(&v), 4);
    return s;
}

class ScriptedTest : public BidQueryTest {
protected:
    void SetUp() override {
        BidQueryTest::SetUp();
        plattest::RegisterModule(DriverFolder() + u"Solva64.dll", {{"QuarnInitializeBidiApiV2W", ScriptInit}});
        g_script = &script_;
    }
    void TearDown() override {
        g_script = nullptr;
        BidQueryTest::TearDown();
    }
    Script script_;
};

TEST_F(ScriptedTest, AnswerTooLargeLeavesTheBlockAsItWas) {
    StgSetItemValue(ctx_, 10111, 1);
    StgSetItemValue(ctx_, 10014, 1);
    // Taken after the two items are set and before the query, so the comparison covers the whole
    // printer block and not just those items.
    std::vector<BYTE> before(StgGetPrinterBlock(ctx_), StgGetPrinterBlock(ctx_) + StgGetPrinterBlockSize());
    script_.answers[1] = Entries({4});
    script_.answers[2] = Entries({1});
    // Answer 1 is well formed and answer 2 claims nearly 2 GB. Had the query applied answers as
    // they came, tray code 4 from the first would already show in the block.
    script_.claimedSize[2] = 0x7fffffff;
    EXPECT_EQ(Query(), 0);
    EXPECT_EQ(std::vector<BYTE>(StgGetPrinterBlock(ctx_), StgGetPrinterBlock(ctx_) + StgGetPrinterBlockSize()),
              before);
    EXPECT_EQ(Saved(10111), 0);  // as the printer data had it
    EXPECT_FALSE(Active());
}

TEST_F(ScriptedTest, ABufferFilledToTheEndIsReadWithinIt) {
    script_.answers[8] = "V";
    script_.answers[1] = Entries({3});
    script_.fillWhole = true;
    EXPECT_EQ(Query(), 1);
    // The script's text is the single letter V, but the provider fills whatever buffer it gets
    // with W and no zero; the item still takes just its 16 characters.
    EXPECT_EQ(ItemAnsi(ctx_, 10271), std::string(16, 'W'));
}

TEST_F(ScriptedTest, EveryFailedAllocationLeavesTheBlockOrAppliesAll) {
    script_.answers[1] = Entries({3, 70});
    script_.answers[20] = Entries({23, 58});
    script_.answers[21] = Entries({1, 3});
    script_.answers[23] = Entries({4, 4});
    script_.answers[2] = Entries({33, 132});
    std::vector<BYTE> before(StgGetPrinterBlock(ctx_), StgGetPrinterBlock(ctx_) + StgGetPrinterBlockSize());
    std::u16string key = StgFindItem(ctx_, 10111)->iniKey;
    int failures = 0, successes = 0;
    for (int n = 1; n <= 150; ++n) {
        // Block and stored value are put back on each round, because a round that succeeded has
        // changed both. With the value deleted, Saved gives -1 unless this very query wrote it.
        std::memcpy(StgGetPrinterBlock(ctx_), before.data(), before.size());
        DeletePrinterDataW(bidi_, key.data());
        // Makes the n-th allocation fail, so the rounds move the failure step by step through the
        // query; 0 switches it off again before the results are looked at.
        plattest::FailAllocationAfter(n);
        int result = Query();
        plattest::FailAllocationAfter(0);
        std::vector<BYTE> after(StgGetPrinterBlock(ctx_), StgGetPrinterBlock(ctx_) + StgGetPrinterBlockSize());
        if (result == 1) {
            ++successes;
            EXPECT_EQ(Get(ctx_, 10124), 1u) << n;
        } else {
            ++failures;
            EXPECT_EQ(after, before) << n;
            EXPECT_EQ(Saved(10111), -1) << n;
        }
    }
    // Both outcomes have to occur, or the 150 rounds would have tested just one half of the rule:
    // a failure leaves the block untouched, a success applies the answers.
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
}

}  // namespace
