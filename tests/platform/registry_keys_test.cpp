// Registry keys: creation and opening, names without regard to case, the
// administrator rule of HKEY_LOCAL_MACHINE, deletion and enumeration.
#include <vector>

#include "tests/support/testkit.h"

namespace {

class RegistryKeyTest : public testkit::RootTest {
protected:
    // Creates a key (and its parents) and closes it.
    void Make(HKEY root, const std::u16string& path) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), 0);
        RegCloseKey(k);
    }
    // Names of the subkeys of a key in enumeration order.
    std::vector<std::u16string> SubKeys(HKEY k) {
        std::vector<std::u16string> names;
        for (DWORD i = 0;; ++i) {
            WCHAR name[256];
            DWORD chars = 256;
            LSTATUS rc = RegEnumKeyExW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            EXPECT_EQ(rc, 0);
            if (rc) break;
            names.emplace_back(name, chars);
        }
        return names;
    }
};

TEST_F(RegistryKeyTest, CreateReportsDispositionAndKeepsTheFirstSpelling) {
    HKEY k = nullptr;
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\ZavudoziRoz\\RuvAvorud", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &k, &disp),
              0);
    EXPECT_EQ(disp, DWORD(REG_CREATED_NEW_KEY));
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\quarn\\zavudoziroz\\RUVAVORUD", 0, nullptr, 0,
                              KEY_READ, nullptr, &k, &disp),
              0);
    EXPECT_EQ(disp, DWORD(REG_OPENED_EXISTING_KEY));
    RegCloseKey(k);

    HKEY sw = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software", 0, KEY_READ, &sw), 0);
    EXPECT_EQ(SubKeys(sw), std::vector<std::u16string>{u"QUARN"});
    RegCloseKey(sw);
}

TEST_F(RegistryKeyTest, MissingKeyIsFileNotFoundAndLeavesNoHandle) {
    Make(HKEY_LOCAL_MACHINE, u"Software\\A");
    HKEY k = reinterpret_cast<HKEY>(0x1234);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\A\\B", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Nowhere", &k), ERROR_FILE_NOT_FOUND);
}

// What a standard user may do: read HKLM, nothing that writes there; all of HKCU.
TEST_F(RegistryKeyTest, StandardUserGetsReadRightsOnlyUnderLocalMachine) {
    Make(HKEY_LOCAL_MACHINE, u"Software\\Shared");
    Make(HKEY_CURRENT_USER, u"Software\\Mine");
    Profile().admin = false;
    struct Case {
        HKEY root;
        const char16_t* path;
        REGSAM desired;
        LSTATUS expected;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, u"Software\\Shared", KEY_READ, 0},
        {HKEY_LOCAL_MACHINE, u"Software\\Shared", KEY_QUERY_VALUE, 0},
        {HKEY_LOCAL_MACHINE, u"Software\\Shared", 0x02000000 /*MAXIMUM_ALLOWED*/, 0},
        {HKEY_LOCAL_MACHINE, u"Software\\Shared", 0x80000000 /*GENERIC_READ*/, 0},
        {HKEY_LOCAL_MACHINE, u"Software\\Shared", KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, u"Software\\Shared", KEY_WRITE, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, u"Software\\Shared", KEY_SET_VALUE, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, u"Software\\Shared", KEY_CREATE_SUB_KEY, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, u"Software\\Shared", 0x40000000 /*GENERIC_WRITE*/, ERROR_ACCESS_DENIED},
        {HKEY_CURRENT_USER, u"Software\\Mine", KEY_ALL_ACCESS, 0},
        {HKEY_CURRENT_USER, u"Software\\Mine", KEY_WRITE, 0},
    };
    for (auto& c : cases) {
        HKEY k = nullptr;
        EXPECT_EQ(RegOpenKeyExW(c.root, c.path, 0, c.desired, &k), c.expected) << std::hex << c.desired;
        EXPECT_EQ(k != nullptr, c.expected == 0);
        if (k) RegCloseKey(k);
    }

    // Creating below HKLM is refused and leaves nothing behind.
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared\\New", 0, nullptr, 0, KEY_READ, nullptr, &k,
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_ACCESS_DENIED);
    DWORD one = 1;
    EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Shared"), ERROR_ACCESS_DENIED);
    Profile().admin = true;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared\\New", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_READ, &k), 0);
    RegCloseKey(k);
}

