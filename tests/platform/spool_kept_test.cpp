// What a process keeps of the spooler's answers between calls stays true to the
// database that every process of the root shares: a change made by another process
// is seen at the next call, and a writer that died half-way keeps nobody on old data.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include "tests/platform/spool_fixture.h"
#include "tests/support/alloc_hook.h"

namespace {

using testkit::ExitStatus;
using testkit::Spawn;

class SpoolKeptTest : public spooltest::SpoolTest {
public:
    using SpoolTest::Add;
    using SpoolTest::Open;

protected:
    // Whether the printer opens; its handle is closed again.
    bool Opens(const std::u16string& name, DWORD* error = nullptr) {
        SetLastError(0);
        HANDLE h = Open(name, 0);
        if (error) *error = GetLastError();
        if (!h) return false;
        ClosePrinter(h);
        return true;
    }

    // Runs body in another process of the same root; answers its exit status.
    int InOtherProcess(const std::function<int()>& body) { return ExitStatus(Spawn(body)); }

    // The printer's comment as a handle opened by name reads it; "" when it does not open.
    std::u16string CommentOf(const std::u16string& name);
};

std::u16string SpoolKeptTest::CommentOf(const std::u16string& name) {
    HANDLE h = Open(name, 0);
    if (!h) return u"";
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed ? needed : 1);
    std::u16string comment;
    if (GetPrinterW(h, 2, buf.data(), needed, &needed)) {
        auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
        comment = info->pComment ? info->pComment : u"";
    }
    ClosePrinter(h);
    return comment;
}

TEST_F(SpoolKeptTest, AnotherProcessesChangeOfPrintersIsSeenAtTheNextOpen) {
    struct Case {
        const char* what;
        std::function<int(SpoolKeptTest*)> change;  // in the other process
        const char16_t* name;                       // opened again afterwards
        bool opens;
        const char16_t* comment;  // of the printer then opened
    };
    const Case cases[] = {
        {"deleted",
         [](SpoolKeptTest* t) {
             HANDLE h = t->Open(u"Kept", PRINTER_ALL_ACCESS);
             return h && DeletePrinter(h) && ClosePrinter(h) ? 0 : 1;
         },
         u"KEPT", false, u""},
        {"added after a failed open",
         [](SpoolKeptTest* t) {
             HANDLE h = t->Add(u"Missing");
             return h && ClosePrinter(h) ? 0 : 1;
         },
         u"missing", true, u""},
        {"deleted and added again under its name",
         [](SpoolKeptTest* t) {
             HANDLE h = t->Open(u"Kept", PRINTER_ALL_ACCESS);
             if (!h || !DeletePrinter(h)) return 1;
             ClosePrinter(h);
             h = t->Add(u"Kept");
             if (!h) return 2;
             PRINTER_INFO_2W pi{};
             std::u16string comment = u"second";
             pi.pComment = comment.data();
             return SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&pi), 0) && ClosePrinter(h) ? 0 : 3;
         },
         u"Kept", true, u"second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE h = Add(u"Kept");
        ASSERT_NE(h, nullptr);
        ClosePrinter(h);
        // Both answers are now known to this process: one printer opens, one does not.
        DWORD error = 0;
        ASSERT_TRUE(Opens(u"Kept"));
        ASSERT_FALSE(Opens(u"Missing", &error));
        ASSERT_EQ(error, DWORD(ERROR_INVALID_PRINTER_NAME));

        ASSERT_EQ(InOtherProcess([&] { return c.change(this); }), 0);
        EXPECT_EQ(Opens(c.name, &error), c.opens);
        if (c.opens) {
            EXPECT_EQ(CommentOf(c.name), c.comment);
        } else {
            EXPECT_EQ(error, DWORD(ERROR_INVALID_PRINTER_NAME));
        }

        for (const char16_t* name : {u"Kept", u"Missing"}) {
            if (HANDLE left = Open(name, PRINTER_ALL_ACCESS)) {
                DeletePrinter(left);
                ClosePrinter(left);
            }
        }
    }
}

// The driver of a printer is kept too: once another process has deleted the
// printer, a handle still open on it gets no driver.
TEST_F(SpoolKeptTest, ADriverOfAPrinterDeletedByAnotherProcessIsNotAnswered) {
    HANDLE h = Add(u"Driven");
    ASSERT_NE(h, nullptr);
    auto driverOf = [h](DWORD* error) {
        BYTE buf[4096];
        DWORD needed = 0;
        SetLastError(0);
        BOOL ok = GetPrinterDriverW(h, nullptr, 3, buf, sizeof buf, &needed);
        *error = GetLastError();
        return ok && std::u16string(reinterpret_cast<DRIVER_INFO_3W*>(buf)->pName) == spooltest::kDriver;
    };
    DWORD error = 0;
    ASSERT_TRUE(driverOf(&error));
    ASSERT_TRUE(driverOf(&error));
    ASSERT_EQ(InOtherProcess([this] {
                  HANDLE mine = Open(u"Driven", PRINTER_ALL_ACCESS);
                  return mine && DeletePrinter(mine) && ClosePrinter(mine) ? 0 : 1;
              }),
              0);
    EXPECT_FALSE(driverOf(&error));
    EXPECT_EQ(error, DWORD(ERROR_PRINTER_DELETED));
    ClosePrinter(h);
}

