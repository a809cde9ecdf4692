// The interface build's own functions: state bytes, DEVMODE readers, contexts,
// printer and system tests, the authentication fields, paths and build features.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/setup/ui_build.h"

namespace {

using uitest::UiContextTest;

// Adds two shortcuts to the fixture's open context and printer: the raw bytes of the context's
// DEVMODE, and the driver folder, which the path tests put in front of the expected file names.
class BuildFunctionsTest : public UiContextTest {
protected:
    // Points into the live context, not into a copy: the tests below write bytes here and then
    // read them back through the context's own getters, and the other way round.
    BYTE* Devmode() { return DmGetContextDevmode(ctx_); }
    // The text ends with its separator, since the tests append file names to it directly. The
    // zeroed buffer makes a call that writes nothing give an empty text instead of stray
    // characters.
    std::u16string DriverDir() {
        WCHAR dir[CMN_PATH_CCH] = {};
        CmnGetDriverDirForPrinter(printer_, dir, CMN_PATH_CCH);
        return dir;
    }
};

TEST(BuildFeatures, OnlyFeatureOneIsOn) {
    EXPECT_TRUE(UiIsBuildFeatureOn(1));
    // Covers both neighbours of 1, a negative number and one far beyond the others, so neither a
    // "non-zero" test nor a range test would pass.
    for (int n : {-1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 100}) EXPECT_FALSE(UiIsBuildFeatureOn(n)) << n;
}

TEST_F(BuildFunctionsTest, StateBytesOfTheContextsDevmode) {
    // Each setter writes its own byte and no other of the eighteen.
    struct Setter {
        // Offsets count from the start of the DEVMODE. Two of the setters write 0 and the others
        // 1, so the expected value stands beside each offset.
        void (*set)(SettingsContext*);
        uint32_t offset;
        BYTE value;
    } setters[] = {
        {DmSetInitialFlagOff, 1219, 0}, {DmClearFlag1221, 1221, 0}, {DmSetFlag1222On, 1222, 1},
        {DmSetFlag1224, 1224, 1},       {DmSetDllUserCode, 1229, 1}, {DmSetFlag1231, 1231, 1},
        {DmSetDllUserCode2, 1232, 1},
    };
    for (const Setter& s : setters) {
        // 0x55 is neither 0 nor 1, so a byte that a setter touches differs from the filler
        // whichever of the two it writes, also when it hits a neighbour.
        for (uint32_t at = 1218; at < 1236; ++at) Devmode()[at] = 0x55;
        s.set(ctx_);
        for (uint32_t at = 1218; at < 1236; ++at)
            EXPECT_EQ(Devmode()[at], at == s.offset ? s.value : 0x55) << "setter of " << s.offset << ", byte " << at;
    }
    struct Getter {
        LONG (*get)(SettingsContext*);
        uint32_t offset;
    } getters[] = {{DmGetFlag1222, 1222}, {DmGetBidiActive, 1223}, {DmGetFlag1224, 1224},
                   {DmGetUiModeChange, 1225}, {DmGetDllUserCode, 1229}};
    // Each getter meets two opposite patterns: only its own byte set, which must give 1, then
    // every byte but its own set, which must give 0. One that read a neighbouring byte would fail
    // in at least one of them.
    for (const Getter& g : getters) {
        for (uint32_t at = 1218; at < 1236; ++at) Devmode()[at] = 0;
        Devmode()[g.offset] = 1;
        EXPECT_EQ(g.get(ctx_), 1) << g.offset;
        Devmode()[g.offset] = 0;
        for (uint32_t at = 1218; at < 1236; ++at) Devmode()[at] = at == g.offset ? 0 : 1;
        EXPECT_EQ(g.get(ctx_), 0) << g.offset;
    }
}

// Where the item table keeps a DEVMODE item (block 1 offsets count from the DEVMODE's start).
uint32_t DevmodeOffset(WORD id) {
    // The id alone does not settle the match: an offset is usable on a bare DEVMODE only when the
    // entry's block is IB_DEVMODE, so entries of other blocks are passed over.
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        if (t.id == id && ItemBlockOf(t.typeWord) == IB_DEVMODE) return t.offset;
    }
    // ADD_FAILURE marks the test as failed but does not stop it. The 0 returned after it keeps the
    // caller's write inside its buffer.
    ADD_FAILURE() << "no DEVMODE item " << id;
    return 0;
}

