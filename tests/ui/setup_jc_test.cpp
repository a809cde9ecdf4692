// The interface module's job-control bridge and the sources of the user code: the
// items emptied, saved and restored, the device capability test, the user-code
// synchronisation, the language and the document start's exchange (each call of the
// module in order, through a recording module), the exchange with the job-control
// module's stand-in, and the user code taken from printer data or the install INI.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/persist/jc_bridge.h"
#include "tests/ui/job_control_recorder.h"
#include "tests/ui/ui_fixture.h"
#include "ui/setup/jc_session.h"

namespace {

using uitest::JobControlRecord;

// Offsets of the two provider marks of the user code in the context's DEVMODE.
constexpr DWORD kProviderMark1 = 1229, kProviderMark2 = 1232;
// The items of the information types 1-8 and the three of user authentication.
constexpr WORD kJobTextItems[] = {QDV_qdmUserCode,       QDV_qdmOwnerName, QDV_qdmJOBPassword, QDV_qdmUserID,
                                  QDV_qdmDocumentName, QDV_qdmTelNo,     QDV_qdmStoredPassword};
constexpr WORD kAuthenticationItems[] = {1112, 1113, 1114};
constexpr DWORD kAllTypes = 0x3FFF;

class JcSessionTest : public uitest::UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        module_ = DriverFolder() + u"Jarlo64.DLL";
        JobControlRecord::Register(module_);
    }
    void TearDown() override {
        StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, -1);
        UiContextTest::TearDown();
        plattest::UnregisterModule(module_);
    }

    static JobControlRecord& Rec() { return JobControlRecord::Get(); }
    // The module is gone from the driver folder.
    void NoModule() { ASSERT_TRUE(plattest::UnregisterModule(module_)); }
    // The job-control module's stand-in in the driver folder.
    void UseStandIn() {
        NoModule();
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/Jarlo64.dll", Host(module_),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    bool ModuleLoaded() const { return GetModuleHandleW(module_.c_str()) != nullptr; }

    void SetData(const std::u16string& name, DWORD type, const void* data, DWORD size) {
        std::u16string n = name;
        ASSERT_EQ(SetPrinterDataW(printer_, n.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
                  DWORD(ERROR_SUCCESS));
    }
    void SetByte(const std::u16string& name, BYTE value) { SetData(name, REG_BINARY, &value, 1); }
    bool HasData(const std::u16string& name) {
        std::u16string n = name;
        BYTE bytes[512];
        DWORD type = 0, needed = 0;
        return GetPrinterDataW(printer_, n.data(), &type, bytes, sizeof bytes, &needed) == ERROR_SUCCESS;
    }
    BYTE* Devmode() { return DmGetContextDevmode(ctx_); }
    static void SetHklm(const std::u16string& key, const std::u16string& name, DWORD type, const void* data,
                        DWORD size) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(h);
    }

    // Every job-control item holds a value.
    void FillItems() {
        for (WORD id : kJobTextItems) PutText(id, u"X1");
        for (WORD id : kAuthenticationItems) PutText(id, u"A1");
        StgSetItemValue(ctx_, QDV_qdmTelLine, 5);
    }

    std::u16string module_;
};

// ---- The items and their printer-data copies ----

TEST_F(JcSessionTest, ClearingEmptiesTheItemsOfTheMaskAndAuthenticationOnlyWithItsFeature) {
    for (int feature : {0, 1}) {
        SCOPED_TRACE(feature);
        StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, feature);
        FillItems();
        PutText(QDV_qdmLogCode, u"L1");
        JcClearInfoItems(ctx_, kAllTypes);
        for (WORD id : kJobTextItems) EXPECT_EQ(Text(id), u"") << id;
        EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmTelLine, nullptr), 0u);
        for (WORD id : kAuthenticationItems) EXPECT_EQ(Text(id), feature ? u"" : u"A1") << id;
        EXPECT_EQ(Text(QDV_qdmLogCode), u"L1");
    }
    // Only the masked types: the user code (bit 0x1) and the user id (bit 0x8).
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, -1);
    FillItems();
    JcClearInfoItems(ctx_, 0x1 | 0x8);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"");
    EXPECT_EQ(Text(QDV_qdmUserID), u"");
    EXPECT_EQ(Text(QDV_qdmOwnerName), u"X1");
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmTelLine, nullptr), 5u);
}

