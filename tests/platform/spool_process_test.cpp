// The spooler shared by processes: printer data written by two processes at
// once is all there, and printers added by two processes at once both exist.
#include <sys/wait.h>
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
