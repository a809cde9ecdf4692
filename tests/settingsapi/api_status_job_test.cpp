// The statuses of the job through the status engine, in this process: notices, preview,
// reduce font and the job actions; the user name and password of a job and the
// printer's authentication mode with its network key, which no get gives back and no
// store keeps in clear; and load sharing, whose usable codes belong to one model.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing.h"
#include "tests/settingsapi/job_status_fixture.h"

namespace {

using apitest::JobStatusTest;
using apitest::Rec32;
using apitest::RecN;

constexpr WORD kAuthUserName = 1112, kAuthPassword = 1113, kAuthNetworkKey = 1114;
constexpr WORD kAuthMode = 10354, kAuthSecureMode = 10355;

// A capability's answer replaced for a test: what a model would answer that this build's
// tables cannot describe. The row's own handler comes back when the holder goes.
class CapsAnswer {
public:
    CapsAnswer(long id, CapsHandler answer) : record_(ApiFindCapsRecord(id)) {
        if (record_) {
            saved_ = record_->handler;
            record_->handler = answer;
        }
    }
    ~CapsAnswer() {
        if (record_) record_->handler = saved_;
    }
    bool ok() const { return record_ != nullptr; }

private:
    CapsRecord* record_;
    CapsHandler saved_ = nullptr;
};

LONG Answer1(SettingsContext*, DWORD, void*) { return 1; }
LONG PasswordLength12(SettingsContext*, DWORD, void*) { return 12; }

class JobTest : public JobStatusTest {
protected:
    void SetUp() override {
        JobStatusTest::SetUp();
        UseJobControl();
    }
    // What job control holds for a bit, read into an emptied item.
    std::string JobControl(WORD item, DWORD bit) {
        ApiCallPrinter printer(ctx_);
        PutText(item, "");
        ApiReadJobControlValues(ctx_, bit);
        return Text(item);
    }
    // The printer data of an item's value as a number; -1 when absent.
    long StoredNumber(const std::u16string& name) {
        std::string bytes;
        if (!Stored(name, &bytes)) return -1;
        long v = 0;
        for (size_t i = 0; i < bytes.size() && i < 4; ++i) v |= long(BYTE(bytes[i])) << (8 * i);
        return v;
    }
};

// ---- Notices, preview, reduce font, job actions ----

// The job notices are closed to the model, which never offers them: whatever their
// capability answers, no value can be set, and a read needs the capability.
TEST_F(JobTest, JobNoticesAreNeverOffered) {
    ASSERT_NE(Open(), nullptr);
    for (long id : {52L, 53L}) {
        SCOPED_TRACE(id);
        Rec32 on(1);
        on.at(4, 1);
        EXPECT_EQ(Refused(id, on), API_ERROR_REFUSED);
        ApiSetLastError(ctx_, 0);
        EXPECT_EQ(Read(id, on), -1) << "no capability, no notice";
        EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
        CapsAnswer caps(id == 52 ? 80 : 81, Answer1);
        ASSERT_TRUE(caps.ok());
        for (DWORD value : {0u, 1u}) {
            Rec32 r(1);
            r.at(4, value);
            EXPECT_EQ(Refused(id, r), API_ERROR_REFUSED) << value;
        }
        Rec32 back;
        back.at(4, 7);
        ASSERT_EQ(Read(id, back), 32);
        EXPECT_EQ(back.get(4), 0u);
    }
}

TEST_F(JobTest, PreviewFollowsItsCapability) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(ApiQueryCapability(ctx_, 87, nullptr), 1);
    Rec32 on(1);
    on.at(4, 1);
    ASSERT_EQ(Set(57, on), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(601), 1u);
    Rec32 back;
    ASSERT_EQ(Read(57, back), 32);
    EXPECT_EQ(back.get(4), 1u);
    Rec32 two(1);
    two.at(4, 2);
    EXPECT_EQ(Refused(57, two), API_ERROR_REFUSED);
    // Without the setting the capability does not answer.
    WriteJobModel({{"*OpenUI *QDV_qdmPreviewPrint: PickOne", "*OpenUI *QDV_qdmReserved1238: PickOne"}});
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Refused(57, on), API_ERROR_REFUSED);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(Read(57, back), -1);
}

