// The batch install: the user-code, id, authentication, folder and spool keys of a
// batch description, each applied and consumed; the settings file it names, its
// markers and the hand-over to the next context; the model's default package.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/ui/job_control_recorder.h"
#include "tests/ui/setup_files_fixture.h"
#include "ui/setup/inst_batch.h"
#include "ui/setup/inst_batch_keys.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/jc_session.h"

namespace {

using uitest::JobControlRecord;
using uitest::SetupFilesTest;

// Runs the batch set-up functions on the fixture's context and reads the result back from each
// place they write to: the system and settings INI files, printer data, the machine registry key,
// the items and the job-control recorder. A test writes a description, calls one step or a chain
// of steps, then compares the stores. For a whole install the order is InstApplyBatchDefaults,
// InstApplyBatchSettingsFile, InstApplyDefaultPackage, since each step depends on the keys and
// markers the one before it left. The last tests flush the context cache and open a new context,
// because that is where the values marked with "DrvInstSet" are handed over.
class BatchTest : public SetupFilesTest {
protected:
    // The base set-up has to come first, since the paths and the section name are read from its
    // ctx_. The section is the printer's name, so Describe writes where the functions under test
    // look. The recorder is registered under a library name in the driver folder so that what goes
    // to job control can be read back.
    void SetUp() override {
        SetupFilesTest::SetUp();
        systemIni_ = InstGetSystemIniPath(ctx_);
        ASSERT_FALSE(systemIni_.empty());
        MakeDirs(systemIni_.substr(0, systemIni_.rfind(u'\\')));
        section_ = CmnGetPrinterName(ctx_);
        JobControlRecord::Register(DriverFolder() + u"Jarlo64.DLL");
    }
    // The tests switch the authentication feature to 0 or 1 and write below the machine key. Both
    // are reset here, before the base teardown, so that the next test does not start with them.
    void TearDown() override {
        StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, -1);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv");
        SetupFilesTest::TearDown();
    }
    // The system "VDLX.ini" holding only the printer's section with these lines.
    void Describe(const std::string& lines) {
        // Callers pass bare key lines, each closed with a line end, because the section head is
        // added here. Anything an earlier step left in the section, such as a marker, is gone
        // after this call.
        WriteFile(systemIni_, "[" + testkit::Utf8(section_) + "]\r\n" + lines);
    }
    std::u16string System(const std::u16string& key) { return Ini(systemIni_, section_, key); }
    std::u16string Text(WORD id) {
        WCHAR text[300] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, id), text);
        return text;
    }
    uint64_t Item(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }
    void PutText(WORD id, const std::u16string& text) {
        ASSERT_NE(StgWriteItemText(ctx_, StgFindItem(ctx_, id), text.c_str()), nullptr);
    }
    // The printer-data value an item is handed over in (its alternate name).
    std::string HandedOver(WORD id) {
        // An unknown item or one without an alternate name gives an empty string, the same as a
        // value that is not in printer data. A test that expects emptiness therefore first checks
        // that the value was there.
        ItemDescriptor* item = StgFindItem(ctx_, id);
        return item && item->nameRef && item->nameRef->keyName ? Data(item->nameRef->keyName) : "";
    }
    std::u16string Hklm(const std::u16string& name, DWORD* bytes = nullptr) {
        WCHAR value[600] = {};
        // One WCHAR of the zeroed buffer is held back from the query: 1200 bytes less 2 leaves
        // 1198. A value stored without its terminator thus still ends in a zero when it is
        // returned as a string.
        DWORD size = sizeof value - sizeof(WCHAR), type = 0;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return u"<none>";
        LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return u"<none>";
        if (bytes) *bytes = size;
        return value;
    }
    std::u16string Vinsk(const std::u16string& key) {
        WCHAR path[CMN_PATH_CCH] = {};
        CmnBuildSettingsPath(path, CMN_PATH_CCH, u"Vinsk.ini", ctx_);
        return Ini(path, section_, key);
    }
    // The time is in whole seconds and -1 stands for a file that cannot be queried. Two writes
    // within one second look alike, which is why a test ages the file before it compares times.
    long WriteTime(const std::u16string& file) {
        struct stat st {};
        return stat(Host(file).c_str(), &st) == 0 ? long(st.st_mtime) : -1;
    }
    // The file's time set back, so that a rewrite shows.
    void AgeFile(const std::u16string& file) {
        std::string cmd = "touch -d '2020-01-01 00:00:00' '" + Host(file) + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    std::u16string systemIni_, section_;
};

// ---- User code ----

