// Where a key path leads and what a value holds are kept by a process between calls,
// and stay true to the database that every process of the root shares: a key or value
// made, changed or deleted by another process (or through another handle) is seen at
// the next open or query.
#include <functional>
#include <string>

#include "tests/support/testkit.h"

namespace {

using testkit::ExitStatus;
using testkit::Spawn;

class RegistryKeptTest : public testkit::RootTest {};

constexpr char16_t kPath[] = u"Software\\Kept\\Inner";

LSTATUS OpenResult(HKEY root, const char16_t* path = kPath) {
    HKEY k = nullptr;
    LSTATUS rc = RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &k);
    if (k) RegCloseKey(k);
    return rc;
}

LSTATUS Create(HKEY root) {
    HKEY k = nullptr;
    LSTATUS rc = RegCreateKeyExW(root, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    if (k) RegCloseKey(k);
    return rc;
}

TEST_F(RegistryKeptTest, AnotherProcessesKeysAreSeenAtTheNextOpen) {
    struct Case {
        const char* what;
        HKEY root;
        bool existsAtFirst;
        std::function<LSTATUS(HKEY)> change;  // in the other process
        LSTATUS afterwards;
    };
    auto remove = [](HKEY root) {
        LSTATUS rc = RegDeleteKeyW(root, kPath);
        return rc ? rc : RegDeleteKeyW(root, u"Software\\Kept");
    };
    const Case cases[] = {
        {"made under the machine", HKEY_LOCAL_MACHINE, false, Create, ERROR_SUCCESS},
        {"made under the user", HKEY_CURRENT_USER, false, Create, ERROR_SUCCESS},
        {"deleted under the machine", HKEY_LOCAL_MACHINE, true, remove, ERROR_FILE_NOT_FOUND},
        {"deleted under the user", HKEY_CURRENT_USER, true, remove, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.existsAtFirst) {
            ASSERT_EQ(Create(c.root), ERROR_SUCCESS);
        }
        const LSTATUS first = c.existsAtFirst ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        // Opened twice, so that the second open is answered from what was kept.
        ASSERT_EQ(OpenResult(c.root), first);
        ASSERT_EQ(OpenResult(c.root), first);

        HKEY root = c.root;
        auto change = c.change;
        ASSERT_EQ(ExitStatus(Spawn([root, change] { return change(root) == ERROR_SUCCESS ? 0 : 1; })), 0);
        EXPECT_EQ(OpenResult(c.root), c.afterwards);
        if (c.afterwards == ERROR_SUCCESS) remove(c.root);
    }
}

// An error as text, so that a failed comparison shows what came instead of a value.
std::u16string Error(LSTATUS rc) { return u"error " + std::u16string(1, char16_t(rc)); }

// What a query of the kept-open key's "Dir" value gives: its text, or the error.
std::u16string QueryDir(HKEY key) {
    char16_t text[64] = {};
    DWORD size = sizeof text, type = 0;
    LSTATUS rc = RegQueryValueExW(key, u"Dir", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
    if (rc != ERROR_SUCCESS) return Error(rc);
    return std::u16string(text, size / sizeof(char16_t) - 1);
}

LSTATUS SetDir(HKEY root, const char16_t* text) {
    HKEY k = nullptr;
    LSTATUS rc = RegCreateKeyExW(root, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    if (rc) return rc;
    rc = RegSetValueExW(k, u"Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        DWORD((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t)));
    RegCloseKey(k);
    return rc;
}

TEST_F(RegistryKeptTest, ValuesChangedElsewhereAreSeenAtTheNextQuery) {
    ASSERT_EQ(SetDir(HKEY_LOCAL_MACHINE, u"C:\\First"), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    // Asked twice, so that the second answer is the kept one.
    EXPECT_EQ(QueryDir(key), u"C:\\First");
    EXPECT_EQ(QueryDir(key), u"C:\\First");

    // Through another handle of this process.
    ASSERT_EQ(SetDir(HKEY_LOCAL_MACHINE, u"C:\\Second"), ERROR_SUCCESS);
    EXPECT_EQ(QueryDir(key), u"C:\\Second");

    // By other processes: changed, deleted, and the key itself deleted.
    auto inChild = [](std::function<LSTATUS()> change) {
        return ExitStatus(Spawn([change] { return change() == ERROR_SUCCESS ? 0 : 1; }));
    };
    ASSERT_EQ(inChild([] { return SetDir(HKEY_LOCAL_MACHINE, u"C:\\Third"); }), 0);
    EXPECT_EQ(QueryDir(key), u"C:\\Third");
    EXPECT_EQ(QueryDir(key), u"C:\\Third");
    ASSERT_EQ(inChild([] {
                  HKEY k = nullptr;
                  LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_SET_VALUE, &k);
                  if (rc) return rc;
                  rc = RegDeleteValueW(k, u"Dir");
                  RegCloseKey(k);
                  return rc;
              }),
              0);
    EXPECT_EQ(QueryDir(key), Error(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(QueryDir(key), Error(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(inChild([] { return RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPath); }), 0);
    EXPECT_EQ(QueryDir(key), Error(ERROR_KEY_DELETED));

    // A handle that may not query is refused, whatever another handle was told.
    ASSERT_EQ(SetDir(HKEY_LOCAL_MACHINE, u"C:\\Fourth"), ERROR_SUCCESS);
    HKEY again = nullptr, setOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_QUERY_VALUE, &again), ERROR_SUCCESS);
    EXPECT_EQ(QueryDir(again), u"C:\\Fourth");
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_SET_VALUE, &setOnly), ERROR_SUCCESS);
    EXPECT_EQ(QueryDir(setOnly), Error(ERROR_ACCESS_DENIED));
    for (HKEY k : {key, again, setOnly}) RegCloseKey(k);
}

}  // namespace