TEST_F(JobTest, ReduceFontIsReadOnly) {
    ASSERT_NE(Open(), nullptr);
    PutItem(10358, 1);
    Rec32 back;
    ASSERT_EQ(Read(75, back), 32);
    EXPECT_EQ(back.get(4), 1u);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(Set(75, back), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
}

// The three job actions share one stored word: the one set last is what it holds.
TEST_F(JobTest, JobActionsShareTheStoredWord) {
    ASSERT_NE(Open(), nullptr);
    // Items 218 and 219 are bits 7 and 8 of the stored word.
    auto word = [this] {
        const std::u16string text = Ini(persisttest::kSettingsIni, u"P1", u"qdmAction", u"-1");
        return std::stoi(std::string(text.begin(), text.end()));
    };
    Rec32 on(1);
    on.at(4, 1);
    ASSERT_EQ(Set(76, on), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(word() & 0x180, 0x80);
    ASSERT_EQ(Set(77, on), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(word() & 0x180, 0x180);
    EXPECT_EQ(Item(218), 1u);
    EXPECT_EQ(Item(219), 1u);
    Rec32 off(1);
    ASSERT_EQ(Set(76, off), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(word() & 0x180, 0x100);
    for (long id : {76L, 77L, 78L}) {
        SCOPED_TRACE(id);
        Rec32 back;
        ASSERT_EQ(Read(id, back), 32);
        Rec32 two(1);
        two.at(4, 2);
        EXPECT_EQ(Refused(id, two), API_ERROR_REFUSED);
    }
    // A terminal-server session changes no job action.
    ApiSetLastError(ctx_, 0);
    DmPutTerminalServer(ctx_, 1);
    EXPECT_EQ(Set(78, off), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_TERMINAL_SERVER);
}

// ---- Authentication ----

class AuthenticationTest : public JobTest {
protected:
    RecN User(const std::string& name, const std::string& password) {
        RecN r(524, 1);
        r.text(8, name.c_str()).text(265, password.c_str());
        return r;
    }
    RecN AuthSetup(DWORD mode, const std::string& key) {
        RecN r(44, 1);
        r.at(4, mode).text(8, key.c_str());
        return r;
    }
};

TEST_F(AuthenticationTest, UserNameAndPasswordGoToJobControlOnly) {
    ASSERT_NE(Open(), nullptr);
    CapsAnswer password(91, PasswordLength12);
    ASSERT_TRUE(password.ok());
    RecN user = User("alice", "pw\"12");
    // Authentication is off: capability 89 does not answer.
    EXPECT_EQ(Refused(59, user.data()), API_ERROR_REFUSED);
    PutItem(kAuthMode, 1);
    ASSERT_EQ(ApiQueryCapability(ctx_, 90, nullptr), 16);
    ASSERT_EQ(Set(59, user.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(kAuthUserName), "alice");
    EXPECT_EQ(Text(kAuthPassword), "pw\"12");
    EXPECT_EQ(JobControl(kAuthUserName, 0x800), "alice");
    EXPECT_EQ(JobControl(kAuthPassword, 0x1000), "pw\"12");
    // A read gives the mode and leaves the rest of the record as it was.
    RecN back(524, 0, 0xEE);
    ASSERT_EQ(ApiGetStatus(ctx_, 59, back.data(), 0), 524);
    EXPECT_EQ(back.get(0), 1u);
    EXPECT_EQ(back.get(4), 1u);
    for (size_t i = 8; i < 524; ++i) ASSERT_EQ(back.bytes[i], 0xEE) << i;
}

TEST_F(AuthenticationTest, NamesAndPasswordsAreChecked) {
    ASSERT_NE(Open(), nullptr);
    CapsAnswer password(91, PasswordLength12);
    PutItem(kAuthMode, 1);
    const struct {
        std::string name, password;
        LONG error;  // 0: accepted
    } cases[] = {
        {std::string(16, 'n'), "pw", 0},
        {std::string(17, 'n'), "pw", API_ERROR_REFUSED},
        {"", "pw", API_ERROR_REFUSED},
        {"al\"ice", "pw", API_ERROR_CHARACTERS},
        {"al:ice", "pw", API_ERROR_CHARACTERS},
        {"al\x7f" "ice", "pw", API_ERROR_CHARACTERS},
        {"alice", std::string(12, 'p'), 0},
        {"alice", std::string(13, 'p'), API_ERROR_REFUSED},
        {"alice", "", 0},
        {"alice", "p\x1fw", API_ERROR_CHARACTERS},
        // A character the scan does not reach makes the text too long, not wrong.
        {std::string(16, 'n') + "\"", "pw", API_ERROR_REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "name " << c.name << " password " << c.password);
        RecN user = User(c.name, c.password);
        if (c.error) {
            EXPECT_EQ(Refused(59, user.data()), c.error);
        } else {
            EXPECT_EQ(Set(59, user.data()), 0) << ApiGetLastError(ctx_);
            EXPECT_EQ(Text(kAuthUserName), c.name);
        }
    }
    // A double-byte lead byte is refused in the system's double-byte code page.
    Profile().acp = 932;
    RecN lead = User("\x82\xa0", "pw");
    EXPECT_EQ(Refused(59, lead.data()), API_ERROR_CHARACTERS);
}

// At level 12 secure authentication takes no job without a password; from level 13 on
// the password may be left empty.
TEST_F(AuthenticationTest, EmptyPasswordUnderSecureAuthentication) {
    for (LONG level : {12, 13}) {
        SCOPED_TRACE(level);
        ASSERT_NE(Open(level), nullptr);
        CapsAnswer password(91, PasswordLength12);
        PutItem(kAuthMode, 1);
        PutItem(kAuthSecureMode, 1);
        RecN user = User("alice", "");
        if (level == 12)
            EXPECT_EQ(Refused(59, user.data()), API_ERROR_REFUSED);
        else
            EXPECT_EQ(Set(59, user.data()), 0) << ApiGetLastError(ctx_);
        PutItem(kAuthSecureMode, 0);
        EXPECT_EQ(Set(59, user.data()), 0) << ApiGetLastError(ctx_);
    }
}

TEST_F(AuthenticationTest, SecureModeWritesPrinterDataAndHandsTheKeyOver) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(ApiQueryCapability(ctx_, 82, nullptr), 2);
    RecN secure = AuthSetup(2, "Net Key~42");
    ASSERT_EQ(Set(60, secure.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(kAuthMode), 1u);
    EXPECT_EQ(Item(kAuthSecureMode), 1u);
    EXPECT_EQ(StoredNumber(u"qdmPrnFuncAuthenticationMode"), 1);
    EXPECT_EQ(StoredNumber(u"qdmPrnFuncAuthenticationSecureMode"), 1);
    EXPECT_EQ(JobControl(kAuthNetworkKey, 0x2000), "Net Key~42");
    RecN back(44, 0, 0xEE);
    ASSERT_EQ(ApiGetStatus(ctx_, 60, back.data(), 0), 44);
    EXPECT_EQ(back.get(4), 2u);
    for (size_t i = 8; i < 44; ++i) ASSERT_EQ(back.bytes[i], 0xEE) << i;
    Rec32 mode;
    ASSERT_EQ(Read(54, mode), 32);
    EXPECT_EQ(mode.get(4), 2u);
    // Mode 1 leaves the secure mode off, mode 0 both.
    for (DWORD m : {1u, 0u}) {
        RecN r = AuthSetup(m, "");
        ASSERT_EQ(Set(60, r.data()), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Item(kAuthMode), m == 1 ? 1u : 0u);
        EXPECT_EQ(Item(kAuthSecureMode), 0u);
        EXPECT_EQ(StoredNumber(u"qdmPrnFuncAuthenticationSecureMode"), 0);
        ASSERT_EQ(Read(54, mode), 32);
        EXPECT_EQ(mode.get(4), m);
    }
}

TEST_F(AuthenticationTest, SetupRefusals) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        DWORD mode;
        std::string key;
        LONG error;
    } cases[] = {
        {2, "key\x7f", API_ERROR_CHARACTERS}, {2, "key\x1f", API_ERROR_CHARACTERS},
        {2, std::string(33, 'k'), API_ERROR_REFUSED}, {3, "", API_ERROR_REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        RecN r = AuthSetup(c.mode, c.key);
        EXPECT_EQ(Refused(60, r.data()), c.error);
    }
    RecN fits = AuthSetup(2, std::string(32, 'k'));
    EXPECT_EQ(Set(60, fits.data()), 0) << ApiGetLastError(ctx_);
    // Without the advanced dialog only modes 0 and 1 are offered.
    DialogRecord* advanced = StgFindDialog(ctx_, 4019);
    ASSERT_NE(advanced, nullptr);
    advanced->id = 0;
    ASSERT_EQ(ApiQueryCapability(ctx_, 82, nullptr), 1);
    EXPECT_EQ(Refused(60, fits.data()), API_ERROR_REFUSED);
    advanced->id = 4019;
}

TEST_F(AuthenticationTest, SetupIsForAdministrators) {
    ASSERT_NE(Open(), nullptr);
    Profile().admin = false;
    RecN r = AuthSetup(1, "");
    EXPECT_EQ(Refused(60, r.data()), API_ERROR_ADMINISTRATOR);
    EXPECT_EQ(Item(kAuthMode), 0u);
}

// A printer-data write that fails puts both items back and refuses the set; after the
// second write failed the first one's value is written back too.
TEST_F(AuthenticationTest, FailedPrinterDataWriteRollsBack) {
    ASSERT_NE(Open(), nullptr);
    RecN one = AuthSetup(1, "");
    ASSERT_EQ(Set(60, one.data()), 0) << ApiGetLastError(ctx_);
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        RecN secure = AuthSetup(2, "key");
        plattest::FailCall("SetPrinterDataW", ERROR_DISK_FULL, failing, false);
        ApiSetLastError(ctx_, 0);
        EXPECT_EQ(Set(60, secure.data()), -1);
        plattest::ClearFailedCalls();
        EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
        EXPECT_EQ(Item(kAuthMode), 1u);
        EXPECT_EQ(Item(kAuthSecureMode), 0u);
        EXPECT_EQ(StoredNumber(u"qdmPrnFuncAuthenticationMode"), 1);
        EXPECT_EQ(StoredNumber(u"qdmPrnFuncAuthenticationSecureMode"), 0);
        EXPECT_EQ(Text(kAuthNetworkKey), "");
        EXPECT_EQ(JobControl(kAuthNetworkKey, 0x2000), "") << "no key handed over";
    }
}

// Every byte the system root holds, files and databases: what any store of the
// printer, the settings INI or the registry keeps.
std::string EveryStoredByte(const std::string& root) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

std::string Utf16Bytes(const std::string& ascii) {
    std::string wide;
    for (char c : ascii) wide += std::string{c, '\0'};
    return wide;
}

// The password and the network key live in their items and with job control: after the
// sets, the work items saved and the handle closed, no store holds them.
TEST_F(AuthenticationTest, SecretsAreNeverStored) {
    ASSERT_NE(Open(), nullptr);
    CapsAnswer password(91, PasswordLength12);
    const std::string kPassword = "Pw7QxZ", kKey = "Kx9WvJq";
    RecN secure = AuthSetup(2, kKey);
    ASSERT_EQ(Set(60, secure.data()), 0) << ApiGetLastError(ctx_);
    RecN user = User("alice", kPassword);
    ASSERT_EQ(Set(59, user.data()), 0) << ApiGetLastError(ctx_);
    ASSERT_EQ(Text(kAuthPassword), kPassword);
    {
        ApiCallPrinter printer(ctx_, true);
        StgSaveWorkItems(ctx_);
        PrsSaveAllItems(ctx_->printer, ctx_);
        ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, u"C:\\_vdlx\\saved.qst", 0, ctx_));
    }
    std::vector<BYTE> dm(STG_DEVMODE_SIZE);
    ASSERT_EQ(ApiGetDevmode(ctx_, API_DM_CURRENT, dm.data()), LONG(dm.size()));
    const std::string devmode(dm.begin(), dm.end());
    const std::string stored = EveryStoredByte(root_);
    for (const std::string& secret : {kPassword, kKey}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(stored.find(secret), std::string::npos);
        EXPECT_EQ(stored.find(Utf16Bytes(secret)), std::string::npos);
        EXPECT_EQ(devmode.find(secret), std::string::npos);
    }
    EXPECT_NE(stored.find("qdmPrnFuncAuthenticationMode"), std::string::npos)
        << "the search does reach the printer data";
}

// ---- Load share ----

// The load-share setting, with a rule that leaves the options of stored values 1 and 2
// open on this model.
constexpr char kLoadShare[] = R"(
*OpenUI *QDV_qdmLoadShare: PickOne
*QDV_qdmLoadShare QDMLOADSHARE_0: ""
*QDV_qdmLoadShare QDMLOADSHARE_1: ""
*QDV_qdmLoadShare QDMLOADSHARE_2: ""
*QDV_qdmLoadShare QDMLOADSHARE_17: ""
*DefaultQDV_qdmLoadShare: QDMLOADSHARE_0
*CloseUI
*Item 70: { QDMLOADSHARE_1 NULL NULL NULL QDMLOADSHARE_2 NULL NULL NULL }
*Exclusive: { QDV_qdmLoadShare NULL NULL Item70 NULL NULL NULL NULL }
)";