TEST_F(BatchTest, UserCodeKeySetsClearsOrLeavesTheUserCode) {
    // The rows cover no key, an empty one, eight digits, a letter among the digits and nine
    // digits. Only the empty and the eight-digit value count as a change; a refused value leaves
    // the old code and its use switch alone.
    struct {
        const char* line;       // the key's line, "" for none
        int mark;               // the code was set or cleared
        int fixed;              // private byte 1222
        const char16_t* code;   // item 203 afterwards
        uint64_t use;           // item 10002 afterwards
    } cases[] = {
        {"", 0, 0, u"OLD", 1},
        {"SetUserCode=\r\n", 1, 0, u"", 0},
        {"SetUserCode=12345678\r\n", 1, 1, u"12345678", 1},
        {"SetUserCode=12a4\r\n", 0, 0, u"OLD", 1},
        // Nine digits are too many: never cut to eight and applied.
        {"SetUserCode=123456789\r\n", 0, 0, u"OLD", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        PutText(QDV_qdmUserCode, u"OLD");
        PutText(QDV_qdmLogCode, u"OLD");
        StgSetItemValue(ctx_, QDV_qdmLogCodeUse, 1);
        StgSetItemValue(ctx_, QDV_qdmUserCodeFIX, 1);
        // The flag is turned on before each row, so the 0 expected in the first row and in the
        // refused rows shows that the call turns it off even where the code itself stays "OLD".
        // Only a code that was set leaves it on.
        DmSetFlag1222On(ctx_);
        Describe(std::string(c.line) + "Other=1\r\n");
        JobControlRecord::Get().Clear();
        // The record was emptied just before and the call runs inside a session of its own, so
        // what Sent finds afterwards comes from this row and not from an earlier one.
        JcBeginSession(ctx_);
        // The start value 7 is neither of the two results. The comparison with 0 or 1 thus proves
        // that the call writes the output in the unchanged rows too.
        DWORD changed = 7;
        // The result is 1 in all five rows, also without the key and with a refused value. Whether
        // something changed is told only by the output argument and the mark in the context's
        // state.
        EXPECT_EQ(InstApplyBatchUserCode(systemIni_.c_str(), section_.c_str(), &changed, ctx_), 1);
        JcEndSession(ctx_);
        EXPECT_EQ(changed, DWORD(c.mark));
        EXPECT_EQ(ctx_->state->batchUserCodeMark, DWORD(c.mark));
        EXPECT_EQ(DmGetFlag1222(ctx_), c.fixed);
        EXPECT_EQ(Text(QDV_qdmUserCode), c.code);
        EXPECT_EQ(Text(QDV_qdmLogCode), c.code);
        EXPECT_EQ(Item(QDV_qdmLogCodeUse), c.use);
        EXPECT_EQ(System(u"SetUserCode"), u"<none>");
        EXPECT_EQ(System(u"Other"), u"1");
        // A set or cleared code goes to job control and printer data.
        EXPECT_EQ(JobControlRecord::Get().Sent(1, testkit::Utf8(c.code)), c.mark == 1);
    }
    // Clearing also turns the fixed code off in the install values.
    Describe("SetUserCode=\r\n");
    StgSetItemValue(ctx_, QDV_qdmUserCodeFIX, 1);
    // The output argument is optional: a null pointer is passed here and the clearing still takes
    // place.
    InstApplyBatchUserCode(systemIni_.c_str(), section_.c_str(), nullptr, ctx_);
    EXPECT_EQ(Item(QDV_qdmUserCodeFIX), 0u);
    EXPECT_EQ(Vinsk(u"UserCode"), u"0");
    EXPECT_EQ(Vinsk(u"UserCodeFIX"), u"0");
}

// ---- User and owner ids ----

TEST_F(BatchTest, UserAndOwnerIdsAreTakenOnlyWhenValidAndAlwaysConsumed) {
    // The two ids follow different rules. The user id refuses an underscore, nine characters and
    // an empty value. The owner accepts spaces and punctuation and is limited by length: the text
    // of exactly 16 characters passes, the one of 17 is dropped whole and not shortened.
    struct {
        const char* lines;
        const char16_t* user;
        const char16_t* owner;
        bool handedOver;
    } cases[] = {
        {"SetUserID=ABC123\r\n", u"ABC123", u"OWN", true},
        {"SetUserID=ABC_1\r\n", u"USR", u"OWN", false},
        {"SetUserID=ABCDEFGH9\r\n", u"USR", u"OWN", false},
        {"SetUserID=\r\n", u"USR", u"OWN", false},
        {"SetOwnerID=12345678901234567\r\n", u"USR", u"OWN", false},
        {"SetOwnerID=Jo Doe-16 bytes!\r\n", u"USR", u"Jo Doe-16 bytes!", true},
    };
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        PutText(QDV_qdmUserID, u"USR");
        PutText(QDV_qdmOwnerName, u"OWN");
        Describe(c.lines);
        // The marker is removed explicitly, so a "1" found after the call was written by this
        // call.
        WritePrivateProfileStringW(section_.c_str(), u"DrvInstSet", nullptr, systemIni_.c_str());
        // The result says that one of the keys was present, not that it was valid: the refused
        // rows also return 1. Only a section without such a key, as after the loop, returns 0.
        EXPECT_EQ(InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_), 1);
        EXPECT_EQ(Text(QDV_qdmUserID), c.user);
        EXPECT_EQ(Text(QDV_qdmOwnerName), c.owner);
        EXPECT_EQ(System(u"SetUserID"), u"<none>");
        EXPECT_EQ(System(u"SetOwnerID"), u"<none>");
        // A change is marked for the next context to hand over.
        EXPECT_EQ(System(u"DrvInstSet"), c.handedOver ? u"1" : u"<none>");
    }
    Describe("Other=1\r\n");
    EXPECT_EQ(InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_), 0);
}

