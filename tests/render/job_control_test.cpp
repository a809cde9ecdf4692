// The job-control bridge at document start: the order of its calls into the
// job-control module (a recording module of the test's own), what it does when a
// step fails, the secure transform of the authentication password, and a whole
// run against the module's stand-in.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "render/gr_job_control.h"
#include "render/gr_settings.h"
#include "tests/render/item_text.h"
#include "tests/render/pdev_fixture.h"

namespace {

using rtest::ItemText;

// Copies each UTF-16 unit into one char, which is right for ASCII text only. The names used in
// these tests keep to that.
std::string Utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// ---- A job-control module that records what it is asked ----

struct Recorder {
    // One entry for each logged call, in order. Tests compare the whole list, so a change of the
    // log texts breaks them.
    std::vector<std::string> calls;
    std::map<DWORD, std::u16string> values;  // code -> text
    std::map<DWORD, DWORD> answers;          // code -> result of every query
    std::map<DWORD, DWORD> neededClaims;     // code -> bytes the size query claims
    DWORD versionAnswer = 0;                 // result of JCGetInterface(517)
    DWORD secureAnswer = 0;                  // result of JCGetInterface(642)
    DWORD openAnswer = 0;
    std::string transformExtra;  // appended to every transform's output
    std::vector<std::u16string> credentials;
};
// The module's entry points are plain functions without a context argument, so they reach the
// running test's recorder through this pointer. It has to be set before any of them is called.
Recorder* g_rec = nullptr;

void Log(const std::string& s) { g_rec->calls.push_back(s); }

DWORD WINAPI RecOpen(LPCWSTR printer, HANDLE* session) {
    Log("open:" + Utf8(printer));
    // A refusal is logged first and leaves the session unset, so the caller has nothing to close.
    if (g_rec->openAnswer) return g_rec->openAnswer;
    *session = reinterpret_cast<HANDLE>(0x5e55);
    return 0;
}
DWORD WINAPI RecClose(HANDLE) {
    Log("close");
    return 0;
}
DWORD WINAPI RecGet(HANDLE, DWORD code, DWORD kind, void* buffer, DWORD size, DWORD* needed) {
    // A call without a buffer asks for the size and is logged as "size:1"; a read is logged with
    // the buffer's size, as in "get:1/18".
    Log((buffer ? "get:" : "size:") + std::to_string(code) + (buffer ? "/" + std::to_string(size) : ""));
    if (kind != JC_KIND_TEXT) return ERROR_INVALID_DATATYPE;
    // An answer of the test's choice still claims a size: the answer alone tells.
    if (auto a = g_rec->answers.find(code); a != g_rec->answers.end()) {
        *needed = 18;
        return a->second;
    }
    auto v = g_rec->values.find(code);
    // A code without a value returns before *needed is written, so the caller may not rely on the
    // size after this answer.
    if (v == g_rec->values.end()) return JC_E_NO_VALUE;
    // Two bytes for each character and for the terminator: "UC1" takes 8.
    const DWORD bytes = DWORD((v->second.size() + 1) * 2);
    auto claim = g_rec->neededClaims.find(code);
    *needed = claim != g_rec->neededClaims.end() ? claim->second : bytes;
    if (!buffer || size < *needed) return JC_E_MORE_DATA;
    // The rest of the buffer is cleared, so a buffer larger than the text holds zeros after it.
    // The copy is limited to the buffer because a claimed size may be smaller than the real text.
    std::memset(buffer, 0, size);
    std::memcpy(buffer, v->second.c_str(), bytes < size ? bytes : size);
    return 0;
}
// The next four functions fill their places in the table and report success without logging, so a
// call to one of them would not show in the recorded list.
DWORD WINAPI RecSet(HANDLE, DWORD, DWORD, const void*, DWORD) { return 0; }
DWORD WINAPI RecEvent(HANDLE, DWORD) { return 0; }
DWORD WINAPI RecLanguage(HANDLE, DWORD, const JcLanguageRecord*) { return 0; }
DWORD WINAPI RecSetMode(HANDLE, DWORD, DWORD) { return 0; }
DWORD WINAPI RecGetValue(HANDLE, DWORD, DWORD, DWORD, void*, DWORD, DWORD*) { return ERROR_NOT_SUPPORTED; }
DWORD WINAPI RecFlags(HANDLE, DWORD code, DWORD* flags) {
    Log("flags:" + std::to_string(code));
    *flags = g_rec->values.count(code) ? JC_FLAG_HAS_VALUE : 0;
    return 0;
}
// The entries are matched to the structure by position, so their order has to follow the members
// of JcInterface.
JcInterface g_table = {RecOpen, RecClose, RecGet, RecSet, RecEvent, RecLanguage, RecSetMode, RecGetValue, RecFlags};

// The mode is hidden in the handle's value, which lets SecTransform name the mode it was opened
// with without keeping any state.
DWORD WINAPI SecOpen(DWORD mode, HANDLE* handle) {
    Log("secure.open:" + std::to_string(mode));
    *handle = reinterpret_cast<HANDLE>(uintptr_t(0x5ec0 + mode));
    return 0;
}
DWORD WINAPI SecClose(HANDLE) {
    Log("secure.close");
    return 0;
}
DWORD WINAPI SecSetParameter(HANDLE, DWORD id, const void* data, DWORD size) {
    Log("secure.parameter:" + std::to_string(id) + "/" + std::to_string(size));
    LPCWSTR texts[2];
    // Only a block the size of two pointers, 16 bytes in a 64-bit build, is read as user name and
    // network key. The texts are copied at once because the pointers belong to the caller.
    if (size == sizeof texts) {
        std::memcpy(texts, data, sizeof texts);
        g_rec->credentials = {texts[0], texts[1]};
    }
    return 0;
}
// The output is the mode in brackets followed by the input and the extra text.
DWORD WINAPI SecTransform(HANDLE handle, const void* input, DWORD length, void* output, DWORD size, DWORD* produced) {
    std::string out = "[" + std::to_string(reinterpret_cast<uintptr_t>(handle) - 0x5ec0) + "]" +
                      std::string(static_cast<const char*>(input), length) + g_rec->transformExtra;
    *produced = DWORD(out.size());
    // The size query returns before logging, so each transform appears once in the list even
    // though it takes two calls.
    if (!output) return 0;
    Log("secure.transform:" + out);
    if (size < out.size()) return JC_E_MORE_DATA;
    std::memcpy(output, out.data(), out.size());
    return 0;
}
JcSecureInterface g_secure = {SecOpen, SecClose, SecSetParameter, SecTransform};

DWORD WINAPI RecGetInterface(DWORD version, void** table, ULONG_PTR) {
    Log("interface:" + std::to_string(version));
    // One entry point hands out both tables, chosen by version. Each can be refused by itself
    // through its own answer in the recorder.
    if (version == JC_VERSION_SECURE) {
        if (g_rec->secureAnswer) return g_rec->secureAnswer;
        *table = &g_secure;
        return 0;
    }
    if (g_rec->versionAnswer) return g_rec->versionAnswer;
    *table = &g_table;
    return 0;
}
void WINAPI RecDispose(void* table, ULONG_PTR, ULONG_PTR) {
    // The table's address tells which interface is given back, so the tests can check both
    // releases and their order.
    Log(table == &g_secure ? "dispose.secure" : "dispose");
}

// Enables a device for each test and keeps its settings context and a recorder. Only tests that
// call UseRecorder() have the recording module in place; the last test uses a real library
// instead.
class JobControlTest : public rtest::PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        e_ = Enable();
        ASSERT_NE(e_.pdev, nullptr);
        ctx_ = e_.pdev->settings;
    }
    void TearDown() override {
        StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, -1);
        // The recorder is a member of the fixture, so the pointer would dangle once the test
        // object is gone.
        g_rec = nullptr;
        PdevTest::TearDown();
    }
    std::u16string ModulePath() const { return DriverFolder() + u"Jarlo64.DLL"; }
    void UseRecorder() {
        plattest::RegisterModule(ModulePath(), {{"JCGetInterface", RecGetInterface}, {"JCDisposeInterface", RecDispose}});
        g_rec = &rec_;
    }
    // GetModuleHandleW adds no reference, so asking does not itself keep the module loaded.
    bool ModuleLoaded() const { return GetModuleHandleW(ModulePath().c_str()) != nullptr; }
    void SetDword(const std::u16string& value, DWORD data) {
        // SetPrinterDataW takes a writable name, hence the copy.
        std::u16string name = value;
        ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&data), sizeof data),
                  DWORD(ERROR_SUCCESS));
    }
    // The job-control items as they stand.
    std::vector<std::u16string> JobItems() {
        std::vector<std::u16string> out;
        // The ids stand in the order of the codes that fill them: 1, 2, 3, 4, 5, 8, 9, 10 and 11.
        // The expected lists in the tests depend on this order.
        for (WORD id : {203, 204, 207, 202, 206, 208, 1112, 1113, 1114}) out.push_back(ItemText(ctx_, id));
        return out;
    }
    void SetAllValues() {
        // Codes 6 and 7 have values as well, although document start does not ask for them. Should
        // it begin to, the recorded calls would differ.
        rec_.values = {{1, u"UC1"}, {2, u"Owner"}, {3, u"JobPw"}, {4, u"Uid"}, {5, u"Doc.txt"}, {6, u"555"},
                       {7, u"3"},   {8, u"Stored"}, {9, u"AuthUser"}, {10, u"AuthPw"}, {11, u"NetKey"}};
    }

    Enabled e_;
    SettingsContext* ctx_ = nullptr;
    Recorder rec_;
};