class LoadShareTest : public JobTest {
protected:
    std::vector<LONG> Codes(SettingsContext* ctx) {
        const LONG n = ApiQueryCapability(ctx, 93, nullptr);
        std::vector<LONG> codes(n > 0 ? size_t(n) : 0);
        if (n > 0) {
            EXPECT_EQ(ApiQueryCapability(ctx, 93, codes.data()), n);
        }
        return codes;
    }
};

TEST_F(LoadShareTest, CodesOfTheModelAreSetAndRead) {
    WriteJobModel({}, kLoadShare);
    ASSERT_NE(Open(), nullptr);
    // The node's own rule leaves the option of stored value 0 open too.
    EXPECT_EQ(Codes(ctx_), (std::vector<LONG>{0, 1, 2}));
    const struct {
        DWORD code;
        uint64_t stored;
    } cases[] = {{1, 1}, {2, 2}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Rec32 r(1);
        r.at(4, c.code);
        ASSERT_EQ(Set(61, r), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Item(227), c.stored);
        Rec32 back;
        back.at(4, 9);
        ASSERT_EQ(Read(61, back), 32);
        EXPECT_EQ(back.get(4), c.code);
    }
    // Code 3 stands for stored value 18, whose option has no rule: not usable.
    Rec32 three(1);
    three.at(4, 3);
    EXPECT_EQ(Refused(61, three), API_ERROR_REFUSED);
    // A stored value of no usable row leaves the read's field alone.
    PutItem(227, 17);
    Rec32 back;
    back.at(4, 9);
    ASSERT_EQ(Read(61, back), 32);
    EXPECT_EQ(back.get(4), 9u);
}