// A mask clears the read-only attribute of the system file to mark the hand-over.
TEST_F(BatchTest, AHandOverMarkIsWrittenIntoAReadOnlySystemFile) {
    Describe("SetUserID=ABC123\r\n");
    // The attribute is set after the description is written, because writing it needs the file
    // writable. The call then has to remove the attribute itself in order to consume the key and
    // add its marker.
    ASSERT_TRUE(SetFileAttributesW(systemIni_.c_str(), FILE_ATTRIBUTE_READONLY));
    InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_);
    EXPECT_FALSE(GetFileAttributesW(systemIni_.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(System(u"DrvInstSet"), u"1");
    // The value is in printer data as single-byte text with its terminator: six characters and a
    // zero make seven bytes. The length is given to the expected string because the zero would
    // otherwise end it.
    EXPECT_EQ(HandedOver(QDV_qdmUserID).substr(0, 7), std::string("ABC123\0", 7));
}

// ---- Authentication ----

TEST_F(BatchTest, AuthenticationModesFollowTheirKeys) {
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationSecureMode, 0);
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, 0);
    // The secure mode takes 0 or 1, so 2 is not applied and the item stays 0. The key still has an
    // effect by being there: the plain mode ends as 1 although its own key asks for 0. Both keys
    // are consumed.
    Describe("SetAuthenticationSecureMode=2\r\nSetAuthenticationMode=0\r\n");
    EXPECT_EQ(InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_), 1);
    EXPECT_EQ(Item(QDV_qdmPrnFuncAuthenticationSecureMode), 0u);
    EXPECT_EQ(Item(QDV_qdmPrnFuncAuthenticationMode), 1u);
    EXPECT_EQ(System(u"SetAuthenticationSecureMode"), u"<none>");
    EXPECT_EQ(System(u"SetAuthenticationMode"), u"<none>");

    // With no secure-mode key beside it, the plain mode follows its own value and goes back from 1
    // to 0. The record still notes the mode, since the key was handled.
    Describe("SetAuthenticationMode=0\r\n");
    InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_);
    EXPECT_EQ(Item(QDV_qdmPrnFuncAuthenticationMode), 0u);
    EXPECT_EQ(ctx_->state->batchAuthRecord, INST_AUTH_MODE);

    // Turning the secure mode on brings the plain mode with it: both items become 1 and both bits
    // are in the record, though the description has just the one key.
    Describe("SetAuthenticationSecureMode=1\r\n");
    InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_);
    EXPECT_EQ(Item(QDV_qdmPrnFuncAuthenticationSecureMode), 1u);
    EXPECT_EQ(Item(QDV_qdmPrnFuncAuthenticationMode), 1u);
    EXPECT_EQ(ctx_->state->batchAuthRecord, INST_AUTH_MODE | INST_AUTH_SECURE_MODE);

    // Without user authentication the keys are not batch keys and stay.
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    Describe("SetAuthenticationMode=1\r\n");
    // The result 0 and the key left at "1" belong together: a key that is not taken as a batch key
    // is neither applied nor consumed.
    EXPECT_EQ(InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_), 0);
    EXPECT_EQ(System(u"SetAuthenticationMode"), u"1");
}

TEST_F(BatchTest, NetworkKeyIsSetAndNeverLeftInTheFile) {
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationSecureMode, 0);
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, 0);
    // A network key needs both modes, so setting one turns them on and overrules the plain mode's
    // 0 in the same description. The record then holds both mode bits next to the one for the key.
    Describe("SetAuthenticationNetworkKey=Key123\r\nSetAuthenticationMode=0\r\n");
    JcBeginSession(ctx_);
    EXPECT_EQ(InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_), 1);
    JcEndSession(ctx_);
    EXPECT_EQ(Text(QDV_wdmAuthenticationNetworkKey), u"Key123");
    EXPECT_EQ(Item(QDV_qdmPrnFuncAuthenticationMode), 1u);
    EXPECT_EQ(Item(QDV_qdmPrnFuncAuthenticationSecureMode), 1u);
    EXPECT_EQ(ctx_->state->batchAuthRecord, INST_AUTH_MODE | INST_AUTH_SECURE_MODE | INST_AUTH_KEY_SET);
    EXPECT_TRUE(JobControlRecord::Get().Sent(11, "Key123"));
    EXPECT_EQ(System(u"SetAuthenticationNetworkKey"), u"<none>");
    EXPECT_EQ(System(u"SetAuthenticationMode"), u"<none>");
    // Reading the key through the profile functions shows only that the entry is gone. The raw
    // bytes are searched as well, so that the value cannot remain elsewhere in the file.
    std::string file = ReadFile(systemIni_);
    EXPECT_EQ(file.find("Key123"), std::string::npos);
    EXPECT_EQ(System(u"DrvInstSet"), u"1");

    // An empty key clears it and is sent empty; a key with other characters is refused.
    Describe("SetAuthenticationNetworkKey=\r\n");
    // The record is emptied so that the empty text found below was sent by this second call.
    JobControlRecord::Get().Clear();
    JcBeginSession(ctx_);
    InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_);
    JcEndSession(ctx_);
    EXPECT_EQ(Text(QDV_wdmAuthenticationNetworkKey), u"");
    EXPECT_TRUE(JobControlRecord::Get().Sent(11, ""));
    EXPECT_TRUE(ctx_->state->batchAuthRecord & INST_AUTH_KEY_CLEARED);
    PutText(QDV_wdmAuthenticationNetworkKey, u"Kept");
    // The hyphen makes the value invalid. The stored key stays, but the entry leaves the file all
    // the same, so a refused secret does not remain in the description.
    Describe("SetAuthenticationNetworkKey=Key-123\r\n");
    InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_);
    EXPECT_EQ(Text(QDV_wdmAuthenticationNetworkKey), u"Kept");
    EXPECT_EQ(System(u"SetAuthenticationNetworkKey"), u"<none>");
}

