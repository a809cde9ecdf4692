// The registry shared by processes: concurrent writers lose nothing, a value
// committed by a process that is killed afterwards is still there, and a process
// that opens a database lacking a table makes it.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace {

class RegistryProcessTest : public testkit::RootTest {};

using testkit::ExitStatus;
using testkit::Spawn;

TEST_F(RegistryProcessTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWrites = 150;
    auto writer = [](int who) {
        return [who] {
            for (int i = 0; i < kWrites; ++i) {
                HKEY k = nullptr;
                if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                                    nullptr) != 0)
                    return 1;
                std::u16string name = testkit::Utf16("w" + std::to_string(who) + "_" + std::to_string(i));
                DWORD v = DWORD(who * 1000 + i);
                LSTATUS rc = RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
                RegCloseKey(k);
                if (rc != 0) return 2;
            }
            return 0;
        };
    };
    pid_t a = Spawn(writer(1));
    pid_t b = Spawn(writer(2));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(ExitStatus(a), 0);
    EXPECT_EQ(ExitStatus(b), 0);

    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, KEY_READ, &k), 0);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              0);
    EXPECT_EQ(values, DWORD(2 * kWrites));
    for (int who = 1; who <= 2; ++who) {
        for (int i = 0; i < kWrites; ++i) {
            std::u16string name = testkit::Utf16("w" + std::to_string(who) + "_" + std::to_string(i));
            DWORD v = 0, size = 4;
            ASSERT_EQ(RegQueryValueExW(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), 0);
            EXPECT_EQ(v, DWORD(who * 1000 + i));
        }
    }
    RegCloseKey(k);
}

// Several processes creating the database of a fresh root at the same moment.
TEST_F(RegistryProcessTest, ProcessesOpeningANewDatabaseTogetherAllSucceed) {
    constexpr int kProcesses = 6;
    std::vector<pid_t> children;
    for (int who = 0; who < kProcesses; ++who) {
        children.push_back(Spawn([who] {
            std::u16string name = testkit::Utf16("p" + std::to_string(who));
            DWORD v = DWORD(who);
            return int(RegSetValueExW(HKEY_CURRENT_USER, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4));
        }));
    }
    for (pid_t c : children) EXPECT_EQ(ExitStatus(c), 0);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(HKEY_CURRENT_USER, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(values, DWORD(kProcesses));
}

TEST_F(RegistryProcessTest, CommittedValueSurvivesItsWriterBeingKilled) {
    pid_t child = Spawn([] {
        HKEY k = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Crash", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
        DWORD v = 42;
        RegSetValueExW(k, u"Kept", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
        raise(SIGKILL);  // no close, no clean exit
        return 3;
    });
    ASSERT_GT(child, 0);
    EXPECT_EQ(ExitStatus(child), -1);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Crash", 0, KEY_READ, &k), 0);
    DWORD v = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(k, u"Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), 0);
    EXPECT_EQ(v, 42u);
    RegCloseKey(k);
}

// A database of this version that lacks a table (made by a program that knew fewer
// tables) gets it from the next process that opens the database.
TEST_F(RegistryProcessTest, ADatabaseLackingATableGetsItFromTheNextProcess) {
    DWORD v = 1;
    ASSERT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"Made", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), 0);
    const std::string path = root_ + "/system.db";
    auto tableThere = [&path](const char* table) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* q = nullptr;
        bool there = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                                        &q, nullptr) == SQLITE_OK &&
                     sqlite3_bind_text(q, 1, table, -1, SQLITE_STATIC) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW;
        sqlite3_finalize(q);
        sqlite3_close(db);
        return there;
    };
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(sqlite3_exec(db, "DROP TABLE spl_default", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_FALSE(tableThere("spl_default"));
    EXPECT_EQ(ExitStatus(Spawn([] {
                  DWORD got = 0, size = 4;
                  return int(RegQueryValueExW(HKEY_CURRENT_USER, u"Made", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(&got), &size));
              })),
              0);
    EXPECT_TRUE(tableThere("spl_default"));
}

}  // namespace