// The printer's own row is kept too: a handle that stays open reads, at its next
// GetPrinterW, what another process changed or that the printer is gone.
TEST_F(SpoolKeptTest, APrinterChangedByAnotherProcessIsReadAnewThroughAnOpenHandle) {
    struct Case {
        const char* what;
        std::function<int(SpoolKeptTest*)> change;  // in the other process
        bool reads;
        const char16_t* comment;  // read afterwards
    };
    const Case cases[] = {
        {"comment changed",
         [](SpoolKeptTest* t) {
             HANDLE h = t->Open(u"Read", PRINTER_ALL_ACCESS);
             PRINTER_INFO_2W pi{};
             std::u16string comment = u"changed";
             pi.pComment = comment.data();
             return h && SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&pi), 0) && ClosePrinter(h) ? 0 : 1;
         },
         true, u"changed"},
        {"deleted",
         [](SpoolKeptTest* t) {
             HANDLE h = t->Open(u"Read", PRINTER_ALL_ACCESS);
             return h && DeletePrinter(h) && ClosePrinter(h) ? 0 : 1;
         },
         false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE h = Add(u"Read");
        ASSERT_NE(h, nullptr);
        auto read = [h](std::u16string* comment, DWORD* error) {
            BYTE buf[8192];
            DWORD needed = 0;
            SetLastError(0);
            const BOOL ok = GetPrinterW(h, 2, buf, sizeof buf, &needed);
            *error = GetLastError();
            const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf);
            *comment = ok && info->pComment ? info->pComment : u"";
            return ok != FALSE;
        };
        std::u16string comment;
        DWORD error = 0;
        ASSERT_TRUE(read(&comment, &error));
        ASSERT_TRUE(read(&comment, &error));  // answered again as kept
        ASSERT_EQ(InOtherProcess([&] { return c.change(this); }), 0);
        EXPECT_EQ(read(&comment, &error), c.reads);
        EXPECT_EQ(comment, c.comment);
        if (!c.reads) {
            EXPECT_EQ(error, DWORD(ERROR_PRINTER_DELETED));
        }
        ClosePrinter(h);
        if (HANDLE left = Open(u"Read", PRINTER_ALL_ACCESS)) {
            DeletePrinter(left);
            ClosePrinter(left);
        }
    }
}

// An allocation that fails inside a read of the database ends the read's
// transaction with the call: afterwards this process reads what another process
// wrote, as if the failed calls had never been made.
TEST_F(SpoolKeptTest, AnAllocationFailingInsideAReadLeavesNoTransactionOpen) {
    HANDLE h = Add(u"Short");
    ASSERT_NE(h, nullptr);
    WCHAR name[] = u"Value";
    auto set = [&name](HANDLE printer, DWORD value) {
        return SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
    };
    auto get = [&name, h] {
        DWORD value = 0, type = 0, needed = 0;
        return GetPrinterDataW(h, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) ==
                       ERROR_SUCCESS
                   ? value
                   : 0xFFFFFFFFu;
    };
    ASSERT_EQ(set(h, 1), DWORD(ERROR_SUCCESS));
    testkit::CountPlatformAllocations(true);
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(set(h, 1), DWORD(ERROR_SUCCESS));  // the next read goes to the database
        plattest::FailAllocationAfter(n, true);
        get();
        plattest::FailAllocationAfter(0);
    }
    testkit::CountPlatformAllocations(false);
    ASSERT_EQ(InOtherProcess([&] {
                  HANDLE mine = Open(u"Short", PRINTER_ALL_ACCESS);
                  return mine && set(mine, 2) == ERROR_SUCCESS && ClosePrinter(mine) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(get(), 2u);
    ClosePrinter(h);
}

// While another process is writing (from the moment it has marked the root's write
// generation odd until it ends its mark), nothing read may be kept: its commit can
// land between any two calls. A writer killed half-way leaves the mark on, and the
// next writer ends it.
TEST_F(SpoolKeptTest, NothingReadDuringAnotherProcessesWriteIsKept) {
    HANDLE h = Add(u"Doomed");
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);

    // The other writer's part: its mark, a read of ours meanwhile, then its commit.
    const std::string root = root_;
    int fd = open((root + "/system.db.generation").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    void* map = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* counter = static_cast<std::atomic<uint64_t>*>(map);
    counter->store(counter->load() | 1);
    ASSERT_TRUE(Opens(u"Doomed"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root + "/system.db").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM spl_printer WHERE fold = 'DOOMED'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    DWORD error = 0;
    EXPECT_FALSE(Opens(u"Doomed", &error));
    EXPECT_EQ(error, DWORD(ERROR_INVALID_PRINTER_NAME));
    // The writer died without ending its mark: the next writer ends it.
    h = Add(u"Next");
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
    EXPECT_EQ(counter->load() & 1, 0u);
    EXPECT_TRUE(Opens(u"Next"));
    munmap(map, sizeof(uint64_t));
    close(fd);
}

}  // namespace