TEST_F(BatchTest, ClearedUserNameIsAnnouncedByItsEvent) {
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    PutText(QDV_wdmAuthenticationUserName, u"someone");
    Describe("SetAuthenticationUserName=\r\n");
    // Clearing the user name differs from clearing the network key: it raises event 9 and sends no
    // text for that number, whereas the network key is sent as an empty text. The name key also
    // turns the plain mode on.
    JcBeginSession(ctx_);
    InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_);
    JcEndSession(ctx_);
    EXPECT_EQ(Text(QDV_wdmAuthenticationUserName), u"");
    EXPECT_EQ(ctx_->state->batchAuthRecord, INST_AUTH_MODE | INST_AUTH_NAME_SET | INST_AUTH_NAME_CLEARED);
    const auto& events = JobControlRecord::Get().events;
    EXPECT_NE(std::find(events.begin(), events.end(), 9u), events.end());
    EXPECT_FALSE(JobControlRecord::Get().Sent(9, ""));
    EXPECT_EQ(Item(QDV_qdmPrnFuncAuthenticationMode), 1u);
}

// ---- Folders ----

TEST_F(BatchTest, CommonFolderGoesToTheRegistryOnlyWhenItExists) {
    MakeDirs(u"C:\\Shared");
    Describe("VDLXDirectory=%SYSTEMDRIVE%\\Shared\r\nOther=1\r\n");
    // The file's time is set back, then compared after the key was consumed. The entry is gone, so
    // the file did change, yet its time has to be the old one: the call puts it back after
    // rewriting.
    AgeFile(systemIni_);
    long before = WriteTime(systemIni_);
    EXPECT_EQ(InstApplySystemIniFolderSettings(printer_, section_.c_str()), 1);
    DWORD bytes = 0;
    EXPECT_EQ(Hklm(u"_VDLXDirectory", &bytes), u"C:\\Shared\\_vdlx");
    // The count includes the terminator: the expanded path with "\_vdlx" appended has 15
    // characters, which with the zero makes 16 WCHARs or 32 bytes.
    EXPECT_EQ(bytes, DWORD(sizeof(u"C:\\Shared\\_vdlx")));
    EXPECT_EQ(System(u"VDLXDirectory"), u"<none>");
    EXPECT_EQ(WriteTime(systemIni_), before);

    // The key is deleted so that the value of the first part cannot pass for a result of this one.
    // A folder that does not exist must store nothing, while its entry is still consumed.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv");
    Describe("VDLXDirectory=C:\\Missing\r\n");
    InstApplySystemIniFolderSettings(printer_, section_.c_str());
    EXPECT_EQ(Hklm(u"_VDLXDirectory"), u"<none>");
    EXPECT_EQ(System(u"VDLXDirectory"), u"<none>");

    // An empty entry is a request of its own: it is stored as an empty text, just the 2 bytes of
    // the terminator, and "\_vdlx" is not appended to it.
    Describe("VDLXDirectory=\r\n");
    InstApplySystemIniFolderSettings(printer_, section_.c_str());
    EXPECT_EQ(Hklm(u"_VDLXDirectory", &bytes), u"");
    EXPECT_EQ(bytes, 2u);
}

TEST_F(BatchTest, ClientFolderIsKeptOnlyForALocalPrinter) {
    Describe("VDLXDirectoryClient=\\\\srv\\s\r\n");
    InstApplyFolderSettings(printer_, section_.c_str(), systemIni_.c_str());
    DWORD type = 0;
    // The seven characters take 14 bytes, so this value is stored without a terminator, unlike the
    // spool folder below, whose eight characters take 18 bytes. The length is passed explicitly
    // because every second byte is zero.
    EXPECT_EQ(Data(u"_VDLXDirectoryClient", &type), std::string("\\\0\\\0s\0r\0v\0\\\0s\0", 14));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(System(u"VDLXDirectoryClient"), u"<none>");

    // A printer added with a server name is not local. The client folder is then left out of its
    // printer data, but the entry is removed from the description as for a local one.
    HANDLE served = AddPrinter(u"P9", u"\\\\server");
    Describe("VDLXDirectoryClient=\\\\srv\\s\r\n");
    InstApplyFolderSettings(served, section_.c_str(), systemIni_.c_str());
    EXPECT_EQ(Data(u"_VDLXDirectoryClient", nullptr, served), "");
    EXPECT_EQ(System(u"VDLXDirectoryClient"), u"<none>");
}

