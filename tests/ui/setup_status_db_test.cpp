// Registration of the printer's models in the device-status database "hovik.ini": one
// model or a list of models, what the installer INI and the model INI add, the names a
// status monitor may load, and the update that writes only when an entry differs.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/setup/inst_packages.h"

namespace {

using uitest::UiContextTest;

// Checks how a printer's models are entered in the status database, by writing small INI texts,
// calling the registration functions and comparing the whole database file. The model INI maps the
// driver name to a model and gives a listed model its ResDll; the installer INI adds LoadDll32 and
// Version32, stored as LoadDll and Version. Numbered sections starting at Models1 form a list that
// takes precedence over the single model in Models. The tests share the fixture's context, whose
// current model name is set by one call and used by later reads.
class StatusDbTest : public UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        // Writing an INI value does not create missing folders, so the folder must exist before
        // the first registration.
        MakeDirs(Profile().systemDir);
        db_ = Profile().systemDir + u"\\hovik.ini";
    }
    // Each call replaces the whole file, so a later step must repeat every section it still needs.
    void ModelIni(const std::string& text) { WriteFile(DriverFolder() + u"Semvik.ini", text); }
    void InstallerIni(const std::string& text) { WriteFile(DriverFolder() + u"Fuldo.INI", text); }
    std::string Db() { return GetFileAttributesW(db_.c_str()) == INVALID_FILE_ATTRIBUTES ? "<none>" : ReadFile(db_); }
    static std::string Driver() { return testkit::Utf8(commontest::kDriver); }
    std::u16string db_;
};

TEST_F(StatusDbTest, EachModelOfTheListIsRegisteredAndTheSingleModelIsNotRead) {
    ModelIni("[Models]\r\n" + Driver() + "=M0\r\n[Models1]\r\n" + Driver() + "=M1\r\n[Models2]\r\n" + Driver() +
             "=M2\r\n[M1]\r\nResDll=NOLWAd64.dll\r\n[M2]\r\nResDll=Other.dll\r\n");
    InstallerIni("[M1]\r\nLoadDll32=Mon32.dll\r\nVersion32=2.1\r\n[M2]\r\nLoadDll32=\r\nVersion32=3.0\r\n");
    EXPECT_EQ(InstRegisterStatusDb(ctx_), 1);
    // M2's empty LoadDll32 yields no LoadDll key at all, and M0 is absent because the list was
    // found first.
    EXPECT_EQ(Db(), "[M1]\r\nLoadDll=Mon32.dll\r\nResDll=NOLWAd64.dll\r\nVersion=2.1\r\n"
                    "[M2]\r\nResDll=Other.dll\r\nVersion=3.0\r\n");
    EXPECT_EQ(InstRegisterStatusDbList(ctx_), 1);
    EXPECT_EQ(InstCheckStatusDbList(ctx_), 1);
}

TEST_F(StatusDbTest, TheSingleModelGetsTheStatusModuleAndTheInstallersValues) {
    // Leading blanks of the model name go; without an installer INI only "ResDll".
    ModelIni("[Models]\r\n" + Driver() + "=  M0\r\n[Models2]\r\n" + Driver() + "=M2\r\n");
    // Models2 without Models1 is no list, so the list call returns 0 and the next call falls back
    // to M0.
    EXPECT_EQ(InstRegisterStatusDbList(ctx_), 0);
    EXPECT_EQ(InstRegisterStatusDb(ctx_), 1);
    EXPECT_EQ(Db(), "[M0]\r\nResDll=NOLWAd64.dll\r\n");
    InstallerIni("[M0]\r\nLoadDll32=Mon32.dll\r\nVersion32=2.1\r\n");
    EXPECT_EQ(InstRegisterStatusDb(ctx_), 1);
    // ResDll stays first because the second registration updates the existing section and appends
    // the new keys.
    EXPECT_EQ(Db(), "[M0]\r\nResDll=NOLWAd64.dll\r\nLoadDll=Mon32.dll\r\nVersion=2.1\r\n");
    // No model for the driver: nothing registered.
    std::remove(Host(db_).c_str());
    ModelIni("[Models]\r\nOther Driver=M9\r\n");
    EXPECT_EQ(InstRegisterStatusDb(ctx_), 0);
    EXPECT_EQ(InstUpdateStatusDbEntry(ctx_), 0);
    EXPECT_EQ(Db(), "<none>");
}