TEST_F(JobControlTest, DocumentStartAsksTheCodesInTableOrderAndUnloadsTheModule) {
    UseRecorder();
    SetAllValues();
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    // The item starts at 0 so that the 1 expected at the end can only come from this run.
    StgSetItemValue(ctx_, 561, 0);
    ASSERT_EQ(GrRefreshJobSettings(ctx_, e_.pdev->devmode, kGrMergeAtStartDoc, printer_, 1), 1);
    std::vector<std::string> expected = {"interface:517", "open:Demo"};
    // The sizes are the room an item gives: 18 bytes hold 8 characters and a terminator, 34 hold
    // 16. They are the sizes of the reads even though the texts are shorter.
    const std::pair<DWORD, DWORD> asked[] = {{1, 18}, {2, 34}, {3, 18}, {4, 18}, {5, 34}, {8, 18}};
    for (const auto& [code, bytes] : asked) {
        expected.push_back("size:" + std::to_string(code));
        expected.push_back("get:" + std::to_string(code) + "/" + std::to_string(bytes));
    }
    // The session has to be closed before its interface is given back, and the module may be
    // unloaded only after both.
    expected.push_back("close");
    expected.push_back("dispose");
    EXPECT_EQ(rec_.calls, expected);
    EXPECT_FALSE(ModuleLoaded());
    // With user authentication off the last three items stay empty, although the module has values
    // for them.
    EXPECT_EQ(JobItems(), (std::vector<std::u16string>{u"UC1", u"Owner", u"JobPw", u"Uid", u"Doc.txt", u"Stored", u"",
                                                        u"", u""}));
    EXPECT_EQ(StgGetItemValue(ctx_, 561, nullptr), 1u);
}