// "SpoolDirectoryAll=ON" sends the folder to the machine's registry key, and without it the folder
// goes to this printer's data; a row never fills both. An empty folder with "ON" is stored as an
// empty registry value, and a folder that does not exist is stored in neither place. Both entries
// are consumed in each row.
TEST_F(BatchTest, SpoolFolderGoesWhereSpoolDirectoryAllSays) {
    MakeDirs(u"C:\\Spool");
    struct {
        const char* lines;
        const char16_t* hklm;
        const char* printerData;
    } cases[] = {
        {"SpoolDirectory=C:\\Spool\r\nSpoolDirectoryAll=ON\r\n", u"C:\\Spool", ""},
        {"SpoolDirectory=C:\\Spool\r\n", u"<none>", "C\0:\0\\\0S\0p\0o\0o\0l\0\0\0"},
        {"SpoolDirectory=\r\nSpoolDirectoryAll=ON\r\n", u"", ""},
        {"SpoolDirectory=\r\n", u"<none>", ""},
        {"SpoolDirectory=C:\\Nowhere\r\nSpoolDirectoryAll=ON\r\n", u"<none>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // Both stores are emptied before each row, since a value from the row before would look
        // like a wrong destination.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv");
        DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"SpoolDirectory"));
        Describe(c.lines);
        EXPECT_EQ(InstApplySpoolFolder(systemIni_.c_str(), section_.c_str(), ctx_), 1);
        EXPECT_EQ(Hklm(u"SpoolDirectory"), c.hklm);
        // The expected bytes contain zeros, so a plain conversion would stop after the "C". The
        // length test only tells an empty row from a filled one: a filled row takes 18 bytes,
        // eight characters and a terminator of two bytes each.
        EXPECT_EQ(Data(u"SpoolDirectory"), std::string(c.printerData, std::char_traits<char>::length(c.printerData) ? 18 : 0));
        EXPECT_EQ(System(u"SpoolDirectory"), u"<none>");
        EXPECT_EQ(System(u"SpoolDirectoryAll"), u"<none>");
    }
}

// The batch path follows the dialog's rule: no folder reached through a link.
TEST_F(BatchTest, SpoolFolderReachedThroughALinkIsRefused) {
    MakeDirs(u"C:\\Real\\Spool");
    // The link is the parent, while "Spool" itself is an ordinary folder. The refusal therefore
    // shows that the folders on the way are examined and not only the last one.
    std::string link = Host(u"C:\\") + "/Linked";
    ASSERT_EQ(symlink(Host(u"C:\\Real").c_str(), link.c_str()), 0);
    EXPECT_TRUE(InstIsUsableSpoolFolder(u"C:\\Real\\Spool"));
    // An empty path counts as usable because it is how a description clears the folder.
    EXPECT_TRUE(InstIsUsableSpoolFolder(u""));
    EXPECT_FALSE(InstIsUsableSpoolFolder(u"C:\\Linked\\Spool"));
    EXPECT_FALSE(InstIsUsableSpoolFolder(u"C:\\Missing"));
    Describe("SpoolDirectory=C:\\Linked\\Spool\r\n");
    InstApplySpoolFolder(systemIni_.c_str(), section_.c_str(), ctx_);
    EXPECT_EQ(Data(u"SpoolDirectory"), "");
    EXPECT_EQ(System(u"SpoolDirectory"), u"<none>");
}


// ---- Batch install ----

// A settings file of the driver folder with its items under the language section.
class BatchFileTest : public BatchTest {
protected:
    // The language section is opened here, so the lines land in it until they open a section of
    // their own, as the "[disable]" lines of a later test do.
    void WriteSettingsFile(const std::u16string& name, const std::string& lines) {
        WriteFile(DriverFolder() + name, "[" + testkit::Utf8(language_) + "]\r\n" + lines);
    }
    std::string ItemLine(WORD id, const std::string& value) { return testkit::Utf8(Key(id)) + "=" + value + "\r\n"; }
};

// A named settings file that is missing still completes the description: its name is
// the record, and the default package that follows keeps that record.
TEST_F(BatchFileTest, MissingSettingsFileStillMarksTheBatchInstallDone) {
    Describe("DefaultQst=gone.qst\r\n");
    // A result of 1 means that the caller goes on to the settings file and the default package; it
    // is also returned when the description holds nothing. A result of 0 means that the
    // description is already complete.
    ASSERT_EQ(InstApplyBatchDefaults(ctx_), 1);
    // The result 0 says that no settings file was loaded, which is what lets the default package
    // follow. The completion marker is written nevertheless, to the system INI, the settings INI
    // and, as a four-byte binary 1, to printer data.
    EXPECT_EQ(InstApplyBatchSettingsFile(0, ctx_, 0), 0);
    EXPECT_EQ(System(u"BatchInstallDone"), u"1");
    EXPECT_EQ(System(u"DefaultQst"), u"<none>");
    EXPECT_NE(System(u"DefaultQstName").find(u"gone.qst"), std::u16string::npos);
    EXPECT_EQ(Ini(settingsIni_, section_, u"BatchInstallDone"), u"1");
    DWORD type = 0;
    EXPECT_EQ(Data(u"BatchInstallDone", &type), std::string("\1\0\0\0", 4));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(InstApplyDefaultPackage(0, 1, ctx_), 1);
    EXPECT_EQ(System(u"BatchInstallDone"), u"1");
    EXPECT_NE(System(u"DefaultQstName"), u"<none>");
}

