// The print method, the user ID and the job action switches through the status engine,
// in this process, with the job-control module of the driver folder.
#include <string>

#include "tests/settingsapi/status_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::Rec32;
using apitest::RecN;
using apitest::StatusTest;

// PrintMethodValue offsets.
constexpr DWORD kUser = 12, kJobPw4 = 21, kStoredPw4 = 26, kOwner = 31, kDocument = 48, kMerge = 65, kOverlay = 130,
                kJobPw8 = 390, kStoredPw8 = 399;
// Record size in bytes by version, so the version number is the index. Versions run from 1 to 3,
// and the leading 0 only fills the unused slot.
constexpr size_t kSize[] = {0, 392, 408, 484};

// The tests build a record, set it through function 10, 26, 29 or 30, then look at the context,
// job control and the settings INI separately. Each store is checked on its own because a value
// may reach one without the others.
class MethodStatusTest : public StatusTest {
protected:
    // The model's job passwords have length characters.
    void PasswordLength(int length) {
        // Call this before Open(), as the tests that need it do. Without it the model has
        // 8-character passwords, and with those function 10 refuses a version-1 record.
        WriteModel({{"*StringValue: 8 ASCII | Password", "*StringValue: " + std::to_string(length) + " ASCII | Password"}});
    }
    void SetUp() override {
        // The base fixture comes first, since job control is added to the environment it prepares.
        StatusTest::SetUp();
        UseJobControl();
    }
    // A print-method record of a version: method, field flags and texts.
    RecN Method(DWORD version, DWORD method, DWORD flags) {
        // The buffer is exactly as long as the version says, so version must be 1 to 3. The texts
        // are added by the caller and count only if their flag is set: 0x1 for the user ID, 0x2
        // and 0x80 for the short and long job password.
        RecN r(kSize[version], version);
        r.at(4, method).at(8, flags);
        return r;
    }
    // A text item handed to job control, and emptied in the context.
    void HandOver(WORD item, DWORD bit, const char* text) {
        // The printer object has to live across the job control call. The bits here are numbered
        // apart from the record's flags: the user ID is 0x8 in job control but 0x1 in a record.
        ApiCallPrinter printer(ctx_);
        PutText(item, text);
        ApiWriteJobControlValue(ctx_, bit);
        // With the context emptied, a text that turns up later can only have come from job
        // control.
        PutText(item, "");
    }
    // What job control holds for a bit, read into an emptied item.
    std::string JobControl(WORD item, DWORD bit) {
        ApiCallPrinter printer(ctx_);
        // Emptying first keeps a text left in the context from passing as job control's. The read
        // then fills the item, so this helper changes the context, and tests look at Text() before
        // they call it.
        PutText(item, "");
        ApiReadJobControlValues(ctx_, bit);
        return Text(item);
    }
};

TEST_F(MethodStatusTest, JobPasswordOfMethodOne) {
    PasswordLength(4);
    ASSERT_NE(Open(), nullptr);
    // Proves that the changed model line took effect, since the cases below depend on a length of
    // exactly 4.
    ASSERT_EQ(ApiQueryCapability(ctx_, 83, nullptr), 4);
    const struct {
        DWORD version, flags;
        const char* password;
        DWORD at;
        bool accepted;
    } cases[] = {
        {1, 0x3, "12a4", kJobPw4, false}, {1, 0x3, "123", kJobPw4, false},   {1, 0x3, "1234", kJobPw4, true},
        {2, 0x81, "12345", kJobPw8, false}, {2, 0x81, "4321", kJobPw8, true},
    };
    // A letter (12a4), a digit too few (123) and a digit too many (12345) are each refused. The
    // flags follow the field used: 0x3 is user ID plus short password, 0x81 is user ID plus long
    // password.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.password);
        RecN r = Method(c.version, 1, c.flags);
        r.text(kUser, "user1").text(c.at, c.password);
        if (!c.accepted) {
            EXPECT_EQ(Refused(10, r.data()), API_ERROR_REFUSED);
            continue;
        }
        ASSERT_EQ(Set(10, r.data()), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Item(QDV_qdmPrnMethod), 1u);
        EXPECT_EQ(Text(QDV_qdmJOBPassword), c.password);
        EXPECT_EQ(Text(QDV_qdmUserID), "user1");
        EXPECT_EQ(JobControl(QDV_qdmJOBPassword, 0x4), c.password);
        EXPECT_EQ(JobControl(QDV_qdmUserID, 0x8), "user1");
    }
}