TEST_F(RegistryKeyTest, MaximumAllowedHandleOfStandardUserCannotWrite) {
    Make(HKEY_LOCAL_MACHINE, u"Software\\Shared");
    Profile().admin = false;
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"Software\\Shared", &k), 0);
    DWORD v = 7;
    EXPECT_EQ(RegSetValueExW(k, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExW(k, u"V", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
}

TEST_F(RegistryKeyTest, ReadOnlyHandleRefusesEveryWriteAndChangesNothing) {
    HKEY w = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\R", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &w, nullptr),
              0);
    DWORD v = 1;
    ASSERT_EQ(RegSetValueExW(w, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), 0);
    HKEY r = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\R", 0, KEY_READ, &r), 0);
    DWORD two = 2;
    EXPECT_EQ(RegSetValueExW(r, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(r, u"V"), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExW(r, u"Sub", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
    DWORD got = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(r, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), 0);
    EXPECT_EQ(got, 1u);
    RegCloseKey(r);
    RegCloseKey(w);
}

TEST_F(RegistryKeyTest, DeleteKeyRefusesKeysWithSubkeysAndOldHandlesSeeItGone) {
    Make(HKEY_CURRENT_USER, u"Software\\P\\C");
    HKEY p = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\P", 0, KEY_ALL_ACCESS, &p), 0);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\P"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(p, u"c"), 0);
    EXPECT_EQ(RegDeleteKeyW(p, u"c"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"software\\p"), 0);
    DWORD n = 0;
    EXPECT_EQ(RegQueryInfoKeyW(p, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(p), 0);
    EXPECT_EQ(RegCloseKey(p), ERROR_INVALID_HANDLE);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\P", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryKeyTest, SubkeysEnumerateInNameOrderAndShortBuffersGetMoreData) {
    for (auto* name : {u"beta", u"Alpha", u"gamma", u"Delta"})
        Make(HKEY_CURRENT_USER, u"Software\\E\\" + std::u16string(name));
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\E", 0, KEY_READ, &k), 0);
    EXPECT_EQ(SubKeys(k), (std::vector<std::u16string>{u"Alpha", u"beta", u"Delta", u"gamma"}));
    WCHAR name[5];
    DWORD chars = 5;  // "Alpha" needs 6 with its terminator
    EXPECT_EQ(RegEnumKeyExW(k, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    chars = 5;
    EXPECT_EQ(RegEnumKeyExW(k, 1, name, &chars, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(chars, 4u);

    DWORD subKeys = 0, maxSub = 0, values = 9;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, nullptr, nullptr,
                               nullptr, &written),
              0);
    EXPECT_EQ(subKeys, 4u);
    EXPECT_EQ(maxSub, 5u);
    EXPECT_EQ(values, 0u);
    EXPECT_NE(written.dwHighDateTime, 0u);
    RegCloseKey(k);
}

TEST_F(RegistryKeyTest, CurrentUserIsPerUserOfTheProfile) {
    Profile().user = u"alice";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Prefs", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                              nullptr),
              0);
    RegCloseKey(k);
    Profile().user = u"bob";
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Prefs", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    Profile().user = u"ALICE";
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Prefs", 0, KEY_READ, &k), 0);
    RegCloseKey(k);
}

TEST_F(RegistryKeyTest, EmptySubkeyOpensTheKeyItself) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"", 0, KEY_READ, &k), 0);
    EXPECT_EQ(k, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, nullptr, &k), 0);
    EXPECT_EQ(k, HKEY_CURRENT_USER);
    Make(HKEY_CURRENT_USER, u"Software\\S");
    HKEY s = nullptr, same = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\S", 0, KEY_READ, &s), 0);
    EXPECT_EQ(RegOpenKeyW(s, u"", &same), 0);
    EXPECT_EQ(same, s);
    EXPECT_EQ(RegCloseKey(s), 0);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), 0);
}

TEST_F(RegistryKeyTest, DatabaseFollowsTheRoot) {
    Make(HKEY_LOCAL_MACHINE, u"Software\\Here");
    std::string first = root_;
    plattest::SetRoot(root_ + "/second");
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Here", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    plattest::SetRoot(first);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Here", 0, KEY_READ, &k), 0);
    RegCloseKey(k);
}

}  // namespace