// Without a settings file the earlier markers of the section go with the default package.
TEST_F(BatchFileTest, DefaultPackageDropsMarkersOfAnEarlierDescription) {
    Describe("BatchInstallDone=1\r\nDefaultQstName=old.qst\r\nOther=1\r\n");
    EXPECT_EQ(InstApplyBatchDefaults(ctx_), 1);
    EXPECT_EQ(InstApplyBatchSettingsFile(0, ctx_, 0), 0);
    // No settings file was named this time, so the markers in the section belong to an earlier
    // run. The default package removes just those two and leaves the unrelated key.
    EXPECT_EQ(InstApplyDefaultPackage(0, 1, ctx_), 1);
    EXPECT_EQ(System(u"BatchInstallDone"), u"<none>");
    EXPECT_EQ(System(u"DefaultQstName"), u"<none>");
    EXPECT_EQ(System(u"Other"), u"1");
}

// A description that sets ids but names no settings file is complete at once.
TEST_F(BatchFileTest, DescriptionWithoutSettingsFileEndsInTheDefaultPackage) {
    Describe("SetUserID=ABC123\r\n");
    EXPECT_EQ(InstApplyBatchDefaults(ctx_), 0);
    EXPECT_EQ(Text(QDV_qdmUserID), u"ABC123");
    EXPECT_EQ(System(u"BatchInstallDone"), u"1");
    EXPECT_EQ(Ini(settingsIni_, section_, u"BatchInstallDone"), u"1");
    EXPECT_EQ(InstApplyBatchDefaults(ctx_), 1);  // consumed: nothing left to describe
}

TEST_F(BatchFileTest, SettingsFileLoadsWithTheDescriptionsOwnIdsKept) {
    WriteSettingsFile(u"s.qst", ItemLine(QDV_qdmUserID, "FILEID") + ItemLine(QDV_qdmOwnerName, "FILEOWNER"));
    // One id is filled and the other is empty before the load. The filled one survives the file's
    // value, while the empty one takes it, and that new owner name is what goes to job control and
    // gets marked for the hand-over.
    PutText(QDV_qdmUserID, u"U1");
    PutText(QDV_qdmOwnerName, u"");
    Describe("DefaultQst=s.qst\r\n");
    JcBeginSession(ctx_);
    ASSERT_EQ(InstApplyBatchDefaults(ctx_), 1);
    EXPECT_EQ(InstApplyBatchSettingsFile(0, ctx_, 0), 1);
    JcEndSession(ctx_);
    EXPECT_EQ(Text(QDV_qdmUserID), u"U1");
    EXPECT_EQ(Text(QDV_qdmOwnerName), u"FILEOWNER");
    EXPECT_TRUE(JobControlRecord::Get().Sent(2, "FILEOWNER"));
    EXPECT_EQ(System(u"DrvInstSet"), u"1");
    EXPECT_EQ(System(u"DefaultQst"), u"<none>");
    // The two files keep different forms: the system INI records the name as the description gave
    // it, the settings INI the full path in the driver folder.
    EXPECT_EQ(System(u"DefaultQstName"), u"s.qst");
    EXPECT_EQ(Ini(settingsIni_, section_, u"DefaultQst"), DriverFolder() + u"s.qst");
    // The settings file counts as the batch install: no default package follows.
    EXPECT_EQ(InstApplyBatchSettingsFile(0, ctx_, 0), 0);
}

// A file that fails to load leaves the settings as they were.
TEST_F(BatchFileTest, SettingsFileThatFailsToLoadLeavesTheSettingsAsTheyWere) {
    // The items read, but the file's rules keep it from this driver.
    WriteSettingsFile(u"bad.qst", ItemLine(QDV_qdmOwnerName, "FILEOWNER") + "[disable]\r\n" +
                                      testkit::Utf8(CmnGetDriverName(ctx_)) + "=1\r\n");
    PutText(QDV_qdmOwnerName, u"");
    Describe("DefaultQst=bad.qst\r\n");
    ASSERT_EQ(InstApplyBatchDefaults(ctx_), 1);
    // The whole DEVMODE is copied as raw bytes before the load, so that a change to a setting the
    // test does not name would show too.
    std::string before(reinterpret_cast<const char*>(ctx_->buffer), StgGetDriverDevmodeSize());
    EXPECT_EQ(InstApplyBatchSettingsFile(0, ctx_, 0), 0);
    // The comparison is made inside EXPECT_TRUE so that a failure does not print the binary
    // buffers.
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(ctx_->buffer), StgGetDriverDevmodeSize()) == before);
    EXPECT_EQ(Text(QDV_qdmOwnerName), u"");
    EXPECT_EQ(System(u"BatchInstallDone"), u"1");
}

