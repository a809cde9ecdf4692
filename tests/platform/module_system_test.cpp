// The built-in system modules that drivers load by bare name.
#include <cstring>

#include "tests/support/testkit.h"

namespace {

// GetProcAddress gives one generic function type for each export, so the result goes through void
// (*)() before it becomes F. Nothing checks F against the real signature; the caller must name the
// matching PFN_ type. An unknown name stays null through both casts, which is why the tests assert
// on the result before calling it.
template <class F>
F Proc(HMODULE h, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
}

class SystemModuleTest : public testkit::RootTest {};

// The profile-folder lookup of the common library: the thread token, else the
// process token, then the two-call size protocol of GetUserProfileDirectoryW.
TEST_F(SystemModuleTest, UserProfileDirectoryFollowsTheSizeProtocol) {
    Profile().user = u"tanaka";
    HMODULE userenv = LoadLibraryW(u"UserEnv.dll");
    ASSERT_NE(userenv, nullptr);
    auto getDir = Proc<PFN_GetUserProfileDirectoryW>(userenv, "GetUserProfileDirectoryW");
    ASSERT_NE(getDir, nullptr);

    HANDLE token = nullptr;
    // The test thread impersonates nobody, so it has no token of its own. ERROR_NO_TOKEN is the
    // one error that tells a caller to go on to the process token, and any other would end the
    // lookup.
    ASSERT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    ASSERT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));

    const std::u16string expected = u"C:\\Users\\tanaka";
    DWORD size = 0;
    SetLastError(0);
    // size is capacity on the way in and need on the way out. The path has 15 characters, so 16
    // comes back with the terminator.
    EXPECT_FALSE(getDir(token, nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, expected.size() + 1);

    WCHAR small[5];
    // The call before left 16 in size, so it must be set again to the true capacity of the buffer,
    // here and before each later call.
    size = 5;
    EXPECT_FALSE(getDir(token, small, &size));
    EXPECT_EQ(size, expected.size() + 1);

    WCHAR buf[MAX_PATH];
    size = MAX_PATH;
    ASSERT_TRUE(getDir(token, buf, &size));
    EXPECT_EQ(std::u16string(buf), expected);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_TRUE(Exists(expected));  // the profile folder exists, as on any machine

    CloseHandle(token);
    SetLastError(0);
    // With the size valid again, the closed handle is the only reason left to fail.
    size = MAX_PATH;
    EXPECT_FALSE(getDir(token, buf, &size));  // a closed handle
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    WCHAR path[MAX_PATH];
    GetModuleFileNameW(userenv, path, MAX_PATH);
    // The module was loaded as UserEnv.dll, yet its path comes back in lower case: it carries its
    // own spelling, not the caller's.
    EXPECT_EQ(std::u16string(path), u"C:\\Windows\\system32\\userenv.dll");
    EXPECT_TRUE(FreeLibrary(userenv));
}

TEST_F(SystemModuleTest, KnownFoldersComeFromShell32AndAreFreedByOle32) {
    Profile().user = u"jan";
    HMODULE shell32 = LoadLibraryW(u"shell32.dll");
    HMODULE ole32 = LoadLibraryW(u"OLE32");
    ASSERT_NE(shell32, nullptr);
    ASSERT_NE(ole32, nullptr);
    auto known = Proc<PFN_SHGetKnownFolderPath>(shell32, "SHGetKnownFolderPath");
    auto taskFree = Proc<PFN_CoTaskMemFree>(ole32, "CoTaskMemFree");
    ASSERT_NE(known, nullptr);
    ASSERT_NE(taskFree, nullptr);

    // Counted after both modules are loaded, so that only the blocks of the returned paths can
    // move the number. Each path belongs to the caller until taskFree releases it.
    long live = plattest::LiveHeapBlocks();
    struct Case {
        const KNOWNFOLDERID* id;
        const char16_t* path;
    } cases[] = {
        {&FOLDERID_LocalAppDataLow, u"C:\\Users\\jan\\AppData\\LocalLow"},
        {&FOLDERID_LocalAppData, u"C:\\Users\\jan\\AppData\\Local"},
        {&FOLDERID_RoamingAppData, u"C:\\Users\\jan\\AppData\\Roaming"},
        {&FOLDERID_ProgramData, u"C:\\ProgramData"},
    };
    for (auto& c : cases) {
        PWSTR path = nullptr;
        ASSERT_EQ(known(*c.id, 0, nullptr, &path), S_OK);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(std::u16string(path), c.path);
        EXPECT_TRUE(Exists(c.path));
        taskFree(path);
    }
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);

    // One flipped bit makes an id that is not in the table. path starts as a non-null junk
    // pointer, so the null check below proves that the failing call cleared it.
    GUID unknown = FOLDERID_LocalAppDataLow;
    unknown.Data1 ^= 1;
    PWSTR path = reinterpret_cast<PWSTR>(&unknown);
    EXPECT_EQ(known(unknown, 0, nullptr, &path), E_INVALIDARG);
    EXPECT_EQ(path, nullptr);

    // The older call answers the documents folder into a buffer of MAX_PATH.
    auto folderPath = Proc<PFN_SHGetFolderPathW>(shell32, "SHGetFolderPathW");
    ASSERT_NE(folderPath, nullptr);
    WCHAR documents[MAX_PATH] = {u'x'};
    EXPECT_EQ(folderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents), S_OK);
    EXPECT_EQ(std::u16string(documents), u"C:\\Users\\jan\\Documents");
    EXPECT_TRUE(Exists(documents));
    // Marked again so that the zero found below must come from the failing call, which empties the
    // buffer.
    documents[0] = u'x';
    EXPECT_EQ(folderPath(nullptr, 0x1A /* CSIDL_APPDATA */, nullptr, 0, documents), E_INVALIDARG);
    EXPECT_EQ(documents[0], 0);
    EXPECT_EQ(folderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, nullptr), E_INVALIDARG);

    EXPECT_EQ(GetProcAddress(ole32, "SHGetKnownFolderPath"), nullptr);  // each module has only its own exports
    FreeLibrary(shell32);
    FreeLibrary(ole32);
}

TEST_F(SystemModuleTest, SystemModulesLiveInTheSystemFolderOfTheProfile) {
    // Set before the load, because a full path is accepted only if its folder matches this one;
    // the match ignores case.
    Profile().systemDir = u"D:\\WINNT\\system32";
    HMODULE h = LoadLibraryW(u"D:\\winnt\\SYSTEM32\\userenv.dll");
    ASSERT_NE(h, nullptr);
    // A bare name without extension finds the loaded module and adds a reference, hence the two
    // FreeLibrary calls.
    EXPECT_EQ(LoadLibraryW(u"userenv"), h);
    FreeLibrary(h);
    FreeLibrary(h);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\system32\\userenv.dll"), nullptr);  // no longer the system folder
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

}  // namespace