TEST_F(JcSessionTest, ItemsAreSavedToAndRestoredFromPrinterDataByMask) {
    // Without user authentication its three items are not saved.
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    FillItems();
    JcSaveInfoItems(ctx_, kAllTypes);
    EXPECT_TRUE(HasData(u"qdmUserCode"));
    EXPECT_TRUE(HasData(u"qdmTelLine"));
    for (WORD id : kAuthenticationItems) EXPECT_FALSE(HasData(StgGetItemKeyName(ctx_, id))) << id;

    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    PutText(1112, u"Name");
    JcSaveInfoItems(ctx_, 0x800);
    EXPECT_TRUE(HasData(u"wdmAuthenticationUserName"));

    // Mask 0x389E: types 2-5, 8 and 9-11; the user code (type 1) and the telephone
    // number and line (6, 7) stay as they are.
    for (WORD id : kJobTextItems) PutText(id, u"new");
    PutText(1112, u"other");
    StgSetItemValue(ctx_, QDV_qdmTelLine, 9);
    JcRestoreInfoItems(ctx_, 0x389E);
    for (WORD id : {QDV_qdmOwnerName, QDV_qdmJOBPassword, QDV_qdmUserID, QDV_qdmDocumentName, QDV_qdmStoredPassword})
        EXPECT_EQ(Text(id), u"X1") << id;
    EXPECT_EQ(Text(1112), u"Name");
    EXPECT_EQ(Text(QDV_qdmUserCode), u"new");
    EXPECT_EQ(Text(QDV_qdmTelNo), u"new");
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmTelLine, nullptr), 9u);
}

// ---- Calls of the session ----

TEST_F(JcSessionTest, CapabilityBitReadsTheDeviceWordBetweenTheModeSwitches) {
    struct {
        DWORD word;
        int answer;
    } cases[] = {{0x100, 1}, {0xFF, 0}, {0x1FF, 1}, {0, 0}};
    for (const auto& c : cases) {
        Rec().Clear();
        Rec().hasDeviceWord = true;
        Rec().deviceWord = c.word;
        EXPECT_EQ(JcTestCapabilityBit(ctx_), c.answer) << c.word;
        EXPECT_EQ(Rec().calls, (std::vector<std::string>{"interface(517)", "open()", "set mode(2,0)", "get value(9)",
                                                         "set mode(0,2)", "close()", "dispose()"}))
            << c.word;
        EXPECT_FALSE(ModuleLoaded());
    }
    // A device word that cannot be read counts as 0.
    Rec().Clear();
    EXPECT_EQ(JcTestCapabilityBit(ctx_), 0);
    EXPECT_EQ(Rec().calls.size(), 7u);
}

TEST_F(JcSessionTest, CapabilityBitIsZeroWithoutSessionModuleOrAuthentication) {
    // The session does not open: no mode and no value is asked for.
    Rec().openAnswer = ERROR_ACCESS_DENIED;
    Rec().hasDeviceWord = true;
    Rec().deviceWord = 0x100;
    EXPECT_EQ(JcTestCapabilityBit(ctx_), 0);
    EXPECT_EQ(Rec().calls, (std::vector<std::string>{"interface(517)", "open()", "dispose()"}));
    EXPECT_FALSE(ModuleLoaded());

    // Without user authentication nothing is asked.
    Rec().openAnswer = 0;
    Rec().calls.clear();
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    EXPECT_EQ(JcTestCapabilityBit(ctx_), 0);
    EXPECT_TRUE(Rec().calls.empty());

    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    NoModule();
    EXPECT_EQ(JcTestCapabilityBit(ctx_), 0);
}

