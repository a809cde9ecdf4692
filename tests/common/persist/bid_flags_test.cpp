// The bidirectional record in printer data and Orbek.ini, its hand-over when a
// context is built, and the served-printer support.
#include <cstring>
#include <string>

#include "platform/testing.h"
#include "tests/common/persist/persist_fixture.h"

namespace {

using persisttest::Bytes;
using persisttest::kOrbekIni;
using persisttest::kSettingsIni;

class BidFlagsTest : public persisttest::PersistTest {
protected:
    void SetHklm(const std::u16string& value, DWORD data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\Zuru Ruroduv Ozerid", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, value.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&data), sizeof data);
        RegCloseKey(key);
    }
    // The header a settings file of this model and language carries.
    void WriteHeader(const std::u16string& file, const std::u16string& section) {
        SettingsContext* probe = Open(2);
        ASSERT_NE(probe, nullptr);
        std::u16string language;
        for (char c : std::to_string(StgGetItemValue(probe, 169, nullptr))) language += char16_t(c);
        StgReleaseSettingsContext(probe, STG_RELEASE_DESTROY);
        SetIni(file, section, u"QstVersion", u"322");
        SetIni(file, section, u"QstMachine", u"147");
        SetIni(file, section, u"QstLanguage", language);
    }
    // An Orbek.ini section for P1 that a user without printer-data rights left.
    void WriteOrbekSection() {
        WriteHeader(kOrbekIni, u"P1");
        SetIni(kOrbekIni, u"P1", u"BidiFlag", u"1");
        SetIni(kOrbekIni, u"P1", u"BidiFunc", u"3");
        SetIni(kOrbekIni, u"P1", u"qdmSourceOptionTypeDuplex", u"1");
        SetIni(kOrbekIni, u"P1", u"qdmTray1Paper", u"9");
        // The shared file must never move the administrator locks.
        SetIni(kOrbekIni, u"P1", u"qdmLock000InfoBitTray", u"1");
        SetIni(kOrbekIni, u"P1", u"qdmLockInfoLock5", u"1");
    }
};

TEST_F(BidFlagsTest, PrinterFlagReadsBitZeroAndTestsTheRightToWrite) {
    Store(u"BidiFlag", Bytes({2, 0, 0, 0}));
    SettingsContext* ctx = Keep();
    EXPECT_FALSE(BidPrinterFlagOn(printer_, ctx));
    EXPECT_TRUE(BidHasPrinterFlag(ctx));
    DWORD value = 0;
    ASSERT_TRUE(BidReadBidiFlag(printer_, &value, ctx));
    EXPECT_EQ(value, 2u);
    ASSERT_TRUE(BidWriteBidiFunc(printer_, 0x141, ctx));
    std::string bytes;
    ASSERT_TRUE(Stored(u"BidiFunc", &bytes));
    EXPECT_EQ(bytes, Bytes({0x41}));

    SettingsContext* user = Open(0, STG_MODE_DRIVER_API, UseOnlyHandle());
    ASSERT_NE(user, nullptr);
    open_.push_back(user);
    EXPECT_FALSE(BidHasPrinterFlag(user));
    std::u16string name = u"BidiFlag";
    ASSERT_EQ(DeletePrinterDataW(printer_, name.data()), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(BidHasPrinterFlag(ctx));
}

TEST_F(BidFlagsTest, OrbekFlagPresenceAndState) {
    SettingsContext* ctx = Keep();
    const struct {
        const char16_t* value;  // null: no key
        bool has, on;
    } rows[] = {{u"7", false, true}, {nullptr, false, false}, {u"0", true, false}, {u"1", true, true}};
    for (const auto& r : rows) {
        WritePrivateProfileStringW(u"P1", u"BidiFlag", r.value, kOrbekIni);
        EXPECT_EQ(bool(BidIniHasFlag(ctx)), r.has) << (r.value ? "set" : "absent");
        EXPECT_EQ(bool(BidIniFlagOn(ctx)), r.on) << (r.value ? "set" : "absent");
    }
    ASSERT_TRUE(BidWriteIniBidiFunc(ctx, 0x152));
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiFunc"), u"82");
    ASSERT_TRUE(BidReadIniBidiFunc(ctx));
    EXPECT_EQ(DmGetBidiFunc(ctx), 82);
    ASSERT_TRUE(BidDeleteIniSection(ctx));
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiFunc"), u"(absent)");
}

TEST_F(BidFlagsTest, SavedSectionHoldsItemsAndTheRecord) {
    SettingsContext* ctx = Keep();
    StgSetItemValue(ctx, 10014, 1);
    DmPutBidiFunc(ctx, 0x42);
    ASSERT_TRUE(BidSaveIniSettings(ctx));
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"qdmSourceOptionTypeDuplex"), u"1");
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiFlag"), u"1");
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiFunc"), u"66");
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiExFlag"), u"1");
}

