// The spooler shared by processes: printer data written by two processes at
// once is all there, and printers added by two processes at once both exist.
#include <sys/wait.h>
#include <functional>
#include <unistd.h>

#include "tests/platform/spool_fixture.h"

namespace {

class SpoolProcessTest : public spooltest::SpoolTest {};

using testkit::ExitStatus;
using testkit::Spawn;

std::u16string ValueName(int who, int i) {
    return testkit::Utf16("DevFontTable" + std::to_string(who) + "_" + std::to_string(i));
}

TEST_F(SpoolProcessTest, TwoProcessesWritingPrinterDataLoseNothing) {
    ClosePrinter(Add(u"Shared"));
    constexpr int kWrites = 100;
    auto writer = [this](int who) {
        return [this, who] {
            HANDLE h = Open(u"Shared", PRINTER_ALL_ACCESS);
            if (!h) return 1;
            for (int i = 0; i < kWrites; ++i) {
                DWORD v = DWORD(who * 1000 + i);
                std::u16string name = ValueName(who, i);
                if (SetPrinterDataW(h, name.data(), REG_BINARY, reinterpret_cast<BYTE*>(&v), 4) != 0) return 2;
            }
            // And a printer of its own at the same time as the other process.
            ClosePrinter(h);
            HANDLE mine = Add(testkit::Utf16("Own " + std::to_string(who)));
            if (!mine) return 3;
            ClosePrinter(mine);
            return 0;
        };
    };
    pid_t a = Spawn(writer(1));
    pid_t b = Spawn(writer(2));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(ExitStatus(a), 0);
    EXPECT_EQ(ExitStatus(b), 0);

    HANDLE h = Open(u"Shared", 0);
    ASSERT_NE(h, nullptr);
    for (int who = 1; who <= 2; ++who) {
        for (int i = 0; i < kWrites; ++i) {
            DWORD v = 0, needed = 0;
            std::u16string name = ValueName(who, i);
            ASSERT_EQ(GetPrinterDataW(h, name.data(), nullptr, reinterpret_cast<BYTE*>(&v), 4, &needed), 0u);
            EXPECT_EQ(v, DWORD(who * 1000 + i));
        }
    }
    WCHAR name[64];
    BYTE data[8];
    DWORD nameNeeded = 0, dataNeeded = 0;
    EXPECT_EQ(EnumPrinterDataW(h, 2 * kWrites, name, sizeof name, &nameNeeded, nullptr, data, sizeof data, &dataNeeded),
              DWORD(ERROR_NO_MORE_ITEMS));
    ClosePrinter(h);
    for (auto* own : {u"Own 1", u"Own 2"}) {
        HANDLE o = Open(own, 0);
        EXPECT_NE(o, nullptr);
        if (o) ClosePrinter(o);
    }
}

}  // namespace

namespace {

// A value read once is answered again from memory only while no process wrote
// the spooler's data since: what another process sets, deletes or removes shows
// in the next read, in any case of the value's name.
TEST_F(SpoolProcessTest, PrinterDataChangedByAnotherProcessIsReadAnew) {
    HANDLE h = Add(u"Watched");
    ASSERT_NE(h, nullptr);
    const auto read = [&](const char16_t* name, DWORD* value) {
        DWORD type = 0, needed = 0;
        *value = 0;
        return GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<BYTE*>(value), sizeof *value,
                               &needed);
    };
    const auto inChild = [&](const std::function<DWORD(HANDLE)>& change) {
        EXPECT_EQ(ExitStatus(Spawn([&] {
                      HANDLE mine = Open(u"Watched", PRINTER_ALL_ACCESS);
                      return mine && change(mine) == ERROR_SUCCESS ? 0 : 1;
                  })),
                  0);
    };
    const auto set = [](DWORD v) {
        return [v](HANDLE mine) {
            DWORD copy = v;
            return SetPrinterDataW(mine, const_cast<LPWSTR>(u"Level"), REG_DWORD, reinterpret_cast<BYTE*>(&copy), 4);
        };
    };
    DWORD value = 0;
    EXPECT_EQ(read(u"LEVEL", &value), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(read(u"LEVEL", &value), DWORD(ERROR_FILE_NOT_FOUND));
    inChild(set(7));
    EXPECT_EQ(read(u"LEVEL", &value), 0u);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(read(u"level", &value), 0u);
    inChild(set(9));
    EXPECT_EQ(read(u"LEVEL", &value), 0u);
    EXPECT_EQ(value, 9u);
    inChild([](HANDLE mine) { return DeletePrinterDataW(mine, const_cast<LPWSTR>(u"level")); });
    EXPECT_EQ(read(u"Level", &value), DWORD(ERROR_FILE_NOT_FOUND));
    inChild(set(11));
    EXPECT_EQ(read(u"Level", &value), 0u);
    inChild([](HANDLE mine) { return DeletePrinter(mine) ? DWORD(ERROR_SUCCESS) : GetLastError(); });
    EXPECT_EQ(read(u"Level", &value), DWORD(ERROR_INVALID_HANDLE));
    ClosePrinter(h);
}

}  // namespace