TEST_F(JcSessionTest, ModesValuesLanguageAndItemsGoOnlyToAnOpenSession) {
    DWORD value = 7;
    EXPECT_EQ(JcSendLanguage(ctx_), 0u);
    EXPECT_EQ(JcSetSessionMode(ctx_, 2, 0), 0u);
    EXPECT_EQ(JcGetSessionValue(ctx_, 9, &value), 0u);
    EXPECT_EQ(JcSendEvent(ctx_, 9), 0u);
    PutText(QDV_qdmUserCode, u"U1");
    EXPECT_EQ(JcWriteItems(ctx_, 0x1), 0u);
    EXPECT_TRUE(Rec().calls.empty());
    EXPECT_EQ(value, 7u);

    // The record of the display language: 8 bytes, primary and sublanguage id.
    ASSERT_EQ(JcBeginSession(ctx_), 0u);
    Rec().calls.clear();
    EXPECT_EQ(JcSendLanguage(ctx_), 0u);
    Language(kGerman);
    EXPECT_EQ(JcSendLanguage(ctx_), 0u);
    EXPECT_EQ(JcWriteItems(ctx_, 0x1), 0u);
    Rec().hasDeviceWord = true;
    Rec().deviceWord = 0x42;
    EXPECT_EQ(JcGetSessionValue(ctx_, 9, &value), 0u);
    EXPECT_EQ(JcSetSessionMode(ctx_, 3, 1), 0u);
    EXPECT_EQ(Rec().calls, (std::vector<std::string>{"language(1,8,9,0)", "language(1,8,7,0)", "get value(9)",
                                                     "set mode(3,1)"}));
    EXPECT_EQ(value, 0x42u);
    EXPECT_TRUE(Rec().Sent(1, "U1"));
    // Clearing in the session empties the item and sends the empty value.
    EXPECT_EQ(JcClearItems(ctx_, 0x1), 0u);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"");
    EXPECT_TRUE(Rec().Sent(1, ""));
    JcEndSession(ctx_);
    EXPECT_FALSE(ModuleLoaded());
}

// ---- The user code at set-up ----

TEST_F(JcSessionTest, UserCodeFromPrinterDataWhenNoSessionOpens) {
    SetByte(u"ServerUse", 1);
    SetByte(u"UserCodeUse", 1);
    SetData(u"UserCode", REG_BINARY, "4711", 5);
    Devmode()[kProviderMark1] = Devmode()[kProviderMark2] = 1;

    // Without the module: the marks cleared, the log code taken as user code, and the
    // write of types 256-258 tried, its failure answered.
    NoModule();
    EXPECT_NE(JcSyncUserCode(ctx_), 0u);
    EXPECT_EQ(Devmode()[kProviderMark1], 0);
    EXPECT_EQ(Devmode()[kProviderMark2], 0);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"4711");
    EXPECT_EQ(Text(QDV_qdmLogCode), u"4711");

    // A module whose session does not open: every write is tried.
    JobControlRecord::Register(module_);
    Rec().openAnswer = ERROR_ACCESS_DENIED;
    PutText(QDV_qdmUserCode, u"");
    EXPECT_EQ(JcSyncUserCode(ctx_), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(Text(QDV_qdmUserCode), u"4711");
    // The test of the session, the user code, then types 256-258.
    EXPECT_EQ(std::count(Rec().calls.begin(), Rec().calls.end(), "open()"), 3);

    // The log code is taken only while "qdmLogCodeUse" is on.
    SetByte(u"UserCodeUse", 0);
    PutText(QDV_qdmUserCode, u"");
    JcSyncUserCode(ctx_);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"");
}

TEST_F(JcSessionTest, UserCodeStaysWhenTheSessionOpens) {
    SetByte(u"ServerUse", 1);
    SetByte(u"UserCodeUse", 1);
    SetData(u"UserCode", REG_BINARY, "4711", 5);
    PutText(QDV_qdmUserCode, u"U1");
    Devmode()[kProviderMark1] = 1;
    EXPECT_EQ(JcSyncUserCode(ctx_), 0u);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"U1");
    EXPECT_EQ(Devmode()[kProviderMark1], 1);
    std::vector<DWORD> types;
    for (const auto& v : Rec().values) types.push_back(v.first);
    EXPECT_EQ(types, (std::vector<DWORD>{256, 257, 258}));
    EXPECT_FALSE(ModuleLoaded());
}

// ---- The document start ----