// A context of the printer takes the section over into printer data when it may
// write there; otherwise the section stays for the next one.
TEST_F(BidFlagsTest, HandOverAtContextCreation) {
    const struct {
        CmnFlavour flavour;
        bool administer;
        bool moved;
    } rows[] = {
        {CMN_FLAVOUR_SETTINGS, true, true},
        {CMN_FLAVOUR_UI, true, true},
        {CMN_FLAVOUR_SETTINGS, false, false},
        {CMN_FLAVOUR_RENDER, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "flavour " << r.flavour << " administer " << r.administer);
        for (const char16_t* name : {u"Duplex", u"Tray1Paper"}) {
            std::u16string n = name;
            DeletePrinterDataW(printer_, n.data());
        }
        Store(u"BidiFlag", Bytes({0, 0, 0, 0}));
        WriteOrbekSection();
        CmnSetFlavourForTest(r.flavour);
        SettingsContext* ctx = Open(0, STG_MODE_DRIVER_API, r.administer ? OpenPrinter(u"P1") : UseOnlyHandle());
        ASSERT_NE(ctx, nullptr);
        open_.push_back(ctx);
        EXPECT_EQ(Get(ctx, 10014), 1u);
        EXPECT_EQ(Get(ctx, 10175), 9u);
        EXPECT_EQ(DmGetBidiFunc(ctx), 3);
        // The locks are the printer's, not the shared file's.
        EXPECT_EQ(Get(ctx, 10419), 0u);
        EXPECT_EQ(Get(ctx, 10391), 0u);
        std::string bytes;
        EXPECT_EQ(Stored(u"Duplex", &bytes), r.moved);
        if (r.moved) {
            EXPECT_EQ(bytes, Bytes({1, 0, 0, 0}));
        }
        EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiFlag") == u"(absent)", r.moved);
        ASSERT_TRUE(Stored(u"qdmLock000InfoBit", &bytes));
        EXPECT_EQ(bytes, Bytes({0}));
    }
}

TEST_F(BidFlagsTest, SectionWithItsFlagOffIsNotImported) {
    WriteOrbekSection();
    SetIni(kOrbekIni, u"P1", u"BidiFlag", u"0");
    SettingsContext* ctx = Keep();
    EXPECT_EQ(Get(ctx, 10014), 0u);
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiFlag"), u"0");
}

// A server for the tests: answers the values of its table.
std::map<std::string, std::string> g_served;
std::vector<std::string> g_asked;

LONG TestSize(HANDLE, BYTE, LPCSTR printer, LPCSTR key, LPCSTR value, DWORD* size) {
    g_asked.push_back(std::string(printer) + "|" + key + "|" + value);
    auto it = g_served.find(value);
    if (it == g_served.end()) return ERROR_FILE_NOT_FOUND;
    *size = DWORD(it->second.size());
    return 0;
}

LONG TestData(HANDLE, BYTE, LPCSTR, LPCSTR, LPCSTR value, DWORD size, BYTE* buffer) {
    auto it = g_served.find(value);
    if (it == g_served.end() || it->second.size() != size) return ERROR_MORE_DATA;
    std::memcpy(buffer, it->second.data(), size);
    return 0;
}

RemoteConfigLink TestLink(const char16_t* serverPrinter = u"SrvP") {
    RemoteConfigLink link{};
    std::strcpy(link.serverPrinterA, "SrvP");
    std::u16string wide = serverPrinter;
    std::memcpy(link.serverPrinterW, wide.c_str(), (wide.size() + 1) * 2);
    link.TolGetPrinterDataSize = TestSize;
    link.TolGetPrinterData = TestData;
    return link;
}

TEST_F(BidFlagsTest, ServerValuesAreTakenOnlyWithTheItemsLength) {
    SettingsContext* ctx = Keep();
    RemoteConfigLink link = TestLink();
    g_asked.clear();
    g_served = {{"Tray1Paper", Bytes({9, 0})}, {"RAM", Bytes({1, 2})}, {"Logging", Bytes({1, 0, 0, 0})}};
    BYTE dst[4] = {};
    DWORD type = 0, size = 0;
    ASSERT_TRUE(PrsFetchServerPrinterData(printer_, u"Tray1Paper", &type, dst, 2, &size, REG_BINARY, &link));
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(dst[0], 9);
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0], "SrvP|PrinterDriverData|Tray1Paper");
    std::string bytes;
    DWORD stored = 0;
    ASSERT_TRUE(Stored(u"Tray1Paper", &bytes, &stored));
    EXPECT_EQ(bytes, Bytes({9, 0}));
    EXPECT_EQ(stored, DWORD(REG_BINARY));

    // RAM is a 4-byte item: a 2-byte answer is neither stored nor taken.
    StgSetItemValue(ctx, 10012, 77);
    EXPECT_FALSE(PrsReadPrinterDataItem(printer_, ctx, StgFindItem(ctx, 10012), PRS_MODE_FROM_SERVER, &link));
    EXPECT_EQ(Get(ctx, 10012), 77u);
    EXPECT_FALSE(Stored(u"RAM", nullptr));

    ASSERT_TRUE(PrsReadPrinterDataItem(printer_, ctx, StgFindItem(ctx, 10275), PRS_MODE_FROM_SERVER, &link));
    EXPECT_EQ(Get(ctx, 10275), 1u);
    ASSERT_TRUE(Stored(u"Logging", &bytes, &stored));
    EXPECT_EQ(stored, DWORD(REG_DWORD));
    EXPECT_FALSE(PrsFetchServerPrinterData(printer_, u"Tray1Paper", &type, dst, 2, &size, REG_BINARY, nullptr));
}