TEST_F(BatchFileTest, DefaultPackageLoadsOnlyAPackageMainFile) {
    // The extension decides, in either letter case. "abc.qst" exists with the same content as
    // "pkg.QSB" and is still not loaded, and "none.qsb" has the right extension but no file. The
    // call returns 1 in all three cases, so the marker is the only sign of a load.
    struct {
        const char* name;
        const char* done;  // settings INI "BatchInstallDone" afterwards
    } cases[] = {{"pkg.QSB", "1"}, {"abc.qst", "<none>"}, {"none.qsb", "<none>"}};
    WriteSettingsFile(u"pkg.QSB", "NumDeficonfiles=0\r\n");
    WriteSettingsFile(u"abc.qst", "NumDeficonfiles=0\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker is removed from both places before each row, otherwise the one set by the
        // first row would be read again in the next two.
        WritePrivateProfileStringW(section_.c_str(), u"BatchInstallDone", nullptr, settingsIni_.c_str());
        DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"BatchInstallDone"));
        PutIni(modelIni_, language_, u"DefaultQst", testkit::Utf16(c.name));
        EXPECT_EQ(InstApplyDefaultPackage(0, 1, ctx_), 1);
        EXPECT_EQ(testkit::Utf8(Ini(settingsIni_, section_, u"BatchInstallDone")), c.done);
        EXPECT_EQ(Data(u"BatchInstallDone") != "", std::string(c.done) == "1");
    }
    // A connection keeps the marker out of printer data.
    PutIni(modelIni_, language_, u"DefaultQst", u"pkg.QSB");
    // The last row above left both places without a marker, so the "1" in the settings INI comes
    // from this call, and the empty printer data shows that the second argument 2 keeps it out
    // there.
    EXPECT_EQ(InstApplyDefaultPackage(0, 2, ctx_), 1);
    EXPECT_EQ(Ini(settingsIni_, section_, u"BatchInstallDone"), u"1");
    EXPECT_EQ(Data(u"BatchInstallDone"), "");
}

TEST_F(BatchFileTest, FreeSizesOfTheFileBecomeThePrintersUnderItsOwnName) {
    // In the file the count stands in the language section and each size in a section named
    // "FreeSize", its index and the language code. Loading has to move them to sections under the
    // printer's name.
    WriteFile(DriverFolder() + u"s.qst", "[" + testkit::Utf8(language_) + "]\r\nFreeSizeCount=2\r\n[FreeSize0" +
                                           testkit::Utf8(language_) + "]\r\n" + ItemLine(QDV_wdmFreeSizeName, "Alpha") +
                                           "[FreeSize1" + testkit::Utf8(language_) + "]\r\n" +
                                           ItemLine(QDV_wdmFreeSizeName, "Beta"));
    EXPECT_EQ(InstLoadFreeSizes((DriverFolder() + u"s.qst").c_str(), language_.c_str(), ctx_), 1);
    // Source and target use different names, so the context's printer name is compared with the
    // one read at set-up: it must not be changed when the load returns.
    EXPECT_EQ(CmnGetPrinterName(ctx_), section_);
    EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(0), Key(QDV_wdmFreeSizeName)), u"Alpha");
    EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(1), Key(QDV_wdmFreeSizeName)), u"Beta");
}