// Where both rows of a code are usable, item 227 can hold only one of their kinds: a set
// stores the first and its check accepts any usable row of the code.
TEST_F(LoadShareTest, ACodeWithBothRowsUsableIsSet) {
    const std::string rule = "*Item 70: { QDMLOADSHARE_1 NULL NULL NULL QDMLOADSHARE_2 NULL NULL NULL }";
    std::string model = kLoadShare;
    model.replace(model.find(rule), rule.size(),
                  "*Item 70: { QDMLOADSHARE_1 NULL NULL NULL QDMLOADSHARE_17 NULL NULL NULL }");
    WriteJobModel({}, model);
    ASSERT_NE(Open(), nullptr);
    LoadShareRow rows[API_LOAD_SHARE_ROWS];
    ASSERT_EQ(ApiGetLoadShareTable(ctx_, rows), API_LOAD_SHARE_ROWS);
    int usableOfCode1 = 0;
    for (const LoadShareRow& row : rows) usableOfCode1 += row.usable && row.code == 1;
    ASSERT_EQ(usableOfCode1, 2) << "rows (1,1) and (1,17)";
    Rec32 one(1);
    one.at(4, 1);
    ASSERT_EQ(Set(61, one), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(227), 1u);
    Rec32 back;
    back.at(4, 9);
    ASSERT_EQ(Read(61, back), 32);
    EXPECT_EQ(back.get(4), 1u);
}

