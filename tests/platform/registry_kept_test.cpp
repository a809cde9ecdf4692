// Where a key path leads is kept by a process between calls, and stays true to the
// database that every process of the root shares: a key made or deleted by another
// process is found or missed at the next open.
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

}  // namespace