TEST(DevmodeReaders, FieldsOfAnyDevmodeAtTheItemTablesOffsets) {
    BYTE dm[STG_DEVMODE_SIZE] = {};
    // The field is a signed 16-bit number with its low byte first: fe ff is 0xfffe, which must
    // come back as -2 and not as 65534.
    dm[92] = 0xfe;  // dmColor -2
    dm[93] = 0xff;
    dm[DevmodeOffset(QDV_qdmNUPPOSTKind)] = 3;
    dm[DevmodeOffset(QDV_qdmMachineTypeColor)] = 1;  // a colour machine
    EXPECT_EQ(DmGetColor(dm), -2);
    EXPECT_EQ(DmGetNupKind(dm), 3);
    EXPECT_EQ(DmGetColorFlags(dm), 1);
    EXPECT_EQ(DmGetPrivatePart(dm), dm + 220);
    // A null DEVMODE is allowed. The private part of null must be null itself, not null plus the
    // 220 bytes that the public DEVMODEW takes.
    EXPECT_EQ(DmGetColor(nullptr), 0);
    EXPECT_EQ(DmGetPrivatePart(nullptr), nullptr);
}

TEST_F(BuildFunctionsTest, ContextsMadeDuringPrinterSetupShareTheSettingsFiles) {
    for (BOOL setup : {FALSE, TRUE}) {
        // The flag is shared by the whole process and takes effect while a context is being made,
        // so it is set before all three ways of creating one.
        UiSetPrinterSetupFlag(setup);
        SettingsContext* plain = UiCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_UI);
        SettingsContext* caller = UiCreateSettingsContextForCaller(printer_, printer_, 0, STG_MODE_UI, 2);
        SettingsContext* info = UiCreateSettingsContextWithInfo(printer_, printer_, 0, STG_MODE_UI, nullptr);
        // Switched off before the first assertion: a failing ASSERT leaves the test at once, and
        // the flag would then still be on for the tests that follow.
        UiSetPrinterSetupFlag(FALSE);
        for (SettingsContext* ctx : {plain, caller, info}) {
            ASSERT_NE(ctx, nullptr);
            // The callers pass STG_MODE_UI alone; during setup the conversion bit is added for
            // them.
            EXPECT_EQ(ctx->state->mode, setup ? STG_MODE_UI | STG_MODE_CONVERSION : STG_MODE_UI);
        }
        EXPECT_EQ(caller->state->requestWord, 2u);
        for (SettingsContext* ctx : {plain, caller, info}) UiReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    }
}

TEST_F(BuildFunctionsTest, AuthenticationFieldsCountOnlyWhileAuthenticationIsOn) {
    // The selection and the result use the same bits: 1 for the user name, 2 for the password, 4
    // for the network key. A bit comes back only if it was asked for and its field counts.
    PutText(QDV_wdmAuthenticationUserName, u"user");
    PutText(QDV_wdmAuthenticationPassword, u"secret");
    PutText(QDV_wdmAuthenticationNetworkKey, u"key");
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, 1);
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationSecureMode, 0);
    // Secure mode off: the network key does not count, however it is set.
    EXPECT_EQ(UiGetAuthenticationFieldMask(ctx_, 4), 0u);
    // All three were asked for, but the key drops out: 7 without 4 leaves 3.
    EXPECT_EQ(UiGetAuthenticationFieldMask(ctx_, 7), 3u);
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationSecureMode, 1);
    EXPECT_EQ(UiGetAuthenticationFieldMask(ctx_, 4), 4u);
    EXPECT_EQ(UiGetAuthenticationFieldMask(ctx_, 1), 1u);
    EXPECT_EQ(UiGetAuthenticationFieldMask(ctx_, 2), 2u);
    EXPECT_EQ(UiGetAuthenticationFieldMask(ctx_, 7), 7u);
    // Empty texts do not count.
    PutText(QDV_wdmAuthenticationPassword, u"");
    // With the password emptied, bit 2 drops out of 7 and leaves 1 + 4 = 5.
    EXPECT_EQ(UiGetAuthenticationFieldMask(ctx_, 7), 5u);
    // Authentication off: 0 for every selection.
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, 0);
    for (DWORD selection = 0; selection < 8; ++selection)
        EXPECT_EQ(UiGetAuthenticationFieldMask(ctx_, selection), 0u) << selection;
}