// With both password fields flagged the 4-character one is checked, and it is the one
// stored: the unchecked 8-character field never reaches the settings.
TEST_F(MethodStatusTest, PasswordInBothFieldsStoresTheCheckedOne) {
    ASSERT_NE(Open(), nullptr);
    // 0x83 is 0x80 + 0x2 + 0x1, so both job password fields and the user ID are flagged. The long
    // field holds "ab", which could not pass as a password, so accepting the record shows that it
    // was not looked at.
    RecN r = Method(2, 1, 0x83);
    r.text(kUser, "user1").text(kJobPw4, "1234").text(kJobPw8, "ab");
    ASSERT_EQ(Set(10, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(QDV_qdmJOBPassword), "1234");
    // The same rule for the stored password, where 0x4 flags the short field and 0x100 the long
    // one.
    RecN stored = Method(2, 3, 0x104);
    stored.text(kStoredPw4, "4321").text(kStoredPw8, "x");
    ASSERT_EQ(Set(10, stored.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(QDV_qdmStoredPassword), "4321");
}

// The 8-character field is not part of a version-1 record: its flag counts as clear,
// and the password job control holds is taken.
TEST_F(MethodStatusTest, VersionOneRecordIgnoresTheLongPasswordFlag) {
    PasswordLength(4);
    ASSERT_NE(Open(), nullptr);
    // Job control must hold no password here, or the first set would find one to fall back on and
    // be accepted.
    HandOver(QDV_qdmJOBPassword, 0x4, "");
    RecN r = Method(1, 1, 0x81);
    r.text(kUser, "user1");
    EXPECT_EQ(Refused(10, r.data()), API_ERROR_REFUSED);
    HandOver(QDV_qdmJOBPassword, 0x4, "5678");
    // The record is the one just refused. Only job control's password has changed, which shows
    // where the missing value is taken from.
    ASSERT_EQ(Set(10, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(QDV_qdmJOBPassword), "5678");
}

TEST_F(MethodStatusTest, StoredPasswordOfMethodNine) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        const char* password;
        LONG error;  // 0: accepted
    } cases[] = {{"123", API_ERROR_REFUSED}, {"12a45", API_ERROR_CHARACTERS}, {nullptr, API_ERROR_REFUSED},
                 {"123456", 0},          {"", 0}};
    // A wrong length and a wrong character give different errors. Six digits pass although the
    // model's length is 8, so this method does not ask for the exact length, and an empty password
    // passes too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password ? c.password : "nine digits that fill the field");
        RecN r = Method(3, 9, 0x801);
        r.text(kUser, "user1");
        // The null row fills all 9 bytes of the field, offsets 399 to 407, leaving no room for a
        // terminator. The next field begins at 408, so the engine must stop at the field's end and
        // refuse.
        if (c.password)
            r.text(kStoredPw8, c.password);
        else
            r.full(kStoredPw8, 9, '1');
        if (c.error) {
            EXPECT_EQ(Refused(10, r.data()), c.error);
            continue;
        }
        ASSERT_EQ(Set(10, r.data()), 0) << ApiGetLastError(ctx_);
        // Only accepted rows get this far, so the password is never null here.
        EXPECT_EQ(Text(QDV_qdmStoredPassword), c.password);
    }
}

