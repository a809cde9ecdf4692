// Printer levels 7, 8 and 9: directory publication (never completed on this
// machine), the global default DEVMODE and each user's own default DEVMODE, and
// which of them level 2 shows.
#include <sqlite3.h>

#include "tests/platform/spool_fixture.h"
#include "tests/support/broken_devmodes.h"

namespace {

using spooltest::Inside;

class SpoolLevelsTest : public spooltest::SpoolTest {
protected:
    // The DEVMODE a level's block points to, as bytes ("" for a null pointer).
    std::string DevmodeAt(HANDLE h, DWORD level) {
        auto block = Info(h, level);
        PDEVMODEW dm = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDevMode
                                  : reinterpret_cast<PRINTER_INFO_9W*>(block.data())->pDevMode;
        if (!dm) return {};
        size_t size = size_t(dm->dmSize) + dm->dmDriverExtra;
        EXPECT_TRUE(Inside(block, dm, size));
        return std::string(reinterpret_cast<const char*>(dm), size);
    }
    static std::string Bytes(const std::vector<BYTE>& v) { return std::string(v.begin(), v.end()); }
    BOOL SetDevmode(HANDLE h, DWORD level, std::vector<BYTE>* dm) {
        PRINTER_INFO_9W pi{dm ? reinterpret_cast<PDEVMODEW>(dm->data()) : nullptr};
        return SetPrinterW(h, level, reinterpret_cast<LPBYTE>(&pi), 0);
    }
};

TEST_F(SpoolLevelsTest, PublicationIsNeverCompletedButAnUpdateOfAnUnpublishedPrinterIsAccepted) {
    HANDLE admin = Add(u"Desk");
    ASSERT_NE(admin, nullptr);
    auto block = Info(admin, 7);
    ASSERT_EQ(block.size(), sizeof(PRINTER_INFO_7W));
    auto* pi = reinterpret_cast<PRINTER_INFO_7W*>(block.data());
    EXPECT_EQ(pi->pszObjectGUID, nullptr);
    EXPECT_EQ(pi->dwAction, DWORD(DSPRINT_UNPUBLISH));

    struct Case {
        DWORD action;
        BOOL ok;
        DWORD error;
    } cases[] = {
        {DSPRINT_UPDATE, TRUE, 0},
        {DSPRINT_UNPUBLISH, TRUE, 0},
        {DSPRINT_PUBLISH, FALSE, ERROR_IO_PENDING},
        {DSPRINT_REPUBLISH, FALSE, ERROR_IO_PENDING},
        {DSPRINT_PENDING, FALSE, ERROR_INVALID_PARAMETER},
        {0, FALSE, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        PRINTER_INFO_7W set{nullptr, c.action};
        SetLastError(0);
        EXPECT_EQ(SetPrinterW(admin, 7, reinterpret_cast<LPBYTE>(&set), 0), c.ok) << std::hex << c.action;
        EXPECT_EQ(GetLastError(), c.error) << std::hex << c.action;
    }
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_7W*>(Info(admin, 7).data())->dwAction, DWORD(DSPRINT_UNPUBLISH));

    // Publication is administration: a handle for use is refused.
    HANDLE use = Open(u"Desk", PRINTER_ACCESS_USE);
    PRINTER_INFO_7W update{nullptr, DSPRINT_UPDATE};
    EXPECT_FALSE(SetPrinterW(use, 7, reinterpret_cast<LPBYTE>(&update), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetPrinterW(admin, 7, nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    ClosePrinter(use);
    ClosePrinter(admin);
}

TEST_F(SpoolLevelsTest, EachUserHasAnOwnDefaultDevmodeThatLevel2ShowsBeforeTheGlobalOne) {
    auto global = spooltest::MakeDevmode(u"Shared");
    HANDLE admin = Add(u"Shared", u"", 0, &global);
    ASSERT_NE(admin, nullptr);
    HANDLE use = Open(u"Shared", PRINTER_ACCESS_USE);
    ASSERT_NE(use, nullptr);

    // No own DEVMODE yet: level 9 has none, level 2 and 8 show the global one.
    EXPECT_EQ(DevmodeAt(use, 9), "");
    EXPECT_EQ(DevmodeAt(use, 8), Bytes(global));
    EXPECT_EQ(DevmodeAt(use, 2), Bytes(global));

    // A user with use rights only sets an own DEVMODE; level 2 shows it, level 8 does not.
    auto mine = spooltest::MakeDevmode(u"Shared", 40);
    mine[sizeof(DEVMODEW)] = 0xA5;
    ASSERT_TRUE(SetDevmode(use, 9, &mine)) << GetLastError();
    EXPECT_EQ(DevmodeAt(use, 9), Bytes(mine));
    EXPECT_EQ(DevmodeAt(use, 2), Bytes(mine));
    EXPECT_EQ(DevmodeAt(use, 8), Bytes(global));

    // Another user of the machine still sees the global one.
    Profile().user = u"other";
    EXPECT_EQ(DevmodeAt(use, 9), "");
    EXPECT_EQ(DevmodeAt(use, 2), Bytes(global));
    Profile().user = u"user";
    EXPECT_EQ(DevmodeAt(use, 2), Bytes(mine));

    // A DEVMODE that is not one is refused and changes nothing.
    DEVMODEW bad{};
    bad.dmSize = 40;
    PRINTER_INFO_9W badInfo{&bad};
    EXPECT_FALSE(SetPrinterW(use, 9, reinterpret_cast<LPBYTE>(&badInfo), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetPrinterW(use, 9, nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DevmodeAt(use, 9), Bytes(mine));

    // Level 9 without a DEVMODE gives the user the global one again.
    ASSERT_TRUE(SetDevmode(use, 9, nullptr));
    EXPECT_EQ(DevmodeAt(use, 9), "");
    EXPECT_EQ(DevmodeAt(use, 2), Bytes(global));
    ClosePrinter(use);
    ClosePrinter(admin);
}

TEST_F(SpoolLevelsTest, TheGlobalDefaultIsAnAdministratorsAndResetsTheCallersOwn) {
    auto first = spooltest::MakeDevmode(u"Global");
    HANDLE admin = Add(u"Global", u"", 0, &first);
    ASSERT_NE(admin, nullptr);
    HANDLE use = Open(u"Global", PRINTER_ACCESS_USE);
    auto mine = spooltest::MakeDevmode(u"Global", 8);
    ASSERT_TRUE(SetDevmode(admin, 9, &mine));

    auto second = spooltest::MakeDevmode(u"Global", 24);
    EXPECT_FALSE(SetDevmode(use, 8, &second));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DevmodeAt(use, 8), Bytes(first));
    EXPECT_FALSE(SetDevmode(admin, 8, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    ASSERT_TRUE(SetDevmode(admin, 8, &second));
    EXPECT_EQ(DevmodeAt(use, 8), Bytes(second));
    EXPECT_EQ(DevmodeAt(use, 9), "");  // the caller's own went back to the global one
    EXPECT_EQ(DevmodeAt(use, 2), Bytes(second));

    // Level 2 with a DEVMODE sets the global one and the caller's own alike.
    auto third = spooltest::MakeDevmode(u"Global", 32);
    PRINTER_INFO_2W change{};
    change.pDevMode = reinterpret_cast<LPDEVMODEW>(third.data());
    ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&change), 0));
    EXPECT_EQ(DevmodeAt(use, 8), Bytes(third));
    EXPECT_EQ(DevmodeAt(use, 9), Bytes(third));
    ClosePrinter(use);
    ClosePrinter(admin);
}

TEST_F(SpoolLevelsTest, TheNewLevelsFollowTheSizeProtocolAndEnumerationKeepsItsOwnLevels) {
    auto dm = spooltest::MakeDevmode(u"Sized");
    HANDLE h = Add(u"Sized", u"", 0, &dm);
    ASSERT_NE(h, nullptr);
    for (DWORD level : {7u, 8u, 9u}) {
        DWORD needed = 0;
        SetLastError(0);
        EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed)) << level;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << level;
        std::vector<BYTE> block(needed);
        DWORD again = 0;
        if (needed > 0) {
            EXPECT_FALSE(GetPrinterW(h, level, block.data(), needed - 1, &again)) << level;
        }
        EXPECT_TRUE(GetPrinterW(h, level, block.data(), needed, &again)) << level;
        EXPECT_EQ(again, needed) << level;
    }
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 8, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    EXPECT_FALSE(SetPrinterW(h, 4, reinterpret_cast<LPBYTE>(&needed), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    ClosePrinter(h);
}

TEST_F(SpoolLevelsTest, AUsersOwnDevmodeGoesWithItsPrinter) {
    HANDLE h = Add(u"Brief");
    auto mine = spooltest::MakeDevmode(u"Brief");
    ASSERT_TRUE(SetDevmode(h, 9, &mine));
    ASSERT_TRUE(DeletePrinter(h));
    ClosePrinter(h);
    // A printer added afterwards (it may take the same row id) starts without one.
    HANDLE again = Add(u"Brief");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(DevmodeAt(again, 9), "");
    ClosePrinter(again);
}

// A DEVMODE the store holds is handed out only when its sizes fit its bytes: one cut
// short, one whose sizes give more bytes than it has, zeros or noise is handed out
// by no level and no enumeration, as for a printer without one (the driver's
// defaults are then used), whether it is the global one or the user's own; one
// followed by more bytes than its sizes give is handed out without them.
TEST_F(SpoolLevelsTest, AStoredDevmodeIsHandedOutOnlyWhenItsSizesFitItsBytes) {
    const auto good = spooltest::MakeDevmode(u"Stored", 40);
    HANDLE h = Add(u"Stored", u"", 0, &good);
    ASSERT_NE(h, nullptr);
    auto own = good;
    ASSERT_TRUE(SetDevmode(h, 9, &own));
    ClosePrinter(h);

    struct Case {
        const char* what;
        std::string stored;
        std::string handedOut;
    };
    std::vector<Case> cases = {{"followed by more bytes", Bytes(good) + std::string(12, '\x5A'), Bytes(good)}};
    for (const testkit::BrokenDevmode& broken : testkit::BrokenDevmodes(Bytes(good)))
        cases.push_back({broken.what, broken.bytes, ""});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((root_ + "/system.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        for (const char* sql : {"UPDATE spl_printer SET devmode = ?1 WHERE fold = 'STORED'",
                                "UPDATE spl_user_devmode SET devmode = ?1"}) {
            sqlite3_stmt* q = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &q, nullptr), SQLITE_OK);
            sqlite3_bind_blob(q, 1, c.stored.data(), int(c.stored.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(q), SQLITE_DONE);
            sqlite3_finalize(q);
        }
        sqlite3_close(db);
        plattest::SetRoot(root_);  // nothing kept of the database before
        h = Open(u"Stored", PRINTER_ACCESS_USE);
        ASSERT_NE(h, nullptr);
        for (DWORD level : {2u, 8u, 9u}) EXPECT_EQ(DevmodeAt(h, level), c.handedOut) << "level " << level;
        ClosePrinter(h);
        DWORD needed = 0, returned = 0;
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
        std::vector<BYTE> all(needed);
        ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, all.data(), needed, &needed, &returned));
        ASSERT_EQ(returned, 1u);
        const DEVMODEW* listed = reinterpret_cast<PRINTER_INFO_2W*>(all.data())->pDevMode;
        EXPECT_EQ(listed != nullptr, !c.handedOut.empty()) << "listed";
        if (listed && !c.handedOut.empty()) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(listed), c.handedOut.size()), c.handedOut);
        }
    }
}

}  // namespace