TEST_F(JobControlTest, AFailedStepLeavesTheItemsAsTheyWere) {
    struct Case {
        const char* what;
        DWORD versionAnswer;
        DWORD openAnswer;
        const char16_t* jobUser;  // null: no job in the spooler
        const char16_t* logonUser;
        bool hideExport;
        std::vector<std::string> calls;
    };
    // The recorded calls show how far each case gets and what must be undone: a refused interface
    // leaves nothing to dispose of, and a refused session is disposed of but not closed. Without a
    // user the session is not even opened, and a missing dispose export stops the run before the
    // first call.
    const Case cases[] = {
        {"no interface", ERROR_NOT_SUPPORTED, 0, nullptr, u"user", false, {"interface:517"}},
        {"open refused", 0, ERROR_ACCESS_DENIED, nullptr, u"user", false, {"interface:517", "open:Demo", "dispose"}},
        {"unknown job user, no logon user", 0, 0, u"UNKNOWN", u"", false, {"interface:517", "dispose"}},
        {"no job, no logon user", 0, 0, nullptr, u"", false, {"interface:517", "dispose"}},
        {"entry point missing", 0, 0, nullptr, u"user", true, {}},
    };
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    const std::vector<std::u16string> before = JobItems();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is replaced in each round, so calls and answers of the previous case do not
        // carry over.
        rec_ = Recorder{};
        UseRecorder();
        SetAllValues();
        rec_.versionAnswer = c.versionAnswer;
        rec_.openAnswer = c.openAnswer;
        if (c.hideExport) plattest::HideExport(ModulePath(), "JCDisposeInterface");
        // Job 77 is never added, so it stands for a job the spooler does not know.
        DWORD job = 77;
        if (c.jobUser) job = plattest::AddPrintJob(u"Demo", c.jobUser, u"Report");
        plattest::Profile().user = c.logonUser;
        EXPECT_EQ(GrJobStartBridge(ctx_, printer_, job, kGrJobControlRequest), 0);
        EXPECT_EQ(rec_.calls, c.calls);
        EXPECT_EQ(JobItems(), before);
        EXPECT_FALSE(ModuleLoaded());
        // The exports and the logon user are put back inside the loop, since the next case starts
        // from the usual surroundings.
        plattest::ShowAllExports();
        plattest::Profile().user = u"user";
    }
}

