// Installed plug-ins from the registry, the plug-in list file and the printer data,
// and the UI-control plug-ins asked for their features (copies of the plug-in's
// stand-in and a recording plug-in of the test's own).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/persist/plg_registry.h"
#include "interfaces/uictrl_api.h"
#include "tests/common/persist/persist_fixture.h"

namespace {

// Checks which plug-ins are gathered from the registry and from VDLXPLUG.ini, how the background
// plug-in is found, and how UI-control plug-ins switch items on and off. PlgTest writes the
// registry keys, list file and printer data that the module then reads. UiControlTest adds
// plug-ins to load: copies of a demo DLL, and a recorder made of the Rec functions below. The
// recorder logs through g_asked into the running fixture, so it may be called only between that
// fixture's SetUp and TearDown.
constexpr char16_t kPluginRoot[] = u"Software\\QUARN\\VdlxPlugins\\";

// Widens byte by byte, so only ASCII text comes through unchanged.
std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

class PlgTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        // PlgBuildPluginList takes the folder as narrow text without a final backslash and puts in
        // its own when it completes a relative path.
        folder_ = testkit::Utf8(DriverFolder());
        folder_.pop_back();  // without its "\"
    }

    // A registry plug-in of a kind with its text and number values.
    void RegPlugin(const std::u16string& kind, const std::u16string& id,
                   std::vector<std::pair<std::u16string, std::u16string>> texts, DWORD forceRaw = 0) {
        HKEY key = nullptr;
        std::u16string path = kPluginRoot + kind + u"\\" + id;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The registry counts bytes and includes the terminating zero: "Kept" is stored as 10
        // bytes.
        for (auto& [name, value] : texts)
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((value.size() + 1) * 2));
        // With 0 the value is not written at all, so the plug-in has no ForceRAW entry.
        if (forceRaw) RegSetValueExW(key, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forceRaw), 4);
        RegCloseKey(key);
    }
    void ListFile(const std::string& text) { WriteFile(DriverFolder() + u"VDLXPLUG.ini", text); }
    // The caller releases the list with PlgFreePluginList; when no plug-in of the kind exists the
    // result is null, not an empty list.
    PluginList* Build(const char* kind) { return PlgBuildPluginList(kind, folder_.c_str()); }
    // A null list gives no ids, so a comparison fails cleanly instead of reading through the
    // pointer.
    static std::vector<std::string> Ids(const PluginList* list) {
        std::vector<std::string> ids;
        for (DWORD i = 0; list && i < list->count; ++i) ids.push_back(list->records[i]->id);
        return ids;
    }
    void SetDword(const std::u16string& name, DWORD value) {
        std::u16string n = name;
        SetPrinterDataW(printer_, n.data(), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
    }

    SettingsContext* ctx_ = nullptr;
    std::string folder_;
};

TEST_F(PlgTest, RegistryPluginsComeFirstAndTheFileAddsOnlyNewOnes) {
    RegPlugin(u"UIControl", u"com.example.one", {{u"Name", u"Reg One"}, {u"InstallPath", u"C:\\p\\one.dll"}}, 3);
    // PluginID1 is left out on purpose: Count is only the range to search, and a gap does not end
    // it. The first id differs from the registry's in case alone and counts as the same plug-in,
    // so "File One" must not appear.
    ListFile("[UIControl]\nCount=3\nPluginID0=COM.EXAMPLE.ONE\nPluginID2=com.example.two\n"
             "[COM.EXAMPLE.ONE]\nName=File One\n[com.example.two]\nName=Two\nInstallPath=two.dll\nPerPrinter=1\n");
    PluginList* list = Build("UIControl");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Ids(list), (std::vector<std::string>{"com.example.one", "com.example.two"}));
    EXPECT_STREQ(list->records[0]->name, "Reg One");
    EXPECT_STREQ(list->records[0]->installPath, "C:\\p\\one.dll");
    EXPECT_EQ(list->records[0]->forceRaw, 3u);
    // A bare file name from the list file is completed with the driver folder, while the full
    // registry path above stays as it was.
    EXPECT_EQ(list->records[1]->installPath, folder_ + "\\two.dll");
    EXPECT_EQ(list->records[1]->perPrinter, 1u);
    PlgFreePluginList(list);
    EXPECT_EQ(Build("TarvoUI"), nullptr);
}