TEST_F(BuildFunctionsTest, IniKeyIsSetOnlyForAValueThatIsNeitherZeroNorTheMissingMark) {
    const std::u16string ini = u"C:\\keys.ini";
    // 32767 is the mark for a missing value, so a key that really holds it cannot be told from an
    // absent one. The -1 shows that the test is for non-zero, not for greater than zero.
    WriteFile(ini, "[S]\r\nmissing=32767\r\nzero=0\r\nfive=5\r\nminus=-1\r\n");
    EXPECT_FALSE(UiIniKeyIsSet(ini.c_str(), u"S", u"missing"));
    EXPECT_FALSE(UiIniKeyIsSet(ini.c_str(), u"S", u"zero"));
    EXPECT_FALSE(UiIniKeyIsSet(ini.c_str(), u"S", u"absent"));
    EXPECT_FALSE(UiIniKeyIsSet(ini.c_str(), u"T", u"five"));
    EXPECT_TRUE(UiIniKeyIsSet(ini.c_str(), u"S", u"five"));
    EXPECT_TRUE(UiIniKeyIsSet(ini.c_str(), u"S", u"minus"));
}

TEST_F(BuildFunctionsTest, NeutralResourceModuleIsNamedFromTheUiModule) {
    // The model's module "VDLXA1EN.DLL" is the English "VDLXA1us.DLL" here.
    ASSERT_NE(ReopenWith(DemoModelWith("\"VDLXUIEN.DLL\"", "\"VDLXA1EN.DLL\"")), nullptr);
    std::u16string ui = CmnGetUiResourcePath(ctx_);
    // The substr below starts eight characters from the end; on a shorter text that start would
    // wrap round and throw.
    ASSERT_GE(ui.size(), 8u);
    ASSERT_EQ(ui.substr(ui.size() - 8, 2), u"A1");
    // Only the last eight characters change, from A1us.DLL to C1XX.DLL; the VDLX before them
    // stays.
    EXPECT_EQ(std::u16string(UiGetNeutralResourcePath(ctx_)), DriverDir() + u"VDLXC1XX.DLL");
    // A name of eight characters is changed whole; a shorter one gives no path.
    ASSERT_NE(ReopenWith(DemoModelWith("\"VDLXUIEN.DLL\"", "\"A1EN.DLL\"")), nullptr);
    EXPECT_EQ(std::u16string(UiGetNeutralResourcePath(ctx_)), DriverDir() + u"C1XX.DLL");
    // 1EN.DLL has seven characters, one too few for the change, and the result is an empty text
    // rather than a half-changed name.
    ASSERT_NE(ReopenWith(DemoModelWith("\"VDLXUIEN.DLL\"", "\"1EN.DLL\"")), nullptr);
    EXPECT_EQ(std::u16string(UiGetNeutralResourcePath(ctx_)), u"");
}

TEST_F(BuildFunctionsTest, HelpFileIsNamedByPrinterDataElseBesideTheUiModule) {
    std::u16string ui = CmnGetUiResourcePath(ctx_);
    ASSERT_FALSE(ui.empty());
    // Without printer data the three letters of the extension are exchanged and folder and base
    // name stay those of the interface module.
    EXPECT_EQ(std::u16string(UiGetHelpFilePath(ctx_)), ui.substr(0, ui.size() - 3) + u"hlp");
    // Printer data holds the bare file name; the driver folder is put in front of it, and this
    // name then wins over the one derived from the module.
    SetText(printer_, u"HelpFileName", u"VDLXHELP.CHM");
    EXPECT_EQ(std::u16string(UiGetHelpFilePath(ctx_)), DriverDir() + u"VDLXHELP.CHM");
}