TEST_F(JobControlTest, TheJobsOwnerLetsTheBridgeGoOnWithoutALogonUser) {
    UseRecorder();
    rec_.values = {{1, u"UC1"}};
    const DWORD job = plattest::AddPrintJob(u"Demo", u"alice", u"Report");
    ASSERT_NE(job, 0u);
    // The counterpart to the failed cases without a logon user: the name of the job's owner is
    // enough to go on.
    plattest::Profile().user = u"";
    EXPECT_EQ(GrJobStartBridge(ctx_, printer_, job, kGrJobControlRequest), 1);
    plattest::Profile().user = u"user";
    EXPECT_EQ(ItemText(ctx_, 203), u"UC1");
}

TEST_F(JobControlTest, ACodeWithoutValueKeepsItsItemAndALongAnswerIsCut) {
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    UseRecorder();
    StgWriteItemText(ctx_, StgFindItem(ctx_, 203), u"Before");
    StgWriteItemText(ctx_, StgFindItem(ctx_, 204), u"Before");
    rec_.values = {{2, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, {4, u"Uid"}};
    // The recorder still claims 18 bytes with this answer, so the bridge has to go by the result
    // and not by the size.
    rec_.answers = {{1, JC_E_NO_VALUE}};
    EXPECT_EQ(GrJobStartBridge(ctx_, printer_, 1, kGrJobControlRequest), 1);
    EXPECT_EQ(ItemText(ctx_, 203), u"Before");
    EXPECT_EQ(std::count(rec_.calls.begin(), rec_.calls.end(), "get:1/18"), 0) << "no value is not read";
    // The 26 letters need 54 bytes, more than the item's 34, so the text is cut to 34 / 2 - 1 = 16
    // characters and its terminator.
    EXPECT_EQ(ItemText(ctx_, 204), u"ABCDEFGHIJKLMNOP") << "34 bytes: 16 characters";
    EXPECT_EQ(ItemText(ctx_, 202), u"Uid");

    // An answer that needs 40 bytes is read whole into a buffer of its own; 18 bytes are used.
    rec_ = Recorder{};
    rec_.values = {{1, u"0123456789ABCDEFGH"}};
    rec_.neededClaims = {{1, 40}};
    // The request is a bit mask, and 0x1 picks code 1 alone, so no other code appears in the list.
    EXPECT_EQ(GrJobStartBridge(ctx_, printer_, 1, 0x1), 1);
    EXPECT_EQ(rec_.calls, (std::vector<std::string>{"interface:517", "open:Demo", "size:1", "get:1/40", "close",
                                                     "dispose"}));
    // Of the 40 bytes read, 18 are used: eight characters and room for the terminator.
    EXPECT_EQ(ItemText(ctx_, 203), u"01234567");
}

TEST_F(JobControlTest, WithoutUserAuthenticationNoSecureInterfaceAndNoAuthenticationCodes) {
    UseRecorder();
    SetAllValues();
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    EXPECT_EQ(GrJobStartBridge(ctx_, printer_, 1, kGrJobControlRequest), 1);
    for (const std::string& call : rec_.calls) {
        EXPECT_EQ(call.find("642"), std::string::npos) << call;
        EXPECT_EQ(call.find("secure"), std::string::npos) << call;
        // The colon ties the match to the code. A bare "10" or "11" could also turn up in the size
        // of a read.
        for (const char* code : {":9", ":10", ":11"}) EXPECT_EQ(call.find(code), std::string::npos) << call;
    }
}

TEST_F(JobControlTest, AuthenticationPasswordPassesTheSecureInterfaceTwice) {
    struct Case {
        DWORD secureMode;  // printer data "AuthenticationSecureMode"
        std::vector<std::string> secureCalls;
        std::u16string stored;
    };
    // Bit 0 of the mode decides the first pass. With it the interface opens in mode 2 and is given
    // the credentials; without it, mode 4 and no parameters. The second pass is mode 1 in both
    // cases and takes the first one's output as input, which gives "[1][2]AuthPw".
    const Case cases[] = {
        {1,
         {"secure.open:2", "secure.parameter:256/16", "secure.transform:[2]AuthPw", "secure.close", "secure.open:1",
          "secure.transform:[1][2]AuthPw", "secure.close"},
         u"[1][2]AuthPw"},
        {2,
         {"secure.open:4", "secure.transform:[4]AuthPw", "secure.close", "secure.open:1",
          "secure.transform:[1][4]AuthPw", "secure.close"},
         u"[1][4]AuthPw"},
    };
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secureMode);
        rec_ = Recorder{};
        UseRecorder();
        SetAllValues();
        SetDword(u"AuthenticationSecureMode", c.secureMode);
        EXPECT_EQ(GrJobStartBridge(ctx_, printer_, 1, kGrJobControlRequest), 1);
        std::vector<std::string> secure;
        // Only entries that begin with "secure." count, which keeps "dispose.secure" out of the
        // list.
        for (const std::string& call : rec_.calls)
            if (call.rfind("secure.", 0) == 0) secure.push_back(call);
        EXPECT_EQ(secure, c.secureCalls);
        EXPECT_EQ(rec_.calls[0], "interface:517");
        EXPECT_EQ(rec_.calls[1], "interface:642");
        EXPECT_EQ(rec_.calls.back(), "dispose.secure");
        EXPECT_EQ(ItemText(ctx_, 1113), c.stored);
        EXPECT_EQ(ItemText(ctx_, 1112), u"AuthUser");
        EXPECT_EQ(ItemText(ctx_, 1114), u"NetKey");
        if (c.secureMode & 1) {
            // The user name and the network key come from codes 9 and 11, so both have to be read
            // before the password with code 10 is transformed.
            EXPECT_EQ(rec_.credentials, (std::vector<std::u16string>{u"AuthUser", u"NetKey"}));
        }
    }
}