TEST_F(PlgTest, TextsOverTheirLimitsCountAsAbsent) {
    std::u16string longPath = u"C:\\" + std::u16string(256, u'p') + u".dll";  // 260 bytes with its zero
    RegPlugin(u"UIControl", u"com.example.long", {{u"InstallPath", longPath}, {u"Name", u"Kept"}});
    // 251 characters with the zero make 252 bytes: one too many.
    RegPlugin(u"UIControl", u"com.example.limit",
              {{u"Name", std::u16string(251, u'n')}, {u"InstallPath", std::u16string(250, u'i')}});
    // An overlong id drops the whole entry, whereas an overlong path costs the plug-in only its
    // path.
    ListFile("[UIControl]\nCount=2\nPluginID0=" + std::string(251, 'x') + "\nPluginID1=com.example.file\n"
             "[com.example.file]\nInstallPath=" + std::string(251, 'q') + "\n");
    PluginList* list = Build("UIControl");
    ASSERT_NE(list, nullptr);
    // The registry plug-ins come back sorted by id here, not in the order they were created; the
    // list file's follow.
    ASSERT_EQ(Ids(list), (std::vector<std::string>{"com.example.limit", "com.example.long", "com.example.file"}));
    EXPECT_EQ(list->records[0]->name, nullptr);
    // Exactly 250 characters still fit. The path has no drive, yet nothing is put in front of it:
    // only paths from the list file are completed.
    EXPECT_EQ(list->records[0]->installPath, std::string(250, 'i'));
    EXPECT_EQ(list->records[1]->installPath, nullptr);
    EXPECT_STREQ(list->records[1]->name, "Kept");
    EXPECT_EQ(list->records[2]->installPath, nullptr);
    PlgFreePluginList(list);
}

TEST_F(PlgTest, StandardUsersSeeRegistryPlugins) {
    RegPlugin(u"UIControl", u"com.example.one", {});
    // Switched off only after the key is written, so just the building of the list runs with a
    // standard user's rights.
    plattest::Profile().admin = false;
    PluginList* list = Build("UIControl");
    EXPECT_EQ(Ids(list), std::vector<std::string>{"com.example.one"});
    PlgFreePluginList(list);
}

TEST_F(PlgTest, BackgroundPluginIsFoundInAnyPlaceAndCaseOfTheList) {
    RegPlugin(u"TarvoUI", u"com.example.first", {{u"InstallPath", u"C:\\p\\first.dll"}});
    std::u16string upper = u"COM.QUARN.VDLX.TARVOUI";
    // Neither the first of its kind nor in lower case, so the search has to pass over another
    // plug-in and ignore case.
    RegPlugin(u"TarvoUI", upper, {{u"InstallPath", u"C:\\p\\tarvo.dll"}});
    char path[MAX_PATH] = {};
    EXPECT_TRUE(PlgGetBackgroundPluginPath(ctx_, path));
    EXPECT_STREQ(path, "C:\\p\\tarvo.dll");
    // Without a buffer the call only tells whether the plug-in is there.
    EXPECT_TRUE(PlgGetBackgroundPluginPath(ctx_, nullptr));

    // The printer's own list names it with the exact case only.
    SetDword(u"PluginIDCount", 2);
    SetText(printer_, u"PluginID0", u"com.example.first");
    SetText(printer_, u"PluginID1", upper);
    EXPECT_FALSE(PlgHasBackgroundPlugin(ctx_));
    SetText(printer_, u"PluginID1", u"com.quarn.vdlx.tarvoui");
    EXPECT_TRUE(PlgHasBackgroundPlugin(ctx_));
    // PluginID1 still holds the right id, but a count of 1 ends the search after PluginID0.
    SetDword(u"PluginIDCount", 1);
    EXPECT_FALSE(PlgHasBackgroundPlugin(ctx_));
}

TEST_F(PlgTest, BackgroundPluginWithoutAPathIsNotThere) {
    // Registered without an InstallPath, it must count as missing even when the caller asks for no
    // path.
    RegPlugin(u"TarvoUI", u"com.quarn.vdlx.tarvoui", {});
    EXPECT_FALSE(PlgGetBackgroundPluginPath(ctx_, nullptr));
}

// ---- UI-control plug-ins ----

std::vector<std::string>* g_asked = nullptr;
// Hands out a fixed dummy handle, which RecClose and RecQuery ignore. Opening is not logged.
BOOL WINAPI RecOpen(HANDLE, HANDLE* instance) {
    *instance = reinterpret_cast<HANDLE>(7);
    return TRUE;
}
void WINAPI RecClose(HANDLE) { g_asked->push_back("close"); }
// Logs every question before answering; the watermark feature gets 1 and any other 0, and the call
// itself succeeds either way.
BOOL WINAPI RecQuery(HANDLE, DWORD feature, DWORD* answer) {
    g_asked->push_back("query:" + std::to_string(feature));
    *answer = feature == UICTRL_FEATURE_WATERMARK;
    return TRUE;
}
UiControlInterface g_recTable = {{nullptr, nullptr}, RecOpen, RecClose, RecQuery};
// Any other interface version gets a null table and FALSE.
BOOL WINAPI RecGet(DWORD version, UiControlInterface** table) {
    *table = version == UICTRL_VERSION ? &g_recTable : nullptr;
    return *table != nullptr;
}
void WINAPI RecDispose(UiControlInterface*) { g_asked->push_back("dispose"); }