TEST_F(BidFlagsTest, RemoteComponentFollowsTheActiveSwitch) {
    SettingsContext* ctx = Keep();
    const DWORD both[4] = {0x81, 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(both);
    SetHklm(u"NEPTO_FLG", 1);
    WriteFile(u"C:\\Windows\\system32\\DAVEZER.dll", "component");
    EXPECT_FALSE(BidRemoteComponentPresent(ctx));  // switch 7 consults only the newer component
    SetHklm(u"POSKA_FLG", 1);
    EXPECT_FALSE(BidRemoteComponentPresent(ctx));
    WriteFile(u"C:\\Windows\\system32\\VARIDAD.dll", "component");
    EXPECT_TRUE(BidRemoteComponentPresent(ctx));
    SetHklm(u"POSKA_FLG", 2);
    EXPECT_FALSE(BidRemoteComponentPresent(ctx));
    const DWORD older[4] = {0x1, 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(older);
    EXPECT_TRUE(BidRemoteComponentPresent(ctx));
    WCHAR path[CMN_PATH_CCH];
    EXPECT_EQ(std::u16string(BidGetRemoteComponentPath(path, CMN_PATH_CCH, ctx)),
              u"C:\\Windows\\system32\\DAVEZER.dll");
    const DWORD none[4] = {0, 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(none);
    EXPECT_FALSE(BidRemoteComponentPresent(ctx));
}

TEST_F(BidFlagsTest, RemoteLinkState) {
    SettingsContext* ctx = Keep();
    SetHklm(u"POSKA_FLG", 1);
    WriteFile(u"C:\\Windows\\system32\\VARIDAD.dll", "component");
    Store(u"NeptoConnection", Bytes({1, 0, 0, 0}));
    EXPECT_EQ(BidRemoteLinkState(ctx), 0);  // not a terminal server
    // A workstation of a version that tells terminal services by its suite mask.
    Profile().major = 5;
    Profile().minor = 1;
    Profile().suiteMask = VER_SUITE_TERMINAL;
    CmnResetSystemCachesForTest();
    EXPECT_EQ(BidRemoteLinkState(ctx), 1);
    std::u16string name = u"NeptoConnection";
    ASSERT_EQ(DeletePrinterDataW(printer_, name.data()), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(BidRemoteLinkState(ctx), 2);
}

TEST_F(BidFlagsTest, AdoptingAServersSection) {
    SettingsContext* ctx = Keep();
    RemoteConfigLink link = TestLink();
    const std::u16string fetched = u"C:\\_vdlx\\fetched.ini";
    SetIni(kOrbekIni, u"P1", u"BidiFlag", u"1");
    SetIni(fetched, u"SrvP", u"qdmSourceOptionTypeDuplex", u"1");
    ASSERT_TRUE(BidAdoptServerIniSection(fetched.c_str(), &link, ctx));
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiFlag"), u"(absent)");
    EXPECT_EQ(Get(ctx, 10014), 0u);

    WriteHeader(fetched, u"SrvP");
    SetIni(fetched, u"SrvP", u"BidiFlag", u"1");
    SetIni(fetched, u"SrvP", u"BidiFunc", u"5");
    SetIni(fetched, u"SrvP", u"qdmLock001InfoBitColor", u"1");
    ASSERT_TRUE(BidAdoptServerIniSection(fetched.c_str(), &link, ctx));
    EXPECT_EQ(Get(ctx, 10014), 1u);
    EXPECT_EQ(Get(ctx, 10426), 0u);
    EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx)), u"P1");
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"qdmSourceOptionTypeDuplex"), u"1");
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiFunc"), u"5");
    EXPECT_EQ(Ini(kOrbekIni, u"P1", u"BidiFlag"), u"1");
    std::string bytes;
    ASSERT_TRUE(Stored(u"PresetRefresh", &bytes));
    EXPECT_EQ(bytes, Bytes({1, 0, 0, 0}));
    EXPECT_EQ(Ini(kSettingsIni, u"P1", u"PresetRefresh"), u"1");
}

}  // namespace