TEST_F(JobControlTest, WithoutTheSecureInterfaceThePasswordIsNotTaken) {
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    UseRecorder();
    SetAllValues();
    rec_.secureAnswer = ERROR_NOT_SUPPORTED;
    StgWriteItemText(ctx_, StgFindItem(ctx_, 1113), u"Before");
    EXPECT_EQ(GrJobStartBridge(ctx_, printer_, 1, kGrJobControlRequest), 1);
    EXPECT_EQ(ItemText(ctx_, 1113), u"Before");
    EXPECT_EQ(ItemText(ctx_, 1112), u"AuthUser");
    EXPECT_EQ(ItemText(ctx_, 1114), u"NetKey");
    // The password is not even asked for when it could not be transformed, while the codes next to
    // it are still read.
    for (const std::string& call : rec_.calls) EXPECT_EQ(call.find(":10"), std::string::npos) << call;
}

TEST_F(JobControlTest, APasswordTheItemCannotHoldWholeIsNotStored) {
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    UseRecorder();
    SetAllValues();
    StgWriteItemText(ctx_, StgFindItem(ctx_, 1113), u"Before");
    // The item holds 193 bytes; the two transforms add their marks (3 bytes each) and
    // the extra text twice to the password.
    rec_.values[10] = u"Secret7";
    // "Secret7" grows to 7 + 3 + 90 = 100 bytes in the first pass and to 100 + 3 + 90 = 193 in the
    // second, which just fits. One more letter makes 194.
    rec_.transformExtra = std::string(90, 'x');
    EXPECT_EQ(GrJobStartBridge(ctx_, printer_, 1, kGrJobControlRequest), 1);
    EXPECT_EQ(ItemText(ctx_, 1113).size(), 193u);
    rec_.values[10] = u"Secret78";
    EXPECT_EQ(GrJobStartBridge(ctx_, printer_, 1, kGrJobControlRequest), 1);
    // The item held the 193 characters of the previous run. It is emptied, so the old password
    // does not stay behind as if it belonged to this job.
    EXPECT_EQ(ItemText(ctx_, 1113), u"") << "a password cut to the item would be a wrong one";
    EXPECT_EQ(ItemText(ctx_, 1112), u"AuthUser");
}