TEST_F(JcSessionTest, DocumentStartAsksTheDeviceOnlyWithCardAuthentication) {
    const std::vector<std::string> word = {"interface(517)", "open()", "set mode(2,0)", "get value(9)", "set mode(0,2)"};
    const std::vector<std::string> end = {"close()", "dispose()"};
    std::vector<std::string> withCard = word;
    for (const char* call : {"set mode(3,0)", "query(9,1,0,0)", "set mode(0,3)"}) withCard.push_back(call);
    std::vector<std::string> without = word;
    withCard.insert(withCard.end(), end.begin(), end.end());
    without.insert(without.end(), end.begin(), end.end());

    for (DWORD deviceWord : {0x100u, 0u}) {
        Rec().Clear();
        Rec().hasDeviceWord = true;
        Rec().deviceWord = deviceWord;
        JcPrepareDocument(printer_);
        EXPECT_EQ(Rec().calls, deviceWord ? withCard : without) << deviceWord;
        EXPECT_FALSE(ModuleLoaded());
    }

    // No session, no user authentication, no printer, no module: nothing further.
    Rec().Clear();
    Rec().openAnswer = ERROR_ACCESS_DENIED;
    JcPrepareDocument(printer_);
    EXPECT_EQ(Rec().calls, (std::vector<std::string>{"interface(517)", "open()", "dispose()"}));
    Rec().Clear();
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    JcPrepareDocument(printer_);
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 1);
    JcPrepareDocument(nullptr);
    EXPECT_TRUE(Rec().calls.empty());
    NoModule();
    JcPrepareDocument(printer_);
    EXPECT_FALSE(ModuleLoaded());
}

// ---- The job-control module's stand-in ----

TEST_F(JcSessionTest, ValuesTravelThroughTheStandIn) {
    UseStandIn();
    // The user code written once comes back into an emptied item.
    PutText(QDV_qdmUserCode, u"U9");
    ASSERT_EQ(JcWriteItemsOnce(ctx_, 0x1), 0u);
    PutText(QDV_qdmUserCode, u"");
    Devmode()[kProviderMark1] = 1;
    ASSERT_EQ(JcReadItemsOnce(ctx_, 0x1), 0u);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"U9");
    EXPECT_EQ(Devmode()[kProviderMark1], 0);

    // The session opens, so the set-up's synchronisation keeps the user code and hands
    // over the device language, driver version and display language.
    EXPECT_EQ(JcCanOpenSession(ctx_), 1);
    EXPECT_EQ(JcSyncUserCode(ctx_), 0u);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"U9");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QUARN\\JobControl\\P1", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    WCHAR text[16] = {};
    DWORD type = 0, size = sizeof text;
    EXPECT_EQ(RegQueryValueExW(key, u"256", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(std::u16string(text), u"VDLX");

    // The stand-in takes the language record in an open session.
    ASSERT_EQ(JcBeginSession(ctx_), 0u);
    EXPECT_EQ(JcSendLanguage(ctx_), 0u);
    JcEndSession(ctx_);

    // The device word comes from the device's installer's registry value.
    for (DWORD word : {0x100u, 0xFFu}) {
        SetHklm(u"Software\\QUARN\\JobControl\\Devices", u"P1", REG_DWORD, &word, 4);
        EXPECT_EQ(JcTestCapabilityBit(ctx_), word == 0x100 ? 1 : 0) << word;
    }
    EXPECT_FALSE(ModuleLoaded());
}

// ---- User code sources ----

class UserCodeSourceTest : public JcSessionTest {};

TEST_F(UserCodeSourceTest, PrinterDataGivesTheUserCodeWhenServerUseIsSet) {
    struct {
        const char* code;  // null: no "UserCode"
        DWORD bytes;
        BYTE use;
        const char16_t* expected;
    } cases[] = {
        {nullptr, 0, 1, u""},
        {"4711", 5, 0, u"4711"},
        {"12345678", 9, 1, u"12345678"},
        // Nine characters without a terminator fill the value: eight are kept.
        {"123456789", 9, 1, u"12345678"},
        // Longer than the value may be: not read.
        {"1234567890", 11, 1, u""},
    };
    SetByte(u"ServerUse", 1);
    for (const auto& c : cases) {
        std::u16string name = u"UserCode";
        DeletePrinterDataW(printer_, name.data());
        if (c.code) SetData(u"UserCode", REG_BINARY, c.code, c.bytes);
        SetByte(u"UserCodeUse", c.use);
        PutText(QDV_qdmLogCode, u"old");
        StgSetItemValue(ctx_, QDV_qdmLogCodeUse, 7);
        EXPECT_EQ(UcdReadLocalUserCode(ctx_), 1) << c.bytes;
        EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmLogCodeUse, nullptr), c.use) << c.bytes;
        EXPECT_EQ(Text(QDV_qdmLogCode), c.expected) << c.bytes;
    }
}