// The marks are kept per compiled model: a handle of another model in the same process
// neither offers nor takes the codes the first model opened.
TEST_F(LoadShareTest, MarksBelongToTheirModel) {
    WriteJobModel({}, kLoadShare);
    std::string other = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
    other += std::string(apitest::kJobStatusSettings) + kLoadShare;
    const std::string rule = "*Item 70: { QDMLOADSHARE_1 NULL NULL NULL QDMLOADSHARE_2 NULL NULL NULL }";
    other.replace(other.find(rule), rule.size(), "*Item 70: { QDMLOADSHARE_17 NULL NULL NULL }");
    InstallModel(u"VDLX Other Printer", u"VDLXOTHR.VDM", other);
    ASSERT_NE(AddPrinterOf(u"L1", u"VDLX Other Printer"), nullptr);
    ASSERT_NE(Open(), nullptr);
    SettingsContext* demo = ctx_;
    SettingsContext* second = OpenInProcess("L1");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(demo->model, second->model);
    EXPECT_EQ(Codes(demo), (std::vector<LONG>{0, 1, 2}));
    EXPECT_EQ(Codes(second), (std::vector<LONG>{0, 1}));
    Rec32 two(1);
    two.at(4, 2);
    ctx_ = second;
    EXPECT_EQ(Refused(61, two), API_ERROR_REFUSED);
    Rec32 one(1);
    one.at(4, 1);
    ASSERT_EQ(Set(61, one), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(227), 17u) << "the other model's row of code 1";
    ctx_ = demo;
    ASSERT_EQ(Set(61, one), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(227), 1u);
    // A model without the setting's rule offers no code at all.
    ApiCloseContext(demo);
    handles_.erase(handles_.begin());
    WriteModel();
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(Codes(ctx_).empty());
    EXPECT_EQ(Refused(61, one), API_ERROR_REFUSED);
}

}  // namespace