TEST_F(JobControlTest, TheModulesStandInAnswersTheJobsData) {
    std::error_code ec;
    std::filesystem::copy_file(testkit::BuildDir() + "/lib/Jarlo64.dll", plattest::HostPath(ModulePath()), ec);
    ASSERT_FALSE(ec) << ec.message();
    // The passwords live only in the module's memory: the test keeps it loaded.
    HMODULE keep = LoadLibraryW(ModulePath().c_str());
    ASSERT_NE(keep, nullptr);
    // The cast goes through void (*)(), the function type GCC accepts without a warning about
    // incompatible function types.
    auto get = reinterpret_cast<PFN_JCGetInterface>(reinterpret_cast<void (*)()>(GetProcAddress(keep, "JCGetInterface")));
    auto dispose =
        reinterpret_cast<PFN_JCDisposeInterface>(reinterpret_cast<void (*)()>(GetProcAddress(keep, "JCDisposeInterface")));
    void* t = nullptr;
    ASSERT_EQ(get(JC_VERSION, &t, 0), 0u);
    auto* table = static_cast<JcInterface*>(t);
    HANDLE session = nullptr;
    ASSERT_EQ(table->open(u"Demo", &session), 0u);
    const std::pair<DWORD, std::u16string> stored[] = {{1, u"U7"}, {2, u"Mara"}, {3, u"pw3"}, {9, u"ab"},
                                                       {10, u"Pw"}, {11, u"k"}};
    // The size passed is in bytes and includes the terminator: "Mara" is stored as 10 bytes.
    for (const auto& [code, text] : stored)
        ASSERT_EQ(table->set(session, code, JC_KIND_TEXT, text.c_str(), DWORD((text.size() + 1) * 2)), 0u);
    table->close(session);
    dispose(t, 0, 0);

    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    SetDword(u"AuthenticationSecureMode", 1);
    // The values were stored through a session that is closed by now, so the bridge finds them
    // only because both share one loaded copy of the module.
    EXPECT_EQ(GrJobStartBridge(ctx_, printer_, 1, kGrJobControlRequest), 1);
    EXPECT_EQ(ItemText(ctx_, 203), u"U7");
    EXPECT_EQ(ItemText(ctx_, 204), u"Mara");
    EXPECT_EQ(ItemText(ctx_, 207), u"pw3");
    EXPECT_EQ(ItemText(ctx_, 1112), u"ab");
    EXPECT_EQ(ItemText(ctx_, 1114), u"k");
    // Mode 2 puts 2 in front of the password combined with the UTF-16 bytes of the
    // user name and the network key; mode 1 writes that as hexadecimal text.
    const BYTE key[] = {'a', 0, 'b', 0, 'k', 0};
    const std::string password = "Pw";
    std::string first(1, char(2));
    // The key repeats every 6 bytes. 'P' with 'a' gives 0x50 ^ 0x61 = 0x31, and 'w' with the zero
    // byte stays 0x77.
    for (size_t i = 0; i < password.size(); ++i) first += char(BYTE(password[i]) ^ key[i % sizeof key]);
    std::u16string hex;
    // The bytes are read as unsigned, because a negative char shifted right would give an index
    // outside the digits. Here 02 31 77 becomes "023177".
    for (unsigned char byte : first) {
        hex += u"0123456789abcdef"[byte >> 4];
        hex += u"0123456789abcdef"[byte & 15];
    }
    EXPECT_EQ(ItemText(ctx_, 1113), hex);
    EXPECT_EQ(plattest::LoadedModuleReferences(keep), 1) << "the bridge let go of the module";
    FreeLibrary(keep);
}

}  // namespace