class UiControlTest : public PlgTest {
protected:
    void SetUp() override {
        PlgTest::SetUp();
        // Set before a test can load the recorder, since the Rec functions use the pointer
        // unchecked.
        g_asked = &asked_;
        // Items 79 and 60 start switched on, so a test can see which one a found feature turns
        // off: 79 goes with item 541, copy guard, and 60 with item 542, watermark.
        StgSetItemValue(ctx_, 79, 1);
        StgSetItemValue(ctx_, 60, 1);
    }
    void TearDown() override {
        g_asked = nullptr;
        PlgTest::TearDown();
    }
    // A copy of the plug-in's stand-in in the driver folder with its features.
    void StandIn(const std::string& file, bool copyGuard, bool waterMark) {
        std::error_code ec;
        // Each copy gets its own name, and the INI of the same name beside it sets its features,
        // so several can differ within one test.
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/UiCtrlDemo.dll",
                                   Host(DriverFolder() + W(file + ".dll")), ec);
        ASSERT_FALSE(ec) << ec.message();
        WriteFile(DriverFolder() + W(file + ".ini"), "[UIControl]\nCopyGuard=" +
                                                                     std::to_string(copyGuard) + "\nWaterMark=" +
                                                                     std::to_string(waterMark) + "\n");
    }
    void Recorder(const std::string& file) {
        // Registers the exports under a path in the driver folder without writing a file. The name
        // comes with its ".dll" here, while StandIn adds it.
        plattest::RegisterModule(DriverFolder() + W(file),
                                 {{"UICTRLGetInterface", RecGet}, {"UICTRLDisposeInterface", RecDispose}});
    }
    std::vector<std::string> asked_;
};

TEST_F(UiControlTest, FeaturesFoundOnceAreNotAskedAgain) {
    StandIn("guard", true, false);
    Recorder("rec.dll");
    ListFile("[UIControl]\nCount=2\nPluginID0=a\nPluginID1=b\n[a]\nInstallPath=guard.dll\n[b]\nInstallPath=rec.dll\n");
    PlgQueryUiControlPlugins(ctx_);
    EXPECT_EQ(Get(ctx_, 541), 1u);
    EXPECT_EQ(Get(ctx_, 542), 1u);
    EXPECT_EQ(Get(ctx_, 79), 0u);
    EXPECT_EQ(Get(ctx_, 60), 0u);
    // The guard plug-in has already supplied copy guard, so the recorder is asked for feature 2,
    // the watermark, alone. It must then be closed before its interface is disposed.
    EXPECT_EQ(asked_, (std::vector<std::string>{"query:2", "close", "dispose"}));
}

TEST_F(UiControlTest, WithoutPluginsTheFeaturesAreOffAndTheFunctionsKept) {
    // Starts at 1 so that the 0 afterwards proves the query resets an old result.
    StgSetItemValue(ctx_, 541, 1);
    PlgQueryUiControlPlugins(ctx_);
    EXPECT_EQ(Get(ctx_, 541), 0u);
    EXPECT_EQ(Get(ctx_, 542), 0u);
    EXPECT_EQ(Get(ctx_, 79), 1u);
    EXPECT_EQ(Get(ctx_, 60), 1u);
}

TEST_F(UiControlTest, APluginThatCannotServeIsSkipped) {
    StandIn("plain", false, false);
    StandIn("mark", false, true);
    Recorder("rec.dll");
    // Without its dispose function the recorder must be dropped before any question, which is why
    // the log stays empty.
    plattest::HideExport(DriverFolder() + u"rec.dll", "UICTRLDisposeInterface");
    // A file that does not exist, a module lacking an export and a plug-in without features come
    // first; the search must get past all three to the one with a watermark.
    ListFile("[UIControl]\nCount=4\nPluginID0=missing\nPluginID1=rec\nPluginID2=plain\nPluginID3=mark\n"
             "[missing]\nInstallPath=nowhere.dll\n[rec]\nInstallPath=rec.dll\n[plain]\nInstallPath=plain.dll\n"
             "[mark]\nInstallPath=mark.dll\n");
    PlgQueryUiControlPlugins(ctx_);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(Get(ctx_, 541), 0u);
    EXPECT_EQ(Get(ctx_, 542), 1u);
    EXPECT_EQ(Get(ctx_, 79), 1u);
    EXPECT_EQ(Get(ctx_, 60), 0u);
}

}  // namespace