TEST_F(StatusDbTest, ModuleNamesThatAreNoBareFileNamesAreNotRegistered) {
    ModelIni("[Models1]\r\n" + Driver() + "=M1\r\n[M1]\r\nResDll=..\\evil.dll\r\n[Models]\r\n" + Driver() +
             "=M0\r\n");
    InstallerIni("[M1]\r\nLoadDll32=C:\\tools\\mon.dll\r\nVersion32=1\r\n[M0]\r\nLoadDll32=sub\\mon.dll\r\n");
    EXPECT_EQ(InstRegisterStatusDb(ctx_), 1);
    // Both names for M1 contain a path and are dropped one by one; the version is still
    // registered.
    EXPECT_EQ(Db(), "[M1]\r\nVersion=1\r\n");
    std::remove(Host(db_).c_str());
    // With Models1 gone the single model is used: its "sub\mon.dll" is dropped too, while the
    // default ResDll remains.
    ModelIni("[Models]\r\n" + Driver() + "=M0\r\n");
    EXPECT_EQ(InstRegisterStatusDb(ctx_), 1);
    EXPECT_EQ(Db(), "[M0]\r\nResDll=NOLWAd64.dll\r\n");
}

TEST_F(StatusDbTest, TheUpdateWritesOnlyWhenAnEntryDiffers) {
    ModelIni("[Models]\r\n" + Driver() + "=M0\r\n");
    InstallerIni("[M0]\r\nLoadDll32=X.dll\r\nVersion32=2.1\r\n");
    // Differs from the INI values only in letter case, which must not count as a difference.
    const std::string same = "[M0]\r\nLoadDll=x.DLL\r\nResDll=nolwad64.DLL\r\nVersion=2.1\r\n";
    WriteFile(db_, same);
    const ULONGLONG old = 130000000000000000ull;
    // An old write time reveals a rewrite even if the text came out the same.
    ASSERT_TRUE(plattest::SetFileWriteTime(db_, old));
    EXPECT_EQ(InstUpdateStatusDbEntry(ctx_), 1);
    EXPECT_EQ(Db(), same);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(db_.c_str(), GetFileExInfoStandard, &data));
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime, old);

    // Another version: registered again.
    InstallerIni("[M0]\r\nLoadDll32=X.dll\r\nVersion32=2.2\r\n");
    EXPECT_EQ(InstUpdateStatusDbEntry(ctx_), 1);
    // The changed version rewrites the other values as well: "x.DLL" becomes "X.dll".
    EXPECT_EQ(Db(), "[M0]\r\nLoadDll=X.dll\r\nResDll=NOLWAd64.dll\r\nVersion=2.2\r\n");

    // A list whose entry differs is registered again whole.
    ModelIni("[Models1]\r\n" + Driver() + "=M1\r\n[Models2]\r\n" + Driver() + "=M2\r\n[M1]\r\nResDll=NOLWAd64.dll\r\n"
             "[M2]\r\nResDll=NOLWAd64.dll\r\n");
    InstallerIni("[M1]\r\nVersion32=1\r\n[M2]\r\nVersion32=1\r\n");
    // M1 already matches, so the missing M2 section alone must trigger the registration.
    WriteFile(db_, "[M1]\r\nResDll=NOLWAd64.dll\r\nVersion=1\r\n");
    EXPECT_EQ(InstUpdateStatusDbEntry(ctx_), 1);
    EXPECT_EQ(Db(), "[M1]\r\nResDll=NOLWAd64.dll\r\nVersion=1\r\n[M2]\r\nResDll=NOLWAd64.dll\r\nVersion=1\r\n");
}

TEST_F(StatusDbTest, EntriesAreReadForTheModelLastNamed) {
    // The "#" filler shows that a failed read empties the buffer instead of leaving it untouched.
    WCHAR load[64] = u"#", version[64] = u"#", res[64] = u"#";
    ctx_->state->modelName[0] = 0;
    EXPECT_EQ(InstReadInstallerDllEntry(load, 64, version, 64, ctx_), 0);
    EXPECT_EQ(std::u16string(load), u"");
    ModelIni("[Models]\r\n" + Driver() + "=M0\r\n");
    InstallerIni("[M0]\r\nLoadDll32=Mon32.dll\r\nVersion32=2.1\r\n");
    WriteFile(db_, "[M0]\r\nLoadDll=A.dll\r\nResDll=B.dll\r\nVersion=9\r\n");
    // Makes M0 the current model for the reads below, and replaces the differing database values,
    // so A.dll, B.dll and 9 are gone by the last check.
    EXPECT_EQ(InstUpdateStatusDbEntry(ctx_), 1);
    EXPECT_EQ(InstReadInstallerDllEntry(load, 64, version, 64, ctx_), 1);
    EXPECT_EQ(std::u16string(load), u"Mon32.dll");
    EXPECT_EQ(std::u16string(version), u"2.1");
    EXPECT_EQ(InstReadStatusDbEntry(load, 64, res, 64, version, 64, db_.c_str(), ctx_), 1);
    EXPECT_EQ(std::u16string(load) + u"," + res + u"," + version, u"Mon32.dll,NOLWAd64.dll,2.1");
}

}  // namespace