TEST_F(UserCodeSourceTest, InstallIniGivesTheUserCodeWithoutServerUseAndAServedPrinterNothing) {
    WCHAR vinsk[MAX_PATH] = {};
    ASSERT_TRUE(CmnBuildSettingsPath(vinsk, MAX_PATH, u"Vinsk.ini", ctx_));
    MakeDirs(std::u16string(vinsk).substr(0, std::u16string(vinsk).rfind(u'\\')));
    ASSERT_TRUE(WritePrivateProfileStringW(u"P1", u"UserCode", u"1", vinsk));
    ASSERT_TRUE(WritePrivateProfileStringW(u"P1", u"UserCodeString", u"777", vinsk));
    SetByte(u"ServerUse", 0);
    SetData(u"UserCode", REG_BINARY, "4711", 5);
    EXPECT_EQ(UcdReadLocalUserCode(ctx_), 1);
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmLogCodeUse, nullptr), 1u);
    EXPECT_EQ(Text(QDV_qdmLogCode), u"777");

    HANDLE served = AddPrinter(u"S1", u"\\\\server");
    ASSERT_NE(served, nullptr);
    SettingsContext* remote = StgCreateSettingsContext(served, served, nullptr, 0, STG_MODE_UI, 0, nullptr);
    ASSERT_NE(remote, nullptr);
    ASSERT_TRUE(StgIsServedPrinter(remote));
    BYTE use = 1;
    ASSERT_EQ(SetPrinterDataW(served, const_cast<LPWSTR>(u"ServerUse"), REG_BINARY, &use, 1), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(SetPrinterDataW(served, const_cast<LPWSTR>(u"UserCode"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(const_cast<char*>("4711")), 5),
              DWORD(ERROR_SUCCESS));
    StgSetItemValue(remote, QDV_qdmLogCodeUse, 3);
    StgWriteItemText(remote, StgFindItem(remote, QDV_qdmLogCode), u"L1");
    StgWriteItemText(remote, StgFindItem(remote, QDV_qdmDllLogCode), u"D1");
    EXPECT_EQ(UcdReadLocalUserCode(remote), 0);
    EXPECT_EQ(StgGetItemValue(remote, QDV_qdmLogCodeUse, nullptr), 3u);
    WCHAR text[16] = {};
    StgReadItemText(remote, StgFindItem(remote, QDV_qdmLogCode), text);
    EXPECT_EQ(std::u16string(text), u"L1");
    StgReadItemText(remote, StgFindItem(remote, QDV_qdmDllLogCode), text);
    EXPECT_EQ(std::u16string(text), u"D1");
    StgReleaseSettingsContext(remote, STG_RELEASE_DESTROY);
}

// The user-code provider is never loaded, whatever the registry names.
int g_providerLoads = 0;
BOOL ProviderEntry(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ++g_providerLoads;
    return TRUE;
}

TEST_F(UserCodeSourceTest, TheProviderIsNeverConsulted) {
    const std::u16string provider = u"C:\\Program Files\\Ucode\\Provider.dll";
    plattest::RegisterModule(provider, {{"KucOpenUCDataA", reinterpret_cast<void*>(&ProviderEntry)}}, &ProviderEntry);
    SetHklm(u"Software\\QUARN\\quarnucode\\Providers", u"ProviderDLL", REG_SZ, provider.c_str(),
            DWORD((provider.size() + 1) * 2));
    g_providerLoads = 0;
    PutText(QDV_qdmUserCode, u"1234");
    std::vector<BYTE> before(Devmode(), Devmode() + STG_DEVMODE_SIZE);
    EXPECT_EQ(UcdRefreshProviderCode(ctx_), 0);
    EXPECT_EQ(UcdSaveUserCodeDefaults(ctx_), 0);
    EXPECT_EQ(g_providerLoads, 0);
    EXPECT_EQ(std::vector<BYTE>(Devmode(), Devmode() + STG_DEVMODE_SIZE), before);
    plattest::UnregisterModule(provider);
}

TEST_F(UserCodeSourceTest, CapabilityWordIsAFourByteDword) {
    EXPECT_EQ(DevWriteCapabilityWord(printer_, 0x12345678, ctx_), 1);
    std::u16string name = u"QCapability";
    BYTE bytes[8] = {};
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer_, name.data(), &type, bytes, sizeof bytes, &needed), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + 4), (std::vector<BYTE>{0x78, 0x56, 0x34, 0x12}));
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE reader = nullptr;
    std::u16string printer = u"P1";
    ASSERT_TRUE(OpenPrinterW(printer.data(), &reader, &use));
    EXPECT_EQ(DevWriteCapabilityWord(reader, 1, ctx_), 0);
    ClosePrinter(reader);
}

}  // namespace
