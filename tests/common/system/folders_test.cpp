// Settings folders (common, per user, served printers) and the printer's files.
#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "common/system/cmn_call.h"
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "tests/common/printer_fixture.h"

namespace {

// Stands in for the driver module's export: BecomeTerminalServer registers it by name, and its
// nonzero result is the answer that marks a terminal server.
int AnswerTerminalServer() { return 1; }

// Gives each test two printers, one local and one served by "server", on a simulated system whose
// profile, registry and files the test then changes. The helpers return whole strings, so that a
// failed call shows up as an empty path in the comparison.
class FoldersTest : public commontest::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        // Reset before the printers are added and again in TearDown, because tests change the
        // profile and the registry, and an answer cached under one test's values must not reach
        // the next.
        CmnResetSystemCachesForTest();
        local_ = AddPrinter(u"Local");
        served_ = AddPrinter(u"Shared", u"server");
    }
    void TearDown() override {
        CmnResetSystemCachesForTest();
        PrinterTest::TearDown();
    }

    // A context of a printer with a fresh state (mode as given).
    struct Ctx {
        // The context points at the state inside the same object, so a Ctx has to be used where it
        // was made: a copy's context would still point at the first object's state.
        SettingsState state{};
        SettingsContext ctx{};
        Ctx(HANDLE printer, DWORD mode = STG_MODE_UI) {
            ctx.printer = ctx.printer2 = printer;
            ctx.state = &state;
            state.mode = mode;
        }
    };

    // Makes a new context on each call, so no path stored in a state by an earlier call can
    // answer. The returned count must equal the text's length without its terminator.
    std::u16string Common(HANDLE printer) {
        Ctx c(printer);
        WCHAR out[CMN_PATH_CCH] = {};
        DWORD n = CmnGetCommonSettingsFolder(out, CMN_PATH_CCH, &c.ctx);
        EXPECT_EQ(n, DWORD(std::u16string(out).size()));
        return out;
    }

    std::u16string UserFolder() {
        WCHAR out[CMN_PATH_CCH] = {};
        CmnGetUserSettingsFolder(out, CMN_PATH_CCH);
        return out;
    }

    // Sets both the product type and the module's export. Call it before the first path is asked
    // of a context, since a path already stored in the state may be kept.
    void BecomeTerminalServer() {
        Profile().productType = VER_NT_SERVER;
        plattest::RegisterModule(DriverFolder() + u"Trume.dll",
                                 {{"_IsTSE_WMICOM_VDLX_Printer_Driver", &AnswerTerminalServer}});
    }

    HANDLE local_ = nullptr;
    HANDLE served_ = nullptr;
};

TEST_F(FoldersTest, CommonFolderDefaultsToTheSystemDrive) {
    // Both folders move to drive D, so the expected D:\_vdlx can come only from the profile and
    // not from a fixed C:.
    Profile().windowsDir = u"D:\\Windows";
    Profile().systemDir = u"D:\\Windows\\system32";
    Ctx c(local_);
    WCHAR out[CMN_PATH_CCH] = {};
    // D:\_vdlx has 8 characters and so needs a capacity of 9; the call further down with a
    // capacity of 8 lacks room for the terminator and returns 0.
    EXPECT_EQ(CmnGetCommonSettingsFolder(out, CMN_PATH_CCH, &c.ctx), 8u);
    EXPECT_EQ(std::u16string(out), u"D:\\_vdlx");
    EXPECT_EQ(CmnGetSettingsFolderForPrinter(out, CMN_PATH_CCH, local_), 8u);
    EXPECT_EQ(CmnGetCommonSettingsFolder(out, 8, &c.ctx), 0u);  // does not fit: not cut
}