TEST_F(BuildFunctionsTest, FilesOfTheDriverFolder) {
    const std::u16string dir = DriverDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(std::u16string(UiGetInstallerIniPath(ctx_)), dir + u"Fuldo.INI");
    WCHAR buffer[CMN_PATH_CCH];
    EXPECT_EQ(std::u16string(UiGetModelIniPath(printer_, buffer, CMN_PATH_CCH)), dir + u"Semvik.ini");
    EXPECT_EQ(std::u16string(UiGetDriverFilePath(printer_, buffer, CMN_PATH_CCH, u"Jarlo64.DLL")),
              dir + u"Jarlo64.DLL");
    // A path that does not fit whole gives none.
    const DWORD fits = DWORD(dir.size() + 12);
    // Jarlo64.DLL has 11 characters, and the terminator makes 12. One character less must give an
    // empty path, never a cut one.
    EXPECT_EQ(std::u16string(UiGetDriverFilePath(printer_, buffer, fits, u"Jarlo64.DLL")), dir + u"Jarlo64.DLL");
    EXPECT_EQ(std::u16string(UiGetDriverFilePath(printer_, buffer, fits - 1, u"Jarlo64.DLL")), u"");
    // The settings INI of the printer.
    WCHAR expected[CMN_PATH_CCH] = {};
    ASSERT_TRUE(CmnGetIniFileNameForApi(expected, CMN_PATH_CCH, 0, printer_));
    EXPECT_TRUE(UiGetDriverIniPath(buffer, nullptr, 0, printer_, nullptr));
    EXPECT_EQ(std::u16string(buffer), std::u16string(expected));
    // Checked apart from the comparison above, which would also hold if both functions gave the
    // same wrong name.
    EXPECT_EQ(std::u16string(buffer).substr(std::u16string(buffer).size() - 9), u"Durno.ini");
}

TEST_F(BuildFunctionsTest, PrinterNamesAndTheDriverSection) {
    WCHAR buffer[16];
    std::u16string(u"untouched").copy(buffer, 10);
    // The copy brings only the nine letters over and no terminator, so it is written by hand.
    buffer[9] = 0;
    // "P1" and its terminator need three characters.
    UiQueryPrinterName(printer_, buffer, 2);
    // A buffer that is too small is left entirely as it was, without a partial name.
    EXPECT_EQ(std::u16string(buffer), u"untouched");
    EXPECT_EQ(std::u16string(UiQueryPrinterName(printer_, buffer, 3)), u"P1");
    EXPECT_EQ(std::u16string(UiGetContextPrinterName(nullptr, ctx_)), u"P1");
    // Unlike the paths, a section name too long for the buffer is cut: 16 characters hold 15 and
    // the terminator.
    EXPECT_EQ(std::u16string(UiGetDriverNameSection(printer_, buffer, 16)), std::u16string(commontest::kDriver).substr(0, 15));
}

TEST_F(BuildFunctionsTest, ServerPrintersAreConnections) {
    HANDLE served = AddPrinter(u"Served", u"\\\\SERVER");
    ASSERT_NE(served, nullptr);
    EXPECT_TRUE(UiIsServerPrinter(served));
    EXPECT_FALSE(UiIsLocalPrinter(served));
    EXPECT_FALSE(UiIsServerPrinter(printer_));
    EXPECT_TRUE(UiIsLocalPrinter(printer_));
    // No printer information counts as no server.
    EXPECT_FALSE(UiInfoNamesServer(nullptr));
}

TEST_F(BuildFunctionsTest, AdminChangeIsReadFromPrinterData) {
    // 99 is a value that is never stored here, so it shows that a missing entry leaves the
    // caller's variable alone.
    DWORD value = 99;
    EXPECT_FALSE(UiGetAdminChange(printer_, &value));
    EXPECT_EQ(value, 99u);
    for (DWORD stored : {0u, 5u}) {
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AdminChange"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&stored), sizeof stored),
                  DWORD(ERROR_SUCCESS));
        // A stored 0 returns FALSE but is still written to the variable, so FALSE by itself does
        // not mean that the entry is missing.
        EXPECT_EQ(UiGetAdminChange(printer_, &value), stored != 0) << stored;
        EXPECT_EQ(value, stored);
    }
}

TEST_F(BuildFunctionsTest, Windows2000ServicePacks) {
    struct Case {
        DWORD major, minor;
        WORD sp;
        // The two answers are not opposites: on 5.1 and 10.0 both are FALSE, whatever the service
        // pack, because only 5.0 is Windows 2000.
        BOOL before4, is4;
    } cases[] = {{5, 0, 3, TRUE, FALSE}, {5, 0, 0, TRUE, FALSE}, {5, 0, 4, FALSE, TRUE},
                 {5, 1, 2, FALSE, FALSE}, {10, 0, 0, FALSE, FALSE}};
    for (const Case& c : cases) {
        Profile().major = c.major;
        Profile().minor = c.minor;
        Profile().spMajor = c.sp;
        EXPECT_EQ(UiIsWin2000BeforeSp4(), c.before4) << c.major << "." << c.minor << " sp " << c.sp;
        EXPECT_EQ(UiIsWin2000Sp4(), c.is4) << c.major << "." << c.minor << " sp " << c.sp;
    }
}

}  // namespace