TEST_F(MethodStatusTest, JobIdentityMethodsAnswerErrorElevenForCharacters) {
    ASSERT_NE(Open(), nullptr);
    RecN badUser = Method(2, 8, 0x1);
    badUser.text(kUser, "us er");
    EXPECT_EQ(Refused(10, badUser.data()), API_ERROR_CHARACTERS);
    // The user ID is flagged but no text is put in. A missing ID gets the general refusal, unlike
    // the ID with a space above, which gets the character error.
    RecN noUser = Method(2, 8, 0x1);
    EXPECT_EQ(Refused(10, noUser.data()), API_ERROR_REFUSED);
    RecN quote = Method(3, 10, 0x1001);
    quote.text(kUser, "u1").text(kDocument, "a\"b");
    EXPECT_EQ(Refused(10, quote.data()), API_ERROR_CHARACTERS);
    // Without a user ID in the record, the one job control holds is needed.
    HandOver(QDV_qdmUserID, 0x8, "");
    // Flag 0x1 is clear, so the record offers no user ID and the set has to look in job control.
    RecN fromJobControl = Method(3, 8, 0x200);
    fromJobControl.text(kDocument, "report");
    EXPECT_EQ(Refused(10, fromJobControl.data()), API_ERROR_REFUSED);
    HandOver(QDV_qdmUserID, 0x8, "held");
    ASSERT_EQ(Set(10, fromJobControl.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(206), "report");
    // The ID found in job control is also copied into the context, which HandOver had left empty.
    EXPECT_EQ(Text(QDV_qdmUserID), "held");
}

TEST_F(MethodStatusTest, MethodsTheHandlersDoNotKnowAreRefused) {
    ASSERT_NE(Open(), nullptr);
    // Method 4 is an option of this model, 6 is not.
    for (DWORD method : {4u, 6u, 11u}) {
        SCOPED_TRACE(method);
        RecN r = Method(1, method, 0);
        EXPECT_EQ(Refused(10, r.data()), API_ERROR_REFUSED);
    }
    // Passwords of 8 characters have no room in a version-1 record.
    ASSERT_EQ(ApiQueryCapability(ctx_, 83, nullptr), 8);
    // Method 0 without flags is accepted in version 3 just below, so this refusal comes from the
    // version alone.
    RecN v1 = Method(1, 0, 0);
    EXPECT_EQ(Refused(10, v1.data()), API_ERROR_REFUSED);
    RecN v3 = Method(3, 0, 0);
    EXPECT_EQ(Set(10, v3.data()), 0) << ApiGetLastError(ctx_);
    // Version 3 needs level 14.
    ApiSetActiveLevel(13);
    EXPECT_EQ(Refused(10, v3.data()), API_ERROR_REFUSED);
}

TEST_F(MethodStatusTest, OverlayMethodNeedsTheWatermarkOffAndAFileThatCanBeMade) {
    ASSERT_NE(Open(), nullptr);
    // The folder must exist, because the set tries out the path by making the file there.
    MakeDirs(u"C:\\ovl");
    RecN r = Method(2, 7, 0x40);
    r.text(kOverlay, "C:\\ovl\\form.qpo");
    // Item 60 is the watermark switch. The same record is refused while it is on and accepted once
    // it is off.
    PutItem(60, 1);
    EXPECT_EQ(Refused(10, r.data()), API_ERROR_REFUSED);
    PutItem(60, 0);
    ASSERT_EQ(Set(10, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(953), "C:\\ovl\\form.qpo");
    EXPECT_EQ(GetFileAttributesW(u"C:\\ovl\\form.qpo"), INVALID_FILE_ATTRIBUTES) << "the file made for the question is gone";
    EXPECT_EQ(Ini(CmnGetSettingsIniPath(ctx_), u"P1", u"OverlayDataPath"), u"C:\\ovl\\form.qpo");
    // The folder exists and the watermark is still off, so only the extension can be the cause of
    // this refusal.
    RecN notPreset = Method(2, 7, 0x40);
    notPreset.text(kOverlay, "C:\\ovl\\form.txt");
    EXPECT_EQ(Refused(10, notPreset.data()), API_ERROR_REFUSED);
}

TEST_F(MethodStatusTest, MergeAndOwnerNamesMayNotHoldPathCharacters) {
    ASSERT_NE(Open(), nullptr);
    RecN merge = Method(2, 5, 0x20);
    merge.text(kMerge, "dir\\file");
    EXPECT_EQ(Refused(10, merge.data()), API_ERROR_REFUSED);
    merge.text(kMerge, "file.dat");
    ASSERT_EQ(Set(10, merge.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Text(205), "file.dat");
    // 0x18 is 0x8 for the owner plus 0x10 for the document. Quotes in the owner's name bring the
    // general refusal here, while a quote in the document name of method 10 brings the character
    // error.
    RecN owner = Method(2, 3, 0x18);
    owner.text(kOwner, "A \"B\"").text(kDocument, "doc");
    EXPECT_EQ(Refused(10, owner.data()), API_ERROR_REFUSED);
    owner.text(kOwner, "Owner");
    ASSERT_EQ(Set(10, owner.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(JobControl(204, 0x2), "Owner");
    EXPECT_EQ(JobControl(206, 0x10), "doc");
}

// A version-1 read writes its 392 bytes and nothing beyond them.
TEST_F(MethodStatusTest, ReadsFillTheirVersionAndNoMore) {
    PasswordLength(4);
    ASSERT_NE(Open(), nullptr);
    // A null buffer asks for the size only. Version 0 stands for the newest version the active
    // level allows, here 3.
    EXPECT_EQ(ApiGetStatus(ctx_, 10, nullptr, 0), 484);
    EXPECT_EQ(ApiGetStatus(ctx_, 10, nullptr, 1), 392);
    EXPECT_EQ(ApiGetStatus(ctx_, 10, nullptr, 2), 408);
    // These texts are left in job control only, so the reads below have to fetch them from there.
    // The merge name is different and is put straight into the context.
    HandOver(QDV_qdmUserID, 0x8, "user1");
    HandOver(QDV_qdmJOBPassword, 0x4, "1234");
    HandOver(QDV_qdmStoredPassword, 0x80, "87654321");
    HandOver(204, 0x2, "Owner");
    HandOver(206, 0x10, "Document");
    PutText(205, "merge.dat");
    // Eight bytes more than the record needs, filled with 0xEE, so that a write past offset 391
    // shows up in the loop below.
    RecN v1(400, 0, 0xEE);
    ASSERT_EQ(ApiGetStatus(ctx_, 10, v1.data(), 1), 392);
    EXPECT_EQ(v1.get(0), 1u);
    // 0x7F is the seven flags 0x1 to 0x40 together. They say which fields the version has, not
    // which are filled: 0x4 is set although the short stored password comes back empty.
    EXPECT_EQ(v1.get(8), 0x7Fu);
    EXPECT_EQ(v1.str(kUser), "user1");
    EXPECT_EQ(v1.str(kJobPw4), "1234");
    EXPECT_EQ(v1.str(kStoredPw4), "") << "a stored password of 8 characters has no 4-character field";
    EXPECT_EQ(v1.str(kOwner), "Owner");
    EXPECT_EQ(v1.str(kDocument), "Document");
    EXPECT_EQ(v1.str(kMerge), "merge.dat");
    for (size_t i = 392; i < 400; ++i) EXPECT_EQ(v1.bytes[i], 0xEE) << i;
    RecN v3(490, 0, 0xEE);
    ASSERT_EQ(ApiGetStatus(ctx_, 10, v3.data(), 0), 484);
    EXPECT_EQ(v3.get(0), 3u);
    // 0x7FF9 is 0x7FFF without 0x2 and 0x4, the flags of the two short password fields. Version 3
    // reports passwords in the long fields only, even the 4-character "1234".
    EXPECT_EQ(v3.get(8), 0x7FF9u);
    EXPECT_EQ(v3.str(kJobPw4), "");
    EXPECT_EQ(v3.str(kJobPw8), "1234");
    EXPECT_EQ(v3.str(kStoredPw8), "87654321");
    // Version 3 repeats the document name and the stored password in fields of its own behind byte
    // 408, where version 2 ends. All the copies are filled from the same job control values.
    for (DWORD at : {408u, 425u, 451u}) EXPECT_EQ(v3.str(at), "Document") << at;
    for (DWORD at : {442u, 468u}) EXPECT_EQ(v3.str(at), "87654321") << at;
    EXPECT_EQ(v3.get(480), DWORD(Item(607)));
    for (size_t i = 484; i < 490; ++i) EXPECT_EQ(v3.bytes[i], 0xEE) << i;
    // Version 3 needs level 14, version 2 level 10.
    ApiSetActiveLevel(13);
    EXPECT_EQ(ApiGetStatus(ctx_, 10, v3.data(), 3), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION);
}

TEST_F(MethodStatusTest, VersionOneCannotBeReadWithLongPasswords) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(ApiQueryCapability(ctx_, 83, nullptr), 8);
    RecN v1(392, 0);
    EXPECT_EQ(ApiGetStatus(ctx_, 10, v1.data(), 1), -1);
    // A get names the version as the cause, whereas a set with the same mismatch answers
    // API_ERROR_REFUSED.
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION);
}

// The method is read from the settings INI, where a committed set leaves it and a
// refused one does not.
TEST_F(MethodStatusTest, ReadMethodFollowsTheSettingsIni) {
    ASSERT_NE(Open(), nullptr);
    RecN two = Method(3, 2, 0x1);
    two.text(kUser, "user1");
    ASSERT_EQ(Set(10, two.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Ini(CmnGetSettingsIniPath(ctx_), u"P1", u"PrnMethod"), u"2");
    RecN refused = Method(3, 3, 0x4);
    // The letter gets the record refused. Had its method reached the INI all the same, the read
    // below would give 3 instead of 2.
    refused.text(kStoredPw4, "12x4");
    EXPECT_EQ(Refused(10, refused.data()), API_ERROR_REFUSED);
    RecN back(484, 0);
    ASSERT_EQ(ApiGetStatus(ctx_, 10, back.data(), 0), 484);
    EXPECT_EQ(back.get(4), 2u);
}

TEST_F(MethodStatusTest, UserIdAloneIsNeededByMethodsOneAndTwo) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        DWORD method;
        const char* user;
        bool accepted;
    } cases[] = {{0, "", true}, {1, "", false}, {2, "", false}, {2, "abc1", true}, {0, "a-b", false}};
    // An empty ID is fine for method 0 but not for 1 or 2. The characters are checked whatever the
    // method, so "a-b" is refused even where no ID is needed.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " '" << c.user << "'");
        // The method is read again from the settings INI by every set.
        SetIni(CmnGetSettingsIniPath(ctx_), u"P1", u"PrnMethod", std::u16string(1, char16_t(u'0' + c.method)));
        RecN r(392, 1);
        r.text(kUser, c.user);
        if (!c.accepted) {
            EXPECT_EQ(Refused(26, r.data()), API_ERROR_REFUSED);
            continue;
        }
        ASSERT_EQ(Set(26, r.data()), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Text(QDV_qdmUserID), c.user);
        EXPECT_EQ(JobControl(QDV_qdmUserID, 0x8), c.user);
    }
    // Function 26 uses the 392-byte layout, and the bytes from 392 on are there to catch a write
    // beyond it.
    RecN back(400, 0, 0xEE);
    HandOver(QDV_qdmUserID, 0x8, "abc1");
    EXPECT_EQ(ApiGetStatus(ctx_, 26, nullptr, 0), 392);
    ASSERT_EQ(ApiGetStatus(ctx_, 26, back.data(), 0), 392);
    EXPECT_EQ(back.get(8), 1u);
    EXPECT_EQ(back.str(kUser), "abc1");
    EXPECT_EQ(back.bytes[392], 0xEE);
    HandOver(QDV_qdmUserID, 0x8, "");
    ASSERT_EQ(ApiGetStatus(ctx_, 26, back.data(), 0), 392);
    // Here the flag follows the content: it is 1 while job control holds an ID and 0 once that is
    // empty.
    EXPECT_EQ(back.get(8), 0u);
    EXPECT_EQ(back.str(kUser), "");
}

TEST_F(MethodStatusTest, ActionSwitchesWriteTheWholeWord) {
    ASSERT_NE(Open(), nullptr);
    // The 16-bit word that holds every action bit, as the context has it.
    auto word = [this] {
        // Item(212) gives just the one bit, so the word is read from its address, low byte first.
        // Bytes 5 and 1, for example, give 5 + 256 = 261.
        const BYTE* at = StgItemAddress(ctx_, StgFindItem(ctx_, 212));
        const std::string digits = std::to_string(at[0] | at[1] << 8);
        return std::u16string(digits.begin(), digits.end());
    };
    Rec32 proof(1);
    proof.at(4, 1);
    ASSERT_EQ(Set(30, proof), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(212), 1u);
    // If this were the only bit on, writing the bit alone and writing the whole word would leave
    // the same INI text, and the next check would prove nothing.
    ASSERT_NE(word(), u"2") << "another bit of the word is on";
    EXPECT_EQ(Ini(CmnGetSettingsIniPath(ctx_), u"P1", u"qdmAction"), word());
    Rec32 back;
    ASSERT_EQ(Read(30, back), 32);
    EXPECT_EQ(back.get(4), 1u);
    Rec32 two(1);
    two.at(4, 2);
    EXPECT_EQ(Refused(30, two), API_ERROR_REFUSED);
    // Merging needs the job binder.
    Rec32 merge(1);
    merge.at(4, 1);
    // Refused while no install count is in the registry. The same record is accepted further down,
    // after nothing but the registry has changed, so the count is looked up at the set and not
    // just when the context is opened.
    EXPECT_EQ(Refused(29, merge), API_ERROR_REFUSED);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\ZavudoziRoz\\RuvAvorud", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              LONG(ERROR_SUCCESS));
    const DWORD count = 1;
    ASSERT_EQ(RegSetValueExW(key, u"INSTALL_COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4),
              LONG(ERROR_SUCCESS));
    RegCloseKey(key);
    ASSERT_EQ(Set(29, merge), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(215), 1u);
    // word() reads the context afresh, so the expected text now includes the merge bit as well as
    // those set before.
    EXPECT_EQ(Ini(CmnGetSettingsIniPath(ctx_), u"P1", u"qdmAction"), word());
}

}  // namespace