// Returns nothing because the ASSERT macros need a void function; a failed one leaves only this
// helper, and the calling test runs on.
void SetDriverFolderValue(const std::u16string& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: E:\one has 6 characters, so (6 + 1) * 2 =
    // 14.
    ASSERT_EQ(RegSetValueExW(key, u"_VDLXDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             DWORD((folder.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(FoldersTest, DriverRegistryValueNamesTheCommonFolder) {
    std::u16string folder = u"E:\\Shared\\settings";
    SetDriverFolderValue(folder);
    // The registry value is the folder itself: no \_vdlx is added, unlike the value of a served
    // printer in the next test.
    EXPECT_EQ(Common(local_), folder);
}

TEST_F(FoldersTest, ServedPrinterFolderAcceptsOnlyItsSafeForms) {
    // These exist so that a refusal below is due to the form of the value: \\?\C:\shared names a
    // real folder, s?b would match sub as a pattern, and C:\afile is there but is a file.
    MakeDirs(u"C:\\Windows\\x");
    MakeDirs(u"C:\\shared");
    MakeDirs(u"\\\\srv\\settings\\sub");
    WriteFile(u"C:\\afile", "x");
    const struct {
        const char16_t* value;
        const char16_t* folder;  // null: refused, the default folder follows
    } cases[] = {
        {u"%SYSTEMROOT%\\x", u"C:\\Windows\\x\\_vdlx"},
        {u"%systemroot%\\missing", nullptr},
        {u"C:\\shared", u"C:\\shared\\_vdlx"},
        {u"C:\\shared\\", u"C:\\shared\\_vdlx"},
        {u"\\\\srv\\settings", u"\\\\srv\\settings\\_vdlx"},
        {u"\\\\srv\\settings\\sub\\", u"\\\\srv\\settings\\sub\\_vdlx"},
        {u"\\\\srv\\settings\\missing", nullptr},
        {u"\\\\srv\\*", nullptr},
        {u"\\\\srv\\settings\\s?b", nullptr},
        {u"\\\\?\\C:\\shared", nullptr},
        {u"\\\\.\\C:", nullptr},
        {u"\\\\srv", nullptr},
        {u"relative\\dir", nullptr},
        {u"C:\\*", nullptr},
        {u"C:\\afile", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.value));
        SetText(served_, u"_VDLXDirectoryClient", c.value);
        // The settings folder hides a refusal behind the default C:\_vdlx, so the second call
        // checks the refusal itself through its 0 result.
        EXPECT_EQ(Common(served_), c.folder ? c.folder : u"C:\\_vdlx");
        WCHAR out[CMN_PATH_CCH] = {};
        EXPECT_EQ(CmnGetPrinterDataFolder(served_, u"_VDLXDirectoryClient", out, CMN_PATH_CCH), c.folder ? 1 : 0);
    }
    SetText(served_, u"_VDLXDirectoryClient", u"%USERPROFILE%");
    // %USERPROFILE% is a special case: it gives the whole per-user settings folder, not the
    // profile folder with \_vdlx added.
    EXPECT_EQ(Common(served_), UserFolder());
    // A local printer never reads the value.
    SetText(local_, u"_VDLXDirectoryClient", u"C:\\shared");
    EXPECT_EQ(Common(local_), u"C:\\_vdlx");
}

TEST_F(FoldersTest, PrinterDataFolderRefusesMissingEmptyAndOverlongValues) {
    WCHAR out[CMN_PATH_CCH] = {};
    // Nothing has been set on the printer yet, so this is the missing value; the empty one
    // follows.
    EXPECT_EQ(CmnGetPrinterDataFolder(served_, u"_VDLXDirectoryClient", out, CMN_PATH_CCH), 0);
    SetText(served_, u"_VDLXDirectoryClient", u"");
    EXPECT_EQ(CmnGetPrinterDataFolder(served_, u"_VDLXDirectoryClient", out, CMN_PATH_CCH), 0);
    MakeDirs(u"D:\\data");
    SetText(served_, u"_VDLXDirectoryClient", u"D:\\data");
    EXPECT_EQ(CmnGetPrinterDataFolder(served_, u"_VDLXDirectoryClient", out, CMN_PATH_CCH), 1);
    EXPECT_EQ(std::u16string(out), u"D:\\data\\_vdlx");
    // The folder and what the settings folder adds to it must stay below 260.
    for (size_t length : {size_t(212), size_t(213)}) {
        // The 3 characters of the drive root count towards the length. With 212 characters, 47 are
        // left for additions up to 259 and the folder is taken; 213 is refused. The folder is
        // created each time, so only its length decides.
        std::u16string folder = u"C:\\" + std::u16string(length - 3, u'f');
        MakeDirs(folder);
        SetText(served_, u"_VDLXDirectoryClient", folder);
        EXPECT_EQ(CmnGetPrinterDataFolder(served_, u"_VDLXDirectoryClient", out, CMN_PATH_CCH), length < 213 ? 1 : 0)
            << length;
    }
}

TEST_F(FoldersTest, UserFolderIsBelowLocalAppDataLowOrTheProfile) {
    std::u16string vista = UserFolder();
    std::u16string tail = u"\\AppData\\LocalLow\\_vdlx";
    // Stops the test when the path is too short, since the unsigned subtraction below would wrap
    // and substr would throw.
    ASSERT_GT(vista.size(), tail.size());
    EXPECT_EQ(vista.substr(vista.size() - tail.size()), tail);
    // Version 5.1 has no LocalLow folder. The change comes after a first call on purpose: the
    // second answer differs, so the version is looked at again.
    Profile().major = 5;
    Profile().minor = 1;
    std::u16string xp = UserFolder();
    EXPECT_NE(xp, vista);
    EXPECT_EQ(xp.substr(xp.size() - 6), u"\\_vdlx");
}

TEST_F(FoldersTest, SettingsIniIsInTheCommonFolderOffTerminalServers) {
    Ctx c(local_);
    EXPECT_EQ(std::u16string(CmnGetSettingsIniPath(&c.ctx)), u"C:\\_vdlx\\Durno.ini");
    // The path is also left in the context's state, which is what later calls on the same context
    // can take it from.
    EXPECT_EQ(std::u16string(c.state.settingsIniPath), u"C:\\_vdlx\\Durno.ini");
}

TEST_F(FoldersTest, SettingsIniOnATerminalServerIsPerUserOnceWorkedOut) {
    BecomeTerminalServer();
    Ctx c(local_);
    // Taken before the user changes below, since UserFolder() afterwards would work out the new
    // user's folder.
    std::u16string user = UserFolder();
    EXPECT_EQ(std::u16string(CmnGetSettingsIniPath(&c.ctx)), user + u"\\Durno.ini");
    Profile().user = u"someone";  // the stored path keeps the folder
    EXPECT_EQ(std::u16string(CmnGetSettingsIniPath(&c.ctx)), user + u"\\Durno.ini");
    WCHAR qsr[CMN_PATH_CCH];
    // Only the file name of the given path counts: C:\elsewhere is dropped, .qst becomes .qsr, and
    // the folder is that of the settings INI, still the first user's.
    ASSERT_TRUE(CmnBuildQsrPath(qsr, u"C:\\elsewhere\\My.qst", CMN_PATH_CCH, &c.ctx));
    EXPECT_EQ(std::u16string(qsr), user + u"\\My.qsr");
    // The conversion mode keeps the common folder.
    Ctx converting(local_, STG_MODE_UI | STG_MODE_CONVERSION);
    EXPECT_EQ(std::u16string(CmnGetSettingsIniPath(&converting.ctx)), u"C:\\_vdlx\\Durno.ini");
    ASSERT_TRUE(CmnBuildQsrPath(qsr, u"My.qst", CMN_PATH_CCH, &converting.ctx));
    EXPECT_EQ(std::u16string(qsr), u"C:\\_vdlx\\My.qsr");
}

// Within a driver-API call the settings INI path of the call's context is worked
// out once (and calls of the same context made inside it share it); a call of
// another context has its own, and every call sees what changed before it began.
TEST_F(FoldersTest, SettingsIniPathHoldsForOneCallOfItsContext) {
    Ctx c(local_);
    Ctx served(served_);
    MakeDirs(u"C:\\shared");
    SetText(served_, u"_VDLXDirectoryClient", u"C:\\shared");
    auto path = [](Ctx& of) { return std::u16string(CmnGetSettingsIniPath(&of.ctx)); };
    SetDriverFolderValue(u"E:\\one");
    {
        // From here the path is held for this call: the registry moves to E:\two, yet E:\one must
        // keep coming back.
        CmnApiCall call(&c.ctx);
        EXPECT_EQ(path(c), u"E:\\one\\Durno.ini");
        SetDriverFolderValue(u"E:\\two");
        // Empties the path in the state, so the E:\one that follows comes from what the call holds
        // and not from the state.
        c.state.settingsIniPath[0] = 0;
        EXPECT_EQ(path(c), u"E:\\one\\Durno.ini");
        {
            CmnApiCall inner(&c.ctx);
            EXPECT_EQ(path(c), u"E:\\one\\Durno.ini");
        }
        EXPECT_EQ(path(c), u"E:\\one\\Durno.ini");
        {
            // A call of another context does not share the outer call's path: inside it the first
            // context is worked out anew and gives E:\two.
            CmnApiCall other(&served.ctx);
            EXPECT_EQ(path(served), u"C:\\shared\\_vdlx\\Durno.ini");
            EXPECT_EQ(path(c), u"E:\\two\\Durno.ini");
        }
        // Ending the other call does not bring E:\one back, although the outer call is still open.
        EXPECT_EQ(path(c), u"E:\\two\\Durno.ini");
        SetDriverFolderValue(u"E:\\three");
    }
    EXPECT_EQ(path(c), u"E:\\three\\Durno.ini");
    {
        // Works out E:\three within a call of its own, so the next call would show it if a held
        // path outlived its call.
        CmnApiCall call(&c.ctx);
        EXPECT_EQ(path(c), u"E:\\three\\Durno.ini");
    }
    SetDriverFolderValue(u"E:\\four");
    {
        CmnApiCall call(&c.ctx);
        EXPECT_EQ(path(c), u"E:\\four\\Durno.ini");
    }
}

TEST_F(FoldersTest, IniFileNameForTheApi) {
    WCHAR out[CMN_PATH_CCH];
    ASSERT_TRUE(CmnGetIniFileNameForApi(out, CMN_PATH_CCH, 0, local_));
    EXPECT_EQ(std::u16string(out), u"C:\\_vdlx\\Durno.ini");
    // The third argument picks the folder: 0 the common one, 1 the user's, here without a terminal
    // server.
    ASSERT_TRUE(CmnGetIniFileNameForApi(out, CMN_PATH_CCH, 1, local_));
    EXPECT_EQ(std::u16string(out), UserFolder() + u"\\Durno.ini");
}

// A buffer one character too small is refused (emptied) and nothing is written past
// its capacity; one that just fits takes the whole path.
TEST_F(FoldersTest, IniFileNameAndDriverFolderHonourTheCapacity) {
    const std::u16string ini = u"C:\\_vdlx\\Durno.ini";
    const std::u16string driver = DriverFolder();
    struct Case {
        const char* what;
        std::u16string expected;
        // Brings both functions to one yes or no. The driver folder's returns a pointer, so it
        // counts as a success only if that is not null and the buffer is not empty.
        std::function<bool(LPWSTR, DWORD)> call;
    } cases[] = {
        {"ini name", ini, [&](LPWSTR b, DWORD n) { return CmnGetIniFileNameForApi(b, n, 0, local_) != FALSE; }},
        {"driver folder", driver,
         [&](LPWSTR b, DWORD n) { return CmnGetDriverDirForPrinter(local_, b, n) && b[0]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Room for the terminator included: the INI path has 18 characters, so 19 fits and 18 must
        // be refused.
        DWORD fits = DWORD(c.expected.size() + 1);
        // The # filling makes stray writes visible: with a capacity of 18, index 18 and everything
        // after it must still be #.
        std::u16string buffer(CMN_PATH_CCH, u'#');
        EXPECT_FALSE(c.call(buffer.data(), fits - 1));
        EXPECT_EQ(buffer[0], u'\0');
        EXPECT_EQ(buffer.find_first_not_of(u'#', fits - 1), std::u16string::npos) << "written beyond the capacity";
        buffer.assign(CMN_PATH_CCH, u'#');
        EXPECT_TRUE(c.call(buffer.data(), fits));
        EXPECT_EQ(std::u16string(buffer.c_str()), c.expected);
        EXPECT_EQ(buffer[fits], u'#');
        buffer.assign(CMN_PATH_CCH, u'#');
        // The result is ignored, because the driver folder's check would read the untouched # as
        // text and prove nothing.
        c.call(buffer.data(), 0);
        EXPECT_EQ(buffer.find_first_not_of(u'#'), std::u16string::npos) << "a zero capacity is left alone";
    }
}

TEST_F(FoldersTest, DriverFolderAndItsFallback) {
    Ctx c(local_);
    EXPECT_EQ(std::u16string(CmnGetDriverDir(&c.ctx)), DriverFolder());
    EXPECT_EQ(std::u16string(CmnGetDriverFilePath(&c.ctx, u"x.dll")), DriverFolder() + u"x.dll");
    EXPECT_EQ(std::u16string(CmnGetModelIniPath(&c.ctx)), DriverFolder() + u"Semvik.ini");
    // Without a printer there is no driver information to read, so the spooler's driver folder
    // below the system folder is the answer.
    Ctx none(nullptr);
    EXPECT_EQ(std::u16string(CmnGetDriverDir(&none.ctx)), u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\");
    WCHAR out[CMN_PATH_CCH];
    EXPECT_EQ(std::u16string(CmnGetDriverDirForPrinter(local_, out, CMN_PATH_CCH)), DriverFolder());
    EXPECT_EQ(CmnGetDriverDirForPrinter(local_, nullptr, CMN_PATH_CCH), nullptr);
    EXPECT_EQ(std::u16string(CmnBuildDriverPath(out, CMN_PATH_CCH, u"a.qsr", local_)), DriverFolder() + u"a.qsr");
}

// Out of memory at any allocation, C++ allocations included: each operation gives
// its full answer, its failure (an empty path) or the fallback it takes when the
// printer's information cannot be read, and nothing throws. The results are kept in
// fixed buffers, so the test itself allocates nothing while memory fails.
TEST_F(FoldersTest, OutOfMemoryAnywhereGivesTheAnswerOrAFailure) {
    SetText(served_, u"_VDLXDirectoryClient", u"%SYSTEMROOT%");
    constexpr int kOperations = 8;
    using Results = WCHAR[kOperations][CMN_PATH_CCH];
    auto run = [this](Results& out) {
        Ctx c(local_), served(served_);
        // Copies without allocating and writes a terminator after each character; a null or empty
        // text leaves the slot as it was, which is empty.
        auto keep = [](WCHAR* slot, LPCWSTR text) {
            for (int i = 0; text && text[i] && i + 1 < CMN_PATH_CCH; ++i) slot[i] = text[i], slot[i + 1] = 0;
        };
        keep(out[0], CmnGetSettingsIniPath(&c.ctx));
        keep(out[1], CmnGetModelIniPath(&c.ctx));
        keep(out[2], CmnGetDriverFilePath(&c.ctx, u"x.dll"));
        CmnGetIniFileNameForApi(out[3], CMN_PATH_CCH, 0, local_);
        CmnBuildDriverPath(out[4], CMN_PATH_CCH, u"a.qsr", local_);
        const char16_t marker[] = u"%windir%a.qsr";
        std::copy(std::begin(marker), std::end(marker), out[5]);
        CmnExpandPath(out[5], CMN_PATH_CCH, 1, &c.ctx);
        CmnBuildQsrPath(out[6], u"C:\\elsewhere\\My.qst", CMN_PATH_CCH, &c.ctx);
        CmnGetCommonSettingsFolder(out[7], CMN_PATH_CCH, &served.ctx);
    };
    // Static, so both start zeroed and the large arrays stay off the stack.
    static Results good, got;
    run(good);
    // Every operation must give a path while memory lasts; otherwise an empty answer in the rounds
    // below could not be told from a failure.
    for (const auto& answer : good) ASSERT_NE(answer[0], 0);
    const std::u16string spool = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\";
    // One entry per slot of run, in the same order. An empty entry means there is no substitute
    // path, only the full answer or failure; the last is the default folder used when the served
    // printer's value cannot be read.
    const std::u16string fallback[kOperations] = {u"", spool + u"Semvik.ini", spool + u"x.dll", u"", u"", u"", u"",
                                                  u"C:\\_vdlx"};
    for (int n = 1; n <= 60; ++n) {
        // Clears the last round's answers, which would otherwise pass for good ones where an
        // operation now writes nothing.
        std::fill(&got[0][0], &got[0][0] + sizeof got / sizeof got[0][0], WCHAR(0));
        plattest::FailAllocationAfter(n);
        run(got);
        // Must come before the checks, since the strings and messages they build allocate memory
        // themselves.
        plattest::FailAllocationAfter(0);
        for (int k = 0; k < kOperations; ++k) {
            std::u16string answer(got[k]);
            EXPECT_TRUE(answer.empty() || answer == good[k] || answer == fallback[k])
                << "allocation " << n << ", operation " << k << ": " << testkit::Utf8(answer);
        }
    }
}

TEST_F(FoldersTest, NoUiResourceModuleGivesAnEmptyPath) {
    Ctx c(local_);
    EXPECT_EQ(std::u16string(CmnGetUiResourcePath(&c.ctx)), u"");
    EXPECT_FALSE(CmnIsJapaneseUiResource(&c.ctx));
    // A null context gives a null pointer, while a context without the module gives an empty
    // string.
    EXPECT_EQ(CmnGetUiResourcePath(nullptr), nullptr);
}

TEST_F(FoldersTest, ModeOneExpansionUsesTheDriverAndSettingsFolders) {
    Ctx c(local_);
    // In mode 1 the markers do not mean the Windows folders: %windir% stands for the driver folder
    // and %sysdir% for the common settings folder. No backslash follows the marker, as the folder
    // brings its own.
    const std::pair<const char16_t*, std::u16string> cases[] = {
        {u".\\a.qsr", DriverFolder() + u"a.qsr"},
        {u"a.qsr", DriverFolder() + u"a.qsr"},
        {u"%windir%a.qsr", DriverFolder() + u"a.qsr"},
        {u"%sysdir%a.qsr", u"C:\\_vdlx\\a.qsr"},
    };
    for (const auto& [path, expected] : cases) {
        // Zeroed because copy() adds no terminator; the expansion then works in this same buffer.
        WCHAR buffer[CMN_PATH_CCH] = {};
        std::u16string(path).copy(buffer, CMN_PATH_CCH);
        EXPECT_TRUE(CmnExpandPath(buffer, CMN_PATH_CCH, 1, &c.ctx)) << testkit::Utf8(path);
        EXPECT_EQ(std::u16string(buffer), expected);
    }
}

TEST_F(FoldersTest, NamesComeFromThePrinterOnce) {
    Ctx c(local_);
    EXPECT_EQ(std::u16string(CmnGetPrinterName(&c.ctx)), u"Local");
    EXPECT_EQ(std::u16string(CmnGetDriverName(&c.ctx)), commontest::kDriver);
    // The state starts at 0; reading the names leaves 2 for a local printer and 1 for a served
    // one, whose name also carries its server.
    EXPECT_EQ(c.state.servedCache, 2u);
    Ctx served(served_);
    EXPECT_EQ(std::u16string(CmnGetPrinterName(&served.ctx)), u"\\\\server\\Shared");
    EXPECT_EQ(served.state.servedCache, 1u);
    EXPECT_EQ(CmnGetPrinterName(nullptr), nullptr);
}

}  // namespace