// A package exported from one printer and named by the batch description of a second
// printer gives the second, at its set-up, the first one's settings and presets.
TEST_F(BatchFileTest, PackageOfOnePrinterSetsUpAnother) {
    plattest::Profile().admin = true;
    constexpr WORD kPaper = 8;
    // The value differs from the current one: 9 if the paper is 11, otherwise 11. Finding it on
    // the second printer thus shows that it travelled with the package.
    const uint64_t paper = Item(kPaper) == 11 ? 9 : 11;
    StgSetItemValue(ctx_, kPaper, paper);
    // One preset, listed in the first printer's settings INI.
    const std::u16string preset = settingsFolder_ + u"\\mine.qsr";
    ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, preset.c_str(), PRS_PRESET, ctx_));
    PutKeys(settingsIni_, section_, {{u"Count", u"1"}, {u"QualityCount", u"0"}, {u"PresetList0", preset},
                                     {u"PresetList0Name", u"Mine"}});
    const std::u16string chosen = u"C:\\u\\MySet.qst";
    MakeDirs(u"C:\\u");
    WCHAR main[CMN_PATH_CCH] = {};
    // The order matters: this call makes the folder and yields the main file's path, the save
    // fills that file, and the export then works from it.
    ASSERT_EQ(InstCreatePackageFolder(chosen.c_str(), main, ctx_), 1);
    ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, main, PRS_SAVE_LANGUAGE, ctx_));
    ASSERT_EQ(InstExportSettingsPackage(chosen.c_str(), main, ctx_), 1);
    // The package's preset files go where its main file names them ("%sysdir%").
    std::u16string folder = std::u16string(main).substr(0, std::u16string(main).rfind(u'\\'));
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileW((folder + u"\\*.qsd").c_str(), &fd);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // The first match is already in fd when the search opens, so the copy comes before the step to
    // the next file.
    do {
        ASSERT_TRUE(CopyFileW((folder + u"\\" + fd.cFileName).c_str(), (DriverFolder() + fd.cFileName).c_str(), FALSE));
    } while (FindNextFileW(find, &fd));
    FindClose(find);

    HANDLE second = AddPrinter(u"P2");
    ASSERT_NE(second, nullptr);
    // Describe writes under the first printer's name, so the section of the second printer is
    // written by hand.
    WriteFile(systemIni_, "[P2]\r\nDefaultQst=" + testkit::Utf8(main) + "\r\n");
    StgFlushContextCache(1);
    // The driver-default request of the new printer: the DEVMODE the spooler keeps.
    std::vector<BYTE> devmode(DmGetDevmodeSize() + 64, 0);
    ASSERT_TRUE(InstInitializePrinter(second, devmode.data(), 0));
    EXPECT_EQ(Ini(systemIni_, u"P2", u"DefaultQstName"), std::u16string(main));
    EXPECT_EQ(Ini(systemIni_, u"P2", u"DefaultQst"), u"<none>");
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmPaperSize, short(paper));

    SettingsContext* other = Open(0, STG_MODE_UI, second);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PrsGetPresetCount(other), 1);
    StgReleaseSettingsContext(other, STG_RELEASE_DESTROY);
}

// ---- The hand-over to the next context ----

// The batch install leaves the values for the next kind-0 context of the printer; it
// hands them over once, and the network key leaves printer data with it.
TEST_F(BatchFileTest, NextContextHandsTheValuesOverOnceAndDropsTheSecrets) {
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    Describe("SetAuthenticationNetworkKey=Key123\r\nOther=1\r\n");
    InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_);
    ASSERT_EQ(System(u"DrvInstSet"), u"1");
    ASSERT_NE(HandedOver(QDV_wdmAuthenticationNetworkKey), "");
    // Without the flush a cached context could be returned, and the hand-over happens only while a
    // new one is made.
    StgFlushContextCache(1);
    SettingsContext* next = Open(0, STG_MODE_UI);
    ASSERT_NE(next, nullptr);
    StgReleaseSettingsContext(next, STG_RELEASE_DESTROY);
    // The marker is set to "0" and not removed; that is what stops a later context from handing
    // the values over again.
    EXPECT_EQ(System(u"DrvInstSet"), u"0");
    EXPECT_EQ(HandedOver(QDV_wdmAuthenticationNetworkKey), "");
    // The language-code section is not where the marker lives.
    PutIni(systemIni_, language_, u"DrvInstSet", u"1");
    StgFlushContextCache(1);
    next = Open(0, STG_MODE_UI);
    ASSERT_NE(next, nullptr);
    StgReleaseSettingsContext(next, STG_RELEASE_DESTROY);
    EXPECT_EQ(Ini(systemIni_, language_, u"DrvInstSet"), u"1");
}

// The network key of a batch description is readable nowhere on the machine once it
// was handed over: not in the description, nor in the system database or its journal.
TEST_F(BatchFileTest, AHandedOverNetworkKeyLeavesNoCopyInAnyFile) {
    const std::string key = "Qx7Secret42Zk";
    const std::u16string wide = testkit::Utf16(key);
    // The search works on bytes, so the wide form is viewed as such: 13 characters give 26 bytes.
    const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(char16_t));
    // The files under the root that hold the key, as ANSI or UTF-16 text.
    auto holding = [&] {
        // The scan covers every regular file under the test's root. It is run once while the key
        // is still waiting and has to find it there, which proves that the empty result at the end
        // is not due to a scan that finds nothing.
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
            if (!entry.is_regular_file()) continue;
            std::string bytes = testkit::ReadHostFile(entry.path().string());
            if (bytes.find(key) != std::string::npos || bytes.find(utf16) != std::string::npos)
                files.push_back(entry.path().lexically_relative(root_).string());
        }
        return files;
    };
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    Describe("SetAuthenticationNetworkKey=" + key + "\r\nOther=1\r\n");
    InstApplyBatchUserIds(systemIni_.c_str(), section_.c_str(), ctx_);
    ASSERT_NE(HandedOver(QDV_wdmAuthenticationNetworkKey), "");
    // Waiting for the hand-over, the key is kept in printer data.
    EXPECT_FALSE(holding().empty());
    StgFlushContextCache(1);
    SettingsContext* next = Open(0, STG_MODE_UI);
    ASSERT_NE(next, nullptr);
    StgReleaseSettingsContext(next, STG_RELEASE_DESTROY);
    EXPECT_EQ(HandedOver(QDV_wdmAuthenticationNetworkKey), "");
    // Comparing the lists themselves makes a failure name the files that still hold the key.
    EXPECT_EQ(holding(), std::vector<std::string>{});
}

}  // namespace
